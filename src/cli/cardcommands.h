#pragma once
// The "cards" command group of corvane-cli: card databases (card files)
// edited with the editor's checks, imported from CSV, built into
// CARDDATA.CFG and back, and moved to and from a controller.

#include "command.h"

#include <span>

namespace corvane::cli {

std::span<const Command> CardCommands();

} // namespace corvane::cli
