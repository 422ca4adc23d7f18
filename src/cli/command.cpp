/*
 * Starts each command's run, builds its help and finds commands by name. BeginCommand parses the
 * arguments and stops with exit 0 after --help, or with exit 2 and one usage line for the first
 * problem it finds. The checks run in order: the parse error, then --wait, then the number of
 * positionals. CommandOptions and CommandHelp both take the command's own options first, then
 * those of each set in order.
 */
#include "command.h"

#include "changelock.h"
#include "clidoc.h"

#include <algorithm>
#include <cstdlib>

namespace corvane::cli {

std::optional<int> BeginCommand(const Command& command, std::span<const std::string> args, std::size_t minPositional,
                                std::size_t maxPositional, ParsedArgs& parsed)
{
    parsed = ParseArgs(args, CommandOptions(command));
    if (parsed.help) {
        PrintOut(CommandHelp(command));
        return kExitOk;
    }
    std::string problem = parsed.error;
    // With no --wait given, WaitProblem is empty, so this check also runs for commands that take
    // no --wait.
    if (problem.empty())
        problem = WaitProblem(parsed);
    // For example, minPositional 1 with no positional prints "corvane-cli NAME: missing arguments.
    // Usage: corvane-cli SYNOPSIS".
    if (problem.empty() && parsed.positional.size() < minPositional)
        problem = "missing arguments";
    if (problem.empty() && parsed.positional.size() > maxPositional)
        problem = "too many arguments";
    if (problem.empty())
        return std::nullopt;
    PrintError("corvane-cli " + std::string(command.name) + ": " + problem + ". Usage: corvane-cli " +
               std::string(command.synopsis));
    return kExitUsage;
}

std::vector<Option> CommandOptions(const Command& command)
{
    std::vector<Option> options(command.options.begin(), command.options.end());
    for (const OptionSet* set : command.sets)
        options.insert(options.end(), set->options.begin(), set->options.end());
    return options;
}

std::string CommandHelp(const Command& command)
{
    std::string text = "Usage: corvane-cli " + std::string(command.synopsis) + "\n\n" + std::string(command.help) +
                       OptionLines(command.options, command.optionColumn);
    for (const OptionSet* set : command.sets)
        text += SetHelp(*set);
    return text + std::string(command.helpEnd);
}

const Command& CommandIn(std::span<const Command> table, std::string_view name)
{
    for (const Command& c : table)
        if (c.name == name)
            return c;
    PrintError("corvane-cli: internal error: no command named \"" + std::string(name) + "\".");
    // The program aborts rather than return a reference it does not have.
    std::abort();
}

int Fail(const std::string& message, int exit)
{
    // A message already printed as the last stderr line is not said twice.
    PrintFailure(message);
    return exit;
}

} // namespace corvane::cli
