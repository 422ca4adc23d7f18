#pragma once
// The report document (a transaction or prove report layout) and the user
// display document derived from it: page geometry, options and the items kept
// in line-then-column order. Their .RPB / .DPB files are in reportfile.h,
// their TRANSRPT.CFG, PROVERPT.CFG and USERDISP.CFG images in reportimage.h,
// and reading and dumping them in reporttransfer.h.

#include "common/outcome.h"
#include "common/fileresult.h"
#include "reports/reportitem.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class Interaction;
class Progress;

inline constexpr std::size_t kReportTitleField = 43;
inline constexpr std::size_t kReportTitleMax = kReportTitleField - 1;
inline constexpr const char* kNewReportTitle = "New Report";
inline constexpr const char* kNewDisplayTitle = "New Display";
inline constexpr const char* kReportCrcMessage = "CRC of returned report does not match expected value.";
inline constexpr const char* kDisplayCrcMessage = "CRC of returned display does not match expected value.";
inline constexpr const char* kPasteOverItemMessage =
    "Cannot paste over existing item- there is already an item at view origin (top-left).";

// The designer's character sets: "Default (Latin)", "PC-866 (Cyrillic)".
inline constexpr int kOfferedCharSets = 2;
std::string_view CharSetName(int charSet);

enum class ReportDestination : int { Transaction = 0, Prove = 1, Display = 2 };
inline constexpr int kReportDestinationChoices = 2;
// The "Select Report Type" texts of Transaction and Prove.
std::string_view ReportDestinationText(ReportDestination destination);

// Page geometry a document accepts; the setters ignore values beyond these
// and a file holding such values is not a report of ours. Every line of the
// extent fits the image's 16-bit line field.
inline constexpr int kMaxPageColumns = 999;
inline constexpr int kMaxPageLines = 999;
inline constexpr int kMaxReportPages = 60;

struct PageSizePreset {
    const char* text;
    int columns;
    int lines;
};
// "Default (80 columns x ~60 lines per page)", "Wide (132 ...)"; "Custom:" follows them.
std::span<const PageSizePreset> PageSizePresets();
inline constexpr const char* kCustomPageSizeText = "Custom:";

class CReport {
public:
    CReport();
    virtual ~CReport() = default;
    CReport(const CReport&) = delete;
    CReport& operator=(const CReport&) = delete;

    virtual bool isDisplay() const { return false; }
    // A fresh item of this document's kind (ReportItem or DisplayItem), a
    // user text at the cell; a copy of `item` in this document's kind.
    virtual std::unique_ptr<ReportItem> makeItem(int line, int column, std::string text) const;
    virtual std::unique_ptr<ReportItem> adoptItem(const ReportItem& item) const;

    // The new-document defaults ("New Report", character set 0, form feed on).
    virtual void onNewDocument();

    std::string title;
    std::int32_t charSet = 0;
    std::int32_t endWithFormFeed = 1;

    int columns() const { return columns_; }
    int linesPerPage() const { return linesPerPage_; }
    int pages() const { return pages_; }
    // Lines of the whole layout: lines per page times pages.
    int extentLines() const { return linesPerPage_ * pages_; }

    // Setters that ignore values not greater than 0 (the character set takes
    // 0) and return the value now in force.
    int setPageSize(int columns, int lines);
    int setPages(int pages);
    int setCharSet(int charSet);
    void setTitle(std::string text); // keeps at most 42 characters

    // ---- Items, in line-then-column order; an item at the same cell as
    // another goes after it.
    const std::vector<std::unique_ptr<ReportItem>>& items() const { return items_; }
    int itemCount() const { return static_cast<int>(items_.size()); }
    // Inserts in order (taking it out first when it is already in); returns it.
    ReportItem* addItem(std::unique_ptr<ReportItem> item);
    // Moves an item of this document to its place after its line or column changed.
    void reorder(ReportItem* item);
    // Takes the item out; the caller owns it then. Null when it is not here.
    std::unique_ptr<ReportItem> removeItem(const ReportItem* item);
    ReportItem* findItem(int line, int column) const;
    int indexOf(const ReportItem* item) const;
    void clearItems();

    bool isModified() const { return modified_; }
    void setModified(bool modified = true) { modified_ = modified; }

    // Name of the temporary file of the read in progress.
    std::string temporaryFile;

private:
    std::vector<std::unique_ptr<ReportItem>> items_;
    int columns_ = 80;
    int linesPerPage_ = 60;
    int pages_ = 1;
    bool modified_ = false;
};

class CDisplay : public CReport {
public:
    CDisplay();
    bool isDisplay() const override { return true; }
    std::unique_ptr<ReportItem> makeItem(int line, int column, std::string text) const override;
    std::unique_ptr<ReportItem> adoptItem(const ReportItem& item) const override;
    void onNewDocument() override;
};

// A typed item text (UTF-8) as the bytes an item keeps: one a character, in
// the code page of the document's character set (0 Latin: 852, 1 Cyrillic:
// 866; common/codepage.h). A character the code page lacks is refused
// by name.
[[nodiscard]] CheckedWith<std::string> ItemTextBytes(const CReport& doc, std::string_view utf8);
// An item's text bytes as UTF-8, for listings.
[[nodiscard]] std::string ItemTextUtf8(const CReport& doc, std::string_view bytes);

// A user text's bytes as the controller file gets them: refused, by name,
// when they hold a control character (common/controltext.h).
[[nodiscard]] Checked CheckItemText(std::string_view bytes);

// The item dialog's checks when `edited` (an item of `doc`, or a new one not
// yet in it) is to be placed at the 1-based `line` and `column`, in order:
// a user text's CheckItemText, ranges ("Enter an integer between %d and
// %d."), occupied cell, print format, then validateAdvanced. The first that
// fails refuses.
Checked CheckItemPlacement(const CReport& doc, const ReportItem& edited, int line, int column);

// ---- The right edge. A report line and the controller's screen end at the
// document's last column; what an item's text puts past it does not show.
// On a display the screen's columns are 6 pixels apart and a character is as
// wide as its font's: 6 in "System Font (6x8) ", 8 in "Medium Font (8x10)";
// "Big Digits (18 pt)" states no width and counts as 6, so what it is said
// to run past is the least it does.

// How many columns `item`, at the 0-based `column`, runs past the last one; 0 when it fits.
int ColumnsPastEdge(const CReport& doc, const ReportItem& item, int column);
// "The text runs 3 columns past the screen's edge (21 columns)." ("page's"
// for a report); empty when it fits.
std::string PastEdgeWarning(const CReport& doc, const ReportItem& item, int column);


} // namespace corvane
