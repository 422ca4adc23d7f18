/*
 * Writes an equation set as line-based text and reads it back, keeping each slot's kind, value and
 * operator word. EquationSetText emits the magic line, the quoted name and the disable-all flag,
 * then one line per equation: TargetWord picks the target word and the index it implies, and
 * ExpressionTokens lays out the slots, using readable tokens where they fit and KIND:X or op:N
 * forms otherwise. ParseEquationSetText resets the document and requires the magic line first.
 * After it, name, disable-all, COMMENT and equation lines may come in any order; each equation
 * line goes through ParseTarget and ParseEquationLine, which fill the slots in reading order.
 * Values are written by NumberText in a form that ParseNumber reads back to the same double, NaN
 * bits included.
 */
#include "equations/equationtext.h"

#include "common/cformat.h"
#include "common/quotedtext.h"
#include "common/textlines.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace corvane {

using namespace equations;

// The index defaults listed here match those TargetWord writes and ParseTarget reads.
const char* const kEquationTextHelp =
    "The text form: one item a line; blank lines and lines starting with # are skipped.\n"
    "  corvane-equations 1           the first line\n"
    "  name \"TEXT\"                   the set's name (at most 42 bytes)\n"
    "  disable-all yes|no            \"Disable all initially at download\"\n"
    "then one line per equation line, in execution order:\n"
    "  TARGET [index=N] [disabled] = EXPRESSION\n"
    "  COMMENT \"TEXT\"\n"
    "TARGET is TEMPBOOLn, USERBOOLn, TEMPFLOATn, USERFLOATn, DIGOUT1-6, ALARM, TIMER1-8\n"
    "or NOTUSED; index=N stands where a line's index is not the target's own (DIGOUTn\n"
    "and TIMERn: n, ALARM: 0, NOTUSED: 10); disabled=N gives a flag other than 0 or 1.\n"
    "The expression lists the line's five operand slots and five operator slots, each\n"
    "in slot order, as the expression reads; empty slots at the end are left out.\n"
    "Operands: N (0-255) a small integer; float:X a floating-point constant; TRUE,\n"
    "FALSE, ON, OFF, PI, E; @ID a data register; USERBOOLn, USERFLOATn, TIMERn;\n"
    "TEMPBOOLn, TEMPFLOATn; empty an empty slot; any other kind and value as KIND:X\n"
    "(KIND one of empty const int float reg user tbool tfloat, or kindK).\n"
    "Operators: the keywords (AND, OR, +, >=, IF, ...), followed by NOT when they carry\n"
    "the NOT flag; op:N an operator word as a number.\n"
    "Numbers are exact: the shortest decimal that reads back as the same 64-bit value\n"
    "(inf, -inf; nan(0xHEX) with the bits of a NaN). Texts stand in double quotes, with\n"
    "\\\" for \", \\\\ for \\ and \\xHH for every other byte outside 0x20-0x7E.\n";

namespace {

// Indexed by OperandKind, so the order must follow that enum; OperandToken's fallback writes these
// names and ParseOperand matches them.
constexpr std::array<std::string_view, kOperandKindCount> kKindNames{"empty", "const", "int",  "float",
                                                                     "reg",   "user",  "tbool", "tfloat"};

// ---- Numbers

std::string NumberText(double v)
{
    // A NaN's payload bits would be lost in ordinary text, so NaNs are written as their 64-bit
    // pattern in hex.
    if (std::isnan(v))
        return CFormat("nan(0x%016llX)", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
    char buffer[64];
    // to_chars without a format gives the shortest text that reads back to the same double, e.g.
    // "0.1", "-0" for negative zero and "inf"; 64 bytes is more than such text needs.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

std::optional<double> ParseNumber(std::string_view text)
{
    // The hex form is decoded as raw bits and accepted only if those bits form a NaN, so
    // "nan(0x0)", which would be +0.0, is refused.
    if (text.starts_with("nan(0x") && text.ends_with(")")) {
        const std::string_view hex = text.substr(6, text.size() - 7);
        std::uint64_t bits = 0;
        const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), bits, 16);
        if (hex.empty() || ec != std::errc() || end != hex.data() + hex.size())
            return std::nullopt;
        const double v = std::bit_cast<double>(bits);
        return std::isnan(v) ? std::optional<double>(v) : std::nullopt;
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Any other spelling that from_chars reads as NaN is refused, since only the hex form keeps
    // the bits; from_chars also refuses a leading '+'.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || std::isnan(v))
        return std::nullopt;
    return v;
}

// A whole number in [low, high]; when canonical, written as NumberText writes it (no "007", no "-0").
template <class T>
std::optional<T> ParseWhole(std::string_view text, T low, T high, bool canonical = true)
{
    // from_chars must consume the whole text and the value must lie in [low, high]. With canonical
    // off, as ParseTarget uses it, "007" reads as 7.
    T v{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < low || v > high)
        return std::nullopt;
    if (canonical && NumberText(static_cast<double>(v)) != text) // "007", "-0"
        return std::nullopt;
    return v;
}

// The value as a whole number in [low, high]; none for -0, fractions and others.
std::optional<std::int64_t> WholeValue(double v, std::int64_t low, std::int64_t high)
{
    // NaN fails the range comparison, and -0.0 is refused by its sign bit, so it falls back to the
    // KIND:X form and keeps its sign.
    if (!(v >= static_cast<double>(low) && v <= static_cast<double>(high)) || std::trunc(v) != v || std::signbit(v))
        return std::nullopt;
    return static_cast<std::int64_t>(v);
}

// True only for +0.0; -0.0 has its sign bit set.
bool IsZeroBits(double v) { return std::bit_cast<std::uint64_t>(v) == 0; }

// ---- Quoted texts

std::string Quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Quotes and backslashes get a backslash; bytes outside printable ASCII become \xHH, so a
        // tab is written as \x09.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte > 0x7E) {
            out += CFormat("\\x%02X", byte);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// ---- Targets

std::string TargetWord(const CEquation& line, int& defaultIndex)
{
    // defaultIndex reports the index the written word implies, and the caller adds index=N only
    // when line.index differs. Temporaries and user registers carry their index in the word, so
    // they never need it.
    const int t = line.target;
    defaultIndex = line.index;
    if (t <= kUserFloat)
        return std::string(kTargets[static_cast<std::size_t>(t)].name) + std::to_string(line.index);
    if (IsDigOutTarget(t)) {
        defaultIndex = t - kDigOut1 + 1;
        return std::string(kTargets[static_cast<std::size_t>(t)].name);
    }
    // Every timer shares the name "TIMER", so the number comes from the target's position: kTimer1
    // + 2 is written "TIMER3", with default index 3.
    if (IsTimerTarget(t)) {
        defaultIndex = t - kTimer1 + 1;
        return CFormat("TIMER%d", defaultIndex);
    }
    if (t == kUserAlarm) {
        defaultIndex = 0;
        return "ALARM";
    }
    // Every remaining target is written NOTUSED with default index 10, the index ParseTarget gives
    // that word.
    defaultIndex = 10;
    return "NOTUSED";
}

// ---- Operands and operators

std::string OperandToken(int kind, double value)
{
    // Each kind gets its readable token only when its value is a whole number in that kind's
    // range. Otherwise, and always for float constants, the "kind:value" form is written, so the
    // value is kept exactly.
    switch (kind) {
    case kEmpty:
        // An empty slot is written "empty" only when its value is +0.0.
        if (IsZeroBits(value))
            return "empty";
        break;
    case kNamedConstant:
        if (const auto n = WholeValue(value, 0, kNamedConstantCount - 1))
            return std::string(kNamedConstants[static_cast<std::size_t>(*n)].name);
        break;
    case kSmallInteger:
        if (const auto n = WholeValue(value, 0, 255))
            return std::to_string(*n);
        break;
    case kDataRegister:
        if (const auto n = WholeValue(value, 0, 0xFFFFFFFF))
            return "@" + std::to_string(*n);
        break;
    case kUserRegister:
        // value / 256 gives the target and value % 256 the number, e.g. 775 gives USERFLOAT7. Only
        // the USERBOOL, USERFLOAT and first-timer bases have names here; TIMER is that last base's
        // name, so 2819 gives "TIMER3".
        if (const auto n = WholeValue(value, 0, 0xFFFF)) {
            const int target = static_cast<int>(*n / 256);
            if (target == kUserBool || target == kUserFloat || target == kTimer1)
                return std::string(kTargets[static_cast<std::size_t>(target)].name) + std::to_string(*n % 256);
        }
        break;
    case kTempBoolRef:
    case kTempFloatRef:
        if (const auto n = WholeValue(value, 0, std::numeric_limits<std::int32_t>::max()))
            return (kind == kTempBoolRef ? "TEMPBOOL" : "TEMPFLOAT") + std::to_string(*n);
        break;
    default: break;
    }
    // Kinds outside the table are written "kindK:value", with K the raw number.
    const std::string name = kind >= 0 && kind < kOperandKindCount
                                 ? std::string(kKindNames[static_cast<std::size_t>(kind)])
                                 : "kind" + std::to_string(kind);
    return name + ":" + NumberText(value);
}

// One parsed operand; the default is an empty slot with +0.0, the value ExpressionTokens treats as
// empty.
struct Operand {
    int kind = kEmpty;
    double value = 0;
};

std::optional<Operand> ParseOperand(std::string_view token)
{
    // Forms are tried in a fixed order: "empty", constant names, small integers 0 to 255, "@" ids,
    // named registers, then KIND:X. An "@" token whose id does not parse is refused outright
    // rather than tried as KIND:X.
    if (token == "empty")
        return Operand{};
    for (int i = 0; i < kNamedConstantCount; ++i)
        if (token == kNamedConstants[static_cast<std::size_t>(i)].name)
            return Operand{kNamedConstant, static_cast<double>(i)};
    if (const auto n = ParseWhole<int>(token, 0, 255))
        return Operand{kSmallInteger, static_cast<double>(*n)};
    if (token.starts_with('@')) {
        if (const auto n = ParseWhole<std::uint32_t>(token.substr(1), 0, 0xFFFFFFFF))
            return Operand{kDataRegister, static_cast<double>(*n)};
        return std::nullopt;
    }
    const struct {
        std::string_view prefix;
        int kind;
        int base;
    } named[] = {{"USERBOOL", kUserRegister, kUserBool * 256}, {"USERFLOAT", kUserRegister, kUserFloat * 256},
                 {"TIMER", kUserRegister, kTimer1 * 256},      {"TEMPBOOL", kTempBoolRef, 0},
                 {"TEMPFLOAT", kTempFloatRef, 0}};
    // The first matching prefix decides, and a bad number after it refuses the token. User and
    // timer numbers are limited to 0 to 255, so base + number stays inside that target's block of
    // 256: "USERFLOAT7" gives 768 + 7 = 775.
    for (const auto& n : named) {
        if (!token.starts_with(n.prefix))
            continue;
        const auto number = n.kind == kUserRegister
                                ? ParseWhole<std::int64_t>(token.substr(n.prefix.size()), 0, 255)
                                : ParseWhole<std::int64_t>(token.substr(n.prefix.size()), 0,
                                                           std::numeric_limits<std::int32_t>::max());
        if (!number)
            return std::nullopt;
        return Operand{n.kind, static_cast<double>(n.base + *number)};
    }
    const auto colon = token.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view name = token.substr(0, colon);
    std::optional<int> kind;
    for (int k = 0; k < kOperandKindCount; ++k)
        if (name == kKindNames[static_cast<std::size_t>(k)])
            kind = k;
    // A name not in kKindNames may be "kind" followed by any int32, the form OperandToken writes
    // for unknown kinds.
    if (!kind && name.starts_with("kind"))
        kind = ParseWhole<std::int32_t>(name.substr(4), std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max());
    // The value after the colon uses ParseNumber, so inf and the nan(0x...) form are accepted
    // here.
    const auto value = ParseNumber(token.substr(colon + 1));
    if (!kind || !value)
        return std::nullopt;
    return Operand{*kind, *value};
}

// The keyword of an operator word that is exactly a keyword, with or without the NOT flag.
const Keyword* PlainKeyword(int op)
{
    // Any bit outside the low byte and kNotFlag makes the word non-plain, and KeywordOf gives none
    // for low bytes of 27 or more; 0x103 is AND with NOT, while 0x203 gives none.
    if ((op & ~(0xFF | kNotFlag)) != 0)
        return nullptr;
    return KeywordOf(op);
}

std::optional<int> KeywordIndex(std::string_view token)
{
    // Exact, case-sensitive match against the keyword texts, the same texts EquationSetText
    // writes.
    for (int i = 0; i < kKeywordCount; ++i)
        if (token == kKeywords[static_cast<std::size_t>(i)].text)
            return i;
    return std::nullopt;
}

// The slots as the expression reads: a unary operator before its operand, a
// binary one after its left operand. Any order would read back the same,
// since operands and operators are each taken in slot order.
std::string ExpressionTokens(const CEquation& line)
{
    // Trailing empty slots are dropped: operands whose kind is empty with a +0.0 value, and
    // operator words equal to 0. Empty slots before a used one are still written, e.g. "NULL" for
    // a zero operator.
    std::size_t operands = kOperandSlots;
    while (operands > 0 && line.kinds[operands - 1] == kEmpty && IsZeroBits(line.values[operands - 1]))
        --operands;
    std::size_t operators = kOperatorSlots;
    while (operators > 0 && line.operators[operators - 1] == 0)
        --operators;

    std::vector<std::string> words;
    bool lastWasOperator = false;
    std::size_t next = 0;
    // Each call consumes the next slot index but writes only while used slots remain, so calls
    // past the last operand add nothing.
    auto operand = [&] {
        if (next < operands) {
            words.push_back(OperandToken(line.kinds[next], line.values[next]));
            lastWasOperator = false;
        }
        ++next;
    };
    auto op = [&](int word) {
        const Keyword* k = PlainKeyword(word);
        // A NOT right after an operator would read as that operator's flag.
        if (!k || ((word & 0xFF) == kNot && lastWasOperator)) {
            // Such words are written as op:N, which reads back as a separate operator instead of a
            // flag.
            words.push_back("op:" + std::to_string(word));
        } else {
            words.emplace_back(k->text);
            if (word & kNotFlag)
                words.emplace_back("NOT");
        }
        lastWasOperator = true;
    };
    bool afterOperand = false;
    for (std::size_t i = 0; i < operators; ++i) {
        const int word = line.operators[i];
        // Only plain unary words go before their operand; a unary word with extra bits is laid out
        // like a binary one. With operands 5 and 3 and the operator "-", this writes "5", then
        // "-", then the leftover "3"; ABS with operand 5 gives "ABS 5".
        if (IsUnaryOperator(word) && PlainKeyword(word)) {
            op(word);
            operand();
            afterOperand = true;
        } else {
            if (!afterOperand)
                operand();
            op(word);
            afterOperand = false;
        }
    }
    // Operands not consumed by the operator loop are written last, in slot order.
    while (next < operands)
        operand();
    std::string out;
    // Each word gets a leading blank, so the caller's " =" joins directly; a line with every slot
    // empty comes out as "TARGET =".
    for (const std::string& w : words)
        out += " " + w;
    return out;
}

std::vector<std::string_view> Words(std::string_view text)
{
    // Splits the same way as the parser's tokens: spaces and tabs separate words, no word is
    // empty, and every view points into text.
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ' || text[at] == '\t') {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t')
            ++end;
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

Checked ParseEquationLine(std::string_view text, CEquation& line)
{
    // text must hold at least one word, which the caller ensures by skipping empty rows. disabled
    // restarts at 0 and index at the word's default.
    const auto words = Words(text);
    const auto target = ParseTarget(words[0]);
    if (!target || target->target == kComment)
        return Checked::refuse("unknown target \"" + std::string(words[0]) + "\"");
    line.target = target->target;
    line.index = static_cast<std::int16_t>(target->index);
    line.disabled = 0;
    std::size_t i = 1;
    // Options before "=" may come in any order, and a later one overrides an earlier one.
    for (; i < words.size() && words[i] != "="; ++i) {
        const std::string_view w = words[i];
        if (w == "disabled") {
            line.disabled = 1;
        } else if (w.starts_with("disabled=")) {
            const auto n = ParseWhole<std::int32_t>(w.substr(9), std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max());
            if (!n)
                return Checked::refuse("disabled= needs a whole number");
            line.disabled = *n;
        } else if (w.starts_with("index=") && line.target > kUserFloat) {
            const auto n = ParseWhole<std::int16_t>(w.substr(6), std::numeric_limits<std::int16_t>::min(),
                                                    std::numeric_limits<std::int16_t>::max());
            if (!n)
                return Checked::refuse("index= needs a number -32768 to 32767");
            line.index = *n;
        } else {
            return Checked::refuse("\"" + std::string(w) + "\" where \"=\" was expected");
        }
    }
    if (i == words.size())
        return Checked::refuse("no \"=\" after the target");
    std::size_t operands = 0;
    std::size_t operators = 0;
    bool lastWasOperator = false;
    // Operands and operators each go to their own next free slot in reading order, with no grammar
    // check; this is what lets ExpressionTokens interleave them freely.
    for (++i; i < words.size(); ++i) {
        const std::string_view w = words[i];
        std::optional<int> op;
        // A NOT after an operator sets that operator's NOT flag. lastWasOperator stays true, so a
        // second NOT finds the flag already set and is refused, where it would otherwise be lost.
        if (w == "NOT" && lastWasOperator) {
            int& previous = line.operators[operators - 1];
            if (previous & kNotFlag)
                return Checked::refuse("a second NOT after an operator");
            previous |= kNotFlag;
            continue;
        }
        if (auto k = KeywordIndex(w)) {
            op = *k;
        } else if (w.starts_with("op:")) {
            // op:N takes any int32 as the operator word, restoring words that are not plain
            // keywords.
            op = ParseWhole<std::int32_t>(w.substr(3), std::numeric_limits<std::int32_t>::min(),
                                          std::numeric_limits<std::int32_t>::max());
            if (!op)
                return Checked::refuse("op: needs a whole number, not \"" + std::string(w.substr(3)) + "\"");
        }
        if (op) {
            if (operators == kOperatorSlots)
                return Checked::refuse("more than five operators");
            line.operators[operators++] = *op;
            lastWasOperator = true;
            continue;
        }
        const auto operand = ParseOperand(w);
        if (!operand)
            return Checked::refuse("unknown operand or operator \"" + std::string(w) + "\"");
        if (operands == kOperandSlots)
            return Checked::refuse("more than five operands");
        line.kinds[operands] = operand->kind;
        line.values[operands] = operand->value;
        ++operands;
        lastWasOperator = false;
    }
    return Checked::pass();
}

} // namespace

// Temporary and user names take an int16 number read without the canonical check, so "TEMPBOOL007"
// and "USERBOOL-1" are both accepted. If a prefix matches but its number does not parse, the exact
// names below are still tried. The default indices match TargetWord's, so a line written without
// index= reads back its own index.
std::optional<TargetSpec> ParseTarget(std::string_view word)
{
    for (int t = kTempBool; t <= kUserFloat; ++t) {
        const std::string_view name = kTargets[static_cast<std::size_t>(t)].name;
        if (!word.starts_with(name))
            continue;
        const auto n = ParseWhole<std::int16_t>(word.substr(name.size()), std::numeric_limits<std::int16_t>::min(),
                                                std::numeric_limits<std::int16_t>::max(), false);
        if (n)
            return TargetSpec{t, *n};
    }
    for (int t = kDigOut1; t <= kDigOut6; ++t)
        if (word == kTargets[static_cast<std::size_t>(t)].name)
            return TargetSpec{t, t - kDigOut1 + 1};
    for (int t = kTimer1; t <= kTimer8; ++t)
        if (word == CFormat("TIMER%d", t - kTimer1 + 1))
            return TargetSpec{t, t - kTimer1 + 1};
    if (word == "ALARM")
        return TargetSpec{kUserAlarm, 0};
    if (word == "COMMENT")
        return TargetSpec{kComment, 1};
    if (word == "NOTUSED")
        return TargetSpec{kNotUsed, 10};
    return std::nullopt;
}

std::string EquationSetText(const CEquationDoc& doc)
{
    // The magic line is written first, then the name and the flag, although the reader accepts
    // these two anywhere after the magic line.
    std::string out = std::string(kEquationTextMagic) + "\n";
    out += "name " + Quoted(doc.name()) + "\n";
    out += std::string("disable-all ") + (doc.disableAll() ? "yes" : "no") + "\n";
    for (const CEquation& line : doc.lines()) {
        if (line.isComment()) {
            // Comment texts are written without kCommentPrefix, and the reader adds it back.
            std::string_view text = line.text;
            if (text.starts_with(kCommentPrefix))
                text.remove_prefix(std::string_view(kCommentPrefix).size());
            out += "COMMENT " + Quoted(text) + "\n";
            continue;
        }
        int defaultIndex = 0;
        out += TargetWord(line, defaultIndex);
        // A TIMER3 line whose index is 5 gets " index=5"; a value of 1 is written as the bare word
        // "disabled".
        if (line.index != defaultIndex)
            out += CFormat(" index=%d", line.index);
        if (line.disabled == 1)
            out += " disabled";
        else if (line.disabled != 0)
            out += CFormat(" disabled=%d", line.disabled);
        out += " =" + ExpressionTokens(line) + "\n";
    }
    return out;
}

Checked ParseEquationSetText(std::string_view text, CEquationDoc& doc)
{
    // The document is reset first; after a refusal it keeps the lines appended before the failing
    // row.
    doc = CEquationDoc{};
    bool started = false;
    bool haveName = false;
    bool haveFlag = false;
    int number = 0;
    for (const std::string_view row : TextLines(text)) {
        // Every row is counted, including blank and # rows, so a refusal names the row's place in
        // the text.
        ++number;
        auto fail = [number](std::string reason) { return Checked::refuse(std::move(reason), number); };
        const auto words = Words(row);
        if (words.empty() || words[0].starts_with('#'))
            continue;
        // The first row that is neither blank nor # must be exactly the two magic words.
        if (!started) {
            if (words.size() != 2 || words[0] != "corvane-equations")
                return fail(CFormat("not an equation set text: the first line is \"%s\"", kEquationTextMagic));
            if (words[1] != "1")
                return fail("text form " + std::string(words[1]) + " is not known; this program reads form 1");
            started = true;
            continue;
        }
        if (words[0] == "name" || words[0] == "COMMENT") {
            // Words are views into row, so the pointer difference locates the end of the keyword.
            // The quoted text runs from the first quote to the last non-blank character and is
            // handed whole to Unquoted.
            const std::size_t afterWord = static_cast<std::size_t>(words[0].data() - row.data()) + words[0].size();
            const std::size_t quote = row.find_first_not_of(" \t", afterWord);
            if (quote == std::string_view::npos || row[quote] != '"')
                return fail("a text in double quotes is expected after " + std::string(words[0]));
            const std::string_view rest = row.substr(quote, row.find_last_not_of(" \t") + 1 - quote);
            const CheckedWith<std::string> unquoted = Unquoted(rest);
            if (!unquoted.ok())
                return fail(unquoted.message);
            const std::string& value = unquoted.value;
            if (words[0] == "name") {
                // A name may appear once, hold at most kEquationNameMax bytes, and contain no NUL
                // byte.
                if (haveName)
                    return fail("a second name");
                if (value.size() > kEquationNameMax)
                    return fail(CFormat("the name is longer than %zu characters", kEquationNameMax));
                if (value.find('\0') != std::string::npos)
                    return fail("the name holds a NUL byte");
                doc.setName(value);
                haveName = true;
                continue;
            }
            CEquation line;
            line.target = kComment;
            // The prefix is restored here, matching what EquationSetText stripped.
            line.text = kCommentPrefix + value;
            if (!doc.append(std::move(line)))
                return fail(kEquationSetFullMessage);
            continue;
        }
        if (words[0] == "disable-all") {
            if (haveFlag)
                return fail("a second disable-all");
            if (words.size() != 2 || (words[1] != "yes" && words[1] != "no"))
                return fail("disable-all takes yes or no");
            doc.setDisableAll(words[1] == "yes");
            haveFlag = true;
            continue;
        }
        CEquation line;
        // Operand kinds are cleared first, because ParseEquationLine writes only the slots it
        // reads.
        line.kinds = {};
        if (Checked parsed = ParseEquationLine(row, line); !parsed.ok())
            return fail(std::move(parsed.message));
        if (!doc.append(std::move(line)))
            return fail(kEquationSetFullMessage);
    }
    // Text with no magic row, such as empty text or only blank and # rows, is refused at the last
    // row counted, or at row 1 when there were none.
    if (!started)
        return Checked::refuse(CFormat("not an equation set text: the first line is \"%s\"", kEquationTextMagic),
                               number == 0 ? 1 : number);
    // Comment texts stay exactly as read; the other lines' texts are not stored.
    doc.setModified(false);
    return Checked::pass();
}

} // namespace corvane
