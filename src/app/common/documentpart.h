#pragma once
// What a designer document brings to its frame: the view, the file, the menu
// commands and printing. One part serves one open document; the app makes
// parts through the factory registered for the document's kind.

#include "common/documenttypes.h"
#include "configdoc/datafile.h"

#include <QKeySequence>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace corvane {
class Interaction;
class Settings;
} // namespace corvane

namespace corvane::app {

class AppServices;
enum class PrintAction;

// The frame as a part sees it.
class DocumentPartHost {
public:
    virtual ~DocumentPartHost() = default;
    virtual AppServices& app() = 0;
    virtual Interaction& interaction() = 0;
    // The frame window: the parent of dialogs.
    virtual QWidget* frameWidget() = 0;
    // The document changed (lines, modified flag, selection): the title and
    // the commands' states follow.
    virtual void partChanged() = 0;
    virtual void showMessage(const QString& text) = 0;
};

// A menu command a part contributes. The frame makes the action (named by its
// menu text), enables it by `enabled` whenever the part changes or a menu
// opens, and adds the frame's own rules.
struct PartCommand {
    enum class Menu { Edit, Options };
    Menu menu = Menu::Edit;
    QString text; // menu text; "&" marks the mnemonic
    QKeySequence shortcut;
    std::function<void()> run;
    std::function<bool()> enabled; // null: always
    // Talks to a controller: only while a configuration document is open.
    bool needsConfiguration = false;
    bool separatorBefore = false;
};

// A part's commands in menu order.
struct PartCommandList {
    // Appends a command; the flags can be set on what it returns.
    PartCommand& add(PartCommand::Menu menu, const char* text, QKeySequence shortcut, std::function<void()> run,
                     std::function<bool()> enabled = nullptr)
    {
        commands.push_back({menu, QString::fromLatin1(text), shortcut, std::move(run), std::move(enabled)});
        return commands.back();
    }

    std::vector<PartCommand> commands;
};

class DocumentPart {
public:
    virtual ~DocumentPart() = default;

    virtual DocumentKind kind() const = 0;
    // The view, made once; the frame takes it over as its central widget.
    virtual QWidget* view() = 0;

    virtual void newDocument() = 0;
    virtual FileResult load(const std::string& path) = 0;
    // Writes the document to `path`; on success the document takes that name
    // and is no longer modified.
    virtual FileResult save(const std::string& path) = 0;
    virtual std::string title() const = 0;
    // The title while the document has no file.
    virtual void setUntitledTitle(const std::string& title) = 0;
    // The frame size that shows the view's content, menus and bars included.
    virtual QSize preferredSize() const { return {960, 680}; }
    virtual std::string pathName() const = 0;
    virtual bool isModified() const = 0;

    virtual std::vector<PartCommand> commands() = 0;
    // Prints the document (see PrintListing for the actions and the printer
    // name); false when nothing was printed.
    virtual bool print(QWidget* parent, PrintAction action, const QString& printerName) = 0;
    // The topic F1 opens in the view.
    virtual int helpTopic() const = 0;
    // A device command of this document is running: the frame must not close.
    virtual bool busy() const { return false; }
};

using DocumentPartFactory = std::function<std::unique_ptr<DocumentPart>(DocumentPartHost& host)>;

// The parts the program provides, one per designer document kind. Registering
// a part makes its document type available (New, Open, the open filter) for
// as long as the registry lives.
class DocumentParts {
public:
    DocumentParts() = default;
    ~DocumentParts();
    DocumentParts(const DocumentParts&) = delete;
    DocumentParts& operator=(const DocumentParts&) = delete;

    void add(DocumentKind kind, DocumentPartFactory factory);
    void remove(DocumentKind kind);
    bool has(DocumentKind kind) const;
    // Null when no part serves the kind.
    std::unique_ptr<DocumentPart> create(DocumentKind kind, DocumentPartHost& host) const;

private:
    std::vector<std::pair<DocumentKind, DocumentPartFactory>> factories_;
};

} // namespace corvane::app
