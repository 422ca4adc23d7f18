// One controller, one writer: while a command writes to a controller, every
// other writer of that controller is refused, naming the one that writes, or
// waits for it with --wait; the lock goes with its holder however that ends,
// and another controller is not held up.

#include "support/clifixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <regex>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

int Count(const std::vector<std::string>& lines, std::string_view prefix)
{
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
}

class CliWriterLock : public CliSimFixture {
protected:
    // unit.mlb with every value of the controller, so that a dump has work;
    // then a controller slow enough for a dump of them all to take a while.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(writeSiteFiles());
        startSim();
        ASSERT_EQ(run(withLink({"read", "unit.mlb"}, sim)).exit, 0);
        sim.stop();
        startSim({"--delay-ms", "30"});
    }

    static std::vector<std::string> withLink(std::vector<std::string> args, const SimProcess& to)
    {
        args.insert(args.end(), {"--tcp", CFormat("127.0.0.1:%u", to.tcpPort())});
        return args;
    }

    // A controller-file writer's options as well.
    std::vector<std::string> withFtp(std::vector<std::string> args) const
    {
        args = withLink(std::move(args), sim);
        args.insert(args.end(), {"--ftp-port", std::to_string(sim.ftpPort()), "--access-code-file", "code.txt"});
        return args;
    }

    // Starts `args` in `process` as run() would run them.
    void start(QProcess& process, const std::vector<std::string>& args) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", dir.path());
        env.insert("XDG_STATE_HOME", dir.path());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        QStringList list;
        for (const std::string& a : args)
            list << QString::fromStdString(a);
        process.start(CliProgram(), list);
        ASSERT_TRUE(process.waitForStarted());
    }

    // A dump of every value, started and under way: it holds the controller.
    void startHolder(QProcess& holder) const
    {
        sim.clearRequests();
        ASSERT_NO_FATAL_FAILURE(start(holder, withLink({"dump", "unit.mlb"}, sim)));
        QElapsedTimer waited;
        waited.start();
        while (Count(sim.requests(), "PC ") < 2 && waited.elapsed() < 20000)
            QThread::msleep(20);
        ASSERT_GE(Count(sim.requests(), "PC "), 2);
    }

    // The refusal a writer gets while `holder` dumps.
    std::regex refusal(const QProcess& holder) const
    {
        return std::regex(CFormat("Another writer holds the controller 127\\.0\\.0\\.1:%u: corvane-cli dump \\(pid "
                                  "%lld\\) since \\d\\d:\\d\\d:\\d\\d; nothing was written\\. Give --wait SECONDS to "
                                  "wait for it\\.\n",
                                  sim.tcpPort(), static_cast<long long>(holder.processId())));
    }
};

TEST_F(CliWriterLock, EveryWriterIsRefusedNamingTheOneThatWritesAndAnotherControllerIsFree)
{
    ok({"equations", "new", "eq.eqb"});
    ok({"equations", "add", "eq.eqb", "TEMPBOOL1", "@68091905 > 5"});
    SimProcess other;
    ASSERT_TRUE(other.start({"--tcp", "0"})) << other.error();
    QProcess holder;
    ASSERT_NO_FATAL_FAILURE(startHolder(holder));

    const std::vector<std::vector<std::string>> writers = {
        withLink({"dump", "unit.mlb", "--dir", "1"}, sim),
        withFtp({"apply", "unit.mlb"}),
        withFtp({"file", "put", "unit.mlb", "code.txt", "TEST.CFG"}),
        withFtp({"equations", "dump", "unit.mlb", "eq.eqb"}),
        withFtp({"upgrade", "unit.mlb", "--yes"}),
    };
    for (const auto& args : writers) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const CliRun r = run(args);
        EXPECT_EQ(r.exit, 1) << r.err;
        EXPECT_TRUE(std::regex_match(r.err, refusal(holder))) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(QFile::exists(ftpRoot.filePath("CONFIG/TEST.CFG")));

    // A read takes no lock; another controller has a writer of its own.
    const CliRun check = run(withFtp({"apply", "eq.eqb", "--check"}));
    EXPECT_EQ(check.exit, 0) << check.err;
    const CliRun elsewhere = run(withLink({"dump", "unit.mlb", "--dir", "1"}, other));
    EXPECT_EQ(elsewhere.exit, 0) << elsewhere.err;

    EXPECT_EQ(holder.state(), QProcess::Running); // all of it happened while the holder wrote
    holder.terminate();
    ASSERT_TRUE(holder.waitForFinished(20000));
    const CliRun after = run(withLink({"dump", "unit.mlb", "--dir", "1"}, sim));
    EXPECT_EQ(after.exit, 0) << after.err;
}

// A holder killed outright (SIGKILL) cannot let go itself: the system drops
// its lock, and the writer that waited for it goes on.
TEST_F(CliWriterLock, AWriterWithWaitGoesOnOnceTheHolderIsKilled)
{
    QProcess holder;
    ASSERT_NO_FATAL_FAILURE(startHolder(holder));
    QProcess waiting;
    ASSERT_NO_FATAL_FAILURE(start(waiting, withLink({"dump", "unit.mlb", "--dir", "1", "--wait", "60"}, sim)));
    EXPECT_FALSE(waiting.waitForFinished(1000)); // still waiting
    ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
    ASSERT_TRUE(holder.waitForFinished(5000));
    EXPECT_EQ(holder.exitStatus(), QProcess::CrashExit);

    ASSERT_TRUE(waiting.waitForFinished(60000));
    EXPECT_EQ(waiting.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(waiting.exitCode(), 0) << waiting.readAllStandardError().toStdString();

    // A wait that runs out says so.
    ASSERT_NO_FATAL_FAILURE(startHolder(holder));
    const CliRun r = run(withLink({"dump", "unit.mlb", "--dir", "1", "--wait", "0.3"}, sim));
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(Has(r.err, "corvane-cli dump (pid " + std::to_string(holder.processId()) + ")")) << r.err;
    EXPECT_TRUE(r.err.ends_with("; nothing was written. It was still held after waiting 0.3 s.\n")) << r.err;
    holder.kill();
    holder.waitForFinished(5000);
}

} // namespace
} // namespace corvane::testing
