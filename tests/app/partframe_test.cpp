// The frame of designer documents, driven through a small document part of
// the test's own: registration, File > New and Open by type, saving, closing,
// and the commands that need a configuration document.

#include "app/appfixture.h"
#include "common/documenttypes.h"
#include "common/help.h"
#include "common/recentfiles.h"
#include "configdoc/paramprinter.h"
#include "designer/partframe.h"

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QTextStream>

namespace corvane::app::apptest {
namespace {

// A list of text lines kept in a text file.
class LinesPart : public DocumentPart {
public:
    // The host is held by reference, so it must outlive the part. Every change goes through
    // refresh(), which reports to it.
    explicit LinesPart(DocumentPartHost& host) : host_(host) {}

    // Reports the Display kind, so the app treats this part as a display document, including its
    // file extension.
    DocumentKind kind() const override { return DocumentKind::Display; }
    // The list widget is made on the first call, without a parent, and the same widget is returned
    // on every later call.
    QWidget* view() override
    {
        if (!list_) {
            list_ = new QListWidget;
            list_->setObjectName(QStringLiteral("lines"));
        }
        return list_;
    }
    // Empties the lines only; the path and the modified flag are left as they are.
    void newDocument() override { lines_.clear(); }
    FileResult load(const std::string& path) override
    {
        QFile file(QString::fromStdString(path));
        // On a failed open, the part keeps its lines and path, and the result carries the shared
        // open-failure message.
        if (!file.open(QIODevice::ReadOnly))
            return {FileStatus::CannotOpen, kFailedToOpenDocument, {}};
        // SkipEmptyParts drops blank lines, so "a\nb\nc\n" loads as three lines, not four.
        lines_ = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        path_ = path;
        modified_ = false;
        // Shows the loaded lines and tells the host, which clears the frame's modified marker.
        refresh();
        return FileResult::success();
    }
    FileResult save(const std::string& path) override
    {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::WriteOnly))
            return {FileStatus::CannotSave, kFailedToSaveDocument, {}};
        // Joined without a trailing newline. Because load() skips empty parts, a saved file loads
        // back as the same lines either way.
        file.write(lines_.join(QLatin1Char('\n')).toUtf8());
        path_ = path;
        modified_ = false;
        return FileResult::success();
    }
    std::string title() const override
    {
        // An unsaved part shows the title the host assigned, such as "User Display 1". A saved
        // part shows only the file name of its path.
        return path_.empty() ? untitled_ : QFileInfo(QString::fromStdString(path_)).fileName().toStdString();
    }
    void setUntitledTitle(const std::string& title) override { untitled_ = title; }
    std::string pathName() const override { return path_; }
    bool isModified() const override { return modified_; }

    // Builds a new list on each call. The last field, when given, decides whether the command is
    // enabled.
    std::vector<PartCommand> commands() override
    {
        std::vector<PartCommand> c;
        c.push_back({PartCommand::Menu::Edit, QStringLiteral("&Add Line"), {}, [this] { add(); }, nullptr});
        // Enabled only while a line exists, which keeps remove() from calling removeLast() on an
        // empty list.
        c.push_back({PartCommand::Menu::Edit, QStringLiteral("&Remove Line"), {}, [this] { remove(); },
                     [this] { return !lines_.isEmpty(); }});
        // Only counts its runs, so a test can tell whether the frame let it run.
        // needsConfiguration ties it to an open configuration document, and separatorBefore puts a
        // "-" before it in the Edit menu.
        PartCommand read{PartCommand::Menu::Edit, QStringLiteral("&Read Lines"), {}, [this] { ++reads; }, nullptr};
        read.needsConfiguration = true;
        read.separatorBefore = true;
        c.push_back(read);
        // An Options entry with an empty action, so the frame's Options menu has a part command
        // ahead of its own shared entries.
        c.push_back({PartCommand::Menu::Options, QStringLiteral("Line &Options..."), {}, [] {}, nullptr});
        return c;
    }
    bool print(QWidget*, PrintAction action, const QString& printer) override
    {
        // Records each request instead of printing, and always reports success.
        printed.push_back({action, printer});
        return true;
    }
    // The topic the frame's help lookup must return for this part's view.
    int helpTopic() const override { return 4321; }

    // Public so tests can read them through the cast in lines().
    int reads = 0;
    std::vector<std::pair<PrintAction, QString>> printed;

private:
    void add()
    {
        lines_ << QStringLiteral("line %1").arg(lines_.size() + 1);
        modified_ = true;
        refresh();
    }
    void remove()
    {
        lines_.removeLast();
        modified_ = true;
        refresh();
    }
    void refresh()
    {
        // Makes sure list_ exists before it is cleared.
        view();
        list_->clear();
        list_->addItems(lines_);
        // Lets the frame update its title marker and the enabled state of each command.
        host_.partChanged();
    }

    DocumentPartHost& host_;
    QListWidget* list_ = nullptr;
    QStringList lines_;
    std::string path_;
    std::string untitled_ = "Untitled";
    bool modified_ = false;
};

// Builds the app itself, so the test part can be registered between construction and InitInstance.
class PartFrame : public AppFixture {
protected:
    static void addPart(CCorvaneApp& to)
    {
        // Registers a factory; the app calls it with a host each time it needs a part of this
        // kind.
        to.parts().add(DocumentKind::Display, [](DocumentPartHost& host) { return std::make_unique<LinesPart>(host); });
    }

    bool startWithPart(const QStringList& extra = {})
    {
        app = std::make_unique<CCorvaneApp>(*settings, &ui, &shell);
        addPart(*app);
        // The settings path from the fixture comes first on the command line, followed by any
        // extra arguments.
        return app->InitInstance(QStringList{QStringLiteral("--settings"), ini} + extra);
    }

    CPartFrame* designer(int index)
    {
        // Index 0 is the configuration frame made at start, so designer frames start at 1. at()
        // throws on an index out of range, and qobject_cast gives null when that frame is not a
        // CPartFrame.
        return qobject_cast<CPartFrame*>(app->documentFrames().at(static_cast<std::size_t>(index)));
    }

    // Valid only for frames whose part was made by addPart.
    static LinesPart& lines(CPartFrame* frame) { return static_cast<LinesPart&>(frame->part()); }

    static QMenu* menu(CDocumentWindow* frame, const QString& title)
    {
        // Menus are matched by text with the mnemonic removed by ActionObjectName. Gives null when
        // no menu has that title.
        for (QAction* a : frame->menuBar()->actions())
            if (a->menu() && ActionObjectName(a->text()) == title)
                return a->menu();
        return nullptr;
    }

    static QStringList texts(QMenu* m)
    {
        QStringList names;
        for (QAction* a : m->actions())
            names << (a->isSeparator() ? QStringLiteral("-") : ActionObjectName(a->text()));
        return names;
    }

    QString linesFile(const QString& name, const QString& text)
    {
        // Writes into the fixture's temporary directory. A failed open is reported, but the path
        // is still returned.
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }
};

TEST_F(PartFrame, ARegisteredPartMakesItsTypeAvailableForAsLongAsItIsRegistered)
{
    {
        DocumentParts parts;
        // Before any registration, the display extension maps to no kind.
        EXPECT_FALSE(DocumentKindForFile("panel.DPB"));
        parts.add(DocumentKind::Display, [](DocumentPartHost& host) { return std::make_unique<LinesPart>(host); });
        EXPECT_TRUE(parts.has(DocumentKind::Display));
        // The match ignores case, so the registered ".DPB" also matches ".dpb", and the directory
        // part of the path does not matter.
        EXPECT_EQ(DocumentKindForFile("/x/panel.dpb"), DocumentKind::Display);
        EXPECT_EQ(OpenFileFilter(), "Corvane Files (*.mlb)|*.mlb|Pellion.net Display Definition File (*.DPB)|*.DPB|"
                                    "All Files (*.*)|*.*||");
    }
    // Once parts goes out of scope, its registration ends and the type is no longer available.
    EXPECT_FALSE(DocumentType(DocumentKind::Display).available);
    EXPECT_FALSE(DocumentKindForFile("panel.DPB"));

    // A frame made after the registration offers the type under File > New.
    ASSERT_TRUE(start());
    // start() registers the app's own display designer, so it is removed first to get a frame
    // built with no display type.
    app->parts().remove(DocumentKind::Display); // the built-in display designer
    CMainFrame* before = app->newConfigurationDocument();
    // That frame has no New entry for displays; only a frame built after addPart offers one.
    EXPECT_FALSE(before->action(QStringLiteral("Display Configuration")));
    addPart(*app);
    CMainFrame* after = app->newConfigurationDocument();
    ASSERT_TRUE(after->action(QStringLiteral("Display Configuration")));
    // Removing the registration makes the type unavailable again, as the end of the scope did
    // above.
    app->parts().remove(DocumentKind::Display);
    EXPECT_FALSE(DocumentType(DocumentKind::Display).available);
}

TEST_F(PartFrame, NewFromTheFileMenuOpensADesignerFrameWithTheSharedAndThePartsMenus)
{
    ASSERT_TRUE(startWithPart());
    // New from the configuration frame's File menu.
    app->frames().front()->action(QStringLiteral("Display Configuration"))->trigger();
    // Two documents: the configuration document made at start and the new designer document.
    ASSERT_EQ(app->OpenDocumentCount(), 2);
    // frames() holds the configuration frames only, while documentFrames() holds every document
    // frame.
    EXPECT_EQ(app->frames().size(), 1u) << "the configuration frames only";
    CPartFrame* frame = designer(1);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->kind(), DocumentKind::Display);
    EXPECT_EQ(app->mainFrame(), frame);
    // Untitled designer documents are numbered from 1. "[*]" is Qt's placeholder for the
    // window-modified marker.
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("User Display 1[*] - Corvane"));

    QStringList menus;
    for (QAction* a : frame->menuBar()->actions())
        menus << ActionObjectName(a->text());
    // The shared File and Help menus come on either side of the part's Edit and Options menus.
    EXPECT_EQ(menus, (QStringList{"File", "Edit", "Options", "Help"}));
    const QStringList file = texts(menu(frame, QStringLiteral("File")));
    for (const char* name : {"New", "Open...", "Close", "Save", "Save As...", "Print...", "Print Preview", "Exit"})
        EXPECT_TRUE(file.contains(QString::fromLatin1(name))) << name;
    EXPECT_EQ(texts(menu(frame, QStringLiteral("Edit"))), (QStringList{"Add Line", "Remove Line", "-", "Read Lines"}));
    EXPECT_EQ(texts(menu(frame, QStringLiteral("Options"))),
              (QStringList{"Line Options...", "-", "Toolbar", "Status Bar"}));
    // Each status pane from DocumentPane to PortPane shows three blanks in a designer frame; only
    // the NUM pane has text.
    for (int pane = CDocumentWindow::DocumentPane; pane <= CDocumentWindow::PortPane; ++pane)
        EXPECT_EQ(frame->statusPane(pane)->text(), QStringLiteral("   "));
    EXPECT_EQ(frame->statusPane(CDocumentWindow::NumPane)->text(), QStringLiteral("NUM"));

    // The part's commands follow its state; a change shows in the title.
    EXPECT_FALSE(frame->action(QStringLiteral("Remove Line"))->isEnabled());
    // Adding makes the part call partChanged, which updates the enabled states and the modified
    // marker.
    frame->action(QStringLiteral("Add Line"))->trigger();
    EXPECT_TRUE(frame->action(QStringLiteral("Remove Line"))->isEnabled());
    EXPECT_TRUE(frame->isWindowModified());

    // New of the frame's own type from its own menu: another designer frame.
    frame->action(QStringLiteral("Display Configuration"))->trigger();
    EXPECT_EQ(app->OpenDocumentCount(), 3);
    EXPECT_TRUE(designer(2));
}

TEST_F(PartFrame, SaveOpenAndRecentFilesGoByTheDocumentsType)
{
    ASSERT_TRUE(startWithPart());
    // newDocument returns the base window type, so the cast checks that the frame is a designer
    // frame.
    CPartFrame* frame = qobject_cast<CPartFrame*>(app->newDocument(DocumentKind::Display));
    ASSERT_TRUE(frame);
    frame->action(QStringLiteral("Add Line"))->trigger();
    // Queues the answer to the next file dialog: a name given without an extension.
    ui.fileNames = {dir.filePath(QStringLiteral("panel")).toStdString()};
    frame->action(QStringLiteral("Save"))->trigger();
    // Saving added the type's extension to the name.
    const QString written = dir.filePath(QStringLiteral("panel.DPB"));
    ASSERT_TRUE(QFile::exists(written));
    EXPECT_FALSE(frame->documentModified());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("panel.DPB[*] - Corvane"));
    // The saved file is first in the recent-file list.
    EXPECT_EQ(QString::fromStdString(app->recentFiles().files().front()), written);

    // Open by extension: a designer frame, and the open one is not opened twice.
    const QString other = linesFile(QStringLiteral("other.dpb"), QStringLiteral("a\nb\nc\n"));
    // Two answers are queued, one for this Open and one for the next.
    ui.fileNames = {other.toStdString(), written.toStdString()};
    app->frames().front()->action(QStringLiteral("Open..."))->trigger();
    ASSERT_EQ(app->OpenDocumentCount(), 3);
    CPartFrame* opened = designer(2);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->findChild<QListWidget*>(QStringLiteral("lines"))->count(), 3);
    EXPECT_FALSE(opened->documentModified());
    app->frames().front()->action(QStringLiteral("Open..."))->trigger();
    // The second Open is of the file already open in frame: no new document, and that frame
    // becomes the main frame.
    EXPECT_EQ(app->OpenDocumentCount(), 3);
    EXPECT_EQ(app->mainFrame(), frame);

    // Closed, it comes back from the recent-file list of any frame.
    opened->close();
    // close() only schedules the deletion; FlushDeletes runs it, so the count drops.
    FlushDeletes();
    ASSERT_EQ(app->OpenDocumentCount(), 2);
    QMenu* file = menu(frame, QStringLiteral("File"));
    // Recent entries are put into the menu just before it shows, so the signal is emitted here by
    // hand.
    emit file->aboutToShow();
    // The recent entry's text is its position followed by the file name.
    ASSERT_TRUE(frame->action(QStringLiteral("1 other.dpb")));
    frame->action(QStringLiteral("1 other.dpb"))->trigger();
    ASSERT_EQ(app->OpenDocumentCount(), 3);
    EXPECT_EQ(designer(2)->documentPath(), other.toStdString());
}

TEST_F(PartFrame, ClosingAModifiedDesignerDocumentAsksToSave)
{
    ASSERT_TRUE(startWithPart());
    CDocumentWindow* frame = app->newDocument(DocumentKind::Display);
    frame->action(QStringLiteral("Add Line"))->trigger();
    // Answers to the save question, in order: Cancel keeps the frame open, then No closes it
    // without saving.
    ui.answers = {Answer::Cancel, Answer::No};
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(app->OpenDocumentCount(), 2);
    EXPECT_TRUE(frame->close());
    // Both close attempts asked the question.
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, "Save changes to User Display 1?");
    // Only the configuration document is left.
    EXPECT_EQ(app->OpenDocumentCount(), 1);
}

TEST_F(PartFrame, ControllerCommandsNeedAnOpenConfigurationDocument)
{
    ASSERT_TRUE(startWithPart());
    CMainFrame* configuration = app->frames().front();
    CDocumentWindow* frame = app->newDocument(DocumentKind::Display);
    QAction* read = frame->action(QStringLiteral("Read Lines"));
    // Enabled because a configuration document is open.
    EXPECT_TRUE(read->isEnabled());
    // The designer frame alone picks no controller and asks nothing.
    EXPECT_EQ(app->SelectConfigurationDocument(), &configuration->document());

    configuration->close();
    FlushDeletes();
    ASSERT_EQ(app->OpenDocumentCount(), 1);
    // Closing the last configuration document disables the command that needs one.
    EXPECT_FALSE(read->isEnabled());
    EXPECT_EQ(app->SelectConfigurationDocument(), nullptr);

    app->newConfigurationDocument();
    // A new configuration document enables the command again, with no further step by the test.
    EXPECT_TRUE(read->isEnabled());
    read->trigger();
    EXPECT_EQ(lines(qobject_cast<CPartFrame*>(frame)).reads, 1);
}

TEST_F(PartFrame, PrintingAndHelpGoThroughThePart)
{
    const QString path = linesFile(QStringLiteral("print.DPB"), QStringLiteral("x\n"));
    ASSERT_TRUE(startWithPart());
    // A file that is not open is opened for the print and closed again.
    EXPECT_TRUE(app->printDocument(path, QStringLiteral("Laser")));
    EXPECT_EQ(app->OpenDocumentCount(), 1);

    auto* frame = qobject_cast<CPartFrame*>(app->openDocument(path));
    ASSERT_TRUE(frame);
    // Preview through the menu, then printing the open file without a printer name. The same part
    // records both, the second as a direct print.
    frame->action(QStringLiteral("Print Preview"))->trigger();
    EXPECT_TRUE(app->printDocument(path));
    ASSERT_EQ(lines(frame).printed.size(), 2u);
    EXPECT_EQ(lines(frame).printed[0].first, PrintAction::Preview);
    EXPECT_EQ(lines(frame).printed[1].first, PrintAction::Direct);
    // Help on the frame's central widget gives the part's own topic.
    EXPECT_EQ(HelpTopicFor(frame->centralWidget()), 4321);
}

TEST_F(PartFrame, EachMnemonicOfADesignersEditAndOptionsMenusLeadsToOneCommand)
{
    // start() registers the app's own designers, not LinesPart, so the frames below are the real
    // designers.
    ASSERT_TRUE(start());
    struct Case {
        DocumentKind kind;
        QString shared; // letters only fixed command texts share
    };
    const Case cases[] = {
        {DocumentKind::Report, {}},
        {DocumentKind::Display, {}},
        // "&Delete", "Move &Down" and "&Dump Equations to Pellion.net".
        {DocumentKind::EquationSet, QStringLiteral("D")},
        {DocumentKind::Translation, {}},
        {DocumentKind::CardDatabase, {}},
    };
    for (const Case& c : cases) {
        CDocumentWindow* frame = app->newDocument(c.kind);
        ASSERT_TRUE(frame);
        for (const char* title : {"Edit", "Options"}) {
            QMenu* m = menu(frame, QLatin1String(title));
            ASSERT_TRUE(m) << title;
            QMap<QChar, QStringList> byLetter;
            // Groups texts by their mnemonic letter, upper-cased, so "&a" and "&A" count as the
            // same letter.
            for (QAction* a : m->actions()) {
                const QString text = a->text();
                const qsizetype at = text.indexOf(QLatin1Char('&'));
                // An '&' at the end of a text marks no letter and is skipped.
                if (at >= 0 && at + 1 < text.size())
                    byLetter[text[at + 1].toUpper()] << text;
            }
            for (auto it = byLetter.cbegin(); it != byLetter.cend(); ++it) {
                // Letters listed in shared may repeat; any other letter must lead to exactly one
                // command in the menu.
                if (!c.shared.contains(it.key())) {
                    EXPECT_EQ(it.value().size(), 1) << title << ": " << it.value().join(QStringLiteral(", ")).toStdString();
                }
            }
        }
    }
}

} // namespace
} // namespace corvane::app::apptest
