#pragma once
// The "translation" command group of corvane-cli: translations of the
// controller texts (.LGB) edited, exchanged with translators as CSV or PO,
// built into LANGUAGE.CFG and back, converted from older revisions, and moved
// to and from a controller.

#include "command.h"

#include <span>

namespace corvane::cli {

std::span<const Command> TranslationCommands();

} // namespace corvane::cli
