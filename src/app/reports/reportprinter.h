#pragma once
// Printing a report or display layout: the sample line the print command
// puts on paper, and the whole laid-out sheet the print preview and a PDF
// show, every item's text in its cell in a fixed-pitch font.

#include <string>

class QPrinter;

namespace corvane {
struct ReportSheet;
}

namespace corvane::app {

// The sample line ("%s Sample - Printed %s ") at the top of one page.
bool PaintSampleLine(QPrinter& printer, const std::string& line);

// The heading, then each page of the sheet as a framed block of cells,
// scaled down where its columns or lines would not fit the paper. A display
// is drawn as its green screen, reverse-video texts exchanging the colours.
// `charSet` names the code page of the texts. False when the printer could
// not be opened.
bool PaintReportSheet(QPrinter& printer, const ReportSheet& sheet, int charSet);

} // namespace corvane::app
