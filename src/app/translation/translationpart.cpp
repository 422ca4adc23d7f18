#include "translation/translationpart.h"

#include "common/cformat.h"
#include "common/docframe.h"
#include "common/helptopics.h"
#include "common/interaction.h"
#include "configdoc/paramprinter.h"
#include "corvaneapp.h"
#include "device/progresswnd.h"
#include "dictionary/literals.h"
#include "transfer/viewtransferowner.h"
#include "translation/codepage.h"
#include "translation/transdialogs.h"
#include "translation/transview.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QTimer>

namespace corvane::app {

struct CTranslationPart::Transfer {
    std::unique_ptr<ViewTransferOwner> owner;
    std::unique_ptr<CTranslation> readInto;
};

CTranslationPart::CTranslationPart(DocumentPartHost& host) : host_(host), doc_(std::make_unique<CTranslation>()) {}

CTranslationPart::~CTranslationPart() = default;

QWidget* CTranslationPart::view()
{
    if (!view_) {
        view_ = new CTransView(*doc_, host_.interaction());
        view_->changed = [this] { changed(); };
    }
    return view_;
}

QString CTranslationPart::countsText() const
{
    return QStringLiteral(" %1 of %2 translated, %3 too long ")
        .arg(doc_->translatedCount())
        .arg(kTranslatableTexts)
        .arg(doc_->tooLongCount());
}

void CTranslationPart::changed()
{
    host_.partChanged();
    updateCounts();
}

void CTranslationPart::updateCounts()
{
    if (auto* frame = qobject_cast<CDocumentFrame*>(host_.frameWidget()))
        if (QLabel* pane = frame->statusPane(CDocumentFrame::DocumentPane))
            pane->setText(countsText());
}

void CTranslationPart::newDocument()
{
    *doc_ = CTranslation();
    path_.clear();
    view();
    view_->refresh();
    // The frame may still be in the making: its status bar shows the counts once it is there.
    QTimer::singleShot(0, view_, [this] { updateCounts(); });
}

FileResult CTranslationPart::load(const std::string& path)
{
    FileResult result = LoadTranslationFile(*doc_, path, host_.interaction());
    if (result.ok())
        path_ = path;
    view();
    view_->refresh();
    // An older file, converted as it was read: kept as .LXB and saved at the
    // current revision when it is first shown.
    if (result.ok() && doc_->converted)
        (void)BackUpConvertedTranslation(*doc_, path_, host_.interaction());
    updateCounts();
    return result;
}

FileResult CTranslationPart::save(const std::string& path)
{
    FileResult result = SaveTranslationFile(*doc_, path);
    if (result.ok())
        path_ = path;
    return result;
}

std::string CTranslationPart::title() const
{
    return path_.empty() ? std::string("Untitled") : QFileInfo(QString::fromStdString(path_)).fileName().toStdString();
}

std::vector<PartCommand> CTranslationPart::commands()
{
    using Menu = PartCommand::Menu;
    std::vector<PartCommand> c;
    auto add = [&](Menu menu, const char* text, QKeySequence shortcut, std::function<void()> run,
                   std::function<bool()> enabled = nullptr) -> PartCommand& {
        c.push_back({menu, QString::fromLatin1(text), shortcut, std::move(run), std::move(enabled)});
        return c.back();
    };
    add(Menu::Edit, "&Find...", QKeySequence::Find, [this] { view_->find(); });
    add(Menu::Edit, "&Edit Text...", {}, [this] { view_->editText(view_->selectedRow()); },
        [this] { return view_->selectedRow() >= 0; });
    PartCommand& readCommand = add(Menu::Edit, "&Read all translation entries from Pellion.net", {},
                                   [this] { read(); }, [this] { return !transfer_; });
    readCommand.separatorBefore = true;
    readCommand.needsConfiguration = true;
    add(Menu::Edit, "&Dump translated text to Pellion.net", {}, [this] { dump(); }, [this] { return !transfer_; })
        .needsConfiguration = true;
    add(Menu::Options, "Translation &Options...", {}, [this] { editOptions(); });
    return c;
}

int CTranslationPart::helpTopic() const { return helptopic::TranslationEditor; }

void CTranslationPart::editOptions()
{
    CTransOptionsDlg dialog(doc_->name(), doc_->characterSet(), host_.interaction(), host_.frameWidget());
    if (dialog.exec() != QDialog::Accepted)
        return;
    doc_->setName(dialog.name());
    const bool newSet = dialog.characterSet() != doc_->characterSet();
    doc_->setCharacterSet(dialog.characterSet());
    doc_->setModified();
    if (newSet)
        view_->refresh(); // the font of the new character set at once
    changed();
}

void CTranslationPart::adopt(CTranslation&& doc)
{
    *doc_ = std::move(doc);
    path_.clear();
    doc_->setModified();
    view_->refresh();
    changed();
}

void CTranslationPart::endTransfer()
{
    // The owner is still in its own call: it goes once that returned.
    if (transfer_) {
        auto* done = transfer_.release();
        QTimer::singleShot(0, [done] { delete done; });
    }
    host_.partChanged();
}

CCorvaneDoc* CTranslationPart::beginTransfer()
{
    if (transfer_)
        return nullptr;
    CCorvaneDoc* target = host_.app().SelectConfigurationDocument();
    if (target)
        transfer_ = std::make_unique<Transfer>();
    return target;
}

void CTranslationPart::read()
{
    CCorvaneDoc* target = beginTransfer();
    if (!target)
        return;
    transfer_->readInto = std::make_unique<CTranslation>();
    CCorvaneApp& app = host_.app();
    transfer_->owner = std::make_unique<ViewTransferOwner>(
        app, TranslationFileWords(), [this, &app](CTransferThread& job, int, int) {
            CProgressWnd progress(host_.frameWidget());
            std::unique_ptr<CTranslation> read = std::move(transfer_->readInto);
            const Outcome outcome = FinishTranslationRead(&job, *read, host_.interaction(), progress);
            endTransfer();
            if (!outcome.completed())
                return;
            if (auto* frame = qobject_cast<CDocFrame*>(app.newDocument(DocumentKind::Translation)))
                static_cast<CTranslationPart&>(frame->part()).adopt(std::move(*read));
        },
        host_.frameWidget());
    CProgressWnd progress(host_.frameWidget());
    auto started = StartTranslationRead(*transfer_->readInto, target, transfer_->owner.get(), host_.interaction(),
                                        progress, app.settings());
    if (!started.completed()) {
        transfer_.reset();
        host_.partChanged();
        return;
    }
    started.value.release(); // the done notification disposes of the job
    host_.partChanged();
}

void CTranslationPart::dump()
{
    CCorvaneDoc* target = beginTransfer();
    if (!target)
        return;
    CCorvaneApp& app = host_.app();
    transfer_->owner = std::make_unique<ViewTransferOwner>(app, TranslationFileWords(),
                                                           [this](CTransferThread& job, int, int) {
                                                               (void)FinishTranslationDump(&job, host_.interaction());
                                                               endTransfer();
                                                           },
                                                           host_.frameWidget());
    CProgressWnd progress(host_.frameWidget());
    auto started =
        StartTranslationDump(*doc_, target, transfer_->owner.get(), host_.interaction(), progress, app.settings());
    if (!started.completed()) {
        transfer_.reset();
        host_.partChanged();
        return;
    }
    started.value.release(); // the done notification disposes of the job
    host_.partChanged();
}

bool PaintTranslation(QPrinter& printer, const std::string& title, const std::vector<std::pair<QString, QString>>& rows,
                      const QDateTime& when)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setFont(ListingFont());
    const QFontMetrics metrics(painter.font(), &printer);
    const int lineHeight = metrics.height();
    const QString date = QLocale::c().toString(when, QStringLiteral("MMMM dd, yyyy HH:mm "));
    painter.drawText(0, metrics.ascent(), QString::fromStdString(title) + QStringLiteral(" - ") + date);
    // "%-38.38s" counted in characters, not in the bytes of their UTF-8 form.
    auto column = [](const QString& text) { return text.left(38).leftJustified(38, QLatin1Char(' ')); };
    int y = 4 * lineHeight;
    for (const auto& [original, translation] : rows) {
        if (y > 55 * lineHeight) {
            if (!printer.newPage())
                return false;
            y = 0;
        }
        painter.drawText(0, y + metrics.ascent(), column(original) + QStringLiteral("   ") + column(translation));
        y += lineHeight;
    }
    return painter.end();
}

bool CTranslationPart::print(QWidget* parent, PrintAction action, const QString& printerName)
{
    const CodePage& page = CodePage::ForCharacterSet(doc_->characterSet());
    std::vector<std::pair<QString, QString>> rows;
    rows.reserve(kTranslatableTexts);
    for (int i = 0; i < kTranslatableTexts; ++i)
        rows.emplace_back(QString::fromStdString(page.toUtf8(Literal(i))),
                          QString::fromStdString(page.toUtf8(doc_->text(i))));
    const std::string name = title();
    return PrintPages(parent, action, printerName, false,
                      [&](QPrinter& printer, bool) { return PaintTranslation(printer, name, rows); });
}

void RegisterTranslationPart(DocumentParts& parts)
{
    parts.add(DocumentKind::Translation,
              [](DocumentPartHost& host) { return std::make_unique<CTranslationPart>(host); });
}

} // namespace corvane::app
