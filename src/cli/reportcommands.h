#pragma once
// The "report" and "display" command groups of corvane-cli: report layouts
// (.RPB) and the user display (.DPB) edited item by item, turned into their
// controller images and back, previewed as PDF, and moved to and from a
// controller.

#include "command.h"

#include <span>

namespace corvane::cli {

std::span<const Command> ReportCommands();

} // namespace corvane::cli
