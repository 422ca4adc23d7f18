/*
 * Paints report and display layouts on a QPrinter in the listing font, measured at the printer's
 * resolution. PaintSampleLine draws one line at the top of a single page. PaintReportSheet draws a
 * heading, then for each sheet page a dotted frame with every text in its line and column cell.
 * DrawSheetText sets the colours and font for one text. Both functions return false when the
 * painter cannot begin on the printer; otherwise they return QPainter::end's result.
 */
#include "reports/reportprinter.h"

#include "common/printing.h"
#include "configdoc/configview.h"
#include "reports/displayview.h"
#include "reports/reportsheet.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace corvane::app {

bool PaintSampleLine(QPrinter& printer, const std::string& line)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setFont(ListingFont());
    // The baseline goes at the font's ascent, so the top of the text meets the top of the page.
    painter.drawText(0, painter.fontMetrics().ascent(), QString::fromStdString(line));
    return painter.end();
}

namespace {

void DrawSheetText(QPainter& painter, const SheetText& text, const QString& shown, const QRectF& cell,
                   double ascent, bool display)
{
    // The incoming font is restored at the end, so bold or scaling never carries over to the next
    // text.
    const QFont plain = painter.font();
    QFont font = plain;
    // On a display, every font except 1 is drawn bold.
    if (display && text.font != 1)
        font.setBold(true);
    painter.setFont(font);
    // The box is as wide as the text: 5 characters in 10-unit cells give a box 50 wide and one
    // cell high.
    const QRectF box(cell.topLeft(), QSizeF(cell.width() * shown.size(), cell.height()));
    if (display) {
        // Reverse video swaps fill and pen: text colour on the background, screen colour for the
        // glyphs.
        painter.fillRect(box, text.reverse ? kDisplayTextColor : kDisplayScreenColor);
        painter.setPen(text.reverse ? kDisplayScreenColor : kDisplayTextColor);
    } else {
        painter.setPen(Qt::black);
    }
    if (display && text.font == 0) {
        // Big digits stand twice as high, on the line's baseline.
        painter.save();
        painter.translate(box.left(), box.top() + ascent);
        painter.scale(1.0, 2.0);
        // With ascent 8 and a cell 10 high, y is (8 − 10) / 2 = −1 in the doubled space, so the
        // baseline falls 8 − 2 = 6 below the box top.
        painter.drawText(QPointF(0, (ascent - cell.height()) / 2.0), shown);
        painter.restore();
    } else {
        painter.drawText(QPointF(box.left(), box.top() + ascent), shown);
    }
    painter.setFont(plain);
}

} // namespace

bool PaintReportSheet(QPrinter& printer, const ReportSheet& sheet, int charSet)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    QFont font = ListingFont();
    painter.setFont(font);
    const QFontMetricsF metrics(font, &printer);
    // The 'M' advance and the line height are at least 1, so an empty or odd font still gives a
    // usable grid.
    const double cellWidth = std::max(1.0, metrics.horizontalAdvance(QLatin1Char('M')));
    const double lineHeight = std::max(1.0, metrics.height());
    const double ascent = metrics.ascent();
    // At least one column and one line, so an empty sheet still gets a frame.
    const int columns = std::max(1, sheet.columns);
    const int lines = std::max(1, sheet.linesPerPage);

    // The heading takes two lines above the page.
    const QRectF paper = printer.pageLayout().paintRectPixels(printer.resolution());
    // The extra 2 leaves room for the frame drawn one unit outside the page on each side.
    const double needWidth = columns * cellWidth + 2;
    // Two heading lines are added to the page's own lines.
    const double needHeight = (lines + 2) * lineHeight + 2;
    // A report shrinks to fit the paper; the small display screen is drawn
    // larger, up to three times, so that its texts can be read.
    const double fit = std::min(paper.width() / needWidth, paper.height() / needHeight);
    // A report is never enlarged (at most 1.0); a display may grow up to 3.0 but still no larger
    // than fit.
    const double scale = std::min(sheet.display ? 3.0 : 1.0, fit);
    // The heading is shrunk with the page but never enlarged.
    const double headingScale = std::min(1.0, fit);
    const QString heading = QString::fromStdString(sheet.heading);

    // A sheet with no pages still prints one page, with its heading and an empty frame.
    for (std::size_t p = 0; p < std::max<std::size_t>(1, sheet.pages.size()); ++p) {
        if (p > 0 && !printer.newPage())
            return false;
        painter.save();
        painter.scale(headingScale, headingScale);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(0, ascent), heading);
        painter.restore();
        painter.save();
        // The page block starts two heading lines down, measured at the heading's scale.
        painter.translate(0, 2 * lineHeight * headingScale);
        painter.scale(scale, scale);
        const QRectF page(0, 0, columns * cellWidth, lines * lineHeight);
        if (sheet.display)
            painter.fillRect(page, kDisplayScreenColor);
        // A pen width of 0 is cosmetic, so the frame stays one device pixel wide at any scale.
        painter.setPen(QPen(Qt::gray, 0, Qt::DotLine));
        painter.drawRect(page.adjusted(-1, -1, 1, 1));
        if (p < sheet.pages.size()) {
            for (const SheetText& text : sheet.pages[p].texts) {
                // Texts are stored in the controller code page and converted to UTF-8 for drawing.
                const QString shown = QString::fromStdString(ControllerTextToUtf8(text.text, charSet));
                const QRectF cell(page.left() + text.column * cellWidth, page.top() + text.line * lineHeight,
                                  cellWidth, lineHeight);
                DrawSheetText(painter, text, shown, cell, ascent, sheet.display);
            }
        }
        painter.restore();
    }
    return painter.end();
}

} // namespace corvane::app
