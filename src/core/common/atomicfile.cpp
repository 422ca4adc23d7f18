#include "common/atomicfile.h"

#include <cerrno>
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

FileResult ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return FileResult::cannotOpen(SystemError(errno));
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
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return {};
}

} // namespace corvane
