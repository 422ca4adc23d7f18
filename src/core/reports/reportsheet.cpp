/*
 * Lays a report or display document out as pages of character cells for a preview to draw.
 * LayOutReport raises the document's columns, lines per page and page count to at least one. It
 * places each item on the page its absolute line falls on, with the line made page-relative. It
 * cuts the item's text at the right edge, blanks control bytes, and then orders each page
 * line-then-column. ReportSampleLine builds the heading set above the sheet.
 */
#include "reports/reportsheet.h"

#include "configdoc/listingpages.h"
#include "reports/report.h"
#include "reports/reportitem.h"

#include <algorithm>

namespace corvane {

std::string ReportSampleLine(const std::string& windowTitle, const QDateTime& when)
{
    return windowTitle + " Sample - Printed " + ListingDateText(when) + " ";
}

ReportSheet LayOutReport(const CReport& doc, const std::string& windowTitle, const QDateTime& when)
{
    ReportSheet sheet;
    sheet.heading = ReportSampleLine(windowTitle, when);
    // Raising these to at least 1 keeps the division and modulo by linesPerPage below from
    // dividing by zero.
    sheet.columns = std::max(doc.columns(), 1);
    sheet.linesPerPage = std::max(doc.linesPerPage(), 1);
    sheet.display = doc.isDisplay();
    sheet.pages.resize(static_cast<std::size_t>(std::max(doc.pages(), 1)));

    const int lines = sheet.linesPerPage * static_cast<int>(sheet.pages.size());
    for (const auto& item : doc.items()) {
        // An item off the page (a damaged file's) has no cell to sit in.
        if (item->line < 0 || item->line >= lines || item->column < 0 || item->column >= sheet.columns)
            continue;
        SheetText text;
        text.line = item->line % sheet.linesPerPage;
        text.column = item->column;
        // This is the room left from the item's column to the last one: with 80 columns, an item
        // at column 75 keeps at most 5 bytes.
        const std::size_t room = static_cast<std::size_t>(sheet.columns - item->column);
        text.text = item->text.substr(0, room);
        for (char& c : text.text) {
            const auto byte = static_cast<unsigned char>(c);
            // Only bytes below 0x20 and DEL are blanked; bytes 0x80 and up are kept as they are.
            if (byte < 0x20 || byte == 0x7F)
                c = ' ';
        }
        if (item->isDisplayItem()) {
            const auto& shown = static_cast<const DisplayItem&>(*item);
            text.font = shown.font;
            text.reverse = shown.reverseVideo();
        }
        sheet.pages[static_cast<std::size_t>(item->line / sheet.linesPerPage)].texts.push_back(std::move(text));
    }
    for (SheetPage& page : sheet.pages)
        std::stable_sort(page.texts.begin(), page.texts.end(), [](const SheetText& a, const SheetText& b) {
            return a.line != b.line ? a.line < b.line : a.column < b.column;
        });
    return sheet;
}

} // namespace corvane
