/*
 * Implements the report and display documents: the names and preset texts the dialogs list,
 * conversion of item text between UTF-8 and the document's code page, geometry setters that ignore
 * out-of-range values, and the item list kept sorted by line, then column. CDisplay overrides the
 * item factory, the kind conversion and the new-document defaults, so addItem can turn an item of
 * the other kind into this document's kind before inserting it. The placement check and the edge
 * measure both read the sorted list and the geometry; the check takes a 1-based line and column,
 * the edge measure a 0-based column.
 */
#include "reports/report.h"

#include "common/cformat.h"
#include "common/codepage.h"
#include "common/controltext.h"

#include <algorithm>
#include <array>

namespace corvane {

// ---- Names.

std::string_view CharSetName(int charSet)
{
    // Only sets 0 and 1 have names; any other value gives an empty view, which the content listing
    // takes as "no name".
    switch (charSet) {
    case 0: return "Default (Latin)";
    case 1: return "PC-866 (Cyrillic)";
    default: return {};
    }
}

std::string_view ReportDestinationText(ReportDestination destination)
{
    switch (destination) {
    case ReportDestination::Transaction:
        return "Transaction Report - printed at the end of a transaction (or a reprint is requested)";
    case ReportDestination::Prove: return "Prove Report (used only when proving - includes old/new meter factors)";
    // Display has no selection text and gives an empty view.
    case ReportDestination::Display: return {};
    }
    // A value outside the enum also gives an empty view.
    return {};
}

std::span<const PageSizePreset> PageSizePresets()
{
    // Static storage keeps the returned span valid for the whole program.
    static constexpr std::array<PageSizePreset, 2> kPresets{{
        {"Default (80 columns x ~60 lines per page)", 80, 60},
        {"Wide (132 columns x ~60 lines per page)", 132, 60},
    }};
    return kPresets;
}

// ---- Item texts.

CheckedWith<std::string> ItemTextBytes(const CReport& doc, std::string_view utf8)
{
    // The label names the document's set in the converter's refusal message, which is passed on
    // unchanged when conversion does not complete.
    auto bytes = CodePage::ForCharacterSet(doc.charSet)
                     .fromUtf8(utf8, doc.isDisplay() ? "the display's character set" : "the report's character set");
    if (!bytes.completed())
        return CheckedWith<std::string>::refuse(std::move(bytes.outcome.message));
    return CheckedWith<std::string>::accept(std::move(bytes.value));
}

std::string ItemTextUtf8(const CReport& doc, std::string_view bytes)
{
    return CodePage::ForCharacterSet(doc.charSet).toUtf8(bytes);
}

Checked CheckItemText(std::string_view bytes) { return CheckNoControlCharacter(bytes, "The item text"); }

// ---- Document.

CReport::CReport() { title = kNewReportTitle; }

std::unique_ptr<ReportItem> CReport::makeItem(int line, int column, std::string text) const
{
    return std::make_unique<ReportItem>(line, column, std::move(text));
}

std::unique_ptr<ReportItem> CReport::adoptItem(const ReportItem& item) const
{
    // A display item brought onto a report keeps only the report fields.
    return std::make_unique<ReportItem>(static_cast<const ReportItem&>(item));
}

void CReport::onNewDocument()
{
    title = kNewReportTitle;
    charSet = 0;
    endWithFormFeed = 1;
}

// Each dimension is checked on its own, so setPageSize(0, 40) keeps the columns and still sets 40
// lines; only the columns come back.
int CReport::setPageSize(int columns, int lines)
{
    if (columns > 0 && columns <= kMaxPageColumns)
        columns_ = columns;
    if (lines > 0 && lines <= kMaxPageLines)
        linesPerPage_ = lines;
    return columns_;
}

int CReport::setPages(int pages)
{
    if (pages > 0 && pages <= kMaxReportPages)
        pages_ = pages;
    return pages_;
}

int CReport::setCharSet(int set)
{
    // Negative sets are ignored; any non-negative number is kept, including one with no name.
    if (set >= 0)
        charSet = set;
    return charSet;
}

void CReport::setTitle(std::string text)
{
    // find gives npos when there is no NUL, so the cut is at most kReportTitleMax (42) characters;
    // "AB\0CD" keeps "AB".
    text = text.substr(0, std::min(text.find('\0'), kReportTitleMax));
    title = std::move(text);
}

ReportItem* CReport::addItem(std::unique_ptr<ReportItem> item)
{
    if (!item)
        return nullptr;
    // An item of the other kind is replaced by a converted copy, and the object the caller passed
    // is destroyed with the old pointer.
    if (item->isDisplayItem() != isDisplay())
        item = adoptItem(*item);
    const auto same = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == item.get(); });
    // When this exact object is already stored, its stored owner releases it rather than deleting
    // it, so the object lives on in item and is inserted once.
    if (same != items_.end()) {
        (void)same->release();
        items_.erase(same);
    }
    // Before the first item further on the page: after any at the same cell.
    const auto place = std::upper_bound(items_.begin(), items_.end(), item, [](const auto& a, const auto& b) {
        return a->line < b->line || (a->line == b->line && a->column < b->column);
    });
    // With items at (2,5), (2,5), (3,0), a new item at (2,5) lands between the second (2,5) and
    // (3,0).
    return items_.insert(place, std::move(item))->get();
}

void CReport::reorder(ReportItem* item)
{
    // Taking it out and adding it back puts the item where its changed line and column now sort;
    // an item not in this document is left alone.
    if (auto taken = removeItem(item))
        addItem(std::move(taken));
}

std::unique_ptr<ReportItem> CReport::removeItem(const ReportItem* item)
{
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == item; });
    if (found == items_.end())
        return nullptr;
    // Ownership passes to the caller; erasing only drops the emptied slot.
    std::unique_ptr<ReportItem> taken = std::move(*found);
    items_.erase(found);
    return taken;
}

ReportItem* CReport::findItem(int line, int column) const
{
    for (const auto& item : items_) {
        // The list is sorted by line, so the scan stops at the first later line; with several
        // items at one cell the first stored is returned.
        if (item->line > line)
            break;
        if (item->line == line && item->column == column)
            return item.get();
    }
    return nullptr;
}

int CReport::indexOf(const ReportItem* item) const
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item)
            return static_cast<int>(i);
    // -1 when the pointer is not stored here.
    return -1;
}

void CReport::clearItems() { items_.clear(); }

CDisplay::CDisplay()
{
    // A display starts at 21 columns by 8 lines; the page count stays 1 from the base.
    setPageSize(21, 8);
    title = kNewDisplayTitle;
}

std::unique_ptr<ReportItem> CDisplay::makeItem(int line, int column, std::string text) const
{
    return std::make_unique<DisplayItem>(line, column, std::move(text));
}

std::unique_ptr<ReportItem> CDisplay::adoptItem(const ReportItem& item) const
{
    if (const auto* display = dynamic_cast<const DisplayItem*>(&item))
        return std::make_unique<DisplayItem>(*display);
    return std::make_unique<DisplayItem>(item);
}

void CDisplay::onNewDocument()
{
    // The base resets character set and form feed; only the title differs for a display.
    CReport::onNewDocument();
    title = kNewDisplayTitle;
}

// ---- Item checks.

Checked CheckItemPlacement(const CReport& doc, const ReportItem& edited, int line, int column)
{
    // Only user texts are checked for control characters here.
    if (edited.itemType == ItemType::UserText)
        if (Checked text = CheckItemText(edited.text); !text.ok())
            return text;
    // The line range covers every page: 60 lines on 2 pages accept 1 to 120.
    if (line < 1 || line > doc.extentLines())
        return Checked::refuse(CFormat("Enter an integer between %d and %d.", 1, doc.extentLines()));
    if (column < 1 || column > doc.columns())
        return Checked::refuse(CFormat("Enter an integer between %d and %d.", 1, doc.columns()));
    for (const auto& item : doc.items()) {
        if (item->line > line - 1)
            break;
        if (item.get() != &edited && item->line == line - 1 && item->column == column - 1)
            return Checked::refuse(kOccupiedCellMessage);
    }
    // The format is checked only once the cell is known to be free.
    if (const FormatCheck check = edited.checkFormat(); check != FormatCheck::Ok)
        return Checked::refuse(InvalidFormatMessage(check));
    return edited.validateAdvanced();
}

namespace {

constexpr int kScreenColumnPixels = 6;

// A display character's width in screen pixels, by font.
int CharacterPixels(const ReportItem& item)
{
    // Only font 2 of a display item is 8 pixels wide; every other font, and every report item,
    // counts 6.
    if (item.isDisplayItem() && static_cast<const DisplayItem&>(item).font == 2)
        return 8;
    return kScreenColumnPixels;
}

} // namespace

int ColumnsPastEdge(const CReport& doc, const ReportItem& item, int column)
{
    // long long keeps column times pixels and the text length from overflowing int.
    const long long characters = static_cast<long long>(item.text.size());
    long long end = 0; // in columns, rounded up
    if (doc.isDisplay()) {
        const long long pixels = static_cast<long long>(column) * kScreenColumnPixels + characters * CharacterPixels(item);
        // Rounds up: column 15 with five characters in font 2 gives 90 + 40 = 130 pixels, (130 +
        // 5) / 6 = 22 columns, one past a 21-column screen.
        end = (pixels + kScreenColumnPixels - 1) / kScreenColumnPixels;
    } else {
        // On a report each character takes one column: column 78 with 5 characters ends at 83, 3
        // past an 80-column page.
        end = column + characters;
    }
    const long long past = end - doc.columns();
    // Text that ends inside the page gives 0, never a negative count.
    return past > 0 ? static_cast<int>(past) : 0;
}

std::string PastEdgeWarning(const CReport& doc, const ReportItem& item, int column)
{
    const int past = ColumnsPastEdge(doc, item, column);
    // An empty string tells the caller the text fits.
    if (past == 0)
        return {};
    return CFormat("The text runs %d column%s past the %s's edge (%d columns).", past, past == 1 ? "" : "s",
                   doc.isDisplay() ? "screen" : "page", doc.columns());
}

} // namespace corvane
