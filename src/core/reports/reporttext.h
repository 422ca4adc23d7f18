#pragma once
// The plain-text form of a report layout or user display, for review, editing
// and version control: the layout settings, then one line per item holding
// every stored field, so that reading a written text gives back the same
// .RPB / .DPB bytes; only an item text holding a control character, which a
// file made elsewhere may have, is written but refused when read. Texts are
// UTF-8 in the code page of the layout's character set; bytes that have no
// character there are written as \xHH.

#include "common/checked.h"

#include <string>
#include <string_view>

namespace corvane {

class CReport;

inline constexpr const char* kReportTextMagic = "corvane-report 1";
inline constexpr const char* kDisplayTextMagic = "corvane-display 1";

// The --help paragraph that describes the form.
extern const char* const kReportTextHelp;

std::string ReportText(const CReport& doc);

// Reads a whole text into `doc` (a report or a display, which the text's
// first line must name); the first bad line is refused with its line number,
// and `doc` is to be thrown away then.
Checked ParseReportText(std::string_view text, CReport& doc);

} // namespace corvane
