#pragma once
// The equation set on the controller: CONFIG/EQUATION.CFG, read and dumped
// through the controller-file pipeline (transfer/controllerfile.h).

#include "equations/equationdoc.h"
#include "transfer/controllerfilekind.h"

#include <cstdint>
#include <span>

namespace corvane {

class Interaction;
class Progress;

const ControllerFile<CEquationDoc>& EquationFile();

// A returned image (CRC trailer included) checked and decoded into `doc`:
// a CRC mismatch shows its message and fails.
Outcome ProcessReturnedImage(std::span<const std::uint8_t> image, CEquationDoc& doc, Interaction& ui,
                             Progress& progress);

} // namespace corvane
