// Runs the real corvane-cli against a real pellion-sim.

#include "comm/portstatus.h"
#include "comm/replycodes.h"
#include "common/cformat.h"
#include "common/interaction.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"
#include "dictionary/directories.h"
#include "support/simprocess.h"

#include <QDir>
#include "support/cliprocess.h"
#include "support/docvalues.h"
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

namespace corvane {
namespace {

using testing::SimProcess;

using testing::CliRun;
using testing::Has;
using testing::Lines;

// Counts the lines that start with the prefix, mostly over sim.requests(). A prefix also matches
// longer requests, so "PV " counts every "PV CF ..." request as well.
int Count(const std::vector<std::string>& lines, std::string_view prefix)
{
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
}


// Codes whose value the simulator's clock or the meter rule decides.
bool Compared(const DBParam& p)
{
    // Directory 5, codes 101 and 102, are the clock codes. Their values come from the simulator,
    // not from the file it was given.
    const bool clock = p.directory() == 5 && (p.CommandCode() == 101 || p.CommandCode() == 102);
    // A wild-only code in the blend meter directory, or a blend-only code in the wild meter
    // directory, is left out of the comparison.
    const bool otherMeter = (p.directory() == kBlendMeterDirectory && p.isWildOnly()) ||
                            (p.directory() == kWildMeterDirectory && p.isBlendOnly());
    return !clock && !otherMeter;
}

// Every code a value other than the constructed one, and a level.
void Fill(CCorvaneDoc& d)
{
    // Text codes get "T<directory>.<code>", cut to the entry's maximum length; directory 12, code
    // 2 with maximum 4 gives "T12.". Numeric codes get their maximum, formatted with %.10g. The
    // level is code % 3 + 1, so code 101 gets level 3. A failed ASSERT returns from Fill only and
    // names the entry.
    for (DBParam& p : d.chain().all()) {
        const DBEntry& e = p.entry();
        const std::string text =
            e.type == ValueType::Text
                ? CFormat("T%d.%d", p.directory(), p.CommandCode()).substr(0, static_cast<std::size_t>(e.maximum))
                : CFormat("%.10g", static_cast<double>(e.maximum));
        ASSERT_TRUE(d.setValue(p, text, p.CommandCode() % 3 + 1)) << e.description;
    }
}

// Each test gets its own temporary folder and simulator process, so files and ports never leak
// between tests.
class CliLink : public ::testing::Test {
protected:
    QTemporaryDir dir;
    SimProcess sim;

    std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }

    CliRun run(const std::vector<std::string>& args) const
    {
        // Working directory and config home both point at the temporary folder, so relative file
        // names and default log names land where entries() and path() look.
        return testing::RunCli(args, {.workingDirectory = dir.path(), .configHome = dir.path()});
    }

    void startTcp(std::vector<std::string> args = {})
    {
        // Port 0 lets the simulator take a free port; tcp() reads it back through tcpPort() once
        // start() has succeeded.
        args.insert(args.begin(), {"--tcp", "0"});
        ASSERT_TRUE(sim.start(args)) << sim.error();
    }
    // Only valid after startTcp(). It builds the --tcp override for the loopback address and the
    // simulator's port.
    std::vector<std::string> tcp() const { return {"--tcp", CFormat("127.0.0.1:%u", sim.tcpPort())}; }

    CliRun runTcp(std::vector<std::string> args) const
    {
        // The override goes after the command's own arguments, so the command name stays first.
        for (const std::string& a : tcp())
            args.push_back(a);
        return run(args);
    }

    std::string save(CCorvaneDoc& doc, const std::string& name) const
    {
        // A failed save is recorded but does not stop the test; the path is returned either way.
        EXPECT_TRUE(SaveDataFile(doc, path(name)).ok());
        return path(name);
    }
    std::string emptyFile(const std::string& name) const
    {
        // A new document saved as-is. Every emptyFile() holds the same bytes, which later byte
        // comparisons against another empty file rely on.
        CCorvaneDoc doc;
        doc.OnNewDocument();
        return save(doc, name);
    }
    static std::unique_ptr<CCorvaneDoc> load(const std::string& file)
    {
        auto doc = std::make_unique<CCorvaneDoc>();
        // SilentInteraction keeps loading from asking questions. A failed load is recorded, and
        // the document is still returned.
        SilentInteraction silent;
        EXPECT_TRUE(LoadDataFile(*doc, file, silent).ok()) << file;
        return doc;
    }
    static std::string bytes(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        // Reads the raw bytes for exact before/after comparisons; a file that cannot be opened
        // gives an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Lists plain files only. Tests use it to prove that no temporary or stray file is left
    // behind.
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files); }
};

TEST_F(CliLink, HelpOfEveryLinkCommand)
{
    const std::string usage = run({"--help"}).out;
    for (const char* c : {"contact", "read", "dump", "logs", "send"}) {
        // The top-level usage lists each command on its own line, indented by two spaces and
        // followed by a space.
        EXPECT_TRUE(Has(usage, std::string("\n  ") + c + " ")) << c;
        const CliRun help = run({c, "--help"});
        EXPECT_EQ(help.exit, 0);
        // rfind with position 0 is a starts-with test: each command's help begins with its own
        // usage line.
        EXPECT_EQ(help.out.rfind(std::string("Usage: corvane-cli ") + c, 0), 0u) << c;
        EXPECT_TRUE(Has(help.out, "after 3 retries")) << c;
    }
}

TEST_F(CliLink, LinkShowsAndStoresTheLinkTheFileKeeps)
{
    const std::string file = emptyFile("site.mlb");
    auto ok = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"link", file});
        const CliRun r = run(args);
        EXPECT_EQ(r.exit, 0) << r.err;
        return r.out;
    };
    // A new document keeps COM1 and address 1.
    EXPECT_EQ(ok({}), "port: COM1\naddress: 1\n");
    EXPECT_EQ(ok({"--json"}), "{\"address\":\"1\",\"port\":\"COM1\"}\n");
    // "localhost" is resolved and stored. The file then holds commPort 0 and the IPv4 address as a
    // number: 0x7F000001 is 127.0.0.1.
    EXPECT_EQ(ok({"--tcp", "localhost"}), "port: TCP/IP\naddress: 127.0.0.1\n");
    EXPECT_EQ(load(file)->commPort, 0);
    EXPECT_EQ(load(file)->controllerAddress, 0x7F000001u);
    EXPECT_EQ(ok({"--tcp", "127.0.0.2"}), "port: TCP/IP\naddress: 127.0.0.2\n");
    // Snapshot taken so the refused calls below can be shown to leave the file byte for byte
    // unchanged.
    const std::string before = bytes(file);
    const struct {
        std::vector<std::string> args;
        int exit;
    } refused[] = {
        {{"--address", "7"}, 1}, // a TCP/IP file's address is its IP address
        {{"--tcp", "127.0.0.1:7734"}, 2},
        {{"--tcp", "127.0.0.1", "--com", "2"}, 2},
        {{"--com", "100"}, 2},
        {{"--com", "2", "--address", "100"}, 2},
        {{"--tcp", "bad host"}, 2},
    };
    for (const auto& c : refused) {
        std::vector<std::string> args{"link", file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun r = run(args);
        EXPECT_EQ(r.exit, c.exit) << c.args[0] << " " << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(bytes(file), before);
    // Giving --com again turns the TCP/IP link back into a serial one with its own address.
    EXPECT_EQ(ok({"--com", "3", "--address", "7"}), "port: COM3\naddress: 7\n");
    // --address alone keeps the serial port already stored.
    EXPECT_EQ(ok({"--address", "9"}), "port: COM3\naddress: 9\n");
}

TEST_F(CliLink, ContactOverTcpAndOverAPseudoTerminal)
{
    const std::string file = emptyFile("a.mlb");
    startTcp();
    CliRun r = runTcp({"contact", file});
    EXPECT_EQ(r.exit, 0) << r.err;
    // The state field ends with a space. The link line shows the resolved address and the
    // simulator's port.
    EXPECT_EQ(r.out, CFormat("State: *ONLINE* \nLink: TCP/IP: 127.0.0.1 : %u\nRevision: 0.03\n", sim.tcpPort()));
    EXPECT_EQ(r.err, "");
    // A host name is resolved to the address it stands for.
    r = run({"contact", file, "--tcp", CFormat("localhost:%u", sim.tcpPort())});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, CFormat("State: *ONLINE* \nLink: TCP/IP: 127.0.0.1 : %u\nRevision: 0.03\n", sim.tcpPort()));

    // A second simulator start, now on a pseudo terminal at address 7, reached through --device
    // with a serial line setting.
    ASSERT_TRUE(sim.start({"--pty", "--address", "7"})) << sim.error();
    r = run({"contact", file, "--device", sim.devicePath(), "--terminal", "--address", "7", "--line", "9600,E,7,1"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "State: *ONLINE* \nLink: Com1:9600,E,7,1   Address:7\nRevision: 0.03\n");

    // The file keeps the link it stores.
    EXPECT_EQ(load(file)->commPort, 1);
}

TEST_F(CliLink, ContactReportsReadOnlyAccessAnOlderRevisionAndADeadLine)
{
    const std::string file = emptyFile("a.mlb");
    // The simulator refuses program mode and reports a checksum the CLI treats as revision 0.01.
    // Contact still exits 0, with the warning on stderr.
    startTcp({"--refuse-program", "--crc", "BB1C1A88"});
    CliRun r = runTcp({"contact", file});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(Lines(r.out).at(0), "State: *READ ONLY* ");
    EXPECT_EQ(Lines(r.out).at(2), "Revision: 0.01");
    EXPECT_EQ(r.err, "The Pellion.net online is an older revision (Rev 0.01). \n"
                     "Not all Rev 0.03 program codes may be supported.\n");

    // Taken before stop() so the next contact aims at the port the simulator just left, where
    // nothing listens.
    const auto dead = tcp();
    sim.stop();
    r = run({"contact", file, dead[0], dead[1]});
    // A dead line gives exit 1, an offline report on stdout and exactly one error line.
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "State: Offline  \nLink: Comm Not Enabled\nRevision: unknown\n");
    ASSERT_EQ(Lines(r.err).size(), 1u);
    EXPECT_TRUE(Has(r.err, "Connection refused")) << r.err;
}

TEST_F(CliLink, ReadStoresTheControllersValuesAndLogsOffAfterTheSave)
{
    CCorvaneDoc controller;
    // The controller serves a filled document, so every compared code differs from a new file's
    // value.
    Fill(controller);
    startTcp({"--file", save(controller, "controller.mlb")});
    const std::string file = emptyFile("local.mlb");

    CliRun r = runTcp({"read", file});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "Transfer Complete!\n");
    auto local = load(file);
    // Clock and other-meter codes are skipped through Compared.
    testing::ExpectSameValues(controller, *local, Compared);
    // The stored link stays COM1 / address 1 after a read over a --tcp override.
    EXPECT_EQ(local->commPort, 1); // the --tcp override is not saved
    EXPECT_EQ(local->controllerAddress, 1u);
    const auto requests = sim.requests();
    // The contact, the one of the read, the codes, and the contact of the log-off.
    EXPECT_EQ(Count(requests, "PV "), 1 + 1 + 301 + 1);
    EXPECT_EQ(Count(requests, "LO"), 1);
    // The log-off is the very last request, after the file was saved.
    EXPECT_EQ(requests.back(), "LO");

    // One folder only: the Pulse Outputs codes.
    sim.clearRequests();
    r = runTcp({"read", emptyFile("folder.mlb"), "--dir", "1"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(Count(sim.requests(), "PV CF "), 5);
    // The 5 folder codes plus the 3 other PV requests seen above: the contact, the read's contact
    // and the log-off's contact.
    EXPECT_EQ(Count(sim.requests(), "PV "), 5 + 3);
}

TEST_F(CliLink, AReadFileComesBackWholeThroughExportAndImport)
{
    // A controller as it starts: clock and address codes that only it sets, and
    // codes in the cleared state that no editor input gives.
    startTcp();
    const std::string file = emptyFile("read.mlb");
    // An unfilled simulator, so the file holds a controller's start-up values.
    ASSERT_EQ(runTcp({"read", file}).exit, 0);
    for (const char* format : {"json", "csv"}) {
        SCOPED_TRACE(format);
        const CliRun exported = run({"export", file, "--format", format});
        ASSERT_EQ(exported.exit, 0) << exported.err;
        const std::string textFile = path(std::string("values.") + format);
        // The export output is written verbatim so import reads exactly what export printed.
        std::ofstream(textFile, std::ios::binary) << exported.out;

        const std::string copy = emptyFile(std::string("copy-") + format + ".mlb");
        const CliRun imported = run({"import", copy, textFile});
        EXPECT_EQ(imported.exit, 0) << imported.err;
        EXPECT_EQ(imported.out, "");
        // All 301 codes differ from a new document's values, so importing into an empty copy
        // changes each one.
        EXPECT_EQ(imported.err, "301 record(s) read, 301 code(s) changed.\n");
        const CliRun diff = run({"diff", file, copy});
        // An empty diff with exit 0 means the round trip lost no value in either format.
        EXPECT_EQ(diff.exit, 0) << diff.out << diff.err;
        EXPECT_EQ(diff.out, "");
    }
}

TEST_F(CliLink, DumpSendsTheValuesAndLogsOffOnce)
{
    CCorvaneDoc doc;
    Fill(doc);
    const std::string file = save(doc, "local.mlb");
    // A dump only reads the local file; the snapshot proves it is not rewritten.
    const std::string before = bytes(file);
    // The simulator keeps what it is sent at this path, which does not exist yet. It is loaded
    // after stop() to see what arrived.
    startTcp({"--file", path("controller.mlb")});

    CliRun r = runTcp({"dump", file});
    // The read-only codes the controller refuses make it a dump with exceptions, each named.
    EXPECT_EQ(r.exit, 3) << r.err;
    EXPECT_TRUE(Has(r.err, "Transfer Complete!\nThe dump completed with 3 code(s) not moved:\n  Unable to write 101 Date \n"))
        << r.err;
    EXPECT_FALSE(Has(r.err, "{")) << r.err; // a description's markers are never shown
    EXPECT_EQ(Count(sim.requests(), "LO"), 1);
    EXPECT_EQ(sim.requests().back(), "LO");
    EXPECT_EQ(bytes(file), before);
    // The simulator must exit cleanly before its file is read back.
    ASSERT_EQ(sim.stop(), 0);
    testing::ExpectSameValues(doc, *load(path("controller.mlb")),
                     [](const DBParam& p) { return Compared(p) && !p.isReadOnly(); });
}

TEST_F(CliLink, DumpNeedsProgramAccess)
{
    CCorvaneDoc doc;
    Fill(doc);
    const std::string file = save(doc, "local.mlb");
    startTcp({"--refuse-program"});
    CliRun r = runTcp({"dump", file});
    // Without program access the dump stops after the access test: exit 1, one error line, and no
    // log-off.
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_TRUE(Has(r.err, "program-mode access")) << r.err;
    EXPECT_EQ(Count(sim.requests(), "PC "), 1); // only the access test
    EXPECT_EQ(Count(sim.requests(), "LO"), 0);
}

// A reply that never comes asks abort/retry/ignore; --on-error answers.
TEST_F(CliLink, OnErrorAnswersTheQuestionOfAMissingReply)
{
    CCorvaneDoc controller;
    Fill(controller);
    const std::string controllerFile = save(controller, "controller.mlb");
    struct Case {
        const char* policy;
        std::vector<std::string> fault;
        int exit;
        bool saved;
        bool sameValues;
    };
    // --silent-after 20 silences the simulator for good, so abort and retry both fail and nothing
    // is saved. --silent-every 150 misses now and then: retry recovers every value, while ignore
    // saves but leaves the missed codes unlike the controller's.
    const Case cases[] = {
        {"abort", {"--silent-after", "20"}, 1, false, false},
        {"retry", {"--silent-after", "20"}, 1, false, false}, // gives up after 3 retries
        {"retry", {"--silent-every", "150"}, 0, true, true},
        {"ignore", {"--silent-every", "150"}, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.policy) + " " + c.fault[0]);
        std::vector<std::string> simArgs{"--file", controllerFile};
        simArgs.insert(simArgs.end(), c.fault.begin(), c.fault.end());
        // A fresh simulator for each case, stopped at the end of the loop.
        startTcp(simArgs);
        const std::string file = emptyFile("local.mlb");
        const std::string before = bytes(file);
        // --timeout 0 makes each missing reply fail at once, keeping the cases quick.
        CliRun r = runTcp({"read", file, "--on-error", c.policy, "--timeout", "0"});
        EXPECT_EQ(r.exit, c.exit) << r.err;
        EXPECT_TRUE(Has(r.err, "Timeout waiting for response\n")) << r.err;
        // "Saved" is judged by whether the local file's bytes changed.
        EXPECT_EQ(bytes(file) != before, c.saved);
        if (c.sameValues)
            testing::ExpectSameValues(controller, *load(file), Compared);
        if (std::string(c.policy) == "retry" && c.exit == 1) {
            const auto lines = Lines(r.err);
            // Four timeouts: the first try plus 3 retries before giving up.
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return Has(l, "Timeout waiting for response"); }),
                      4)
                << r.err;
            EXPECT_TRUE(Has(r.err, "after 3 retries")) << r.err;
        }
        // Only controller.mlb and local.mlb may remain; any temporary file from an unsaved read
        // would make three.
        EXPECT_EQ(entries().size(), 2) << entries().join(' ').toStdString(); // no temporary file left
        sim.stop();
    }
}

TEST_F(CliLink, ARejectedCodeIsNamedAndARejectedContactStopsTheRead)
{
    CCorvaneDoc names;
    // The rejected code's description, taken from a new document, is what the messages must name.
    const std::string description = names.chain().find(1, 104)->entry().description;
    const std::string file = emptyFile("local.mlb");
    const std::string before = bytes(file);

    startTcp({"--reject", "CF:104"});
    CliRun r = runTcp({"read", file});
    // One rejected code does not stop the read: it ends with exit 3, an inline error carrying
    // reply code 14's text, and a closing summary.
    EXPECT_EQ(r.exit, 3) << r.err;
    EXPECT_TRUE(Has(r.err, "Unable to read " + description + " - " + ReplyCodeText(14) + "\n")) << r.err;
    EXPECT_TRUE(r.err.ends_with("The read completed with 1 code(s) not moved:\n  Unable to read " + description + "\n"))
        << r.err;

    for (const char* policy : {"abort", "ignore"}) {
        // Rejecting the contact request stops the read under either policy with one error line.
        // Only that one PV request is sent, and the new file keeps the bytes of an empty one.
        startTcp({"--reject", "SY:111"});
        const std::string other = emptyFile("other.mlb");
        r = runTcp({"read", other, "--on-error", policy});
        EXPECT_EQ(r.exit, 1);
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_TRUE(Has(r.err, "Pellion.net not responding")) << r.err;
        EXPECT_EQ(bytes(other), before);
        EXPECT_EQ(Count(sim.requests(), "PV "), 1);
    }
}

TEST_F(CliLink, LogsWriteTheTextFile)
{
    const std::string file = emptyFile("plant.mlb");
    // The four simulated logs hold 4 events, 2 audits, 2 transactions and 2 batches.
    startTcp({"--events", "4", "--audits", "2", "--transactions", "2", "--batches", "2"});
    struct Case {
        const char* kind;
        const char* defaultName;
        int lines;
    };
    for (const Case& c : {Case{"event", "plant-EventLog.txt", 4}, Case{"audit", "plant-AuditLog.txt", 2},
                          Case{"transaction", "plant-TransLog.txt", 2 * (1 + 2)}}) {
        SCOPED_TRACE(c.kind);
        CliRun r = runTcp({"logs", c.kind, file, "-o", path("out.txt")});
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(Lines(bytes(path("out.txt"))).size(), static_cast<std::size_t>(c.lines));
        // Without -o the log goes to the document's base name plus the kind's suffix, with the
        // same content as the -o run.
        r = runTcp({"logs", c.kind, file});
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(bytes(path(c.defaultName)), bytes(path("out.txt")));
    }
    // The event log's first line begins with Event 4, the highest-numbered of the four.
    EXPECT_EQ(Lines(bytes(path("plant-EventLog.txt"))).front().rfind("Event 4", 0), 0u);
    // plant.mlb, out.txt and the three default-named logs.
    EXPECT_EQ(entries().size(), 5);
}

TEST_F(CliLink, AFailedLogTransferLeavesNoFile)
{
    const std::string file = emptyFile("plant.mlb");
    startTcp({"--reject", "ES:*"});
    CliRun r = runTcp({"logs", "event", file, "-o", path("out.txt")});
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(Has(r.err, "Error in response - aborting\n")) << r.err;
    // A rejected log request leaves no out.txt, not even a partial one.
    EXPECT_EQ(entries(), QStringList{"plant.mlb"});
}

TEST_F(CliLink, ASilentControllerEndsTheLogTransferAfterARunOfMissingEntries)
{
    const std::string file = emptyFile("plant.mlb");
    // 4294967295 is the largest 32-bit count. After 4 answers the simulator goes silent, and the
    // 200 ms timeout lets the missing entries pile up quickly.
    startTcp({"--events", "4294967295", "--silent-after", "4"});
    CliRun r = runTcp({"logs", "event", file, "-o", path("out.txt"), "--timeout", "200"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(Has(r.err, "Pellion.net did not answer 3 log entries in a row - transfer stopped\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "The log transfer stopped; ")) << r.err;
    for (const std::string& line : Lines(bytes(path("out.txt"))))
        EXPECT_TRUE(Has(line, " Event 42949672")) << line;
    EXPECT_EQ(entries(), (QStringList{"out.txt", "plant.mlb"}));
}

// Ctrl+C is Cancel: the read leaves the file as it was; the log keeps the
// entries read so far or the earlier file, and no temporary file stays.
TEST_F(CliLink, CtrlCCancelsAReadAndALogTransfer)
{
    const std::string file = emptyFile("plant.mlb");
    const std::string before = bytes(file);
    // A 40 ms delay per reply with 100000 events keeps both transfers running when the interrupt
    // comes at 1500 ms.
    startTcp({"--delay-ms", "40", "--events", "100000"});
    auto interrupted = [&](std::vector<std::string> args) {
        for (const std::string& a : tcp())
            args.push_back(a);
        return testing::RunCli(args, {.workingDirectory = dir.path(), .configHome = dir.path(),
                                      .interruptAfterMs = 1500, .timeoutMs = 8000});
    };
    // An interrupted read exits 1, leaves the file unchanged and leaves no temporary file.
    CliRun r = interrupted({"read", file});
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_TRUE(Has(r.err, "is left unchanged")) << r.err;
    EXPECT_EQ(bytes(file), before);
    EXPECT_EQ(entries(), QStringList{"plant.mlb"});

    std::ofstream(path("out.txt")) << "earlier\n";
    r = interrupted({"logs", "event", file, "-o", path("out.txt")});
    EXPECT_EQ(r.exit, 1) << r.err;
    const std::string log = bytes(path("out.txt"));
    // The interrupt may land before any entry arrives, keeping the earlier file. Otherwise the
    // partial log replaces it, starting at Event 100000 and well short of all entries.
    if (log != "earlier\n") {
        EXPECT_TRUE(Has(r.err, "The log transfer was cancelled; ")) << r.err;
        const std::vector<std::string> lines = Lines(log);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(Has(lines.front(), " Event 100000:")) << lines.front();
        EXPECT_LT(lines.size(), 100u);
    }
    EXPECT_EQ(entries(), (QStringList{"out.txt", "plant.mlb"}));
}

TEST_F(CliLink, SendPrintsTheReplyTheRejectionOrThePortStatus)
{
    const std::string file = emptyFile("a.mlb");
    startTcp({"--reject", "XV:*"});
    CliRun r = runTcp({"send", file, "PV SY 111"});
    EXPECT_EQ(r.exit, 0) << r.err;
    // The reply is echoed on one line, beginning with the request it answers.
    EXPECT_EQ(r.out.rfind("PV SY 111 ", 0), 0u) << r.out;
    EXPECT_EQ(Lines(r.out).size(), 1u);

    r = runTcp({"send", file, "XV CF 101"});
    EXPECT_EQ(r.exit, 1);
    // A rejection prints the NO code and its text on stdout and exits 1.
    EXPECT_EQ(r.out, "NO14 - " + ReplyCodeText(14) + "\n");
    // Exactly the two sent commands reached the simulator; send adds no request of its own.
    EXPECT_EQ(sim.requests().size(), 2u);

    // --silent-after 0 means no reply at all, so send reports the timeout port status.
    startTcp({"--silent-after", "0"});
    r = runTcp({"send", file, "PV SY 111", "--timeout", "0"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, PortStatusText(StatusTimeout) + "\n");

    const auto dead = tcp();
    sim.stop();
    r = run({"send", file, "PV SY 111", dead[0], dead[1]});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(Lines(r.err).size(), 1u);
    // With nothing listening, the error starts with the cannot-open status and nothing goes to
    // stdout.
    EXPECT_EQ(r.err.rfind(PortStatusText(StatusCannotOpen), 0), 0u) << r.err;
}

TEST_F(CliLink, BadInputGivesOneLineAndTouchesNothing)
{
    CCorvaneDoc tcpDoc;
    tcpDoc.commPort = 0;
    tcpDoc.controllerAddress = 0x7F000001;
    const std::string tcpFile = save(tcpDoc, "tcp.mlb");
    const std::string file = emptyFile("a.mlb");
    const std::string before = bytes(file);
    struct Case {
        std::vector<std::string> args;
        int exit; // 2: the command line is wrong; 1: the command refuses
    };
    const Case cases[] = {
        {{"read", file, "--tcp", "1.2.3"}, 2},
        {{"read", file, "--tcp", "1.2.3.4.5"}, 2},
        {{"read", file, "--tcp", "256.1.1.1"}, 2},
        {{"read", file, "--tcp", "1.2.3.4:0"}, 2},
        {{"read", file, "--tcp", "1.2.3.4:70000"}, 2},
        {{"read", file, "--com", "0"}, 2},
        {{"read", file, "--com", "100"}, 2},
        {{"read", file, "--line", "9600,X,7,1"}, 2},
        {{"read", file, "--line", "fast"}, 2},
        {{"read", file, "--terminal", "--mini"}, 2},
        {{"read", file, "--address", "100"}, 2},
        {{"read", file, "--on-error", "sometimes"}, 2},
        {{"read", file, "--timeout", "-1"}, 2},
        {{"read", file, "--tcp", "127.0.0.1", "--com", "2"}, 2},
        {{"read", file, "--speed", "9600"}, 2},
        {{"read"}, 2},
        {{"logs", "events", file}, 2},
        {{"logs", "event", file, "-o"}, 2},
        {{"send", file}, 2},
        {{"read", file, "--dir", "Nowhere"}, 2},
        {{"read", tcpFile, "--line", "9600,E,7,1"}, 1},
        {{"read", path("missing.mlb"), "--tcp", "127.0.0.1:9"}, 1},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        const CliRun r = run(c.args);
        // Every case, whether exit 2 or exit 1, writes one stderr line and nothing to stdout.
        EXPECT_EQ(r.exit, c.exit);
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(bytes(file), before);
    // Still only tcp.mlb and a.mlb: no case created missing.mlb or any other file.
    EXPECT_EQ(entries().size(), 2);
}

} // namespace
} // namespace corvane
