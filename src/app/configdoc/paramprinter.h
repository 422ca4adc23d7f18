#pragma once
// Printing the parameter listing of a configuration document: through the
// print dialog, directly, or in a print preview (common/printing.h).

#include "common/printing.h"

#include <QDateTime>
#include <QString>

class QPrinter;
class QWidget;

namespace corvane {
class CCorvaneDoc;
class Settings;
} // namespace corvane

namespace corvane::app {

// Prints the listing. Dialog asks first (the whole listing or the selection, no
// page numbers); Direct prints at once to the shared printer, or to the printer
// named (a name ending in ".pdf" writes that PDF file); Preview shows the pages
// in a preview window that can print them. False when nothing was printed:
// cancelled, an unknown printer name, or the printer could not be opened (for
// Preview: the pages could not be drawn).
bool PrintListing(QWidget* parent, CCorvaneDoc& doc, const Settings& settings, PrintAction action,
                  const QString& printerName = {});

// Draws the listing on a printer that is set up already; with selectionOnly the
// sections of the document's current directory only. False when the printer
// could not be opened.
bool PaintListing(QPrinter& printer, const CCorvaneDoc& doc, const Settings& settings, bool selectionOnly,
                  const QDateTime& when = QDateTime::currentDateTime());

} // namespace corvane::app
