#pragma once
// The equation set a fresh controller holds: CONFIG/EQUATION.CFG of the FTP
// root, so that reading equations from the simulator works out of the box.

#include <string>

namespace corvane::sim {

// Writes the sample image to `configDir`/EQUATION.CFG when there is none
// there; an existing file is left alone. False (and `error`) when it could
// not be written.
bool EnsureSampleEquations(const std::string& configDir, std::string* error);

} // namespace corvane::sim
