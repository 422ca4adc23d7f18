#include "reports/reportpart.h"

#include "common/docframe.h"
#include "common/documentframe.h"
#include "common/helptopics.h"
#include "common/interaction.h"
#include "configdoc/paramprinter.h"
#include "corvaneapp.h"
#include "device/progresswnd.h"
#include "reports/displayview.h"
#include "reports/reportoptionsdlg.h"
#include "reports/reportprinter.h"
#include "reports/reportsheet.h"
#include "reports/reportview.h"
#include "transfer/viewtransferowner.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QTimer>

namespace corvane::app {

// A read or dump under way: the job's owner, the destination chosen, and for
// a read the document it fills.
struct CReportPart::Transfer {
    std::unique_ptr<ViewTransferOwner> owner;
    std::optional<ReportDestination> destination;
    std::unique_ptr<CReport> readInto;
};

CReportPart::CReportPart(DocumentPartHost& host, DocumentKind kind)
    : host_(host), kind_(kind == DocumentKind::Display ? DocumentKind::Display : DocumentKind::Report),
      doc_(makeDocument())
{
}

CReportPart::~CReportPart() = default;

std::unique_ptr<CReport> CReportPart::makeDocument() const
{
    std::unique_ptr<CReport> doc;
    if (isDisplay())
        doc = std::make_unique<CDisplay>();
    else
        doc = std::make_unique<CReport>();
    doc->onNewDocument();
    return doc;
}

void CReportPart::showInPane(int pane, const QString& text)
{
    auto* frame = qobject_cast<CDocumentFrame*>(host_.frameWidget());
    QLabel* label = frame ? frame->statusPane(pane) : nullptr;
    if (label) {
        label->setText(text);
        return;
    }
    // The frame builds its status bar after the view.
    if (pane == CDocumentFrame::DocumentPane)
        pendingPosition_ = text;
    else if (pane == CDocumentFrame::MessagePane)
        pendingNote_ = text;
}

void CReportPart::showPendingStatus()
{
    // The connection pane of a designer shows five blanks.
    showInPane(CDocumentFrame::PortPane, QStringLiteral("     "));
    if (!pendingPosition_.isEmpty())
        showInPane(CDocumentFrame::DocumentPane, std::exchange(pendingPosition_, QString()));
    if (!pendingNote_.isEmpty())
        showInPane(CDocumentFrame::MessagePane, std::exchange(pendingNote_, QString()));
}

QWidget* CReportPart::view()
{
    if (view_)
        return view_;
    if (isDisplay()) {
        view_ = new CDisplayView(*doc_, host_.interaction());
        // The frame fits the screen and keeps that size: no resizing, no
        // minimizing or maximizing.
        QWidget* frame = host_.frameWidget();
        frame->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
        if (QLayout* layout = frame->layout())
            layout->setSizeConstraint(QLayout::SetFixedSize);
    } else {
        view_ = new CReportView(*doc_, host_.interaction());
    }
    view_->changed = [this] { host_.partChanged(); };
    view_->positionShown = [this](const QString& text) { showInPane(CDocumentFrame::DocumentPane, text); };
    view_->noteShown = [this](const QString& text) { showInPane(CDocumentFrame::MessagePane, text); };
    QTimer::singleShot(0, view_, [this] { showPendingStatus(); });
    return view_;
}

void CReportPart::newDocument()
{
    doc_->clearItems();
    doc_->onNewDocument();
    doc_->setModified(false);
    path_.clear();
    view();
    view_->refresh();
}

FileResult CReportPart::load(const std::string& path)
{
    FileResult result = LoadReportFile(*doc_, path);
    if (result.ok()) {
        path_ = path;
        doc_->setModified(false);
    }
    view();
    view_->refresh();
    return result;
}

FileResult CReportPart::save(const std::string& path)
{
    FileResult result = SaveReportFile(*doc_, path);
    if (result.ok()) {
        path_ = path;
        doc_->setModified(false);
    }
    return result;
}

std::string CReportPart::title() const
{
    return path_.empty() ? std::string("Untitled") : QFileInfo(QString::fromStdString(path_)).fileName().toStdString();
}

std::vector<PartCommand> CReportPart::commands()
{
    using Menu = PartCommand::Menu;
    auto focused = [this] { return view_->focusedItem() != nullptr; };
    auto idle = [this] { return !transfer_; };
    std::vector<PartCommand> c;
    auto add = [&](Menu menu, const char* text, QKeySequence shortcut, std::function<void()> run,
                   std::function<bool()> enabled = nullptr) -> PartCommand& {
        c.push_back({menu, QString::fromLatin1(text), shortcut, std::move(run), std::move(enabled)});
        return c.back();
    };
    add(Menu::Edit, "&Insert New Item...", QKeySequence(Qt::Key_Insert), [this] { view_->insertNewItem(); });
    add(Menu::Edit, "&Edit Selected Item...", {}, [this] { view_->editItem(); }, focused);
    add(Menu::Edit, "Cu&t\tCtrl+X", QKeySequence::Cut, [this] { view_->cut(); }, focused).separatorBefore = true;
    add(Menu::Edit, "&Copy\tCtrl+C", QKeySequence::Copy, [this] { view_->copy(); }, focused);
    add(Menu::Edit, "&Paste\tCtrl+V", QKeySequence::Paste, [this] { view_->paste(); },
        [this] { return view_->canPaste(); });
    const bool display = isDisplay();
    PartCommand& readCommand =
        add(Menu::Edit, display ? "&Read Display from Pellion.net" : "&Read Report from Pellion.net", {},
            [this] { read(); }, idle);
    readCommand.separatorBefore = true;
    readCommand.needsConfiguration = true;
    add(Menu::Edit, display ? "&Dump Display to Pellion.net" : "&Dump Report to Pellion.net", {}, [this] { dump(); },
        idle)
        .needsConfiguration = true;
    add(Menu::Options, display ? "Options for this display..." : "&Options for Report...", {},
        [this] { editOptions(); });
    return c;
}

int CReportPart::helpTopic() const
{
    return isDisplay() ? helptopic::DisplayDesigner : helptopic::ReportDesigner;
}

void CReportPart::editOptions()
{
    bool charSetChanged = false;
    auto takeCharSet = [&](int charSet) {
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
        doc_->setPageSize(dialog.columns(), dialog.lines());
        doc_->setPages(dialog.pages());
        doc_->setTitle(dialog.title().toStdString());
        doc_->endWithFormFeed = dialog.endWithFormFeed() ? 1 : 0;
        takeCharSet(dialog.charSet());
    }
    doc_->setModified();
    view_->refresh(charSetChanged);
    host_.partChanged();
}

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

void CReportPart::endTransfer()
{
    // The owner is still in its own call: it goes once that returned.
    if (transfer_) {
        auto* done = transfer_.release();
        QTimer::singleShot(0, [done] { delete done; });
    }
    host_.partChanged();
}

CCorvaneDoc* CReportPart::beginTransfer()
{
    if (transfer_)
        return nullptr;
    CCorvaneDoc* target = host_.app().SelectConfigurationDocument();
    if (target) {
        transfer_ = std::make_unique<Transfer>();
        if (isDisplay())
            transfer_->destination = ReportDestination::Display;
    }
    return target;
}

void CReportPart::read()
{
    CCorvaneDoc* target = beginTransfer();
    if (!target)
        return;
    transfer_->readInto = makeDocument();
    CCorvaneApp& app = host_.app();
    const ReportDestination words = isDisplay() ? ReportDestination::Display : ReportDestination::Transaction;
    transfer_->owner = std::make_unique<ViewTransferOwner>(
        app, ReportFileWords(words),
        [this, &app](CTransferThread& job, int, int) {
            CProgressWnd progress(host_.frameWidget());
            std::unique_ptr<CReport> read = std::move(transfer_->readInto);
            const ReportDestination destination = transfer_->destination.value_or(ReportDestination::Transaction);
            const Outcome outcome = FinishReportRead(&job, *read, destination, host_.interaction(), progress);
            endTransfer();
            if (!outcome.completed())
                return;
            if (auto* frame = qobject_cast<CDocFrame*>(app.newDocument(kind_)))
                static_cast<CReportPart&>(frame->part()).adopt(std::move(read));
        },
        host_.frameWidget());
    CProgressWnd progress(host_.frameWidget());
    auto started = StartReportRead(*transfer_->readInto, transfer_->destination, target, transfer_->owner.get(),
                                   host_.interaction(), progress, app.settings());
    if (!started.completed()) {
        transfer_.reset();
        host_.partChanged();
        return;
    }
    started.value.release(); // the done notification disposes of the job
    host_.partChanged();
}

void CReportPart::dump()
{
    CCorvaneDoc* target = beginTransfer();
    if (!target)
        return;
    CCorvaneApp& app = host_.app();
    const ReportDestination words = isDisplay() ? ReportDestination::Display : ReportDestination::Transaction;
    transfer_->owner = std::make_unique<ViewTransferOwner>(
        app, ReportFileWords(words),
        [this](CTransferThread& job, int, int) {
            const ReportDestination destination = transfer_->destination.value_or(ReportDestination::Transaction);
            (void)FinishReportDump(&job, destination, host_.interaction());
            endTransfer();
        },
        host_.frameWidget());
    CProgressWnd progress(host_.frameWidget());
    auto started = StartReportDump(*doc_, transfer_->destination, target, transfer_->owner.get(), host_.interaction(),
                                   progress, app.settings());
    if (!started.completed()) {
        transfer_.reset();
        host_.partChanged();
        return;
    }
    started.value.release(); // the done notification disposes of the job
    host_.partChanged();
}

bool CReportPart::print(QWidget* parent, PrintAction action, const QString& printerName)
{
    const std::string name = title();
    const QDateTime now = QDateTime::currentDateTime();
    // Printing puts the sample line on paper; the preview and a PDF show the
    // whole laid-out sheet.
    const bool sheet = action == PrintAction::Preview || printerName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    return PrintPages(parent, action, printerName, false, [&](QPrinter& printer, bool) {
        if (sheet)
            return PaintReportSheet(printer, LayOutReport(*doc_, name, now), doc_->charSet);
        return PaintSampleLine(printer, ReportSampleLine(name, now));
    });
}

void RegisterReportParts(DocumentParts& parts)
{
    parts.add(DocumentKind::Report,
              [](DocumentPartHost& host) { return std::make_unique<CReportPart>(host, DocumentKind::Report); });
    parts.add(DocumentKind::Display,
              [](DocumentPartHost& host) { return std::make_unique<CReportPart>(host, DocumentKind::Display); });
}

} // namespace corvane::app
