// The communications commands of a configuration window against pellion-sim:
// enablement, the progress window, scripted answers, Cancel, the logs, the
// web links and a window that keeps painting while the link waits.

#include "common/guiinteraction.h"
#include "common/settings.h"
#include "common/shell.h"
#include "device/weblinks.h"
#include "configdoc/corvanedoc.h"
#include "device/commcommands.h"
#include "device/commsetupdialog.h"
#include "device/connection.h"
#include "device/controllerlock.h"
#include "device/progresswnd.h"
#include "support/fakeinteraction.h"
#include "support/simprocess.h"
#include "device/relayprotocol.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>
#include <unistd.h>

namespace corvane::app {
namespace {

using testing::FakeInteraction;
using testing::SimProcess;

// The controller address every test document is given before contact; the accepted dialog in
// OptionsForThisPellion must leave the document holding this same value.
constexpr std::uint32_t kLoopback = 0x7F000001u;
constexpr int kRecipe2 = 13; // four codes, no security levels read by a folder read

// Desktop shell double: each string handed to open() is recorded, and the answer is whatever
// `opens` holds, so tests see what would have reached the desktop.
class FakeShell : public Shell {
public:
    std::vector<std::string> opened;
    bool opens = true;
    // Reports no application for anything, so no test depends on what is installed on the machine.
    std::optional<std::string> applicationFor(const std::string&) override { return std::nullopt; }
    bool open(const std::string& what) override
    {
        opened.push_back(what);
        // Setting opens to false makes the command see a failed open, as the second BrowsePellion
        // run does to get its error box.
        return opens;
    }
};

// Records the whole file question.
class RecordingInteraction : public FakeInteraction {
public:
    // One entry per askFile call, kept whole so a test can check the title, default name,
    // extension, filter and save flag.
    std::vector<FileDialogRequest> fileRequests;
    std::optional<std::string> askFile(const FileDialogRequest& request) override
    {
        fileRequests.push_back(request);
        // The answer still comes from FakeInteraction's askFileName, so the scripted file names
        // decide the result; this override only adds the record.
        return askFileName(request.title, request.filter, request.save);
    }
};

// Sees every progress window that appears and every caption it takes, and
// polls the visible ones every few milliseconds while a command runs.
class ProgressWatch : public QObject {
public:
    // The optional onTick runs on each visible progress window at every poll, before the finished
    // check, so a test can click Cancel partway through a transfer.
    explicit ProgressWatch(std::function<void(CProgressWnd&)> onTick = {}) : onTick_(std::move(onTick))
    {
        // An application-wide filter sees the Show and title-change events of every widget, so a
        // progress window is noticed even if it opens and closes between two polls.
        qApp->installEventFilter(this);
        // Tests expect finishedText to be set by the time run() returns, so this timer fires while
        // a command is still in progress.
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<CProgressWnd*>(w);
                if (!progress || !progress->isVisible())
                    continue;
                if (onTick_)
                    onTick_(*progress);
                // A finished window's text and button caption are copied first, then its button is
                // clicked as a user would, so no person is needed to end the command.
                if (progress->finished()) {
                    finishedText = progress->text();
                    finishedButton = progress->button()->text();
                    progress->button()->click();
                }
            }
        });
        timer_.start();
    }
    // A watch often lives for only one command or one loop pass, so its filter is removed along
    // with it.
    ~ProgressWatch() override { qApp->removeEventFilter(this); }

    // Set by the Show of any CProgressWnd, even one that closes at once, and never reset during
    // the watch's life.
    bool shown = false;
    // Overwritten on every title change, so after a transfer it holds the final caption, for
    // example "Reading Pellion.net... [100%]".
    QString lastTitle;
    // Stays empty unless a finished window was polled; CancelStopsTheWork relies on it staying
    // empty after Cancel.
    QString finishedText;
    QString finishedButton;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (auto* progress = qobject_cast<CProgressWnd*>(watched)) {
            if (event->type() == QEvent::Show)
                shown = true;
            else if (event->type() == QEvent::WindowTitleChange)
                lastTitle = progress->windowTitle();
        }
        // Returning false passes every event on to its target; the watch only observes.
        return false;
    }

private:
    std::function<void(CProgressWnd&)> onTick_;
    QTimer timer_;
};

// A document on TCP/IP to a pellion-sim of its own.
struct Online {
    // Holds the settings file and any log files a test writes, and is removed along with the
    // struct.
    QTemporaryDir dir;
    // Members are built in declaration order, so dir exists before settings takes a path inside
    // it, and doc, settings and ui exist before InstallLink uses them.
    Settings settings{(dir.path() + QStringLiteral("/corvane.ini")).toStdString()};
    RecordingInteraction ui;
    FakeShell shell;
    CCorvaneDoc doc;
    // connect() takes this same link out of doc and puts it back, so the reference stays usable
    // for the whole test.
    ControllerLink& link = InstallLink(doc, settings, ui);
    SimProcess sim;
    // Parent widget for every command run through run().
    QWidget frame;

    ::testing::AssertionResult connect(std::vector<std::string> args,
                                       ConnectionState expectedState = ConnectionState::ProgramAccess)
    {
        // Port 0 is passed to the simulator and the port it actually uses is read back with
        // tcpPort(), so tests running side by side do not collide.
        args.insert(args.begin(), {"--tcp", "0"});
        if (!sim.start(args))
            return ::testing::AssertionFailure() << sim.error();
        settings.setValue(settings::ControllerTcpPort, sim.tcpPort());
        // A short receive timeout keeps the silent-reply tests quick: each unanswered request
        // costs 200 ms.
        link.tcpReceiveTimeoutMs = 200;
        auto installed = doc.takeLink(); // no contact with the new document's COM1
        doc.OnNewDocument();
        // Port 0 and the address are set before the link goes back in; a port of 0 is what
        // OptionsForThisPellion expects after TCP is chosen, so the contact below runs over TCP to
        // the simulator.
        doc.commPort = 0;
        doc.controllerAddress = kLoopback;
        doc.setLink(std::move(installed));
        (void)link.Contact(doc, false);
        if (link.state() != expectedState)
            return ::testing::AssertionFailure() << "state " << static_cast<int>(link.state());
        // Requests, messages and the modified flag are reset so that each test sees only what its
        // own commands cause.
        sim.clearRequests();
        ui.messages.clear();
        doc.setModified(false);
        return ::testing::AssertionSuccess();
    }

    // Every command goes through one entry point, with the frame as parent and the recording
    // interaction and fake shell.
    void run(DocumentCommand command) { RunDocumentCommand(command, &frame, doc, link, settings, ui, shell); }

    // Counts the simulator's logged requests that start with prefix: "PV " for value reads, "PC "
    // for writes, "LO" for log-offs.
    long count(const std::string& prefix) const
    {
        const auto r = sim.requests();
        return std::count_if(r.begin(), r.end(), [&](const std::string& s) { return s.starts_with(prefix); });
    }
};

// A command that is disabled in a state must do nothing if run anyway: no progress window, state
// change, request, shell call or message.
TEST(CommCommands, RefusesWhatTheStateDisables)
{
    struct Case {
        DocumentCommand command;
        ConnectionState state;
    };
    const Case cases[] = {
        {DocumentCommand::ReadAll, ConnectionState::Offline},
        {DocumentCommand::ReadSelectedFolder, ConnectionState::NoComm},
        {DocumentCommand::DumpAll, ConnectionState::ReadAccess},
        {DocumentCommand::DumpSelectedFolder, ConnectionState::Offline},
        {DocumentCommand::EventLog, ConnectionState::Offline},
        {DocumentCommand::GoOffline, ConnectionState::Offline},
        {DocumentCommand::BrowsePellion, ConnectionState::Offline},
        {DocumentCommand::BackUpController, ConnectionState::Offline},
        {DocumentCommand::CompareWithController, ConnectionState::NoComm},
    };
    // Each state as the link reaches it: Go Offline, a COM port whose stored
    // framing is unknown, and a controller that refuses program mode.
    auto enter = [](Online& o, ConnectionState state) {
        // ReadAccess comes from a simulator started with --refuse-program, so connect is told to
        // expect that state.
        if (state == ConnectionState::ReadAccess)
            return o.connect({"--refuse-program"}, state);
        if (!o.connect({}))
            return ::testing::AssertionFailure() << "no contact";
        if (state == ConnectionState::Offline) {
            o.link.GoOffline(o.doc);
        } else {
            // NoComm: the document moves to port 1 and its protocol is released, so the next
            // Contact has to build a protocol from the stored setting for port 1.
            o.doc.commPort = 1;
            o.settings.setProtocol(1, 7);
            o.link.releaseProtocol();
            (void)o.link.Contact(o.doc, false);
        }
        // Messages raised while reaching the state are dropped, so the checks below see only those
        // from the refused command.
        o.ui.messages.clear();
        return o.link.state() == state ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "state";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CommandInfo(c.command).text);
        Online o;
        ASSERT_TRUE(enter(o, c.state));
        o.sim.clearRequests();
        // Beyond doing nothing, the command must also report itself as unavailable.
        EXPECT_FALSE(CommandAvailable(c.command, o.doc));
        ProgressWatch watch;
        o.run(c.command);
        EXPECT_FALSE(watch.shown);
        EXPECT_EQ(o.link.state(), c.state);
        EXPECT_TRUE(o.sim.requests().empty());
        EXPECT_TRUE(o.shell.opened.empty());
        EXPECT_TRUE(o.ui.messages.empty());
    }
}

// A full read ends with the final text and the Close button, and it leaves the document modified
// and holding values.
TEST(CommCommands, ReadAllEndsWithTransferCompleteAndClose)
{
    Online o;
    ASSERT_TRUE(o.connect({}));
    ProgressWatch watch;
    o.run(DocumentCommand::ReadAll);
    EXPECT_EQ(watch.finishedText, QStringLiteral("Transfer Complete!"));
    EXPECT_EQ(watch.finishedButton, QStringLiteral("&Close"));
    EXPECT_EQ(watch.lastTitle, QStringLiteral("Reading Pellion.net... [100%]"));
    EXPECT_TRUE(o.doc.isModified());
    EXPECT_GT(o.doc.valueCount(), 0);
    // After the command the link is no longer busy.
    EXPECT_FALSE(LinkBusy());
}

// A read first, so that every code has a value to write back.
TEST(CommCommands, DumpAllLogsOffOnceAtTheEnd)
{
    Online o;
    ASSERT_TRUE(o.connect({}));
    {
        ProgressWatch watch;
        o.run(DocumentCommand::ReadAll);
    }
    o.sim.clearRequests();
    ProgressWatch watch;
    o.run(DocumentCommand::DumpAll);
    // What was read goes back as it came: the read back finds it all, and the
    // end names the codes the controller refused.
    const std::string end = watch.finishedText.toStdString();
    // Three codes are refused and listed, starting with 101, and the user gets no box for each
    // one.
    EXPECT_TRUE(end.starts_with("Transfer Complete!\n\n3 exception(s):\nUnable to write 101 Date")) << end;
    EXPECT_TRUE(o.ui.messages.empty()); // read-only codes are expected to be refused: no box each
    EXPECT_EQ(end.find("Read back"), std::string::npos) << end;
    EXPECT_EQ(watch.lastTitle, QStringLiteral("Writing to Pellion.net... [100%]"));
    const auto requests = o.sim.requests();
    ASSERT_FALSE(requests.empty());
    // Exactly one log-off, and it is the very last request.
    EXPECT_EQ(o.count("LO"), 1);
    // The log-off's contact runs just before it.
    EXPECT_EQ(requests.back(), "LO");
    // More than 100 writes shows the whole chain went out.
    EXPECT_GT(o.count("PC "), 100);
}

// One writer per controller: while another program writes to it, a dump
// writes nothing and its message box says who writes.
TEST(CommCommands, ADumpWaitsForNoOtherWriterAndSaysWhoWrites)
{
    Online o;
    ASSERT_TRUE(o.connect({}));
    // The lock key is the address this document and these settings resolve to, the same one a dump
    // would lock.
    const ControllerAddress controller = ControllerAddressOf(o.doc, o.settings);
    ControllerLock other;
    // The other holder shares this process, which is why the expected message names this test's
    // own pid.
    ASSERT_TRUE(other.lock(controller, {"corvane-cli", "apply"}).held());
    {
        ProgressWatch watch;
        o.run(DocumentCommand::ReadAll); // a read takes no lock
    }
    ASSERT_GT(o.count("PV "), 100);
    for (const DocumentCommand command : {DocumentCommand::DumpAll, DocumentCommand::DumpSelectedFolder}) {
        o.ui.messages.clear();
        o.run(command);
        // count() is not reset between the two passes, so zero means neither dump wrote a single
        // code.
        EXPECT_EQ(o.count("PC "), 0);
        ASSERT_EQ(o.ui.messages.size(), 1u);
        EXPECT_TRUE(o.ui.messages[0].text.starts_with(
            "Another writer holds the controller " + controller.text + ": corvane-cli apply (pid " +
            std::to_string(::getpid()) + ") since "))
            << o.ui.messages[0].text;
        EXPECT_TRUE(o.ui.messages[0].text.ends_with("; nothing was written.")) << o.ui.messages[0].text;
    }
    other.unlock();
    {
        ProgressWatch watch;
        o.run(DocumentCommand::DumpSelectedFolder);
    }
    EXPECT_GT(o.count("PC "), 0);
    // Once the other writer lets go, the folder dump writes, and afterwards nobody holds the lock.
    EXPECT_FALSE(ControllerLock::Holder(controller)); // the dump let go at its end
}

TEST(CommCommands, ADumpEndsNamingWhatCameBackOtherThanWritten)
{
    Online o;
    ASSERT_TRUE(o.connect({}));
    // Code 104 of directory 1 set to "1", which valueText turns into "0001"; written is the exact
    // request the dump will send for it.
    DBParam& frequency = *o.doc.chain().find(1, 104);
    ASSERT_TRUE(o.doc.setValue(frequency, "1"));
    const std::string written = "PC CF 104 " + o.doc.valueText(frequency);
    // The relay carries traffic between the link and the simulator; the test expects the read back
    // of 104 to find 2500 instead of what was sent.
    o.link.UseProtocol(
        std::make_unique<testing::RelayProtocol>(o.sim.tcpPort(), testing::Changing(written, "PC CF 104 2500")));
    o.doc.setCurrentDirectory(1);
    ProgressWatch watch;
    o.run(DocumentCommand::DumpSelectedFolder);
    EXPECT_EQ(watch.finishedText.toStdString(), "Transfer Complete!\n\n1 exception(s):\n"
                                                "Read back 104 Pulse Out 1 Max Frequency: 2500, written 0001");
    // 104 is read back only once, and the dump still ends with a log-off.
    EXPECT_EQ(o.count("PV CF 104"), 1);
    EXPECT_EQ(o.sim.requests().back(), "LO");
}

TEST(CommCommands, TimeoutDuringAFolderReadAsksAbortRetryIgnore)
{
    // Requests 1-3 are the set-up contact, 4 the command's contact, 5-8 the
    // four codes of Recipe 2; the sixth (second code) gets no reply.
    struct Case {
        Answer answer;
        long valueReads;
        bool completes;
        bool secondCodeHasValue;
    };
    // Retry: first code, the silent second, the second again, then the third and fourth, giving 5
    // reads. Ignore skips the second, giving 4. Abort stops after the silent one, giving 2.
    const Case cases[] = {
        {Answer::Retry, 5, true, true},
        {Answer::Ignore, 4, true, true},
        {Answer::Abort, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        Online o;
        ASSERT_TRUE(o.connect({"--silent-every", "6"}));
        o.doc.setCurrentDirectory(kRecipe2);
        // One scripted answer, for the single timeout box.
        o.ui.answers = {c.answer};
        // The second code of Recipe 2, whose first read gets no reply.
        const DBParam& second = o.doc.chain().directory(kRecipe2)[1];
        ProgressWatch watch;
        o.run(DocumentCommand::ReadSelectedFolder);

        ASSERT_EQ(o.ui.messages.size(), 1u);
        EXPECT_EQ(o.ui.messages[0].text, "Timeout waiting for response");
        EXPECT_EQ(o.count("PV 02 "), c.valueReads);
        EXPECT_EQ(watch.finishedText.startsWith(QStringLiteral("Transfer Complete!")), c.completes);
        // A completed run's end names what the line met.
        if (c.completes) {
            EXPECT_TRUE(watch.finishedText.contains(QStringLiteral("\n\nLine: "))) << watch.finishedText.toStdString();
            EXPECT_TRUE(watch.finishedText.contains(QStringLiteral(" 1 time-out,")))
                << watch.finishedText.toStdString();
        }
        EXPECT_EQ(second.hasValue(), c.secondCodeHasValue);
        // The first code is read in every case, so even Abort leaves the document modified.
        EXPECT_TRUE(o.doc.isModified());
        if (c.answer == Answer::Retry) {
            const auto r = o.sim.requests();
            ASSERT_GE(r.size(), 4u);
            // After connect's clear, r[0] is the command's contact, r[1] the first code and r[2]
            // the silent read, so r[3] must repeat r[2].
            EXPECT_EQ(r[2], r[3]); // the same value read again
        }
    }
}

// The same timeout as in the scripted cases, but raised through real QMessageBox windows; clicking
// Retry must give the same 5 reads as the scripted Retry.
TEST(CommCommands, MessageBoxAnswersReachTheRead)
{
    // The desktop's own message boxes, answered by clicking their buttons.
    Online o;
    ASSERT_TRUE(o.connect({"--silent-every", "6"}));
    GuiInteraction gui(&o.frame);
    ControllerLink& link = o.link;
    (void)link.useInteraction(gui);
    o.doc.setCurrentDirectory(kRecipe2);
    QString boxText;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // Polled every 5 ms; only a QMessageBox that is the active modal widget gets answered.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxText = box->text();
            box->button(QMessageBox::Retry)->click();
        }
    });
    answer.start();
    ProgressWatch watch;
    RunDocumentCommand(DocumentCommand::ReadSelectedFolder, &o.frame, o.doc, link, o.settings, gui, o.shell);
    EXPECT_EQ(boxText, QStringLiteral("Timeout waiting for response"));
    EXPECT_EQ(o.count("PV 02 "), 5);
    EXPECT_TRUE(watch.finishedText.startsWith(QStringLiteral("Transfer Complete!")));
}

// Pressing Return takes the default button: with OkCancelDefaultCancel that is Cancel, while with
// plain OkCancel it is Ok.
TEST(CommCommands, AQuestionBeforeAStepThatCannotBeUndoneDefaultsToCancel)
{
    QWidget owner;
    GuiInteraction gui(&owner);
    std::vector<bool> cancelIsDefault;
    QTimer enter;
    enter.setInterval(5);
    QObject::connect(&enter, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            cancelIsDefault.push_back(box->defaultButton() == box->button(QMessageBox::Cancel));
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    enter.start();
    EXPECT_EQ(gui.ask("Erase?", "Firmware Upgrade Wizard", Buttons::OkCancelDefaultCancel, MessageIcon::Warning),
              Answer::Cancel);
    EXPECT_EQ(gui.ask("Go on?", "Corvane", Buttons::OkCancel, MessageIcon::Question), Answer::Ok);
    // One entry per box, in the order they were asked.
    EXPECT_EQ(cancelIsDefault, (std::vector<bool>{true, false}));
}

TEST(CommCommands, CancelStopsTheWork)
{
    struct Case {
        DocumentCommand command;
        const char* perCode;
        bool modified;
        long logOffs; // a stopped dump tells the controller to leave program mode
    };
    // A stopped read keeps the codes it already got, so the document is modified; a stopped dump
    // changes nothing in the document.
    const Case cases[] = {
        {DocumentCommand::ReadAll, "PV ", true, 0},
        {DocumentCommand::DumpAll, "PC ", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CommandInfo(c.command).text);
        Online o;
        // A 5 ms delay on each reply makes the transfer slow enough for the poll to click Cancel
        // before it ends.
        ASSERT_TRUE(o.connect({"--delay-ms", "5"}));
        // Every code is marked as having a value, so the dump has the whole chain to write.
        if (c.command == DocumentCommand::DumpAll)
            for (DBParam& p : o.doc.chain().all())
                p.setHasValue();
        o.sim.clearRequests();
        ProgressWatch watch([](CProgressWnd& progress) {
            // Cancel is clicked once position reaches 5, and only while the window is not yet
            // finished.
            if (progress.position() >= 5 && !progress.finished())
                progress.button()->click();
        });
        o.run(c.command);
        EXPECT_TRUE(watch.shown);
        EXPECT_TRUE(watch.finishedText.isEmpty());
        // Fewer than 40 per-code requests shows the work stopped soon after position 5.
        EXPECT_LT(o.count(c.perCode), 40);
        EXPECT_EQ(o.count("LO"), c.logOffs);
        EXPECT_EQ(o.doc.isModified(), c.modified);
        EXPECT_FALSE(LinkBusy());
    }
}

TEST(CommCommands, WindowsPaintWhileTheLinkWaits)
{
    // Widget that only counts its paint events.
    class Counting : public QWidget {
    public:
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent*) override { ++paints; }
    };
    InstallEventPump();
    Online o;
    // At 60 ms per reply, the five replies of the folder read take 300 ms and the contact's two
    // take 120 ms, so 10 ms ticks easily reach minTicks of 6 and 2.
    ASSERT_TRUE(o.connect({"--delay-ms", "60"}));
    // Its simulator must receive nothing while o's exchange waits.
    Online other; // a second window on its own controller
    ASSERT_TRUE(other.connect({}));
    o.doc.setCurrentDirectory(kRecipe2);

    // A command under its progress window, and a bare contact (as after
    // loading a file) that waits outside any command.
    struct Case {
        const char* name;
        std::function<void()> work;
        int minTicks;
    };
    const Case cases[] = {
        {"folder read", [&] { o.run(DocumentCommand::ReadSelectedFolder); }, 6}, // five replies, 300 ms
        {"contact", [&] { EXPECT_TRUE(o.link.Contact(o.doc, false).completed()); }, 2}, // two replies, 120 ms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Counting window;
        window.resize(100, 60);
        window.show();
        int ticks = 0;
        bool busySeen = false;
        QTimer tick;
        tick.setInterval(10);
        // Each tick counts itself, samples LinkBusy, asks the window to repaint and tries a
        // ReadAll on the other document.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            ++ticks;
            busySeen = busySeen || LinkBusy();
            window.update();
            // A second exchange must not start while one waits.
            other.run(DocumentCommand::ReadAll);
        });
        tick.start();
        const int paintsBefore = window.paints;
        ProgressWatch watch;
        c.work();
        tick.stop();

        EXPECT_GE(ticks, c.minTicks);
        // Only half of minTicks is required, since the Qt event loop may merge several update()
        // calls into a single paint.
        EXPECT_GE(window.paints - paintsBefore, c.minTicks / 2);
        EXPECT_EQ(o.link.state(), ConnectionState::ProgramAccess);
        EXPECT_TRUE(busySeen);
        EXPECT_TRUE(other.sim.requests().empty());
        EXPECT_FALSE(LinkBusy());
    }
    // The ReadAll attempts on other were refused only because the link was busy, so the command is
    // still available afterwards.
    EXPECT_TRUE(CommandAvailable(DocumentCommand::ReadAll, other.doc));
}

TEST(CommCommands, ConnectionCommands)
{
    Online o;
    ASSERT_TRUE(o.connect({}));
    // Going offline sends no request and disables reading.
    o.run(DocumentCommand::GoOffline);
    EXPECT_EQ(o.link.state(), ConnectionState::Offline);
    EXPECT_TRUE(o.sim.requests().empty());
    EXPECT_FALSE(CommandAvailable(DocumentCommand::ReadAll, o.doc));

    o.run(DocumentCommand::RetryCommunications);
    EXPECT_EQ(o.link.state(), ConnectionState::ProgramAccess);
    // The reconnect's first request is "PV SY 111", and a successful contact leaves the document
    // unmodified.
    EXPECT_EQ(o.sim.requests().front(), "PV SY 111");
    EXPECT_FALSE(o.doc.isModified());
    EXPECT_TRUE(o.ui.messages.empty()); // a contact that succeeds says nothing

    // With the controller away, the retry says why and what to do.
    const std::uint16_t port = o.sim.tcpPort();
    o.sim.stop();
    o.run(DocumentCommand::RetryCommunications);
    EXPECT_EQ(o.link.state(), ConnectionState::Offline);
    ASSERT_EQ(o.ui.messages.size(), 1u);
    EXPECT_EQ(o.ui.messages[0].caption, "Retry Communications");
    const std::string& text = o.ui.messages[0].text;
    EXPECT_TRUE(text.starts_with("Cannot open Communications Port (127.0.0.1:" + std::to_string(port) + ": ")) << text;
    // The message ends with kRetryAdvice on a line of its own.
    EXPECT_TRUE(o.ui.messages[0].text.ends_with(std::string("\n") + kRetryAdvice));
}

// The dialog must open on the serial choice and Com 1 and show 7734; the test switches it to TCP
// with the simulator's port. OK connects and changes the document, Cancel keeps it offline and
// unchanged.
TEST(CommCommands, OptionsForThisPellion)
{
    struct Case {
        bool accept;
        ConnectionState state;
        int commPort;
        std::uint32_t address;
        bool modified;
    };
    const Case cases[] = {
        {true, ConnectionState::ProgramAccess, 0, kLoopback, true},
        {false, ConnectionState::Offline, 1, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accept ? "OK" : "Cancel");
        Online o;
        ASSERT_TRUE(o.connect({}));
        // Start from a serial port that leads nowhere.
        o.doc.commPort = 1;
        o.doc.controllerAddress = 7;
        o.link.GoOffline(o.doc);
        o.link.releaseProtocol();
        // Port 1's device path is a file that does not exist inside the temp dir, so the serial
        // start leads nowhere.
        o.settings.setDevicePath(1, (o.dir.path() + QStringLiteral("/no-such-tty")).toStdString());
        // The simulator's TCP port is typed into the dialog, not found in the settings.
        const int simPort = o.sim.tcpPort();
        // A stored port the dialog must display, distinct from the simulator's own.
        o.settings.setValue(settings::ControllerTcpPort, 7734);
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<CCommSetupDialog*>(QApplication::activeModalWidget())) {
                EXPECT_TRUE(dialog->serialChoice()->isChecked());
                EXPECT_EQ(dialog->portList()->currentText(), QStringLiteral("Com 1"));
                dialog->tcpChoice()->setChecked(true);
                EXPECT_EQ(dialog->tcpPortField()->value(), 7734);
                dialog->tcpPortField()->setValue(simPort);
                dialog->addressField()->setAddress(kLoopback);
                // Accepting or rejecting is the only difference between the two cases.
                c.accept ? dialog->accept() : dialog->reject();
            }
        });
        answer.start();
        o.run(DocumentCommand::CommOptions);
        EXPECT_EQ(o.link.state(), c.state);
        EXPECT_EQ(o.doc.commPort, c.commPort);
        EXPECT_EQ(o.doc.controllerAddress, c.address);
        EXPECT_EQ(o.doc.isModified(), c.modified);
        // The TCP port is the user's setting; the data file keeps only the port number and the address.
        EXPECT_EQ(o.settings.value(settings::ControllerTcpPort), c.accept ? simPort : 7734);
    }
}

TEST(CommCommands, LogCommandsWriteTheirFiles)
{
    struct Case {
        DocumentCommand command;
        const char* title;
        const char* defaultName;
        int lines;
        const char* firstRequests;
        bool handedToShell;
    };
    // --events 3, --audits 2, --transactions 2 with 2 batches each.
    const Case cases[] = {
        {DocumentCommand::EventLog, "Select file to store event log data", "Untitled-EventLog.txt", 3,
         "ES,ER 3,ER 2,ER 1", false},
        {DocumentCommand::AuditLog, "Select file to store audit log data", "Untitled-AuditLog.txt", 2,
         "PS,PR 2,PR 1", false},
        {DocumentCommand::TransactionLog, "Select file to store transaction log data", "Untitled-TransLog.txt", 6,
         "TS,TR 2,TU 2,TB 1 2,TB 2 2,TB 3 2,TR 1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Online o;
        ASSERT_TRUE(o.connect({"--events", "3", "--audits", "2", "--transactions", "2", "--batches", "2"}));
        const QString path = o.dir.path() + QStringLiteral("/log.txt");
        // One scripted file name, returned by the save question.
        o.ui.fileNames = {path.toStdString()};
        ProgressWatch watch;
        o.run(c.command);

        ASSERT_EQ(o.ui.fileRequests.size(), 1u);
        const FileDialogRequest& asked = o.ui.fileRequests[0];
        EXPECT_EQ(asked.title, c.title);
        EXPECT_EQ(asked.defaultName, c.defaultName);
        EXPECT_EQ(asked.defaultExtension, ".txt");
        EXPECT_EQ(asked.filter, "Text files (*.txt)|*.txt|All files (*.*)|*.*||");
        EXPECT_TRUE(asked.save);
        EXPECT_TRUE(watch.shown);

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
        // Splitting on newlines and dropping empty parts means a trailing newline adds no line:
        // three events give three lines.
        const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), c.lines);
        QStringList requests;
        for (const std::string& r : o.sim.requests())
            requests << QString::fromStdString(r);
        // The requests are joined with commas and compared as a prefix, so both their order and
        // their text matter.
        EXPECT_TRUE(requests.join(QLatin1Char(',')).startsWith(QLatin1String(c.firstRequests)))
            << requests.join(QLatin1Char(',')).toStdString();
        // Only the transaction log's file is handed to the shell once it is written.
        EXPECT_EQ(o.shell.opened, c.handedToShell ? std::vector<std::string>{path.toStdString()}
                                                  : std::vector<std::string>{});
        EXPECT_TRUE(o.ui.messages.empty());
    }
}

TEST(CommCommands, CancelledLogDialogWritesNothing)
{
    Online o;
    ASSERT_TRUE(o.connect({}));
    ProgressWatch watch;
    o.run(DocumentCommand::EventLog); // no file name scripted: the dialog is cancelled
    EXPECT_EQ(o.ui.fileRequests.size(), 1u);
    EXPECT_FALSE(watch.shown);
    EXPECT_EQ(o.count("ER "), 0);
    // No .txt file was written; the settings file is .ini, so it does not count here.
    EXPECT_TRUE(QDir(o.dir.path()).entryList({QStringLiteral("*.txt")}).isEmpty());
}

TEST(CommCommands, BrowsePellionAndTheMakersWebSite)
{
    Online o;
    ASSERT_TRUE(o.connect({}));
    // Browsing opens the controller's address as an http link and sends the controller nothing.
    o.run(DocumentCommand::BrowsePellion);
    EXPECT_EQ(o.shell.opened, std::vector<std::string>{"http://127.0.0.1"});
    EXPECT_TRUE(o.sim.requests().empty());

    o.shell.opens = false;
    o.run(DocumentCommand::BrowsePellion);
    ASSERT_EQ(o.ui.messages.size(), 1u);
    EXPECT_EQ(o.ui.messages[0].text, "Unable to open http://127.0.0.1 in the web browser");

    FakeShell shell;
    // Opened before any site is set, so kDefaultMakerWebSite comes first; after SetMakerWebSite
    // the stored site is opened instead.
    OpenMakerWebSite(shell, o.settings);
    SetMakerWebSite(o.settings, "https://support.example/corvane");
    OpenMakerWebSite(shell, o.settings);
    EXPECT_EQ(shell.opened, (std::vector<std::string>{kDefaultMakerWebSite, "https://support.example/corvane"}));
}

} // namespace
} // namespace corvane::app
