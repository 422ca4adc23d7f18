#pragma once
// A text in double quotes as the text forms of documents write it: \" for a
// quote, \\ for a backslash and \xHH for any byte.

#include "common/checked.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct QuotedPiece {
    std::string text;
    bool escapedByte = false; // one byte from \xHH; otherwise a run of characters as typed
};

// The pieces of `text` (its quotes included), in order; refused with the reason when malformed.
[[nodiscard]] CheckedWith<std::vector<QuotedPiece>> ParseQuoted(std::string_view text);

// The bytes `text` stands for: its runs and escaped bytes together.
[[nodiscard]] CheckedWith<std::string> Unquoted(std::string_view text);

} // namespace corvane
