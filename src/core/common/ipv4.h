#pragma once
// IPv4 addresses as this program stores them: one 32-bit number whose most
// significant byte is the first octet.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// "a.b.c.d": exactly four decimal octets 0-255 of at most three digits.
std::optional<std::uint32_t> ParseDottedQuad(std::string_view text);
// A dotted quad or a plain decimal number, blanks around it ignored.
std::optional<std::uint32_t> ParseIPAddress(std::string_view text);
// "%u.%u.%u.%u".
std::string DottedQuad(std::uint32_t address);

} // namespace corvane
