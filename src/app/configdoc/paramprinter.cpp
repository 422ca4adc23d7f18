#include "configdoc/paramprinter.h"

#include "configdoc/corvanedoc.h"
#include "configdoc/listingpages.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

namespace corvane::app {

namespace {

QString LineText(const ListingLine& line)
{
    // The header carries a file name (UTF-8); the listing's own lines are controller
    // bytes, one character each so that the columns stay in place.
    return line.kind == ListingLine::Kind::Header ? QString::fromStdString(line.text)
                                                  : QString::fromLatin1(line.text.data(), qsizetype(line.text.size()));
}

// The selection range makes sense only while a directory is shown.
bool HasSelection(const CCorvaneDoc& doc) { return doc.currentDirectory() >= 0; }

} // namespace

bool PaintListing(QPrinter& printer, const CCorvaneDoc& doc, const Settings& settings, bool selectionOnly,
                  const QDateTime& when)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setFont(ListingFont());
    const QFontMetrics metrics = painter.fontMetrics();
    const int h = std::max(1, metrics.height());

    ListingLayout layout;
    layout.linesPerPage = printer.height() / h;
    if (selectionOnly && HasSelection(doc))
        layout.selection = doc.currentDirectory();
    layout.options = ListingOptionsFrom(settings);
    layout.header = ListingPageHeader(doc, when);

    const auto pages = ListingPages(doc, layout);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (p > 0)
            printer.newPage();
        for (const ListingLine& line : pages[p])
            painter.drawText(0, line.y * h + metrics.ascent(), LineText(line));
    }
    return painter.end();
}

bool PrintListing(QWidget* parent, CCorvaneDoc& doc, const Settings& settings, PrintAction action,
                  const QString& printerName)
{
    return PrintPages(parent, action, printerName, HasSelection(doc), [&](QPrinter& printer, bool selectionOnly) {
        return PaintListing(printer, doc, settings, selectionOnly);
    });
}

} // namespace corvane::app
