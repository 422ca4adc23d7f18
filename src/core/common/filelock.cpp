#include "common/filelock.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {
namespace {

// The folder part and the name part of a path.
std::pair<std::string, std::string> SplitPath(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The path with its symbolic links followed; for a file not there yet its
// folder's; as given when neither resolves.
std::string Resolved(const std::string& path)
{
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer))
        return buffer;
    const auto [folder, name] = SplitPath(path);
    if (::realpath(folder.c_str(), buffer))
        return std::string(buffer) + (std::strcmp(buffer, "/") == 0 ? "" : "/") + name;
    return path;
}

FileLockResult Refused(FileLockStatus status, int error)
{
    return {status, std::strerror(error)};
}

// What a path that is no regular file names; empty for a regular file or
// nothing at all.
std::string NotAFileKind(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return {};
    if (S_ISDIR(info.st_mode))
        return "a folder";
    if (S_ISFIFO(info.st_mode))
        return "a FIFO";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return "a device";
    return "a socket";
}

} // namespace

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        unlock();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

std::string FileLock::LockPathFor(const std::string& documentPath)
{
    const auto [folder, name] = SplitPath(Resolved(documentPath));
    return (folder == "/" ? "/" : folder + "/") + "." + name + ".lock";
}

FileLockResult FileLock::lock(const std::string& documentPath, std::chrono::milliseconds wait,
                              const std::function<bool()>& cancelled)
{
    unlock();
    // No document lives there, and its folder (/dev, say) is no place for a lock file.
    if (std::string kind = NotAFileKind(documentPath); !kind.empty())
        return {FileLockStatus::NotAFile, std::move(kind)};
    const std::string lockPath = LockPathFor(documentPath);
    // Read-only is enough for flock; O_NONBLOCK keeps a FIFO put there from
    // blocking the open, O_NOFOLLOW a planted link from creating a file elsewhere.
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) {
        const int error = errno;
        // A folder that cannot hold the lock file cannot take the document's
        // save either (the writer puts its temporary file there): nothing can
        // be lost by going on, and the load or save says what is wrong.
        const bool folderClosed = error == ENOENT || error == ENOTDIR || error == EROFS ||
                                  ((error == EACCES || error == EPERM) &&
                                   ::access(SplitPath(lockPath).first.c_str(), W_OK) != 0);
        return Refused(folderClosed ? FileLockStatus::Unavailable : FileLockStatus::Failed, error);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {FileLockStatus::Failed, lockPath + " is not a regular file"};
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return {};
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK) {
            ::close(fd);
            // A file system without locks is no worse than before locks were taken.
            const bool noLocks = error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
            return Refused(noLocks ? FileLockStatus::Unavailable : FileLockStatus::Failed, error);
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            ::close(fd);
            return {FileLockStatus::InUse, {}};
        }
        if (cancelled && cancelled()) {
            ::close(fd);
            return {FileLockStatus::Cancelled, {}};
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(kPollInterval, deadline - now));
    }
}

void FileLock::unlock()
{
    if (fd_ < 0)
        return;
    // Closing the only descriptor of the open file releases its lock.
    ::close(fd_);
    fd_ = -1;
}

} // namespace corvane
