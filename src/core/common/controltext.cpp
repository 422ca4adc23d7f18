/*
 * Finds, names and refuses control characters in texts headed for the controller.
 * CheckNoControlCharacter builds on FindControlCharacter and ControlCharacterMessage, which in
 * turn uses ControlCharacterName.
 */
#include "common/controltext.h"

#include "common/cformat.h"

#include <algorithm>
#include <array>

namespace corvane {
namespace {

struct NamedCharacter {
    unsigned char byte;
    const char* name;
};

// Short names for the control characters that messages name; any other character falls back to its
// hex code.
constexpr std::array<NamedCharacter, 8> kNamed{{
    {0x00, "NUL"},
    {0x02, "STX"},
    {0x03, "ETX"},
    {0x09, "TAB"},
    {0x0A, "LF"},
    {0x0D, "CR"},
    {0x1B, "ESC"},
    {0x7F, "DEL"},
}};

} // namespace

std::optional<std::size_t> FindControlCharacter(std::string_view text)
{
    const auto found = std::find_if(text.begin(), text.end(), [](char c) { return IsControlCharacter(c); });
    if (found == text.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - text.begin());
}

std::string ControlCharacterName(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    const std::string code = CFormat("0x%02X", static_cast<unsigned>(byte));
    // Example: 0x0A matches LF and gives "LF (0x0A)"; 0x1F matches nothing and gives "0x1F".
    for (const NamedCharacter& named : kNamed)
        if (named.byte == byte)
            return std::string(named.name) + " (" + code + ")";
    return code;
}

std::string ControlCharacterMessage(std::string_view subject, char c)
{
    return std::string(subject) + " holds the control character " + ControlCharacterName(c) +
           ", which the controller cannot take";
}

Checked CheckNoControlCharacter(std::string_view text, std::string_view subject)
{
    const std::optional<std::size_t> at = FindControlCharacter(text);
    if (!at)
        return Checked::pass();
    // Only the first control character is named, however many the text holds.
    return Checked::refuse(ControlCharacterMessage(subject, text[*at]) + "; the text was not stored.");
}

} // namespace corvane
