// The configuration frames: status bar, commands, closing rules, the choice of
// a configuration document, help, recent files; and their screenshots.

#include "app/appfixture.h"
#include "app/columncheck.h"
#include "common/bytes.h"
#include "common/filelock.h"
#include "common/guiinteraction.h"
#include "common/help.h"
#include "common/helpwindow.h"
#include "common/recentfiles.h"
#include "common/windowgeometry.h"
#include "configdoc/configsplitter.h"
#include "device/connection.h"
#include "support/simprocess.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <QtTest/QTest>

#include <algorithm>
#include <chrono>
#include <limits>

namespace corvane::app::apptest {
namespace {

using testing::SimProcess;

// Fixture helpers shared by the tests below. online() brings up a simulated controller and a frame
// connected to it over TCP. menu() finds a top-level menu by its cleaned-up title.
class MainFrame : public AppFixture {
protected:
    // Returns null after recording a non-fatal failure, never throws, so each caller must
    // ASSERT_TRUE the result before using it.
    CMainFrame* online(SimProcess& sim)
    {
        // Port "0" leaves the choice of port to the system; the port actually used is read back
        // with tcpPort().
        if (!sim.start({"--tcp", "0"})) {
            ADD_FAILURE() << sim.error();
            return nullptr;
        }
        // Written into the settings before start() runs, so it is in place when the application
        // comes up with "--new-tcp".
        settings->setValue(settings::ControllerTcpPort, sim.tcpPort());
        // Exactly one frame is required, otherwise front() would not be the connected frame.
        if (!start({QStringLiteral("--new-tcp"), QStringLiteral("127.0.0.1")}) || app->frames().size() != 1) {
            ADD_FAILURE() << "no frame";
            return nullptr;
        }
        return app->frames().front();
    }

    // Only the menu bar's own actions are searched, not submenus. Titles are compared after
    // ActionObjectName, so "&File" matches "File". Returns null when nothing matches.
    static QMenu* menu(CMainFrame* frame, const QString& title)
    {
        for (QAction* a : frame->menuBar()->actions())
            if (a->menu() && ActionObjectName(a->text()) == title)
                return a->menu();
        return nullptr;
    }
};

// ActionObjectName turns menu text into the name that frame->action() looks up. It drops single
// mnemonic ampersands and turns "&&" into one "&", so "&1 R&&D.mlb" becomes "1 R&D.mlb". It also
// cuts everything from the tab onward, so the shortcut and the space before it go. A trailing
// "..." is kept.
TEST(MainFrameNames, ActionsAreNamedByTheirMenuText)
{
    EXPECT_EQ(ActionObjectName(QStringLiteral("&Pellion.net Data File \tCtrl+N")), QStringLiteral("Pellion.net Data File"));
    EXPECT_EQ(ActionObjectName(QStringLiteral("Options for this Pellion...")), QStringLiteral("Options for this Pellion..."));
    EXPECT_EQ(ActionObjectName(QStringLiteral("&1 R&&D.mlb")), QStringLiteral("1 R&D.mlb"));
}

// A frame built directly shows three-space placeholders in its document and port panes, and the
// CAP and NUM labels. The frame made by start() has no controller, so only the commands that need
// none are enabled.
TEST_F(MainFrame, StatusPanesStartBlankAndFollowTheConnection)
{
    ASSERT_TRUE(start());
    // Built outside app->frames() and never connected, so its panes still hold their initial text.
    CMainFrame fresh(*app, &ui);
    EXPECT_EQ(pane(&fresh, CMainFrame::DocumentPane), QStringLiteral("   "));
    EXPECT_EQ(pane(&fresh, CMainFrame::PortPane), QStringLiteral("   "));
    EXPECT_EQ(pane(&fresh, CMainFrame::CapsPane), QStringLiteral("CAP"));
    EXPECT_EQ(pane(&fresh, CMainFrame::NumPane), QStringLiteral("NUM"));
    // PaneCount is one past the last pane, so asking for it yields null rather than a pane.
    EXPECT_EQ(fresh.statusPane(CMainFrame::PaneCount), nullptr);
    // Offline: only the commands that need no controller.
    CMainFrame* frame = app->frames().front();
    for (const char* name : {"Options for this Pellion...", "Retry Communications", "Comm Port Settings..."})
        EXPECT_TRUE(frame->action(QString::fromLatin1(name))->isEnabled()) << name;
    for (const char* name : {"Go Offline", "Read All", "Read Selected Folder", "Dump All", "Event Log to File...",
                             "Browse Pellion...", "Upgrade Firmware..."}) // the last: COM1, not TCP/IP
        EXPECT_FALSE(frame->action(QString::fromLatin1(name))->isEnabled()) << name;
}

// online() connects through the simulator. After that, Go Offline and Retry Communications switch
// the document pane between its two texts, and the device commands follow.
TEST_F(MainFrame, OnlineEnablesTheDeviceCommandsAndGoOfflineShowsAtOnce)
{
    SimProcess sim;
    CMainFrame* frame = online(sim);
    ASSERT_TRUE(frame);
    EXPECT_EQ(pane(frame, CMainFrame::DocumentPane), QStringLiteral(" *ONLINE* "));
    for (const char* name : {"Go Offline", "Read All", "Dump All", "Dump Selected Folder", "Transaction Log to File..."})
        EXPECT_TRUE(frame->action(QString::fromLatin1(name))->isEnabled()) << name;

    // The pane is read right after trigger() with no wait, so the switch to offline must happen
    // synchronously.
    frame->action(QStringLiteral("Go Offline"))->trigger();
    EXPECT_EQ(pane(frame, CMainFrame::DocumentPane), QStringLiteral(" Offline  "));
    EXPECT_FALSE(frame->action(QStringLiteral("Read All"))->isEnabled());
    // Reconnects to the same simulator, which is still running.
    frame->action(QStringLiteral("Retry Communications"))->trigger();
    EXPECT_EQ(pane(frame, CMainFrame::DocumentPane), QStringLiteral(" *ONLINE* "));
    EXPECT_EQ(pane(frame, CMainFrame::MessagePane), QStringLiteral("Ready"));
}

// Each answer runs against a fresh application with a second, modified configuration. Cancel keeps
// the frame and writes nothing. No closes it without writing. Yes asks for a file name from
// ui.fileNames and writes it. The first frame stays open in every case, so lastFrameClosed must
// not fire.
TEST_F(MainFrame, ClosingAModifiedDocumentAsksToSave)
{
    const QString saved = dir.filePath(QStringLiteral("chosen.mlb"));
    struct Case {
        Answer answer;
        bool closes;
        bool written;
    };
    const Case cases[] = {{Answer::Cancel, false, false}, {Answer::No, true, false}, {Answer::Yes, true, true}};
    for (const Case& c : cases) {
        // Removes the file the previous Yes case may have written, so the exists check reflects
        // only this case.
        QFile::remove(saved);
        ASSERT_TRUE(start());
        app->newConfigurationDocument();
        // frames()[1] is the configuration just made, which is why the question names
        // "Configuration 2".
        CMainFrame* frame = app->frames()[1];
        frame->document().setModified();
        ui.messages.clear();
        // One answer is queued for the one question; the file name is consumed only when the
        // answer is Yes.
        ui.answers = {c.answer};
        ui.fileNames = {saved.toStdString()};
        QSignalSpy last(app.get(), &CCorvaneApp::lastFrameClosed);

        EXPECT_EQ(frame->close(), c.closes);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, "Save changes to Configuration 2?");
        EXPECT_EQ(app->OpenDocumentCount(), c.closes ? 1 : 2);
        EXPECT_EQ(QFile::exists(saved), c.written);
        EXPECT_EQ(last.count(), 0) << "another frame is still open";
        // The app is destroyed and deferred deletes are flushed, so the next case starts with no
        // frames left over.
        app.reset();
        FlushDeletes();
    }
}

// Exit asks every modified document in frame order and stops at the first Cancel. The document
// answered No is closed unsaved, the cancelled one stays, and the program does not end.
// closeAllFrames then closes the rest, which fires lastFrameClosed exactly once and leaves no main
// frame.
TEST_F(MainFrame, ClosingTheLastFrameEndsTheProgramAndExitAsksEveryDocument)
{
    const QString path = dataFile(QStringLiteral("site.mlb"));
    ASSERT_TRUE(start({path}));
    app->newConfigurationDocument();
    app->frames()[0]->document().setModified();
    app->frames()[1]->document().setModified();
    QSignalSpy last(app.get(), &CCorvaneApp::lastFrameClosed);

    // Exit: the first document says No, the second Cancel: the second stays.
    ui.answers = {Answer::No, Answer::Cancel};
    app->frames()[0]->action(QStringLiteral("Exit"))->trigger();
    ASSERT_EQ(ui.messages.size(), 2u);
    // A document opened from a file is named by its full path in the question, not by a title.
    EXPECT_EQ(ui.messages[0].text, "Save changes to " + path.toStdString() + "?");
    EXPECT_EQ(app->OpenDocumentCount(), 1);
    EXPECT_EQ(last.count(), 0);

    ui.answers = {Answer::No};
    EXPECT_TRUE(app->closeAllFrames());
    EXPECT_EQ(app->OpenDocumentCount(), 0);
    EXPECT_EQ(last.count(), 1);
    EXPECT_EQ(app->mainFrame(), nullptr);
}

// An untitled document asks for a name on its first save. The extension is added to it, so
// "new-site" becomes "new-site.mlb". The window title and the top of the recent files list then
// use that file.
TEST_F(MainFrame, SavingWritesTheFileUnderTheNameChosenAndClearsModified)
{
    ASSERT_TRUE(start());
    CMainFrame* frame = app->frames().front();
    frame->document().setModified();
    ui.fileNames = {dir.filePath(QStringLiteral("new-site")).toStdString()};
    frame->action(QStringLiteral("Save"))->trigger();
    const QString written = dir.filePath(QStringLiteral("new-site.mlb"));
    EXPECT_TRUE(QFile::exists(written));
    EXPECT_FALSE(frame->document().isModified());
    // "[*]" is Qt's placeholder for the window-modified mark, so the title keeps it even though
    // the document is no longer modified.
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("new-site.mlb[*] - Corvane"));
    EXPECT_EQ(QString::fromStdString(app->recentFiles().files().front()), written);
    // A second save asks nothing.
    frame->document().setModified();
    frame->action(QStringLiteral("Save"))->trigger();
    EXPECT_FALSE(frame->document().isModified());
    // The single queued name was used by the first save, so an empty queue shows the second save
    // asked for no name.
    EXPECT_TRUE(ui.fileNames.empty());
}

// The file on disk is rewritten behind the document's back. Every save then first checks whether
// the file changed since it was opened, and separately whether another holder has its lock.
TEST_F(MainFrame, SavingOverAFileAnotherProgramChangedAsksFirstAndWaitsForItsLock)
{
    const QString path = dataFile(QStringLiteral("site.mlb"));
    const std::string file = path.toStdString();
    ASSERT_TRUE(start({path}));
    CMainFrame* frame = app->frames().front();
    frame->document().setModified();
    const std::string theirs = "written by another program";
    testing::WriteBytes(path, theirs);

    // No: nothing is written and the document keeps its changes.
    const std::string question = file + " has been changed by another program since it was opened. Save over it?";
    ui.answers = {Answer::No};
    // save() returns false and leaves both the file and the modified flag alone when the answer is
    // No.
    EXPECT_FALSE(frame->save());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{question});
    EXPECT_EQ(testing::ReadBytes(path), theirs);
    EXPECT_TRUE(frame->document().isModified());

    // While a command-line tool holds the file's lock, the save waits, then refuses.
    {
        FileLock held;
        // A zero timeout tries the lock once without waiting; held() confirms this test got it.
        ASSERT_TRUE(held.lock(file, std::chrono::milliseconds(0)).held());
        ui.messages.clear();
        EXPECT_FALSE(frame->save());
        // Only the in-use message appears here, so the changed-file question is not put while the
        // lock is held.
        EXPECT_EQ(ui.texts(),
                  std::vector<std::string>{file + " is in use by another program; try again when it is done."});
        EXPECT_EQ(testing::ReadBytes(path), theirs);
    }

    // Yes saves; the next save finds the file as this one left it and asks nothing.
    ui.messages.clear();
    ui.answers = {Answer::Yes};
    EXPECT_TRUE(frame->save());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{question});
    // The file no longer holds the other program's bytes, so this save really wrote.
    EXPECT_NE(testing::ReadBytes(path), theirs);
    EXPECT_FALSE(frame->document().isModified());
    ui.messages.clear();
    frame->document().setModified();
    // The file now matches what this frame wrote, so the changed-file check finds nothing and no
    // message is shown.
    EXPECT_TRUE(frame->save());
    EXPECT_TRUE(ui.messages.empty());
}

// Open... takes its name from ui.fileNames; two names are queued, one for each trigger. The second
// open of the same path adds no document and makes the frame that already holds it the main frame.
TEST_F(MainFrame, OpenGoesThroughTheFileQuestionAndAnOpenFileIsNotOpenedTwice)
{
    const QString path = dataFile(QStringLiteral("site.mlb"));
    ASSERT_TRUE(start());
    ui.fileNames = {path.toStdString(), path.toStdString()};
    app->frames()[0]->action(QStringLiteral("Open..."))->trigger();
    ASSERT_EQ(app->OpenDocumentCount(), 2);
    app->frames()[0]->action(QStringLiteral("Open..."))->trigger();
    EXPECT_EQ(app->OpenDocumentCount(), 2);
    EXPECT_EQ(app->mainFrame(), app->frames()[1]);
}

// The damaged file is built here: a new document is created, and the first Float32 parameter found
// is given a quiet NaN. Because the loop breaks after that parameter, exactly one value is out of
// range, hence "1 value". The message must appear once, not once per view of the value.
TEST_F(MainFrame, OpeningAFileWithValuesOutOfRangeSaysHowManyOnce)
{
    const QString path = dir.filePath(QStringLiteral("damaged.mlb"));
    {
        CCorvaneDoc doc;
        doc.OnNewDocument();
        doc.commPort = 2;
        for (DBParam& p : doc.chain().all()) {
            if (p.entry().type == ValueType::Float32) {
                // The NaN is written little-endian into the parameter's place in the document
                // images. setHasValue marks the parameter as holding a value, so the value is
                // written to the file.
                StoreLE(p.ValueAddress(doc.images()), std::numeric_limits<float>::quiet_NaN());
                p.setHasValue();
                break;
            }
        }
        ASSERT_TRUE(SaveDataFile(doc, path.toStdString()).ok());
    }
    ASSERT_TRUE(start());
    ui.fileNames = {path.toStdString()};
    app->frames()[0]->action(QStringLiteral("Open..."))->trigger();
    ASSERT_EQ(app->OpenDocumentCount(), 2);
    const std::string message = "1 value in this file is out of range. It is kept as stored; check it before dumping.";
    EXPECT_EQ(std::count_if(ui.messages.begin(), ui.messages.end(),
                            [&](const auto& m) { return m.text == message; }),
              1);
}

// A drag is accepted when it carries local files, and the drop opens each local file in order. The
// https URL in the first drop is skipped. So three documents result: start()'s, then a, then b in
// frames()[2]. A drag carrying only a web URL is refused.
TEST_F(MainFrame, FilesDroppedOnAFrameAreOpened)
{
    const QString a = dataFile(QStringLiteral("a.mlb"));
    const QString b = dataFile(QStringLiteral("b.mlb"));
    ASSERT_TRUE(start());
    CMainFrame* frame = app->frames().front();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl(QStringLiteral("https://example.com/c.mlb"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so isAccepted() afterwards reflects only what the frame's handler decided.
    enter.setAccepted(false);
    QApplication::sendEvent(frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    ASSERT_EQ(app->OpenDocumentCount(), 3);
    EXPECT_EQ(QString::fromStdString(app->frames()[2]->document().pathName()), b);

    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.com/c.mlb"))});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    refused.setAccepted(false);
    QApplication::sendEvent(frame, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// The File menu lists recent files on aboutToShow, newest first, numbered from 1, with the full
// path as the status tip. Choosing one reopens it. Choosing one whose file is gone shows one
// message, opens nothing and drops it from the list.
TEST_F(MainFrame, RecentFilesReopenFromTheFileMenu)
{
    const QString a = dataFile(QStringLiteral("a.mlb"));
    const QString b = dataFile(QStringLiteral("b.mlb"));
    ASSERT_TRUE(start({a}));
    app->openDocument(b);
    CMainFrame* frame = app->frames()[1];
    QMenu* file = menu(frame, QStringLiteral("File"));
    ASSERT_TRUE(file);
    // Emitting aboutToShow directly rebuilds the entries without showing the menu.
    emit file->aboutToShow();
    ASSERT_TRUE(frame->action(QStringLiteral("1 b.mlb")));
    ASSERT_TRUE(frame->action(QStringLiteral("2 a.mlb")));
    EXPECT_EQ(frame->action(QStringLiteral("2 a.mlb"))->statusTip(), a);

    // a's frame is closed first, so that choosing "2 a.mlb" has to open it again rather than find
    // it already open.
    app->frames()[0]->close();
    FlushDeletes();
    ASSERT_EQ(app->OpenDocumentCount(), 1);
    frame->action(QStringLiteral("2 a.mlb"))->trigger();
    ASSERT_EQ(app->OpenDocumentCount(), 2);
    EXPECT_EQ(QString::fromStdString(app->frames()[1]->document().pathName()), a);

    // A file that went away leaves the list.
    app->frames()[1]->close();
    FlushDeletes();
    QFile::remove(a);
    // a was reopened last, so after this rebuild it is entry 1.
    emit file->aboutToShow();
    ui.messages.clear();
    frame->action(QStringLiteral("1 a.mlb"))->trigger();
    EXPECT_EQ(app->OpenDocumentCount(), 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    // Only b remains in the list once the missing a is dropped.
    EXPECT_EQ(app->recentFiles().files().size(), 1u);
}

// With one document, SelectConfigurationDocument returns it without a dialog. With two, it shows a
// list: each title is cut or padded to 12 characters, then a space, two tabs, and the port and
// address. So "Configuration 1" shows as "Configuratio". It returns null on Cancel, on OK with no
// row chosen, and when no frame is open.
TEST_F(MainFrame, SelectConfigurationDocument)
{
    ASSERT_TRUE(start());
    CCorvaneDoc& first = app->frames()[0]->document();
    EXPECT_EQ(app->SelectConfigurationDocument(), &first);

    auto* second = qobject_cast<CMainFrame*>(app->openDocument(dataFile(QStringLiteral("tcp.mlb"), 0, kLoopback)));
    ASSERT_TRUE(second);
    QStringList rows;
    // The handler runs on the modal dialog that the next SelectConfigurationDocument call opens,
    // and records its rows before choosing one.
    WhenModal([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select an Entry from the List"));
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("entries"));
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text();
        // Row 1 is the second document, the one opened from tcp.mlb.
        list->setCurrentRow(1);
        dialog.accept();
    });
    EXPECT_EQ(app->SelectConfigurationDocument(), &second->document());
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Configuratio \t\t(Com1,  Address 1)"),
                                 QStringLiteral("tcp.mlb      \t\t(TCP/IP,  Address 1)")}));

    WhenModal([](QDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(app->SelectConfigurationDocument(), nullptr);
    WhenModal([](QDialog& dialog) { dialog.accept(); }); // OK with no row chosen
    EXPECT_EQ(app->SelectConfigurationDocument(), nullptr);

    app->closeAllFrames();
    EXPECT_EQ(app->SelectConfigurationDocument(), nullptr);
}

// mainFrame() follows window activation: a new frame becomes main at once. Activation from the
// window system arrives later, hence the wait of up to 2000 ms. Closing the main frame hands the
// role to the frame left open.
TEST_F(MainFrame, TheFrameActivatedLastIsTheMainWindow)
{
    ASSERT_TRUE(start());
    CMainFrame* first = app->frames()[0];
    CMainFrame* second = app->newConfigurationDocument();
    EXPECT_EQ(app->mainFrame(), second);
    QApplication::setActiveWindow(first);
    EXPECT_TRUE(WaitFor([&] { return app->mainFrame() == first; }, 2000));
    first->close();
    EXPECT_EQ(app->mainFrame(), second);
}

// Help Topics shows the built-in help window at the frame's page, and nothing goes to the shell.
// F1 looks up the page from the focused widget upward.
TEST_F(MainFrame, HelpOpensTheManualAtTheTopic)
{
    ASSERT_TRUE(start());
    CMainFrame* frame = app->frames().front();
    frame->action(QStringLiteral("Help Topics"))->trigger();
    ASSERT_TRUE(app->helpWindow());
    EXPECT_TRUE(app->helpWindow()->isVisible());
    EXPECT_EQ(app->helpWindow()->currentPage(), QStringLiteral("configuration-window.html"));
    EXPECT_TRUE(shell.opened.empty());

    // F1: the topic of the focused window or its nearest parent; 100 when none names one.
    QTest::keyClick(frame->menuBar(), Qt::Key_F1);
    // The menu bar and its parents name no page, so F1 there falls back to the index.
    EXPECT_EQ(app->helpWindow()->currentPage(), QStringLiteral("index.html"));
    QWidget* inList = frame->splitter()->list();
    QTest::keyClick(inList, Qt::Key_F1);
    EXPECT_EQ(app->helpWindow()->currentPage(), QStringLiteral("configuration-window.html"));

    QWidget dialog;
    QWidget* field = new QWidget(&dialog);
    SetHelpTopic(&dialog, 1140);
    // The field has no topic of its own and gets its parent dialog's.
    EXPECT_EQ(HelpTopicFor(field), 1140);
    EXPECT_EQ(HelpTopicFor(nullptr), 100);
    // HelpPageFor maps the topic found on the parent chain to a page, unless a widget nearer the
    // field names a page itself.
    EXPECT_EQ(HelpPageFor(field), QStringLiteral("options-printing.html#general-options"));
    SetHelpPage(field, QStringLiteral("terminal.html#cmd-GD")); // a page named nearer wins
    EXPECT_EQ(HelpPageFor(field), QStringLiteral("terminal.html#cmd-GD"));
    EXPECT_EQ(HelpPageFor(nullptr), QStringLiteral("index.html"));
}

// The about dialog's title and revision text are fixed strings. The update-check command's enabled
// state follows setUpdateCheckFlag.
TEST_F(MainFrame, AboutAndTheUpdateCheckCommand)
{
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Corvane"));
    EXPECT_EQ(about.revisionLabel()->text(), QStringLiteral("Corvane Revision 0.03"));

    ASSERT_TRUE(start());
    QAction* check = app->frames().front()->action(QStringLiteral("Check for Updates..."));
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->isEnabled()); // there is an internet connection
    app->setUpdateCheckFlag(false);
    EXPECT_FALSE(check->isEnabled());
}

// File holds one submenu, New, with six entries in a fixed order; the first has Ctrl+N. The other
// commands named here must exist as actions on the frame.
TEST_F(MainFrame, MenusOfferOnlyWhatIsBuilt)
{
    ASSERT_TRUE(start());
    CMainFrame* frame = app->frames().front();
    QMenu* file = menu(frame, QStringLiteral("File"));
    ASSERT_TRUE(file);
    QMenu* newMenu = nullptr;
    // The loop keeps the last submenu it meets, which is New as long as File holds no other
    // submenu.
    for (QAction* a : file->actions())
        if (a->menu())
            newMenu = a->menu();
    ASSERT_TRUE(newMenu);
    ASSERT_EQ(newMenu->actions().size(), 6);
    EXPECT_EQ(newMenu->actions()[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(ActionObjectName(newMenu->actions()[1]->text()), QStringLiteral("Report Configuration"));
    EXPECT_EQ(ActionObjectName(newMenu->actions()[2]->text()), QStringLiteral("Equation Set"));
    // Compared as raw text, mnemonic and trailing space included, unlike the entries around it.
    EXPECT_EQ(newMenu->actions()[3]->text(), QStringLiteral("&Translation "));
    EXPECT_EQ(ActionObjectName(newMenu->actions()[4]->text()), QStringLiteral("Card Database"));
    EXPECT_EQ(ActionObjectName(newMenu->actions()[5]->text()), QStringLiteral("Display Configuration"));
    for (const char* name : {"Save As...", "Print...", "Print Preview", "Print Setup...", "Large Icons",
                             "Small Icons", "List", "Details", "Arrange Icons", "General Options...",
                             "About Corvane for Pellion.net...", "Halvard Meter on the Web", "Terminal Emulator"})
        EXPECT_TRUE(frame->action(QString::fromLatin1(name))) << name;
    EXPECT_EQ(app->frames().front()->action(QStringLiteral("Open..."))->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+O")));
}

// The View menu finds codes: Ctrl+F goes to the list's filter box, and the
// "Changed from a new file" entry is the list's own toggle.
TEST_F(MainFrame, TheViewMenuFindsCodes)
{
    ASSERT_TRUE(start());
    CMainFrame* frame = app->frames().front();
    QMenu* view = menu(frame, QStringLiteral("View"));
    ASSERT_TRUE(view);
    CParamListView& list = *frame->splitter()->list();
    EXPECT_TRUE(view->actions().contains(list.findAction()));
    EXPECT_TRUE(view->actions().contains(list.changedOnlyAction()));
    EXPECT_EQ(list.findAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));

    // Key clicks and shortcuts act through the focused widget of the active window, so focus in
    // the tree is awaited before Ctrl+F is sent.
    frame->activateWindow();
    frame->splitter()->tree()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return frame->splitter()->tree()->hasFocus(); }));
    QTest::keyClick(frame->splitter()->tree(), Qt::Key_F, Qt::ControlModifier);
    // Ctrl+F pressed in the tree still moves focus to the list's filter box.
    EXPECT_TRUE(list.filterBox()->hasFocus());
    frame->action(QStringLiteral("Changed from a new file"))->trigger();
    EXPECT_TRUE(list.isFiltering());
    EXPECT_EQ(list.rowCount(), 0); // a new file: nothing changed
}

// Qt's own file dialog shows the sizes and types of the files whole.
TEST_F(MainFrame, TheFileDialogShowsItsDetailColumnsWhole)
{
    // Two files of 942 and 1023 bytes give the size column something to show; the longer name
    // widens the name column.
    QDir folder(dir.path());
    for (const auto& [name, size] : {std::pair{"site.mlb", 942}, {"backup of the north bay.mlb", 1023}}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    }
    // Qt's dialog brings back the column widths it last closed with; here it starts as new.
    const QString userSettings = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // QSettings' user scope is pointed at a folder inside the test directory, so the dialog finds
    // no saved column widths. The real location is put back at the end.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("config")));
    QWidget owner;
    GuiInteraction gui(&owner);
    bool checked = false;
    // The handler waits until the dialog's model lists both files. It then gives column 1 up to
    // 2000 ms to fit, and checks that columns 1 and 2 show their content whole. checked proves the
    // handler got that far.
    WhenModal([&](QDialog& dialog) {
        auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        if (view && WaitFor([&] { return view->model()->rowCount(view->rootIndex()) >= 2; })) {
            // The columns fit once the folder is read, without a person's hand.
            WaitFor([&] { return ColumnShowsItsContent(*view, *view->header(), 1); }, 2000);
            for (int column : {1, 2})
                EXPECT_TRUE(ColumnShowsItsContent(*view, *view->header(), column)) << column;
            checked = true;
        }
        // Rejecting makes askFile return false, which the test expects.
        dialog.reject();
    });
    FileDialogRequest request;
    request.title = "Open";
    // Description and pattern are separated by "|", and the list ends with "||".
    request.filter = "Pellion.net Data Files (*.mlb)|*.mlb||";
    request.defaultName = folder.filePath(QStringLiteral("site.mlb")).toStdString();
    EXPECT_FALSE(gui.askFile(request));
    EXPECT_TRUE(checked);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userSettings);
}

// The New menu's data file entry makes a second frame with a document object of its own. frameOf
// maps that document back to its frame.
TEST_F(MainFrame, ANewFrameFromTheMenuIsANewDocument)
{
    ASSERT_TRUE(start());
    app->frames().front()->action(QStringLiteral("Pellion.net Data File"))->trigger();
    ASSERT_EQ(app->OpenDocumentCount(), 2);
    EXPECT_NE(&app->frames()[0]->document(), &app->frames()[1]->document());
    EXPECT_EQ(app->frameOf(app->frames()[1]->document()), app->frames()[1]);
}

// Each kind of frame highlights the "Pulse Outputs" folder as soon as it appears: the one from
// start() with no file, a new one, and one opened from a file. Each lists that folder's five rows
// with no user action.
TEST_F(MainFrame, EveryNewOrOpenedDocumentListsItsHighlightedFolderAtOnce)
{
    const QString path = dataFile(QStringLiteral("site.mlb"));
    ASSERT_TRUE(start()); // as the program starts with no file
    app->newConfigurationDocument();
    ASSERT_TRUE(app->openDocument(path));
    ASSERT_EQ(app->frames().size(), 3u);
    for (CMainFrame* frame : app->frames()) {
        const CConfigSplitter& splitter = *frame->splitter();
        ASSERT_EQ(splitter.tree()->selectedItems().size(), 1);
        EXPECT_EQ(splitter.tree()->selectedItems().front()->text(0), QStringLiteral("Pulse Outputs"));
        EXPECT_EQ(frame->document().currentDirectory(), 1);
        EXPECT_EQ(splitter.list()->rowCount(), 5) << frame->documentTitle();
    }
}

// Titles are numbered per kind from 1, and a number is never reused in a session. Save As proposes
// the title plus the kind's extension as the file name; after saving, the window goes by the file
// name. Documents opened from files keep their file names.
TEST_F(MainFrame, NewDocumentsAreNamedByTypeAndNumberAndSaveAsProposesThatName)
{
    ASSERT_TRUE(start());
    app->newConfigurationDocument();
    CDocumentWindow* equations = app->newDocument(DocumentKind::EquationSet);
    CDocumentWindow* more = app->newDocument(DocumentKind::EquationSet);
    CDocumentWindow* cards = app->newDocument(DocumentKind::CardDatabase);
    ASSERT_TRUE(equations && more && cards);
    EXPECT_EQ(app->frames()[0]->windowTitle(), QStringLiteral("Configuration 1[*] - Corvane"));
    EXPECT_EQ(app->frames()[1]->windowTitle(), QStringLiteral("Configuration 2[*] - Corvane"));
    EXPECT_EQ(equations->windowTitle(), QStringLiteral("Equation Set 1[*] - Corvane"));
    EXPECT_EQ(more->windowTitle(), QStringLiteral("Equation Set 2[*] - Corvane"));
    EXPECT_EQ(cards->windowTitle(), QStringLiteral("Card Database 1[*] - Corvane"));

    // A number is not given twice in a session, even once its window closed.
    equations->closeWithoutAsking();
    FlushDeletes();
    EXPECT_EQ(app->newDocument(DocumentKind::EquationSet)->documentTitle(), "Equation Set 3");

    // Save As offers the title as the file name; the saved document goes by its file.
    ui.fileNames = {dir.filePath(QStringLiteral("pumps")).toStdString()};
    ASSERT_TRUE(more->saveAs());
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].defaultName, "Equation Set 2.EQB");
    EXPECT_EQ(more->windowTitle(), QStringLiteral("pumps.EQB[*] - Corvane"));
    ui.fileNames = {dir.filePath(QStringLiteral("bay")).toStdString()};
    ASSERT_TRUE(app->frames()[1]->saveAs());
    EXPECT_EQ(ui.fileRequests[1].defaultName, "Configuration 2.mlb");
    // Opened files keep their names.
    EXPECT_EQ(app->openDocument(dataFile(QStringLiteral("site.mlb")))->documentTitle(), "site.mlb");
}

// FirstStartSize gives the first window most of the workspace and never more. A 1024x568 workspace
// is taken whole; a 2560x1440 one gets 1920x1152. CascadedGeometry moves 28 pixels right and down
// per index, and starts over at the origin when the window would leave the workspace.
TEST(WindowPlaces, TheFirstStartSizeIsMostOfTheWorkspaceAndNeverMore)
{
    const std::pair<QRect, QSize> cases[] = {
        {QRect(0, 0, 1600, 1000), QSize(1200, 800)},
        {QRect(0, 0, 1280, 720), QSize(1100, 700)},
        {QRect(0, 32, 1024, 568), QSize(1024, 568)},
        {QRect(0, 0, 2560, 1440), QSize(1920, 1152)},
    };
    for (const auto& [workspace, size] : cases)
        EXPECT_EQ(FirstStartSize(workspace), size) << workspace.width() << "x" << workspace.height();
    // A cascade steps down and starts over before it leaves the workspace.
    const QRect workspace(0, 0, 800, 600);
    EXPECT_EQ(CascadedGeometry(workspace, QSize(700, 500), 0), QRect(0, 0, 700, 500));
    EXPECT_EQ(CascadedGeometry(workspace, QSize(700, 500), 1), QRect(28, 28, 700, 500));
    // Index 4 would start at 4 x 28 = 112, and 112 + 700 = 812 passes 800, so the window goes back
    // to (0, 0).
    EXPECT_EQ(CascadedGeometry(workspace, QSize(700, 500), 4), QRect(0, 0, 700, 500));
    // A size larger than the workspace is cut to it and placed at the origin, even at index 3.
    EXPECT_EQ(CascadedGeometry(workspace, QSize(900, 700), 3), QRect(0, 0, 800, 600));
}

// The first window opens at the first-start size in the workspace's top-left corner, and the next
// one at cascade place 1. Each window kind then remembers the geometry it was closed with, both
// within the session and across a restart.
TEST_F(MainFrame, WindowsOpenCascadedFromTheTopLeftAndComeBackAsTheyWereClosed)
{
    ASSERT_TRUE(start());
    CMainFrame* first = app->frames().front();
    const QRect workspace = Workspace(first);
    EXPECT_EQ(first->size(), FirstStartSize(workspace));
    EXPECT_EQ(first->pos(), workspace.topLeft());
    // The next window takes the cascade's second place (the first again on a workspace too small for two).
    CDocumentWindow* next = app->newDocument(DocumentKind::EquationSet);
    EXPECT_EQ(next->pos(), CascadedGeometry(workspace, next->size(), 1).topLeft());
    next->closeWithoutAsking();
    first->closeWithoutAsking();
    FlushDeletes();

    const DocumentKind kinds[] = {DocumentKind::Configuration, DocumentKind::EquationSet, DocumentKind::Report,
                                  DocumentKind::Translation, DocumentKind::CardDatabase, DocumentKind::Display};
    std::vector<QRect> closedAt;
    for (int i = 0; i < 6; ++i) {
        CDocumentWindow* window = app->newDocument(kinds[i]);
        // Each size is at least the window's minimum hint and 420x300, and grows with i so the six
        // kinds differ. boundedTo keeps the window inside the workspace, with room left for its
        // offset.
        const QSize size = window->minimumSizeHint().expandedTo(QSize(420, 300)) + QSize(10 * i, 6 * i);
        closedAt.push_back(QRect(QPoint(20 + 6 * i, 40 + 4 * i), size.boundedTo(workspace.size() - QSize(60, 80))));
        window->setGeometry(closedAt.back());
        // The condition is never true, so this only runs the event loop for 20 ms, letting the new
        // geometry take effect before the close records it.
        WaitFor([] { return false; }, 20);
        window->closeWithoutAsking();
        FlushDeletes();
    }
    for (int i = 0; i < 6; ++i) {
        CDocumentWindow* window = app->newDocument(kinds[i]);
        EXPECT_EQ(window->geometry(), closedAt[static_cast<std::size_t>(i)]) << window->windowType();
    }
    // The next start finds them too; a second window of a type steps down from the first.
    app.reset();
    FlushDeletes();
    ASSERT_TRUE(start());
    EXPECT_EQ(app->frames().front()->geometry(), closedAt[0]);
    // A second configuration window steps one cascade step down and right from the first one's
    // remembered place.
    EXPECT_EQ(app->newConfigurationDocument()->geometry(), closedAt[0].translated(kCascadeStep, kCascadeStep));
}

// The screenshot tests share their suite with the other windows' and use the
// frame fixture from inside.
class ScreenshotFrames : public MainFrame {
public:
    // gtest declares SetUp, TearDown and TestBody on testing::Test; here they are public, and
    // TestBody is empty. This lets a plain TEST build the fixture and call SetUp and TearDown
    // itself, in that order.
    void SetUp() override { MainFrame::SetUp(); }
    void TearDown() override { MainFrame::TearDown(); }
    void TestBody() override {}
    using MainFrame::app;
    using MainFrame::dataFile;
    using MainFrame::online;
    using MainFrame::start;
};

// Takes screenshots at the opened and at a large size. The first shows a connected frame with
// folder 5 highlighted; the second shows a new configuration as the program starts with no file.
TEST(Screenshots, MainFrame)
{
    ScreenshotFrames f;
    f.SetUp();
    SimProcess sim;
    CMainFrame* frame = f.online(sim);
    ASSERT_TRUE(frame);
    frame->splitter()->tree()->selectDirectory(5);
    EXPECT_TRUE(SaveAtOpenedAndLargeSize(*frame, "mainframe"));
    // As the program starts with no file: the list of the folder highlighted.
    EXPECT_TRUE(SaveAtOpenedAndLargeSize(*f.app->newConfigurationDocument(), "mainframe-new"));
    f.TearDown();
}

// The about dialog is grabbed on its own. The selection dialog needs a second document to appear:
// it is grabbed with row 0 highlighted, then rejected.
TEST(Screenshots, AboutAndSelectEntry)
{
    CAboutDlg about;
    about.show();
    EXPECT_TRUE(about.grab().save(ScreenshotPath("about")));

    ScreenshotFrames f;
    f.SetUp();
    ASSERT_TRUE(f.start());
    // With start()'s document and this one open, SelectConfigurationDocument has two to choose
    // from and shows the dialog.
    f.app->openDocument(f.dataFile(QStringLiteral("Terminal 4.mlb"), 0, kLoopback));
    WhenModal([](QDialog& dialog) {
        dialog.findChild<QListWidget*>()->setCurrentRow(0);
        EXPECT_TRUE(dialog.grab().save(ScreenshotPath("select-entry")));
        dialog.reject();
    });
    f.app->SelectConfigurationDocument();
    f.TearDown();
}

} // namespace
} // namespace corvane::app::apptest
