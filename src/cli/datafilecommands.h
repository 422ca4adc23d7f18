#pragma once
// The commands on a data file's values: new, info, list, get, set, export,
// import and diff.

#include "command.h"

#include <span>

namespace corvane::cli {

std::span<const Command> DataFileCommands();

} // namespace corvane::cli
