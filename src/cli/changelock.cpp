/*
 * Turns --wait into a wait time and takes the two locks a changing command needs: a file lock held
 * from load to save, and a controller lock held for writing. Both read --wait through Wait;
 * LockForChange falls back to kDefaultWaitSeconds when it is absent, and LockController falls back
 * to zero. Each maps the lock's status to a Checked, passing on success and otherwise refusing
 * with the line to print.
 */
#include "changelock.h"

#include "clidoc.h"
#include "interrupt.h"

#include "common/cformat.h"
#include "common/numbertext.h"
#include "device/connection.h"

#include <chrono>
#include <cmath>

namespace corvane::cli {
namespace {

// A day: longer waits are more likely a typing mistake than a plan.
constexpr double kLongestWaitSeconds = 86400;

TypedValue<double> Wait(const ParsedArgs& a)
{
    // The value is bounded to 0..kLongestWaitSeconds, and anything else is reported as the problem
    // that WaitProblem returns.
    return a.number(kWaitOption, 0, kLongestWaitSeconds, "a number of seconds from 0 to 86400");
}

// --wait, or `fallback` seconds when it is not given.
std::chrono::milliseconds WaitOf(const ParsedArgs& a, double fallback = kDefaultWaitSeconds)
{
    const TypedValue<double> wait = Wait(a);
    // A bad --wait waits zero rather than the fallback. For example, --wait 2.5 gives 2500 ms, and
    // no --wait with the default gives 10000 ms.
    const double seconds = wait.ok() ? wait.value.value_or(fallback) : 0;
    return std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000)));
}

} // namespace

std::string WaitProblem(const ParsedArgs& a)
{
    return Wait(a).problem;
}

Checked LockForChange(const ParsedArgs& a, const std::string& path, FileLock& lock)
{
    const FileLockResult locked = lock.lock(path, WaitOf(a), StopRequested);
    switch (locked.status) {
    case FileLockStatus::Held:
    // A folder that cannot hold the lock file passes unlocked, and the later load or save reports
    // its own error.
    case FileLockStatus::Unavailable: return Checked::pass();
    case FileLockStatus::InUse:
        return Checked::refuse(path +
                               " is in use by another program; try again when it is done, or give --wait SECONDS.");
    case FileLockStatus::Cancelled:
        return Checked::refuse("Cancelled while waiting for " + path + "; it was not changed.");
    case FileLockStatus::NotAFile:
        return Checked::refuse(path + " is " + locked.detail + ", not a regular file; it was not changed.");
    // Failed leaves the switch and gets the refusal after it, which carries the system's detail.
    case FileLockStatus::Failed: break;
    }
    return Checked::refuse("Cannot lock " + path + " against other programs (" + locked.detail +
                           "); it was not changed.");
}

Checked LockController(const ParsedArgs& a, const CCorvaneDoc& doc, const ControllerLink& link,
                       const std::string& command, ControllerLock& lock)
{
    const std::chrono::milliseconds wait = WaitOf(a, 0);
    const ControllerLockResult locked = lock.lock(ControllerAddressOf(doc, link.settings(), link.overrides),
                                                  {"corvane-cli", command}, wait, StopRequested);
    if (locked.held())
        return Checked::pass();
    if (locked.status != ControllerLockStatus::InUse)
        return Checked::refuse(locked.message);
    // With no wait given, the refusal suggests --wait. Otherwise it quotes the option as typed, so
    // "--wait 5" ends with "after waiting 5 s".
    if (wait.count() == 0)
        return Checked::refuse(locked.message + " Give --wait SECONDS to wait for it.");
    return Checked::refuse(locked.message + CFormat(" It was still held after waiting %s s.",
                                                    a.value(kWaitOption).value_or("").c_str()));
}

} // namespace corvane::cli
