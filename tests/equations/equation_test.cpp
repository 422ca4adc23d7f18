// The equation language: clean-up, parser, display texts, records.

#include "equations/equation.h"
#include "support/fakeinteraction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::testing {
namespace {

using namespace equations;

// "Time Set - Year" (uint16, category 25, entry 8) and "User Float Register" instance 1.
const std::string kTimeSetYear = "@" + std::to_string(0x07190800);
// Both ids are written as "@" followed by the decimal number, the form the parser reads as a
// data-register operand.
const std::string kUserFloat1 = "@" + std::to_string(0x041B0001);

// Builds a line with only its target and index set. Kinds, values and operators keep their
// defaults, and the index is narrowed to the int16 that the field holds.
CEquation Line(int target, int index)
{
    CEquation line;
    line.target = target;
    line.index = static_cast<std::int16_t>(index);
    return line;
}

// A set that defines TEMPBOOL1 and TEMPFLOAT1.
std::vector<CEquation> TempSet() { return {Line(kTempBool, 1), Line(kTempFloat, 1)}; }

// Normalize upper-cases, spaces out operators and trims trailing blanks. It also splits keywords
// found inside longer words, so "sqrt" becomes "SQR T" and "IFF" becomes "IF F". A minus stays
// joined to the number after it: "5-3" gives "5 -3". The last check caps the output at 255
// characters.
TEST(EquationNormalize, SeparatesKeywordsAsSubstrings)
{
    const std::pair<const char*, const char*> cases[] = {
        {"sqrt 4", "SQR T 4"},
        {"5-3", "5 -3"},
        {"1+2", "1 + 2"},
        {"IFF", "IF F"},
        {"x xor y", "X XOR Y"},
        {"TRUE<5", "TRUE < 5"},
        {"usERbool1>=5", "USERBOOL1 >= 5"},
        {"A AND NOT B   ", "A AND NOT B"},
        {"PI*E", "PI * E"},
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(Normalize(typed), expected) << typed;
    EXPECT_EQ(Normalize(std::string(300, 'A')).size(), 255u);
}

// Each text is parsed against TempSet, so TEMPBOOL1 and TEMPFLOAT1 count as defined and TEMPBOOL2
// does not. The limit is four operations: "1 + 2 + 3 + 4 + 5", with four operators, passes, while
// adding "+ 6" gives kTooManyOperations.
TEST(EquationParse, NumberedErrors)
{
    // The texts are given already normalized, which is why "SQR T 4", the result of normalizing
    // "sqrt 4", counts as an unrecognized entry.
    const std::pair<const char*, int> cases[] = {
        {"", kNoValue},
        {"   ", kNoValue},
        {"FOO", kUnrecognizedEntry},
        {"DIGOUT1", kUnrecognizedEntry},
        {"SQR T 4", kUnrecognizedEntry},
        {"@12AB", kUnrecognizedEntry},
        {"NAN", kUnrecognizedEntry},
        {"@100", kInvalidRegisterId},
        {"@16777215", kInvalidRegisterId},
        {"@99999999999", kInvalidRegisterId},
        {"@68878336", kInvalidRegisterId}, // user float register without its instance
        {"@68878387", kInvalidRegisterId}, // instance 51 of 50
        {"USERBOOL51", kIndexOutOfRange},
        {"USERFLOAT0", kIndexOutOfRange},
        {"TIMER9", kIndexOutOfRange},
        {"USERBOOL1 USERBOOL2", kSyntaxError},
        {"USERBOOL1 NOT USERBOOL2", kSyntaxError},
        {"IF USERFLOAT1 > 5", kMissingOperand},
        {"EXP 2", kMissingOperand},
        {"1 +", kMissingOperand},
        {"1 + + 2", kMissingOperand},
        {"1 IF ABS 2", kMissingOperand},
        {"1 IF", kMissingOperand},
        {"1 + 2 + 3 + 4 + 5 + 6", kTooManyOperations},
        {"NOT 1 AND 2 OR 3 XOR 4 + 5", kTooManyOperations},
        {"TEMPBOOL2", kTempUsedBeforeDefinition},
        {"TEMPFLOAT9 + 1", kTempUsedBeforeDefinition},
        {"1 IF 2 IF 3", kNoOperatorsBeforeIf},
        {"1 + 2 IF 3", kNoOperatorsBeforeIf},
        // accepted
        {"USERFLOAT1 IF USERBOOL2", kParseOk},
        {"1 + 2 + 3 + 4 + 5", kParseOk},
        {"NOT USERBOOL1", kParseOk},
        {"TEMPBOOL1 AND TEMPFLOAT1", kParseOk},
        {"USERFLOAT1 > ABS 5", kParseOk},
        {"ABS -5", kParseOk},
    };
    const auto set = TempSet();
    for (const auto& [text, code] : cases) {
        // A fresh line per case keeps one parse from seeing the slots another left behind.
        CEquation line;
        EXPECT_EQ(Parse(line, text, set).code, code) << text;
    }
}

// Parse stores whole numbers 0 to 255 as small integers, and anything larger, fractional or
// negative as a float constant. A glued minus after an operand becomes a minus operator over a
// positive value: "5 -3" stores 5 and 3, with the 3 as a float constant. After ">" the minus stays
// part of a negative value (-2.5). NOT after AND is folded into that operator as kAnd | kNotFlag,
// while a leading NOT takes an operator slot alone.
TEST(EquationParse, StoresOperandKindsAndOperators)
{
    struct Case {
        const char* text;
        std::vector<int> kinds;
        std::vector<double> values;
        std::vector<int> operators;
    };
    const Case cases[] = {
        {"5 -3", {kSmallInteger, kFloatConstant}, {5, 3}, {kMinus}},
        {"255", {kSmallInteger}, {255}, {}},
        {"256", {kFloatConstant}, {256}, {}},
        {"1.0", {kFloatConstant}, {1}, {}},
        {"-1", {kFloatConstant}, {-1}, {}},
        {"USERBOOL1 -2.5", {kUserRegister, kFloatConstant}, {257, 2.5}, {kMinus}},
        {"USERBOOL1 > -2.5", {kUserRegister, kFloatConstant}, {257, -2.5}, {12}},
        {"USERBOOL1 AND NOT USERBOOL2", {kUserRegister, kUserRegister}, {257, 258}, {kAnd | kNotFlag}},
        {"NOT USERBOOL1", {kUserRegister}, {257}, {kNot}},
        {"TRUE OR PI", {kNamedConstant, kNamedConstant}, {0, 4}, {kOr}},
        {"TIMER3 + USERFLOAT50", {kUserRegister, kUserRegister}, {2819, 818}, {15}},
        {"TEMPBOOL1 XOR TEMPFLOAT1", {kTempBoolRef, kTempFloatRef}, {1, 1}, {kXor}},
        {kUserFloat1.c_str(), {kDataRegister}, {0x041B0001}, {}},
    };
    const auto set = TempSet();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CEquation line;
        line.kinds.fill(9); // leftovers from an earlier form must go
        line.operators.fill(9);
        ASSERT_TRUE(Parse(line, c.text, set).ok());
        // Slots past the expected ones must read kEmpty and 0, which proves Parse cleared the 9s
        // written above instead of leaving them.
        for (std::size_t i = 0; i < kOperandSlots; ++i) {
            EXPECT_EQ(line.kinds[i], i < c.kinds.size() ? c.kinds[i] : kEmpty) << i;
            EXPECT_EQ(line.values[i], i < c.values.size() ? c.values[i] : 0) << i;
        }
        for (std::size_t i = 0; i < kOperatorSlots; ++i)
            EXPECT_EQ(line.operators[i], i < c.operators.size() ? c.operators[i] : 0) << i;
    }
}

// Validate returns either the label, which it also stores in line.text, or a numbered error
// message. The same five-operand text passes for a temporary target but fails with error 8 for a
// user register or an unset target. A user-alarm line takes its value, 1 to 5, as the alarm
// number. Comment text gets ";  " in front unless it already starts with ";".
TEST(EquationValidate, LabelsByTarget)
{
    struct Case {
        int target;
        int index;
        std::string text;
        bool valid;
        std::string label;
    };
    const Case cases[] = {
        {kTempBool, 1, "1 + 2 + 3 + 4 + 5", true, "TEMPBOOL1 = 1 + 2 + 3 + 4 + 5"},
        {kTempFloat, 2, "5 -3", true, "TEMPFLOAT2 = 5 - 3"},
        {kUserBool, 1, "1 + 2 + 3 + 4 + 5", false, "Error 8 - MAXIMUM ALLOWED OPERATIONS (4) EXCEEDED"},
        {kNotUsed, 0, "1 + 2 + 3 + 4 + 5", false, "Error 8 - MAXIMUM ALLOWED OPERATIONS (4) EXCEEDED"},
        {kUserBool, 51, "1", false, "Error 4 - INDEX OUT OF RANGE (Max range for USERBOOL is 50)"},
        {kUserFloat, 50, "usERfloat1 * pi", true, "USERFLOAT50 = USERFLOAT1 * PI"},
        {kUserAlarm, 0, "3", true, "Set User Alarm 3"},
        {kUserAlarm, 0, "6", false, "Error 4 - INDEX OUT OF RANGE (User Alarms 1-5 only)"},
        {kDigOut1 + 1, 2, "TRUE", true, "DIGOUT2 = TRUE"},
        {kTimer1 + 2, 3, "USERBOOL1 AND NOT USERBOOL2", true, "TIMER3 = USERBOOL1 AND NOT USERBOOL2"},
        {kNotUsed, 0, "", false, "Error 1 - NO VALUE SPECIFIED"},
        {kUserFloat, 1, kUserFloat1 + " + 1", true, "USERFLOAT1 = User Data(1) User Float Register + 1"},
        {kUserFloat, 1, kTimeSetYear, true, "USERFLOAT1 = System Commands Time Set - Year"},
        {kComment, 0, "note", true, ";  note"},
        {kComment, 0, ";  kept", true, ";  kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CEquation line = Line(c.target, c.index);
        // An empty set is enough here because no case reads a temporary.
        const Validation v = Validate(line, c.text, {});
        EXPECT_EQ(v.ok(), c.valid);
        EXPECT_EQ(v.ok() ? v.value : v.message, c.label);
        if (v.ok()) {
            EXPECT_EQ(line.text, c.label);
        } else {
            // The error number travels beside the text, the same number.
            EXPECT_TRUE(v.message.starts_with("Error " + std::to_string(v.code) + " - ")) << v.code;
            EXPECT_NE(v.code, kParseOk);
        }
    }
}

TEST(EquationValidate, ASecondDefinitionOfATemporaryIsNamedWithTheLineHoldingTheFirst)
{
    // Rows as the set lists them, comments counted.
    const std::vector<CEquation> set{Line(kComment, 0), Line(kTempBool, 1), Line(kUserFloat, 2), Line(kTempFloat, 3),
                                     Line(kTempBool, 2)};
    struct Case {
        int target, index, self;
        std::string warning;
    };
    const Case cases[] = {
        {kTempBool, 1, -1, "Warning - TEMP ALREADY DEFINED (TEMPBOOL1 in line 2)"},
        {kTempFloat, 3, -1, "Warning - TEMP ALREADY DEFINED (TEMPFLOAT3 in line 4)"},
        {kTempBool, 1, 1, ""},  // the line itself is no second definition
        {kTempBool, 2, 1, "Warning - TEMP ALREADY DEFINED (TEMPBOOL2 in line 5)"}, // one later counts too
        {kTempBool, 3, -1, ""},
        {kTempFloat, 1, -1, ""}, // the same number of the other kind
        // Registers, outputs and timers take a value from each line that stores into them.
        {kUserFloat, 2, -1, ""},
        {kComment, 0, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.target) + "/" + std::to_string(c.index) + " at " + std::to_string(c.self));
        EXPECT_EQ(RedefinitionWarning(Line(c.target, c.index), set, c.self), c.warning);
    }
}

// NewEquationLine picks the lowest TEMPBOOL number that no row defines. TEMPFLOAT and register
// rows do not block a number, so the third set, with TEMPBOOL1 and 2 taken, gives 3. When all
// kUserRegisterCount numbers are taken it falls back to 1. The new line's expression text is "0",
// which must validate.
TEST(EquationValidate, ANewLineTakesTheFirstTemporaryNoLineDefines)
{
    struct Case {
        std::vector<CEquation> set;
        int index;
    };
    std::vector<CEquation> full;
    for (int n = 1; n <= kUserRegisterCount; ++n)
        full.push_back(Line(kTempBool, n));
    const Case cases[] = {
        {{}, 1},
        {{Line(kTempBool, 1), Line(kTempFloat, 2)}, 2},
        {{Line(kTempBool, 2), Line(kTempBool, 1), Line(kUserBool, 3), Line(kTempFloat, 3)}, 3},
        {full, 1},
    };
    for (const Case& c : cases) {
        CEquation line = NewEquationLine(c.set);
        EXPECT_EQ(line.target, kTempBool);
        EXPECT_EQ(line.index, c.index);
        const Validation v = Validate(line, ExpressionText(line), c.set);
        ASSERT_TRUE(v.ok()) << v.message;
        EXPECT_EQ(v.value, "TEMPBOOL" + std::to_string(c.index) + " = 0");
    }
}

TEST(EquationText, ReadableTokens)
{
    EXPECT_EQ(ReadableToken("usERbool1"), "USERBOOL1");
    EXPECT_EQ(ReadableToken("@100"), "???");
    EXPECT_EQ(ReadableToken("@x"), "???");
    EXPECT_EQ(ReadableToken(kTimeSetYear), "System Commands Time Set - Year");
    EXPECT_EQ(ReadableToken(kUserFloat1), "User Data(1) User Float Register");
}

// Every form the parser accepts is rebuilt into a text that parses back to
// the same form, so a view refresh never lists an accepted line as "?".
TEST(EquationText, AcceptedFormsParseBack)
{
    const char* const accepted[] = {
        "USERFLOAT1 > ABS USERFLOAT2", "USERBOOL1 = NOT USERBOOL2", "NOT USERBOOL1 NOT USERBOOL2",
        "USERBOOL1 NOT > USERBOOL2",  "USERBOOL1 > > USERBOOL2",   "> USERBOOL1",
        "USERBOOL1 >",                "ABS USERFLOAT1 + 2",        "USERFLOAT1 IF NOT USERBOOL2",
        "USERFLOAT1 IF USERBOOL2",    "USERBOOL1 AND NOT USERBOOL2 OR NOT TRUE",
        "NOT USERBOOL1 AND NOT TEMPBOOL1", "USERFLOAT1 > NOT NOT USERBOOL1", "1.5 * PI POW E",
        "USERFLOAT1 IFF USERFLOAT2 ENDIF", "LOG USERFLOAT1 > LN 2", "SQR USERFLOAT1 - 2.5",
        "TEMPFLOAT1 / TIMER8",
    };
    const auto set = TempSet();
    for (const char* text : accepted) {
        SCOPED_TRACE(text);
        CEquation line = Line(kTempBool, 1);
        ASSERT_TRUE(Parse(line, text, set).ok());
        CEquation again = Line(kTempBool, 1);
        // ExpressionText rebuilds text from the stored slots. The result is judged by parsing it
        // again and comparing forms with sameForm, not by comparing strings.
        const std::string rebuilt = ExpressionText(line);
        ASSERT_TRUE(Parse(again, rebuilt, set).ok()) << rebuilt;
        EXPECT_TRUE(again.sameForm(line)) << rebuilt;
        EXPECT_NE(DisplayText(line, set), "?");
    }
}

// Each pair puts one operand outside the range its kind can display, and 42 is no kind at all. A
// single such operand turns the whole display text into "?".
TEST(EquationText, OperandsOutsideTheirTablesShowAsUnparsable)
{
    CEquation line = Line(kUserBool, 1);
    const std::pair<int, double> bad[] = {{kNamedConstant, 6}, {kNamedConstant, -1}, {kUserRegister, 99 * 256},
                                          {kSmallInteger, 1e300}, {kDataRegister, -5}, {42, 0}};
    for (const auto& [kind, value] : bad) {
        line.kinds[0] = kind;
        line.values[0] = value;
        EXPECT_EQ(DisplayText(line, {}), "?") << kind;
    }
}

// Reads the four record bytes at `at` as a big-endian word; for example, bytes 06 1B 00 02 give
// 0x061B0002.
std::uint32_t Word(const EquationRecord& r, std::size_t at)
{
    return std::uint32_t(r[at]) << 24 | std::uint32_t(r[at + 1]) << 16 | std::uint32_t(r[at + 2]) << 8 | r[at + 3];
}

// Operand codes sit in bytes 5 to 9, one per slot. Operand words sit at 10 + 4 × slot, and
// operator words start at byte 30. USERBOOL1 to 3 give words ending 0000 to 0002, so the stored
// instance is the index less one. The pools stay empty because nothing here is a constant.
TEST(EquationCompile, RecordLayout)
{
    // USERBOOL3 = USERBOOL1 AND NOT USERBOOL2: operands, AND NOT, :=, the target id.
    CEquation line = Line(kUserBool, 3);
    ASSERT_TRUE(Parse(line, "USERBOOL1 AND NOT USERBOOL2", {}).ok());
    line.disabled = 1;
    ConstantPools pools;
    // The last argument, 7, reappears in bytes 1 and 3 of the record.
    const EquationRecord r = Compile(line, {}, pools, 7);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], 7);
    EXPECT_EQ(r[3], 7);
    EXPECT_EQ(r[4], 0);
    EXPECT_EQ((std::vector<int>{r[5], r[6], r[7], r[8], r[9]}), (std::vector<int>{253, 253, 253, 0, 0}));
    EXPECT_EQ(Word(r, 10), 0x061B0000u);
    EXPECT_EQ(Word(r, 14), 0x061B0001u);
    EXPECT_EQ(Word(r, 18), 0x061B0002u);
    EXPECT_EQ(Word(r, 30), 0x0119u);
    EXPECT_EQ(Word(r, 34), 0x0102u);
    EXPECT_EQ(Word(r, 38), 0x0100u);
    EXPECT_EQ(Word(r, 42), 0x0100u);
    EXPECT_EQ(Word(r, 46), 0u);
    EXPECT_TRUE(pools.bytes.empty() && pools.floats.empty());

    // Constants go to their pools in order, never merged; a data register loses 1 from its offset.
    CEquation constants = Line(kTempFloat, 1);
    ASSERT_TRUE(Parse(constants, "1 + 1 + PI + TRUE + " + kUserFloat1, {}).ok());
    // The pools carry over from the first compile and gain only this line's constants. Tracing "1
    // + 1 + PI + TRUE + @...": the two 1s take byte slots 0 and 1, PI takes float slot 0, TRUE
    // takes byte slot 2 with value 1, and the register word drops from ...0001 to ...0000.
    // ConstantBytes is three one-byte values plus one four-byte float, which makes 7.
    const EquationRecord c = Compile(constants, {}, pools, 1);
    EXPECT_EQ((std::vector<int>{c[5], c[6], c[7], c[8], c[9]}), (std::vector<int>{25, 25, 20, 25, 253}));
    EXPECT_EQ((std::vector<std::uint32_t>{Word(c, 10), Word(c, 14), Word(c, 18), Word(c, 22), Word(c, 26)}),
              (std::vector<std::uint32_t>{0, 1, 0, 2, 0x041B0000}));
    EXPECT_EQ(pools.bytes, (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(pools.floats, (std::vector<double>{kNamedConstants[4].value}));
    EXPECT_EQ(ConstantBytes(constants), 7);

    // Targets' ids.
    EXPECT_EQ(TargetRegisterId(kUserFloat, 50), 0x041B0031u);
    EXPECT_EQ(TargetRegisterId(kDigOut1 + 5, 6), 0x091A0008u);
    EXPECT_EQ(TargetRegisterId(kUserAlarm, 0), 0x06190000u);
    EXPECT_EQ(TargetRegisterId(kTimer8, 8), 0x07190700u);
    EXPECT_EQ(TargetRegisterId(kTempBool, 1), 0u);
}

TEST(EquationCompile, TemporariesPointAtTheirDefiningLine)
{
    // TempPosition counts only non-comment rows, starting from 1, and returns 0 when no row
    // defines the temporary. TEMPFLOAT4 is the first non-comment row and TEMPBOOL2 the second.
    std::vector<CEquation> set{Line(kComment, 0), Line(kTempFloat, 4), Line(kComment, 0), Line(kTempBool, 2),
                               Line(kUserBool, 1)};
    EXPECT_EQ(TempPosition(set, kTempBool, 2), 2);
    EXPECT_EQ(TempPosition(set, kTempFloat, 4), 1);
    EXPECT_EQ(TempPosition(set, kTempBool, 3), 0);
    ASSERT_TRUE(Parse(set[4], "TEMPBOOL2 AND TEMPFLOAT4", set).ok());
    ConstantPools pools;
    // The compiled operand holds the position less one: TEMPBOOL2 at position 2 stores 1, and
    // TEMPFLOAT4 at position 1 stores 0, each with its own code in bytes 5 and 6.
    const EquationRecord r = Compile(set[4], set, pools, 3);
    EXPECT_EQ(r[5], 10);
    EXPECT_EQ(r[6], 12);
    EXPECT_EQ(Word(r, 10), 1u);
    EXPECT_EQ(Word(r, 14), 0u);
}

TEST(EquationDecode, TerminatorAndRegisters)
{
    FakeInteraction ui;
    const EquationRecord terminator{};
    // Decode returns no value for a record that ends the list.
    EXPECT_FALSE(Decode(terminator, ui).has_value());

    // A record numbered 0 twice ends the list even with content after it.
    EquationRecord numberedZero{};
    numberedZero[4] = 1;
    numberedZero[5] = 25;
    EXPECT_FALSE(Decode(numberedZero, ui).has_value());

    // USERFLOAT1 = <Time Set - Year> + TIMER3 + <unknown register>
    CEquation line = Line(kUserFloat, 1);
    ASSERT_TRUE(Parse(line, kTimeSetYear + " + TIMER3", {}).ok());
    ConstantPools pools;
    EquationRecord r = Compile(line, {}, pools, 1);
    // Put an unknown register into the unused fifth... into a third operand.
    r[7] = 253;
    // Byte 18 is the top byte of operand slot 2's word (10 + 4 × 2). Bytes 34 to 41 are operator
    // words 1 and 2, at 30 + 4 and 30 + 8.
    r[18] = 0x55; // type 0x55 has no table
    r[34] = 0x00; r[35] = 0x00; r[36] = 0x01; r[37] = 0x3D; // "+" where := was
    r[38] = 0x00; r[39] = 0x00; r[40] = 0x01; r[41] = 0x02; // then :=
    r[8] = 253;
    // Bytes 22 to 25 are operand slot 3's word, which is read back as the line's target and index.
    r[22] = 0x04; r[23] = 0x1B; r[24] = 0x00; r[25] = 0x00; // USERFLOAT1 as the target
    // The unknown type is reported once through the interaction. The line is still returned, with
    // that operand rebuilt as "@00000000", but its whole display text becomes "?".
    const auto back = Decode(r, ui);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, kRegisterNotFound);
    EXPECT_EQ(back->target, kUserFloat);
    EXPECT_EQ(back->index, 1);
    EXPECT_EQ(ExpressionText(*back), kTimeSetYear + " + TIMER3 + @00000000");
    EXPECT_EQ(DisplayText(*back, {}), "?");
}

} // namespace
} // namespace corvane::testing
