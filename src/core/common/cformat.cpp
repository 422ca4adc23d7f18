/*
 * Formats printf-style text and parses leading numbers the same way whatever the user's locale is.
 * VFormat switches the calling thread to a shared C locale for the one vsnprintf call and then
 * restores the previous locale; CFormat and CFormatDynamic both go through it. The two parsers
 * skip blanks and read an optional sign by hand, then read the digits, as atof and a clamped
 * strtoll would.
 */
#include "common/cformat.h"

#include <charconv>
#include <cmath>
#include <clocale>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <string_view>

namespace corvane {
namespace {

// Created on first use by a thread-safe static initialisation and never freed, so every call
// shares one handle.
locale_t CLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}

std::string VFormat(const char* format, va_list args)
{
    // uselocale changes only the calling thread's locale, so other threads keep theirs while this
    // one formats.
    locale_t previous = uselocale(CLocale());
    char buffer[256];
    // A va_list may be walked only once, so the first attempt uses a copy and `args` stays fresh
    // for the retry.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    std::string out;
    if (n < 0) {
        out.clear();
    } else if (static_cast<std::size_t>(n) < sizeof buffer) {
        out.assign(buffer, static_cast<std::size_t>(n));
    } else {
        // Example: a 300-character result gives n = 300; the string grows to 301 so vsnprintf has
        // room for its terminating NUL, then shrinks back to 300.
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<std::size_t>(n));
    }
    uselocale(previous);
    return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

} // namespace

std::string CFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = VFormat(format, args);
    va_end(args);
    return out;
}

std::string CFormatDynamic(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = VFormat(format, args);
    va_end(args);
    return out;
}

double ParseLeadingDouble(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // from_chars accepts a leading minus itself, so without this check "--5" would read as -5
    // after the first sign and come back as 5.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        return 0; // a second sign is not a number
    double value = 0;
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (end == text.data() + i)
        return 0;
    // Example: "1e400" gives infinity; "1e-400" has a negative exponent and gives 0.
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on overflow; atof gives infinity or 0.
        std::string_view digits(text.data() + i, static_cast<std::size_t>(end - (text.data() + i)));
        bool tiny = digits.find("e-") != std::string_view::npos || digits.find("E-") != std::string_view::npos;
        value = tiny ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

long long ParseLeadingInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned long long magnitude = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        unsigned digit = static_cast<unsigned>(text[i] - '0');
        // Checks whether magnitude * 10 + digit would pass ULLONG_MAX; once it has overflowed, the
        // remaining digits are still consumed but ignored.
        if (magnitude > (ULLONG_MAX - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        if (overflow || magnitude > static_cast<unsigned long long>(LLONG_MAX) + 1)
            return LLONG_MIN;
        // Negating in unsigned arithmetic keeps LLONG_MIN reachable: "-9223372036854775808" has
        // magnitude LLONG_MAX + 1, which converts back to LLONG_MIN.
        return static_cast<long long>(0 - magnitude);
    }
    if (overflow || magnitude > static_cast<unsigned long long>(LLONG_MAX))
        return LLONG_MAX;
    return static_cast<long long>(magnitude);
}

} // namespace corvane
