#pragma once
// The lock a command holds on a file it changes in place, from before it loads
// the file to after it saves it, so that programs changing the same file take
// turns instead of saving over each other's change. A command that finds the
// file locked waits for --wait SECONDS (default 10), then gives up.
//
// The lock a command holds on the controller it writes to, from before the
// first contact to its end: one writer per controller. A command that finds
// the controller locked waits for the same --wait SECONDS (default 0), then
// gives up.

#include "args.h"

#include "common/checked.h"
#include "common/filelock.h"
#include "device/controllerlock.h"

#include <string>

namespace corvane {
class CCorvaneDoc;
class ControllerLink;
} // namespace corvane

namespace corvane::cli {

inline constexpr Option kWaitOption{"wait", "SECONDS", OptionType::Number,
                                    "while another program changes the file or writes to the\n"
                                    "controller, wait at most this long for it, then give up with\n"
                                    "exit 1 (0: do not wait; default 10 for a file, 0 for the\n"
                                    "controller)"};
inline constexpr Option kWaitOptions[] = {kWaitOption};
inline constexpr OptionSet kWaitSet{kWaitOptions};
inline constexpr int kDefaultWaitSeconds = 10;

// The usage problem of a bad --wait; empty when it is good or not given.
std::string WaitProblem(const ParsedArgs& a);

// Locks `path` for the command's change, waiting as --wait says (Ctrl+C stops
// the wait). Refused with the line to show when another program keeps it:
// "PATH is in use by another program; try again when it is done, or give
// --wait SECONDS." A folder that cannot hold the lock file passes unlocked:
// no program can save there, and the load or save gives its own error.
Checked LockForChange(const ParsedArgs& a, const std::string& path, FileLock& lock);


// Locks the controller the document's link reaches for the write of
// `command`, waiting as --wait says (no wait when not given; Ctrl+C stops the
// wait). Refused with the line to show when another writer holds it:
// "Another writer holds the controller 127.0.0.1:7734: corvane-cli apply (pid
// 4242) since 17:40:05; nothing was written. Give --wait SECONDS to wait for it."
Checked LockController(const ParsedArgs& a, const CCorvaneDoc& doc, const ControllerLink& link,
                       const std::string& command, ControllerLock& lock);

} // namespace corvane::cli
