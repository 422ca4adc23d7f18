// Commands that change a file in place take turns on it: many run at once and
// every change survives; one that finds the file locked waits for --wait and
// then refuses, leaving the file as it was.

#include "common/filelock.h"
#include "support/clifixture.h"

#include <QDir>

#include <chrono>
#include <functional>
#include <thread>
#include <sys/stat.h>

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;

class CliLocks : public CliFixture {
protected:
    // Starts all commands at once in the shared temporary folder; runs[i] is compared with
    // commands[i] below.
    std::vector<CliRun> runTogether(const std::vector<std::vector<std::string>>& commands) const
    {
        return RunCliTogether(commands, {.workingDirectory = dir.path(), .configHome = dir.path()});
    }

    std::string inUse(const std::string& name) const
    {
        // The exact refusal a command gives when the lock is not free within --wait.
        return name + " is in use by another program; try again when it is done, or give --wait SECONDS.\n";
    }
};

// A document made by `create`; command i of `change` changes its own part of
// it, and `shows` says how the result shows that change.
struct Concurrent {
    // Each case's fields: a label, the command that creates the document, how many changes run at
    // once, the i-th change, the command that prints the result, and the text that shows change i
    // survived.
    const char* name;
    std::vector<std::string> create;
    int count;
    std::function<std::vector<std::string>(int i)> change;
    std::vector<std::string> read;
    std::function<std::string(int i)> shows;
};

TEST_F(CliLocks, ChangesRunAtOnceOnOneFileAllSurvive)
{
    const Concurrent cases[] = {
        {"set",
         {"new", "site.mlb"},
         12,
         [](int i) {
             // Change i sets code 2 of recipe i + 1 to "R<i>", so no two commands touch the same
             // value.
             return std::vector<std::string>{"set", "site.mlb", CFormat("Recipe %d", i + 1), "2", CFormat("R%d", i)};
         },
         {"export", "site.mlb", "--format", "csv"},
         [](int i) { return CFormat(",R%d,", i); }},
        {"translation set",
         {"translation", "new", "de.lgb"},
         8,
         [](int i) {
             return std::vector<std::string>{"translation", "set", "de.lgb", std::to_string(10 + i),
                                             CFormat("Text %d", i)};
         },
         {"translation", "export", "de.lgb", "--format", "csv"},
         [](int i) { return CFormat("\"Text %d\"", i); }},
        {"cards add",
         {"cards", "new", "cards"},
         8,
         [](int i) { return std::vector<std::string>{"cards", "add", "cards", CFormat("%X0F", 0xA + i)}; },
         {"cards", "list", "cards"},
         [](int i) { return CFormat("%X0F\t", 0xA + i); }},
    };
    for (const Concurrent& c : cases) {
        SCOPED_TRACE(c.name);
        ok(c.create);
        std::vector<std::vector<std::string>> commands;
        for (int i = 0; i < c.count; ++i)
            commands.push_back(c.change(i));
        // Every change must succeed while the others hold the lock.
        const std::vector<CliRun> runs = runTogether(commands);
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(runs[i].exit, 0) << i << ": " << runs[i].err;
        const std::string result = ok(c.read);
        // A change missing from the result means one command wrote over another's.
        for (int i = 0; i < c.count; ++i)
            EXPECT_TRUE(Has(result, c.shows(i))) << c.shows(i) << " is missing from:\n" << result;
    }
}

TEST_F(CliLocks, ALockedFileIsRefusedAfterTheWaitAndLeftAsItWas)
{
    ok({"new", "site.mlb"});
    ok({"translation", "new", "de.lgb"});
    ok({"cards", "new", "cards"});
    ok({"equations", "new", "set.eqb"});
    // One CSV row setting recipe 1, code 2, for the import case.
    write("values.csv", "directory,directoryName,code,description,value,level\n12,Recipe 1,2,002 Recipe Name,X,0\n");
    // The equations export, so the equations import case has valid input.
    write("set.txt", ok({"equations", "export", "set.eqb"}));
    const struct {
        std::string file;
        std::vector<std::string> command;
    } cases[] = {
        {"site.mlb", {"set", "site.mlb", "Recipe 1", "2", "X"}},
        {"site.mlb", {"import", "site.mlb", "values.csv"}},
        {"site.mlb", {"new", "site.mlb", "--force"}},
        {"de.lgb", {"translation", "set", "de.lgb", "3", "X"}},
        {"cards", {"cards", "add", "cards", "0AF"}},
        {"set.eqb", {"equations", "import", "set.txt", "-o", "set.eqb"}},
        // Refused before any contact: nothing listens on this port.
        {"site.mlb", {"read", "site.mlb", "--tcp", "127.0.0.1:9", "--timeout", "100"}},
    };
    for (const auto& [file, command] : cases) {
        SCOPED_TRACE(command[0] + " " + command[1]);
        const std::string before = bytes(file);
        FileLock held;
        // The test process holds the file's lock for the whole case, taking it without waiting.
        ASSERT_TRUE(held.lock(path(file), 0ms).held());

        std::vector<std::string> now = command;
        // --wait 0 refuses at once.
        now.insert(now.end(), {"--wait", "0"});
        CliRun r = run(now);
        EXPECT_EQ(r.exit, 1);
        EXPECT_EQ(r.err, inUse(file));

        std::vector<std::string> waiting = command;
        waiting.insert(waiting.end(), {"--wait", "0.4"});
        const auto start = std::chrono::steady_clock::now();
        r = run(waiting);
        // --wait 0.4 must keep trying for at least 400 ms before the same refusal.
        EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
        EXPECT_EQ(r.exit, 1);
        EXPECT_EQ(r.err, inUse(file));
        EXPECT_EQ(bytes(file), before);
    }
}

TEST_F(CliLocks, AWaitingCommandGoesOnOnceTheLockIsReleasedAndCtrlCEndsTheWait)
{
    ok({"new", "site.mlb"});
    FileLock held;
    ASSERT_TRUE(held.lock(path("site.mlb"), 0ms).held());
    const std::string before = bytes("site.mlb");
    const auto start = std::chrono::steady_clock::now();
    const CliRun interrupted =
        RunCli({"set", "site.mlb", "Recipe 1", "2", "X", "--wait", "60"},
               {.workingDirectory = dir.path(), .configHome = dir.path(), .interruptAfterMs = 300});
    // The wait must end long before its 60 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(interrupted.exit, 1);
    EXPECT_EQ(interrupted.err, "Cancelled while waiting for site.mlb; it was not changed.\n");
    EXPECT_EQ(bytes("site.mlb"), before);

    // Releases the lock 300 ms after the next command starts waiting.
    std::thread release([&] {
        std::this_thread::sleep_for(300ms);
        held.unlock();
    });
    // With --wait 20 the command outlasts the 300 ms hold and goes on to change the file.
    const CliRun r = run({"set", "site.mlb", "Recipe 1", "2", "Waited", "--wait", "20"});
    release.join();
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(ok({"get", "site.mlb", "Recipe 1", "2"}).starts_with("Waited"));
}

// A device, FIFO or folder is no document: a command that would change one
// refuses before it makes a lock file beside it.
TEST_F(CliLocks, APathThatIsNoRegularFileIsRefusedWithoutALockFile)
{
    ok({"new", "site.mlb"});
    // A FIFO and a folder sit beside the document, named as if they were documents.
    ASSERT_EQ(::mkfifo(path("fifo.mlb").c_str(), 0644), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.mlb"));
    const struct {
        std::vector<std::string> args;
        std::string refusal;
    } cases[] = {
        {{"set", path("fifo.mlb"), "5", "122", "X"}, path("fifo.mlb") + " is a FIFO"},
        {{"import", path("folder.mlb"), "site.mlb"}, path("folder.mlb") + " is a folder"},
        {{"translation", "new", path("fifo.mlb"), "--force"}, path("fifo.mlb") + " is a FIFO"},
        {{"set", "/dev/full", "5", "122", "X"}, "/dev/full is a device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const CliRun r = run(c.args);
        EXPECT_EQ(r.exit, 1);
        // Each refusal names the kind of path and exits 1.
        EXPECT_EQ(r.err, c.refusal + ", not a regular file; it was not changed.\n");
    }
    // The refusal comes before any lock file is made beside the path.
    EXPECT_FALSE(exists(".fifo.mlb.lock"));
    EXPECT_FALSE(exists(".folder.mlb.lock"));
    // Nothing was created inside the folder either.
    EXPECT_TRUE(QDir(QString::fromStdString(path("folder.mlb"))).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(CliLocks, TheCommandsThatChangeAFileNameWaitInTheirHelpAndCheckIt)
{
    const std::vector<std::vector<std::string>> commands = {
        {"new"}, {"set"}, {"import"}, {"read"},
        {"translation", "new"}, {"translation", "set"}, {"translation", "import"}, {"translation", "convert"},
        {"cards", "new"}, {"cards", "add"}, {"cards", "edit"}, {"cards", "remove"}, {"cards", "import"},
        {"equations", "new"}, {"equations", "add"}, {"report", "new"}, {"report", "add"},
        {"display", "new"}, {"display", "add"},
        // These replace their -o FILE.
        {"equations", "import"}, {"equations", "decode"}, {"equations", "read"}, {"cards", "decode"},
        {"cards", "read"}, {"translation", "decode"}, {"translation", "read"}, {"report", "decode"},
        {"report", "read"}, {"display", "decode"}, {"display", "read"},
        // These write to the controller: the one --wait covers its lock too.
        {"dump"}, {"apply"}, {"upgrade"}, {"file"}, {"equations", "dump"}, {"report", "dump"},
        {"display", "dump"}, {"translation", "dump"}, {"cards", "dump"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.back());
        std::vector<std::string> help = command;
        help.push_back("--help");
        const std::string text = ok(help);
        // Each command that changes a file, or writes to the controller, documents --wait with
        // this exact line.
        EXPECT_TRUE(Has(text, "  --wait SECONDS  while another program changes the file or writes to the\n"))
            << command.back();
    }
    ok({"new", "site.mlb"});
    // A negative value, a word, and 86401 (one past a day's 86400 seconds) are each refused as
    // wrong command lines.
    for (const char* bad : {"-1", "soon", "86401"}) {
        const CliRun r = run({"set", "site.mlb", "Recipe 1", "2", "X", "--wait", bad});
        EXPECT_EQ(r.exit, 2) << bad;
        EXPECT_TRUE(Has(r.err, "--wait takes a number of seconds")) << r.err;
    }
    // Commands that only read take no lock and no --wait.
    EXPECT_EQ(run({"get", "site.mlb", "Recipe 1", "2", "--wait", "0"}).exit, 2);
}

} // namespace
} // namespace corvane::testing
