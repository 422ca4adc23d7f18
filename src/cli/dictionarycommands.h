#pragma once
// The subcommands of corvane-cli that show the data dictionary.

#include "command.h"

#include <span>

namespace corvane::cli {

std::span<const Command> DictionaryCommands();

} // namespace corvane::cli
