#pragma once
// One writer per controller. A program that writes to a controller (values,
// controller files, firmware) holds a lock named by the controller's address
// for the whole write, so that two writers never interleave their writes on
// one controller. Reads take no lock.
//
// The lock is an flock on a file in the user's state folder
// ($XDG_STATE_HOME/corvane/locks, else ~/.local/state/corvane/locks): the
// system drops it when the holder's process ends, however it ends. The holder
// writes who it is into the file, so that a writer kept out can say who
// writes. Two objects of one process exclude each other as two processes do.

#include "device/connection.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace corvane {

class CCorvaneDoc;
class Settings;

// A controller as people read it ("127.0.0.1:7734", "/dev/ttyUSB0 address 5")
// and as its lock file is named ("tcp-127.0.0.1-7734").
struct ControllerAddress {
    std::string text;
    std::string key;
};

ControllerAddress TcpControllerAddress(std::uint32_t ip, std::uint16_t port);
// The device path is taken with its symbolic links followed when it exists,
// so that two names of one port name one controller.
ControllerAddress SerialControllerAddress(const std::string& devicePath, int address);

// The controller the document's link reaches: its IP address and the TCP
// port, or the serial device of its COM port and the frame address, after
// the settings and the overrides.
ControllerAddress ControllerAddressOf(const CCorvaneDoc& doc, const Settings& settings,
                                      const LinkOverrides& overrides = {});

// Who holds a controller lock, as its file says.
struct ControllerLockHolder {
    std::string program; // "corvane-cli", "corvane"
    std::string command; // "apply", "Dump All"
    long long pid = 0;
    std::string user;
    std::string host;
    std::int64_t since = 0; // seconds since the epoch

    // "corvane-cli apply (pid 4242) since 17:40:05": the date too when not
    // today, the user and host when they are not this process's.
    std::string describe() const;
};

// The writer a lock names in its file.
struct ControllerWriter {
    std::string program;
    std::string command;
};

enum class ControllerLockStatus {
    Held,      // the lock is this object's
    InUse,     // another writer held it until the wait ran out
    Cancelled, // the cancel check said stop while waiting
    Failed,    // the lock could not be taken (no state folder, a file that is not a regular file, ...)
};

struct [[nodiscard]] ControllerLockResult {
    ControllerLockStatus status = ControllerLockStatus::Held;
    // The line to show when not held, ending "; nothing was written.":
    // "Another writer holds the controller 127.0.0.1:7734: corvane-cli apply
    // (pid 4242) since 17:40:05; nothing was written."
    std::string message;
    std::optional<ControllerLockHolder> holder; // InUse, when the holder had said who it is

    bool held() const { return status == ControllerLockStatus::Held; }
};

class ControllerLock {
public:
    // How often a waiting lock looks again.
    static constexpr std::chrono::milliseconds kPollInterval{50};

    ControllerLock() = default;
    ~ControllerLock() { unlock(); }
    ControllerLock(ControllerLock&& other) noexcept;
    ControllerLock& operator=(ControllerLock&& other) noexcept;
    ControllerLock(const ControllerLock&) = delete;
    ControllerLock& operator=(const ControllerLock&) = delete;

    // Locks `controller` for `writer`, trying again until `wait` has passed
    // (zero: one try). `cancelled`, when given, is asked between tries. An
    // object that holds a lock already releases it first.
    ControllerLockResult lock(const ControllerAddress& controller, const ControllerWriter& writer,
                              std::chrono::milliseconds wait = {}, const std::function<bool()>& cancelled = {});
    void unlock();
    bool held() const { return fd_ >= 0; }

    // The folder of the lock files; empty when neither XDG_STATE_HOME (an
    // absolute path) nor HOME names one.
    static std::string LocksFolder();
    // Who holds the lock of `controller` now; none when nobody does or the
    // holder has not said.
    static std::optional<ControllerLockHolder> Holder(const ControllerAddress& controller);

private:
    int fd_ = -1;
};

} // namespace corvane
