#pragma once
// corvane-cli textconv: any document or controller image as stable text, for
// reading and for git's textconv diff driver; corvane-cli parts: the kinds of
// file it tells apart, as the parts of a snapshot, for scripts.

#include "command.h"

#include <span>

namespace corvane::cli {

std::span<const Command> TextconvCommands();

} // namespace corvane::cli
