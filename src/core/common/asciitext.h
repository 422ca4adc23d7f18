#pragma once
// Blanks and letter case of byte texts. Case changes touch only the ASCII
// letters, whatever the locale; other bytes stay as they are.

#include <algorithm>
#include <string>
#include <string_view>

namespace corvane {

// Spaces and tabs: what a typed field or a cell may carry around its text.
inline constexpr std::string_view kBlanks = " \t";
// Blanks and line ends.
inline constexpr std::string_view kWhiteSpace = " \t\r\n";

// `text` without the leading and trailing characters of `blanks`.
[[nodiscard]] constexpr std::string_view Trimmed(std::string_view text, std::string_view blanks = kBlanks)
{
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

[[nodiscard]] constexpr bool IsBlankText(std::string_view text, std::string_view blanks = kBlanks)
{
    return text.find_first_not_of(blanks) == std::string_view::npos;
}

[[nodiscard]] constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
[[nodiscard]] constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

[[nodiscard]] inline std::string AsciiUpper(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return AsciiUpper(c); });
    return out;
}

[[nodiscard]] inline std::string AsciiLower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return AsciiLower(c); });
    return out;
}

[[nodiscard]] constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

[[nodiscard]] constexpr bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

} // namespace corvane
