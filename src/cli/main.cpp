// corvane-cli: reads and edits configuration data files (.mlb) from the command line,
// and moves their values to and from a controller.

#include "clidoc.h"
#include "commands.h"
#include "interrupt.h"

#include "common/revision.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void PrintUsage()
{
    std::string text = "Usage: corvane-cli COMMAND [ARGUMENTS]\n\nCommands:\n";
    for (const auto& command : corvane::cli::Commands()) {
        std::string line = "  " + std::string(command.synopsis);
        // Synopses are padded to column 60 so summaries line up; a synopsis of 58 characters or
        // more (60 with the two-blank indent) puts its summary on the next line, indented 60.
        if (line.size() < 60)
            line.resize(60, ' ');
        else
            line += "\n" + std::string(60, ' ');
        text += line + std::string(command.summary) + "\n";
    }
    text += "\nDIR is a directory number 0-23 or its name (\"Wild Stream Meter\", \"Recipe 5\"); CODE is the code "
            "number.\nLINK OPTIONS (--tcp, --com, --device, --line, --terminal, --mini, --address, --timeout,\n"
            "--on-error) replace the link the file stores; see \"corvane-cli contact --help\".\n"
            "Run \"corvane-cli COMMAND --help\" for the details of a command.\n"
            "\nExit codes: 0 done; 1 refused, failed or cancelled; 2 usage (a bad argument or option);\n"
            "3 completed with exceptions (codes the controller refused or that were ignored, named on\n"
            "stderr). Results go to stdout, messages for people to stderr; a result that cannot be\n"
            "written in full (a full disk) exits 1 (diff and compare: 2).\n";
    std::fputs(text.c_str(), stdout);
}

int Run(const std::vector<std::string>& args)
{
    if (args.empty()) {
        corvane::cli::PrintError("corvane-cli needs a COMMAND; run corvane-cli --help for the list of commands.");
        return corvane::cli::kExitUsage;
    }
    // Help and version are answered before the interrupt handler is installed and before any
    // command is looked up.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintUsage();
        return corvane::cli::kExitOk;
    }
    if (args[0] == "--version") {
        std::printf("corvane-cli %s\n", corvane::kToolVersion);
        return corvane::cli::kExitOk;
    }
    // The interrupt handler is in place before any command's run begins.
    corvane::cli::CatchInterrupt();
    // The first command whose name matches runs, and it gets the remaining arguments without the
    // command name.
    for (const auto& command : corvane::cli::Commands())
        if (command.name == args[0])
            return command.run(std::span<const std::string>(args).subspan(1));
    corvane::cli::PrintError("Unknown command \"" + args[0] + "\"; run corvane-cli --help for the list of commands.");
    return corvane::cli::kExitUsage;
}

// A result that did not reach its reader in full (a full disk, /dev/full) is
// no result: exit 1 instead of 0 or 3, and for diff and compare, whose 1 says
// "different", 2 as their other failures.
int CheckedOutput(const std::vector<std::string>& args, int exit)
{
    // errno is cleared first, so a value left over from earlier calls is never reported as the
    // cause of this flush failure.
    errno = 0;
    const bool flushFailed = std::fflush(stdout) != 0;
    const int error = errno;
    // ferror also catches a write that failed earlier even when this flush succeeds; in that case
    // no strerror text is added.
    if (!flushFailed && !std::ferror(stdout))
        return exit;
    corvane::cli::PrintError(std::string("corvane-cli: cannot write the standard output") +
                             (flushFailed && error != 0 ? std::string(": ") + std::strerror(error) : std::string()) +
                             "; the output is incomplete.");
    // A usage exit stays 2, since it already reports a failure.
    if (exit == corvane::cli::kExitUsage)
        return exit;
    const bool differs = !args.empty() && (args[0] == "diff" || args[0] == "compare");
    return differs ? corvane::cli::kDiffFailure : corvane::cli::kExitFailure;
}

} // namespace

int main(int argc, char** argv)
{
    // The program name is dropped; args[0] is the command.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Run's exit code passes through CheckedOutput, which flushes stdout last of all.
    return CheckedOutput(args, Run(args));
}
