/*
 * Puts every document's printing through one path. A single high-resolution printer is made on
 * first use and kept until the application is torn down, so page setup and the last chosen printer
 * carry over between prints. PrintPages picks between the print dialog, a direct print and the
 * preview, then hands a prepared printer to the document's painter. PaintListRows lays out
 * fixed-pitch rows and breaks pages for list-style documents.
 */
#include "common/printing.h"

#include "common/fixedfont.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace corvane::app {

namespace {

// Made by SharedPrinter and deleted by DeleteSharedPrinter when the application shuts down.
QPrinter* sharedPrinter = nullptr;

void DeleteSharedPrinter()
{
    delete sharedPrinter;
    sharedPrinter = nullptr;
}

bool RunPrintDialog(QWidget* parent, QPrinter& printer, bool hasSelection)
{
    QPrintDialog dialog(&printer, parent);
    QAbstractPrintDialog::PrintDialogOptions options =
        QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize;
    if (hasSelection)
        options |= QAbstractPrintDialog::PrintSelection;
    dialog.setOptions(options);
    // Starting at AllPages keeps a Selection picked last time from carrying over; the dialog then
    // stores the user's choice.
    printer.setPrintRange(QPrinter::AllPages);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

QPrinter& SharedPrinter()
{
    if (!sharedPrinter) {
        sharedPrinter = new QPrinter(QPrinter::HighResolution);
        // Post routines run when QCoreApplication is destroyed, so the printer goes away with the
        // application.
        qAddPostRoutine(DeleteSharedPrinter);
    }
    return *sharedPrinter;
}

QFont ListingFont()
{
    return FixedPitchFont(10);
}

bool PaintListRows(QPrinter& printer, const QString& heading, std::size_t rows, const RowPainter& drawRow)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setFont(ListingFont());
    const QFontMetrics metrics(painter.font(), &printer);
    painter.drawText(0, metrics.ascent(), heading);
    int line = 4;
    for (std::size_t row = 0; row < rows; ++row) {
        if (line > 55) {
            if (!printer.newPage())
                return false;
            line = 0;
        }
        drawRow(painter, metrics, row, line * metrics.height() + metrics.ascent());
        ++line;
    }
    return painter.end();
}

bool PrintPages(QWidget* parent, PrintAction action, const QString& printerName, bool hasSelection,
                const PagePainter& paint)
{
    QPrinter& shared = SharedPrinter();
    switch (action) {
    case PrintAction::Dialog:
        if (!RunPrintDialog(parent, shared, hasSelection))
            return false;
        // Only the selection is printed when the user chose Selection in the dialog.
        return paint(shared, shared.printRange() == QPrinter::Selection);
    case PrintAction::Direct: {
        // With no name, it prints to whichever printer the shared one last held.
        if (printerName.isEmpty()) {
            shared.setPrintRange(QPrinter::AllPages);
            return paint(shared, false);
        }
        QPrinter named(QPrinter::HighResolution);
        // The named printer copies the shared page layout, so Print Setup still applies.
        named.setPageLayout(shared.pageLayout());
        // A name such as "OUT.PDF" is taken as an output file, whatever its case.
        if (printerName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
            named.setOutputFormat(QPrinter::PdfFormat);
            named.setOutputFileName(printerName);
        } else if (QPrinterInfo::printerInfo(printerName).isNull()) {
            return false;
        } else {
            named.setPrinterName(printerName);
        }
        return paint(named, false);
    }
    case PrintAction::Preview: {
        shared.setPrintRange(QPrinter::AllPages);
        QPrintPreviewDialog preview(&shared, parent);
        // Each paint request overwrites this, so the result of the last one is returned; if no
        // paint was requested it stays true.
        bool painted = true;
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* printer) {
            painted = paint(*printer, printer->printRange() == QPrinter::Selection);
        });
        preview.exec();
        return painted;
    }
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

void PrintSetup(QWidget* parent)
{
    // Changes are made on the shared printer, so later prints use them.
    QPageSetupDialog dialog(&SharedPrinter(), parent);
    dialog.exec();
}

} // namespace corvane::app
