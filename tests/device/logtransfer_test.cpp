/*
 * Runs LogToFile against a live simulator through the SimLinkTest fixture. Each test starts a
 * simulator with flags that shape its logs, such as entry counts and rejected or unanswered
 * requests, contacts it, runs one transfer and checks the request sequence, the written file, the
 * progress texts, the messages shown and the hand-off to the shell. startWith must come before
 * run, since it aims the file dialog at log.txt in the temporary directory. Tests with several
 * cases reset the fakes or the simulator per case, so that recorded requests and texts belong to
 * one transfer only.
 */
#include "device/logtransfer.h"

#include "device/devicefixture.h"
#include "support/filesizelimit.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace corvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Reads the whole file as bytes; a file that cannot be opened yields an empty string, so tests
// that must tell an absent file from an empty one check existence separately, as
// NoEntriesGivesAnEmptyFile does.
std::string ReadText(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class LogTransferTest : public SimLinkTest {
protected:
    // Stands in for the desktop shell, so tests see which file's application was asked for and
    // which file was opened after a transfer.
    FakeShell shell;

    // Contacts a simulator and answers the file dialog with `log.txt`.
    void startWith(std::vector<std::string> args)
    {
        // startTcp puts the loopback TCP flags in front of args and points the link at the
        // simulator's port.
        startTcp(std::move(args));
        // connect asserts program access and clears the contact's requests, so sim.requests()
        // afterwards starts with the log's own latest-number command.
        connect();
        // The fake dialog answers with this name, so every transfer writes log.txt unless a test
        // changes fileNames.
        ui.fileNames = {path("log.txt")};
    }

    // Every test goes through this one call with the fixture's document, link, progress fake and
    // shell.
    LogTransferResult run(LogKind kind) { return LogToFile(kind, doc, link, progress, shell); }
    std::string written() const { return ReadText(path("log.txt")); }
};

// The name is the title up to its last dot plus a per-kind suffix; a title without a dot is kept
// whole, and a title whose only dot is its first character is kept whole too, so the base never
// becomes empty.
TEST(LogTransferNames, DefaultFileNameCutsTheTitleAtItsLastDot)
{
    EXPECT_EQ(DefaultLogFileName(LogKind::Audit, "Site A.mlb"), "Site A-AuditLog.txt");
    EXPECT_EQ(DefaultLogFileName(LogKind::Event, "site.v2.mlb"), "site.v2-EventLog.txt");
    EXPECT_EQ(DefaultLogFileName(LogKind::Transaction, "Untitled"), "Untitled-TransLog.txt");
    EXPECT_EQ(DefaultLogFileName(LogKind::Event, ".mlb"), ".mlb-EventLog.txt");
}

TEST_F(LogTransferTest, EventLogNewestFirstOneLinePerEntry)
{
    // Three events: the latest number is asked for with ES, then entries 3, 2 and 1, so the file
    // lists them newest first; the window shows one text per number from 3 down to 0, one more
    // than the entries read, while steps counts only the three entries.
    startWith({"--events", "3"});
    const LogTransferResult result = run(LogKind::Event);
    EXPECT_TRUE(result.outcome.completed());
    EXPECT_EQ(result.entries, 3);
    EXPECT_THAT(sim.requests(), ElementsAre("ES", "ER 3", "ER 2", "ER 1"));
    EXPECT_EQ(written(), "Event 3: power up\nEvent 2: program mode left\nEvent 1: program mode entered\n");
    EXPECT_EQ(progress.title, "Transferring Event Log entries...");
    EXPECT_THAT(progress.texts, ElementsAre("Reading event log entry 3", "Reading event log entry 2",
                                            "Reading event log entry 1", "Reading event log entry 0"));
    EXPECT_EQ(progress.lower, 0);
    EXPECT_EQ(progress.upper, 2000);
    EXPECT_EQ(progress.steps, 3);
    EXPECT_THAT(ui.messages, IsEmpty());
    EXPECT_THAT(shell.opened, IsEmpty());
}

TEST_F(LogTransferTest, EachLogHasItsCommandsDialogAndProgressTexts)
{
    // Each log kind has its own request letters, default file name, dialog title and progress
    // title; firstLine and secondLine are the first two progress texts.
    struct Case {
        LogKind kind;
        std::vector<std::string> firstRequests;
        const char* defaultName;
        const char* dialogTitle;
        const char* progressTitle;
        const char* firstLine;
        const char* secondLine;
    };
    // A transaction entry is followed by its user-data (TU) and batch (TB) reads, so its second
    // progress text repeats the same entry number.
    const Case cases[] = {
        {LogKind::Event, {"ES", "ER 5"}, "Site A-EventLog.txt", "Select file to store event log data",
         "Transferring Event Log entries...", "Reading event log entry 5", "Reading event log entry 4"},
        {LogKind::Audit, {"PS", "PR 5"}, "Site A-AuditLog.txt", "Select file to store audit log data",
         "Transferring Audit Log entries...", "Reading Audit log entry 5", "Reading audit log entry 4"},
        {LogKind::Transaction, {"TS", "TR 3", "TU 3", "TB 1 3"}, "Site A-TransLog.txt",
         "Select file to store transaction log data", "Transferring Transaction Log entries...",
         "Reading transaction log entry 3", "Reading transaction log entry 3"},
    };
    startWith({});
    // With a path set, the default names derive from the title Site A.mlb.
    doc.setPathName(path("Site A.mlb"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defaultName);
        // Requests, dialog requests and the progress fake are reset per case, so each case's
        // checks see only its own transfer.
        sim.clearRequests();
        ui.fileRequests.clear();
        // Answering with the default name writes each kind to its own file.
        ui.fileNames = {path(c.defaultName)};
        progress = FakeProgress();
        EXPECT_TRUE(run(c.kind).outcome.completed());

        const auto requests = sim.requests();
        // Only the leading requests are compared, since later entry reads depend on how many
        // entries the simulator holds.
        ASSERT_GE(requests.size(), c.firstRequests.size());
        EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + c.firstRequests.size()),
                  c.firstRequests);
        ASSERT_EQ(ui.fileRequests.size(), 1u);
        const FileDialogRequest& asked = ui.fileRequests[0];
        EXPECT_EQ(asked.title, c.dialogTitle);
        EXPECT_EQ(asked.defaultName, c.defaultName);
        // All three kinds share the same save dialog shape; only its title and default name
        // differ.
        EXPECT_EQ(asked.defaultExtension, ".txt");
        EXPECT_EQ(asked.filter, "Text files (*.txt)|*.txt|All files (*.*)|*.*||");
        EXPECT_TRUE(asked.save);
        EXPECT_EQ(progress.title, c.progressTitle);
        ASSERT_GE(progress.texts.size(), 2u);
        EXPECT_EQ(progress.texts[0], c.firstLine);
        EXPECT_EQ(progress.texts[1], c.secondLine);
    }
    EXPECT_THAT(ui.messages, IsEmpty());
}

// A rejected entry read ends the loop without a message and still counts as completed; only the
// entries before it are written and counted.
TEST_F(LogTransferTest, RejectedEntryEndsTheTransferKeepingWhatWasWritten)
{
    startWith({"--audits", "3", "--reject", "PR:2"});
    const LogTransferResult result = run(LogKind::Audit);
    EXPECT_THAT(sim.requests(), ElementsAre("PS", "PR 3", "PR 2"));
    EXPECT_EQ(written(), "Audit 3: 121 changed\n");
    EXPECT_EQ(result.entries, 1);
    EXPECT_TRUE(result.outcome.completed());
    EXPECT_THAT(ui.messages, IsEmpty());
}

TEST_F(LogTransferTest, UnansweredEntryLeavesAnEmptyLineAndGoesOn)
{
    // Request 6 is "ER 2": contact (3), "ES", "ER 3".
    startWith({"--events", "3", "--silent-every", "6"});
    EXPECT_TRUE(run(LogKind::Event).outcome.completed());
    EXPECT_THAT(sim.requests(), ElementsAre("ES", "ER 3", "ER 2", "ER 1"));
    // The empty middle line stands for event 2, so the file keeps one line per requested entry.
    EXPECT_EQ(written(), "Event 3: power up\n\nEvent 1: program mode entered\n");
    EXPECT_THAT(ui.messages, IsEmpty());
}

// A controller that names a huge latest entry and then falls silent: the
// transfer ends after a run of unanswered entries, keeping what came before.
TEST_F(LogTransferTest, ARunOfUnansweredEntriesStopsTheTransferKeepingTheEntriesBefore)
{
    // The stop text is shown in a box and returned as the failure message, while the file so far
    // is kept and its path returned.
    const std::string stopped = "Pellion.net did not answer 3 log entries in a row - transfer stopped";
    struct Case {
        LogKind kind;
        std::vector<std::string> sim;
        std::vector<std::string> requests;
        std::string file;
    };
    // Events: contact takes three requests and ES the fourth, so ER 4294967295 and 4294967294 are
    // answered and the next three are not, which stops the transfer with two entries written.
    // Transactions: silence starts at the first TR, three TR requests go unanswered with no TU or
    // TB between them, and the file stays empty, so the empty lines of a stopping run are not
    // written.
    const Case cases[] = {
        {LogKind::Event,
         {"--events", "4294967295", "--silent-after", "6"},
         {"ES", "ER 4294967295", "ER 4294967294", "ER 4294967293", "ER 4294967292", "ER 4294967291"},
         // The entry text starts at a fixed place of the reply, inside a ten-digit number.
         "967295 Event 4294967295: power up\n967294 Event 4294967294: program mode left\n"},
        {LogKind::Transaction,
         {"--transactions", "4294967295", "--silent-after", "4"},
         {"TS", "TR 4294967295", "TR 4294967294", "TR 4294967293"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requests.front());
        ui.messages.clear();
        // Each case starts a new simulator, the previous one having been stopped at the end of the
        // loop.
        startWith(c.sim);
        const LogTransferResult result = run(c.kind);
        EXPECT_TRUE(result.outcome.failed());
        EXPECT_EQ(result.outcome.message, stopped);
        EXPECT_THAT(ui.texts(), ElementsAre(stopped));
        EXPECT_EQ(sim.requests(), c.requests);
        EXPECT_EQ(result.path, path("log.txt"));
        EXPECT_EQ(written(), c.file);
        // entries equals the lines written, so the unanswered run adds nothing to it.
        EXPECT_EQ(result.entries, static_cast<int>(std::count(c.file.begin(), c.file.end(), '\n')));
        EXPECT_THAT(shell.opened, IsEmpty());
        sim.stop();
    }

    // Fewer than the run, at the end of the log: their empty lines stay.
    ui.messages.clear();
    // Contact takes three requests, ES is fourth and ER 3 fifth; ER 2 and ER 1 go unanswered, only
    // two in a row when the log ends, so both empty lines stay and entries still counts three.
    startWith({"--events", "3", "--silent-after", "5"});
    const LogTransferResult result = run(LogKind::Event);
    EXPECT_TRUE(result.outcome.completed());
    EXPECT_EQ(written(), "Event 3: power up\n\n\n");
    EXPECT_EQ(result.entries, 3);
}

// Only ES is sent for an empty log, yet the file is created and left empty.
TEST_F(LogTransferTest, NoEntriesGivesAnEmptyFile)
{
    startWith({"--events", "0"});
    const LogTransferResult result = run(LogKind::Event);
    EXPECT_TRUE(result.outcome.completed());
    EXPECT_EQ(result.entries, 0);
    EXPECT_THAT(sim.requests(), ElementsAre("ES"));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path("log.txt"))));
    EXPECT_EQ(written(), "");
}

TEST_F(LogTransferTest, FailedLatestNumberCreatesNoFile)
{
    // ES:* rejects every ES request; the latest number fails before the file dialog, so no file or
    // progress window appears in either run.
    startWith({"--reject", "ES:*"});
    const LogTransferResult rejected = run(LogKind::Event);
    EXPECT_TRUE(rejected.outcome.failed());
    EXPECT_EQ(rejected.outcome.message, "Error in response - aborting");
    EXPECT_THAT(ui.texts(), ElementsAre("Error in response - aborting"));

    ui.messages.clear();
    // With the protocol released, the same run fails with the transmission message instead of the
    // response message.
    link.releaseProtocol();
    EXPECT_TRUE(run(LogKind::Event).outcome.failed());
    EXPECT_THAT(ui.texts(), ElementsAre("Error in transmission of command - aborting"));

    EXPECT_THAT(ui.fileRequests, IsEmpty());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path("log.txt"))));
    EXPECT_TRUE(progress.title.empty());
}

TEST_F(LogTransferTest, FullDiskLeavesTheEarlierLogAndSaysSo)
{
    startWith({"--events", "3"});
    {
        // An earlier log at the chosen name, which the failed transfer must leave intact.
        std::ofstream(path("log.txt")) << "earlier log\n";
    }
    LogTransferResult result;
    {
        // FileSizeLimit caps written files at 16 bytes while in scope, so writing the log fails
        // with EFBIG; the old log.txt survives unchanged and no other log* file is left behind,
        // the returned path is empty and the window is closed.
        FileSizeLimit disk(16);
        result = run(LogKind::Event);
    }
    const std::string message = "Error writing " + path("log.txt") + ": " + std::strerror(EFBIG);
    EXPECT_TRUE(result.outcome.failed());
    EXPECT_EQ(result.outcome.message, message);
    EXPECT_THAT(ui.texts(), ElementsAre(message));
    EXPECT_TRUE(result.path.empty());
    EXPECT_EQ(written(), "earlier log\n");
    EXPECT_EQ(QDir(dir.path()).entryList({"log*"}, QDir::Files), QStringList{"log.txt"});
    EXPECT_TRUE(progress.closed);
}

TEST_F(LogTransferTest, DialogCancelStopsBeforeAnyEntry)
{
    startWith({});
    // An empty fileNames list answers the dialog with Cancel: TS was already sent, but no entry is
    // requested, the window is never titled and the shell is not consulted.
    ui.fileNames.clear();
    EXPECT_TRUE(run(LogKind::Transaction).outcome.cancelled());
    EXPECT_THAT(sim.requests(), ElementsAre("TS"));
    EXPECT_TRUE(progress.title.empty());
    EXPECT_THAT(shell.asked, IsEmpty());
    EXPECT_THAT(shell.opened, IsEmpty());
}

TEST_F(LogTransferTest, CancelKeepsTheEntriesSoFarAndSkipsTheHandOff)
{
    startWith({"--transactions", "3", "--batches", "1"});
    // Cancel is reported once one step was taken: transaction 3 and its only batch are written, TB
    // 2 3 is the batch read past the last one, and the cancelled file is not handed to the shell.
    progress.cancelAfter = 1;
    const LogTransferResult result = run(LogKind::Transaction);
    EXPECT_TRUE(result.outcome.cancelled());
    EXPECT_EQ(sim.requests().back(), "TB 2 3");
    EXPECT_EQ(written(), "Transaction 3,Recipe 1,100.0,User 3\nBatch 1,Recipe 1,100.0\n");
    EXPECT_THAT(shell.opened, IsEmpty());
    EXPECT_TRUE(progress.closed);
}

TEST_F(LogTransferTest, TransactionLinesWithUserDataAndBatches)
{
    struct Case {
        std::vector<std::string> args;
        std::string text;
    };
    // Each transaction gives one line and each batch one more; without user data the transaction
    // line lacks its last field.
    const Case cases[] = {
        {{"--transactions", "2", "--batches", "2"},
         "Transaction 2,Recipe 2,200.0,User 2\nBatch 1,Recipe 2,100.0\nBatch 2,Recipe 2,100.0\n"
         "Transaction 1,Recipe 1,100.0,User 1\nBatch 1,Recipe 1,50.0\nBatch 2,Recipe 1,50.0\n"},
        {{"--transactions", "1", "--batches", "0", "--no-user-data"}, "Transaction 1,Recipe 1,100.0\n"},
        // Rejected transaction: the file ends there.
        {{"--transactions", "2", "--batches", "0", "--reject", "TR:1"}, "Transaction 2,Recipe 2,200.0,User 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        startWith(c.args);
        progress = FakeProgress();
        // A fresh shell per case, so opened holds only this transfer's hand-off.
        shell = FakeShell();
        EXPECT_TRUE(run(LogKind::Transaction).outcome.completed());
        EXPECT_EQ(written(), c.text);
        EXPECT_THAT(shell.opened, ElementsAre(path("log.txt"))); // a rejection ends the log normally
    }
    // These requests are the last case's only: with no batches TB 1 2 is the read that ends
    // transaction 2's batch list, and the rejected TR 1 is followed by no TU 1 and no batch read.
    EXPECT_THAT(sim.requests(), ElementsAre("TS", "TR 2", "TU 2", "TB 1 2", "TR 1"));

    // With two batches, TB 3 n is sent after the second batch of each transaction and ends its
    // list.
    startWith({"--transactions", "2", "--batches", "2"});
    EXPECT_TRUE(run(LogKind::Transaction).outcome.completed());
    EXPECT_THAT(sim.requests(), ElementsAre("TS", "TR 2", "TU 2", "TB 1 2", "TB 2 2", "TB 3 2", "TR 1", "TU 1",
                                            "TB 1 1", "TB 2 1", "TB 3 1"));
    EXPECT_THAT(ui.messages, IsEmpty());
}

TEST_F(LogTransferTest, UnansweredUserDataLeavesAnEmptyFieldAndGoesOn)
{
    // Request 6 is "TU 1": contact (3), "TS", "TR 1".
    startWith({"--transactions", "1", "--batches", "1", "--silent-every", "6"});
    EXPECT_TRUE(run(LogKind::Transaction).outcome.completed());
    EXPECT_THAT(sim.requests(), ElementsAre("TS", "TR 1", "TU 1", "TB 1 1", "TB 2 1"));
    // Silence on TU 1 leaves the user field empty but keeps its comma, and the batch reads go on.
    EXPECT_EQ(written(), "Transaction 1,Recipe 1,100.0,\nBatch 1,Recipe 1,100.0\n");
}

TEST_F(LogTransferTest, SpreadsheetHandOff)
{
    // The template is looked up in the current working directory, and the shell is asked for the
    // application of that template rather than of the log.
    const std::string templatePath = QDir::current().absoluteFilePath("CorvaneDataTemplate.xlsm").toStdString();
    struct Case {
        std::optional<std::string> application;
        bool toSpreadsheet;
    };
    // Only the first application leads to opening the template and storing the log's path in
    // settings; any other answer, or none, opens the log file itself and leaves the setting empty.
    const Case cases[] = {
        {"libreoffice-calc.desktop", true},
        {"org.gnome.TextEditor.desktop", false},
        {std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.application.value_or("none"));
        startWith({"--transactions", "1"});
        // Cleared per case, so a path stored by an earlier case cannot satisfy a later one.
        settings.setSpreadsheetLogFileName("");
        shell = FakeShell();
        shell.application = c.application;
        EXPECT_TRUE(run(LogKind::Transaction).outcome.completed());
        EXPECT_THAT(shell.asked, ElementsAre(templatePath));
        if (c.toSpreadsheet) {
            EXPECT_THAT(shell.opened, ElementsAre(templatePath));
            EXPECT_EQ(settings.spreadsheetLogFileName(), path("log.txt"));
        } else {
            EXPECT_THAT(shell.opened, ElementsAre(path("log.txt")));
            EXPECT_EQ(settings.spreadsheetLogFileName(), "");
        }
    }

}

} // namespace
} // namespace corvane::testing
