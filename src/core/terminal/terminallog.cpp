/*
 * Keeps the process's single terminal log. open writes a new file whose only content is the "Log
 * started" header, then reopens it for appending through a raw descriptor. write loops until every
 * byte is out, and close drops both the descriptor and the path. shared returns the one instance
 * every caller uses.
 */
#include "terminal/terminallog.h"

#include "common/cformat.h"
#include "terminal/pathcase.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace corvane {

namespace {
constexpr const char* kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
} // namespace

std::string LogStartedLine(std::time_t when)
{
    std::tm t{};
    // localtime_r fills t in local time; tm_wday and tm_mon count from 0, so Sunday and January
    // are index 0 of the tables, and tm_year counts from 1900.
    localtime_r(&when, &t);
    return CFormat("Log started %s, %s %02d, %d %02d:%02d:%02d\r\n", kWeekdays[t.tm_wday], kMonths[t.tm_mon],
                   t.tm_mday, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
}

FileResult TerminalLog::open(const std::string& path)
{
    // Closing first means a failed open leaves logging off rather than still writing to the
    // previous file.
    close();
    if (path.empty())
        return FileResult::cannotSave("no file name");
    const std::string resolved = ResolvePathIgnoringCase(path, true);
    // The header goes through WriteFileAtomic, so the file on disk is either the old one or a
    // complete new one before the append descriptor is opened.
    if (FileResult created = WriteFileAtomic(resolved, LogStartedLine(std::time(nullptr))); !created.ok())
        return created;
    // O_APPEND puts every write after the header at the current end; O_CLOEXEC keeps the
    // descriptor out of commands run through exec.
    fd_ = ::open(resolved.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0)
        return FileResult::cannotSave(std::strerror(errno));
    path_ = resolved;
    return {};
}

void TerminalLog::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    path_.clear();
}

FileResult TerminalLog::write(std::string_view bytes)
{
    if (fd_ < 0)
        return FileResult::cannotSave("the log is not open");
    while (!bytes.empty()) {
        // A short write leaves the rest of bytes for the next pass; EINTR is retried, and a
        // zero-byte write counts as failure so the loop cannot spin.
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const std::string reason = n < 0 ? std::strerror(errno) : "nothing written";
            close();
            return FileResult::cannotSave(reason);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

TerminalLog& TerminalLog::shared()
{
    // Built on first use; its destructor closes the descriptor at process exit.
    static TerminalLog log;
    return log;
}

} // namespace corvane
