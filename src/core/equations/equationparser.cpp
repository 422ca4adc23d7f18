/*
 * Turns typed equation text into a CEquation's operand and operator slots and builds the label a
 * valid line shows. Normalize upper-cases the text and puts blanks around keywords, so Tokens can
 * split on blanks alone. ParseNumber then walks the tokens once, storing each operand or operator
 * in the next free slot and tracking the class of the previous token to refuse adjacent operators
 * or values. Parse wraps its error number as a Checked refusal. Validate adds target rules and
 * renders the parsed slots back through ExpressionText and ReadableToken. Temporaries are looked
 * up in the caller's set, which also drives the redefinition warning and the choice of a free
 * TEMPBOOL for a new line.
 */
#include "equations/equationparser.h"

#include "common/asciitext.h"
#include "common/cformat.h"
#include "dictionary/categories.h"
#include "dictionary/dictionary.h"
#include "equations/expressiontext.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <vector>

namespace corvane {

using namespace equations;

namespace {

// Token classes for ParseNumber's adjacency checks: small integers, byte-pool constants and
// TEMPBOOL count as BooleanValue; larger numbers, fractions, PI, E and TEMPFLOAT count as
// FloatValue; user registers, timers and data registers count as Register.
enum class State { None, BooleanOperator, Operator, Comparison, If, BooleanValue, FloatValue, Register };

bool IsOperatorClass(State s) { return s == State::BooleanOperator || s == State::Operator; }
bool IsValue(State s) { return s == State::BooleanValue || s == State::FloatValue || s == State::Register; }

State StateOf(KeywordClass cls)
{
    // Each KeywordClass has its own case, so the final return is reached only for a value outside
    // the enum.
    switch (cls) {
    case KeywordClass::BooleanOperator: return State::BooleanOperator;
    case KeywordClass::Operator: return State::Operator;
    case KeywordClass::Comparison: return State::Comparison;
    case KeywordClass::If: return State::If;
    }
    return State::Operator;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Splits on spaces and tabs only, so a run of blanks never yields an empty token; every view
// points into text, which must outlive the result.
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
    // Exact, case-sensitive match, so callers upper-case the token first; "IF" and "IFF" stay
    // distinct, and the index found is also the operator word stored.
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
    // from_chars does not accept a leading '+', so one is dropped here; a '-' is left for
    // from_chars to read. A token such as "1-2" passes the character filter but from_chars stops
    // at the '-', and the end check refuses it.
    std::string_view digits = token;
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    if (digits.empty() || !std::any_of(digits.begin(), digits.end(), IsDigit))
        return std::nullopt;
    for (char c : digits)
        if (!IsDigit(c) && c != '.' && c != 'E' && c != 'e' && c != '-' && c != '+')
            return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

bool HasTarget(std::span<const CEquation> set, int target, long long number)
{
    // Searches the whole set whatever the line's position, skipping comment lines.
    return std::any_of(set.begin(), set.end(), [&](const CEquation& l) {
        return !l.isComment() && l.target == target && l.index == number;
    });
}

} // namespace

// Walks the keywords in table order and, for each one, every occurrence from left to right. A
// blank goes after a keyword unless a blank or '=' follows, or a digit follows "-", so "<=" stays
// whole and "-3" stays one signed number. A blank goes before it only when a digit or a
// named-constant name precedes. Trace "5-3": "-" is at 1 and '3' follows, so no blank goes after;
// '5' precedes, so one is inserted before, giving "5 -3", which ParseNumber reads as an implied
// minus.
std::string Normalize(std::string_view text, std::size_t limit)
{
    std::string s = AsciiUpper(text);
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
                    // The inserted blank shifts the keyword right by one, so p moves with it
                    // before the next search start is computed.
                    ++p;
                }
            }
            // Searching resumes past the keyword; a blank inserted after it sits at this index, so
            // the same occurrence is never found twice.
            from = p + k.size();
        }
    }
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    // The limit applies after the blanks were added, so it counts the normalized text.
    if (s.size() > limit)
        s.resize(limit);
    return s;
}

namespace {

// Parse's work: kParseOk or the error number.
int ParseNumber(CEquation& line, std::string_view text, std::span<const CEquation> set)
{
    const std::vector<std::string_view> tokens = Tokens(text);
    // Empty or all-blank text is refused as "no value" before any slot is written.
    if (tokens.empty())
        return kNoValue;
    int operands = 0;
    int operators = 0;
    int standaloneNots = 0;
    State previous = State::None;
    State first = State::None;

    // Slots fill in order. A full slot array makes the caller return kTooManyOperations, and the
    // slots already written stay as they are.
    auto storeOperand = [&](int kind, double value) {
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
        const std::string token = AsciiUpper(raw);
        State state = State::None;
        bool mergedNot = false;
        bool impliedMinus = false;
        int keyword = -1;
        if ((keyword = KeywordIndexOf(token)) >= 0) {
            // NOT right after AND, OR, XOR or NOT sets kNotFlag on the last stored operator
            // instead of taking a slot. operators - 1 is valid because that earlier boolean token
            // either stored an operator or was itself merged into one.
            if (keyword == kNot && previous == State::BooleanOperator) {
                line.operators[static_cast<std::size_t>(operators - 1)] |= kNotFlag;
                mergedNot = true;
            } else {
                // IF may only be the first operator; operands may come before it.
                if (keyword == kIf && operators > 0)
                    return kNoOperatorsBeforeIf;
                if (!storeOperator(keyword))
                    return kTooManyOperations;
                // Only NOTs that took a slot of their own are counted, for the operand and
                // operator balance check after the loop.
                if (keyword == kNot)
                    ++standaloneNots;
            }
            state = StateOf(kKeywords[static_cast<std::size_t>(keyword)].cls);
        } else if (const int c = ConstantIndexOf(token); c >= 0) {
            // A named constant stores its table index, not its value.
            if (!storeOperand(kNamedConstant, c))
                return kTooManyOperations;
            state = kNamedConstants[static_cast<std::size_t>(c)].small ? State::BooleanValue : State::FloatValue;
        } else if (const auto t = std::find_if(kTargets.begin(), kTargets.end(),
                                                [&](const TargetInfo& info) { return token.starts_with(info.name); });
                   t != kTargets.end()) {
            // The first target whose name starts the token wins, so every TIMERn matches the
            // kTimer1 entry and its number comes from the rest of the token.
            const int target = static_cast<int>(t - kTargets.begin());
            // Outputs, the alarm, comments and "not used" are no operands.
            if ((target >= kDigOut1 && target <= kUserAlarm) || target == kComment || target == kNotUsed)
                return kUnrecognizedEntry;
            // The number after the name, e.g. 7 for "USERFLOAT7".
            const long long n = ParseLeadingInteger(std::string_view(token).substr(t->name.size()));
            if (target == kTempBool || target == kTempFloat) {
                // A temporary must be stored into by a non-comment line of set with the same
                // number; the operand's value is that number.
                if (!HasTarget(set, target, n))
                    return kTempUsedBeforeDefinition;
                if (!storeOperand(target == kTempBool ? kTempBoolRef : kTempFloatRef, static_cast<double>(n)))
                    return kTooManyOperations;
                state = target == kTempBool ? State::BooleanValue : State::FloatValue;
            } else {
                // User registers take 1 to 50 and timers take 1 to 8.
                const long long limit = target == kUserBool || target == kUserFloat ? kUserRegisterCount : kTimerCount;
                if (n < 1 || n > limit)
                    return kIndexOutOfRange;
                // The value packs the target above the number: USERFLOAT7 gives 3 * 256 + 7 = 775,
                // and TIMER3 gives 11 * 256 + 3 = 2819.
                if (!storeOperand(kUserRegister, target * 256 + static_cast<double>(n)))
                    return kTooManyOperations;
                state = State::Register;
            }
        } else if (token.front() == '@') {
            const std::string_view digits = std::string_view(token).substr(1);
            // "@" must be followed by decimal digits only.
            if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit))
                return kUnrecognizedEntry;
            std::uint64_t id = 0;
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
            // from_chars reports an error for digits past 64 bits; ids outside 0x1000000 to
            // 0xFFFFFFFF are refused as register ids.
            if (ec != std::errc() || id < 0x1000000 || id > 0xFFFFFFFF)
                return kInvalidRegisterId;
            const DBEntry* entry = FindEntry(static_cast<std::uint32_t>(id));
            // The low byte is the instance: an entry without instances needs 0 there, and an entry
            // with instances needs 1 up to its instanceCount.
            const unsigned offset = id & 0xFF;
            if (!entry || offset > entry->instanceCount || (entry->instanceCount > 0 && offset == 0))
                return kInvalidRegisterId;
            if (!storeOperand(kDataRegister, static_cast<double>(id)))
                return kTooManyOperations;
            state = State::Register;
        } else if (const auto number = Number(token)) {
            double v = *number;
            // Numbers above 255, below 0 or written with a point, such as "2.0", become float
            // constants; the rest become small integers. Trace "5 -3": "5" is a small integer;
            // "-3" follows a value, so a minus operator is stored and 3 becomes a float constant.
            // The line reads 5 - 3 instead of being refused for two values in a row.
            if (v > 255 || v < 0 || token.find('.') != std::string::npos) {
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

        // Two operator-class tokens in a row, or one after IF other than NOT, mean an operand is
        // missing. Comparisons are not operator-class, so this check does not apply to them on
        // either side.
        if (IsOperatorClass(state) && !mergedNot) {
            if (IsOperatorClass(previous))
                return kMissingOperand;
            if (previous == State::If && keyword != kNot)
                return kMissingOperand;
        }
        // Two values side by side are refused unless the second came from a split negative number.
        if (IsValue(state) && IsValue(previous) && !impliedMinus)
            return kSyntaxError;
        previous = state;
        // Kept for the check after the loop on how a line may start.
        if (first == State::None)
            first = state;
    }

    // A line cannot end on an operator or on IF.
    if (IsOperatorClass(previous) || previous == State::If)
        return kMissingOperand;
    // When the first token is an operator or IF, the first stored operator must be unary (NOT,
    // ABS, SQRT, SQR, LN or LOG); IF is not unary, so a line that opens with IF stops here.
    if ((IsOperatorClass(first) || first == State::If) && !IsUnaryOperator(line.operators[0]))
        return kMissingOperand;
    // At most four operators pass this check, whatever the slot count.
    if (operators > 4)
        return kTooManyOperations;
    // A standalone NOT between two values, as in "1 NOT 2", leaves one more operand than operators
    // and is refused.
    if (operands == operators + 1 && standaloneNots > 0)
        return kSyntaxError;
    // Unused slots are cleared so that values from an earlier parse of the same line do not
    // remain.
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
    // code indexes kErrorTexts directly, so it must be one of the ParseError values 0 to 12.
    return CFormat("Error %d - %s", code, std::string(kErrorTexts[static_cast<std::size_t>(code)]).c_str());
}

} // namespace

Checked Parse(CEquation& line, std::string_view text, std::span<const CEquation> set)
{
    // The refusal carries the label, 0 and the error number as its code.
    if (const int code = ParseNumber(line, text, set); code != kParseOk)
        return Checked::refuse(ErrorLabel(code), 0, code);
    return Checked::pass();
}

std::string ReadableToken(std::string_view token)
{
    if (!token.starts_with('@'))
        return AsciiUpper(token);
    const std::string_view digits = token.substr(1);
    std::uint64_t id = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    const DBEntry* entry = ec == std::errc() && end == digits.data() + digits.size() && id <= 0xFFFFFFFF
                               ? FindEntry(static_cast<std::uint32_t>(id))
                               : nullptr;
    if (!entry)
        return "???";
    const std::string category(CategoryName(entry->category));
    // Entries with instances show the id's low byte after the category, e.g. instance 2 as
    // "CATEGORY(2) description".
    if (entry->instanceCount > 0)
        return CFormat("%s(%.0d) %s", category.c_str(), static_cast<int>(id & 0xFF), entry->description.c_str());
    return CFormat("%s %s", category.c_str(), entry->description.c_str());
}

Validation Validate(CEquation& line, std::string_view text, std::span<const CEquation> set)
{
    // Adds an optional detail after the label and keeps the error number as the code.
    auto error = [](int code, const std::string& detail = {}) {
        const std::string label = ErrorLabel(code);
        return Validation::refuse(detail.empty() ? label : label + " " + detail, 0, code);
    };
    // Comment lines are not parsed; their text gets kCommentPrefix once and becomes both the line
    // text and the result.
    if (line.isComment()) {
        std::string comment(text);
        if (!comment.starts_with(kCommentPrefix))
            comment = kCommentPrefix + comment;
        line.text = comment;
        return Validation::accept(comment);
    }
    if (Checked parsed = Parse(line, text, set); !parsed.ok())
        return Validation::refuse(std::move(parsed));
    // Apart from Parse's limit of four operators, only temporaries may use the fourth operator
    // slot; other targets stop at three.
    if (line.target != kTempBool && line.target != kTempFloat && line.operators[3] != 0)
        return error(kTooManyOperations);
    if (!IsValidTarget(line.target))
        return error(kUnrecognizedEntry);

    std::string readable;
    // The label comes from the stored slots as ExpressionText renders them, not from the typed
    // text, so it shows what was actually stored; each token passes through ReadableToken, and an
    // empty rendering shows "0".
    const std::string expression = ExpressionText(line);
    for (std::string_view token : Tokens(expression)) {
        if (!readable.empty())
            readable += ' ';
        readable += ReadableToken(token);
    }
    if (readable.empty())
        readable.push_back('0');

    const std::string name(kTargets[static_cast<std::size_t>(line.target)].name);
    std::string label;
    // Targets up to USERFLOAT carry their number in line.index, limited to 50 here.
    if (line.target <= kUserFloat) {
        if (line.index > kUserRegisterCount)
            return error(kIndexOutOfRange, CFormat("(Max range for %s is %d)", name.c_str(), kUserRegisterCount));
        label = CFormat("%s%d = %s", name.c_str(), line.index, readable.c_str());
    } else if (IsTimerTarget(line.target)) {
        // Every timer's name is "TIMER", so the index supplies the digit.
        label = CFormat("%s%d = %s", name.c_str(), line.index, readable.c_str());
    } else if (line.target == kUserAlarm) {
        // The alarm label reads a leading number from the readable expression and refuses any
        // number above 5.
        if (ParseLeadingInteger(readable) > kUserAlarmCount)
            return error(kIndexOutOfRange, "(User Alarms 1-5 only)");
        label = CFormat("%s %s", name.c_str(), readable.c_str());
    } else {
        // DIGOUT names already hold their digit, so the remaining targets print only the name.
        label = CFormat("%s = %s", name.c_str(), readable.c_str());
    }
    // On success the label overwrites line.text.
    line.text = label;
    return Validation::accept(label);
}

std::string DisplayText(const CEquation& line, std::span<const CEquation> set)
{
    // Validates a copy, re-parsing the line's own rendered expression, so the caller's line stays
    // unchanged.
    CEquation copy = line;
    const Validation v = Validate(copy, ExpressionText(line), set);
    return v.ok() ? v.value : "?";
}

std::optional<int> OtherDefinition(const CEquation& line, std::span<const CEquation> set, int self)
{
    // Only temporaries are checked. The scan returns the first match in set order, skipping
    // position self; comment lines never match, since their target differs.
    if (line.target != kTempBool && line.target != kTempFloat)
        return std::nullopt;
    for (std::size_t i = 0; i < set.size(); ++i)
        if (static_cast<int>(i) != self && set[i].target == line.target && set[i].index == line.index)
            return static_cast<int>(i);
    return std::nullopt;
}

std::string RedefinitionWarning(const CEquation& line, std::span<const CEquation> set, int self)
{
    const std::optional<int> other = OtherDefinition(line, set, self);
    if (!other)
        return {};
    const std::string name(kTargets[static_cast<std::size_t>(line.target)].name);
    // The found position counts from 0 and is shown counting from 1.
    return CFormat("Warning - TEMP ALREADY DEFINED (%s%d in line %d)", name.c_str(), line.index, *other + 1);
}

// Builds TEMPBOOL n = 0 with the small integer 0 in the first operand; self is -1, so every line
// of set counts. With TEMPBOOL1 and TEMPBOOL2 defined, the loop returns n = 3.
CEquation NewEquationLine(std::span<const CEquation> set)
{
    CEquation line;
    line.target = kTempBool;
    line.values[0] = 0;
    line.kinds[0] = kSmallInteger;
    for (int n = 1; n <= kUserRegisterCount; ++n) {
        line.index = static_cast<std::int16_t>(n);
        if (!OtherDefinition(line, set, -1))
            return line;
    }
    // When all 50 numbers are taken, index 1 is reused.
    line.index = 1;
    return line;
}

} // namespace corvane
