#pragma once
// A parsed line's expression and operands as text.

#include "equations/equationline.h"

#include <string>

namespace corvane {

// The expression rebuilt from the parsed form, tokens separated by one blank.
// Each unary keyword is placed before its own operand, so every form the
// parser stored parses back to the same operators and operands.
std::string ExpressionText(const CEquation& line);

// An operand's text ("TRUE", "5", "1.5", "@33751040", "USERBOOL3", "TEMPBOOL1");
// "?" for a value outside its kind's table.
std::string OperandText(int kind, double value);

} // namespace corvane
