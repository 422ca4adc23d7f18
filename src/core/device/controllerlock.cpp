/*
 * Keeps writers to one controller apart with an exclusive flock on a per-controller file in the
 * state folder. ControllerAddressOf and its TCP and serial helpers turn the document's link into a
 * display text and a file-name key. lock() opens that file and retries a nonblocking flock until
 * it gets it, the wait runs out or the cancel check says stop, then writes a key=value record
 * naming the holder. A writer kept out, and Holder(), read that record back into a
 * ControllerLockHolder, whose describe() builds the line shown. unlock() empties the record before
 * closing the file, which drops the lock; the destructor and move-assignment release through it.
 */
#include "device/controllerlock.h"

#include "common/cformat.h"
#include "common/ipv4.h"
#include "common/settings.h"
#include "common/statefolder.h"
#include "common/visibletext.h"
#include "configdoc/corvanedoc.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <utility>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {
namespace {

// The longest holder record read back; a real one is a few hundred bytes.
constexpr std::size_t kLongestRecord = 4096;
// A holder locks before it writes its record: a reader finding it empty
// looks again this many times, kRecordPoll apart.
constexpr int kRecordLooks = 10;
// Covers the gap between a holder's flock and the write of its record.
constexpr std::chrono::milliseconds kRecordPoll{10};

// A file name part for any text: letters, digits, '.', '_' and '-' as they
// are, every other byte as %HH, so that different texts give different names.
std::string FileNamePart(std::string_view text)
{
    // "/dev/ttyUSB0" becomes "%2Fdev%2FttyUSB0"; '%' itself is escaped too, so no two texts
    // collide.
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
            c == '-')
            out += c;
        else
            out += CFormat("%%%02X", byte);
    }
    return out;
}

std::string UserName()
{
    // The password-database name of the effective user, else USER, else the numeric uid as text.
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return pw->pw_name;
    if (std::string user = EnvironmentValue("USER"); !user.empty())
        return user;
    return std::to_string(::geteuid());
}

std::string HostName()
{
    // One byte more than gethostname is allowed to fill, all zeroed, so the name stays terminated
    // even when cut; failure gives an empty name.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

// One line of the record: no line break may end it early.
std::string RecordValue(std::string_view text)
{
    std::string out(text);
    // A line break inside a value would start a new key=value line when the record is parsed back.
    std::replace_if(out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return out;
}

std::string Record(const ControllerWriter& writer)
{
    return "program=" + RecordValue(writer.program) + "\ncommand=" + RecordValue(writer.command) +
           "\npid=" + std::to_string(::getpid()) + "\nuser=" + RecordValue(UserName()) +
           "\nhost=" + RecordValue(HostName()) + "\nsince=" + std::to_string(std::time(nullptr)) + "\n";
}

std::optional<ControllerLockHolder> ParseRecord(std::string_view text)
{
    ControllerLockHolder holder;
    bool any = false;
    while (!text.empty()) {
        // A last line without a newline runs to the end of the text.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        // min keeps the step from passing the end when there is no newline.
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::size_t equals = line.find('=');
        // Lines without '=' are skipped; the split is at the first '=', so a value may hold more.
        if (equals == std::string_view::npos)
            continue;
        const std::string_view name = line.substr(0, equals);
        const std::string value(line.substr(equals + 1));
        if (name == "program")
            holder.program = value;
        else if (name == "command")
            holder.command = value;
        else if (name == "pid")
            holder.pid = std::atoll(value.c_str());
        else if (name == "user")
            holder.user = value;
        else if (name == "host")
            holder.host = value;
        else if (name == "since")
            holder.since = std::atoll(value.c_str());
        else
            continue;
        any = true;
    }
    // None when no known field was found, as for an empty file or a holder that has not yet
    // written.
    if (!any)
        return std::nullopt;
    return holder;
}

// The record in the open lock file; none while it is empty.
std::optional<ControllerLockHolder> ReadRecord(int fd)
{
    std::string text(kLongestRecord, '\0');
    // pread at offset 0 leaves the file offset alone; a longer record is cut at kLongestRecord
    // bytes.
    const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
    // An empty file or a read error gives no record.
    if (n <= 0)
        return std::nullopt;
    text.resize(static_cast<std::size_t>(n));
    return ParseRecord(text);
}

std::string LockPath(const std::string& folder, const ControllerAddress& controller)
{
    // The key is the file name; serial keys have '/' escaped, so each names one file in the
    // folder.
    return folder + "/" + controller.key + ".lock";
}

ControllerLockResult NotHeld(ControllerLockStatus status, std::string message)
{
    return {status, std::move(message), std::nullopt};
}

std::string CannotLock(const ControllerAddress& controller, const std::string& reason)
{
    return "Cannot lock the controller " + controller.text + " against other writers (" + reason +
           "); nothing was written.";
}

} // namespace

ControllerAddress TcpControllerAddress(std::uint32_t ip, std::uint16_t port)
{
    const std::string host = DottedQuad(ip);
    return {CFormat("%s:%u", host.c_str(), static_cast<unsigned>(port)),
            CFormat("tcp-%s-%u", host.c_str(), static_cast<unsigned>(port))};
}

ControllerAddress SerialControllerAddress(const std::string& devicePath, int address)
{
    std::string device = devicePath;
    char resolved[PATH_MAX];
    // realpath fails for a path that does not exist; the name is then kept as given.
    if (::realpath(devicePath.c_str(), resolved))
        device = resolved;
    // For /dev/ttyUSB0 and address 5 the key is "serial-%2Fdev%2FttyUSB0-5".
    return {CFormat("%s address %d", device.c_str(), address),
            "serial-" + FileNamePart(device) + CFormat("-%d", address)};
}

ControllerAddress ControllerAddressOf(const CCorvaneDoc& doc, const Settings& settings,
                                      const LinkOverrides& overrides)
{
    if (doc.commPort == 0)
        return TcpControllerAddress(doc.controllerAddress, TcpPortOf(settings, overrides));
    // The same fallbacks OpenConnection uses, so the lock names the controller the link reaches.
    return SerialControllerAddress(overrides.devicePath.value_or(settings.devicePath(doc.commPort)),
                                   overrides.frameAddress.value_or(static_cast<int>(doc.controllerAddress & 0xFF)));
}

std::string ControllerLockHolder::describe() const
{
    // Record fields come from another process's file and pass through VisibleText before being
    // shown.
    std::string text = VisibleText(program.empty() ? std::string("a program") : program);
    if (!command.empty())
        text += " " + VisibleText(command);
    std::string who = CFormat("pid %lld", pid);
    // User and host are added only when they differ from this process's own.
    if (!user.empty() && user != UserName())
        who += ", user " + VisibleText(user);
    if (!host.empty() && host != HostName())
        who += ", host " + VisibleText(host);
    text += " (" + who + ")";
    // A since of 0, missing or unparsable, omits the time.
    if (since > 0) {
        const std::time_t at = static_cast<std::time_t>(since);
        const std::time_t now = std::time(nullptr);
        std::tm then{}, today{};
        localtime_r(&at, &then);
        localtime_r(&now, &today);
        // The same day in local time means the same year and day of the year.
        const bool sameDay = then.tm_year == today.tm_year && then.tm_yday == today.tm_yday;
        char stamp[32];
        std::strftime(stamp, sizeof stamp, sameDay ? "%H:%M:%S" : "%Y-%m-%d %H:%M:%S", &then);
        text += std::string(" since ") + stamp;
    }
    return text;
}

// The moved-from object gets -1, so its destructor releases nothing.
ControllerLock::ControllerLock(ControllerLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ControllerLock& ControllerLock::operator=(ControllerLock&& other) noexcept
{
    if (this != &other) {
        // Any lock this object holds is released before it takes the other's.
        unlock();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

std::string ControllerLock::LocksFolder()
{
    return StateFolder("locks");
}

ControllerLockResult ControllerLock::lock(const ControllerAddress& controller, const ControllerWriter& writer,
                                          std::chrono::milliseconds wait, const std::function<bool()>& cancelled)
{
    unlock();
    const std::string folder = LocksFolder();
    if (folder.empty())
        return NotHeld(ControllerLockStatus::Failed,
                       CannotLock(controller, "no folder for locks: neither XDG_STATE_HOME nor HOME is set"));
    // MakeFolders returns an errno value, zero on success.
    if (const int error = MakeFolders(folder))
        return NotHeld(ControllerLockStatus::Failed, CannotLock(controller, folder + ": " + std::strerror(error)));
    const std::string path = LockPath(folder, controller);
    // O_NOFOLLOW: a planted link does not make or truncate a file elsewhere;
    // O_NONBLOCK: a FIFO put there does not block the open.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return NotHeld(ControllerLockStatus::Failed, CannotLock(controller, path + ": " + std::strerror(errno)));
    struct stat info {};
    // Directories, devices and FIFOs, which O_NONBLOCK let open, are rejected here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return NotHeld(ControllerLockStatus::Failed, CannotLock(controller, path + " is not a regular file"));
    }
    using Clock = std::chrono::steady_clock;
    // A zero wait puts the deadline at the start, so the first refused try ends the loop.
    const Clock::time_point deadline = Clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        const int error = errno;
        // An interrupted call is retried at once.
        if (error == EINTR)
            continue;
        // Any error other than would-block is a failure, not a wait.
        if (error != EWOULDBLOCK) {
            ::close(fd);
            return NotHeld(ControllerLockStatus::Failed, CannotLock(controller, path + ": " + std::strerror(error)));
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            // Up to ten reads 10 ms apart, about 90 ms, give a holder that has just locked time to
            // write its record.
            std::optional<ControllerLockHolder> holder = ReadRecord(fd);
            for (int look = 1; !holder && look < kRecordLooks; ++look) {
                std::this_thread::sleep_for(kRecordPoll);
                holder = ReadRecord(fd);
            }
            ::close(fd);
            std::string message = "Another writer holds the controller " + controller.text;
            if (holder)
                message += ": " + holder->describe();
            return {ControllerLockStatus::InUse, message + "; nothing was written.", std::move(holder)};
        }
        // Checked after the deadline test, so a zero wait never asks it.
        if (cancelled && cancelled()) {
            ::close(fd);
            return NotHeld(ControllerLockStatus::Cancelled,
                           "Cancelled while waiting for the controller " + controller.text + "; nothing was written.");
        }
        // The sleep never passes the deadline: with 30 ms left it sleeps 30 ms, not 50.
        std::this_thread::sleep_for(std::min<Clock::duration>(kPollInterval, deadline - now));
    }
    // A record that cannot be written leaves the lock as good: only the
    // refusals of other writers say less.
    const std::string record = Record(writer);
    // Truncating first keeps a shorter record from leaving the tail of a longer earlier one.
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, record.data(), record.size(), 0);
    // fd_ is set only on success; the default result says Held.
    fd_ = fd;
    return {};
}

void ControllerLock::unlock()
{
    if (fd_ < 0)
        return;
    // The record goes first: a file that names nobody while it is free.
    (void)!::ftruncate(fd_, 0);
    ::close(fd_);
    // Closing the descriptor released the flock; -1 marks the object free.
    fd_ = -1;
}

std::optional<ControllerLockHolder> ControllerLock::Holder(const ControllerAddress& controller)
{
    const std::string folder = LocksFolder();
    if (folder.empty())
        return std::nullopt;
    // Opening read-only never creates the file; a missing file means no holder.
    const int fd = ::open(LockPath(folder, controller).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::optional<ControllerLockHolder> holder;
    // A shared lock is refused only while a writer holds the file; a record
    // left by a writer that was killed names nobody.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        holder = ReadRecord(fd);
    ::close(fd);
    return holder;
}

} // namespace corvane
