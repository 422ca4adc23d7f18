#pragma once
// The application: one running instance, the document frames, the recent-file
// list, and the commands that belong to no single document.

#include "common/appservices.h"
#include "common/commandline.h"
#include "common/documentpart.h"
#include "common/documenttypes.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace corvane {
class Interaction;
} // namespace corvane

namespace corvane::app {

class CHelpWindow;
class CMainFrame;
class SingleInstance;

class CCorvaneApp : public QObject, public AppServices {
    Q_OBJECT
public:
    // interaction: null gives every frame message boxes of its own;
    // shell: null uses the desktop's.
    CCorvaneApp(Settings& settings, Interaction* interaction = nullptr, Shell* shell = nullptr);
    ~CCorvaneApp() override;

    // Start-up with the arguments after the program name. False when the
    // program should end at once (handed over, printed, written, failed);
    // exitCode() then says how.
    bool InitInstance(const QStringList& arguments);
    // Removes the controller font and closes every frame without asking.
    void ExitInstance();
    int exitCode() const { return exitCode_; }

    CMainFrame* newConfigurationDocument();
    // A new, empty document of any available type in a frame of its own,
    // titled `title` or, without one, by its type and the next number of that
    // type ("Equation Set 2"); null when the type is not available.
    CDocumentWindow* newDocument(DocumentKind kind, const std::string& title = {}) override;
    // Opens a file by its type (a file of no known type is tried as a data
    // file), or brings its frame to the front when it is open already; null
    // when it could not be loaded (the reason was shown).
    CDocumentWindow* openDocument(const QString& path) override;
    // Prints a file directly; a file that was not open is opened for that and
    // closed again.
    bool printDocument(const QString& path, const QString& printer = {});

    // The configuration document another document talks to; null when none
    // is open or the person chose none.
    CCorvaneDoc* SelectConfigurationDocument() override;
    // Every open document; the terminal is none of its own.
    int OpenDocumentCount() const;
    bool hasConfigurationDocument() const override;
    // The frames of every kind, in the order they were opened.
    const std::vector<CDocumentWindow*>& documentFrames() const { return frames_; }
    // The configuration frames, in the order they were opened.
    std::vector<CMainFrame*> frames() const;
    CMainFrame* frameOf(const CCorvaneDoc& doc) const;
    // The frame created or activated last.
    CDocumentWindow* mainFrame() const override { return mainFrame_; }
    void refreshAllViews();

    // The designer documents this program provides; a part added here makes
    // its type available.
    DocumentParts& parts() { return parts_; }
    const DocumentParts& parts() const override { return parts_; }

    // "E&xit": closes every frame, each asking to save; false when one refused.
    bool closeAllFrames() override;
    // "General Options...": the dialog, and every window refreshed after OK.
    void showGeneralOptions(QWidget* parent) override;
    // Context help: the help window at a topic, or at a page of the manual
    // ("terminal.html#cmd-PV"); over a modal dialog it is modal itself, so
    // that it takes input.
    void showHelpTopic(int topic);
    void showHelpPage(const QString& page) override;
    // The help window; null until help was first asked for.
    CHelpWindow* helpWindow() const { return help_.get(); }

    Settings& settings() override { return settings_; }
    Shell& shell() override { return *shell_; }
    RecentFiles& recentFiles() override { return *recentFiles_; }
    // The app's own interaction; null when every frame has its own.
    Interaction* interaction() const { return interaction_; }
    // Messages that belong to no frame.
    Interaction& messages();

    // The shared internet connection; null when it could not be made.
    InternetSession* internet() const override { return internet_.get(); }
    // How the connection is made (tests replace it before InitInstance).
    using InternetFactory = std::function<std::unique_ptr<InternetSession>()>;
    void setInternetFactory(InternetFactory factory) { internetFactory_ = std::move(factory); }

    // The update-check flag: enables "&Check for Updates...". Set once the
    // internet connection exists, clear while a check runs.
    bool updateCheckFlag() const override { return updateCheckFlag_; }
    void setUpdateCheckFlag(bool on);
    // "&Check for Updates...".
    void checkForUpdates(CDocumentWindow& frame) override;
    // Ends the program at once: no document is offered for saving.
    void quitAtOnce();

    // How a listing is printed directly (the listing printer by default).
    using PrintFunction = std::function<bool(QWidget* frame, CCorvaneDoc& doc, const QString& printer)>;
    void setPrintFunction(PrintFunction print) { print_ = std::move(print); }

    // Handles a request handed over by a second start.
    void handleRequest(const InstanceRequest& request);

    // Called by the frames.
    void frameActivated(CDocumentWindow* frame) override;
    void frameClosed(CDocumentWindow* frame) override;
    void onFramesChanged(QObject* receiver, std::function<void()> call) override;

signals:
    void lastFrameClosed();
    void framesChanged();
    void quitPosted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CMainFrame* createFrame();
    // A frame of the kind, with an empty document not yet loaded; null when
    // the kind is not available.
    CDocumentWindow* createFrame(DocumentKind kind);
    void addFrame(CDocumentWindow* frame);
    // Sizes and places a frame before it is first shown.
    void placeFrame(CDocumentWindow* frame);
    // Names a new document; a title another open window has gets a number.
    void titleNewDocument(CDocumentWindow* frame, const std::string& title);
    CDocumentWindow* findFrame(const QString& path) const;
    bool writeNewTcpDocument(const CommandLine& commandLine);
    void createInternetConnection();

    Settings& settings_;
    Interaction* interaction_;
    std::unique_ptr<Interaction> ownMessages_;
    std::unique_ptr<Shell> ownShell_;
    Shell* shell_;
    std::unique_ptr<RecentFiles> recentFiles_;
    InternetFactory internetFactory_;
    std::unique_ptr<InternetSession> internet_;
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<CHelpWindow> help_;
    DocumentParts parts_;
    std::vector<CDocumentWindow*> frames_;
    std::map<DocumentKind, int> newDocuments_; // new documents of each type made in this session
    CDocumentWindow* mainFrame_ = nullptr;
    PrintFunction print_;
    int exitCode_ = 0;
    int fontId_ = -1;
    bool updateCheckFlag_ = false;
    bool exiting_ = false;
};

// The controller font "HVDFONT.FON" from the first folder that has it, for the
// life of the program; -1 when none has it (the fallback fonts serve then).
int LoadControllerFont(const QStringList& folders);
// Beside the program, then the data folders.
QStringList ControllerFontFolders();

} // namespace corvane::app
