/*
 * Turns IPv4 text into the 32-bit form, first octet in the top byte, and formats it back.
 * ParseIPAddress trims blanks, hands any text with a dot to ParseDottedQuad and reads the rest as
 * one decimal number up to 0xFFFFFFFF. Both rely on Decimal, which refuses non-digits and values
 * over a limit.
 */
#include "common/ipv4.h"

#include "common/cformat.h"

namespace corvane {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Digits only, at most `limit`.
std::optional<std::uint64_t> Decimal(std::string_view text, std::uint64_t limit)
{
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checking after every digit keeps value far from uint64 overflow, since a limit is at
        // most 0xFFFFFFFF.
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<std::uint32_t> ParseDottedQuad(std::string_view text)
{
    std::uint32_t address = 0;
    for (int octet = 0; octet < 4; ++octet) {
        const std::size_t dot = text.find('.');
        // Octets 0 to 2 need a dot after them and octet 3 must have none, so "1.2.3" and
        // "1.2.3.4.5" both fail.
        if ((octet < 3) == (dot == std::string_view::npos))
            return std::nullopt; // not exactly four parts
        const std::string_view part = text.substr(0, dot);
        // The length check refuses "0001" although its value would fit.
        const auto n = part.size() <= 3 ? Decimal(part, 255) : std::nullopt;
        if (!n)
            return std::nullopt;
        address = (address << 8) | static_cast<std::uint32_t>(*n);
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    return address;
}

std::optional<std::uint32_t> ParseIPAddress(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    if (text.find('.') != std::string_view::npos)
        return ParseDottedQuad(text);
    const auto n = Decimal(text, 0xFFFFFFFFull);
    return n ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*n)) : std::nullopt;
}

std::string DottedQuad(std::uint32_t address)
{
    return CFormat("%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFFu, (address >> 8) & 0xFFu, address & 0xFFu);
}

} // namespace corvane
