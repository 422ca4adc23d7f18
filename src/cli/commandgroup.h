#pragma once
// What the document command groups (equations, report, display, translation,
// ...) share: their output and error lines, the "-o" spelling, and the
// dispatch of "GROUP SUBCOMMAND ..." with its help.

#include "changelock.h"
#include "command.h"

#include "common/checked.h"
#include "configdoc/datafile.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::cli {

// Control characters of a text as \xNN, so that a listed line stays one line
// of tab-separated fields.
std::string Listed(std::string_view text);

// "corvane-cli NAME: PROBLEM. Usage: corvane-cli SYNOPSIS" on stderr; exit 2.
int UsageError(const Command& command, const std::string& problem);

// "MESSAGE PATH[: detail]".
std::string FileError(const FileResult& result, const std::string& path);

// A failed load, save or read of `path` refused with its FileError.
Checked CheckedFile(const FileResult& result, const std::string& path);

// The usage problem of a command without its required -o.
inline constexpr const char* kOutputRequired = "-o FILE is required";

// The output file a command needs, into `output`. Returns the exit code
// (after the usage line) when it was not given.
std::optional<int> RequiredOutput(const Command& command, const ParsedArgs& parsed, std::string& output);

// -o FILE: where a command writes its result.
inline constexpr Option kOutputOption{"output", "FILE", OptionType::File, {}, "o"};

// The options of "INPUT -o FILE"; a command whose FILE is a document it
// replaces locks it for the save and joins kWaitSet.
inline constexpr Option kOutputOptions[] = {kOutputOption};

// A text result: on stdout, or with -o written to that file whole (under its
// lock, the command's options including kWaitOption). Returns the exit code.
int PrintOrWriteOutput(const ParsedArgs& parsed, const std::string& text);

// A command group: "GROUP --help" lists the subcommands; "GROUP SUB ..." runs
// one.
struct CommandGroup {
    const Command& group;
    std::span<const Command> subcommands;
    std::string_view groupHelpTail = {};
};
int RunCommandGroup(const CommandGroup& group, std::span<const std::string> args);

} // namespace corvane::cli
