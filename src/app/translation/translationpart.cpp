/*
 * The translation document part creates its CTransView on first use and connects the view's change
 * callback to the host's change notice and the status bar counts. newDocument, load and adopt
 * replace the CTranslation and refresh the view, and the menu commands and editOptions work
 * through the view and the document. Every use of view_ assumes view() has already run, which
 * newDocument and load do. Printing converts each literal and its translation through the
 * document's code page and lays them out in two columns of 38 characters.
 */
#include "translation/translationpart.h"

#include "common/cformat.h"
#include "common/documentwindow.h"
#include "common/helptopics.h"
#include "common/interaction.h"
#include "common/printing.h"
#include "dictionary/literals.h"
#include "common/codepage.h"
#include "translation/transdialogs.h"
#include "translation/translationtransfer.h"
#include "translation/transview.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QTimer>

namespace corvane::app {

CTranslationPart::CTranslationPart(DocumentPartHost& host)
    : DesignerPart(host, DocumentKind::Translation, helptopic::TranslationEditor, std::make_unique<CTranslation>())
{
}

QWidget* CTranslationPart::view()
{
    // The view is built once and later calls return the same widget. Its changed callback runs
    // changed(), which notifies the host and refreshes the counts.
    if (!view_) {
        view_ = new CTransView(*doc_, host_.interaction());
        view_->changed = [this] { changed(); };
    }
    return view_;
}

QString CTranslationPart::countsText() const
{
    // The counts carry a leading and a trailing space and are measured against kTranslatableTexts.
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
    // Nothing is shown when the frame is not a CDocumentWindow or has no document pane.
    if (auto* frame = qobject_cast<CDocumentWindow*>(host_.frameWidget()))
        if (QLabel* pane = frame->statusPane(CDocumentWindow::DocumentPane))
            pane->setText(countsText());
}

void CTranslationPart::newDocument()
{
    *doc_ = CTranslation();
    // The clearing of path_ here detaches the new document from any file.
    path_.clear();
    view();
    view_->refresh();
    // The frame may still be in the making: its status bar shows the counts once it is there.
    QTimer::singleShot(0, view_, [this] { updateCounts(); });
}

FileResult CTranslationPart::load(const std::string& path)
{
    FileResult result = opened(LoadTranslationFile(*doc_, path, host_.interaction()), path);
    // The view is refreshed whether or not the load succeeded.
    view();
    view_->refresh();
    // An older file, converted as it was read: kept as .LXB and saved at the
    // current revision when it is first shown.
    if (result.ok() && doc_->converted)
        (void)BackUpConvertedTranslation(*doc_, path_, host_.interaction());
    updateCounts();
    return result;
}

std::vector<PartCommand> CTranslationPart::commands()
{
    using Menu = PartCommand::Menu;
    PartCommandList c;
    c.add(Menu::Edit, "&Find...", QKeySequence::Find, [this] { view_->find(); });
    c.add(Menu::Edit, "&Edit Text...", {}, [this] { view_->editText(view_->selectedRow()); },
        [this] { return view_->selectedRow() >= 0; });
    addTransferCommands(c, "&Read all translation entries from Pellion.net", "&Dump translated text to Pellion.net");
    c.add(Menu::Options, "Translation &Options...", {}, [this] { editOptions(); });
    return std::move(c.commands);
}

void CTranslationPart::editOptions()
{
    CTransOptionsDlg dialog(doc_->name(), doc_->characterSet(), host_.interaction(), host_.frameWidget());
    if (dialog.exec() != QDialog::Accepted)
        return;
    doc_->setName(dialog.name());
    // The comparison is made before setCharacterSet overwrites the old set. The view is refreshed
    // only on a change, while changed() runs either way.
    const bool newSet = dialog.characterSet() != doc_->characterSet();
    doc_->setCharacterSet(dialog.characterSet());
    doc_->setModified();
    if (newSet)
        view_->refresh(); // the font of the new character set at once
    changed();
}

FileChoice<CTranslation> CTranslationPart::transferFile() const { return FixedFile(TranslationFile()); }

void CTranslationPart::adopt(std::unique_ptr<CTranslation> doc)
{
    takeOver(std::move(doc));
    // takeOver replaces the document, and the refresh needs view_ to have been built already.
    view_->refresh();
    changed();
}

bool PaintTranslation(QPrinter& printer, const std::string& title, const std::vector<std::pair<QString, QString>>& rows,
                      const QDateTime& when)
{
    // The C locale gives English month names whatever the system language is, and the format ends
    // in a space.
    const QString date = QLocale::c().toString(when, QStringLiteral("MMMM dd, yyyy HH:mm "));
    // "%-38.38s" counted in characters, not in the bytes of their UTF-8 form.
    auto column = [](const QString& text) { return text.left(38).leftJustified(38, QLatin1Char(' ')); };
    const QString heading = QString::fromStdString(title) + QStringLiteral(" - ") + date;
    return PaintListRows(printer, heading, rows.size(),
                         [&](QPainter& painter, const QFontMetrics&, std::size_t row, int baseline) {
                             const auto& [original, translation] = rows[row];
                             // Each row is 38 + 3 + 38 = 79 characters: the original, three
                             // spaces, then the translation.
                             painter.drawText(0, baseline,
                                              column(original) + QStringLiteral("   ") + column(translation));
                         });
}

bool CTranslationPart::print(QWidget* parent, PrintAction action, const QString& printerName)
{
    const CodePage& page = CodePage::ForCharacterSet(doc_->characterSet());
    std::vector<std::pair<QString, QString>> rows;
    rows.reserve(kTranslatableTexts);
    // All rows are converted before printing starts. Literal(i) gives the original text and
    // doc_->text(i) its translation, both decoded with the document's code page.
    for (int i = 0; i < kTranslatableTexts; ++i)
        rows.emplace_back(QString::fromStdString(page.toUtf8(Literal(i))),
                          QString::fromStdString(page.toUtf8(doc_->text(i))));
    return printTitled(parent, action, printerName, [&](QPrinter& printer, const std::string& name) {
        return PaintTranslation(printer, name, rows);
    });
}

void RegisterTranslationPart(DocumentParts& parts)
{
    // The factory makes a new CTranslationPart for each host it is handed.
    parts.add(DocumentKind::Translation,
              [](DocumentPartHost& host) { return std::make_unique<CTranslationPart>(host); });
}

} // namespace corvane::app
