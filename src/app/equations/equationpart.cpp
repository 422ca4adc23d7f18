/*
 * Ties the equation set into the designer framework. The part owns a CEquationDoc through
 * DesignerPart and creates its CEquationView on first need. It wires the view's change callback to
 * the host and has the view's dialogs remember their geometry. New, load and adopt replace the
 * document, then refresh the view. commands builds the Edit and Options entries, most of which
 * forward to the view. print collects each line's text for PaintEquations, and
 * RegisterEquationPart gives the parts list a factory for the EquationSet kind.
 */
#include "equations/equationpart.h"

#include "common/appservices.h"
#include "common/cformat.h"
#include "common/helptopics.h"
#include "common/interaction.h"
#include "common/printing.h"
#include "common/windowgeometry.h"
#include "equations/equationdlg.h"
#include "equations/equationtransfer.h"
#include "equations/equationview.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPrinter>

namespace corvane::app {

CEquationPart::CEquationPart(DocumentPartHost& host)
    : DesignerPart(host, DocumentKind::EquationSet, helptopic::EquationEditor, std::make_unique<CEquationDoc>())
{
}

QWidget* CEquationPart::view()
{
    // Created once; later calls return the same widget. newDocument and load call view() first so
    // that view_ exists before refresh.
    if (!view_) {
        view_ = new CEquationView(*doc_, host_.interaction());
        // Each edit, selection or clipboard change in the view tells the host that the part
        // changed.
        view_->changed = [this] { host_.partChanged(); };
        view_->preparingDialog = [this](QDialog& dialog) {
            // Every line dialog shares the "EquationDialog" geometry settings.
            RememberDialogGeometry(dialog, host_.app().settings(), "EquationDialog");
        };
    }
    return view_;
}

void CEquationPart::newDocument()
{
    *doc_ = CEquationDoc();
    // The reset document has no file path.
    path_.clear();
    view();
    view_->refresh();
}

FileResult CEquationPart::load(const std::string& path)
{
    // The view is refreshed whether or not loading worked, so it always shows what the document
    // now holds.
    FileResult result = opened(LoadEquationFile(*doc_, path), path);
    view();
    view_->refresh();
    return result;
}

std::vector<PartCommand> CEquationPart::commands()
{
    using Menu = PartCommand::Menu;
    // Commands that need a row are enabled through this check; Paste has its own check on the
    // clipboard.
    auto selected = [this] { return view_->hasSelection(); };
    PartCommandList c;
    c.add(Menu::Edit, "&Insert New...", QKeySequence(Qt::Key_Insert), [this] { view_->insertNew(); });
    c.add(Menu::Edit, "&Edit Equation Line...", {}, [this] { view_->editLine(); }, selected);
    c.add(Menu::Edit, "&Delete", QKeySequence::Delete, [this] { view_->deleteLine(); }, selected);
    // separatorBefore starts a new group in the menu.
    c.add(Menu::Edit, "Cu&t\tCtrl+X", QKeySequence::Cut, [this] { view_->cut(); }, selected).separatorBefore = true;
    c.add(Menu::Edit, "&Copy\tCtrl+C", QKeySequence::Copy, [this] { view_->copy(); }, selected);
    c.add(Menu::Edit, "&Paste\tCtrl+V", QKeySequence::Paste, [this] { view_->paste(); },
          [this] { return view_->canPaste(); });
    c.add(Menu::Edit, "Move &Up", {}, [this] { view_->moveUp(); }, selected).separatorBefore = true;
    c.add(Menu::Edit, "Move &Down", {}, [this] { view_->moveDown(); }, selected);
    addTransferCommands(c, "&Read Equations from Pellion.net", "&Dump Equations to Pellion.net");
    c.add(Menu::Options, "Equation Set &Options...", {}, [this] { editOptions(); });
    return std::move(c.commands);
}

void CEquationPart::editOptions()
{
    CEquationOptionsDlg dialog(doc_->name(), doc_->disableAll(), host_.frameWidget());
    if (dialog.exec() != QDialog::Accepted)
        return;
    doc_->setName(dialog.name());
    doc_->setDisableAll(dialog.disableAll());
    // Marked modified after OK even when nothing changed.
    doc_->setModified();
    host_.partChanged();
}

FileChoice<CEquationDoc> CEquationPart::transferFile() const { return FixedFile(EquationFile()); }

void CEquationPart::adopt(std::unique_ptr<CEquationDoc> doc)
{
    // Uses view_ directly, so view() must already have created the view.
    takeOver(std::move(doc));
    view_->refresh();
    host_.partChanged();
}

bool PaintEquations(QPrinter& printer, const std::string& title, const std::vector<std::string>& rows,
                    const QDateTime& when)
{
    // The C locale keeps the date format the same whatever the system language.
    const QString date = QLocale::c().toString(when, QStringLiteral("MMMM dd, yyyy HH:mm"));
    const QString heading =
        QString::fromStdString(CFormat("%s - Printed %s ", title.c_str(), date.toStdString().c_str()));
    return PaintListRows(printer, heading, rows.size(),
                         [&](QPainter& painter, const QFontMetrics&, std::size_t row, int baseline) {
                             // Each row's text is drawn from the left edge on the baseline
                             // PaintListRows gives.
                             painter.drawText(0, baseline, QString::fromStdString(rows[row]));
                         });
}

bool CEquationPart::print(QWidget* parent, PrintAction action, const QString& printerName)
{
    std::vector<std::string> rows;
    // The printout uses the stored line texts, the same ones the view lists.
    for (const CEquation& line : doc_->lines())
        rows.push_back(line.text);
    return printTitled(parent, action, printerName,
                       [&](QPrinter& printer, const std::string& name) { return PaintEquations(printer, name, rows); });
}

void RegisterEquationPart(DocumentParts& parts)
{
    parts.add(DocumentKind::EquationSet,
              [](DocumentPartHost& host) { return std::make_unique<CEquationPart>(host); });
}

} // namespace corvane::app
