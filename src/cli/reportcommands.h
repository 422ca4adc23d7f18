#pragma once
// The "report" and "display" command groups of corvane-cli: report layouts
// (.RPB) and the user display (.DPB) edited item by item, turned into their
// controller images and back, previewed as PDF, and moved to and from a
// controller.

#include "command.h"

#include "reports/report.h"

#include <optional>
#include <span>
#include <string_view>

namespace corvane::cli {

std::span<const Command> ReportCommands();

// The report layout a --type word names, the part its controller file is of
// a snapshot ("transaction", "prove"); none for another word.
std::optional<ReportDestination> ReportLayoutNamed(std::string_view word);

} // namespace corvane::cli
