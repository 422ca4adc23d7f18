#include "carddb/databasepart.h"

#include "carddb/cardimport.h"
#include "carddb/cardtransfer.h"
#include "carddb/databaseview.h"
#include "common/cformat.h"
#include "common/docframe.h"
#include "common/helptopics.h"
#include "common/interaction.h"
#include "configdoc/paramprinter.h"
#include "corvaneapp.h"
#include "device/progresswnd.h"
#include "transfer/viewtransferowner.h"

#include <QFileInfo>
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
constexpr std::size_t kShownImportProblems = 20;

} // namespace

// A read or dump under way: the job's owner, and for a read the document it fills.
struct CDatabasePart::Transfer {
    std::unique_ptr<ViewTransferOwner> owner;
    std::unique_ptr<CDatabase> readInto;
};

CDatabasePart::CDatabasePart(DocumentPartHost& host) : host_(host), doc_(std::make_unique<CDatabase>()) {}

CDatabasePart::~CDatabasePart()
{
    if (transfer_ && transfer_->readInto && !transfer_->readInto->transient.empty())
        std::remove(transfer_->readInto->transient.c_str());
}

QWidget* CDatabasePart::view()
{
    if (!view_) {
        view_ = new CDatabaseView(*doc_, host_.interaction());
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

void CDatabasePart::showPanes()
{
    auto* frame = qobject_cast<CDocumentFrame*>(host_.frameWidget());
    if (!frame || !view_)
        return;
    if (QLabel* position = frame->statusPane(CDocumentFrame::DocumentPane))
        position->setText(view_->positionText());
    if (QLabel* size = frame->statusPane(CDocumentFrame::PortPane))
        size->setText(view_->sizeText());
}

void CDatabasePart::newDocument()
{
    *doc_ = CDatabase();
    path_.clear();
    view();
    view_->refresh();
    view_->selectRow(doc_->Count());
}

FileResult CDatabasePart::load(const std::string& path)
{
    FileResult result = LoadCardFile(*doc_, path);
    if (result.ok())
        path_ = path;
    view();
    view_->refresh();
    view_->selectRow(doc_->Count());
    showPanes();
    return result;
}

FileResult CDatabasePart::save(const std::string& path)
{
    FileResult result = SaveCardFile(*doc_, path);
    if (result.ok())
        path_ = path;
    return result;
}

std::string CDatabasePart::title() const
{
    return path_.empty() ? std::string("Untitled") : QFileInfo(QString::fromStdString(path_)).fileName().toStdString();
}

std::vector<PartCommand> CDatabasePart::commands()
{
    using Menu = PartCommand::Menu;
    std::vector<PartCommand> c;
    auto add = [&](const char* text, QKeySequence shortcut, std::function<void()> run,
                   std::function<bool()> enabled = nullptr) -> PartCommand& {
        c.push_back({Menu::Edit, QString::fromLatin1(text), shortcut, std::move(run), std::move(enabled)});
        return c.back();
    };
    const auto idle = [this] { return !transfer_; };
    add("&Edit Card...", {}, [this] { view_->editSelected(); }, [this] { return view_->selectedRow() >= 0; });
    add("Cu&t\tShift+Del", QKeySequence(Qt::SHIFT | Qt::Key_Delete), [this] { view_->deleteSelected(); },
        [this] { return view_->recordSelected(); });
    add("&Find...\tCtrl+F", QKeySequence::Find, [this] { view_->find(); }).separatorBefore = true;
    add("&Import Cards...", {}, [this] { importCards(); }).separatorBefore = true;
    PartCommand& readCommand = add("Read &All", {}, [this] { read(); }, idle);
    readCommand.separatorBefore = true;
    readCommand.needsConfiguration = true;
    add("D&ump All", {}, [this] { dump(); }, idle).needsConfiguration = true;
    return c;
}

int CDatabasePart::helpTopic() const
{
    return helptopic::CardDatabase;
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
    if (const FileResult read = ReadWholeFile(*path, bytes); !read.ok()) {
        ui.showMessage(read.message + " " + *path + (read.detail.empty() ? "" : ": " + read.detail), "Corvane",
                       MessageIcon::Error);
        return;
    }
    const CardImport imported =
        ImportCards(*doc_, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!imported.ok()) {
        std::string text = CFormat("No cards were added: %zu row(s) refused.\n", imported.problems.size());
        for (std::size_t i = 0; i < imported.problems.size() && i < kShownImportProblems; ++i)
            text += "\n" + CardImportProblemText(imported.problems[i]);
        if (imported.problems.size() > kShownImportProblems)
            text += CFormat("\n... and %zu more", imported.problems.size() - kShownImportProblems);
        ui.showMessage(text, "Import Cards", MessageIcon::Warning);
        return;
    }
    view_->refresh();
    changed();
    ui.showMessage(CFormat("%zu card(s) added.", imported.records.size()), "Import Cards", MessageIcon::Information);
}

void CDatabasePart::adopt(CDatabase&& doc)
{
    *doc_ = std::move(doc);
    path_.clear();
    doc_->setModified();
    view_->refresh();
    view_->selectRow(doc_->Count());
    changed();
}

void CDatabasePart::endTransfer()
{
    // The owner is still in its own call: it goes once that returned.
    if (transfer_) {
        auto* done = transfer_.release();
        QTimer::singleShot(0, [done] { delete done; });
    }
    host_.partChanged();
}

CCorvaneDoc* CDatabasePart::beginTransfer()
{
    if (transfer_)
        return nullptr;
    CCorvaneDoc* target = host_.app().SelectConfigurationDocument();
    if (target)
        transfer_ = std::make_unique<Transfer>();
    return target;
}

void CDatabasePart::read()
{
    CCorvaneDoc* target = beginTransfer();
    if (!target)
        return;
    transfer_->readInto = std::make_unique<CDatabase>();
    CCorvaneApp& app = host_.app();
    transfer_->owner = std::make_unique<ViewTransferOwner>(
        app, CardFileWords(), [this, &app](CTransferThread& job, int, int) {
            CProgressWnd progress(host_.frameWidget());
            std::unique_ptr<CDatabase> read = std::move(transfer_->readInto);
            const Outcome outcome = FinishCardRead(&job, *read, host_.interaction(), progress);
            endTransfer();
            if (!outcome.completed())
                return;
            if (auto* frame = qobject_cast<CDocFrame*>(app.newDocument(DocumentKind::CardDatabase)))
                static_cast<CDatabasePart&>(frame->part()).adopt(std::move(*read));
        },
        host_.frameWidget());
    CProgressWnd progress(host_.frameWidget());
    auto started = StartCardRead(*transfer_->readInto, target, transfer_->owner.get(), host_.interaction(), progress,
                                 app.settings());
    if (!started.completed()) {
        transfer_.reset();
        host_.partChanged();
        return;
    }
    started.value.release(); // the done notification disposes of the job
    host_.partChanged();
}

void CDatabasePart::dump()
{
    // Nothing to send is said before a controller is chosen.
    if (doc_->TotalBytes() == 0) {
        host_.interaction().showMessage(kNoCardsMessage, "Corvane", MessageIcon::Information);
        return;
    }
    CCorvaneDoc* target = beginTransfer();
    if (!target)
        return;
    CCorvaneApp& app = host_.app();
    transfer_->owner = std::make_unique<ViewTransferOwner>(app, CardFileWords(),
                                                           [this](CTransferThread& job, int, int) {
                                                               (void)FinishCardDump(&job, host_.interaction());
                                                               endTransfer();
                                                           },
                                                           host_.frameWidget());
    CProgressWnd progress(host_.frameWidget());
    auto started = StartCardDump(*doc_, target, transfer_->owner.get(), host_.interaction(), progress, app.settings());
    if (!started.completed()) {
        transfer_.reset();
        host_.partChanged();
        return;
    }
    started.value.release(); // the done notification disposes of the job
    host_.partChanged();
}

bool PaintCardListing(QPrinter& printer, const std::string& title, const std::vector<std::string>& records,
                      const QDateTime& when)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setFont(ListingFont());
    const QFontMetrics metrics(painter.font(), &printer);
    const int lineHeight = metrics.height();
    const int column = metrics.horizontalAdvance(QLatin1Char('M'));
    const QString time = QLocale::c().toString(when, QStringLiteral("MMMM dd, yyyy HH:mm "));
    painter.drawText(0, metrics.ascent(),
                     QString::fromStdString(CFormat("%s - %s", title.c_str(), time.toStdString().c_str())));
    int line = 4;
    for (const std::string& record : records) {
        if (line > 55) {
            if (!printer.newPage())
                return false;
            line = 0;
        }
        const int y = line * lineHeight + metrics.ascent();
        for (int i = 0; i < 4; ++i)
            painter.drawText(14 * i * column, y, QString::fromStdString(Field(record, i)));
        ++line;
    }
    return painter.end();
}

bool CDatabasePart::print(QWidget* parent, PrintAction action, const QString& printerName)
{
    const std::string name = title();
    const std::vector<std::string> records = doc_->records();
    return PrintPages(parent, action, printerName, false,
                      [&](QPrinter& printer, bool) { return PaintCardListing(printer, name, records); });
}

void RegisterCardDatabasePart(DocumentParts& parts)
{
    parts.add(DocumentKind::CardDatabase, [](DocumentPartHost& host) { return std::make_unique<CDatabasePart>(host); });
    SetDocumentContentCheck(DocumentKind::CardDatabase, &IsCardFile);
}

} // namespace corvane::app
