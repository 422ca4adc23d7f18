#pragma once
// The report layouts and the user display a fresh controller holds:
// CONFIG/TRANSRPT.CFG, CONFIG/PROVERPT.CFG and CONFIG/USERDISP.CFG of the FTP
// root, so that reading them from the simulator works out of the box.

#include <string>

namespace corvane::sim {

// Writes each sample image to `configDir` when that file is not there yet;
// existing files are left alone. False (and `error`) when one could not be
// built or written.
bool EnsureSampleReports(const std::string& configDir, std::string* error);

} // namespace corvane::sim
