/*
 * Turns one 50-byte controller record into a CEquation. Bytes 0-3 mark the terminator, byte 4 the
 * run flag, bytes 5-9 the operand type codes, bytes 10-29 the operand words and bytes 30-45 four
 * operator words. After the raw fields are read, the last operand of an assignment becomes the
 * line's target, user and timer registers become user-register operands, a trailing IF condition
 * is rotated to the front, and operators and operands the chain does not use are cleared. Pool
 * indices and temporary positions stay raw for DecodeEquationImage to resolve against the whole
 * image.
 */
#include "equations/equationdecoder.h"

#include "common/bytes.h"
#include "common/interaction.h"
#include "dictionary/dictionary.h"
#include "equations/equationsupport.h"

#include <algorithm>

namespace corvane {

using namespace equations;

namespace {

// Reads the big-endian 32-bit word that starts `at` bytes into the record.
std::uint32_t GetU32(std::span<const std::uint8_t> in, std::size_t at) { return LoadBE<std::uint32_t>(in.subspan(at)); }

} // namespace

std::optional<CEquation> Decode(std::span<const std::uint8_t, kRecordSize> record, Interaction& ui)
{
    // An all-zero first word ends the record list; the caller stops reading records and moves on
    // to the constant block.
    if (record[0] == 0 && record[1] == 0 && record[2] == 0 && record[3] == 0)
        return std::nullopt;
    CEquation line;
    line.disabled = record[4] == 0 ? 1 : 0;

    // Operand slot i takes its type code from byte 5+i and its word from bytes 10+4i. An unknown
    // code leaves the slot empty with value 0.
    for (std::size_t i = 0; i < kOperandSlots; ++i) {
        std::uint32_t value = GetU32(record, 10 + 4 * i);
        int kind = kEmpty;
        switch (record[5 + i]) {
        case kCodeTempBool: kind = kTempBoolRef; break;
        case kCodeTempFloat: kind = kTempFloatRef; break;
        case kCodeFloatPool: kind = kFloatConstant; break;
        case kCodeBytePool: kind = kSmallInteger; break;
        case kCodeRegister: {
            kind = kDataRegister;
            // When the dictionary entry has instances, the low byte of the id is the instance
            // index. A low byte at or past instanceCount is treated like an unknown id.
            const DBEntry* entry = FindEntry(value);
            // An instance past the last one names no register either.
            if (!entry || (entry->instanceCount > 0 && (value & 0xFF) >= entry->instanceCount)) {
                ui.showMessage(kRegisterNotFound, "Corvane", MessageIcon::Warning);
                value = 0;
            } else if (entry->instanceCount > 0) {
                // The stored id counts instances from 1, so a record low byte of 2 is kept as 3.
                value += 1;
            }
            break;
        }
        default: value = 0; break;
        }
        line.kinds[i] = kind;
        line.values[i] = kind == kEmpty ? 0 : static_cast<double>(value);
    }

    // A word from 0x0119 to 0x011C is read as the opcode kNotOpcodeOffset below it, with kNotFlag
    // set on the resulting keyword index.
    for (std::size_t i = 0; i < 4; ++i) {
        std::uint32_t word = GetU32(record, 30 + 4 * i);
        int flag = 0;
        if (word >= 0x0119 && word <= 0x011C) {
            word -= kNotOpcodeOffset;
            flag = kNotFlag;
        }
        int op = 0;
        // A word that matches no keyword, or matches kNull, becomes 0, and the cut below ends the
        // operator chain there.
        for (int k = 0; k < kKeywordCount; ++k) {
            if (kKeywords[static_cast<std::size_t>(k)].opcode == word) {
                op = k == kNull ? 0 : (k | flag);
                break;
            }
        }
        line.operators[i] = op;
    }
    line.operators[4] = 0;
    // Because the cut below clears everything after the first zero operator, a leading IF or ANOP
    // word leaves the line with no operators at all.
    if (KeyIndex(line.operators[0]) == kIf || KeyIndex(line.operators[0]) == kAnop)
        line.operators[0] = 0;

    // Gives the highest slot that holds an operand, or -1 when every slot is empty.
    auto lastOperand = [&]() -> int {
        for (int i = kOperandSlots - 1; i >= 0; --i)
            if (line.kinds[static_cast<std::size_t>(i)] != kEmpty)
                return i;
        return -1;
    };

    line.target = kDigOut1;
    line.index = 0;
    // The register being stored into is the chain's last operand. Its id is split into type (top
    // byte), category, entry and offset (low byte), and that split picks the target and index.
    const auto assign = std::find_if(line.operators.begin(), line.operators.end(),
                                     [](int op) { return KeyIndex(op) == kAssign; });
    if (assign != line.operators.end()) {
        const int last = lastOperand();
        bool known = false;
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
                line.target = kTimer1 + entry;
                // Timer entries map in order: entry 0 gives kTimer1 with index 1.
                line.index = static_cast<std::int16_t>(entry + 1);
                known = true;
            } else if (id != 0 && category == 26 && type == 9 && entry == 0 && offset >= kDigOut1 &&
                       offset <= kDigOut6) {
                line.target = offset;
                line.index = static_cast<std::int16_t>(offset - 3);
                known = true;
            } else if (id != 0 && category == 27 && (type == 6 || type == 4) && entry == 0 && offset >= 1) {
                line.target = type == 6 ? kUserBool : kUserFloat;
                line.index = static_cast<std::int16_t>(offset);
                known = true;
            }
            // The destination register leaves the operand list whether or not its id matched a
            // target.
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
        // A line with no assignment keeps kNotUsed. DecodeEquationImage may later turn it into a
        // temporary when another line refers to it.
        line.target = kNotUsed;
    }

    for (std::size_t i = 0; i < kOperandSlots; ++i) {
        if (line.kinds[i] != kDataRegister || line.values[i] == 0)
            continue;
        const auto id = static_cast<std::uint32_t>(line.values[i]);
        const int type = static_cast<int>(id >> 24);
        const int category = (id >> 16) & 0xFF;
        const int entry = (id >> 8) & 0xFF;
        if (category == 27 && type != 7) {
            line.kinds[i] = kUserRegister;
            // Boolean user registers sit at 256 plus the offset and the others at 768 plus it.
            // Type 6 with offset 3 becomes 259.
            line.values[i] = (type == 6 ? 256 : 768) + (id & 0xFF);
        } else if (category == 25 && type == 7 && entry < kTimerCount) {
            // Only the eight timers; the clock-setting registers beside them stay registers.
            line.kinds[i] = kUserRegister;
            // Timer entry 0 becomes 2817.
            line.values[i] = 2816 + entry + 1;
        }
    }

    // Only the first IF in operator slots 1-3 is handled. Its condition, the last operand, moves
    // to slot 0 behind a leading IF, and the other operands and operators shift right. For
    // operators [+, IF] over a, b, c the result is IF then +, over c, a, b.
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
    // Everything after the first empty operator is cleared, including what followed the zeroed
    // assignment.
    bool cut = false;
    for (int& op : line.operators) {
        cut = cut || op == 0;
        if (cut)
            op = 0;
    }
    // A unary operator takes the operand after it, and a binary one adds an operand unless it
    // follows a unary. [+, +] uses 3 operands, [unary, +] uses 2 (f(a)+b) and [+, unary] uses 2
    // (a+f(b)).
    std::size_t used = 0;
    bool afterOperand = false;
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
