// The terminal window driven through its real widgets, offscreen.

#include "device/devicefixture.h"
#include "support/contactstate.h"
#include "common/guiinteraction.h"
#include "common/keylocks.h"
#include "terminal/emulatorframe.h"
#include "terminal/emulatorview.h"
#include "terminal/terminallog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <gmock/gmock.h>

#include <fstream>

namespace corvane::testing {
namespace {

using ::testing::ElementsAre;

// Opens the terminal window of the fixture's document on a live link and drives it through its
// widgets.
class TerminalWindow : public SimLinkTest {
protected:
    FakeShell shell;
    // Held as a QPointer because the window deletes itself on close and on "exit", and tests check
    // for that.
    QPointer<app::CEmulatorFrame> frame;
    // Counts the calls of the save-as action handed to the frame.
    int saveAsCalls = 0;

    void openWindow() { openWindow(ui); }
    void openWindow(Interaction& interaction)
    {
        // The link is opened before the frame, so the window starts on a connected document.
        link.OpenConnection(doc);
        app::TerminalFrameActions actions;
        actions.saveAs = [this] { ++saveAsCalls; };
        frame = app::CEmulatorFrame::Open(doc, link, settings, interaction, shell, actions);
        // Points the session's reports at the test's temporary folder.
        frame->view()->session().reportDirectory = dir.path().toStdString();
        // Activating the window and focusing the input box makes the key presses QTest sends land
        // in that box and makes the frame's shortcuts respond.
        QApplication::setActiveWindow(frame);
        frame->view()->inputBox()->setFocus();
    }
    void TearDown() override
    {
        // Deleting a null pointer does nothing, so this also covers tests whose window already
        // closed itself; the shared terminal log is closed after the frame is gone.
        delete frame.data();
        TerminalLog::shared().close();
    }
    QString input() const { return frame->view()->inputBox()->toPlainText(); }
    QString output() const { return frame->view()->outputBox()->toPlainText(); }
};

// Closing the terminal keeps its geometry, and the next window for the document opens with the
// same size and top-left corner.
TEST_F(TerminalWindow, ReopensAtTheSizeAndPlaceItWasClosedWith)
{
    startTcp();
    openWindow();
    const QRect kept(40, 50, 700, 500); // inside the test's 800 x 600 screen
    frame->setGeometry(kept);
    frame->close(); // deletes itself
    // The deletion is deferred, so the check polls while events run.
    QTRY_VERIFY(frame.isNull());
    openWindow();
    EXPECT_EQ(frame->geometry().size(), kept.size());
    EXPECT_EQ(frame->geometry().topLeft(), kept.topLeft());
}

TEST_F(TerminalWindow, TypedLinesAreUpperCasedWhileShortAndSentAtEnter)
{
    startTcp();
    openWindow();
    EXPECT_EQ(frame->windowTitle(), "Terminal Emulator - Untitled");
    EXPECT_EQ(frame->view()->armList()->currentText(), "Arm 1");
    EXPECT_FALSE(frame->view()->armList()->isEnabled());

    // The lower-case command is shown upper-cased as it is typed.
    QTest::keyClicks(frame->view()->inputBox(), "pv sy 111");
    EXPECT_EQ(input(), "PV SY 111");
    QTest::keyClicks(frame->view()->inputBox(), " abc");
    EXPECT_EQ(input(), "PV SY 111 abc"); // later characters keep their case
    frame->view()->inputBox()->clear();
    QTest::keyClicks(frame->view()->inputBox(), "pv sy 111");
    // Enter sends the line: the input box is emptied and the transcript gets one line showing the
    // sent command and the answer to it.
    QTest::keyClick(frame->view()->inputBox(), Qt::Key_Return);
    EXPECT_EQ(input(), "");
    EXPECT_EQ(output(), "01PV SY 111                                PV SY 111 0");
    EXPECT_EQ(frame->statusPane(app::CEmulatorFrame::MessagePane)->text(), "Ready");

    // Enter on a single character sends nothing.
    QTest::keyClicks(frame->view()->inputBox(), "p");
    QTest::keyClick(frame->view()->inputBox(), Qt::Key_Return);
    // The lone character stays in the box and the simulator still has only the first request.
    EXPECT_EQ(input(), "P");
    EXPECT_THAT(sim.requests(), ElementsAre("PV SY 111"));
}

// F4 sends its command at once, while a menu command that needs arguments only puts its prefix
// into the input box and waits for Enter.
TEST_F(TerminalWindow, MenuPrefixesRunAtOnceOrWaitForArguments)
{
    startTcp();
    openWindow();
    QTest::keyClick(frame, Qt::Key_F4);
    EXPECT_THAT(sim.requests(), ElementsAre("EQ"));
    EXPECT_TRUE(output().startsWith("01EQ ")) << output().toStdString();

    QAction* pv = frame->action("PV - Program Code Value");
    ASSERT_NE(pv, nullptr);
    EXPECT_EQ(pv->statusTip(), "Retrieves a program code value from the Pellion (PV xx yyy) where xx=dir yyy=param#");
    pv->trigger();
    EXPECT_EQ(input(), "PV ");
    // The cursor is left after the prefix, so the arguments typed next follow it.
    EXPECT_EQ(frame->view()->inputBox()->textCursor().position(), 3);
    EXPECT_THAT(sim.requests(), ElementsAre("EQ"));
    QTest::keyClicks(frame->view()->inputBox(), "sy 111");
    QTest::keyClick(frame->view()->inputBox(), Qt::Key_Return);
    EXPECT_THAT(sim.requests(), ElementsAre("EQ", "PV SY 111"));
}

TEST_F(TerminalWindow, EditCommandsFollowTheFocusedBox)
{
    startTcp();
    openWindow();
    QAction* copy = frame->action("Copy");
    QAction* cut = frame->action("Cut");
    ASSERT_TRUE(copy && cut);
    // Nothing is selected yet, so there is nothing to copy.
    EXPECT_FALSE(copy->isEnabled());
    QTest::keyClicks(frame->view()->inputBox(), "GD");
    frame->view()->inputBox()->selectAll();
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(cut->isEnabled());

    QTest::keyClick(frame->view()->inputBox(), Qt::Key_Return);
    frame->view()->outputBox()->setFocus();
    frame->view()->outputBox()->selectAll();
    // Lets the focus change be handled before the commands' enabled states are read.
    QApplication::processEvents();
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_FALSE(cut->isEnabled()); // the transcript is read-only
}

// Opening the terminal again for the same document returns the existing window, and typing "exit"
// closes it and removes it from the lookup.
TEST_F(TerminalWindow, OneTerminalPerDocumentAndExitClosesIt)
{
    startTcp();
    openWindow();
    app::TerminalFrameActions none;
    EXPECT_EQ(app::CEmulatorFrame::Open(doc, link, settings, ui, shell, none), frame.data());
    QTest::keyClicks(frame->view()->inputBox(), "exit");
    QTest::keyClick(frame->view()->inputBox(), Qt::Key_Return);
    QTRY_VERIFY(frame.isNull());
    EXPECT_EQ(app::CEmulatorFrame::For(doc), nullptr);
}

// The message pane reports whether a played macro stopped on an error or ran to its end.
TEST_F(TerminalWindow, TheMessageAreaSaysHowAMacroEnded)
{
    startTcp();
    openWindow();
    QLabel* message = frame->statusPane(app::CEmulatorFrame::MessagePane);
    const std::string jump = dir.filePath("jump.mac").toStdString();
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before PLAY reads it.
    std::ofstream(jump) << "ECHO one\nGOTO NOWHERE\n";
    frame->view()->session().ExecuteLine("PLAY " + jump);
    // QTRY_COMPARE keeps processing events until the text matches or it times out, so the pane may
    // change after ExecuteLine returns.
    QTRY_COMPARE(message->text(), QString("Macro stopped on an error"));
    // The undefined label's error also goes to the interaction, naming the macro file.
    EXPECT_THAT(ui.texts(), ElementsAre("Error executing " + jump + "... Label not defined"));

    const std::string done = dir.filePath("done.mac").toStdString();
    std::ofstream(done) << "ECHO one\nECHO two\n";
    frame->view()->session().ExecuteLine("PLAY " + done);
    QTRY_COMPARE(message->text(), QString("Macro complete"));
}

// Answers every message box with OK, noting its text and the window it stands over.
struct BoxWatch {
    // texts and over are filled together, one entry per box, so the same index describes the same
    // box.
    std::vector<QString> texts;
    std::vector<QWidget*> over;
    QTimer timer;
    BoxWatch()
    {
        // Every 5 ms the timer checks for a modal message box; a box runs its own event loop, so
        // the timer keeps firing while it is open.
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.push_back(box->text());
                // Records the top-level window the box belongs to, or null for a box without a
                // parent.
                over.push_back(box->parentWidget() ? box->parentWidget()->window() : nullptr);
                // Clicking OK ends the box's loop, so the code that raised it can return.
                box->button(QMessageBox::Ok)->click();
            }
        });
        timer.start();
    }
};

// After the controller goes away, the boxes stand over the terminal rather than over the window
// the interaction was built for, and once the controller is back the next command reconnects by
// itself.
TEST_F(TerminalWindow, AfterALostLinkTheBoxStandsOverTheTerminalAndTheNextCommandReconnects)
{
    startTcp();
    const std::uint16_t port = sim.tcpPort();
    QMainWindow configurationWindow; // the desktop's messages of the document go over it
    app::GuiInteraction desktop(&configurationWindow);
    openWindow(desktop);
    BoxWatch boxes;
    auto send = [&](const char* line) {
        QTest::keyClicks(frame->view()->inputBox(), line);
        QTest::keyClick(frame->view()->inputBox(), Qt::Key_Return);
    };
    send("GD");
    // While the controller answers, no box appears.
    EXPECT_TRUE(boxes.texts.empty());

    sim.stop();
    send("GD"); // the lost connection shows now
    send("GD"); // and nothing answers a new one
    // Each of the two failing commands raised exactly one box.
    ASSERT_EQ(boxes.texts.size(), 2u);
    for (std::size_t i = 0; i < boxes.texts.size(); ++i) {
        EXPECT_EQ(boxes.over[i], frame.data()) << i;
        // Every box ends with the link-failure advice on a line of its own.
        EXPECT_TRUE(boxes.texts[i].endsWith(QStringLiteral("\n") + QLatin1String(kLinkFailureAdvice)))
            << boxes.texts[i].toStdString();
    }
    // The transcript keeps the port status alone.
    EXPECT_TRUE(output().endsWith(boxes.texts[1].section(QLatin1Char('\n'), 0, 0))) << output().toStdString();

    // The controller is back: the next command reaches it without Retry Communications.
    ASSERT_TRUE(sim.start({"--tcp", std::to_string(port)})) << sim.error();
    send("GD");
    // No new box, and the restarted simulator has seen only this request.
    EXPECT_EQ(boxes.texts.size(), 2u);
    EXPECT_THAT(sim.requests(), ElementsAre("GD"));
    EXPECT_TRUE(output().section(QLatin1Char('\n'), -1).startsWith(QStringLiteral("01GD "))) << output().toStdString();
}

// The terminal's state pane, its tooltip and the port pane follow the outcome of the last command,
// through answered, unanswered, disconnected and reconnected.
TEST_F(TerminalWindow, TheStatusFollowsTheLastExchange)
{
    startTcp({"--silent-after", "4"}); // the contact takes three, one command is answered
    ASSERT_EQ(ContactState(link, doc), ConnectionState::ProgramAccess);
    const std::uint16_t port = sim.tcpPort();
    openWindow();
    // The port pane shows this text while the TCP connection is open.
    const QString tcpText = QStringLiteral("TCP/IP: 127.0.0.1 : %1").arg(port);
    auto expectStatus = [&](const char* state, const QString& portText, const char* tip) {
        QLabel* statePane = frame->statusPane(app::CEmulatorFrame::DocumentPane);
        EXPECT_EQ(statePane->text(), QLatin1String(state));
        EXPECT_EQ(frame->statusPane(app::CEmulatorFrame::PortPane)->text(), portText);
        EXPECT_TRUE(statePane->toolTip().startsWith(QLatin1String(tip))) << statePane->toolTip().toStdString();
    };
    auto send = [&](const char* line) {
        QTest::keyClicks(frame->view()->inputBox(), line);
        QTest::keyClick(frame->view()->inputBox(), Qt::Key_Return);
    };
    // The contact made by startTcp was answered, so the window opens online.
    expectStatus(" *ONLINE* ", tcpText, "The controller answered the last command.");
    send("GD");
    expectStatus(" *ONLINE* ", tcpText, "The controller answered the last command.");
    send("GD"); // silent now, the connection still open
    // The simulator no longer answers but the connection stays open: offline while the port pane
    // keeps the TCP text.
    expectStatus(" Offline  ", tcpText, "The controller is not responding: Pellion.net not responding (TCP/IP");

    // Gone: the connection closes.
    sim.stop();
    send("GD");
    // With the simulator stopped the connection closes, so the port pane shows it as not enabled
    // and the tooltip gives the open failure.
    expectStatus(" Offline  ", QStringLiteral("Comm Not Enabled"),
                 "The controller is not responding: Cannot open Communications Port (127.0.0.1:");

    // Back: the next command reconnects and the status says so.
    ASSERT_TRUE(sim.start({"--tcp", std::to_string(port)})) << sim.error();
    send("GD");
    expectStatus(" *ONLINE* ", tcpText, "The controller answered the last command.");
    EXPECT_TRUE(output().section(QLatin1Char('\n'), -1).startsWith(QStringLiteral("01GD "))) << output().toStdString();
}

// Retry Communications while the controller is away shows one box, over the terminal, saying why
// the port could not be opened, and the state stays offline.
TEST_F(TerminalWindow, RetryCommunicationsWithTheControllerAwaySaysWhyOverTheTerminal)
{
    startTcp();
    QMainWindow configurationWindow;
    app::GuiInteraction desktop(&configurationWindow);
    openWindow(desktop);
    sim.stop();
    // Created before the trigger so that the box raised inside it is answered.
    BoxWatch boxes;
    frame->action(QStringLiteral("Retry Communications"))->trigger();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.over[0], frame.data());
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("Cannot open Communications Port (127.0.0.1:")))
        << boxes.texts[0].toStdString();
    EXPECT_EQ(frame->statusPane(app::CEmulatorFrame::DocumentPane)->text(), QStringLiteral(" Offline  "));
}

// The CAP and NUM panes always show their text; whether each is enabled follows the lock state
// worked out from the keys pressed.
TEST_F(TerminalWindow, CapAndNumShowTheLockStatesTheKeysTell)
{
    startTcp();
    // The lock states are reset first so that keys from earlier tests do not set them.
    app::KeyLocks::instance().reset();
    openWindow();
    QLabel* cap = frame->statusPane(app::CEmulatorFrame::CapsPane);
    QLabel* num = frame->statusPane(app::CEmulatorFrame::NumPane);
    EXPECT_EQ(cap->text(), QStringLiteral("CAP"));
    EXPECT_EQ(num->text(), QStringLiteral("NUM"));
    QWindow* window = frame->windowHandle();
    ASSERT_TRUE(window);
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool capOn;
        bool numOn;
    };
    // The first row presses nothing and checks the start state; an upper-case letter without
    // Shift, or a lower-case one with Shift, means Caps Lock is on; a keypad digit means Num Lock
    // is on and a keypad Home means it is off; each lock key flips its state.
    const Step steps[] = {
        {Qt::Key_unknown, Qt::NoModifier, {}, false, false}, // off until a key tells
        {Qt::Key_CapsLock, Qt::NoModifier, {}, true, false},
        {Qt::Key_CapsLock, Qt::NoModifier, {}, false, false},
        {Qt::Key_A, Qt::NoModifier, QStringLiteral("A"), true, false},  // upper case without Shift
        {Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"), false, false},
        {Qt::Key_A, Qt::ShiftModifier, QStringLiteral("a"), true, false}, // lower case with Shift
        {Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), false, false},
        {Qt::Key_7, Qt::KeypadModifier, QStringLiteral("7"), false, true},
        {Qt::Key_Home, Qt::KeypadModifier, {}, false, false},
        {Qt::Key_NumLock, Qt::NoModifier, {}, false, true},
    };
    for (const Step& step : steps) {
        if (step.key != Qt::Key_unknown) {
            QKeyEvent press(QEvent::KeyPress, step.key, step.modifiers, step.text);
            // The event goes straight to the frame's QWindow and is handled before sendEvent
            // returns, so the panes can be read right after.
            QApplication::sendEvent(window, &press);
        }
        EXPECT_EQ(cap->isEnabled(), step.capOn) << step.key << " " << step.text.toStdString();
        EXPECT_EQ(num->isEnabled(), step.numOn) << step.key << " " << step.text.toStdString();
    }
    // Reset again so that the next test does not inherit these states.
    app::KeyLocks::instance().reset();
}

// Builds a terminal without the fixture and saves pictures of it, at its default size and at 1600
// x 1000, into the build folder.
TEST(Screenshots, TerminalWindow)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath("s.ini").toStdString());
    RecordingInteraction ui;
    FakeShell shell;
    CCorvaneDoc doc;
    ControllerLink& link = InstallLink(doc, settings, ui);
    auto* frame = new app::CEmulatorFrame(doc, link, settings, ui, shell, {});
    frame->view()->session().ExecuteLine("ECHO Terminal transcript");
    frame->show();
    // Creates the folder if it is missing, since saving into a missing folder fails.
    QDir().mkpath(CORVANE_BUILD_DIR "/screenshots");
    EXPECT_TRUE(frame->grab().save(CORVANE_BUILD_DIR "/screenshots/terminal.png"));
    frame->resize(1600, 1000);
    // Lets the resize be laid out before the second picture is taken.
    QApplication::processEvents();
    EXPECT_TRUE(frame->grab().save(CORVANE_BUILD_DIR "/screenshots/terminal-1600x1000.png"));
    delete frame;
}

TEST(Screenshots, TerminalLinkLost)
{
    // The message after the controller went away, over the terminal it concerns.
    QTemporaryDir dir;
    Settings settings(dir.filePath("s.ini").toStdString());
    FakeShell shell;
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--tcp", "0"})) << sim.error();
    QMainWindow configurationWindow;
    app::GuiInteraction desktop(&configurationWindow);
    CCorvaneDoc doc;
    ControllerLink& link = InstallLink(doc, settings, desktop);
    // A short receive timeout keeps the wait for the missing answer brief.
    link.tcpReceiveTimeoutMs = 300;
    link.overrides.tcpPort = sim.tcpPort();
    doc.commPort = 0;
    doc.controllerAddress = kLoopback;
    link.OpenConnection(doc);
    auto* frame = new app::CEmulatorFrame(doc, link, settings, desktop, shell, {});
    frame->show();
    QTest::keyClicks(frame->view()->inputBox(), "GD");
    QTest::keyClick(frame->view()->inputBox(), Qt::Key_Return);
    sim.stop();
    bool saved = false;
    // While the box is modal, the timer saves a picture of it and clicks OK so that the command
    // returns.
    QTimer grab;
    grab.setInterval(20);
    QObject::connect(&grab, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            saved = box->grab().save(CORVANE_BUILD_DIR "/screenshots/terminal-link-lost.png");
            box->button(QMessageBox::Ok)->click();
        }
    });
    grab.start();
    // This command, sent after the controller stopped, brings up the box the timer photographs.
    QTest::keyClicks(frame->view()->inputBox(), "GD");
    QTest::keyClick(frame->view()->inputBox(), Qt::Key_Return);
    EXPECT_TRUE(saved);
    delete frame;
}

} // namespace
} // namespace corvane::testing
