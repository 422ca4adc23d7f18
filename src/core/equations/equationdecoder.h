#pragma once
// A controller's 50-byte equation record back into a line.

#include "equations/equationline.h"

#include <cstdint>
#include <optional>
#include <span>

namespace corvane {

class Interaction;

// A record back into a line; none for the terminating record. Pool indices
// and temporary positions are left for the set to resolve. A register the
// dictionary does not know is reported through `ui` once per operand and
// becomes the invalid register 0.
std::optional<CEquation> Decode(std::span<const std::uint8_t, kRecordSize> record, Interaction& ui);

inline constexpr const char* kRegisterNotFound = "Register referenced by equation line not found";

} // namespace corvane
