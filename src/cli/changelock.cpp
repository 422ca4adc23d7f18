#include "changelock.h"

#include "clidoc.h"
#include "interrupt.h"

#include "common/numbertext.h"

#include <chrono>
#include <cmath>

namespace corvane::cli {
namespace {

// A day: longer waits are more likely a typing mistake than a plan.
constexpr double kLongestWaitSeconds = 86400;

std::chrono::milliseconds WaitOf(const ParsedArgs& a)
{
    const auto text = a.value(kWaitOption.name);
    const double seconds =
        text ? ParseDecimal(*text, 0, kLongestWaitSeconds).number().value_or(0) : double(kDefaultWaitSeconds);
    return std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000)));
}

} // namespace

const char* const kWaitHelp =
    "  --wait SECONDS  while another program changes the file, wait at most this long\n"
    "                  for it (default 10; 0: do not wait), then give up with exit 1\n";

std::string WaitProblem(const ParsedArgs& a)
{
    const auto text = a.value(kWaitOption.name);
    if (!text || ParseDecimal(*text, 0, kLongestWaitSeconds).ok())
        return {};
    return "--wait takes a number of seconds from 0 to 86400, not \"" + *text + "\"";
}

Checked LockForChange(const ParsedArgs& a, const std::string& path, FileLock& lock)
{
    const FileLockResult locked = lock.lock(path, WaitOf(a), StopRequested);
    switch (locked.status) {
    case FileLockStatus::Held:
    case FileLockStatus::Unavailable: return Checked::pass();
    case FileLockStatus::InUse:
        return Checked::refuse(path +
                               " is in use by another program; try again when it is done, or give --wait SECONDS.");
    case FileLockStatus::Cancelled:
        return Checked::refuse("Cancelled while waiting for " + path + "; it was not changed.");
    case FileLockStatus::Failed: break;
    }
    return Checked::refuse("Cannot lock " + path + " against other programs (" + locked.detail +
                           "); it was not changed.");
}

Checked LockAndLoadForRewrite(const ParsedArgs& a, const std::string& path, CCorvaneDoc& doc, FileLock& lock)
{
    if (Checked locked = LockForChange(a, path, lock); !locked.ok())
        return locked;
    return LoadFileForRewrite(path, doc);
}

} // namespace corvane::cli
