#pragma once
// Typed equation text into a line: the clean-up, the parser, and the
// display label a valid line gets.

#include "common/checked.h"
#include "equations/equationline.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

// Upper case, then blanks around keywords where typed text runs them together
// ("5-3" -> "5 -3", "A+B" -> "A + B"); trailing blanks go; at most 255 characters.
// Keywords are found as plain substrings, so "SQRT" becomes "SQR T".
std::string Normalize(std::string_view text, std::size_t limit = kExpressionLimit);

// Parses an expression into the line's operands and operators; a refusal
// reads "Error %d - %s" and keeps the error number as its code. Temporaries
// must be defined by a line of `set`. On an error the line holds what was
// stored up to it.
Checked Parse(CEquation& line, std::string_view text, std::span<const CEquation> set);

// A data register token ("@" and a number) by name; other tokens upper-cased.
std::string ReadableToken(std::string_view token);

// The display text of an accepted line, or the refusal "Error %d - %s ..."
// with the error number as its code.
using Validation = CheckedWith<std::string>;

// Parses `text` into `line` and makes its display text. A valid line's text
// becomes the label; a comment gets the ";  " prefix.
Validation Validate(CEquation& line, std::string_view text, std::span<const CEquation> set);

// What a view lists for a line: its label when valid, "?" otherwise. The line
// itself is not changed.
std::string DisplayText(const CEquation& line, std::span<const CEquation> set);

// ---- Temporaries defined twice. References to TEMPBOOL n and TEMPFLOAT n
// compile to the first line that stores into it, so a second such line is
// never read.

// The position (from 0) of a line of `set` other than the one at `self` (-1
// when `line` is not in the set) that stores into the temporary `line`
// stores into; none when no other line does or `line` stores elsewhere.
std::optional<int> OtherDefinition(const CEquation& line, std::span<const CEquation> set, int self);

// "Warning - TEMP ALREADY DEFINED (TEMPBOOL1 in line 3)", the line counted
// from 1 as the set lists it; empty when OtherDefinition finds none.
std::string RedefinitionWarning(const CEquation& line, std::span<const CEquation> set, int self);

// The line Insert New starts from: TEMPBOOL n = 0 with the lowest n no line
// of `set` defines (1 when all are taken).
CEquation NewEquationLine(std::span<const CEquation> set);

} // namespace corvane
