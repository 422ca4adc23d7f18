/*
 * Converts between the little-endian bytes a dictionary entry stores and text. FormatValue reads
 * the bytes as the entry's type and prints them with a printf-style format built from the entry's
 * format, width, precision and conversion. StoreValueFromText does the reverse and writes parsed
 * text into a byte span. HintText and OptionText give the help shown for input, and NumericValue
 * reads any stored value as a double.
 */
#include "dictionary/valuetext.h"

#include "common/bytes.h"
#include "common/cformat.h"
#include "dictionary/literals.h"

#include <algorithm>

namespace corvane {
namespace {

// The display format: a flag after the leading "%", "-" for text, "0" otherwise.
std::string DisplayFormat(const DBEntry& entry)
{
    // The flag goes right after the first character, so "%d" becomes "%0d" and a text format "%s"
    // becomes "%-s". A format shorter than two characters is returned unchanged.
    const std::string& f = entry.format;
    if (f.size() < 2)
        return f;
    std::string out(1, f[0]);
    out += entry.type == ValueType::Text ? '-' : '0';
    out.append(f, 1, std::string::npos);
    return out;
}

// An integer value widened from its stored width.
std::uint32_t WidenedInteger(ValueType type, std::span<const std::uint8_t> bytes)
{
    switch (type) {
    case ValueType::Int8:
    case ValueType::UInt8:
    case ValueType::Flag: return LoadLE<std::uint8_t>(bytes);
    // Int16 is sign-extended through int32, so a stored -1 widens to 0xFFFFFFFF and prints as -1
    // when it is later read back as int.
    case ValueType::Int16: return static_cast<std::uint32_t>(static_cast<std::int32_t>(LoadLE<std::int16_t>(bytes)));
    case ValueType::UInt16: return LoadLE<std::uint16_t>(bytes);
    case ValueType::Int32:
    case ValueType::UInt32: return LoadLE<std::uint32_t>(bytes);
    // Float and text types are not integers here and give 0.
    default: return 0;
    }
}

std::string StoredText(std::span<const std::uint8_t> bytes)
{
    // Text ends at the first zero byte, or at the end of the span if the span has none.
    auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return std::string(bytes.begin(), end);
}

} // namespace

std::string FormatValue(const DBEntry& entry, std::span<const std::uint8_t> bytes)
{
    // Empty bytes give an empty string before any value is loaded.
    if (bytes.empty())
        return {};
    const std::string format = DisplayFormat(entry);
    const int width = entry.width;
    const int precision = entry.precision;
    switch (entry.type) {
    case ValueType::Text:
        return CFormatDynamic(format.c_str(), width, precision, StoredText(bytes).c_str());
    case ValueType::Float32:
        return CFormatDynamic(format.c_str(), width, precision, static_cast<double>(LoadLE<float>(bytes)));
    case ValueType::Float64:
        return CFormatDynamic(format.c_str(), width, precision, LoadLE<double>(bytes));
    default: break;
    }
    // For integers, the entry's precision, or its width when the precision is 0, is passed as the
    // precision argument.
    const int digits = precision != 0 ? precision : width;
    const std::uint32_t value = WidenedInteger(entry.type, bytes);
    switch (entry.conversion) {
    case Conversion::Signed:
    case Conversion::ZeroSigned: return CFormatDynamic(format.c_str(), width, digits, static_cast<int>(value));
    case Conversion::Unsigned:
    case Conversion::ZeroUnsigned: return CFormatDynamic(format.c_str(), width, digits, static_cast<unsigned>(value));
    case Conversion::UnsignedLong:
    case Conversion::ZeroHexLong: return CFormatDynamic(format.c_str(), width, digits, static_cast<unsigned long>(value));
    // A conversion not listed here gives an empty string.
    default: return {};
    }
}

bool StoreValueFromText(int typeCode, std::span<std::uint8_t> bytes, std::string_view text, std::size_t maxChars)
{
    // Only an invalid type code fails; every other path returns true.
    if (!IsValidTypeCode(typeCode))
        return false;
    const auto type = static_cast<ValueType>(typeCode);
    if (type == ValueType::Text) {
        // An empty text buffer stores nothing but still counts as success.
        if (bytes.empty())
            return true;
        // One byte is kept for the terminator. With 8 bytes, a limit of 10 and 12 characters of
        // text, 7 characters are copied and the rest are zeros.
        std::size_t n = std::min({text.size(), maxChars, bytes.size() - 1});
        std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
        std::copy_n(text.begin(), n, bytes.begin());
        return true;
    }
    if (IsFloatType(type)) {
        double value = ParseLeadingDouble(text);
        if (type == ValueType::Float32)
            StoreLE(bytes, static_cast<float>(value));
        else
            StoreLE(bytes, value);
        return true;
    }
    // Integers: the leading decimal number, then its low bits for the width.
    const auto value = static_cast<std::uint32_t>(static_cast<unsigned long long>(ParseLeadingInteger(text)));
    switch (ScalarWidth(type)) {
    case 1: StoreLE(bytes, static_cast<std::uint8_t>(value)); break;
    case 2: StoreLE(bytes, static_cast<std::uint16_t>(value)); break;
    // Any width other than 1 or 2 stores all four bytes.
    default: StoreLE(bytes, value); break;
    }
    return true;
}

std::string HintText(const DBEntry& entry)
{
    // For text, the entry's maximum is its character limit, printed with no decimals.
    if (entry.type == ValueType::Text)
        return CFormat("Enter up to %-1.0f characters of text", static_cast<double>(entry.maximum));
    // Entries with an option list show no range.
    if (entry.hasOptions())
        return "Select desired option from list";
    // Integers show no decimals, and floats use the entry's precision. A format containing e, E, g
    // or G switches the range to %g. For example, a float with precision 1 and limits 0 and 100
    // shows "(0.0 - 100.0)".
    const int p = IsFloatType(entry.type) ? entry.precision : 0;
    const bool general = entry.format.find_first_of("eEgG") != std::string::npos;
    const double lo = entry.minimum;
    const double hi = entry.maximum;
    return general ? CFormat("(%*.*g - %*.*g)", 0, p, lo, 0, p, hi) : CFormat("(%*.*f - %*.*f)", 0, p, lo, 0, p, hi);
}

std::string_view OptionText(const DBEntry& entry, int n)
{
    // The maximum is the last option number, so n may run from 0 to the maximum inclusive, and it
    // indexes the literals from entry.options.
    if (!entry.hasOptions() || n < 0 || n > static_cast<int>(entry.maximum))
        return {};
    return Literal(entry.options + n);
}

double NumericValue(ValueType type, std::span<const std::uint8_t> bytes)
{
    switch (type) {
    // A text value counts as the number its text starts with.
    case ValueType::Text: return ParseLeadingDouble(StoredText(bytes));
    case ValueType::Float32: return LoadLE<float>(bytes);
    case ValueType::Float64: return LoadLE<double>(bytes);
    case ValueType::Int16: return LoadLE<std::int16_t>(bytes);
    case ValueType::Int32: return LoadLE<std::int32_t>(bytes);
    // The unsigned and 8-bit types go through WidenedInteger, and any type not handled above gives
    // 0.
    default: return WidenedInteger(type, bytes);
    }
}

} // namespace corvane
