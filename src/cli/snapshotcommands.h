#pragma once
// The whole controller at once: snapshot, compare and apply.

#include "command.h"

#include <span>

namespace corvane::cli {

std::span<const Command> SnapshotCommands();

} // namespace corvane::cli
