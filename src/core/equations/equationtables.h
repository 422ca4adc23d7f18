#pragma once
// The fixed tables of the equation language: targets, operand kinds,
// keywords, named constants and parser error texts. Plain constant data; the
// rules that use them live in equation.h.

#include <array>
#include <cstdint>
#include <string_view>

namespace corvane::equations {

// ---- Targets: what a line stores its result into.

enum Target : int {
    kTempBool = 0,
    kUserBool = 1,
    kTempFloat = 2,
    kUserFloat = 3,
    kDigOut1 = 4,
    kDigOut6 = 9,
    kUserAlarm = 10,
    kTimer1 = 11,
    kTimer8 = 18,
    kComment = 19,
    kNotUsed = 20,
};

inline constexpr int kTargetCount = 21;

struct TargetInfo {
    std::string_view name;        // as texts and the parser use it
    std::string_view description; // the editor's list entry
    int range;                    // largest index enforced; 0 when none
};

inline constexpr std::array<TargetInfo, kTargetCount> kTargets{{
    {"TEMPBOOL", "Temporary BOOLEAN storage (used in later line)", 50},
    {"USERBOOL", "User BOOLEAN register (accessible via comm, etc.)", 50},
    {"TEMPFLOAT", "Temporary FLOAT storage (used in later line)", 50},
    {"USERFLOAT", "User FLOAT register (accessible via comm, etc.)", 50},
    {"DIGOUT1", "Digital Output #1 (DC)", 0},
    {"DIGOUT2", "Digital Output #2 (DC)", 0},
    {"DIGOUT3", "Digital Output #3 (AC)", 0},
    {"DIGOUT4", "Digital Output #4 (AC)", 0},
    {"DIGOUT5", "Digital Output #5 (AC)", 0},
    {"DIGOUT6", "Digital Output #6 (AC)", 0},
    {"Set User Alarm", "User Alarm", 5},
    {"TIMER", "Timer #1 (100ms)", 0},
    {"TIMER", "Timer #2 (100ms)", 0},
    {"TIMER", "Timer #3 (1 sec)", 0},
    {"TIMER", "Timer #4 (1 sec)", 0},
    {"TIMER", "Timer #5 (1 min)", 0},
    {"TIMER", "Timer #6 (1 min)", 0},
    {"TIMER", "Timer #7 (1 hr)", 0},
    {"TIMER", "Timer #8 (1 hr)", 0},
    {"<COMMENT>", "Comment Only", 0},
    {"<NOT USED>", "Not Used <invalid>", 0},
}};

inline constexpr int kUserRegisterCount = 50;
inline constexpr int kTimerCount = 8;
inline constexpr int kUserAlarmCount = 5;

// Register ids a record carries for its target (type, category, index, instance from 0).
inline constexpr std::uint32_t kUserBoolId = 0x061B0000;  // + number - 1
inline constexpr std::uint32_t kUserFloatId = 0x041B0000; // + number - 1
inline constexpr std::uint32_t kDigOutId = 0x091A0000;    // + 3 .. 8
inline constexpr std::uint32_t kUserAlarmId = 0x06190000;
inline constexpr std::uint32_t kTimerId = 0x07190000; // + (number - 1) * 256

constexpr bool IsValidTarget(int target) { return target >= 0 && target < kTargetCount; }
constexpr bool IsTimerTarget(int target) { return target >= kTimer1 && target <= kTimer8; }
constexpr bool IsDigOutTarget(int target) { return target >= kDigOut1 && target <= kDigOut6; }

// ---- Operand kinds.

enum OperandKind : int {
    kEmpty = 0,
    kNamedConstant = 1,
    kSmallInteger = 2,
    kFloatConstant = 3,
    kDataRegister = 4,
    kUserRegister = 5, // a user register or timer: target index * 256 + number
    kTempBoolRef = 6,
    kTempFloatRef = 7,
};

inline constexpr int kOperandKindCount = 8;

// Operand codes of a compiled record.
enum RecordCode : std::uint8_t {
    kCodeEmpty = 0,
    kCodeTempBool = 10,
    kCodeTempFloat = 12,
    kCodeFloatPool = 20,
    kCodeBytePool = 25,
    kCodeRegister = 253,
};

// ---- Keywords (operators). A line's operator holds the keyword index in its
// low byte, plus kNotFlag when NOT follows it.

enum class KeywordClass { BooleanOperator, Operator, Comparison, If };

struct Keyword {
    std::string_view text;
    KeywordClass cls;
    std::uint16_t opcode;
    bool unary;
};

enum KeywordIndex : int {
    kNull = 0,
    kAssign = 1,
    kNot = 2,
    kAnd = 3,
    kXor = 4,
    kOr = 5,
    kIf = 6,
    kIff = 7,
    kEndIf = 8,
    kMinus = 16,
    kExp = 23,
    kAnop = 26,
};

inline constexpr int kNotFlag = 0x100;
inline constexpr int kKeywordCount = 27;
inline constexpr std::uint16_t kNotOpcodeOffset = 4; // AND NOT = AND + 4, ...

inline constexpr std::array<Keyword, kKeywordCount> kKeywords{{
    {"NULL", KeywordClass::Operator, 0x0100, false},
    {":=", KeywordClass::Operator, 0x0102, false},
    {"NOT", KeywordClass::BooleanOperator, 0x010B, true},
    {"AND", KeywordClass::BooleanOperator, 0x0115, false},
    {"XOR", KeywordClass::BooleanOperator, 0x0117, false},
    {"OR", KeywordClass::BooleanOperator, 0x0116, false},
    {"IF", KeywordClass::If, 0x010C, false},
    {"IFF", KeywordClass::Comparison, 0x010C, false},
    {"ENDIF", KeywordClass::Comparison, 0x010E, false},
    {"!=", KeywordClass::Comparison, 0x012A, false},
    {"<=", KeywordClass::Comparison, 0x012D, false},
    {">=", KeywordClass::Comparison, 0x012E, false},
    {">", KeywordClass::Comparison, 0x012B, false},
    {"<", KeywordClass::Comparison, 0x012C, false},
    {"=", KeywordClass::Comparison, 0x0129, false},
    {"+", KeywordClass::Operator, 0x013D, false},
    {"-", KeywordClass::Operator, 0x013E, false},
    {"*", KeywordClass::Operator, 0x013F, false},
    {"/", KeywordClass::Operator, 0x0140, false},
    {"POW", KeywordClass::Operator, 0x0141, false},
    {"ABS", KeywordClass::Operator, 0x0151, true},
    {"SQRT", KeywordClass::Operator, 0x0153, true},
    {"SQR", KeywordClass::Operator, 0x0152, true},
    {"EXP", KeywordClass::Operator, 0x0154, false},
    {"LN", KeywordClass::Operator, 0x0155, true},
    {"LOG", KeywordClass::Operator, 0x0156, true},
    {"ANOP", KeywordClass::Operator, 0x0157, false},
}};

// The keyword of an operator word (low byte); none outside the table.
constexpr const Keyword* KeywordOf(int op)
{
    const int index = op & 0xFF;
    return index < kKeywordCount ? &kKeywords[static_cast<std::size_t>(index)] : nullptr;
}
constexpr bool IsUnaryOperator(int op)
{
    const Keyword* k = KeywordOf(op);
    return op != 0 && k && k->unary;
}

// ---- Named constants: 0-3 go to the byte pool, 4-5 to the float pool.

struct NamedConstant {
    std::string_view name;
    double value;
    bool small; // a byte-pool value
};

inline constexpr int kNamedConstantCount = 6;
inline constexpr std::array<NamedConstant, kNamedConstantCount> kNamedConstants{{
    {"TRUE", 1, true},
    {"FALSE", 0, true},
    {"ON", 1, true},
    {"OFF", 0, true},
    {"PI", 3.141592653589793, false},
    {"E", 2.718281828459045, false},
}};

// ---- Parser results.

enum ParseError : int {
    kParseOk = 0,
    kNoValue = 1,
    kUnrecognizedEntry = 2,
    kInvalidRegisterId = 3,
    kIndexOutOfRange = 4,
    kSyntaxError = 5,
    kMissingOperand = 6,
    kIllegalBooleanArgument = 7,
    kTooManyOperations = 8,
    kTempUsedBeforeDefinition = 9,
    kNoOperatorsBeforeIf = 10,
    kErrorReadingFile = 11,
    kErrorWritingFile = 12,
};

inline constexpr std::array<std::string_view, 13> kErrorTexts{{
    "PARSE OK",
    "NO VALUE SPECIFIED",
    "UNRECOGNIZED ENTRY",
    "INVALID REGISTER ID",
    "INDEX OUT OF RANGE",
    "SYNTAX ERROR",
    "MISSING OPERAND",
    "ILLEGAL BOOLEAN ARGUMENT",
    "MAXIMUM ALLOWED OPERATIONS (4) EXCEEDED",
    "TEMP USED BEFORE DEFINITION",
    "NO OPERATORS ALLOWED BEFORE IF",
    "ERROR READING FILE",
    "ERROR WRITING TO FILE",
}};

} // namespace corvane::equations
