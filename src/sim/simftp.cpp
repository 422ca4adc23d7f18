/*
 * Runs a Python FTP server as a child process on a prepared root and judges whether a firmware
 * upload to that root arrived whole. start first writes the sample CONFIG files and creates a
 * temporary log whose path the server gets. It then launches the script and waits for the server's
 * "listening" line to learn the port. stop kills and reaps the child and deletes the log. newImage
 * reads the log and compares APPINFO.DAT with ULOAD.BIN through CheckImage only when both names
 * appear in it; clearReceived empties the log so earlier uploads stop counting.
 */
#include "simftp.h"

#include "samplecards.h"
#include "sampleequations.h"
#include "samplereports.h"
#include "sampletranslation.h"

#include "common/bytes.h"
#include "common/crc32.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace corvane::sim {
namespace {

std::optional<std::string> ReadFile(const std::string& path)
{
    // Binary mode keeps image bytes unchanged; a file that cannot be opened gives none.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t BigEndian(const std::string& s, std::size_t at)
{
    // Reads four bytes at offset at as a big-endian value; CheckImage checks the size first, so
    // offsets 0 and 4 fit.
    return LoadBE<std::uint32_t>(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()).subspan(at));
}

// The server script installed beside the program (PREFIX/share/corvane), else
// the one of the source tree this program was built from.
std::string DefaultScript()
{
    // /proc/self/exe names the running binary, and the script is looked for in ../share/corvane
    // beside its directory.
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string dir(exe, static_cast<std::size_t>(n));
        dir.erase(dir.rfind('/'));
        const std::string installed = dir + "/../share/corvane/sim-ftpd.py";
        if (access(installed.c_str(), R_OK) == 0)
            return installed;
    }
#ifdef CORVANE_FTPD_SCRIPT
    return CORVANE_FTPD_SCRIPT;
#else
    return {};
#endif
}

} // namespace

std::optional<std::uint32_t> CheckImage(const std::string& appInfo, const std::string& image)
{
    // Fewer than 8 bytes cannot hold both fields; bytes past the eighth are ignored.
    if (appInfo.size() < 8)
        return std::nullopt;
    const std::uint32_t crc = blockCrc({reinterpret_cast<const std::uint8_t*>(image.data()), image.size()});
    // A 10-byte image needs the first four bytes 00 00 00 0A, and the next four must equal its
    // CRC.
    if (BigEndian(appInfo, 0) != image.size() || BigEndian(appInfo, 4) != crc)
        return std::nullopt;
    return crc;
}

bool SimFtpServer::start(const FtpOptions& o, std::string* error)
{
    // Stopping first lets start run again: a running child is killed and its old log removed
    // before new ones are made.
    stop();
    root_ = o.root;
    // mkdir results are ignored, so a root or CONFIG that already exists is accepted.
    mkdir(root_.c_str(), 0755);
    mkdir((root_ + "/CONFIG").c_str(), 0755);
    // The first sample set that returns false ends start before any log or server exists.
    if (!EnsureSampleEquations(root_ + "/CONFIG", error) || !EnsureSampleReports(root_ + "/CONFIG", error))
        return false;
    if (!EnsureSampleTranslation(root_ + "/CONFIG", error))
        return false;
    if (!EnsureSampleCards(root_ + "/CONFIG", error))
        return false;
    char logTemplate[] = "/tmp/pellion-sim-ftp-XXXXXX";
    // mkstemp creates the file under a unique name. Only that name is kept, for the server and for
    // newImage.
    const int logFd = mkstemp(logTemplate);
    if (logFd < 0) {
        *error = "cannot create the upload log";
        return false;
    }
    close(logFd);
    receivedLog_ = logTemplate;

    const std::string script = o.script.empty() ? DefaultScript() : o.script;
    // The server gets the root, port, password and log path as options, and the port actually in
    // use is read back from its announcement.
    std::vector<std::string> args{"/usr/bin/python3", script, "--root", root_, "--port", std::to_string(o.port),
                                  "--password", o.accessCode, "--received-log", receivedLog_};
    if (!o.commandLog.empty())
        args.insert(args.end(), {"--command-log", o.commandLog});
    if (o.dropUploadAfter >= 0)
        args.insert(args.end(), {"--drop-upload-after", std::to_string(o.dropUploadAfter)});
    if (o.stallUploadAfter >= 0)
        args.insert(args.end(), {"--stall-upload-after", std::to_string(o.stallUploadAfter)});
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the exec'd server, except the copy dup2 makes as the
    // child's standard output, which does not inherit the flag.
    if (pipe2(out, O_CLOEXEC) != 0) {
        *error = "pipe failed";
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        *error = std::string("fork failed: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM); // the server never outlives the simulator
        dup2(out[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        // Reached only when execv fails; _exit skips the handlers and stream flushes the child
        // copied from the parent.
        _exit(127);
    }
    // Closing the parent's write end lets read see end of file if the child exits without
    // announcing.
    close(out[1]);
    pid_ = pid;

    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // Waits up to 15 seconds for a full first line, polling in 100 ms steps so the deadline is
    // checked even while nothing arrives; end of file or a read error ends the wait early.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buf[256];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    // Only the first line counts; with no newline, find gives npos and substr keeps all that was
    // read.
    line = line.substr(0, line.find('\n'));
    static constexpr std::string_view kPrefix = "listening ftp 127.0.0.1:";
    // rfind at position 0 tests for the prefix at the start only; on failure stop kills the child
    // and removes the log.
    if (line.rfind(kPrefix, 0) != 0) {
        *error = "the FTP server did not start (" + script + ")";
        stop();
        return false;
    }
    port_ = std::atoi(line.c_str() + kPrefix.size());
    return true;
}

void SimFtpServer::stop()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // The blocking wait reaps the child, retrying only when a signal interrupts it.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
    // With the log gone and its name cleared, newImage finds no log and returns none.
    if (!receivedLog_.empty())
        std::remove(receivedLog_.c_str());
    receivedLog_.clear();
}

void SimFtpServer::clearReceived()
{
    if (!receivedLog_.empty())
        std::ofstream(receivedLog_, std::ios::trunc);
}

std::optional<std::uint32_t> SimFtpServer::newImage() const
{
    const auto log = ReadFile(receivedLog_);
    if (!log)
        return std::nullopt;
    bool info = false, image = false;
    std::istringstream lines(*log);
    // Names are matched against whole lines, in any order and any number of times.
    for (std::string line; std::getline(lines, line);) {
        info = info || line == "APPINFO.DAT";
        image = image || line == "ULOAD.BIN";
    }
    if (!info || !image)
        return std::nullopt;
    const auto appInfo = ReadFile(root_ + "/APPINFO.DAT");
    const auto bytes = ReadFile(root_ + "/ULOAD.BIN");
    if (!appInfo || !bytes)
        return std::nullopt;
    return CheckImage(*appInfo, *bytes);
}

} // namespace corvane::sim
