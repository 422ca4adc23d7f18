#pragma once
// An exclusive lock that programs changing the same document file take in
// turn: one loads, changes and saves while the others wait.
//
// The atomic writer replaces a document by renaming a new file over it, so a
// lock on the document's own inode would not keep a second writer out (it may
// hold the replaced inode). The lock is taken on a companion file beside the
// document instead, ".NAME.lock" in the document's folder (after following
// symbolic links, as the writer does). The companion is created when absent
// and left in place: removing it would let a waiting program lock the removed
// inode while a newcomer locks a fresh one, and an empty hidden file costs
// nothing.

#include <chrono>
#include <functional>
#include <string>

namespace corvane {

enum class FileLockStatus {
    Held,        // the lock is this object's
    InUse,       // another program held it until the wait ran out
    Cancelled,   // the caller's cancel check said stop while waiting
    Unavailable, // the folder takes no lock file (read-only, missing) or the file system no locks
    Failed,      // the lock file could not be used (not a regular file, too many open files, ...)
    NotAFile,    // the document path names a device, FIFO, folder or socket: no lock file is made beside it
};

struct [[nodiscard]] FileLockResult {
    FileLockStatus status = FileLockStatus::Held;
    std::string detail; // the system's reason for Unavailable and Failed; for NotAFile what the path names ("a device")

    bool held() const { return status == FileLockStatus::Held; }
};

class FileLock {
public:
    // How often a waiting lock looks again.
    static constexpr std::chrono::milliseconds kPollInterval{20};

    FileLock() = default;
    ~FileLock() { unlock(); }
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Locks the companion of `documentPath`, trying again until `wait` has
    // passed (zero: one try). A path that names something other than a
    // regular file (after its links) is refused before anything is made. `cancelled`, when given, is asked between tries.
    // An object that holds a lock already releases it first.
    FileLockResult lock(const std::string& documentPath, std::chrono::milliseconds wait,
                        const std::function<bool()>& cancelled = {});
    void unlock();
    bool held() const { return fd_ >= 0; }

    // ".NAME.lock" beside the file `documentPath` names.
    static std::string LockPathFor(const std::string& documentPath);

private:
    int fd_ = -1;
};

} // namespace corvane
