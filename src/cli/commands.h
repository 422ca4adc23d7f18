#pragma once
// Every command of corvane-cli, group by group: the one list the program runs
// and documents its commands from. A group's subcommands, and every command's
// option declarations, are reached from its entry.

#include "command.h"

#include <span>

namespace corvane::cli {

std::span<const Command> Commands();

} // namespace corvane::cli
