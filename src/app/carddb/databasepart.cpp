/*
 * Hosts the card database as a designer document: it owns the CDatabase, lazily builds a
 * CDatabaseView over it, and mirrors the view's position and size texts into the frame's status
 * panes. Each change the view reports goes through changed(), which refreshes those panes and then
 * tells the host. New, load, adopt and import each refresh the view's rows and then pick a row,
 * the blank row after the last card for new, load and adopt. Printing snapshots the records and
 * lays out four fields per card in fixed character columns.
 */
#include "carddb/databasepart.h"

#include "carddb/cardimport.h"
#include "carddb/cardtransfer.h"
#include "carddb/databaseview.h"
#include "common/atomicfile.h"
#include "common/cformat.h"
#include "common/documentwindow.h"
#include "common/helptopics.h"
#include "common/interaction.h"
#include "common/printing.h"
#include "common/shownlist.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QTimer>

#include <cstdio>

namespace corvane::app {

namespace {

// The refused rows an import names in its message; the rest are counted.

} // namespace

CDatabasePart::CDatabasePart(DocumentPartHost& host)
    : DesignerPart(host, DocumentKind::CardDatabase, helptopic::CardDatabase, std::make_unique<CDatabase>())
{
}

// Deletes the file named by the transfer's pending read document, if it is a CDatabase with a
// non-empty transient path.
CDatabasePart::~CDatabasePart()
{
    if (const CDatabase* reading = transfer_.reading<CDatabase>(); reading && !reading->transient.empty())
        std::remove(reading->transient.c_str());
}

QWidget* CDatabasePart::view()
{
    // The view is made on first request and reused, so each caller may call view() just to make
    // sure it exists.
    if (!view_) {
        view_ = new CDatabaseView(*doc_, host_.interaction());
        // Routing the view's callback through changed() keeps the panes and the host's modified
        // state in step with every edit or selection.
        view_->changed = [this] { changed(); };
        // The frame builds its status bar after taking the view.
        QTimer::singleShot(0, view_, [this] { showPanes(); });
    }
    return view_;
}

void CDatabasePart::changed()
{
    showPanes();
    host_.partChanged();
}

// Writes the selected position into the document pane and the byte total into the port pane.
void CDatabasePart::showPanes()
{
    auto* frame = qobject_cast<CDocumentWindow*>(host_.frameWidget());
    // Before the view exists, or in a frame that is not a CDocumentWindow, there are no panes to
    // fill.
    if (!frame || !view_)
        return;
    if (QLabel* position = frame->statusPane(CDocumentWindow::DocumentPane))
        position->setText(view_->positionText());
    if (QLabel* size = frame->statusPane(CDocumentWindow::PortPane))
        size->setText(view_->sizeText());
}

// Resets the document in place, so the view, which holds a reference to it, stays valid.
void CDatabasePart::newDocument()
{
    *doc_ = CDatabase();
    path_.clear();
    view();
    view_->refresh();
    // Count() is the blank row's index, so a fresh document starts with the new-card row selected.
    view_->selectRow(doc_->Count());
}

FileResult CDatabasePart::load(const std::string& path)
{
    // The view is refreshed whether or not loading succeeded, so it always shows what the document
    // now holds.
    FileResult result = opened(LoadCardFile(*doc_, path), path);
    view();
    view_->refresh();
    view_->selectRow(doc_->Count());
    showPanes();
    return result;
}

std::vector<PartCommand> CDatabasePart::commands()
{
    using Menu = PartCommand::Menu;
    PartCommandList c;
    // Enabled on any selected row, including the blank one, where editing adds a card.
    c.add(Menu::Edit, "&Edit Card...", {}, [this] { view_->editSelected(); },
          [this] { return view_->selectedRow() >= 0; });
    // Unlike Edit, Cut needs a real card: recordSelected() is false on the blank row.
    c.add(Menu::Edit, "Cu&t\tShift+Del", QKeySequence(Qt::SHIFT | Qt::Key_Delete),
          [this] { view_->deleteSelected(); }, [this] { return view_->recordSelected(); });
    c.add(Menu::Edit, "&Find...\tCtrl+F", QKeySequence::Find, [this] { view_->find(); }).separatorBefore = true;
    c.add(Menu::Edit, "&Import Cards...", {}, [this] { importCards(); }).separatorBefore = true;
    addTransferCommands(c, "Read &All", "D&ump All");
    return std::move(c.commands);
}

void CDatabasePart::importCards()
{
    FileDialogRequest request;
    request.title = "Import Cards";
    request.filter = "CSV Files (*.csv)|*.csv|All Files (*.*)|*.*||";
    request.defaultExtension = ".csv";
    Interaction& ui = host_.interaction();
    const auto path = ui.askFile(request);
    if (!path)
        return;
    std::vector<std::uint8_t> bytes;
    // The read is capped at kLargestCardImport bytes; on failure the message reads like "<message>
    // <path>: <detail>", the detail part omitted when empty.
    if (const FileResult read = ReadWholeFile(*path, bytes, kLargestCardImport); !read.ok()) {
        ui.showMessage(read.message + " " + *path + (read.detail.empty() ? "" : ": " + read.detail), "Corvane",
                       MessageIcon::Error);
        return;
    }
    const CardImport imported =
        ImportCards(*doc_, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // When any row is refused nothing is added, so the message gives the refused count and then
    // one line per row from ShownList.
    if (!imported.ok()) {
        std::string text = CFormat("No cards were added: %zu row(s) refused.\n", imported.problems.size());
        for (const std::string& line : ShownList(imported.problems.size(), [&](std::size_t i) {
                 return CardImportProblemText(imported.problems[i]);
             }))
            text += "\n" + line;
        ui.showMessage(text, "Import Cards", MessageIcon::Warning);
        return;
    }
    // Refresh before changed(), so the panes read counts from the rebuilt rows.
    view_->refresh();
    changed();
    ui.showMessage(CFormat("%zu card(s) added.", imported.records.size()), "Import Cards", MessageIcon::Information);
}

FileChoice<CDatabase> CDatabasePart::transferFile() const { return FixedFile(CardFile()); }

// After takeOver the view refreshes and selects the blank row, and changed() marks the part for
// the host.
void CDatabasePart::adopt(std::unique_ptr<CDatabase> doc)
{
    takeOver(std::move(doc));
    view_->refresh();
    view_->selectRow(doc_->Count());
    changed();
}

bool PaintCardListing(QPrinter& printer, const std::string& title, const std::vector<std::string>& records,
                      const QDateTime& when)
{
    const QString time = QLocale::c().toString(when, QStringLiteral("MMMM dd, yyyy HH:mm "));
    const QString heading = QString::fromStdString(CFormat("%s - %s", title.c_str(), time.toStdString().c_str()));
    return PaintListRows(printer, heading, records.size(),
                         [&](QPainter& painter, const QFontMetrics& metrics, std::size_t row, int baseline) {
                             // The width of 'M' is the column unit: with 'M' 8 pixels wide, fields
                             // 0 to 3 start at x = 0, 112, 224 and 336.
                             const int column = metrics.horizontalAdvance(QLatin1Char('M'));
                             for (int i = 0; i < 4; ++i)
                                 painter.drawText(14 * i * column, baseline,
                                                  QString::fromStdString(Field(records[row], i)));
                         });
}

bool CDatabasePart::print(QWidget* parent, PrintAction action, const QString& printerName)
{
    // The records are copied once here, so every page paints from the same list.
    const std::vector<std::string> records = doc_->records();
    return printTitled(parent, action, printerName, [&](QPrinter& printer, const std::string& name) {
        return PaintCardListing(printer, name, records);
    });
}

void RegisterCardDatabasePart(DocumentParts& parts)
{
    parts.add(DocumentKind::CardDatabase, [](DocumentPartHost& host) { return std::make_unique<CDatabasePart>(host); });
    // Lets the program recognise card database files by their content as well as by being
    // registered.
    SetDocumentContentCheck(DocumentKind::CardDatabase, &IsCardFile);
}

} // namespace corvane::app
