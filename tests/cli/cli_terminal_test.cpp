// corvane-cli terminal and macro against a real pellion-sim.

#include "support/simprocess.h"

#include "support/cliprocess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

namespace corvane {
namespace {

// Fixture giving each test a fresh temporary folder, a running simulator and a new t.mlb, with run
// keeping the last command's stdout and stderr in out and err.
class CliTerminal : public ::testing::Test {
protected:
    QTemporaryDir dir;
    testing::SimProcess sim;
    std::string out, err;

    void SetUp() override
    {
        // Port 0 means no fixed port is chosen here; target() reads back the real one with
        // tcpPort, so tests never hard-code a port.
        ASSERT_TRUE(sim.start({"--tcp", "0"})) << sim.error();
        // Creating the document in SetUp stops a test before its body if "new" fails.
        ASSERT_EQ(run({"new", path("t.mlb")}), 0);
    }
    std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any command reads it.
    void write(const std::string& name, const std::string& text) const { std::ofstream(path(name)) << text; }
    // Loopback address plus the simulator's port, in the form the --tcp option takes.
    std::string target() const { return "127.0.0.1:" + std::to_string(sim.tcpPort()); }

    // Input is fed to the command's stdin; interruptAfterMs of -1, the default, sends no Ctrl+C.
    int run(const std::vector<std::string>& args, const std::string& input = {}, int interruptAfterMs = -1)
    {
        testing::CliRun r = testing::RunCli(
            args, {.workingDirectory = dir.path(), .input = input, .interruptAfterMs = interruptAfterMs});
        out = r.out;
        err = r.err;
        return r.exit;
    }
};

TEST_F(CliTerminal, MacroRunsToItsEndAndPrintsTheTranscript)
{
    write("poll.mac", "ECHO start\nGP\nPV SY 111\n");
    EXPECT_EQ(run({"macro", path("t.mlb"), path("POLL"), "--tcp", target()}), 0) << err;
    const std::string play = "PLAY " + path("POLL");
    // rfind at position 0 returning 0 means out starts with the PLAY line.
    ASSERT_EQ(out.rfind(play, 0), 0u) << out;
    // After the PLAY line, each macro line is padded to a fixed column and followed by what came
    // back; ECHO lines have nothing after the padding.
    EXPECT_EQ(out.substr(out.find('\n') + 1), "start                                      \n"
                                               "01GP                                       GP DF69BBA8\n"
                                               "01PV SY 111                                PV SY 111 0\n");
    EXPECT_NE(err.find("Macro complete"), std::string::npos);
}

// GOTO to an undefined label fails before any line is sent, so the simulator sees no request even
// though GP follows.
TEST_F(CliTerminal, MacroErrorsExitOne)
{
    write("jump.mac", "GOTO NOWHERE\nGP\n");
    EXPECT_EQ(run({"macro", path("t.mlb"), path("jump.mac"), "--tcp", target()}), 1);
    EXPECT_EQ(sim.requests().size(), 0u);
    EXPECT_NE(err.find("Error executing " + path("jump.mac") + "... Label not defined\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("Macro complete"), std::string::npos) << err;
    EXPECT_EQ(run({"macro", path("t.mlb"), path("missing.txt"), "--tcp", target()}), 1);
    EXPECT_NE(err.find("Error executing " + path("missing.txt") + "... File not found"), std::string::npos) << err;
}

TEST_F(CliTerminal, CtrlCCancelsAWaitingMacro)
{
    write("wait.mac", "LOOP:\nDELAY 30\nGOTO LOOP\n");
    // The loop never ends on its own; the interrupt at 1500 ms must stop it with exit 1.
    EXPECT_EQ(run({"macro", path("t.mlb"), path("wait.mac"), "--tcp", target()}, {}, 1500), 1);
    EXPECT_NE(err.find("Macro aborted by user"), std::string::npos) << err;
}

TEST_F(CliTerminal, CtrlCOnTheLastLineCancelsTheMacro)
{
    write("last.mac", "GP\nDELAY 30\n");
    // Ctrl+C during the last line's DELAY must not report the macro as complete.
    EXPECT_EQ(run({"macro", path("t.mlb"), path("last.mac"), "--tcp", target()}, {}, 1500), 1);
    EXPECT_NE(err.find("Macro aborted by user"), std::string::npos) << err;
    EXPECT_EQ(err.find("Macro complete"), std::string::npos) << err;
}

TEST_F(CliTerminal, CtrlCCancelsAMacroThatOnlyJumps)
{
    write("spin.mac", "L:\nGOTO L\n");
    // RunCli is called directly to also pass timeoutMs; the loop has no DELAY, so the interrupt
    // must land between jumps.
    const testing::CliRun r = testing::RunCli({"macro", path("t.mlb"), path("spin.mac"), "--tcp", target()},
                                              {.workingDirectory = dir.path(), .interruptAfterMs = 1000, .timeoutMs = 10000});
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("Macro aborted by user"), std::string::npos) << r.err;
}

// Ctrl+C while a SHELL line's command runs stops the macro before its next
// line, and on the last line it does not complete it. The command makes a
// marker and waits until it is gone; the test removes it only once SIGINT
// was sent, so the signal always comes during the command.
TEST_F(CliTerminal, CtrlCDuringAShellLineStopsTheMacro)
{
    const std::string shell = "SHELL touch ready; while [ -f ready ]; do sleep 0.01; done\n";
    // Two runs: one with lines after SHELL, which must not run, and one where SHELL is the last
    // line.
    for (const std::string& macro : {shell + "ECHO after\nGP\n", shell}) {
        SCOPED_TRACE(macro);
        write("shell.mac", macro);
        QProcess cli;
        cli.setWorkingDirectory(dir.path());
        // QProcess is used instead of RunCli so the test can wait for the marker and send SIGINT
        // at that moment; the macro is named relative to the working directory.
        cli.start(testing::CliProgram(), {QStringLiteral("macro"), QString::fromStdString(path("t.mlb")),
                                          QStringLiteral("shell.mac"), QStringLiteral("--tcp"),
                                          QString::fromStdString(target())});
        ASSERT_TRUE(cli.waitForStarted());
        const QString ready = dir.filePath(QStringLiteral("ready"));
        const QDeadlineTimer deadline(10000);
        // Polls in 10 ms steps until the marker appears, the process ends or 10 s pass.
        while (!QFile::exists(ready) && cli.state() == QProcess::Running && !deadline.hasExpired())
            cli.waitForFinished(10);
        // A missing marker means the SHELL line never ran; stderr is shown to say why.
        ASSERT_TRUE(QFile::exists(ready)) << cli.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
        // The marker goes only after the signal, so the shell loop cannot end before SIGINT
        // arrives.
        QFile::remove(ready);
        ASSERT_TRUE(cli.waitForFinished(10000));
        const std::string shown = cli.readAllStandardOutput().toStdString();
        const std::string messages = cli.readAllStandardError().toStdString();
        // A normal exit with code 1 means the CLI handled SIGINT itself rather than being killed
        // by it.
        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(cli.exitCode(), 1) << messages;
        EXPECT_TRUE(testing::Has(messages, "Macro aborted by user")) << messages;
        EXPECT_FALSE(testing::Has(messages, "Macro complete")) << messages;
        EXPECT_FALSE(testing::Has(shown, "after")) << shown;
    }
    // Across both runs GP never reaches the simulator.
    EXPECT_EQ(sim.requests().size(), 0u);
}

TEST_F(CliTerminal, TerminalRunsTypedLines)
{
    // Typing upper-cases the first seven characters only: "ECHO   " then "done".
    EXPECT_EQ(run({"terminal", path("t.mlb"), "--tcp", target()}, "pv sy 111\nx\nECHO   done\nEXIT\nGP\n"), 0) << err;
    // "x" leaves nothing on stdout, and EXIT ends the session so the GP after it is never run.
    EXPECT_EQ(out, "01PV SY 111                                PV SY 111 0\n"
                   "done                                       \n");
    // Only the one typed command was sent, upper-cased as shown.
    EXPECT_EQ(sim.requests(), std::vector<std::string>{"PV SY 111"});
}

} // namespace
} // namespace corvane
