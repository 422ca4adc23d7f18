/*
 * Rebuilds readable text from a parsed equation line. OperandText maps one stored operand, a kind
 * code plus a double value, to its token. ExpressionText walks the line's first four operators,
 * pulls operands from the kinds/values slots in order, and places each operator, its optional NOT
 * and its operands in the order the parser met them. Comment lines return their stored text
 * instead.
 */
#include "equations/expressiontext.h"

#include "common/cformat.h"
#include "equations/equationsupport.h"

#include <vector>

namespace corvane {

using namespace equations;

std::string OperandText(int kind, double value)
{
    switch (kind) {
    case kEmpty: return {};
    case kNamedConstant: {
        // The value is an index into kNamedConstants; a non-integral value or an index outside the
        // table gives "?".
        const auto c = ToInt(value);
        if (!c || *c < 0 || *c >= kNamedConstantCount)
            return "?";
        return std::string(kNamedConstants[static_cast<std::size_t>(*c)].name);
    }
    case kSmallInteger: {
        const auto n = ToInt(value);
        return n ? std::to_string(*n) : "?";
    }
    case kFloatConstant: return CFormat("%G", value);
    case kDataRegister: {
        if (!(value >= 0 && value <= 4294967295.0))
            return "?";
        // "@%08lu" without the formatter: views refresh every line often.
        std::string digits = std::to_string(static_cast<unsigned long>(value));
        // Pads to eight digits, so 1234 becomes "@00001234"; a longer number keeps all of its
        // digits.
        return "@" + std::string(digits.size() < 8 ? 8 - digits.size() : 0, '0') + digits;
    }
    case kUserRegister: {
        const auto v = ToInt(value);
        // The value packs a kTargets index above the low byte and a register number in it: 770
        // gives kTargets[3]'s name followed by "2".
        if (!v || *v < 0 || *v / 256 >= kTargetCount)
            return "?";
        return std::string(kTargets[static_cast<std::size_t>(*v / 256)].name) + std::to_string(*v % 256);
    }
    case kTempBoolRef:
    case kTempFloatRef: {
        const auto n = ToInt(value);
        if (!n)
            return "?";
        return std::string(kind == kTempBoolRef ? "TEMPBOOL" : "TEMPFLOAT") + std::to_string(*n);
    }
    default: return "?";
    }
}

std::string ExpressionText(const CEquation& line)
{
    if (line.isComment()) {
        const std::string_view t = line.text;
        // Drops the first three characters when the text starts with kCommentPrefix; other comment
        // text is returned whole.
        return std::string(t.starts_with(kCommentPrefix) ? t.substr(3) : t);
    }
    std::vector<std::string> words;
    std::size_t next = 0;
    auto operand = [&] {
        // Operands past kOperandSlots are skipped; an empty-kind operand still uses up its slot
        // but adds no word.
        if (next < kOperandSlots) {
            std::string text = OperandText(line.kinds[next], line.values[next]);
            ++next;
            if (!text.empty())
                words.push_back(std::move(text));
        }
    };
    // Tokens in the order the parser met them: a binary operator follows its
    // left operand, a unary one stands right before its own.
    bool afterOperand = false;
    for (int i = 0; i < 4; ++i) {
        const int op = line.operators[static_cast<std::size_t>(i)];
        // A zero operator or the assignment key ends the expression.
        if (op == 0 || KeyIndex(op) == kAssign)
            break;
        const auto* k = KeywordOf(op);
        const std::string text = k ? std::string(k->text) : "?";
        if (k && k->unary) {
            words.push_back(text);
            if (op & kNotFlag)
                words.push_back("NOT");
            operand();
            afterOperand = true;
        } else {
            // A binary operator takes a left operand only when no unary operator has just consumed
            // one; with a binary AND first and a zero second operator, this yields "A AND B".
            if (!afterOperand)
                operand();
            words.push_back(text);
            if (op & kNotFlag)
                words.push_back("NOT");
            afterOperand = false;
        }
    }
    // This adds the last right operand, which no unary operator consumed.
    if (!afterOperand)
        operand();
    std::string out;
    for (const std::string& w : words) {
        if (!out.empty())
            out += ' ';
        out += w;
    }
    return out;
}

} // namespace corvane
