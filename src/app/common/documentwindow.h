#pragma once
// What every document window shares: the File menu (New of every available
// type, Open, Close, Save, Save As, printing, the recent files, Exit), the
// Help menu, the toolbar's file buttons, the five-pane status bar (message
// line, document status, port status, CAP, NUM), the save prompt, closing,
// dropped files and becoming the main window when activated.

#include "common/documenttypes.h"
#include "common/filestamp.h"
#include "configdoc/datafile.h"

#include <QMainWindow>
#include <QStyle>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QToolBar;

namespace corvane {
class Interaction;
} // namespace corvane

namespace corvane::app {

class AppServices;
enum class PrintAction;

class CDocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    enum StatusPane { MessagePane, DocumentPane, PortPane, CapsPane, NumPane, PaneCount };

    ~CDocumentWindow() override;

    DocumentKind kind() const { return kind_; }
    Interaction& interaction() { return *interaction_; }
    QLabel* statusPane(int index);
    // An action by its menu text without "&" and shortcut, e.g. "Save As...".
    QAction* action(const QString& name) const;

    virtual std::string documentTitle() const = 0;
    // Names a document that has no file yet ("Equation Set 2", "Transaction
    // Report from 10.0.0.7").
    virtual void setUntitledTitle(const std::string& title) = 0;
    // Empty while the document has no file.
    virtual std::string documentPath() const = 0;
    virtual bool documentModified() const = 0;

    // Loads a file; false (with the reason shown) when it failed.
    virtual bool openFile(const QString& path) = 0;
    bool save();
    bool saveAs();
    // Asks to save a modified document: false when the person cancelled or the save failed.
    bool saveModified();
    // Prints the document; false when nothing was printed.
    virtual bool print(PrintAction action, const QString& printerName = {}) = 0;

    // Shows the document's state and enables the commands.
    virtual void updateStatus();
    void updateTitle();
    void showMessage(const QString& text);
    // The width the status bar needs to show `message` whole beside its other panes.
    int statusBarWidthFor(const QString& message) const;

    // The key the window's size and place are kept under ("EquationSet").
    std::string windowType() const;
    // The size a window of this type opens at when none was kept.
    virtual QSize defaultSize() const = 0;
    // Keeps the window's size and place for the next window of its type.
    void storeGeometry();

    // Closes without asking (the app's exit, a document opened only to print).
    void closeWithoutAsking();
    // A command of this frame is running: the document must stay.
    virtual bool busy() const { return busy_; }

protected:
    // interaction: null gives the frame message boxes of its own.
    CDocumentWindow(AppServices& app, DocumentKind kind, Interaction* interaction);

    // Writes the document; on success it carries the new name.
    virtual FileResult writeDocument(const std::string& path) = 0;
    // The document was loaded from its file: a save asks before it writes
    // over what another program puts there from now on.
    void fileOpened();

    // The shared menus and bars; a frame builds its own between File and Help.
    void buildFileMenu();
    void buildHelpMenu();
    // "New" of the frame's own type, Open, Save.
    QToolBar* buildToolBar();
    void buildStatusBar();
    // "&Toolbar" and "&Status Bar", checked while shown.
    void addBarToggles(QMenu* menu);
    QAction* addAction(QMenu* menu, const QString& text, const QKeySequence& shortcut = {});

    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    AppServices& app_;
    bool busy_ = false;

private:
    void rebuildRecentFiles();
    bool saveTo(const std::string& path);

    DocumentKind kind_;
    std::unique_ptr<Interaction> ownInteraction_;
    Interaction* interaction_;
    QLabel* panes_[PaneCount] = {};
    QMenu* fileMenu_ = nullptr;
    QAction* recentSeparator_ = nullptr;
    std::vector<QAction*> recentActions_;
    QAction* checkForUpdates_ = nullptr;
    bool forceClose_ = false;
    FileStamp onDisk_; // the document's file as last loaded or saved
};

// The name an action is found by: its text without "&", shortcut and outer blanks.
QString ActionObjectName(const QString& menuText);

} // namespace corvane::app
