#pragma once
// One line of an equation set: its operands, operators and target, and the
// sizes of the forms it takes. The rules over a line live beside it:
// equationparser.h (typed text in), expressiontext.h (the stored form as
// text), equationcompiler.h and equationdecoder.h (the 50-byte record).
//
// An expression is a flat left-to-right chain of at most five operands and
// four operators; unary functions stand before their operand; a line may
// read "value IF condition". Lines are changed as a whole: an editor parses a
// copy and copies it back when Validate accepts it.

#include "equations/equationtables.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

inline constexpr int kOperandSlots = 5;
inline constexpr int kOperatorSlots = 5; // four are ever used
inline constexpr std::size_t kRecordSize = 50;
inline constexpr std::size_t kExpressionLimit = 255;
inline constexpr const char* kCommentPrefix = ";  ";

class CEquation {
public:
    std::string text; // display text; for a comment the comment itself
    std::int32_t target = equations::kTempBool;
    std::int16_t index = 1;
    std::int32_t disabled = 0;
    std::array<double, kOperandSlots> values{};
    std::array<std::int32_t, kOperandSlots> kinds{equations::kSmallInteger};
    std::array<std::int32_t, kOperatorSlots> operators{};

    bool isComment() const { return target == equations::kComment; }
    // Same target, index, flag, operands and operators (the text aside).
    bool sameForm(const CEquation& other) const;
};

using EquationRecord = std::array<std::uint8_t, kRecordSize>;

// The two pools compiled lines index: byte entries (code 25) and float entries
// (code 20), in the order operands were compiled, never merged.
struct ConstantPools {
    std::vector<double> bytes;
    std::vector<double> floats;
    void clear()
    {
        bytes.clear();
        floats.clear();
    }
};

} // namespace corvane
