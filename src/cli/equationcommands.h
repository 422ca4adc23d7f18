#pragma once
// The "equations" command group of corvane-cli: equation sets (.EQB) edited,
// compiled into EQUATION.CFG and back, as text, and moved to and from a
// controller.

#include "command.h"

#include <span>

namespace corvane::cli {

std::span<const Command> EquationCommands();

} // namespace corvane::cli
