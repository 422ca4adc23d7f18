/*
 * Shows the translation document as a two-column table and lets the user edit and search it.
 * CTransModel holds no rows of its own: it reads each one from the CTranslation when asked and
 * converts both texts through the code page of the document's character set. CTransView adds
 * single-row selection, the edit dialog and the search. An accepted edit repaints only its row and
 * then calls the changed callback. Search requests come back from CFindDialog through
 * searchRequested, which passes the view's RowSearch state to RunTranslationSearch so that state
 * carries over from one search to the next.
 */
#include "translation/transview.h"

#include "common/columnfit.h"
#include "common/interaction.h"
#include "dictionary/literals.h"
#include "common/codepage.h"
#include "translation/transdialogs.h"
#include "translation/translation.h"
#include "translation/translationsearch.h"

#include <QBrush>
#include <QHeaderView>
#include <QKeyEvent>

namespace corvane::app {

// ---- Model

int CTransModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kTranslatableTexts; }

int CTransModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

// Column 0 is the controller literal and column 1 the document's text for the same row. Both are
// stored as bytes in the character set's code page and turned into UTF-8 only for display.
QVariant CTransModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    const bool translation = index.column() == 1;
    switch (role) {
    case Qt::DisplayRole: {
        const CodePage& page = CodePage::ForCharacterSet(doc_.characterSet());
        return QString::fromStdString(page.toUtf8(translation ? std::string_view(doc_.text(row)) : Literal(row)));
    }
    // Only the translation cell is tinted, and only while isTooLong holds for its row.
    case Qt::BackgroundRole:
        if (translation && doc_.isTooLong(row))
            return QBrush(QColor(255, 214, 214));
        return {};
    // Both counts are byte sizes of the stored strings, taken before any code-page conversion.
    case Qt::ToolTipRole:
        if (translation && doc_.isTooLong(row))
            return QStringLiteral("Longer than the original: the controller keeps room for %1 characters, this "
                                  "text has %2.")
                .arg(Literal(row).size())
                .arg(doc_.text(row).size());
        return {};
    default: return {};
    }
}

QVariant CTransModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("Original") : QStringLiteral("Translation");
}

// An empty reset pair is enough because the model keeps no copy of the rows: the view reads every
// cell again from the document.
void CTransModel::reload()
{
    beginResetModel();
    endResetModel();
}

// Both cells of the row are signalled, so the text, tint and tooltip of the translation are all
// read again.
void CTransModel::rowChanged(int row) { emit dataChanged(index(row, 0), index(row, 1)); }

// ---- View

CTransView::CTransView(CTranslation& doc, Interaction& interaction, QWidget* parent)
    : QTreeView(parent), doc_(doc), interaction_(interaction), model_(new CTransModel(doc, this))
{
    setObjectName(QStringLiteral("translationView"));
    setModel(model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells are never edited in place. A double-click or Enter opens the edit dialog, so every
    // change goes through setText's checks.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsClickable(false);
    header()->setStretchLastSection(true);
    // The selection stays visible without the focus.
    QPalette shown = palette();
    shown.setColor(QPalette::Inactive, QPalette::Highlight, shown.color(QPalette::Active, QPalette::Highlight));
    shown.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   shown.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(shown);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { editText(index.row()); });
    // Sets the font and fits the columns before the view is first shown.
    refresh();
}

CTransView::~CTransView()
{
    // findDialog_ is a QPointer, so it reads null once the dialog is gone, and the delete then
    // does nothing.
    delete findDialog_;
}

void CTransView::refresh()
{
    // Taken before the model reset clears the selection, so the same row can be selected again
    // afterwards.
    const int selected = selectedRow();
    setFont(TranslationFont(doc_.characterSet()));
    model_->reload();
    fitColumns();
    if (selected >= 0)
        selectRow(selected);
}

void CTransView::fitColumns()
{
    // The few long originals do not push the translations out of sight.
    FitColumnsToContents(*this, *header(), nullptr, std::max(120, viewport()->width() / 2));
}

void CTransView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    // Refits after every resize so the half-width cap follows the new width.
    fitColumns();
}

int CTransView::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    // Single selection means at most one row. The result is -1 when no row is selected.
    return rows.isEmpty() ? -1 : rows.front().row();
}

void CTransView::selectRow(int row)
{
    // An out-of-range row, including -1, clears the selection instead of selecting something.
    if (row < 0 || row >= kTranslatableTexts) {
        clearSelection();
        return;
    }
    const QModelIndex index = model_->index(row, 0);
    // Moving the current index as well as the selection lets keyboard navigation continue from
    // this row.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

bool CTransView::editText(int row)
{
    if (row < 0 || row >= kTranslatableTexts)
        return false;
    CTextEditDlg dialog(std::string(Literal(row)), doc_.text(row), doc_.characterSet(), interaction_, this);
    dialog.exec();
    // The dialog's result code is not read: only a text that differs from the stored one counts as
    // an edit.
    if (dialog.text() == doc_.text(row))
        return false;
    // setText may refuse the text. Its message is shown, and the row is neither repainted nor
    // reported as changed.
    if (const Outcome set = doc_.setText(row, dialog.text()); !set.completed()) {
        interaction_.showMessage(set.message, "Edit Text", MessageIcon::Warning);
        return false;
    }
    model_->rowChanged(row);
    if (changed)
        changed();
    return true;
}

void CTransView::find()
{
    if (!findDialog_)
        findDialog_ = new CFindDialog(*this, this);
    findDialog_->show();
    findDialog_->raise();
    findDialog_->activateWindow();
}

void CTransView::searchRequested(CFindDialog& dialog, SearchMode mode)
{
    // Opening the dialog starts no search.
    if (mode == SearchMode::Created)
        return;
    const int current = selectedRow();
    // The search starts from the selected row, or from no row when nothing is selected.
    const TranslationSearchResult result = RunTranslationSearch(
        doc_, dialog.request(), mode, current >= 0 ? std::optional<int>(current) : std::nullopt, rowSearch_);
    // When the search changed the texts, every row is reloaded and changed fires. No hit is
    // selected in that case.
    if (result.reset) {
        refresh();
        if (changed)
            changed();
        return;
    }
    if (!result.found) {
        interaction_.showMessage(std::string(kTextNotFound), "Corvane", MessageIcon::Information);
        return;
    }
    selectRow(*result.found);
    // Focus returns from the dialog to the list, so Enter edits the row that was found.
    setFocus();
}

void CTransView::keyPressEvent(QKeyEvent* event)
{
    // Enter on a selected row opens the edit dialog instead of QTreeView's default handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && selectedRow() >= 0) {
        editText(selectedRow());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

} // namespace corvane::app
