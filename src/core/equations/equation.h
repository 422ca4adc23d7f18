#pragma once
// One line of an equation set: its data, the clean-up of typed text, the
// parser, the display text, and the 50-byte record the controller runs.
//
// An expression is a flat left-to-right chain of at most five operands and
// four operators; unary functions stand before their operand; a line may
// read "value IF condition". Lines are changed as a whole: an editor parses a
// copy and copies it back when Validate accepts it.

#include "common/checked.h"
#include "equations/equationtables.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class Interaction;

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

// Upper case, then blanks around keywords where typed text runs them together
// ("5-3" -> "5 -3", "A+B" -> "A + B"); trailing blanks go; at most 255 characters.
// Keywords are found as plain substrings, so "SQRT" becomes "SQR T".
std::string Normalize(std::string_view text, std::size_t limit = kExpressionLimit);

// Parses an expression into the line's operands and operators; a refusal
// reads "Error %d - %s" and keeps the error number as its code. Temporaries
// must be defined by a line of `set`. On an error the line holds what was
// stored up to it.
Checked Parse(CEquation& line, std::string_view text, std::span<const CEquation> set);

// The expression rebuilt from the parsed form, tokens separated by one blank.
// Each unary keyword is placed before its own operand, so every form the
// parser stored parses back to the same operators and operands.
std::string ExpressionText(const CEquation& line);

// An operand's text ("TRUE", "5", "1.5", "@33751040", "USERBOOL3", "TEMPBOOL1");
// "?" for a value outside its kind's table.
std::string OperandText(int kind, double value);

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

// The line's share of the constant pools in an image, in bytes.
int ConstantBytes(const CEquation& line);

// Position (from 1, comments skipped) of the first line with this target and index; 0 if none.
int TempPosition(std::span<const CEquation> set, int target, int number);

// The compiled id of an assigning target; 0 for a target that has none.
std::uint32_t TargetRegisterId(int target, int index);

// The 50-byte record of a non-comment line, numbered `recordNumber`;
// appends the line's constants to `pools`.
EquationRecord Compile(const CEquation& line, std::span<const CEquation> set, ConstantPools& pools,
                       int recordNumber);

// A record back into a line; none for the terminating record. Pool indices
// and temporary positions are left for the set to resolve. A register the
// dictionary does not know is reported through `ui` once per operand and
// becomes the invalid register 0.
std::optional<CEquation> Decode(std::span<const std::uint8_t, kRecordSize> record, Interaction& ui);

inline constexpr const char* kRegisterNotFound = "Register referenced by equation line not found";

} // namespace corvane
