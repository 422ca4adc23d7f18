#pragma once
// A pellion-sim for a benchmark program: started once with the given options,
// its "listening ..." lines read for the ports, stopped when the program ends.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

extern char** environ;

namespace corvane {

class BenchSimulator {
public:
    // `lines` announcement lines are read: "listening tcp ..." or "listening
    // pty PATH" and, with --ftp-root, "listening ftp ...".
    BenchSimulator(std::vector<std::string> args, int lines)
    {
        int out[2];
        if (pipe(out) != 0)
            std::abort();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        args.insert(args.begin(), CORVANE_SIM);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            std::abort();
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        for (int n = 0; n < lines; ++n) {
            std::string line;
            char c = 0;
            while (read(out[0], &c, 1) == 1 && c != '\n')
                line += c;
            if (line.starts_with("listening pty ")) {
                devicePath_ = line.substr(14);
                continue;
            }
            const auto colon = line.rfind(':');
            const int port = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
            if (!line.starts_with("listening ") || port <= 0) {
                std::fprintf(stderr, "pellion-sim did not start: %s\n", line.c_str());
                std::abort();
            }
            (line.starts_with("listening ftp") ? ftpPort_ : port_) = static_cast<std::uint16_t>(port);
        }
        close(out[0]);
    }
    ~BenchSimulator()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    BenchSimulator(const BenchSimulator&) = delete;
    BenchSimulator& operator=(const BenchSimulator&) = delete;

    std::uint16_t port() const { return port_; }
    std::uint16_t ftpPort() const { return ftpPort_; }
    // The pseudo-terminal of a simulator started with "--pty".
    const std::string& devicePath() const { return devicePath_; }

private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::uint16_t ftpPort_ = 0;
    std::string devicePath_;
};

} // namespace corvane
