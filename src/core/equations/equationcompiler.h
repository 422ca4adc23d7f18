#pragma once
// A line compiled into the 50-byte record the controller runs, with its
// share of the constant pools.

#include "equations/equationline.h"

#include <cstdint>
#include <span>

namespace corvane {

// The line's share of the constant pools in an image, in bytes.
int ConstantBytes(const CEquation& line);

// Position (from 1, comments skipped) of the first line with this target and index; 0 if none.
int TempPosition(std::span<const CEquation> set, int target, int number);

// The compiled id of an assigning target; 0 for a target that has none.
std::uint32_t TargetRegisterId(int target, int index);

// The 50-byte record of a non-comment line, numbered `recordNumber`;
// appends the line's constants to `pools`.
EquationRecord Compile(const CEquation& line, std::span<const CEquation> set, ConstantPools& pools,
                       int recordNumber);

} // namespace corvane
