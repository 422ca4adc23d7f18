#pragma once
// Manual pages in roff (the man macros) from help texts.

#include "helptext.h"

#include <string>
#include <vector>

namespace corvane::docgen {

struct PageHeader {
    std::string program;  // "corvane-cli"
    std::string summary;  // the NAME line's description
    std::string version;  // "Corvane 0.03"
    std::vector<std::string> seeAlso; // "pellion-sim(1)"
};

// One command's help under its own subsection.
struct CommandHelp {
    std::string title; // "equations add"
    HelpText help;
};

// A program with a single --help: its usage as the synopsis, the prose before
// the first option as the description, the rest as its options.
std::string ProgramPage(const PageHeader& header, const HelpText& help);

// A program of commands: its own help as the description (its exit codes
// under their own heading), then every command's help.
std::string CommandsPage(const PageHeader& header, const HelpText& help, const std::vector<CommandHelp>& commands);

// Text for a roff input line: backslashes escaped, an option's hyphens as
// minus signs, and a line starting with a control character guarded.
std::string RoffText(const std::string& text);

} // namespace corvane::docgen
