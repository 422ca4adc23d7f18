// What every controller operation of corvane-cli shares, against pellion-sim:
// --deadline and SIGTERM stop it as Ctrl+C does, its result carries the
// line's figures, and the writing ones read back unless --no-verify.

#include "support/clifixture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

QJsonObject Json(const std::string& out) { return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object(); }

int Count(const std::vector<std::string>& lines, std::string_view prefix)
{
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
}

// The code ("CF 101") was asked for ("PV") after it was written ("PC").
bool ReadBack(const std::vector<std::string>& requests, const std::string& code)
{
    const auto written = std::find_if(requests.begin(), requests.end(),
                                      [&](const std::string& r) { return r.starts_with("PC " + code + " "); });
    return std::find(written, requests.end(), "PV " + code) != requests.end();
}

class CliOperation : public CliSimFixture {
protected:
    // Each test starts the simulator its faults need.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(writeSiteFiles()); }

    std::vector<std::string> tcp() const { return {"--tcp", CFormat("127.0.0.1:%u", sim.tcpPort())}; }
    CliRun runTcp(std::vector<std::string> args, int timeoutMs = 60000) const
    {
        for (const std::string& a : tcp())
            args.push_back(a);
        return RunCli(args, {.workingDirectory = dir.path(), .configHome = dir.path(), .timeoutMs = timeoutMs});
    }

    // unit.mlb with every value of a controller as it starts, so that a dump has work.
    void readValues()
    {
        startSim();
        const CliRun r = runTcp({"read", "unit.mlb"});
        ASSERT_EQ(r.exit, 0) << r.err;
    }
};

TEST_F(CliOperation, BadDeadlinesAreUsageErrors)
{
    const std::string before = bytes("unit.mlb");
    const std::vector<std::vector<std::string>> cases = {
        {"read", "unit.mlb", "--deadline", "0"},
        {"read", "unit.mlb", "--deadline", "-1"},
        {"read", "unit.mlb", "--deadline", "1s"},
        {"read", "unit.mlb", "--deadline", "inf"},
        {"read", "unit.mlb", "--deadline", "86401"},
        {"read", "unit.mlb", "--deadline", ""},
        {"snapshot", "unit.mlb", "snap", "--deadline", "nan"},
        {"apply", "unit.mlb", "--deadline", "x"},
        {"send", "unit.mlb", "PV SY 111", "--deadline", "5"}, // one exchange takes none
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args.back());
        const CliRun r = run(args);
        EXPECT_EQ(r.exit, 2) << r.err;
        EXPECT_TRUE(Has(r.err, "--deadline")) << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(bytes("unit.mlb"), before);
    EXPECT_FALSE(exists("snap"));
}

// A controller that answers slowly: a read or dump of every code takes over
// 40 seconds, a deadline of one second ends it long before, as Ctrl+C would.
TEST_F(CliOperation, ADeadlineStopsASlowOperationAsCtrlCDoes)
{
    ASSERT_NO_FATAL_FAILURE(readValues());
    const std::string before = bytes("unit.mlb");
    startSim({"--delay-ms", "70"});
    for (const char* command : {"read", "dump"}) {
        SCOPED_TRACE(command);
        sim.clearRequests();
        QElapsedTimer clock;
        clock.start();
        const CliRun r = runTcp({command, "unit.mlb", "--deadline", "1", "--json"}, 30000);
        EXPECT_EQ(r.exit, 1) << r.err; // -1: still running when given up
        EXPECT_LT(clock.elapsed(), 20000);
        EXPECT_TRUE(Has(r.err, "corvane-cli: the deadline of 1 s passed; stopped.\n")) << r.err;
        EXPECT_TRUE(Has(r.err, std::string("The ") + command + " stopped before its end")) << r.err;
        EXPECT_EQ(r.out, ""); // a stopped operation prints no result
        EXPECT_EQ(bytes("unit.mlb"), before);
        EXPECT_GT(Count(sim.requests(), command == std::string("read") ? "PV " : "PC "), 1);
    }
    EXPECT_EQ(sim.requests().back(), "LO"); // the dump let the controller out of program mode
}

// --on-error retry on a line that went dead: the deadline answers the next
// question Abort instead of retrying on.
TEST_F(CliOperation, ADeadlineEndsARetryLoop)
{
    startSim({"--silent-after", "20"});
    const std::string before = bytes("unit.mlb");
    const CliRun r = runTcp({"read", "unit.mlb", "--on-error", "retry", "--timeout", "0", "--deadline", "0.5"});
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_EQ(Count(Lines(r.err), "Timeout waiting for response"), 1) << r.err;
    EXPECT_FALSE(Has(r.err, "after 3 retries")) << r.err;
    EXPECT_TRUE(Has(r.err, "the deadline of 0.5 s passed")) << r.err;
    EXPECT_EQ(bytes("unit.mlb"), before);
}

// A fleet runner giving up on a worker sends SIGTERM, maybe twice: the dump
// stops writing, logs off and exits 1 rather than dying part-way.
TEST_F(CliOperation, SigtermStopsADumpWhichLogsOffAndExits1)
{
    ASSERT_NO_FATAL_FAILURE(readValues());
    startSim({"--delay-ms", "30"});
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", dir.path());
    env.insert("XDG_STATE_HOME", dir.path());
    cli.setProcessEnvironment(env);
    cli.setWorkingDirectory(dir.path());
    QStringList args{"dump", "unit.mlb"};
    for (const std::string& a : tcp())
        args << QString::fromStdString(a);
    cli.start(CliProgram(), args);
    ASSERT_TRUE(cli.waitForStarted());
    // Under way: the controller has taken writes.
    QElapsedTimer waited;
    waited.start();
    while (Count(sim.requests(), "PC ") < 5 && waited.elapsed() < 20000)
        QThread::msleep(20);
    ASSERT_GE(Count(sim.requests(), "PC "), 5);
    cli.terminate();
    cli.terminate();
    ASSERT_TRUE(cli.waitForFinished(20000));
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 1);
    EXPECT_TRUE(Has(cli.readAllStandardError().toStdString(), "The dump stopped before its end")) << "stderr";
    const auto requests = sim.requests();
    EXPECT_LT(Count(requests, "PC "), 301);
    EXPECT_EQ(requests.back(), "LO");
}

TEST_F(CliOperation, EveryOperationsJsonCarriesTheLinesFigures)
{
    ASSERT_NO_FATAL_FAILURE(readValues());
    const auto ftp = [&](std::vector<std::string> args) {
        args.insert(args.end(), {"--ftp-port", std::to_string(sim.ftpPort()), "--access-code-file", "code.txt"});
        return args;
    };
    const std::vector<std::vector<std::string>> commands = {
        {"contact", "unit.mlb"},
        {"read", "unit.mlb"},
        {"dump", "unit.mlb", "--dir", "1"},
        {"logs", "event", "unit.mlb", "-o", "events.txt"},
        ftp({"snapshot", "unit.mlb", "snap", "--only", "config"}),
        ftp({"compare", "snap", "controller", "--only", "config"}),
        ftp({"apply", "snap", "--only", "config", "--check"}),
    };
    for (auto args : commands) {
        SCOPED_TRACE(args[0]);
        args.push_back("--json");
        const CliRun r = runTcp(args);
        EXPECT_TRUE(r.exit == 0 || (args[0] == "compare" && r.exit == 1)) << r.exit << " " << r.err;
        const QJsonObject line = Json(r.out)["line"].toObject();
        EXPECT_EQ(line.keys(), (QStringList{"brokenFrames", "droppedFrames", "exchanges", "retries", "timeouts"}))
            << r.out;
        EXPECT_GT(line["exchanges"].toInteger(), 0) << r.out;
        for (const char* fault : {"retries", "timeouts", "droppedFrames", "brokenFrames"})
            EXPECT_EQ(line[fault].toInteger(), 0) << fault;
        EXPECT_FALSE(Has(r.err, "Line:")) << r.err;
    }
    // Two snapshots compared without the controller have no line.
    const CliRun r = run({"compare", "snap", "snap", "--json"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_FALSE(Json(r.out).contains("line")) << r.out;
}

// Every seventh request unanswered: --on-error retry gets every code, and the
// faults are counted, on stderr or in the JSON result.
TEST_F(CliOperation, ATroubledLineIsCounted)
{
    startSim({"--silent-every", "7"});
    const std::vector<std::string> read{"read", "unit.mlb", "--dir", "1", "--on-error", "retry", "--timeout", "0"};
    CliRun r = runTcp(read);
    EXPECT_EQ(r.exit, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.err);
    ASSERT_FALSE(lines.empty());
    static const std::regex kTroubled(
        R"(Line: \d+ exchanges, [1-9]\d* retr(y|ies), [1-9]\d* time-outs?, 0 dropped frames, 0 broken frames)");
    EXPECT_TRUE(std::regex_match(lines.back(), kTroubled)) << r.err;

    std::vector<std::string> json = read;
    json.push_back("--json");
    r = runTcp(json);
    EXPECT_EQ(r.exit, 0) << r.err;
    const QJsonObject line = Json(r.out)["line"].toObject();
    EXPECT_GE(line["timeouts"].toInteger(), 1) << r.out;
    EXPECT_GE(line["retries"].toInteger(), 1) << r.out;
    EXPECT_GT(line["exchanges"].toInteger(), line["retries"].toInteger()) << r.out;
    EXPECT_FALSE(Has(r.err, "Line:")) << r.err; // the result carries them
}

TEST_F(CliOperation, NoVerifyWritesWithoutReadingBack)
{
    ASSERT_NO_FATAL_FAILURE(readValues());
    for (const bool verify : {true, false}) {
        SCOPED_TRACE(verify ? "verify" : "--no-verify");
        sim.clearRequests();
        std::vector<std::string> dump{"dump", "unit.mlb", "--dir", "1"};
        if (!verify)
            dump.push_back("--no-verify");
        const CliRun r = runTcp(dump);
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(ReadBack(sim.requests(), "CF 105"), verify);
        EXPECT_EQ(Has(r.err, "The writes were not read back (--no-verify).\n"), !verify) << r.err;
    }

    // apply: one code changed in the snapshot, written each way.
    ASSERT_EQ(remote({"snapshot", "unit.mlb", "snap", "--only", "config"}).exit, 0);
    for (const bool verify : {true, false}) {
        SCOPED_TRACE(verify ? "apply verify" : "apply --no-verify");
        ok({"set", "snap/config.mlb", "Pulse Outputs", "101", verify ? "1" : "0"});
        sim.clearRequests();
        std::vector<std::string> apply{"apply", "snap", "--only", "config"};
        if (!verify)
            apply.push_back("--no-verify");
        const CliRun r = remote(apply);
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(Count(sim.requests(), verify ? "PC CF 101 1" : "PC CF 101 0"), 1);
        EXPECT_EQ(ReadBack(sim.requests(), "CF 101"), verify);
        EXPECT_EQ(Has(r.err, "not read back (--no-verify)"), !verify) << r.err;
    }
}

} // namespace
} // namespace corvane::testing
