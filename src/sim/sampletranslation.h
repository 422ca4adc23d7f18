#pragma once
// The translation a fresh controller holds: CONFIG/LANGUAGE.CFG of the FTP
// root, so that reading a translation from the simulator works out of the box.

#include <string>

namespace corvane::sim {

// Writes the sample image to `configDir`/LANGUAGE.CFG when there is none
// there; an existing file is left alone. False (and `error`) when it could
// not be written.
bool EnsureSampleTranslation(const std::string& configDir, std::string* error);

} // namespace corvane::sim
