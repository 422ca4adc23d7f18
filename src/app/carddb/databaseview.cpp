/*
 * Shows a CDatabase as a table: CDatabaseModel holds a text snapshot of the records, rebuilt by
 * refill(), with Count() card rows followed by one blank row for adding. CDatabaseView owns that
 * model and the single-row selection, edits or adds cards through the record dialog, deletes them,
 * and after each change refreshes, reselects and calls its changed callback. Searches wrap the
 * document in a RecordRows built from the current selection and direction, handed to a RowSearch
 * kept by the view. Because the model copies text, every change to the document must be followed
 * by refresh() before the table shows it.
 */
#include "carddb/databaseview.h"

#include "carddb/carddatabase.h"
#include "carddb/databasedlg.h"
#include "common/cformat.h"
#include "common/interaction.h"

#include "common/columnfit.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>

namespace corvane::app {

namespace {

constexpr const char* kHeaders[6] = {"ID Number", "HID #", "PIN", "Field #1", "Field #2", "Field #3"};

// The records as the search sees them: every record's whole text.
class RecordRows : public SearchRows {
public:
    // Built anew for each search, so it carries the selection and direction of that moment.
    RecordRows(const CDatabase& db, int selected, SearchDirection direction)
        : db_(db), selected_(selected), direction_(direction)
    {
    }
    int rowCount() const override { return db_.Count(); }
    std::string text(int row, int) const override { return db_.Record(row); }
    std::optional<int> currentRow() const override
    {
        // With nothing selected the search has no starting row.
        if (selected_ < 0)
            return std::nullopt;
        // From the blank row a backward search starts at the last card.
        if (selected_ >= db_.Count() && direction_ == SearchDirection::Backward)
            return db_.Count() - 1;
        return selected_;
    }

private:
    const CDatabase& db_;
    int selected_;
    SearchDirection direction_;
};

} // namespace

CDatabaseModel::CDatabaseModel(const CDatabase& db, QObject* parent) : QAbstractTableModel(parent), db_(db) {}

void CDatabaseModel::refill()
{
    beginResetModel();
    rows_.clear();
    // One extra slot for the blank row pushed after the records.
    rows_.reserve(static_cast<std::size_t>(db_.Count()) + 1);
    for (const std::string& record : db_.records()) {
        // Only the first six columns are shown, in the order of kHeaders.
        const std::vector<std::string> columns = CardColumns(record);
        std::array<QString, 6> row;
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = QString::fromStdString(columns[i]);
        rows_.push_back(std::move(row));
    }
    rows_.emplace_back(); // the blank row
    endResetModel();
}

int CDatabaseModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CDatabaseModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 6;
}

QVariant CDatabaseModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return {};
    // The blank row's six strings are empty, so it displays as an empty line.
    return rows_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
}

QVariant CDatabaseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= 6)
        return {};
    return QString::fromLatin1(kHeaders[section]);
}

CDatabaseView::CDatabaseView(CDatabase& doc, Interaction& interaction, QWidget* parent)
    : QTableView(parent), doc_(doc), interaction_(interaction), model_(doc, this)
{
    setObjectName(QStringLiteral("databaseView"));
    setModel(&model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    verticalHeader()->hide();
    // Rows are four pixels taller than the font's line height.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    QFont font(QStringLiteral("HVD Bold"));
    font.setBold(true);
    setFont(font);
    // The selection stays visible without the focus.
    QPalette shown = palette();
    shown.setColor(QPalette::Inactive, QPalette::Highlight, shown.color(QPalette::Active, QPalette::Highlight));
    shown.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   shown.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(shown);
    beep = [] { QApplication::beep(); };
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { notify(); });
    // Double-clicking the blank row adds a card, since editRow treats index Count() as adding.
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { editRow(index.row()); });
    refresh();
    // The view opens with the blank row selected.
    selectRow(doc_.Count());
}

CDatabaseView::~CDatabaseView() = default;

void CDatabaseView::notify()
{
    if (changed)
        changed();
}

void CDatabaseView::refresh()
{
    const int selected = selectedRow();
    model_.refill();
    applyColumnWidths();
    // The old index is clamped to the new blank row: with row 5 selected and three cards left, row
    // 3, the blank row, is chosen.
    if (selected >= 0)
        selectRow(std::min(selected, doc_.Count()));
    // The rows the search worked on have just been rebuilt, so what it held about them is dropped.
    search_.forget();
}

int CDatabaseView::selectedRow() const
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList{};
    // Single selection leaves at most one selected row, so the first is the selection.
    return rows.isEmpty() ? -1 : rows.front().row();
}

void CDatabaseView::selectRow(int row)
{
    // The model's row count includes the blank row, so Count() is a valid row here; anything
    // outside clears the selection.
    if (row < 0 || row >= model_.rowCount()) {
        clearSelection();
        return;
    }
    const QModelIndex index = model_.index(row, 0);
    setCurrentIndex(index);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
    // Calls the changed callback directly as well as through the selectionChanged connection.
    notify();
}

bool CDatabaseView::recordSelected() const
{
    const int row = selectedRow();
    return row >= 0 && row < doc_.Count();
}

void CDatabaseView::editRow(int row)
{
    // Accepts rows 0 to Count() inclusive; Count() is the blank row and means adding.
    if (row < 0 || row > doc_.Count())
        return;
    const bool adding = row == doc_.Count();
    if (adding) {
        // The room check comes before the dialog, so a full database is refused without asking for
        // input.
        if (const Checked room = CheckRoomForCard(doc_); !room.ok()) {
            interaction_.showMessage(room.message, "Corvane", MessageIcon::Warning);
            return;
        }
    }
    // A new card starts from an entry whose second field is "0" and whose other fields are empty.
    CDatabaseRecordDlg dialog(adding ? CardEntry{{}, "0", {}, {}, {}} : EntryFromRecord(doc_.Record(row)),
                              interaction_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const CardChange change = adding ? AddCard(doc_, dialog.entry()) : ChangeCard(doc_, row, dialog.entry());
    if (!change.ok()) {
        interaction_.showMessage(change.message, "Corvane", MessageIcon::Warning);
        return;
    }
    refresh();
    // change.value is the row the added or changed card now has.
    selectRow(change.value);
    notify();
}

void CDatabaseView::deleteSelected()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The blank row has no record to remove, so the only response is the beep.
    if (row >= doc_.Count()) {
        if (beep)
            beep();
        return;
    }
    doc_.RemoveRecord(row);
    doc_.setModified();
    refresh();
    // The same index now holds the next card, or the blank row when the last card was removed:
    // deleting row 2 of three cards selects the blank row 2.
    selectRow(row);
    notify();
}

void CDatabaseView::find()
{
    if (!findDialog_)
        findDialog_ = new CFindDialog(*this, this);
    findDialog_->show();
    findDialog_->raise();
    findDialog_->activateWindow();
}

void CDatabaseView::searchRequested(CFindDialog& dialog, SearchMode mode)
{
    // A newly created dialog starts no search.
    if (mode == SearchMode::Created)
        return;
    const RecordRows records(doc_, selectedRow(), dialog.direction());
    const std::optional<int> found = search_.run(records, dialog.request(), mode);
    if (!found) {
        interaction_.showMessage(std::string(kTextNotFound), "Corvane", MessageIcon::Information);
        return;
    }
    selectRow(*found);
}

QString CDatabaseView::positionText() const
{
    if (recordSelected())
        return QString::fromStdString(CFormat("Card %d of %d", selectedRow() + 1, doc_.Count()));
    return QString::fromStdString(CFormat("%d cards", doc_.Count()));
}

QString CDatabaseView::sizeText() const
{
    return QString::fromStdString(CFormat("%d bytes", static_cast<int>(doc_.TotalBytes())));
}

void CDatabaseView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        editSelected();
        return;
    }
    // A plain "." deletes; with Ctrl or Alt held it goes to the table like any other key.
    if (event->key() == Qt::Key_Period && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        deleteSelected();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CDatabaseView::applyColumnWidths()
{
    // Every column but the last is fitted to its contents and the last stretches, after each
    // refill.
    FitColumnsToContents(*this, *horizontalHeader());
}

} // namespace corvane::app
