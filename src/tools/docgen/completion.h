#pragma once
// Shell completion scripts for a program of commands.

#include "commanddoc.h"

#include <string>
#include <vector>

namespace corvane::docgen {

struct CompletionSource {
    std::string program;               // "corvane-cli"
    std::vector<CommandDoc> commands; // the commands, then each group's subcommands ("equations add")
};

std::string BashCompletion(const CompletionSource& source);
std::string ZshCompletion(const CompletionSource& source);

} // namespace corvane::docgen
