#pragma once
// The terminal log: at most one open text file, shared by every terminal
// window of the process, that receives the transcript while logging is on.

#include "common/atomicfile.h"

#include <ctime>
#include <string>
#include <string_view>

namespace corvane {

class TerminalLog {
public:
    TerminalLog() = default;
    ~TerminalLog() { close(); }
    TerminalLog(const TerminalLog&) = delete;
    TerminalLog& operator=(const TerminalLog&) = delete;

    // Creates the file (replacing an old one only once the new one, holding
    // "Log started ..." with the local time, is on disk) and turns logging on.
    // A failure leaves any old file as it was.
    FileResult open(const std::string& path);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    // Appends the bytes as they are (no newline translation). A failed
    // append closes the log; the result carries the system's reason.
    FileResult write(std::string_view bytes);

    // The one log of the process.
    static TerminalLog& shared();

private:
    int fd_ = -1;
    std::string path_;
};

// "Log started %s\r\n" with the time as "%A, %B %d, %Y %H:%M:%S" in English.
std::string LogStartedLine(std::time_t when);

} // namespace corvane
