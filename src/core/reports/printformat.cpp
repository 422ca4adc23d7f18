/*
 * Checks and previews the printf-style format strings of report items. CheckFormat applies the
 * item-format rules for a type code and returns a FormatCheck, which FormatCheckText and
 * InvalidFormatMessage turn into user text. DefaultFormat fills the "*" placeholders of an entry's
 * format with its width and precision. FormatSampleText and FormatSampleNumber split off the first
 * conversion with ParseConversion, rebuild a directive with CleanConversion from only the parts
 * that fit the argument's real type, format one value, and splice the result back into the
 * surrounding text with Around.
 */
#include "reports/printformat.h"

#include "common/cformat.h"
#include "dictionary/dbentry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace corvane {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIn(char c, std::string_view set) { return c != '\0' && set.find(c) != std::string_view::npos; }

constexpr std::string_view kIntegerConversions = "diouxX";
constexpr std::string_view kFloatConversions = "fFeEgGaA";

// ---- One conversion taken apart.

struct ParsedConversion {
    std::size_t start = 0; // the "%"
    std::size_t end = 0;   // one past the conversion character
    std::string flags;
    int width = -1;     // none
    int precision = -1; // none
    std::string modifier;
    char conversion = '\0';
};

int ReadNumber(std::string_view text, std::size_t& at)
{
    long long value = 0;
    while (at < text.size() && IsDigit(text[at])) {
        // The value saturates at kFormatWidthLimit, so a huge digit run cannot overflow the int.
        value = std::min<long long>(value * 10 + (text[at] - '0'), kFormatWidthLimit);
        ++at;
    }
    return static_cast<int>(value);
}

// The first conversion of `format` in the C library's grammar; none when
// there is no "%" or what follows it is not a complete conversion.
std::optional<ParsedConversion> ParseConversion(std::string_view format)
{
    ParsedConversion c;
    c.start = format.find('%');
    if (c.start == std::string_view::npos)
        return std::nullopt;
    std::size_t at = c.start + 1;
    // Flags are collected as typed, repeats included; CleanConversion drops the repeats later.
    while (at < format.size() && IsIn(format[at], "-+ #0"))
        c.flags += format[at++];
    if (at < format.size() && IsDigit(format[at]))
        c.width = ReadNumber(format, at);
    if (at < format.size() && format[at] == '.') {
        ++at;
        c.precision = ReadNumber(format, at);
    }
    // Size modifiers; F and N (far and near pointers) mean nothing here.
    while (at < format.size() && IsIn(format[at], "hlLFNjzt") && c.modifier.size() < 2)
        c.modifier += format[at++];
    if (at >= format.size())
        return std::nullopt;
    c.conversion = format[at];
    // "%%", "%n" and "%p" are refused here, so the sample functions return such a format
    // unchanged.
    if (!IsIn(c.conversion, "diouxXcsfFeEgGaA"))
        return std::nullopt;
    c.end = at + 1;
    return c;
}

// A clean printf conversion for one argument of a known type: the flags that
// conversion takes, width, precision, `modifier`, `conversion`.
std::string CleanConversion(const ParsedConversion& c, std::string_view allowedFlags, bool withPrecision,
                            std::string_view modifier, char conversion)
{
    std::string directive = "%";
    for (char f : c.flags)
        if (allowedFlags.find(f) != std::string_view::npos && directive.find(f) == std::string::npos)
            directive += f;
    if (c.width >= 0)
        directive += std::to_string(c.width);
    if (withPrecision && c.precision >= 0)
        directive += "." + std::to_string(c.precision);
    directive += modifier;
    directive += conversion;
    return directive;
}

std::string Around(std::string_view format, const ParsedConversion& c, const std::string& formatted)
{
    std::string out(format.substr(0, c.start));
    out += formatted;
    out += format.substr(c.end);
    return out;
}

std::string FormatText(std::string_view format, const ParsedConversion& c, std::string_view text)
{
    // A number conversion given a text prints the text in the same width.
    const bool isString = c.conversion == 's';
    const std::string directive = CleanConversion(c, "-", isString, "", 's');
    // The text is cut at its first NUL so that the c_str argument holds the same characters.
    const std::string value(text.substr(0, text.find('\0')));
    return Around(format, c, CFormatDynamic(directive.c_str(), value.c_str()));
}

long TruncatedLong(double value)
{
    // NaN becomes 0 and out-of-range values clamp to LONG_MAX or LONG_MIN, because converting an
    // out-of-range double to long is undefined.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(LONG_MAX))
        return LONG_MAX;
    if (value <= static_cast<double>(LONG_MIN))
        return LONG_MIN;
    return static_cast<long>(value);
}

} // namespace

// The final return covers values outside the enumeration.
std::string_view FormatCheckText(FormatCheck result)
{
    switch (result) {
    case FormatCheck::Ok: return "OK";
    case FormatCheck::InvalidFrame: return "Invalid frame (percent char missing or duplicated).";
    case FormatCheck::TooLong: return "Format string exceeds maximum length.";
    case FormatCheck::MissingType: return "Missing or invalid type specifier";
    case FormatCheck::MissingModifier: return "Missing required modifier.(ld for Long Integer?).";
    case FormatCheck::TypeMismatch: return "Type specifier does not match item data type";
    case FormatCheck::IllegalFlag: return "Illegal flag character - must be <SPACE>,+, or -";
    case FormatCheck::OutOfRange: return "Entered width/precision value out of range.";
    }
    return {};
}

std::string InvalidFormatMessage(FormatCheck result)
{
    return CFormat("Invalid Format String - %s", std::string(FormatCheckText(result)).c_str());
}

FormatCheck CheckFormat(int typeCode, std::string_view format)
{
    // The format must hold exactly one '%' and no '*' width or precision.
    const std::size_t percent = format.find('%');
    if (percent == std::string_view::npos)
        return FormatCheck::InvalidFrame;
    if (format.find('%', percent + 1) != std::string_view::npos)
        return FormatCheck::InvalidFrame;
    if (format.find('*') != std::string_view::npos)
        return FormatCheck::InvalidFrame;
    if (format.size() > kItemFormatMax)
        return FormatCheck::TooLong;

    std::size_t letter = percent + 1;
    // The conversion letter is the first letter after '%'; digits, dots and flags before it are
    // skipped.
    while (letter < format.size() && !IsLetter(format[letter]))
        ++letter;
    if (letter >= format.size())
        return FormatCheck::MissingType;
    char modifier = '\0';
    char conversion = format[letter];
    // A size letter F, L, h, N or l counts as the modifier, and the character after it as the
    // conversion.
    if (IsIn(conversion, "FLhNl")) {
        modifier = conversion;
        conversion = letter + 1 < format.size() ? format[letter + 1] : '\0';
    }

    const char first = format[percent + 1];
    // The character after '%' must be a digit, a flag or the conversion letter itself, so "%.2f"
    // gives IllegalFlag because '.' is none of these.
    if (!IsDigit(first) && percent + 1 != letter && !IsIn(first, " +-#"))
        return FormatCheck::IllegalFlag;

    // The width comes from the part before the dot and the precision from the part after it:
    // "%10.3f" gives 10 and 3, and each must be at most 80.
    const std::string_view body = format.substr(percent + 1, letter - percent - 1);
    const std::size_t dot = body.find('.');
    const long long width = ParseLeadingInteger(body.substr(0, dot));
    const long long precision = dot == std::string_view::npos ? 0 : ParseLeadingInteger(body.substr(dot + 1));
    if (width > 80 || precision > 80)
        return FormatCheck::OutOfRange;

    const bool integer = IsIn(conversion, kIntegerConversions);
    // Codes 3 and 8 also need the 'l' modifier: "%ld" passes while "%d" gives MissingModifier.
    switch (typeCode) {
    case 0:
        if (conversion != 's')
            return FormatCheck::TypeMismatch;
        break;
    case 4:
    case 5:
        if (!IsIn(conversion, "feEgG"))
            return FormatCheck::TypeMismatch;
        break;
    case 1:
    case 6:
    case 9:
        if (conversion != 'c' && !integer)
            return FormatCheck::TypeMismatch;
        break;
    case 2:
    case 3:
    case 7:
    case 8:
        if (!integer)
            return FormatCheck::TypeMismatch;
        if ((typeCode == 3 || typeCode == 8) && modifier != 'l')
            return FormatCheck::MissingModifier;
        break;
    default: break; // codes above 9 take any conversion
    }
    return FormatCheck::Ok;
}

std::string DefaultFormat(const DBEntry& entry)
{
    std::string format = entry.format;
    // Everything from the first '*' through the last is replaced: "%*.*f" with width 8 and
    // precision 2 becomes "%8.2f".
    const std::size_t first = format.find('*');
    if (first == std::string::npos)
        return format;
    const std::size_t last = format.rfind('*');
    format.replace(first, last - first + 1, CFormat("%d.%d", entry.width, entry.precision));
    return format;
}

std::string FormatSampleText(std::string_view format, std::string_view text)
{
    const auto c = ParseConversion(format);
    if (!c)
        return std::string(format);
    return FormatText(format, *c, text);
}

std::string FormatSampleNumber(std::string_view format, double value)
{
    const auto c = ParseConversion(format);
    if (!c)
        return std::string(format);
    std::string formatted;
    // The value is passed as long double only for an "L" modifier; any other modifier is dropped.
    if (IsIn(c->conversion, kFloatConversions)) {
        if (c->modifier == "L")
            formatted = CFormatDynamic(CleanConversion(*c, "-+ #0", true, "L", c->conversion).c_str(),
                                       static_cast<long double>(value));
        else
            formatted = CFormatDynamic(CleanConversion(*c, "-+ #0", true, "", c->conversion).c_str(), value);
    } else if (IsIn(c->conversion, kIntegerConversions)) {
        // The value is truncated toward zero, then narrowed for h or hh as printf would do, and
        // always printed with 'l' so the directive matches the long argument; 70000 with "%hd"
        // prints 4464.
        long n = TruncatedLong(value);
        const bool isSigned = c->conversion == 'd' || c->conversion == 'i';
        if (c->modifier == "h")
            n = isSigned ? static_cast<short>(n) : static_cast<unsigned short>(n);
        else if (c->modifier == "hh")
            n = isSigned ? static_cast<signed char>(n) : static_cast<unsigned char>(n);
        const std::string directive = CleanConversion(*c, "-+ #0", true, "l", c->conversion);
        // Unsigned conversions reinterpret n as unsigned long, so -1 with "%u" prints ULONG_MAX.
        formatted = isSigned ? CFormatDynamic(directive.c_str(), n) : CFormatDynamic(directive.c_str(), static_cast<unsigned long>(n));
    } else if (c->conversion == 'c') {
        // The directive for "%c" takes only the '-' flag and a width; the truncated value is used
        // as the character code.
        formatted = CFormatDynamic(CleanConversion(*c, "-", false, "", 'c').c_str(), static_cast<int>(TruncatedLong(value)));
    } else {
        // Only 's' reaches this branch: the number is printed with "%g" and then formatted as
        // text, so "%5s" with 2.5 gives "  2.5".
        return FormatText(format, *c, CFormat("%g", value));
    }
    return Around(format, *c, formatted);
}

} // namespace corvane
