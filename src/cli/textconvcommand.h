#pragma once
// corvane-cli textconv: any document or controller image as stable text, for
// reading and for git's textconv diff driver.

#include "command.h"

#include <span>

namespace corvane::cli {

std::span<const Command> TextconvCommands();

} // namespace corvane::cli
