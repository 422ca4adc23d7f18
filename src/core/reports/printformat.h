#pragma once
// The print formats of report and display items: the check a typed format
// must pass, a register's default format, and the sample a format prints.

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

struct DBEntry;

enum class FormatCheck : int {
    Ok = 0,
    InvalidFrame = 1,
    TooLong = 2,
    MissingType = 3,
    MissingModifier = 4,
    TypeMismatch = 5,
    IllegalFlag = 6,
    OutOfRange = 7,
};
std::string_view FormatCheckText(FormatCheck result);
// "Invalid Format String - %s" with the result's text.
std::string InvalidFormatMessage(FormatCheck result);

// `typeCode`: the value type code for a DataValue item on a register without
// options, 0 for everything that prints as a string.
FormatCheck CheckFormat(int typeCode, std::string_view format);

// The entry's format with its "*"-span replaced by "width.precision".
std::string DefaultFormat(const DBEntry& entry);

// Applies a print format with one conversion to one value, as the controller
// prints it. The format is taken apart and rebuilt from its flags, width,
// precision and conversion, so a format from a damaged file can never reach
// the C library as more than one conversion; a format with no conversion
// comes back as it is.
std::string FormatSampleText(std::string_view format, std::string_view text);
std::string FormatSampleNumber(std::string_view format, double value);

inline constexpr std::size_t kItemFormatField = 14; // NUL included
inline constexpr std::size_t kItemFormatMax = kItemFormatField - 1;

// Widths beyond this make no sense on any page and only cost memory.
inline constexpr int kFormatWidthLimit = 512;

} // namespace corvane
