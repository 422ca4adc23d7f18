#pragma once
// A text shown on one line of a listing, every character visible: line
// breaks, tabs and other control characters as escapes ("\n", "\t",
// "\x1B", "\u009B" for U+009B), a backslash doubled, and a byte that is no
// part of valid UTF-8 as "\xHH". Different texts never give the same line,
// and none reaches a terminal as a control sequence.

#include <string>
#include <string_view>

namespace corvane {

[[nodiscard]] std::string VisibleText(std::string_view utf8);
// The same in double quotes, a double quote inside as \".
[[nodiscard]] std::string QuotedText(std::string_view utf8);

} // namespace corvane
