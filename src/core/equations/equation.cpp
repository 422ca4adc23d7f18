/*
 * Turns equation lines (CEquation) to and from text and a fixed binary record. Parse splits text
 * into tokens and fills the line's operand slots (kind plus value) and its operator slots.
 * Validate runs Parse and then builds a readable label into line.text. ExpressionText rebuilds
 * token text from the slots, so DisplayText can validate a copy of a stored line. Compile packs a
 * line into an EquationRecord with big-endian fields and appends its constants to caller-owned
 * pools, and Decode turns a record back into a line; temporary variables in both are found through
 * the whole set of lines.
 */
#include "equations/equation.h"

#include "common/cformat.h"
#include "common/interaction.h"
#include "dictionary/categories.h"
#include "dictionary/dictionary.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace corvane {

using namespace equations;

namespace {

// The class of the previous token; Parse uses it to check that operands and operators alternate.
enum class State { None, BooleanOperator, Operator, Comparison, If, BooleanValue, FloatValue, Register };

bool IsOperatorClass(State s) { return s == State::BooleanOperator || s == State::Operator; }
bool IsValue(State s) { return s == State::BooleanValue || s == State::FloatValue || s == State::Register; }

State StateOf(KeywordClass cls)
{
    switch (cls) {
    case KeywordClass::BooleanOperator: return State::BooleanOperator;
    case KeywordClass::Operator: return State::Operator;
    case KeywordClass::Comparison: return State::Comparison;
    case KeywordClass::If: return State::If;
    }
    // Any other class is treated as an ordinary operator.
    return State::Operator;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Only spaces and tabs separate tokens, and runs of them produce no empty tokens.
std::vector<std::string_view> Tokens(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        if (i > start)
            out.push_back(text.substr(start, i - start));
    }
    return out;
}

int KeywordIndexOf(std::string_view token)
{
    for (int k = 0; k < kKeywordCount; ++k)
        if (kKeywords[static_cast<std::size_t>(k)].text == token)
            return k;
    return -1;
}

int ConstantIndexOf(std::string_view token)
{
    for (int c = 0; c < kNamedConstantCount; ++c)
        if (kNamedConstants[static_cast<std::size_t>(c)].name == token)
            return c;
    return -1;
}

// A decimal numeral, with an optional sign, point and exponent; no "INF" or "NAN".
std::optional<double> Number(std::string_view token)
{
    std::string_view digits = token;
    // Only a leading '+' is dropped; a '-' stays so that from_chars reads it as the sign.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    // At least one digit is required, so "." or "E" on its own is refused.
    if (digits.empty() || !std::any_of(digits.begin(), digits.end(), IsDigit))
        return std::nullopt;
    for (char c : digits)
        if (!IsDigit(c) && c != '.' && c != 'E' && c != 'e' && c != '-' && c != '+')
            return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars must use up the whole token, so "1-2" is refused here.
    if (ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

bool HasTarget(std::span<const CEquation> set, int target, long long number)
{
    // A temporary counts as defined if any non-comment line anywhere in the set targets it with
    // that number.
    return std::any_of(set.begin(), set.end(), [&](const CEquation& l) {
        return !l.isComment() && l.target == target && l.index == number;
    });
}

std::uint32_t ToU32(double v)
{
    // A negative value, NaN or one above 32 bits gives 0; the negated test also catches NaN.
    if (!(v >= 0) || v > 4294967295.0)
        return 0;
    return static_cast<std::uint32_t>(v);
}

std::optional<int> ToInt(double v)
{
    // NaN fails both comparisons and so gives no value.
    if (!(v >= -2147483648.0 && v <= 2147483647.0))
        return std::nullopt;
    return static_cast<int>(v);
}

enum class Pool { None, Byte, Float };

// A named constant goes to the pool its small flag picks, and an index that names no constant
// takes no pool. All other kinds take no pool space.
Pool PoolOf(int kind, double value)
{
    switch (kind) {
    case kSmallInteger: return Pool::Byte;
    case kFloatConstant: return Pool::Float;
    case kNamedConstant: {
        const auto c = ToInt(value);
        if (!c || *c < 0 || *c >= kNamedConstantCount)
            return Pool::None;
        return kNamedConstants[static_cast<std::size_t>(*c)].small ? Pool::Byte : Pool::Float;
    }
    default: return Pool::None;
    }
}

double PoolValue(int kind, double value)
{
    // A named constant's value is its index, which PoolOf has already checked in the callers.
    if (kind == kNamedConstant)
        return kNamedConstants[static_cast<std::size_t>(static_cast<int>(value))].value;
    return value;
}

void PutU16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t v)
{
    // High byte first, as in every field of the record.
    out[at] = static_cast<std::uint8_t>(v >> 8);
    out[at + 1] = static_cast<std::uint8_t>(v);
}

void PutU32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t v)
{
    for (std::size_t i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

std::uint32_t GetU32(std::span<const std::uint8_t> in, std::size_t at)
{
    return std::uint32_t(in[at]) << 24 | std::uint32_t(in[at + 1]) << 16 | std::uint32_t(in[at + 2]) << 8 |
           std::uint32_t(in[at + 3]);
}

std::uint32_t OperatorWord(int op)
{
    const Keyword* k = KeywordOf(op);
    // An operator KeywordOf does not know is encoded as the null opcode.
    const std::uint32_t opcode = k ? k->opcode : kKeywords[kNull].opcode;
    // A NOT folded into an operator adds kNotOpcodeOffset; Decode subtracts it again.
    return (op & kNotFlag) ? opcode + kNotOpcodeOffset : opcode;
}

// Masks off every bit above the low byte, leaving the keyword index without flags.
int KeyIndex(int op) { return op & 0xFF; }

} // namespace

bool CEquation::sameForm(const CEquation& other) const
{
    // The label text is not compared, only the target, index, disabled state and slots.
    return target == other.target && index == other.index && disabled == other.disabled &&
           values == other.values && kinds == other.kinds && operators == other.operators;
}

// Upper-cases the text and puts a space after each keyword, unless a space or '=' follows or the
// keyword is "-" before a digit. A space goes before a keyword only when a digit or a named
// constant's name stands there. So "1+2" becomes "1 + 2", while "5-3" becomes "5 -3", which Parse
// reads as a subtraction. Trailing spaces are dropped, and then the text is cut to limit
// characters.
std::string Normalize(std::string_view text, std::size_t limit)
{
    std::string s = Upper(text);
    for (const auto& keyword : kKeywords) {
        const std::string_view k = keyword.text;
        std::size_t from = 0;
        for (std::size_t p; (p = s.find(k, from)) != std::string::npos;) {
            std::size_t end = p + k.size();
            if (end < s.size() && s[end] != ' ' && s[end] != '=' && !(k == "-" && IsDigit(s[end])))
                s.insert(end, 1, ' ');
            if (p > 0 && s[p - 1] != ' ') {
                bool blank = IsDigit(s[p - 1]);
                if (!blank) {
                    const std::string_view before(s.data(), p);
                    blank = std::any_of(kNamedConstants.begin(), kNamedConstants.end(),
                                        [&](const NamedConstant& c) { return before.ends_with(c.name); });
                }
                if (blank) {
                    s.insert(p, 1, ' ');
                    // The search position moves past the inserted space so that it still points at
                    // the keyword.
                    ++p;
                }
            }
            from = p + k.size();
        }
    }
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    if (s.size() > limit)
        s.resize(limit);
    return s;
}

namespace {

// Parse's work: kParseOk or the error number.
int ParseNumber(CEquation& line, std::string_view text, std::span<const CEquation> set)
{
    const std::vector<std::string_view> tokens = Tokens(text);
    // Blank text is its own error, kNoValue.
    if (tokens.empty())
        return kNoValue;
    int operands = 0;
    int operators = 0;
    int standaloneNots = 0;
    State previous = State::None;
    State first = State::None;

    auto storeOperand = [&](int kind, double value) {
        // When all kOperandSlots slots are full, the caller turns the refusal into
        // kTooManyOperations.
        if (operands == kOperandSlots)
            return false;
        line.kinds[static_cast<std::size_t>(operands)] = kind;
        line.values[static_cast<std::size_t>(operands)] = value;
        ++operands;
        return true;
    };
    auto storeOperator = [&](int op) {
        if (operators == kOperatorSlots)
            return false;
        line.operators[static_cast<std::size_t>(operators++)] = op;
        return true;
    };

    for (std::string_view raw : tokens) {
        const std::string token = Upper(raw);
        State state = State::None;
        bool mergedNot = false;
        bool impliedMinus = false;
        int keyword = -1;
        if ((keyword = KeywordIndexOf(token)) >= 0) {
            // A NOT right after a boolean operator sets kNotFlag on that operator and takes no
            // slot, so "A AND NOT B" stores one operator. Because the previous state is an
            // operator, operators is at least 1 here.
            if (keyword == kNot && previous == State::BooleanOperator) {
                line.operators[static_cast<std::size_t>(operators - 1)] |= kNotFlag;
                mergedNot = true;
            } else {
                // IF may only be the first operator.
                if (keyword == kIf && operators > 0)
                    return kNoOperatorsBeforeIf;
                if (!storeOperator(keyword))
                    return kTooManyOperations;
                if (keyword == kNot)
                    ++standaloneNots;
            }
            state = StateOf(kKeywords[static_cast<std::size_t>(keyword)].cls);
        } else if (const int c = ConstantIndexOf(token); c >= 0) {
            if (!storeOperand(kNamedConstant, c))
                return kTooManyOperations;
            // Small named constants act as boolean values, and the others as float values.
            state = kNamedConstants[static_cast<std::size_t>(c)].small ? State::BooleanValue : State::FloatValue;
        } else if (const auto t = std::find_if(kTargets.begin(), kTargets.end(),
                                                [&](const TargetInfo& info) { return token.starts_with(info.name); });
                   t != kTargets.end()) {
            // The first kTargets name that starts the token wins, so the order of that table
            // decides between names sharing a prefix.
            const int target = static_cast<int>(t - kTargets.begin());
            // Outputs, the alarm, comments and "not used" are no operands.
            if ((target >= kDigOut1 && target <= kUserAlarm) || target == kComment || target == kNotUsed)
                return kUnrecognizedEntry;
            // The digits after the target name give its number.
            const long long n = ParseLeadingInteger(std::string_view(token).substr(t->name.size()));
            if (target == kTempBool || target == kTempFloat) {
                if (!HasTarget(set, target, n))
                    return kTempUsedBeforeDefinition;
                if (!storeOperand(target == kTempBool ? kTempBoolRef : kTempFloatRef, static_cast<double>(n)))
                    return kTooManyOperations;
                state = target == kTempBool ? State::BooleanValue : State::FloatValue;
            } else {
                // User registers allow 1 to kUserRegisterCount and the other targets allow 1 to
                // kTimerCount.
                const long long limit = target == kUserBool || target == kUserFloat ? kUserRegisterCount : kTimerCount;
                if (n < 1 || n > limit)
                    return kIndexOutOfRange;
                // Packed as target*256 plus number; OperandText and Compile unpack it with /256
                // and %256.
                if (!storeOperand(kUserRegister, target * 256 + static_cast<double>(n)))
                    return kTooManyOperations;
                state = State::Register;
            }
        } else if (token.front() == '@') {
            const std::string_view digits = std::string_view(token).substr(1);
            if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit))
                return kUnrecognizedEntry;
            std::uint64_t id = 0;
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
            // The id must fit in 32 bits and have a nonzero type byte (bits 24-31).
            if (ec != std::errc() || id < 0x1000000 || id > 0xFFFFFFFF)
                return kInvalidRegisterId;
            const DBEntry* entry = FindEntry(static_cast<std::uint32_t>(id));
            const unsigned offset = id & 0xFF;
            // The low byte is a one-based instance: 1 to instanceCount for entries with instances,
            // and exactly 0 for entries without them.
            if (!entry || offset > entry->instanceCount || (entry->instanceCount > 0 && offset == 0))
                return kInvalidRegisterId;
            if (!storeOperand(kDataRegister, static_cast<double>(id)))
                return kTooManyOperations;
            state = State::Register;
        } else if (const auto number = Number(token)) {
            double v = *number;
            // A negative number, one above 255 or one with a point becomes a float constant. Whole
            // numbers from 0 to 255 are small integers and count as boolean values.
            if (v > 255 || v < 0 || token.find('.') != std::string::npos) {
                // A negative number right after a value is read as subtraction: "5 -3" stores 5, a
                // minus operator and the float 3.
                if (v < 0 && IsValue(previous)) {
                    if (!storeOperator(kMinus))
                        return kTooManyOperations;
                    v = -v;
                    impliedMinus = true;
                }
                if (!storeOperand(kFloatConstant, v))
                    return kTooManyOperations;
                state = State::FloatValue;
            } else {
                if (!storeOperand(kSmallInteger, v))
                    return kTooManyOperations;
                state = State::BooleanValue;
            }
        } else {
            return kUnrecognizedEntry;
        }

        // Two operators in a row lack an operand, unless the second is a folded NOT. After IF,
        // only NOT may come next.
        if (IsOperatorClass(state) && !mergedNot) {
            if (IsOperatorClass(previous))
                return kMissingOperand;
            if (previous == State::If && keyword != kNot)
                return kMissingOperand;
        }
        // Two values in a row are a syntax error, except when a minus was implied between them.
        if (IsValue(state) && IsValue(previous) && !impliedMinus)
            return kSyntaxError;
        previous = state;
        if (first == State::None)
            first = state;
    }

    // The expression may not end on an operator or on IF.
    if (IsOperatorClass(previous) || previous == State::If)
        return kMissingOperand;
    // It may start with an operator only if that operator is unary.
    if ((IsOperatorClass(first) || first == State::If) && !IsUnaryOperator(line.operators[0]))
        return kMissingOperand;
    // More than four operators are refused even if more slots exist, because the record holds only
    // four operator words.
    if (operators > 4)
        return kTooManyOperations;
    if (operands == operators + 1 && standaloneNots > 0)
        return kSyntaxError;
    // Unused slots are cleared, so nothing from an earlier parse of the same line stays behind.
    for (int i = operands; i < kOperandSlots; ++i) {
        line.kinds[static_cast<std::size_t>(i)] = kEmpty;
        line.values[static_cast<std::size_t>(i)] = 0;
    }
    for (int i = operators; i < kOperatorSlots; ++i)
        line.operators[static_cast<std::size_t>(i)] = 0;
    return kParseOk;
}

// "Error %d - %s" for an error number.
std::string ErrorLabel(int code)
{
    // code indexes kErrorTexts directly, so it has to be a valid error number.
    return CFormat("Error %d - %s", code, std::string(kErrorTexts[static_cast<std::size_t>(code)]).c_str());
}

} // namespace

Checked Parse(CEquation& line, std::string_view text, std::span<const CEquation> set)
{
    if (const int code = ParseNumber(line, text, set); code != kParseOk)
        return Checked::refuse(ErrorLabel(code), 0, code);
    return Checked::pass();
}

std::string OperandText(int kind, double value)
{
    switch (kind) {
    case kEmpty: return {};
    case kNamedConstant: {
        const auto c = ToInt(value);
        if (!c || *c < 0 || *c >= kNamedConstantCount)
            return "?";
        return std::string(kNamedConstants[static_cast<std::size_t>(*c)].name);
    }
    case kSmallInteger: {
        const auto n = ToInt(value);
        // A small integer prints as a whole number, and a value outside int range prints "?".
        return n ? std::to_string(*n) : "?";
    }
    case kFloatConstant: return CFormat("%G", value);
    case kDataRegister: {
        if (!(value >= 0 && value <= 4294967295.0))
            return "?";
        // "@%08lu" without the formatter: views refresh every line often.
        std::string digits = std::to_string(static_cast<unsigned long>(value));
        // Zero-padded to at least 8 digits, so 1234567 prints as "@01234567".
        return "@" + std::string(digits.size() < 8 ? 8 - digits.size() : 0, '0') + digits;
    }
    case kUserRegister: {
        const auto v = ToInt(value);
        if (!v || *v < 0 || *v / 256 >= kTargetCount)
            return "?";
        // The reverse of the packing in Parse: the target name followed by the number.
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
        return std::string(t.starts_with(kCommentPrefix) ? t.substr(3) : t);
    }
    std::vector<std::string> words;
    std::size_t next = 0;
    auto operand = [&] {
        // Operands are taken in slot order; an empty slot adds no word but still uses up its
        // place.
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
        // Printing stops at the first empty operator or at the assignment.
        if (op == 0 || KeyIndex(op) == kAssign)
            break;
        const auto* k = KeywordOf(op);
        const std::string text = k ? std::string(k->text) : "?";
        if (k && k->unary) {
            words.push_back(text);
            // A folded NOT prints right after its operator.
            if (op & kNotFlag)
                words.push_back("NOT");
            operand();
            afterOperand = true;
        } else {
            if (!afterOperand)
                operand();
            words.push_back(text);
            if (op & kNotFlag)
                words.push_back("NOT");
            afterOperand = false;
        }
    }
    // The last operand after a binary operator, or the only operand when there is no operator.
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

std::string ReadableToken(std::string_view token)
{
    // Tokens other than register ids are only upper-cased.
    if (!token.starts_with('@'))
        return Upper(token);
    const std::string_view digits = token.substr(1);
    std::uint64_t id = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    const DBEntry* entry = ec == std::errc() && end == digits.data() + digits.size() && id <= 0xFFFFFFFF
                               ? FindEntry(static_cast<std::uint32_t>(id))
                               : nullptr;
    if (!entry)
        return "???";
    const std::string category(CategoryName(entry->category));
    if (entry->instanceCount > 0)
        return CFormat("%s(%.0d) %s", category.c_str(), static_cast<int>(id & 0xFF), entry->description.c_str());
    return CFormat("%s %s", category.c_str(), entry->description.c_str());
}

Validation Validate(CEquation& line, std::string_view text, std::span<const CEquation> set)
{
    auto error = [](int code, const std::string& detail = {}) {
        const std::string label = ErrorLabel(code);
        return Validation::refuse(detail.empty() ? label : label + " " + detail, 0, code);
    };
    if (line.isComment()) {
        // Comments skip parsing and get kCommentPrefix added only when they lack it.
        std::string comment(text);
        if (!comment.starts_with(kCommentPrefix))
            comment = kCommentPrefix + comment;
        line.text = comment;
        return Validation::accept(comment);
    }
    if (Checked parsed = Parse(line, text, set); !parsed.ok())
        return Validation::refuse(std::move(parsed));
    // Targets other than temporaries use up one operator word for the assignment Compile adds, so
    // they may fill only three.
    if (line.target != kTempBool && line.target != kTempFloat && line.operators[3] != 0)
        return error(kTooManyOperations);
    if (!IsValidTarget(line.target))
        return error(kUnrecognizedEntry);

    std::string readable;
    const std::string expression = ExpressionText(line);
    for (std::string_view token : Tokens(expression)) {
        if (!readable.empty())
            readable += ' ';
        readable += ReadableToken(token);
    }
    // An empty expression shows as "0".
    if (readable.empty())
        readable.push_back('0');

    const std::string name(kTargets[static_cast<std::size_t>(line.target)].name);
    std::string label;
    if (line.target <= kUserFloat) {
        // User-register targets check the index against kUserRegisterCount; timer targets are not
        // checked again here.
        if (line.index > kUserRegisterCount)
            return error(kIndexOutOfRange, CFormat("(Max range for %s is %d)", name.c_str(), kUserRegisterCount));
        label = CFormat("%s%d = %s", name.c_str(), line.index, readable.c_str());
    } else if (IsTimerTarget(line.target)) {
        label = CFormat("%s%d = %s", name.c_str(), line.index, readable.c_str());
    } else if (line.target == kUserAlarm) {
        // For the user alarm, the number the readable expression starts with may not exceed
        // kUserAlarmCount.
        if (ParseLeadingInteger(readable) > kUserAlarmCount)
            return error(kIndexOutOfRange, "(User Alarms 1-5 only)");
        label = CFormat("%s %s", name.c_str(), readable.c_str());
    } else {
        label = CFormat("%s = %s", name.c_str(), readable.c_str());
    }
    // On success the label is also kept in line.text.
    line.text = label;
    return Validation::accept(label);
}

std::string DisplayText(const CEquation& line, std::span<const CEquation> set)
{
    // A copy is validated so that the stored line and its text stay as they are; failure shows
    // "?".
    CEquation copy = line;
    const Validation v = Validate(copy, ExpressionText(line), set);
    return v.ok() ? v.value : "?";
}

int ConstantBytes(const CEquation& line)
{
    int bytes = 0;
    // A byte-pool constant counts 1 byte and a float-pool constant counts 4; counting stops at the
    // first empty slot.
    for (std::size_t i = 0; i < kOperandSlots && line.kinds[i] != kEmpty; ++i) {
        switch (PoolOf(line.kinds[i], line.values[i])) {
        case Pool::Byte: bytes += 1; break;
        case Pool::Float: bytes += 4; break;
        case Pool::None: break;
        }
    }
    return bytes;
}

int TempPosition(std::span<const CEquation> set, int target, int number)
{
    // Positions count only non-comment lines and start at 1; 0 means no line defines that
    // temporary.
    int position = 0;
    for (const CEquation& l : set) {
        if (l.isComment())
            continue;
        ++position;
        if (l.target == target && l.index == number)
            return position;
    }
    return 0;
}

std::uint32_t TargetRegisterId(int target, int index)
{
    const auto number = static_cast<std::uint32_t>(index);
    // User registers sit at a base id plus the one-based index minus 1. Digital outputs use a base
    // plus 3 plus their place after kDigOut1, and timers are 256 ids apart. Any other target gives
    // 0.
    if (target == kUserBool)
        return kUserBoolId + number - 1;
    if (target == kUserFloat)
        return kUserFloatId + number - 1;
    if (IsDigOutTarget(target))
        return kDigOutId + 3 + static_cast<std::uint32_t>(target - kDigOut1);
    if (target == kUserAlarm)
        return kUserAlarmId;
    if (IsTimerTarget(target))
        return kTimerId + static_cast<std::uint32_t>(target - kTimer1) * 256;
    return 0;
}

EquationRecord Compile(const CEquation& line, std::span<const CEquation> set, ConstantPools& pools,
                       int recordNumber)
{
    // Operands after an empty slot are no part of the expression.
    std::array<int, kOperandSlots> kinds{};
    std::array<double, kOperandSlots> values{};
    // Operands after the first empty slot are left out.
    for (std::size_t i = 0; i < kOperandSlots && line.kinds[i] != kEmpty; ++i) {
        kinds[i] = line.kinds[i];
        values[i] = line.values[i];
    }
    std::array<int, 4> ops{};
    std::copy_n(line.operators.begin(), 4, ops.begin());
    int opCount = 0;
    // Each count is one past the last used slot.
    for (int i = 0; i < 4; ++i)
        if (ops[static_cast<std::size_t>(i)] != 0)
            opCount = i + 1;
    int operandCount = 0;
    for (int i = 0; i < kOperandSlots; ++i)
        if (kinds[static_cast<std::size_t>(i)] != kEmpty)
            operandCount = i + 1;

    std::array<std::uint32_t, 4> words;
    // Every word starts as the IF opcode; the loop overwrites the words it reaches.
    words.fill(kKeywords[kIf].opcode);
    std::array<std::uint8_t, kOperandSlots> codes{};
    std::array<std::uint32_t, kOperandSlots> operandValues{};

    // Temporaries and "not used" lines store nothing. Every other target gains an assignment
    // operator and one more operand, the target register.
    const bool assigns = line.target != kTempBool && line.target != kTempFloat && line.target != kNotUsed;
    if (assigns) {
        ++opCount;
        ++operandCount;
    }
    // A lone operand still needs an operation: IF for a temporary boolean and ANOP otherwise.
    if (operandCount == 1 && opCount == 0)
        ops[0] = line.target == kTempBool ? kIf : kAnop;

    // Constants are appended to the shared pools and their value becomes the pool index, so
    // indexes depend on the order in which lines are compiled.
    auto compileOperand = [&](std::size_t i) {
        const int kind = kinds[i];
        const double value = values[i];
        std::uint8_t code = kCodeEmpty;
        std::uint32_t v = 0;
        switch (kind) {
        case kNamedConstant:
        case kSmallInteger:
        case kFloatConstant:
            switch (PoolOf(kind, value)) {
            case Pool::Byte:
                code = kCodeBytePool;
                v = static_cast<std::uint32_t>(pools.bytes.size());
                pools.bytes.push_back(PoolValue(kind, value));
                break;
            case Pool::Float:
                code = kCodeFloatPool;
                v = static_cast<std::uint32_t>(pools.floats.size());
                pools.floats.push_back(PoolValue(kind, value));
                break;
            case Pool::None: break;
            }
            break;
        case kDataRegister: {
            code = kCodeRegister;
            v = ToU32(value);
            // The one-based instance byte becomes zero-based, and Decode adds the 1 back.
            if ((v & 0xFF) != 0)
                v -= 1;
            break;
        }
        case kUserRegister: {
            code = kCodeRegister;
            const int packed = ToInt(value).value_or(0);
            const int entry = packed / 256;
            const int n = packed % 256;
            // Only user registers and timers map to register ids; any other packed target gives 0.
            if (entry == kUserBool || entry == kUserFloat)
                v = TargetRegisterId(entry, n);
            else if (entry == kTimer1 && n >= 1 && n <= kTimerCount)
                v = kTimerId + static_cast<std::uint32_t>(n - 1) * 256;
            break;
        }
        case kTempBoolRef:
        case kTempFloatRef: {
            code = kind == kTempBoolRef ? kCodeTempBool : kCodeTempFloat;
            const int n = ToInt(value).value_or(0);
            // A temporary is referred to by its defining line's zero-based position among the
            // non-comment lines.
            v = static_cast<std::uint32_t>(TempPosition(set, kind == kTempBoolRef ? kTempBool : kTempFloat, n) - 1);
            break;
        }
        default: break;
        }
        codes[i] = code;
        operandValues[i] = v;
    };

    bool ended = false;
    // The five operand slots and the first four operator words are walked together; the ++i below
    // skips slots already filled.
    for (int i = 0; i < kOperandSlots; ++i) {
        const auto s = static_cast<std::size_t>(i);
        compileOperand(s);
        if (i >= 4)
            continue;
        words[s] = OperatorWord(ops[s]);
        // Rearranging and the assignment happen only once, at the first empty operator.
        if (ops[s] != 0 || ended)
            continue;
        ended = true;
        if (KeyIndex(line.operators[0]) == kIf) {
            // "value IF condition" runs as "condition IF value".
            const int second = line.operators[1];
            const bool secondUnary = IsUnaryOperator(second);
            const std::uint8_t keptCode = codes[0];
            const std::uint32_t keptValue = operandValues[0];
            // The first operand moves to the slot where the expression ends and the rest shift
            // down one. When the second operator is unary, nothing shifts and the first two slots
            // are swapped after the move.
            for (std::size_t j = 0; j < 4; ++j) {
                if (!secondUnary) {
                    codes[j] = codes[j + 1];
                    operandValues[j] = operandValues[j + 1];
                }
                if (j < 3 && second != 0)
                    words[j] = words[j + 1];
            }
            codes[4] = kCodeEmpty;
            operandValues[4] = 0;
            words[3] = kKeywords[kNull].opcode;
            if (i >= 1)
                words[s - 1] = kKeywords[kIf].opcode;
            codes[s] = keptCode;
            operandValues[s] = keptValue;
            if (secondUnary) {
                std::swap(codes[0], codes[1]);
                std::swap(operandValues[0], operandValues[1]);
            }
            // With no second operator, the word where the expression ends also becomes IF and is
            // skipped.
            if (second == 0) {
                words[static_cast<std::size_t>(i)] = kKeywords[kIf].opcode;
                ++i;
            }
        }
        // The assignment word goes right after the expression. The target register fills the last
        // operand slot counted, the slot after it is cleared, and the next word becomes null.
        if (assigns && i < 4) {
            const auto at = static_cast<std::size_t>(i);
            words[at] = kKeywords[kAssign].opcode;
            const auto slot = static_cast<std::size_t>(std::min(operandCount, kOperandSlots) - 1);
            codes[slot] = kCodeRegister;
            operandValues[slot] = TargetRegisterId(line.target, line.index);
            if (operandCount < kOperandSlots) {
                codes[static_cast<std::size_t>(operandCount)] = kCodeEmpty;
                operandValues[static_cast<std::size_t>(operandCount)] = 0;
            }
            if (i < 3)
                words[at + 1] = kKeywords[kNull].opcode;
            ++i;
        }
    }

    EquationRecord record{};
    // Layout: the record number twice as 16 bits at 0 and 2, then an enable byte at 4 (1 unless
    // disabled). Bytes 5-9 hold the operand codes, 10-29 the operand values (4 bytes each) and
    // 30-45 the four operator words.
    PutU16(record, 0, static_cast<std::uint16_t>(recordNumber));
    PutU16(record, 2, static_cast<std::uint16_t>(recordNumber));
    record[4] = line.disabled ? 0 : 1;
    for (std::size_t i = 0; i < kOperandSlots; ++i) {
        record[5 + i] = codes[i];
        PutU32(record, 10 + 4 * i, operandValues[i]);
    }
    for (std::size_t i = 0; i < 4; ++i)
        PutU32(record, 30 + 4 * i, words[i]);
    return record;
}

std::optional<CEquation> Decode(std::span<const std::uint8_t, kRecordSize> record, Interaction& ui)
{
    // A record whose first four bytes, the record numbers, are zero holds no line.
    if (record[0] == 0 && record[1] == 0 && record[2] == 0 && record[3] == 0)
        return std::nullopt;
    CEquation line;
    line.disabled = record[4] == 0 ? 1 : 0;

    for (std::size_t i = 0; i < kOperandSlots; ++i) {
        std::uint32_t value = GetU32(record, 10 + 4 * i);
        int kind = kEmpty;
        // Pool codes keep the stored pool index as the operand value.
        switch (record[5 + i]) {
        case kCodeTempBool: kind = kTempBoolRef; break;
        case kCodeTempFloat: kind = kTempFloatRef; break;
        case kCodeFloatPool: kind = kFloatConstant; break;
        case kCodeBytePool: kind = kSmallInteger; break;
        case kCodeRegister: {
            kind = kDataRegister;
            const DBEntry* entry = FindEntry(value);
            // An instance past the last one names no register either.
            if (!entry || (entry->instanceCount > 0 && (value & 0xFF) >= entry->instanceCount)) {
                ui.showMessage(kRegisterNotFound, "Corvane", MessageIcon::Warning);
                value = 0;
            } else if (entry->instanceCount > 0) {
                value += 1;
            }
            break;
        }
        // An unknown operand code leaves the slot empty with value 0.
        default: value = 0; break;
        }
        line.kinds[i] = kind;
        line.values[i] = kind == kEmpty ? 0 : static_cast<double>(value);
    }

    for (std::size_t i = 0; i < 4; ++i) {
        std::uint32_t word = GetU32(record, 30 + 4 * i);
        int flag = 0;
        // Words in this range carry a folded NOT; subtracting the offset gives the plain operator
        // again.
        if (word >= 0x0119 && word <= 0x011C) {
            word -= kNotOpcodeOffset;
            flag = kNotFlag;
        }
        int op = 0;
        for (int k = 0; k < kKeywordCount; ++k) {
            if (kKeywords[static_cast<std::size_t>(k)].opcode == word) {
                // The null word and any unmatched word both become an empty operator.
                op = k == kNull ? 0 : (k | flag);
                break;
            }
        }
        line.operators[i] = op;
    }
    line.operators[4] = 0;
    // Removes the IF or ANOP that Compile put first; a rearranged IF comes back at the front
    // further below.
    if (KeyIndex(line.operators[0]) == kIf || KeyIndex(line.operators[0]) == kAnop)
        line.operators[0] = 0;

    auto lastOperand = [&]() -> int {
        for (int i = kOperandSlots - 1; i >= 0; --i)
            if (line.kinds[static_cast<std::size_t>(i)] != kEmpty)
                return i;
        return -1;
    };

    line.target = kDigOut1;
    line.index = 0;
    const auto assign = std::find_if(line.operators.begin(), line.operators.end(),
                                     [](int op) { return KeyIndex(op) == kAssign; });
    if (assign != line.operators.end()) {
        const int last = lastOperand();
        bool known = false;
        // The target comes from the fields of the register being assigned, which is the last
        // operand.
        if (last >= 0 && line.kinds[static_cast<std::size_t>(last)] == kDataRegister) {
            const auto id = static_cast<std::uint32_t>(line.values[static_cast<std::size_t>(last)]);
            const int type = static_cast<int>(id >> 24);
            const int category = (id >> 16) & 0xFF;
            const int entry = (id >> 8) & 0xFF;
            const int offset = id & 0xFF;
            if (id != 0 && category == 25 && type == 6 && entry == 0) {
                line.target = kUserAlarm;
                known = true;
            } else if (id != 0 && category == 25 && type == 7 && entry < kTimerCount) {
                // Timer entry n becomes target kTimer1+n with the one-based index n+1.
                line.target = kTimer1 + entry;
                line.index = static_cast<std::int16_t>(entry + 1);
                known = true;
            } else if (id != 0 && category == 26 && type == 9 && entry == 0 && offset >= kDigOut1 &&
                       offset <= kDigOut6) {
                line.target = offset;
                // For digital outputs the instance byte is itself the target, and the index is
                // that value minus 3.
                line.index = static_cast<std::int16_t>(offset - 3);
                known = true;
            } else if (id != 0 && category == 27 && (type == 6 || type == 4) && entry == 0 && offset >= 1) {
                line.target = type == 6 ? kUserBool : kUserFloat;
                line.index = static_cast<std::int16_t>(offset);
                known = true;
            }
            // The assigned register is no operand of the expression, so it is removed.
            line.kinds[static_cast<std::size_t>(last)] = kEmpty;
            line.values[static_cast<std::size_t>(last)] = 0;
        }
        *assign = 0;
        if (!known) {
            // Stored into something no target names: kept, but listed as invalid.
            line.target = kNotUsed;
            line.kinds[0] = kDataRegister;
            line.values[0] = 0;
        }
    } else {
        line.target = kNotUsed;
    }

    // Registers of user variables and timers become user-register operands again, packed in the
    // divide-by-256 form OperandText reads.
    for (std::size_t i = 0; i < kOperandSlots; ++i) {
        if (line.kinds[i] != kDataRegister || line.values[i] == 0)
            continue;
        const auto id = static_cast<std::uint32_t>(line.values[i]);
        const int type = static_cast<int>(id >> 24);
        const int category = (id >> 16) & 0xFF;
        const int entry = (id >> 8) & 0xFF;
        if (category == 27 && type != 7) {
            line.kinds[i] = kUserRegister;
            line.values[i] = (type == 6 ? 256 : 768) + (id & 0xFF);
        } else if (category == 25 && type == 7 && entry < kTimerCount) {
            // Only the eight timers; the clock-setting registers beside them stay registers.
            line.kinds[i] = kUserRegister;
            line.values[i] = 2816 + entry + 1;
        }
    }

    // The first IF after position 0 goes back to the front along with the last operand. This
    // undoes Compile's move, so "5 IF X" returns as it was parsed.
    for (std::size_t j = 1; j < 4; ++j) {
        if (KeyIndex(line.operators[j]) != kIf)
            continue;
        const int last = lastOperand();
        if (last < 0)
            break;
        const auto k = static_cast<std::size_t>(last);
        const int kind = line.kinds[k];
        const double value = line.values[k];
        line.operators[j] = 0;
        for (std::size_t m = k; m > 0; --m) {
            line.kinds[m] = line.kinds[m - 1];
            line.values[m] = line.values[m - 1];
        }
        for (std::size_t m = j; m > 0; --m)
            line.operators[m] = line.operators[m - 1];
        line.operators[0] = kIf;
        line.kinds[0] = kind;
        line.values[0] = value;
        break;
    }

    // The rearrangement leaves stray IF words past the expression; a line
    // keeps only the operators and operands its expression uses.
    for (std::size_t j = 1; j < kOperatorSlots; ++j)
        if (KeyIndex(line.operators[j]) == kIf)
            line.operators[j] = 0;
    bool cut = false;
    // Every operator after the first empty one is cleared.
    for (int& op : line.operators) {
        cut = cut || op == 0;
        if (cut)
            op = 0;
    }
    std::size_t used = 0;
    bool afterOperand = false;
    // Counts the operands the operators use, by the same rule as ExpressionText. A unary operator
    // takes one. A binary operator takes its left operand unless an operand was just taken, and
    // one more is taken at the end; slots past that count are cleared.
    for (std::size_t j = 0; j < 4 && line.operators[j] != 0; ++j) {
        if (IsUnaryOperator(line.operators[j])) {
            ++used;
            afterOperand = true;
        } else {
            used += afterOperand ? 0 : 1;
            afterOperand = false;
        }
    }
    if (!afterOperand)
        ++used;
    for (std::size_t i = std::min<std::size_t>(used, kOperandSlots); i < kOperandSlots; ++i) {
        line.kinds[i] = kEmpty;
        line.values[i] = 0;
    }
    return line;
}

} // namespace corvane
