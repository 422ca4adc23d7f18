/*
 * Turns a parsed line into the controller's 50-byte record: each operand becomes a type code plus
 * a pool index, register id or temporary position, and each operator becomes a 32-bit opcode.
 * Compile copies the used operands, counts slots, then walks them once, rewriting "value IF
 * condition" and appending an assignment to the target register where the line has one. Constants
 * are appended to the caller's ConstantPools as operands are compiled, so pool indices depend on
 * the order in which lines are compiled into the same pools.
 */
#include "equations/equationcompiler.h"

#include "common/bytes.h"
#include "equations/equationsupport.h"

#include <algorithm>

namespace corvane {

using namespace equations;

namespace {

// Negative values, NaN (every comparison with it fails) and anything above 2^32-1 give 0 instead
// of an out-of-range cast.
std::uint32_t ToU32(double v)
{
    if (!(v >= 0) || v > 4294967295.0)
        return 0;
    return static_cast<std::uint32_t>(v);
}

enum class Pool { None, Byte, Float };

// Small integers go to the byte pool and float constants to the float pool; a named constant
// follows its table entry's `small` flag, and an out-of-range table index goes to no pool.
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

// A named constant is pooled by its table value, not its index; Compile calls this only after
// PoolOf accepted the index.
double PoolValue(int kind, double value)
{
    if (kind == kNamedConstant)
        return kNamedConstants[static_cast<std::size_t>(static_cast<int>(value))].value;
    return value;
}

void PutU16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t v)
{
    StoreBE<std::uint16_t>(out.subspan(at), v);
}

void PutU32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t v) { StoreBE(out.subspan(at), v); }

// An operator without a keyword entry gives the null opcode; the NOT flag adds kNotOpcodeOffset to
// the base opcode.
std::uint32_t OperatorWord(int op)
{
    const Keyword* k = KeywordOf(op);
    const std::uint32_t opcode = k ? k->opcode : kKeywords[kNull].opcode;
    return (op & kNotFlag) ? opcode + kNotOpcodeOffset : opcode;
}

} // namespace

// Stops at the first empty slot, like Compile; e.g. a small integer, a float constant and a
// register give 1 + 4 + 0 = 5.
int ConstantBytes(const CEquation& line)
{
    int bytes = 0;
    for (std::size_t i = 0; i < kOperandSlots && line.kinds[i] != kEmpty; ++i) {
        switch (PoolOf(line.kinds[i], line.values[i])) {
        case Pool::Byte: bytes += 1; break;
        case Pool::Float: bytes += 4; break;
        case Pool::None: break;
        }
    }
    return bytes;
}

// Only non-comment lines are counted, e.g. [comment, line, TEMPBOOL1] gives 2; Compile subtracts 1
// to get a zero-based reference.
int TempPosition(std::span<const CEquation> set, int target, int number)
{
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

// User bool and float indices start at 1, so index 1 is the base id; digital outputs start three
// past kDigOutId, and timers are 256 ids apart.
std::uint32_t TargetRegisterId(int target, int index)
{
    const auto number = static_cast<std::uint32_t>(index);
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
    for (std::size_t i = 0; i < kOperandSlots && line.kinds[i] != kEmpty; ++i) {
        kinds[i] = line.kinds[i];
        values[i] = line.values[i];
    }
    std::array<int, 4> ops{};
    std::copy_n(line.operators.begin(), 4, ops.begin());
    // Both counts are one past the last used slot, so a gap inside the chain still counts.
    int opCount = 0;
    for (int i = 0; i < 4; ++i)
        if (ops[static_cast<std::size_t>(i)] != 0)
            opCount = i + 1;
    int operandCount = 0;
    for (int i = 0; i < kOperandSlots; ++i)
        if (kinds[static_cast<std::size_t>(i)] != kEmpty)
            operandCount = i + 1;

    std::array<std::uint32_t, 4> words;
    words.fill(kKeywords[kIf].opcode);
    std::array<std::uint8_t, kOperandSlots> codes{};
    std::array<std::uint32_t, kOperandSlots> operandValues{};

    // An assigning target costs one more operator (the assign) and one more operand (the target
    // register).
    const bool assigns = line.target != kTempBool && line.target != kTempFloat && line.target != kNotUsed;
    if (assigns) {
        ++opCount;
        ++operandCount;
    }
    // A lone operand still needs an opcode: IF for a temporary bool, ANOP otherwise.
    if (operandCount == 1 && opCount == 0)
        ops[0] = line.target == kTempBool ? kIf : kAnop;

    // Fills one slot's code and value; constants are pushed to the pools here, so their indices
    // follow slot order.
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
            // A data register with a nonzero low byte is stored one lower, e.g. 0x0203 becomes
            // 0x0202, while 0x0200 stays.
            if ((v & 0xFF) != 0)
                v -= 1;
            break;
        }
        case kUserRegister: {
            code = kCodeRegister;
            // User registers are packed as entry * 256 + number; user bools and floats map through
            // TargetRegisterId, timers are range-checked, and any other entry stays 0.
            const int packed = ToInt(value).value_or(0);
            const int entry = packed / 256;
            const int n = packed % 256;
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
            v = static_cast<std::uint32_t>(TempPosition(set, kind == kTempBoolRef ? kTempBool : kTempFloat, n) - 1);
            break;
        }
        default: break;
        }
        codes[i] = code;
        operandValues[i] = v;
    };

    // Marks the first empty operator slot, so the IF rewrite and the assignment happen there
    // exactly once.
    bool ended = false;
    for (int i = 0; i < kOperandSlots; ++i) {
        const auto s = static_cast<std::size_t>(i);
        compileOperand(s);
        // The fifth operand has no operator word after it.
        if (i >= 4)
            continue;
        words[s] = OperatorWord(ops[s]);
        if (ops[s] != 0 || ended)
            continue;
        ended = true;
        // For "5 IF A" the condition A moves to slot 0 and 5 is put back at slot 1, with IF
        // between them.
        if (KeyIndex(line.operators[0]) == kIf) {
            // "value IF condition" runs as "condition IF value".
            const int second = line.operators[1];
            const bool secondUnary = IsUnaryOperator(second);
            const std::uint8_t keptCode = codes[0];
            const std::uint32_t keptValue = operandValues[0];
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
            // With a unary second operator the operands are not shifted; swapping the first two
            // puts the condition first instead.
            if (secondUnary) {
                std::swap(codes[0], codes[1]);
                std::swap(operandValues[0], operandValues[1]);
            }
            if (second == 0) {
                words[static_cast<std::size_t>(i)] = kKeywords[kIf].opcode;
                ++i;
            }
        }
        // The assign opcode takes the current operator slot and the target register takes the last
        // counted operand slot; the next slot and word are cleared, and ++i skips the slot just
        // filled.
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

    // Layout: record number twice as big-endian u16 at 0 and 2, enable byte at 4 (0 when
    // disabled), five operand codes at 5-9, five big-endian u32 values at 10-29, four opcode words
    // at 30-45; bytes 46-49 stay zero.
    EquationRecord record{};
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

} // namespace corvane
