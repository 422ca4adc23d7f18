#pragma once
// The card database a fresh controller holds: CONFIG/CARDDATA.CFG of the FTP
// root, so that reading the card database from the simulator works out of the box.

#include <string>

namespace corvane::sim {

// Writes the sample image to `configDir`/CARDDATA.CFG when there is none
// there; an existing file is left alone. False (and `error`) when it could
// not be written.
bool EnsureSampleCards(const std::string& configDir, std::string* error);

} // namespace corvane::sim
