/*
 * Runs corvane-cli under QProcess and gathers its exit code and both output streams into a CliRun.
 * StartCli sets the arguments, the working folder, an environment that points the XDG config and
 * state folders at the test's own, and an optional file for standard output. Finished waits up to
 * timeoutMs and then reads what was printed. RunCli writes the input, closes standard input and
 * may send SIGINT after a delay or once a condition holds, while RunCliTogether starts every
 * process before it waits for any.
 */
#include "support/cliprocess.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sstream>

namespace corvane::testing {

namespace {

// Starts corvane-cli with `args` in `process`.
void StartCli(QProcess& process, const std::vector<std::string>& args, const CliOptions& options)
{
    QStringList list;
    for (const std::string& a : args)
        list << QString::fromStdString(a);
    if (!options.workingDirectory.isEmpty())
        process.setWorkingDirectory(options.workingDirectory);
    // The environment is replaced only when configHome is given; CORVANE_BACKUP_DIR is then
    // removed, so the child does not get the run's backup folder from the parent environment.
    if (!options.configHome.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), options.configHome);
        env.insert(QStringLiteral("XDG_STATE_HOME"), options.configHome);
        env.remove(QStringLiteral("CORVANE_BACKUP_DIR"));
        process.setProcessEnvironment(env);
    }
    if (!options.standardOutputFile.isEmpty())
        process.setStandardOutputFile(options.standardOutputFile, QIODevice::Append);
    process.start(QStringLiteral(CORVANE_CLI), list);
    // A program that fails to start records a failure, but the run goes on and Finished reports
    // whatever QProcess then gives.
    EXPECT_TRUE(process.waitForStarted()) << CORVANE_CLI;
}

CliRun Finished(QProcess& process, const CliOptions& options)
{
    // A process that ended before an interrupt was due has finished already.
    if (process.state() != QProcess::NotRunning) {
        EXPECT_TRUE(process.waitForFinished(options.timeoutMs));
    }
    CliRun r;
    // A crash exit, such as death by a SIGINT the program does not handle, gives -1, the same as
    // CliRun's default.
    r.exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput().toStdString();
    r.err = process.readAllStandardError().toStdString();
    return r;
}

} // namespace

QString CliProgram() { return QStringLiteral(CORVANE_CLI); }

CliRun RunCli(const std::vector<std::string>& args, const CliOptions& options)
{
    QProcess process;
    StartCli(process, args, options);
    if (!options.input.empty())
        process.write(options.input.data(), static_cast<qint64>(options.input.size()));
    // Standard input is closed even when no input was given, so a program reading it sees end of
    // file instead of waiting.
    process.closeWriteChannel();
    // waitForFinished returns false on timeout, so SIGINT goes only to a process still running
    // after interruptAfterMs.
    if (options.interruptAfterMs >= 0 && !process.waitForFinished(options.interruptAfterMs))
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    if (options.interruptWhen) {
        QElapsedTimer timer;
        timer.start();
        // Polls every 5 ms until the process ends, timeoutMs passes or the condition holds; after
        // the break, or a timeout with no signal, Finished waits again up to timeoutMs.
        while (!process.waitForFinished(5) && timer.elapsed() < options.timeoutMs)
            if (options.interruptWhen()) {
                ::kill(static_cast<pid_t>(process.processId()), SIGINT);
                break;
            }
    }
    return Finished(process, options);
}

std::vector<CliRun> RunCliTogether(const std::vector<std::vector<std::string>>& commands, const CliOptions& options)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const auto& args : commands) {
        processes.push_back(std::make_unique<QProcess>());
        StartCli(*processes.back(), args, options);
        processes.back()->closeWriteChannel();
    }
    std::vector<CliRun> runs;
    // Waits in start order, and each Finished has its own full timeout, so the whole wait can
    // exceed timeoutMs.
    for (auto& process : processes)
        runs.push_back(Finished(*process, options));
    return runs;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each '\n': a last line without one still counts, a trailing newline adds no
    // empty line, and a '\r' stays in the line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace corvane::testing
