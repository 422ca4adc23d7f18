#include "equations/equationpart.h"

#include "common/cformat.h"
#include "common/docframe.h"
#include "common/helptopics.h"
#include "common/interaction.h"
#include "configdoc/paramprinter.h"
#include "corvaneapp.h"
#include "device/progresswnd.h"
#include "equations/equationdlg.h"
#include "equations/equationview.h"
#include "transfer/viewtransferowner.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QTimer>

namespace corvane::app {

// A read or dump under way: the job's owner, and for a read the document it fills.
struct CEquationPart::Transfer {
    std::unique_ptr<ViewTransferOwner> owner;
    std::unique_ptr<CEquationDoc> readInto;
};

CEquationPart::CEquationPart(DocumentPartHost& host) : host_(host), doc_(std::make_unique<CEquationDoc>()) {}

CEquationPart::~CEquationPart() = default;

QWidget* CEquationPart::view()
{
    if (!view_) {
        view_ = new CEquationView(*doc_, host_.interaction());
        view_->changed = [this] { host_.partChanged(); };
    }
    return view_;
}

void CEquationPart::newDocument()
{
    *doc_ = CEquationDoc();
    path_.clear();
    view();
    view_->refresh();
}

FileResult CEquationPart::load(const std::string& path)
{
    FileResult result = LoadEquationFile(*doc_, path);
    if (result.ok())
        path_ = path;
    view();
    view_->refresh();
    return result;
}

FileResult CEquationPart::save(const std::string& path)
{
    FileResult result = SaveEquationFile(*doc_, path);
    if (result.ok()) {
        path_ = path;
        doc_->setModified(false);
    }
    return result;
}

std::string CEquationPart::title() const
{
    return path_.empty() ? std::string("Untitled") : QFileInfo(QString::fromStdString(path_)).fileName().toStdString();
}

std::vector<PartCommand> CEquationPart::commands()
{
    using Menu = PartCommand::Menu;
    auto selected = [this] { return view_->hasSelection(); };
    std::vector<PartCommand> c;
    auto add = [&](Menu menu, const char* text, QKeySequence shortcut, std::function<void()> run,
                   std::function<bool()> enabled = nullptr) -> PartCommand& {
        c.push_back({menu, QString::fromLatin1(text), shortcut, std::move(run), std::move(enabled)});
        return c.back();
    };
    add(Menu::Edit, "&Insert New...", QKeySequence(Qt::Key_Insert), [this] { view_->insertNew(); });
    add(Menu::Edit, "&Edit Equation Line...", {}, [this] { view_->editLine(); }, selected);
    add(Menu::Edit, "&Delete", QKeySequence::Delete, [this] { view_->deleteLine(); }, selected);
    add(Menu::Edit, "Cu&t\tCtrl+X", QKeySequence::Cut, [this] { view_->cut(); }, selected).separatorBefore = true;
    add(Menu::Edit, "&Copy\tCtrl+C", QKeySequence::Copy, [this] { view_->copy(); }, selected);
    add(Menu::Edit, "&Paste\tCtrl+V", QKeySequence::Paste, [this] { view_->paste(); }, [this] { return view_->canPaste(); });
    add(Menu::Edit, "Move &Up", {}, [this] { view_->moveUp(); }, selected).separatorBefore = true;
    add(Menu::Edit, "Move &Down", {}, [this] { view_->moveDown(); }, selected);
    PartCommand& readCommand = add(Menu::Edit, "&Read Equations from Pellion.net", {}, [this] { read(); },
                                   [this] { return !transfer_; });
    readCommand.separatorBefore = true;
    readCommand.needsConfiguration = true;
    add(Menu::Edit, "&Dump Equations to Pellion.net", {}, [this] { dump(); }, [this] { return !transfer_; })
        .needsConfiguration = true;
    add(Menu::Options, "Equation Set &Options...", {}, [this] { editOptions(); });
    return c;
}

int CEquationPart::helpTopic() const
{
    return helptopic::EquationEditor;
}

void CEquationPart::editOptions()
{
    CEquationOptionsDlg dialog(doc_->name(), doc_->disableAll(), host_.frameWidget());
    if (dialog.exec() != QDialog::Accepted)
        return;
    doc_->setName(dialog.name());
    doc_->setDisableAll(dialog.disableAll());
    doc_->setModified();
    host_.partChanged();
}

void CEquationPart::adopt(CEquationDoc&& doc)
{
    *doc_ = std::move(doc);
    path_.clear();
    doc_->setModified();
    view_->refresh();
    host_.partChanged();
}

void CEquationPart::endTransfer()
{
    // The owner is still in its own call: it goes once that returned.
    if (transfer_) {
        auto* done = transfer_.release();
        QTimer::singleShot(0, [done] { delete done; });
    }
    host_.partChanged();
}

CCorvaneDoc* CEquationPart::beginTransfer()
{
    if (transfer_)
        return nullptr;
    CCorvaneDoc* target = host_.app().SelectConfigurationDocument();
    if (target)
        transfer_ = std::make_unique<Transfer>();
    return target;
}

void CEquationPart::read()
{
    CCorvaneDoc* target = beginTransfer();
    if (!target)
        return;
    transfer_->readInto = std::make_unique<CEquationDoc>();
    CCorvaneApp& app = host_.app();
    transfer_->owner = std::make_unique<ViewTransferOwner>(
        app, EquationFileWords(), [this, &app](CTransferThread& job, int, int) {
            CProgressWnd progress(host_.frameWidget());
            std::unique_ptr<CEquationDoc> read = std::move(transfer_->readInto);
            const Outcome outcome = FinishEquationRead(&job, *read, host_.interaction(), progress);
            endTransfer();
            if (!outcome.completed())
                return;
            if (auto* frame = qobject_cast<CDocFrame*>(app.newDocument(DocumentKind::EquationSet)))
                static_cast<CEquationPart&>(frame->part()).adopt(std::move(*read));
        },
        host_.frameWidget());
    CProgressWnd progress(host_.frameWidget());
    auto started = StartEquationRead(*transfer_->readInto, target, transfer_->owner.get(), host_.interaction(),
                                     progress, app.settings());
    if (!started.completed()) {
        transfer_.reset();
        host_.partChanged();
        return;
    }
    started.value.release(); // the done notification disposes of the job
    host_.partChanged();
}

void CEquationPart::dump()
{
    CCorvaneDoc* target = beginTransfer();
    if (!target)
        return;
    CCorvaneApp& app = host_.app();
    transfer_->owner = std::make_unique<ViewTransferOwner>(app, EquationFileWords(),
                                                           [this](CTransferThread& job, int, int) {
                                                               (void)FinishEquationDump(&job, host_.interaction());
                                                               endTransfer();
                                                           },
                                                           host_.frameWidget());
    CProgressWnd progress(host_.frameWidget());
    auto started =
        StartEquationDump(*doc_, target, transfer_->owner.get(), host_.interaction(), progress, app.settings());
    if (!started.completed()) {
        transfer_.reset();
        host_.partChanged();
        return;
    }
    started.value.release(); // the done notification disposes of the job
    host_.partChanged();
}

bool PaintEquations(QPrinter& printer, const std::string& title, const std::vector<std::string>& rows,
                    const QDateTime& when)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setFont(ListingFont());
    const QFontMetrics metrics(painter.font(), &printer);
    const int lineHeight = metrics.height();
    const int left = 0;
    const QString date = QLocale::c().toString(when, QStringLiteral("MMMM dd, yyyy HH:mm"));
    painter.drawText(left, metrics.ascent(),
                     QString::fromStdString(CFormat("%s - Printed %s ", title.c_str(), date.toStdString().c_str())));
    int y = 4 * lineHeight;
    for (const std::string& row : rows) {
        if (y > 55 * lineHeight) {
            if (!printer.newPage())
                return false;
            y = 0;
        }
        painter.drawText(left, y + metrics.ascent(), QString::fromStdString(row));
        y += lineHeight;
    }
    return painter.end();
}

bool CEquationPart::print(QWidget* parent, PrintAction action, const QString& printerName)
{
    std::vector<std::string> rows;
    for (const CEquation& line : doc_->lines())
        rows.push_back(line.text);
    const std::string name = title();
    return PrintPages(parent, action, printerName, false,
                      [&](QPrinter& printer, bool) { return PaintEquations(printer, name, rows); });
}

void RegisterEquationPart(DocumentParts& parts)
{
    parts.add(DocumentKind::EquationSet,
              [](DocumentPartHost& host) { return std::make_unique<CEquationPart>(host); });
}

} // namespace corvane::app
