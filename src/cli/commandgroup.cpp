/*
 * Holds the helpers shared by the document command groups and the dispatcher of "GROUP SUB ...".
 * Errors come out as single stderr lines: UsageError prints a usage line and returns exit 2, and
 * FileError and CheckedFile report file results. PrintOrWriteOutput prints a text result to
 * stdout, or with -o writes it whole through SaveAnew and WriteFileAtomic under the file lock.
 * RunCommandGroup answers --help from the subcommand table. Otherwise it matches the first
 * argument to a subcommand and runs that subcommand with the rest.
 */
#include "commandgroup.h"

#include "changerun.h"
#include "clidoc.h"
#include "ftpaccess.h"
#include "linkoptions.h"

#include "common/atomicfile.h"
#include "common/cformat.h"

#include <algorithm>
#include <cstdio>

namespace corvane::cli {

std::string Listed(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0x00 to 0x1F and 0x7F are escaped, so a tab becomes \x09 and cannot split a field.
        // Bytes 0x80 and up are kept as they are.
        if (byte < 0x20 || byte == 0x7F)
            out += CFormat("\\x%02X", byte);
        else
            out += c;
    }
    return out;
}

int UsageError(const Command& command, const std::string& problem)
{
    // One trailing period is dropped before ". Usage" is added, so "bad name." does not come out
    // as "bad name..".
    const std::string_view said = problem.ends_with('.') ? std::string_view(problem).substr(0, problem.size() - 1)
                                                         : std::string_view(problem);
    PrintError("corvane-cli " + std::string(command.name) + ": " + std::string(said) + ". Usage: corvane-cli " +
               std::string(command.synopsis));
    return kExitUsage;
}

std::string FileError(const FileResult& result, const std::string& path)
{
    std::string line = result.message + " " + path;
    if (!result.detail.empty())
        line += ": " + result.detail;
    return line;
}

Checked CheckedFile(const FileResult& result, const std::string& path)
{
    if (!result.ok())
        return Checked::refuse(FileError(result, path));
    return Checked::pass();
}

std::optional<int> RequiredOutput(const Command& command, const ParsedArgs& parsed, std::string& output)
{
    output = parsed.value(kOutputOption).value_or("");
    // An -o given with an empty value counts as missing too.
    if (output.empty())
        return UsageError(command, kOutputRequired);
    return std::nullopt;
}

int PrintOrWriteOutput(const ParsedArgs& parsed, const std::string& text)
{
    const auto output = parsed.value(kOutputOption);
    if (!output) {
        PrintOut(text);
        return kExitOk;
    }
    const auto write = [&](const std::string& path) {
        if (const FileResult written = WriteFileAtomic(path, std::string_view(text)); !written.ok())
            return Checked::refuse(CFormat("Unable to write %s: %s", path.c_str(), written.detail.c_str()));
        return Checked::pass();
    };
    // SaveAnew returns nothing on success, which becomes exit 0; a refused lock or write returns
    // Fail's exit code.
    return SaveAnew(parsed, *output, write).value_or(kExitOk);
}

namespace {

std::string SubcommandList(std::span<const Command> subcommands)
{
    std::string text;
    for (const Command& c : subcommands) {
        std::string line = "  corvane-cli " + std::string(c.synopsis);
        text += line + "\n      " + std::string(c.summary) + "\n";
    }
    return text;
}

// "new, add, list or dump".
std::string SubcommandNames(std::string_view group, std::span<const Command> subcommands)
{
    std::string text;
    for (std::size_t i = 0; i < subcommands.size(); ++i) {
        if (i > 0)
            text += i + 1 == subcommands.size() ? " or " : ", ";
        // Each subcommand name is expected to start with the group name and a blank; "equations
        // add" in group "equations" is listed as "add". Three names give "new, add or list".
        text += subcommands[i].name.substr(group.size() + 1);
    }
    return text;
}

} // namespace

int RunCommandGroup(const CommandGroup& g, std::span<const std::string> args)
{
    const std::string name(g.group.name);
    // Help is recognized only as the first argument, so "GROUP SUB --help" goes to the subcommand.
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        PrintOut("Usage: corvane-cli " + std::string(g.group.synopsis) + "\n\n" + std::string(g.group.help) +
                 SubcommandList(g.subcommands) + std::string(g.groupHelpTail) + "Run \"corvane-cli " + name +
                 " SUBCOMMAND --help\" for the details of one.\n");
        return kExitOk;
    }
    if (!args.empty()) {
        // For example, group "report" with arguments {"list", "x"} runs "report list" with {"x"}.
        const std::string wanted = name + " " + args[0];
        for (const Command& c : g.subcommands) {
            if (c.name != wanted)
                continue;
            return c.run(args.subspan(1));
        }
    }
    // This line is reached with no arguments or with an unknown subcommand.
    PrintError("corvane-cli " + name + ": give one of " + SubcommandNames(name, g.subcommands) +
               ". Usage: corvane-cli " + std::string(g.group.synopsis));
    return kExitUsage;
}

} // namespace corvane::cli
