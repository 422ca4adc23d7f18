// Commands of the configuration window that reach other windows: the
// terminal, and the general options refreshing every open window.

#include "app/appfixture.h"
#include "configdoc/appoptionsdlg.h"
#include "configdoc/configsplitter.h"
#include "configdoc/paramlistview.h"
#include "device/commsetupdialog.h"
#include "support/simprocess.h"
#include "terminal/emulatorframe.h"
#include "terminal/emulatorview.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QtTest/QTest>

#include <map>
#include <string>
#include <vector>

namespace corvane::app::apptest {
namespace {

using TerminalCommand = AppFixture;

// The Terminal Emulator command keeps at most one terminal per document: a second trigger brings
// back the same window, and that window is removed together with the configuration window that
// owns the document.
TEST_F(TerminalCommand, OneTerminalPerDocumentClosedWithItsDocument)
{
    testing::SimProcess sim;
    // Port 0 lets the simulator take any free port, which tcpPort() then reports and the next line
    // stores, so the "--new-tcp" document started below connects to this simulator.
    ASSERT_TRUE(sim.start({"--tcp", "0"})) << sim.error();
    settings->setValue(settings::ControllerTcpPort, sim.tcpPort());
    ASSERT_TRUE(start({QStringLiteral("--new-tcp"), QStringLiteral("127.0.0.1")}));
    ASSERT_EQ(app->frames().size(), 1u);
    CMainFrame* frame = app->frames().front();
    QAction* command = frame->action(QStringLiteral("Terminal Emulator"));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F10));

    command->trigger();
    // For() looks the terminal up by its document; the QPointer turns null once the frame is
    // deleted, which the last check of this test relies on.
    QPointer<CEmulatorFrame> terminal = CEmulatorFrame::For(frame->document());
    ASSERT_FALSE(terminal.isNull());
    EXPECT_EQ(terminal->windowTitle(), QStringLiteral("Terminal Emulator - ") +
                                           QString::fromStdString(frame->document().title()));
    // A second trigger must not open another window: For() still returns the same object and no
    // document is added.
    command->trigger();
    EXPECT_EQ(CEmulatorFrame::For(frame->document()), terminal.data());
    EXPECT_EQ(app->OpenDocumentCount(), 1); // the terminal is no document of its own

    // The terminal talks over the document's own link.
    sim.clearRequests();
    // The command is typed in lower case, but the simulator receives "GP", so the input box
    // upper-cases it before it is sent over the document's connection.
    QTest::keyClicks(terminal->view()->inputBox(), "gp");
    QTest::keyClick(terminal->view()->inputBox(), Qt::Key_Return);
    EXPECT_EQ(sim.requests(), std::vector<std::string>{"GP"});
    EXPECT_TRUE(terminal->view()->outputBox()->toPlainText().startsWith(QStringLiteral("01GP")));

    // Closing without asking skips the save prompt; FlushDeletes runs the deferred deletions so
    // that the QPointer can see the terminal gone.
    frame->closeWithoutAsking();
    FlushDeletes();
    EXPECT_TRUE(terminal.isNull());
}

// Commands typed in the terminal update the configuration window's state pane and the Read All
// command, both when the controller has gone and when it is back.
TEST_F(TerminalCommand, TheConfigurationWindowFollowsTheTerminalsExchanges)
{
    testing::SimProcess sim;
    ASSERT_TRUE(sim.start({"--tcp", "0"})) << sim.error();
    // Kept so that the simulator can be restarted on the very port the document was set up with.
    const std::uint16_t port = sim.tcpPort();
    settings->setValue(settings::ControllerTcpPort, port);
    ASSERT_TRUE(start({QStringLiteral("--new-tcp"), QStringLiteral("127.0.0.1")}));
    CMainFrame* frame = app->frames().front();
    frame->action(QStringLiteral("Terminal Emulator"))->trigger();
    QPointer<CEmulatorFrame> terminal = CEmulatorFrame::For(frame->document());
    ASSERT_FALSE(terminal.isNull());
    auto send = [&] {
        QTest::keyClicks(terminal->view()->inputBox(), "GD");
        QTest::keyClick(terminal->view()->inputBox(), Qt::Key_Return);
    };
    struct Step {
        bool controllerThere;
        const char* state;
        bool readAll;
    };
    // The steps run in this order because the document starts online: first the simulator is
    // stopped and the pane must drop to Offline with Read All disabled, then it is restarted on
    // the same port and the next command must bring both back.
    for (const Step step : {Step{false, " Offline  ", false}, Step{true, " *ONLINE* ", true}}) {
        SCOPED_TRACE(step.state);
        if (step.controllerThere)
            ASSERT_TRUE(sim.start({"--tcp", std::to_string(port)})) << sim.error();
        else
            sim.stop();
        send();
        // The padded texts are compared exactly, spaces included.
        EXPECT_EQ(pane(frame, CMainFrame::DocumentPane), QLatin1String(step.state));
        EXPECT_EQ(frame->action(QStringLiteral("Read All"))->isEnabled(), step.readAll);
    }
    frame->closeWithoutAsking();
    FlushDeletes();
}

// A document started without arguments cannot open its serial port, so both link panes show it,
// explain why in their tooltip and open the communications setup when clicked.
TEST_F(TerminalCommand, ANewDocumentsLinkPanesSayWhyAndOpenTheSetup)
{
    ASSERT_TRUE(start());
    CMainFrame* frame = app->frames().front();
    EXPECT_EQ(pane(frame, CMainFrame::DocumentPane), QStringLiteral(" Offline  "));
    EXPECT_EQ(pane(frame, CMainFrame::PortPane), QStringLiteral("Comm Not Enabled"));
    for (int index : {CMainFrame::DocumentPane, CMainFrame::PortPane}) {
        const QString tip = frame->statusPane(index)->toolTip();
        // The tooltip names the port path, a "no-such-tty" entry in the fixture's folder, which
        // the open fails on.
        EXPECT_TRUE(tip.startsWith(QStringLiteral("The controller is not responding: Cannot open Communications Port (") +
                                   dir.filePath(QStringLiteral("no-such-tty"))))
            << tip.toStdString();
        EXPECT_TRUE(tip.contains(QStringLiteral("Click here to set up the link"))) << tip.toStdString();

        // Declared inside the loop, so each pane's click is judged on its own values.
        QString opened;
        bool serial = false;
        // Inspects the dialog that comes up modally, notes its title and whether it preselects the
        // serial choice on "Com 1", then rejects it so that the click below can return.
        WhenModal([&](QDialog& dialog) {
            opened = dialog.windowTitle();
            if (auto* setup = qobject_cast<CCommSetupDialog*>(&dialog))
                serial = setup->serialChoice()->isChecked() && setup->portList()->currentText() == QStringLiteral("Com 1");
            dialog.reject();
        });
        QTest::mouseClick(frame->statusPane(index), Qt::LeftButton);
        EXPECT_EQ(opened, QStringLiteral("Pellion.net Communications Setup"));
        EXPECT_TRUE(serial);
    }
}

// Each problem with the marked letters of a menu and its submenus: an item
// without one, or a letter two items share.
void CheckMnemonics(const QString& path, const QList<QAction*>& actions, bool fixedTexts,
                    std::vector<std::string>& problems)
{
    // Maps each marked letter, lower-cased, to the first item text that used it; each menu level
    // gets its own map, so submenu items are compared only with their siblings.
    std::map<QChar, QString> seen;
    for (QAction* a : actions) {
        // Separators and items without text take no mnemonic and are not checked.
        if (a->isSeparator() || a->text().isEmpty())
            continue;
        const QString text = a->text();
        const QString where = path + QStringLiteral(" > ") + text;
        // Finds the first '&' that is not part of an escaped "&&": for "Save && Exit &As" the '&'
        // at 5 is followed by another, so the search resumes at 7 and finds 13, marking 'a'.
        qsizetype amp = text.indexOf(QLatin1Char('&'));
        while (amp >= 0 && amp + 1 < text.size() && text[amp + 1] == QLatin1Char('&'))
            amp = text.indexOf(QLatin1Char('&'), amp + 2);
        // No '&', or one as the last character, leaves the item without a marked letter.
        if (amp < 0 || amp + 1 >= text.size()) {
            problems.push_back(where.toStdString() + ": no marked letter");
        } else if (const QChar letter = text[amp + 1].toLower(); seen.contains(letter) && !fixedTexts) {
            problems.push_back(where.toStdString() + ": '" + QString(letter).toStdString() + "' also marks " +
                               seen[letter].toStdString());
        } else {
            seen.emplace(letter, text);
        }
        // Each submenu is checked with its own flag and a path extended by the item text, so a
        // problem names its full position.
        if (QMenu* submenu = a->menu())
            CheckMnemonics(where, submenu->actions(), submenu->property(kFixedMnemonicsProperty).toBool(), problems);
    }
}

// Every menu item in both the configuration window and the terminal has a marked letter, unique
// within its menu.
TEST_F(TerminalCommand, EveryMenuItemHasALetterOfItsOwnInTheConfigurationAndTerminalWindows)
{
    ASSERT_TRUE(start());
    CMainFrame* frame = app->frames().front();
    frame->action(QStringLiteral("Terminal Emulator"))->trigger();
    QPointer<CEmulatorFrame> terminal = CEmulatorFrame::For(frame->document());
    ASSERT_FALSE(terminal.isNull());
    std::vector<std::string> problems;
    const std::pair<QString, QMainWindow*> windows[] = {{QStringLiteral("Configuration"), frame},
                                                        {QStringLiteral("Terminal"), terminal.data()}};
    for (const auto& [name, window] : windows) {
        const QList<QAction*> menus = window->menuBar()->actions();
        ASSERT_FALSE(menus.isEmpty());
        // Without this, items a menu adds only as it opens would escape the check.
        for (QAction* menu : menus) // the File menu's recent files appear as it opens
            if (menu->menu())
                emit menu->menu()->aboutToShow();
        // Top-level titles are checked with repeats not allowed, since they share the menu bar.
        CheckMnemonics(name, menus, false, problems);
    }
    // Every problem found is printed in the failure message, not just the first.
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    frame->closeWithoutAsking();
    FlushDeletes();
}

} // namespace
} // namespace corvane::app::apptest

namespace corvane::app::apptest {
namespace {

using GeneralOptionsRefresh = AppFixture;

// Turning on the security level column in General Options refreshes every open configuration
// window, not only the one the dialog was opened from.
TEST_F(GeneralOptionsRefresh, SecurityLevelColumnAppearsInEveryOpenWindow)
{
    ASSERT_TRUE(start());
    CMainFrame* first = app->frames().front();
    // This opens a second document in its own frame, so the refresh can be seen to reach both.
    first->action(QStringLiteral("Pellion.net Data File"))->trigger();
    ASSERT_EQ(app->frames().size(), 2u);
    for (CMainFrame* frame : app->frames())
        EXPECT_FALSE(frame->splitter()->list()->showsSecurityLevel());

    // Posted before the trigger: the options dialog runs its own modal loop, which fires this
    // zero-delay timer while the dialog is up; posted afterwards, it would run only once the
    // dialog had closed.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CAppOptionsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->viewShowSecLvl()->setChecked(true);
        dialog->accept();
    });
    first->action(QStringLiteral("General Options..."))->trigger();
    // The choice is stored as 1 in the settings as well as applied to the lists.
    EXPECT_EQ(settings->value(settings::ViewShowSecLvl), 1);
    for (CMainFrame* frame : app->frames())
        EXPECT_TRUE(frame->splitter()->list()->showsSecurityLevel());
}

} // namespace
} // namespace corvane::app::apptest
