#pragma once
// A report or display laid out as it will look: pages of character cells
// with every item's text (its sample, or the user's text) at its line and
// column, and the sample line printed above. The designer's print preview and
// `report preview` draw this; neither places an item itself.

#include <QDateTime>

#include <string>
#include <vector>

namespace corvane {

class CReport;

struct SheetText {
    int line = 0;   // within its page, 0-based
    int column = 0; // 0-based
    std::string text;
    int font = 1;         // display font (1 for report items)
    bool reverse = false; // display reverse video
    bool operator==(const SheetText&) const = default;
};

struct SheetPage {
    std::vector<SheetText> texts; // in line-then-column order
};

struct ReportSheet {
    std::string heading; // "%s Sample - Printed %s "
    int columns = 0;
    int linesPerPage = 0;
    bool display = false;
    std::vector<SheetPage> pages; // always the document's page count, at least one
};

// "%s Sample - Printed %s " with the title and "%B %d, %Y %H:%M" (English months).
std::string ReportSampleLine(const std::string& windowTitle, const QDateTime& when);

// Texts that would run past the last column are cut there; a form-feed or
// other control character shows as a blank.
ReportSheet LayOutReport(const CReport& doc, const std::string& windowTitle, const QDateTime& when);

} // namespace corvane
