/*
 * Ties a report or display document to its document frame. It creates the document and its
 * designer view, clears and loads it, offers the edit, transfer and options commands, and prints.
 * The view is created on the first view() call and reports back through three callbacks: edits go
 * to the host, and the cursor position and the font note go to status-bar panes. The frame may
 * build its status bar only after the view exists, so text that arrives early waits in
 * pendingPosition_ and pendingNote_. A zero-delay timer then shows it. One class serves both
 * registered kinds.
 */
#include "reports/reportpart.h"

#include "common/documentwindow.h"
#include "common/helptopics.h"
#include "common/interaction.h"
#include "common/printing.h"
#include "reports/displayview.h"
#include "reports/reportoptionsdlg.h"
#include "reports/reportprinter.h"
#include "reports/reportsheet.h"
#include "reports/reporttransfer.h"
#include "reports/reportview.h"

#include <QDateTime>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

namespace corvane::app {

namespace {

// A new, empty report or display.
std::unique_ptr<CReport> NewReport(DocumentKind kind)
{
    // Display builds a CDisplay and every other kind builds a CReport; either one gets
    // onNewDocument before it is returned.
    std::unique_ptr<CReport> doc;
    if (kind == DocumentKind::Display)
        doc = std::make_unique<CDisplay>();
    else
        doc = std::make_unique<CReport>();
    doc->onNewDocument();
    return doc;
}

} // namespace

// Any kind other than Display becomes Report, for both the base kind and the help topic, so kind()
// only ever yields one of the two.
CReportPart::CReportPart(DocumentPartHost& host, DocumentKind kind)
    : DesignerPart(host, kind == DocumentKind::Display ? DocumentKind::Display : DocumentKind::Report,
                   kind == DocumentKind::Display ? helptopic::DisplayDesigner : helptopic::ReportDesigner,
                   NewReport(kind))
{
}

std::unique_ptr<CReport> CReportPart::makeDocument() const
{
    // Keyed on kind(), so a fresh document is always the same sort as the part.
    return NewReport(kind());
}

void CReportPart::showInPane(int pane, const QString& text)
{
    // The frame may be missing or not a CDocumentWindow, and statusPane gives null until the
    // status bar exists.
    auto* frame = qobject_cast<CDocumentWindow*>(host_.frameWidget());
    QLabel* label = frame ? frame->statusPane(pane) : nullptr;
    if (label) {
        label->setText(text);
        if (pane == CDocumentWindow::MessagePane)
            label->setToolTip(text); // whole, however narrow the window
        return;
    }
    // The frame builds its status bar after the view.
    if (pane == CDocumentWindow::DocumentPane)
        pendingPosition_ = text;
}

void CReportPart::showFontNote(const QString& note)
{
    auto* frame = qobject_cast<CDocumentWindow*>(host_.frameWidget());
    // Until the message pane exists the note is parked, and each later note replaces the one
    // before.
    if (!frame || !frame->statusPane(CDocumentWindow::MessagePane)) {
        pendingNote_ = note;
        return;
    }
    // The icon is created once, on the first note that finds the pane, sized to the height of the
    // pane's font.
    if (!fontNoteIcon_) {
        fontNoteIcon_ = new QLabel(frame);
        fontNoteIcon_->setObjectName(QStringLiteral("fontNote"));
        const int side = frame->statusPane(CDocumentWindow::MessagePane)->fontMetrics().height();
        fontNoteIcon_->setPixmap(frame->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(side, side));
        // Beside the message line, before the panes on the right.
        frame->statusBar()->addWidget(fontNoteIcon_);
    }
    fontNoteIcon_->setToolTip(note);
    // An empty note hides the icon but keeps it for later notes.
    fontNoteIcon_->setVisible(!note.isEmpty());
}

void CReportPart::showPendingStatus()
{
    // The connection pane of a designer shows five blanks.
    showInPane(CDocumentWindow::PortPane, QStringLiteral("     "));
    if (!pendingPosition_.isEmpty())
        showInPane(CDocumentWindow::DocumentPane, std::exchange(pendingPosition_, QString()));
    // Called even with an empty note, which hides the icon, or parks the note again if the pane is
    // still missing.
    showFontNote(std::exchange(pendingNote_, QString()));
}

QWidget* CReportPart::view()
{
    // The view is built once; later calls return the same widget.
    if (view_)
        return view_;
    if (isDisplay()) {
        view_ = new CDisplayView(*doc_, host_.interaction());
    } else {
        view_ = new CReportView(*doc_, host_.interaction());
    }
    // The view's changed, position and note callbacks are routed here to the host and the status
    // panes.
    view_->changed = [this] { host_.partChanged(); };
    view_->positionShown = [this](const QString& text) { showInPane(CDocumentWindow::DocumentPane, text); };
    view_->noteShown = [this](const QString& note) { showFontNote(note); };
    // Zero delay runs this after control goes back to the event loop, giving the frame time to
    // build its status bar. Using view_ as the context drops the call if the view is destroyed
    // first.
    QTimer::singleShot(0, view_, [this] { showPendingStatus(); });
    return view_;
}

QSize CReportPart::preferredSize() const
{
    // A display's frame opens around its screen; a report's shows a page's width.
    if (!isDisplay())
        return DocumentPart::preferredSize();
    return host_.frameWidget()->sizeHint();
}

void CReportPart::newDocument()
{
    // Items are cleared before onNewDocument resets the rest, and the document is then marked
    // unmodified with no path.
    doc_->clearItems();
    doc_->onNewDocument();
    doc_->setModified(false);
    path_.clear();
    // Ensures the view exists before it is refreshed.
    view();
    view_->refresh();
}

FileResult CReportPart::load(const std::string& path)
{
    FileResult result = opened(LoadReportFile(*doc_, path), path);
    // The modified flag is cleared only on success; the view is refreshed either way, so a failed
    // load shows whatever the document now holds.
    if (result.ok())
        doc_->setModified(false);
    view();
    view_->refresh();
    return result;
}

std::vector<PartCommand> CReportPart::commands()
{
    using Menu = PartCommand::Menu;
    // Item commands are enabled only while the view has a focused item; Paste follows the
    // clipboard instead.
    auto focused = [this] { return view_->focusedItem() != nullptr; };
    PartCommandList c;
    c.add(Menu::Edit, "&Insert New Item...", QKeySequence(Qt::Key_Insert), [this] { view_->insertNewItem(); });
    c.add(Menu::Edit, "&Edit Selected Item...", {}, [this] { view_->editItem(); }, focused);
    c.add(Menu::Edit, "Cu&t\tCtrl+X", QKeySequence::Cut, [this] { view_->cut(); }, focused).separatorBefore = true;
    c.add(Menu::Edit, "&Copy\tCtrl+C", QKeySequence::Copy, [this] { view_->copy(); }, focused);
    c.add(Menu::Edit, "&Paste\tCtrl+V", QKeySequence::Paste, [this] { view_->paste(); },
          [this] { return view_->canPaste(); });
    const bool display = isDisplay();
    addTransferCommands(c, display ? "&Read Display from Pellion.net" : "&Read Report from Pellion.net",
                        display ? "&Dump Display to Pellion.net" : "&Dump Report to Pellion.net");
    c.add(Menu::Options, display ? "Options for this display..." : "&Options for Report...", {},
          [this] { editOptions(); });
    return std::move(c.commands);
}

void CReportPart::editOptions()
{
    // Records whether setCharSet actually ran, so refresh rebuilds the fonts with the changed set.
    bool charSetChanged = false;
    auto takeCharSet = [&](int charSet) {
        // A negative index (nothing selected) or the current set is skipped.
        if (charSet >= 0 && charSet != doc_->charSet) {
            doc_->setCharSet(charSet);
            charSetChanged = true;
        }
    };
    if (isDisplay()) {
        CDisplayOptionsDlg dialog(*doc_, host_.frameWidget());
        if (dialog.exec() != QDialog::Accepted)
            return;
        doc_->setTitle(dialog.title().toStdString());
        takeCharSet(dialog.charSet());
    } else {
        CReportOptionsDlg dialog(*doc_, host_.frameWidget());
        if (dialog.exec() != QDialog::Accepted)
            return;
        // A field that is not a number arrives as 0, which the dialog's note says the setters
        // ignore.
        doc_->setPageSize(dialog.columns(), dialog.lines());
        doc_->setPages(dialog.pages());
        doc_->setTitle(dialog.title().toStdString());
        doc_->endWithFormFeed = dialog.endWithFormFeed() ? 1 : 0;
        takeCharSet(dialog.charSet());
    }
    // Any accepted dialog marks the document modified, even when no value changed.
    doc_->setModified();
    view_->refresh(charSetChanged);
    host_.partChanged();
}

FileChoice<CReport> CReportPart::transferFile() const { return ReportFileChoice(*doc_); }

void CReportPart::adopt(std::unique_ptr<CReport> doc)
{
    // The view lets go of the old document before it goes.
    std::swap(doc_, doc);
    path_.clear();
    doc_->setModified();
    view_->setDocument(*doc_);
    doc.reset();
    host_.partChanged();
}

bool CReportPart::print(QWidget* parent, PrintAction action, const QString& printerName)
{
    // Taken once, so the laid-out sheet and the sample line carry the same time.
    const QDateTime now = QDateTime::currentDateTime();
    // Printing puts the sample line on paper; the preview and a PDF show the
    // whole laid-out sheet.
    const bool sheet = action == PrintAction::Preview || printerName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    // printTitled supplies the printer and the name used in the heading or sample line.
    return printTitled(parent, action, printerName, [&](QPrinter& printer, const std::string& name) {
        if (sheet)
            return PaintReportSheet(printer, LayOutReport(*doc_, name, now), doc_->charSet);
        return PaintSampleLine(printer, ReportSampleLine(name, now));
    });
}

void RegisterReportParts(DocumentParts& parts)
{
    // The same CReportPart class serves both kinds; only the kind passed in differs.
    parts.add(DocumentKind::Report,
              [](DocumentPartHost& host) { return std::make_unique<CReportPart>(host, DocumentKind::Report); });
    parts.add(DocumentKind::Display,
              [](DocumentPartHost& host) { return std::make_unique<CReportPart>(host, DocumentKind::Display); });
}

} // namespace corvane::app
