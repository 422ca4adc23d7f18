// The terminal's line interpreter without a controller: input handling, the
// transcript, the terminal log and the macro engine.

#include "configdoc/corvanedoc.h"
#include "support/fakeinteraction.h"
#include "terminal/queuedhost.h"
#include "terminal/terminallog.h"
#include "terminal/terminalsession.h"
#include "support/filesizelimit.h"

#include <QDir>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace corvane {
namespace {

class TerminalOffline : public ::testing::Test {
protected:
    QTemporaryDir dir;
    CCorvaneDoc doc;
    testing::FakeInteraction ui;
    // Posted work runs only when a test calls runUntilIdle or runSteps, so each test decides when
    // macro steps advance; the host also records status texts, progress titles, closing and the
    // cancel flag.
    QueuedTerminalHost host;
    // Held by pointer so that SetUp can set the document's controller address before the session
    // is built from it.
    std::unique_ptr<TerminalSession> session;

    void SetUp() override
    {
        // The terminal address of 9 checked in the transcript tests comes from the low byte of
        // this value.
        doc.controllerAddress = 0x7F000109; // low byte 9
        session = std::make_unique<TerminalSession>(doc, ui, host);
    }
    // TerminalLog::shared() is one log for the whole process, so it is closed after every test;
    // otherwise a log opened by one test would still be open in the next.
    void TearDown() override { TerminalLog::shared().close(); }

    // Builds an absolute path inside the temporary folder without creating anything.
    std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    // Creates or overwrites the file in binary mode, so the text keeps its "\n" line ends exactly
    // as given. The stream is a temporary, so the file is flushed and closed before the path is
    // returned.
    std::string write(const std::string& name, const std::string& text) const
    {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }
    // Returns the whole file as bytes; a file that cannot be opened gives an empty string.
    static std::string read(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Simulates typing a full line. The trailing "\r\n" is what makes inputChanged execute it, and
    // runUntilIdle then drains every step that the line posted, such as the rest of a macro.
    void type(const std::string& line)
    {
        session->inputChanged(line + "\r\n");
        host.runUntilIdle();
    }
    // Returns the texts of all message boxes shown so far, in order, so that whole lists can be
    // compared.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const auto& m : ui.messages)
            out.push_back(m.text);
        return out;
    }
};

TEST_F(TerminalOffline, InputIsUpperCasedWhileShortAndRunsAtCarriageReturn)
{
    // Each case holds the typed text, what the input box should show afterwards, and whether the
    // session replaced the typed text.
    struct Case {
        const char* typed;
        const char* shown;
        bool replaced;
    };
    // No case ends with a carriage return, so none runs. Together the cases place the point where
    // upper-casing stops somewhere between 7 and 13 characters, whether or not the number is all
    // digits.
    const Case cases[] = {
        {"pv sy", "PV SY", true},
        {"pv sy 1", "PV SY 1", true},       // 7 characters: still upper-cased
        {"PV SY 111 abc", "PV SY 111 abc", false}, // longer input keeps its case
        {"PV SY 11x abc", "PV SY 11x abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto r = session->inputChanged(c.typed);
        EXPECT_EQ(r.text, c.shown);
        EXPECT_EQ(r.replaced, c.replaced);
        EXPECT_FALSE(r.executed);
    }
    // All four inputs start with "PV", and the help command follows that first word.
    EXPECT_EQ(session->helpCommand(), "PV");

    // Fewer than two characters are not executed.
    for (const char* shortLine : {"\r\n", "P\r\n"}) {
        auto r = session->inputChanged(shortLine);
        EXPECT_FALSE(r.executed);
        // The expected text is the line up to its "\r": "" for the bare "\r\n" and "P" for
        // "P\r\n". A line that is too short stays in the box instead of being cleared.
        EXPECT_EQ(r.text, std::string(shortLine).substr(0, std::string(shortLine).find('\r')));
    }
    // Nothing ran, so the transcript is empty and no message box appeared.
    EXPECT_EQ(session->outputText(), "");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(TerminalOffline, WithoutALinkTheTranscriptShowsTheFirstLineOfTheMessage)
{
    // Even with no communications configured, an executed line still goes into the transcript and
    // shows a message box.
    auto r = session->inputChanged("PV SY 111\r\n");
    EXPECT_TRUE(r.executed);
    // The input box is cleared once a line runs.
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(session->terminalAddress(), 9);
    // The transcript line is the two-digit address "09", the command padded out to a fixed column,
    // then the message cut at its first line break.
    EXPECT_EQ(session->outputText(),
              "09PV SY 111                                Communications Not Yet configured.\r\n");
    // Exactly one box is shown, and it holds the full message; only the transcript shortens it.
    EXPECT_EQ(texts(), (std::vector<std::string>{kNotConfiguredMessage}));
    // The first line of the message ends at offset 34, which is where the transcript's copy of it
    // stops.
    EXPECT_EQ(std::string(kNotConfiguredMessage).find("\n                       Close"), 34u); // 23 blanks
}

TEST_F(TerminalOffline, KeywordsAndTheirTranscriptLines)
{
    type("echo   hello there  ");
    type("ADDRESS 12");
    // CLS empties the transcript, including the ECHO and ADDRESS lines before it.
    type("cls");
    EXPECT_EQ(session->outputText(), "");
    type("ECHO after");
    type("address 3");
    // An ECHO line shows only its text, with no address prefix. An ADDRESS line shows the command
    // as typed, in lower case, and then the switch message, which keeps its trailing blank.
    EXPECT_EQ(session->outputText(),
              "after                                      \r\n"
              "address 3                                  Switched to address 3 \r\n");
    // The last ADDRESS wins: 3, not 12.
    EXPECT_EQ(session->terminalAddress(), 3);
    type("PROMPT  Insert card ");
    // PROMPT shows its argument in a message box, with the spaces around it trimmed.
    EXPECT_EQ(texts(), (std::vector<std::string>{"Insert card"}));
    type("exit");
    // EXIT asks the host to close.
    EXPECT_TRUE(host.closed);
}

TEST_F(TerminalOffline, TranscriptKeepsTheLast20000CharactersPast20256)
{
    const std::string word(100, 'x');
    std::size_t longest = 0;
    // Two hundred lines of 103 characters would reach 20600 characters, more than the high mark,
    // so trimming has to happen at least once.
    for (int i = 0; i < 200; ++i) {
        session->ExecuteLine("ECHO " + word);
        // The size is measured after every line, so the bound checks the largest size ever reached
        // and not just the final one.
        longest = std::max(longest, session->outputText().size());
    }
    // After trimming, the text never exceeds the high mark and never drops below the amount that
    // is kept.
    EXPECT_LE(longest, kTranscriptHighMark);
    EXPECT_GE(session->outputText().size(), kTranscriptKeep);
    // Each line is 100 + 1 + 2 characters; the text ends with a whole line.
    EXPECT_EQ(session->outputText().substr(session->outputText().size() - 2), "\r\n");
}

TEST_F(TerminalOffline, LogOpensWithANameAndTheNextLogClosesItWhateverFollows)
{
    const std::string logFile = path("term.log");
    // LOG with no name fails with a message box and opens nothing.
    type("LOG");
    EXPECT_EQ(texts(), (std::vector<std::string>{"Error: Must specify log file name"}));
    type("LOG " + logFile);
    EXPECT_EQ(host.statusTexts.back(), "Logging... type LOG with no arguments to close log file");
    type("ECHO one");
    // A second LOG with a name only closes the current log; "other.txt" is not opened, and the
    // status returns to "Ready".
    type("LOG other.txt");
    EXPECT_EQ(host.statusTexts.back(), "Ready");
    type("ECHO two");
    // The log holds only what was typed while it was open: "one" but not "two".
    const std::string text = read(logFile);
    EXPECT_EQ(text.rfind("Log started ", 0), 0u);
    EXPECT_NE(text.find(", 20"), std::string::npos); // "%A, %B %d, %Y ..."
    EXPECT_NE(text.find("one"), std::string::npos);
    EXPECT_EQ(text.find("two"), std::string::npos);
    // LOG commands themselves leave no transcript line.
    EXPECT_EQ(session->outputText().find("LOG"), std::string::npos); // LOG lines are not in the transcript
}

TEST_F(TerminalOffline, LogThatCannotBeCreatedKeepsTheOldOne)
{
    // An existing log with content shows whether a failed open truncates or replaces it.
    const std::string logFile = write("term.log", "old log");
    {
        // The size limit applies only within this block, and the LOG attempt runs under it.
        testing::FileSizeLimit disk(10); // less than the "Log started" line
        type("LOG " + logFile);
    }
    // A log that cannot be created is reported with the same text as a missing name.
    EXPECT_EQ(texts(), (std::vector<std::string>{"Error: Must specify log file name"}));
    EXPECT_FALSE(TerminalLog::shared().isOpen());
    // The old content survives and no other file is left beside it, so the failed open changed
    // nothing on disk.
    EXPECT_EQ(read(logFile), "old log");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"term.log"});
}

TEST_F(TerminalOffline, FailedAppendClosesTheLogWithOneMessage)
{
    const std::string logFile = path("term.log");
    type("LOG " + logFile);
    type("ECHO kept");
    const std::string before = read(logFile);
    ASSERT_NE(before.find("kept"), std::string::npos);
    {
        // The limit equals the current size, so any further append fails.
        testing::FileSizeLimit disk(before.size()); // full from here on
        // The first append fails and closes the log. The second finds no open log and writes
        // nothing, so only one message box appears.
        type("ECHO lost");
        type("ECHO after");
    }
    // The message names the file and gives the system text for EFBIG, the errno set by a write
    // past the file size limit.
    const std::string message =
        "Error writing log file " + logFile + ": " + std::strerror(EFBIG) + ". Logging stopped.";
    EXPECT_EQ(texts(), (std::vector<std::string>{message}));
    EXPECT_FALSE(TerminalLog::shared().isOpen());
    // The failed append left the file at its earlier content, with no partial line added.
    EXPECT_EQ(read(logFile), before);
    // The transcript keeps every line.
    EXPECT_NE(session->outputText().find("after"), std::string::npos);
}

TEST_F(TerminalOffline, NestedMacrosIndentAndResumeTheParent)
{
    // The inner PLAY names the file without an extension and still finds INNER.MAC.
    write("INNER.MAC", "ECHO inner\n");
    write("outer.mac", "ECHO before\nPLAY " + path("INNER") + "\nECHO after\n");
    type("PLAY " + path("outer.mac"));
    const std::string out = session->outputText();
    // At depth one a macro's lines are indented by two spaces, right after a line break.
    const std::size_t inner = out.find("  inner");
    ASSERT_NE(inner, std::string::npos) << out;
    EXPECT_EQ(out[inner - 1], '\n');
    EXPECT_NE(out.find("\r\nafter"), std::string::npos) << out; // back at depth 0
    EXPECT_LT(out.find("before"), inner);
    EXPECT_GT(out.find("after"), inner);
    EXPECT_EQ(host.statusTexts.back(), "Macro complete");
    // There is only one progress title although two macros ran, so the nested PLAY opens no second
    // progress.
    EXPECT_EQ(host.progressTitles, (std::vector<std::string>{"Executing macro...."}));
    // macroDepth is static, shared by every session, and back to 0 once the outer macro has ended.
    EXPECT_EQ(TerminalSession::macroDepth(), 0);
    EXPECT_EQ(session->runningMacro(), nullptr);
    EXPECT_EQ(session->macroOutcome().kind, OutcomeKind::Completed);
    EXPECT_EQ(session->macroOutcome().message, "Macro complete");
}

TEST_F(TerminalOffline, AMacroThatPlaysItselfStopsAtTheNestingLimit)
{
    // The macro plays itself between two ECHO lines, so each level it reaches leaves one "level"
    // and one "back" in the transcript.
    const std::string self = write("self.mac", "ECHO level\nPLAY " + path("self.mac") + "\nECHO back\n");
    type("PLAY " + self);
    const std::string message = "Error executing " + self + "... macros may be nested " +
                                std::to_string(kMaxMacroNesting) + " deep at most";
    EXPECT_EQ(texts(), (std::vector<std::string>{message}));
    EXPECT_EQ(session->macroOutcome().kind, OutcomeKind::Failed);
    EXPECT_EQ(session->macroOutcome().message, message);
    // Every level but the refused one ran to its end.
    const std::string out = session->outputText();
    std::size_t levels = 0, backs = 0;
    // The search moves one character past each hit with ++at, so every occurrence is counted once.
    for (std::size_t at = 0; (at = out.find("level", at)) != std::string::npos; ++at)
        ++levels;
    for (std::size_t at = 0; (at = out.find("back", at)) != std::string::npos; ++at)
        ++backs;
    // Exactly kMaxMacroNesting levels started. The deepest level's PLAY was refused, yet that
    // level and every parent above it went on to print "back".
    EXPECT_EQ(levels, static_cast<std::size_t>(kMaxMacroNesting));
    EXPECT_EQ(backs, static_cast<std::size_t>(kMaxMacroNesting));
    EXPECT_EQ(TerminalSession::macroDepth(), 0);
    EXPECT_EQ(session->runningMacro(), nullptr);
}

TEST_F(TerminalOffline, MissingMacroFile)
{
    EXPECT_EQ(session->macroOutcome().kind, OutcomeKind::Refused); // nothing played yet
    type("PLAY " + path("TEST.TXT"));
    // "File not found" follows the file name and "... ".
    const std::string message = "Error executing " + path("TEST.TXT") + "... File not found";
    EXPECT_EQ(texts(), (std::vector<std::string>{message}));
    EXPECT_EQ(session->runningMacro(), nullptr);
    EXPECT_EQ(session->macroOutcome().kind, OutcomeKind::Failed);
    EXPECT_EQ(session->macroOutcome().message, message);
}

TEST_F(TerminalOffline, MacroThatCannotBeReadReportsTheSystemError)
{
    // A process with effective user id 0 can read a file whose mode is 0, so the case could not
    // occur.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const std::string file = write("locked.mac", "ECHO x\n");
    // Mode 0 removes every permission, so reading fails with EACCES, whose text is "Permission
    // denied".
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    type("PLAY " + file);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Error executing " + file + "... Permission denied"}));
}

TEST_F(TerminalOffline, CancelEndsALoopingMacro)
{
    write("loop.mac", "LOOP:\nECHO tick\nGOTO LOOP\n");
    // The line is not sent through type(), because runUntilIdle would never return on an endless
    // loop; the steps are run by count instead.
    session->inputChanged("PLAY " + path("loop.mac") + "\r\n");
    // Getting the full 30 back shows that the macro posts another step every time.
    EXPECT_EQ(host.runSteps(30), 30); // one line per posted step, for ever
    EXPECT_NE(session->runningMacro(), nullptr);
    // Once cancel is set, the remaining steps end the macro instead of going on.
    host.cancel = true;
    host.runUntilIdle();
    EXPECT_EQ(session->runningMacro(), nullptr);
    EXPECT_EQ(host.statusTexts.back(), "Macro aborted by user");
    EXPECT_EQ(session->macroOutcome().kind, OutcomeKind::Cancelled);
    // Cancelling also clears the command line.
    EXPECT_EQ(session->commandLine(), "");
    // The label line went to the controller on the first pass.
    EXPECT_EQ(texts().front(), kNotConfiguredMessage);
}

// Cancel pressed from elsewhere (the window, Ctrl+C) after `ms`.
class CancelLater {
public:
    // Starts a thread that sets host.cancel after ms milliseconds. The host is captured by
    // reference, so it must outlive this object.
    CancelLater(QueuedTerminalHost& host, int ms)
        : thread_([&host, ms] {
              std::this_thread::sleep_for(std::chrono::milliseconds(ms));
              host.cancel = true;
          })
    {
    }
    // Joining here makes the scope wait until cancel has been set, so code after the block sees it
    // set and the thread never outlives the test.
    ~CancelLater() { thread_.join(); }

private:
    std::thread thread_;
};

TEST_F(TerminalOffline, ALoopOfDirectivesOnlyYieldsBetweenFetchesAndCancelEndsIt)
{
    // A macro made only of a label and a jump never sends a line to the controller, so without a
    // bound a single fetch would loop for ever.
    write("spin.mac", "L:\nGOTO L\n");
    session->inputChanged("PLAY " + path("spin.mac") + "\r\n");
    // Each fetch gives up after a bounded number of jumps and posts the next one.
    EXPECT_EQ(host.runSteps(20), 20);
    EXPECT_NE(session->runningMacro(), nullptr);

    // The timer checks that a cancel from another thread ends the run within 2 seconds, which
    // shows that the spinning macro keeps giving control back.
    const auto start = std::chrono::steady_clock::now();
    {
        CancelLater cancel(host, 100);
        // Steps run until idle while the other thread sets cancel after 100 ms; the end of the
        // block joins that thread.
        host.runUntilIdle();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(session->runningMacro(), nullptr);
    EXPECT_EQ(session->macroOutcome().kind, OutcomeKind::Cancelled);
    EXPECT_EQ(host.statusTexts.back(), "Macro aborted by user");
}

// How a macro ends decides its outcome and the message area's last text;
// none of them may say "Macro complete" unless the macro ran to its end.
TEST_F(TerminalOffline, HowAMacroEndsIsItsOutcomeAndItsLastText)
{
    struct Case {
        const char* name;
        const char* text;
        int cancelAfterMs; // -1: no Cancel
        OutcomeKind kind;
        bool failureMessage; // the outcome's message is "Error executing FILE... Label not defined"
        const char* status;
    };
    // "goto missing last" shows that a label on the last line, with no line break after it, is not
    // found. Both cancel cases cut a 30-second DELAY at 200 ms, and neither may count as
    // Completed.
    const Case cases[] = {
        {"complete", "ECHO one\nECHO two\n", -1, OutcomeKind::Completed, false, kMacroCompleteText},
        {"goto missing", "ECHO one\nGOTO NOWHERE\nECHO never\n", -1, OutcomeKind::Failed, true, kMacroFailedText},
        {"goto missing last", "ECHO one\nGOTO END\nEND:", -1, OutcomeKind::Failed, true, kMacroFailedText},
        {"cancel on the last line", "ECHO one\nDELAY 30\n", 200, OutcomeKind::Cancelled, false, kMacroAbortedText},
        {"cancel mid-way", "ECHO one\nDELAY 30\nECHO never\n", 200, OutcomeKind::Cancelled, false,
         kMacroAbortedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // CLS and clearing the recorded boxes give each case an empty transcript and no earlier
        // messages. Resetting cancel keeps the previous case's flag from ending this one.
        session->inputChanged("CLS\r\n");
        host.runUntilIdle();
        ui.messages.clear();
        host.cancel = false;
        // Every case writes the same file name, and write overwrites it.
        const std::string file = write("m.mac", c.text);
        {
            // The optional holds a CancelLater only for the cases that need one, and leaving the
            // block joins its thread.
            std::optional<CancelLater> cancel;
            if (c.cancelAfterMs >= 0)
                cancel.emplace(host, c.cancelAfterMs);
            type("PLAY " + file);
        }
        EXPECT_EQ(session->runningMacro(), nullptr);
        EXPECT_EQ(session->macroOutcome().kind, c.kind);
        const std::string failure = "Error executing " + file + "... Label not defined";
        // The expected message is the failure text for a missing label, the aborted text for a
        // cancel, and otherwise the complete text.
        EXPECT_EQ(session->macroOutcome().message, c.failureMessage ? failure
                                                   : c.kind == OutcomeKind::Cancelled ? kMacroAbortedText
                                                                                      : kMacroCompleteText);
        // The only message box is the failure's: nothing else says why the macro stopped.
        EXPECT_EQ(texts(), c.failureMessage ? std::vector<std::string>{failure} : std::vector<std::string>{});
        EXPECT_EQ(host.statusTexts.back(), c.status);
        // The first ECHO always ran, and "never" must be absent, so nothing after a failed GOTO or
        // a cancelled DELAY ran.
        EXPECT_NE(session->outputText().find("one"), std::string::npos);
        EXPECT_EQ(session->outputText().find("never"), std::string::npos);
    }
}

TEST(DelayCount, LeadingDigitsSaturatedAndNothingElse)
{
    // Leading blanks are skipped and only the decimal digits after them count, clamped to the
    // largest value. A sign, a letter or empty text gives 0, and text after the digits is ignored,
    // as in "12 secs".
    const std::pair<const char*, unsigned long> cases[] = {
        {" 5", 5},
        {"0", 0},
        {"12 secs", 12},
        {"9223372036854775807", 9223372036854775807UL},
        {"18446744073709551615", 18446744073709551615UL},
        {"18446744073709551616", 18446744073709551615UL},
        {"99999999999999999999999999", 18446744073709551615UL},
        {"-1", 0},
        {"+3", 0},
        {"x", 0},
        {"", 0},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(ParseDelaySeconds(text), seconds) << '"' << text << '"';
}

TEST_F(TerminalOffline, AHugeDelayWaitsUntilCancelAndANegativeOneIsZero)
{
    const auto start = std::chrono::steady_clock::now();
    {
        CancelLater cancel(host, 300);
        // A DELAY typed at the prompt ends with the macro status texts. Its value is so large that
        // only the cancel at 300 ms ends it.
        type("DELAY 9223372036854775807");
    }
    // At least 250 ms passed, so the delay really waited and did not return at once.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_NE(session->outputText().find("Delaying 9223372036854775807 secs"), std::string::npos);
    EXPECT_EQ(host.statusTexts.back(), "Macro aborted by user");

    host.cancel = false;
    // "-1" parses to 0, so this DELAY ends at once with "Macro complete".
    type("DELAY -1");
    EXPECT_NE(session->outputText().find("Delaying 0 secs"), std::string::npos);
    EXPECT_EQ(host.statusTexts.back(), "Macro complete");
}

TEST_F(TerminalOffline, DelayZeroEndsAtOnceAndUnknownWaitFlagIsReported)
{
    // A DELAY typed directly ends with "Macro complete", like a one-line macro.
    type("DELAY 0");
    EXPECT_NE(session->outputText().find("DELAY 0                                    Delaying 0 secs"),
              std::string::npos);
    EXPECT_EQ(host.statusTexts.back(), "Macro complete");
    // WAITFOR with an unknown flag shows only this box.
    type("WAITFOR XX");
    EXPECT_EQ(texts(), (std::vector<std::string>{"Unknown flag specified in WAITFOR command"}));
}

TEST_F(TerminalOffline, PlayingWhileLoggingAsksToCloseTheLog)
{
    write("m.mac", "ECHO in macro\n");
    type("LOG " + path("t.log"));
    // The fake interaction answers its next question with Yes, which closes the log.
    ui.answers.push_back(Answer::Yes);
    type("PLAY " + path("m.mac"));
    ASSERT_EQ(ui.messages.size(), 1u);
    // Only the first line of the question is checked.
    EXPECT_EQ(ui.messages[0].text.rfind("Logging is enabled. Close logfile before running macro?\n", 0), 0u);
    EXPECT_EQ(ui.messages[0].caption, "Terminal Emulator");
    // Answering Yes closes the log before the macro runs, so the macro's ECHO is never logged.
    EXPECT_FALSE(TerminalLog::shared().isOpen());
    EXPECT_EQ(read(path("t.log")).find("in macro"), std::string::npos);
}

} // namespace
} // namespace corvane
