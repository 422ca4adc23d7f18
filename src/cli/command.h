#pragma once
// A command of corvane-cli: its name, usage line, help and options, and
// what its run begins with; the exit codes.

#include "args.h"

#include "common/outcome.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::cli {

struct Command {
    std::string_view name;
    std::string_view synopsis; // the usage line after "corvane-cli "
    std::string_view summary;  // one line for the command list
    std::string_view help;     // the text of "--help" before its option lines
    int (*run)(std::span<const std::string> args);
    // The options it declares, in the order of their help lines, and the
    // shared sets it joins, whose paragraphs follow.
    std::span<const Option> options = {};
    std::span<const OptionSet* const> sets = {};
    std::size_t optionColumn = 0; // where the help of its option lines begins; 0: after the widest
    std::string_view helpEnd = {}; // the text of "--help" after the option paragraphs
    std::span<const Command> subcommands = {}; // a group's: "equations add", ...
};

// Parses a command's arguments by the options it declares. After --help
// prints CommandHelp on stdout; after a bad argument prints one line on
// stderr. Returns the exit code when the command is to stop here: 0 after
// --help, kExitUsage for a bad argument or the wrong number of positionals.
std::optional<int> BeginCommand(const Command& command, std::span<const std::string> args, std::size_t minPositional,
                                std::size_t maxPositional, ParsedArgs& parsed);

// Every option a command takes: its own, then those of its sets.
std::vector<Option> CommandOptions(const Command& command);

// The text of "COMMAND --help": the usage line, the command's text, its
// option lines and the paragraphs of its sets.
std::string CommandHelp(const Command& command);

// The command called `name` in `table`. Every caller names a command of its own
// table, so a missing name is a programming error: it is reported on stderr and
// the program aborts.
const Command& CommandIn(std::span<const Command> table, std::string_view name);

// Exit codes: 0 done, 1 refused or failed, 2 a usage error; diff uses 0, 1
// and 2 for equal, different and failed.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitExceptions = 3; // completed, but some codes did not move
inline constexpr int kDiffDifferent = 1;
inline constexpr int kDiffFailure = 2;

// The exit code of an operation's outcome: 0 when it completed, 1 otherwise.
// Every command that runs a core operation decides its exit code here.
inline int ExitCode(const Outcome& outcome) { return outcome.completed() ? kExitOk : kExitFailure; }

// The message on stderr (unless it was the last line said); returns `exit`.
int Fail(const std::string& message, int exit = kExitFailure);

} // namespace corvane::cli
