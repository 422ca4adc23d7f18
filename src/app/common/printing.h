#pragma once
// The printing path every document takes: the application's one shared
// printer and its page setup, the print dialog, direct printing and the print
// preview; and the fixed-pitch listing font with the rows a designer document
// prints in it.

#include <QString>

#include <cstddef>
#include <functional>

class QFont;
class QFontMetrics;
class QPainter;
class QPrinter;
class QWidget;

namespace corvane::app {

enum class PrintAction { Dialog, Direct, Preview };

// The application's printer: page setup, the printer last chosen in a print
// dialog and its options carry over from one print to the next.
QPrinter& SharedPrinter();

// Draws a document's pages on a printer that is set up; false when the
// printer could not be opened.
using PagePainter = std::function<bool(QPrinter& printer, bool selectionOnly)>;

// The printing path of every document: the print dialog (offering the
// selection when there is one), direct to the shared or the named printer
// (".pdf": that file), or the preview. False when nothing was printed.
bool PrintPages(QWidget* parent, PrintAction action, const QString& printerName, bool hasSelection,
                const PagePainter& paint);

// "P&rint Setup...": the page setup of the shared printer.
void PrintSetup(QWidget* parent);

// The fixed-pitch font the listing is printed in, so its columns line up.
QFont ListingFont();

// Draws row `row` of a printed list with its baseline at `baseline`.
using RowPainter =
    std::function<void(QPainter& painter, const QFontMetrics& metrics, std::size_t row, int baseline)>;

// A designer document's printed list in the listing font: `heading` on the
// first line, then from four lines down one row a line; a new page once the
// position passes line 55. False when the printer could not be opened or
// could not begin a page.
bool PaintListRows(QPrinter& printer, const QString& heading, std::size_t rows, const RowPainter& drawRow);

} // namespace corvane::app
