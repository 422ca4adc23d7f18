#include "common/atomicfile.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {
namespace {

std::string SystemError(int error) { return std::strerror(error); }

std::string DirectoryOf(const std::string& path)
{
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

constexpr const char* kNotARegularFile = "not a regular file";

FileResult TooLarge(std::size_t limit)
{
    return FileResult::cannotOpen("larger than " + std::to_string(limit) + " bytes, the most such a file holds");
}

// The reason a file that is there cannot be taken as a document file: a
// folder, a FIFO, a device or a socket. Empty for a regular file.
std::string NotRegular(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    return S_ISDIR(mode) ? SystemError(EISDIR) : kNotARegularFile;
}

// The file a path names once its symbolic links are followed; the path
// itself when it names nothing yet. Fails (with the errno) on a loop.
bool FollowLinks(std::string& path, int& error)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) {
            error = errno;
            return false;
        }
        target.resize(static_cast<std::size_t>(n));
        path = target.starts_with('/') ? target : DirectoryOf(path) + "/" + target;
    }
    error = ELOOP;
    return false;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size, int& error)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(std::string path) : path_(std::move(path))
{
    // A file-size limit makes a long write fail with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Through a symbolic link the link stays and the file it names is replaced.
    int error = 0;
    if (!FollowLinks(path_, error)) {
        fail(error);
        return;
    }
    struct stat target {};
    if (::stat(path_.c_str(), &target) == 0) {
        if (std::string reason = NotRegular(target.st_mode); !reason.empty()) {
            error_ = std::move(reason);
            return;
        }
    }
    temporary_ = path_ + ".XXXXXX";
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ < 0) {
        fail(errno);
        temporary_.clear();
        return;
    }
    // Keep the permissions of the file being replaced; a new file gets the usual ones.
    struct stat existing {};
    mode_t mode = 0;
    if (::stat(path_.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd_, mode) != 0)
        fail(errno);
}

void AtomicFileWriter::fail(int code)
{
    if (!ok())
        return;
    errorCode_ = code;
    error_ = SystemError(code);
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (!committed_)
        discard();
}

bool AtomicFileWriter::write(std::span<const std::uint8_t> bytes)
{
    if (!ok() || fd_ < 0)
        return false;
    int error = 0;
    if (!WriteAll(fd_, bytes.data(), bytes.size(), error)) {
        fail(error);
        return false;
    }
    return true;
}

bool AtomicFileWriter::write(std::string_view text)
{
    return write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

FileResult AtomicFileWriter::commit()
{
    if (ok() && fd_ >= 0 && ::fsync(fd_) != 0)
        fail(errno);
    if (fd_ >= 0) {
        if (::close(fd_) != 0)
            fail(errno);
        fd_ = -1;
    }
    if (ok() && ::rename(temporary_.c_str(), path_.c_str()) != 0)
        fail(errno);
    if (!ok()) {
        discard();
        return FileResult::cannotSave(error_);
    }
    committed_ = true;
    const int dir = ::open(DirectoryOf(path_).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir); // the rename is durable once the directory is; a failure here loses nothing
        ::close(dir);
    }
    return {};
}

void AtomicFileWriter::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty() && !committed_) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    if (ok() && !committed_)
        error_ = "discarded";
}

FileResult WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes)
{
    AtomicFileWriter writer(path);
    (void)writer.write(bytes); // a failed write shows at the commit
    return writer.commit();
}

FileResult WriteFileAtomic(const std::string& path, std::string_view text)
{
    AtomicFileWriter writer(path);
    (void)writer.write(text); // a failed write shows at the commit
    return writer.commit();
}

FileResult ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::size_t limit)
{
    // Not blocking on a FIFO: it is refused below like any file that is not regular.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return FileResult::cannotOpen(SystemError(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return FileResult::cannotOpen(SystemError(error));
    }
    if (std::string reason = NotRegular(info.st_mode); !reason.empty()) {
        ::close(fd);
        return FileResult::cannotOpen(reason);
    }
    if (static_cast<std::uint64_t>(info.st_size) > limit) {
        ::close(fd);
        return TooLarge(limit);
    }
    bytes.clear();
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int error = errno;
            ::close(fd);
            return FileResult::cannotOpen(SystemError(error));
        }
        if (n == 0)
            break;
        if (bytes.size() + static_cast<std::size_t>(n) > limit) { // grew while being read
            ::close(fd);
            return TooLarge(limit);
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return {};
}

} // namespace corvane
