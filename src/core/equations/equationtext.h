#pragma once
// The plain-text form of an equation set, for review and version control:
// a header with the name and the "disable all" flag, then one line per
// equation line holding every stored field exactly, so that reading a
// written text gives back the same .EQB bytes.

#include "common/checked.h"
#include "equations/equationdoc.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

inline constexpr const char* kEquationTextMagic = "corvane-equations 1";

// The --help paragraph that describes the form.
extern const char* const kEquationTextHelp;

std::string EquationSetText(const CEquationDoc& doc);

// Reads a whole text into `doc` (a new document); the first bad line is
// refused with its line number, and `doc` is to be thrown away.
Checked ParseEquationSetText(std::string_view text, CEquationDoc& doc);

// TEMPBOOLn, USERBOOLn, TEMPFLOATn, USERFLOATn (n as typed, -32768 to 32767),
// DIGOUT1-6, ALARM, TIMER1-8, COMMENT or NOTUSED: the target and its index as
// the line editor sets them; none for another word.
struct TargetSpec {
    int target = 0;
    int index = 1;
};
std::optional<TargetSpec> ParseTarget(std::string_view word);

} // namespace corvane
