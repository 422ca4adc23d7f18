#pragma once
// What the layout designers carry between views and programs, and the small
// rules of their edits: the clipboard entry "CorvaneReportEntry" (every saved
// field of one item, a display item's font and attribute included), plain
// text from other programs, the item type an edited item is stored with, and
// the status-bar position text.

#include "reports/reportitem.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

inline constexpr const char* kReportEntryFormat = "CorvaneReportEntry";

// The item's saved fields behind a small tag that names its kind.
std::vector<std::uint8_t> EncodeReportEntry(const ReportItem& item);
// A ReportItem or a DisplayItem as it was copied; null for bytes that are not
// a whole entry.
std::unique_ptr<ReportItem> DecodeReportEntry(std::span<const std::uint8_t> bytes);

// The text of a user-text item made from pasted or dropped plain text: every
// control character (CR, LF, TAB, ...) a blank, at most the 23 characters an
// item keeps.
std::string PlainTextItemText(std::string_view text);

// DataValue on a register with option texts is kept as DataValueText; every
// other type as it is.
ItemType StoredItemType(const ReportItem& item);

// The reference register as the advanced dialog names it: "<none>", or the
// description followed by "(%d)" with the offset for an entry with instances.
std::string ReferenceRegisterName(const ReportItem& item);

// "Line: %3.3d  Col: %3.3d" with a 0-based line and column shown 1-based.
std::string ItemPositionText(int line, int column);

// "{Line %d, Col %d}" of the page menu, 1-based from 0-based.
std::string PageCellText(int line, int column);

} // namespace corvane
