#pragma once
// Control characters in texts bound for the controller. A byte below 0x20 or
// DEL inside a value would end or break the command frame that carries it
// (CR LF, STX ... ETX) or the record of the controller file that holds it, so
// a text holding one is refused where it enters.

#include "common/checked.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

[[nodiscard]] constexpr bool IsControlCharacter(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// The position of the first control character in `text`; none when it holds none.
[[nodiscard]] std::optional<std::size_t> FindControlCharacter(std::string_view text);

// A control character as messages name it: "LF (0x0A)", "ESC (0x1B)"; one
// without a short name by its code alone ("0x1F").
[[nodiscard]] std::string ControlCharacterName(char c);

// "<subject> holds the control character LF (0x0A), which the controller cannot take"
// (no full stop: callers add what became of the text).
[[nodiscard]] std::string ControlCharacterMessage(std::string_view subject, char c);

// Passes a text without control characters; refuses one that holds any with
// ControlCharacterMessage for its first, and "; the text was not stored.".
[[nodiscard]] Checked CheckNoControlCharacter(std::string_view text, std::string_view subject);

} // namespace corvane
