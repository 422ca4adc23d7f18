// The terminal's exchanges with a simulated controller.

#include "device/devicefixture.h"
#include "terminal/queuedhost.h"
#include "terminal/terminallog.h"
#include "terminal/terminalsession.h"
#include "support/contactstate.h"
#include "support/filesizelimit.h"

#include <QDir>

#include <gmock/gmock.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <cstring>
#include <fstream>
#include <sstream>

namespace corvane::testing {
namespace {

using ::testing::ElementsAre;

// Each test starts the simulator with its own options, and open() then connects the link and makes
// a session whose reports go into the test's folder.
class TerminalSim : public SimLinkTest {
protected:
    QueuedTerminalHost host;
    std::unique_ptr<TerminalSession> session;

    void open()
    {
        link.OpenConnection(doc);
        session = std::make_unique<TerminalSession>(doc, ui, host);
        session->reportDirectory = dir.path().toStdString();
    }
    void TearDown() override
    {
        // The terminal log is shared beyond one fixture, so it is closed after each test, once the
        // session is gone.
        session.reset();
        TerminalLog::shared().close();
    }
    // Types the line key by key, as the input box reports it, then Enter.
    void type(const std::string& line)
    {
        std::string box;
        for (char c : line) {
            box += c;
            auto r = session->inputChanged(box);
            if (r.replaced)
                box = r.text;
        }
        // A trailing CR LF is how the box reports Enter; runUntilIdle lets the queued exchange
        // finish before the test checks it.
        session->inputChanged(box + "\r\n");
        host.runUntilIdle();
    }
    // A whole line at once (typing would upper-case the start of a path).
    void enter(const std::string& line)
    {
        session->inputChanged(line + "\r\n");
        host.runUntilIdle();
    }
    std::string write(const char* name, const std::string& text) const
    {
        // The temporary stream is flushed and closed at the end of this statement, before the path
        // is returned and used.
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }
    static std::string read(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(TerminalSim, RepliesAndRejectionsInTheTranscript)
{
    startTcp({"--reject", "SY:112"});
    open();
    type("pv sy 111");
    type("PV SY 112");
    // Each transcript line has the address "01" and the command padded so that the reply starts at
    // column 43; the code rejected by --reject gets the NO14 text as its reply.
    EXPECT_EQ(session->outputText(),
              "01PV SY 111                                PV SY 111 0\r\n"
              "01PV SY 112                                NO14 - Program Code Not Used\r\n");
    EXPECT_TRUE(ui.messages.empty()); // a rejection shows no box
    EXPECT_THAT(sim.requests(), ElementsAre("PV SY 111", "PV SY 112"));
}

TEST_F(TerminalSim, AFailedReplyShowsThePortStatusAndABoxOnlyOutsideMacros)
{
    startTcp({"--silent-every", "1"});
    open();
    type("GP");
    ASSERT_EQ(ui.messages.size(), 1u);
    // The box adds what to do below the port status; the transcript keeps the status alone.
    const std::string box = ui.messages[0].text;
    // The first line of the box is the port status, which the transcript also holds.
    const std::string status = box.substr(0, box.find('\n'));
    EXPECT_EQ(box, status + "\n" + kLinkFailureAdvice);
    EXPECT_NE(session->outputText().find(status + "\r\n"), std::string::npos);

    ui.messages.clear();
    write("quiet.mac", "GP\nECHO done\n");
    // Inside a played macro the failed GP shows no box, and the macro goes on to its ECHO line.
    enter("PLAY " + path("quiet.mac"));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_NE(session->outputText().find("done"), std::string::npos); // the macro went on
}

TEST_F(TerminalSim, ALostLinkIsOpenedAfreshByTheNextCommandOnceTheControllerIsBack)
{
    startTcp();
    const std::uint16_t port = sim.tcpPort();
    open();
    type("GD");
    sim.stop();
    type("GD");
    type("GD");
    // Each of the two sends to the stopped simulator shows one box; after the restart on the same
    // port, the next GD gets through with no new box.
    ASSERT_EQ(ui.messages.size(), 2u);
    ASSERT_TRUE(sim.start({"--tcp", std::to_string(port)})) << sim.error();
    type("GD");
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_THAT(sim.requests(), ElementsAre("GD"));
    const std::string& out = session->outputText();
    // Skips the final line end at out.size() - 2 and takes the text after the newline before it,
    // which is the last transcript line.
    const std::string last = out.substr(out.rfind('\n', out.size() - 2) + 1);
    EXPECT_EQ(last.rfind("01GD ", 0), 0u) << last;
    EXPECT_EQ(last.find(session->responseText()), 43u) << last; // the controller's reply, not a port status
    EXPECT_EQ(session->responseText().rfind("GD ", 0), 0u) << session->responseText();
    EXPECT_TRUE(link.protocol() && link.protocol()->IsOpen());
}

TEST_F(TerminalSim, AnAddressSetInTheTerminalIsKeptForTheDocumentsLaterExchanges)
{
    startPty({"--address", "5"});
    doc.controllerAddress = 1;
    open();
    // The document's address 1 frames the command as "01", which the simulator at 5 ignores.
    type("GP"); // address 01: the controller at 05 does not answer
    EXPECT_THAT(sim.requests(), ::testing::IsEmpty());
    write("addr.mac", "ADDRESS 5\nGP\n");
    enter("PLAY " + path("addr.mac"));
    EXPECT_NE(session->outputText().find("05GP"), std::string::npos) << session->outputText();
    EXPECT_THAT(sim.requests(), ElementsAre("GP"));
    // The document's own contact now reaches the controller at 05.
    EXPECT_GE(ContactState(link, doc, true), ConnectionState::ReadAccess);
}

TEST_F(TerminalSim, ReportAfterPTGoesToReportTxtOrToTheLog)
{
    // The doubled backslashes hand the simulator the two characters backslash and n, which it
    // turns into its report text.
    startTcp({"--report", "LINE 1\\nLINE 2\\n\\f\\n"});
    open();
    const std::string report = path("REPORT.TXT");
    type("PT");
    EXPECT_EQ(read(report), "LINE 1\nLINE 2\n\f"); // CR dropped, the form feed kept, the two after it not
    EXPECT_THAT(host.openedFiles, ElementsAre(report));
    EXPECT_THAT(host.statusTexts, ::testing::Contains("Capturing report to file REPORT.TXT... "));
    EXPECT_EQ(host.statusTexts.back(), "Report captured. ");
    EXPECT_EQ(session->reportOutcome().kind, OutcomeKind::Completed);
    EXPECT_NE(session->outputText().find("01PT"), std::string::npos);

    host.openedFiles.clear();
    enter("LOG " + path("term.log"));
    type("PT 003");
    enter("LOG");
    // REPORT.TXT reads empty (read also gives "" for a file that does not exist), and no file was
    // opened, so PT's text went only into term.log.
    EXPECT_EQ(read(report), "");
    EXPECT_TRUE(host.openedFiles.empty());
    EXPECT_NE(read(path("term.log")).find("LINE 1\nLINE 2\n\f"), std::string::npos);
    EXPECT_THAT(sim.requests(), ElementsAre("PT", "PT 003"));
}

TEST_F(TerminalSim, ReportThatCannotBeWrittenKeepsTheEarlierOne)
{
    startTcp({"--report", "LINE 1\\nLINE 2\\n\\f\\n"});
    open();
    const std::string report = write("REPORT.TXT", "earlier");
    {
        // Within this scope files cannot grow past 4 bytes, so writing the new report fails with
        // EFBIG; the limit is lifted before the assertions run.
        FileSizeLimit disk(4);
        type("PT");
    }
    const std::string message = std::string("Unable to write REPORT.TXT: ") + std::strerror(EFBIG);
    EXPECT_EQ(session->reportOutcome().kind, OutcomeKind::Failed);
    EXPECT_EQ(session->reportOutcome().message, message);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{message}));
    EXPECT_EQ(host.statusTexts.back(), "Report not captured. ");
    EXPECT_TRUE(host.openedFiles.empty());
    EXPECT_EQ(read(report), "earlier");
    // No temporary REPORT* file is left beside the earlier report.
    EXPECT_EQ(QDir(dir.path()).entryList({"REPORT*"}, QDir::Files), QStringList{"REPORT.TXT"});
}

TEST_F(TerminalSim, WaitForPollsTheStatusUntilTheFlagChanges)
{
    startTcp({"--status", "@@@@@@,@@@@@@,A@@@@@,A@@@@@,@@@@@@"});
    open();
    enter("WAITFOR AU Insert card");
    EXPECT_THAT(sim.requests(), ElementsAre("EQ", "EQ", "EQ"));
    EXPECT_EQ(host.beeps, 1);
    EXPECT_THAT(host.progressTitles, ElementsAre("Waiting for status change"));
    EXPECT_THAT(host.progressTexts, ElementsAre("Insert card", ""));
    EXPECT_EQ(host.statusTexts.back(), "Macro complete");
    // Only the WAITFOR line is in the transcript, not its polls.
    EXPECT_EQ(session->outputText(), "WAITFOR AU Insert card                     \r\n");

    sim.clearRequests();
    host.progressTexts.clear();
    // The lowercase "!au" is accepted and waits for the flag to clear; the replies go on from the
    // fourth, and this wait ends after two polls.
    enter("WAITFOR !au");
    EXPECT_THAT(sim.requests(), ElementsAre("EQ", "EQ"));
    EXPECT_THAT(host.progressTexts, ElementsAre("Waiting for AU flag to Clear", ""));
    type("RS");
    EXPECT_NE(session->outputText().find("01RS                                       RS\r\n"), std::string::npos);
}

TEST_F(TerminalSim, CancelEndsAWait)
{
    startTcp(); // AU never set
    open();
    // With cancel already set, the wait sends one poll and then aborts.
    host.cancel = true;
    enter("WAITFOR AU");
    EXPECT_THAT(sim.requests(), ElementsAre("EQ"));
    EXPECT_EQ(host.statusTexts.back(), "Macro aborted by user");
}

TEST_F(TerminalSim, AWaitThatCannotSendEndsAndSaysWhy)
{
    startTcp();
    open();
    // A typed line starts from the document's address again: the macro keeps it.
    enter("PLAY " + write("wait.mac", "ADDRESS 150\nWAITFOR KY\n"));
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_NE(session->outputText().find("Controller address 150 cannot be framed"), std::string::npos)
        << session->outputText();
    EXPECT_EQ(host.statusTexts.back(), "Macro complete");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(TerminalSim, AWaitPollsAtASteadyPace)
{
    startTcp(); // AU never set
    open();
    // The wait is cancelled from another thread after 650 ms; the bounds of 3 to 9 polls leave
    // room for timing slack.
    std::thread cancel([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(650));
        host.cancel = true;
    });
    enter("WAITFOR AU");
    cancel.join();
    // One poll per kWaitForPollInterval (100 ms): about seven, never hundreds.
    EXPECT_GE(sim.requests().size(), 3u);
    EXPECT_LE(sim.requests().size(), 9u);
    EXPECT_EQ(host.statusTexts.back(), "Macro aborted by user");
}

} // namespace
} // namespace corvane::testing
