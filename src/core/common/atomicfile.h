#pragma once
// The one way this program writes a file. Bytes go to a temporary file beside
// the target, which is flushed to disk and only then renamed over the target,
// so a failed or interrupted write never damages the file that was there.

#include "common/fileresult.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The writer follows symbolic links (the link stays; the file it names is
// replaced), keeps the replaced file's permission bits, refuses a target that
// is not a regular file without touching anything, and ignores SIGXFSZ so that
// a file-size limit is an ordinary write failure.
//
// A file written piece by piece. Nothing reaches the target until commit()
// succeeds; a writer destroyed without a successful commit removes its
// temporary file and leaves the target as it was.
class AtomicFileWriter {
public:
    // Creates the temporary file; see ok() and error().
    explicit AtomicFileWriter(std::string path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // False once anything failed; the first failure's reason stays in error().
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // The errno of the first failure; 0 when none came from the system.
    int errorCode() const { return errorCode_; }
    const std::string& path() const { return path_; }
    const std::string& temporaryPath() const { return temporary_; }

    // Appends bytes; false (and nothing more is written) after a failure.
    bool write(std::span<const std::uint8_t> bytes);
    bool write(std::string_view text);

    // Flushes to disk and renames over the target. Fails (CannotSave, with the
    // reason of the first failure) when any step failed.
    FileResult commit();
    // Removes the temporary file; the target stays as it was.
    void discard();

private:
    std::string path_;
    std::string temporary_;
    std::string error_;
    int errorCode_ = 0;
    int fd_ = -1;
    bool committed_ = false;

    void fail(int code);
};

// The whole file in one writer; CannotSave ("Failed to save document.") on failure.
FileResult WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes);
FileResult WriteFileAtomic(const std::string& path, std::string_view text);
// The most any file this program reads may hold, unless its reader names less.
inline constexpr std::size_t kLargestReadFile = 64u << 20;

// Reads a whole file; CannotOpen ("Failed to open document.") on failure, and
// at once, before anything is read, for what is not a regular file (a folder,
// FIFO, device or socket) or holds more than `limit` bytes.
FileResult ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                         std::size_t limit = kLargestReadFile);

} // namespace corvane
