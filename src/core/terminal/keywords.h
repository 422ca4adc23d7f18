#pragma once
// How terminal and macro lines are matched against their keywords: without
// regard to case; their arguments go without the spaces around them
// (Trimmed(rest, " ")).

#include "common/asciitext.h"

#include <string_view>

namespace corvane {

// The line is the keyword.
inline bool IsKeyword(std::string_view line, std::string_view keyword) { return EqualsIgnoringCase(line, keyword); }

// The line begins with the keyword.
inline bool StartsWithKeyword(std::string_view line, std::string_view keyword)
{
    return StartsWithIgnoringCase(line, keyword);
}

} // namespace corvane
