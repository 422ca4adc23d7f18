#pragma once
// The subcommands of corvane-cli.

#include "common/outcome.h"

#include <span>
#include <string>
#include <string_view>

namespace corvane::cli {

struct Command {
    std::string_view name;
    std::string_view synopsis; // the usage line after "corvane-cli "
    std::string_view summary;  // one line for the command list
    std::string_view help;     // the text of "--help"
    int (*run)(std::span<const std::string> args);
};

std::span<const Command> Commands();

// The command called `name` in `table`. Every caller names a command of its own
// table, so a missing name is a programming error: it is reported on stderr and
// the program aborts.
const Command& CommandIn(std::span<const Command> table, std::string_view name);

// Exit codes; diff uses 0, 1 and 2 for equal, different and failed.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
// The exit code of a usage error, for commands whose 1 means "refused" or "not found".
inline constexpr int kExitUsage = 2;
inline constexpr int kDiffDifferent = 1;
inline constexpr int kDiffFailure = 2;

// The exit code of an operation's outcome: 0 when it completed, 1 otherwise.
// Every command that runs a core operation decides its exit code here.
inline int ExitCode(const Outcome& outcome) { return outcome.completed() ? kExitOk : kExitFailure; }

} // namespace corvane::cli
