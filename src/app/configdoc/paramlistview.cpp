/*
 * Shows one directory's parameters, or the matches of a filter across directories, as a table
 * model displayed by two views. The details tree and the icon list share one selection model
 * inside a stacked widget, with a filter bar and a Changed-only toggle above them. refresh refills
 * the model from the document and the settings, restores the column widths and chooses the current
 * row. A double-click or Enter edits a row through EditProgramCode and updates only that row
 * afterwards. Column widths the person set are remembered and reapplied, and the last column is
 * fitted to the rest of the viewport.
 */
#include "configdoc/paramlistview.h"

#include "common/settings.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/directorytreeview.h"
#include "configdoc/editprogramcode.h"
#include "configdoc/paneselection.h"
#include "dictionary/dbparam.h"
#include "dictionary/directories.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane::app {

namespace {

QFont ListFont()
{
    // Asked for by family, with a sans-serif style hint for when that family is missing.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(10);
    return font;
}

} // namespace

ParamListModel::ParamListModel(CCorvaneDoc& doc, QObject* parent) : QAbstractTableModel(parent), doc_(doc) {}

void ParamListModel::setCharSet(int charSet)
{
    // The text font is rebuilt only when the character set changes or textFont_ has no family yet.
    if (charSet != charSet_ || textFont_.family().isEmpty())
        textFont_ = TextCodeFont(charSet);
    charSet_ = charSet;
}

void ParamListModel::fill(int directory, bool showSecurityLevel, int charSet)
{
    // The reset tells both views that every index and the selection are gone before rows_ is
    // replaced.
    beginResetModel();
    directory_ = directory;
    filtered_ = false;
    showLevel_ = showSecurityLevel;
    setCharSet(charSet);
    rows_ = ParamListRows(doc_, directory);
    endResetModel();
}

void ParamListModel::fillFiltered(const ParamFilter& filter, bool showSecurityLevel, int charSet)
{
    beginResetModel();
    // directory_ -1 marks a list drawn from every directory. filtered_ adds a last column naming
    // each row's directory.
    directory_ = -1;
    filtered_ = true;
    showLevel_ = showSecurityLevel;
    setCharSet(charSet);
    rows_ = FilteredParamRows(doc_, filter, charSet);
    endResetModel();
}

void ParamListModel::updateRow(int row)
{
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return;
    // The row is rebuilt from the document for the same parameter, and every column of it is
    // reported changed.
    rows_[static_cast<std::size_t>(row)] = ParamListRow(doc_, *rows_[static_cast<std::size_t>(row)].param);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void ParamListModel::setIconsShown(bool shown)
{
    if (shown == iconsShown_)
        return;
    iconsShown_ = shown;
    // Only the icons of column 0 change. An empty model is skipped, because index(-1, 0) would be
    // invalid.
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

DBParam* ParamListModel::param(int row) const
{
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return nullptr;
    return rows_[static_cast<std::size_t>(row)].param;
}

int ParamListModel::rowCount(const QModelIndex& parent) const
{
    // The model is a flat table: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ParamListModel::columnCount(const QModelIndex& parent) const
{
    // A filtered list has one more column than ParamListColumnCount gives, for the directory name.
    return parent.isValid() ? 0 : ParamListColumnCount(showLevel_) + (filtered_ ? 1 : 0);
}

QString ParamListModel::valueText(const ParamRow& row) const
{
    // Only text codes are converted from the controller character set; other values are shown as
    // stored.
    if (row.param->entry().type == ValueType::Text)
        return QString::fromStdString(ControllerTextToUtf8(row.value, charSet_));
    return QString::fromStdString(row.value);
}

QVariant ParamListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return {};
    const ParamRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        // Columns 0 to 2 are fixed. Next, a filtered list's last column shows the directory, and
        // then kSecurityLevelColumn shows the level.
        switch (index.column()) {
        case 0: return QString::fromStdString(row.description);
        case 1: return valueText(row);
        case 2: return QString::fromStdString(row.comment);
        default: break;
        }
        if (filtered_ && index.column() == columnCount() - 1) {
            const std::string_view name = DirectoryName(row.param->directory());
            return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        }
        if (index.column() == kSecurityLevelColumn)
            return QString::fromStdString(row.level);
        return {};
    case Qt::FontRole:
        // The text code font is used only in the value column of text codes.
        if (index.column() == 1 && row.param->entry().type == ValueType::Text)
            return textFont_;
        return {};
    case Qt::DecorationRole:
        // Icons are returned only while iconsShown_ is set, which updateIcon ties to the
        // non-Details modes.
        if (index.column() == 0 && iconsShown_)
            return TreeImage(TreeImageOfDirectory(row.param->directory()));
        return {};
    case Qt::ToolTipRole:
        if (index.column() == 0)
            return QString::fromStdString(row.description);
        return {};
    default: return {};
    }
}

QVariant ParamListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    // The added directory column has its own title; the other sections index kParamListColumns.
    if (filtered_ && section == columnCount() - 1)
        return QString::fromLatin1(kDirectoryColumnTitle);
    return QString::fromLatin1(kParamListColumns[static_cast<std::size_t>(section)].title);
}

CParamListView::CParamListView(CCorvaneDoc& doc, ControllerLink& link, Settings& settings, Interaction& interaction,
                               QWidget* parent)
    : QWidget(parent), doc_(doc), link_(link), settings_(settings), interaction_(interaction),
      model_(new ParamListModel(doc, this)), stack_(new QStackedWidget(this)), details_(new QTreeView(stack_)),
      icons_(new QListView(stack_)), filter_(new QLineEdit(this)),
      findAction_(new QAction(QStringLiteral("&Find Code"), this)),
      changedOnly_(new QAction(QStringLiteral("C&hanged from a new file"), this))
{
    setObjectName(QStringLiteral("paramList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    // The filter bar: typing refills the list with the matches of every directory.
    auto* bar = new QHBoxLayout;
    filter_->setObjectName(QStringLiteral("paramFilter"));
    filter_->setPlaceholderText(QStringLiteral("Find a code: number, description or value (Ctrl+F)"));
    filter_->setClearButtonEnabled(true);
    // The event filter turns Esc, Enter, Down and Tab in the filter into moves to the list.
    filter_->installEventFilter(this);
    connect(filter_, &QLineEdit::textChanged, this, [this] { refresh(); });
    findAction_->setObjectName(QStringLiteral("Find Code"));
    findAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // WindowShortcut lets Ctrl+F reach the filter from anywhere in the window, not only from this
    // widget.
    findAction_->setShortcutContext(Qt::WindowShortcut);
    connect(findAction_, &QAction::triggered, this, [this] {
        filter_->setFocus(Qt::ShortcutFocusReason);
        filter_->selectAll();
    });
    addAction(findAction_);
    changedOnly_->setObjectName(QStringLiteral("Changed from a new file"));
    changedOnly_->setCheckable(true);
    changedOnly_->setToolTip(
        QStringLiteral("List only the codes whose value or security level differs from a new data file's"));
    connect(changedOnly_, &QAction::toggled, this, [this] { refresh(); });
    auto* changedButton = new QToolButton(this);
    changedButton->setObjectName(QStringLiteral("changedOnly"));
    changedButton->setDefaultAction(changedOnly_);
    changedButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(filter_, 1);
    bar->addWidget(changedButton);
    layout->addLayout(bar);
    layout->addWidget(stack_);

    const QFont font = ListFont();
    details_->setObjectName(QStringLiteral("paramDetails"));
    details_->setModel(model_);
    details_->setRootIsDecorated(false);
    details_->setItemsExpandable(false);
    details_->setUniformRowHeights(true);
    details_->setAllColumnsShowFocus(true);
    details_->setSelectionBehavior(QAbstractItemView::SelectRows);
    details_->setSelectionMode(QAbstractItemView::SingleSelection);
    details_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    details_->header()->setStretchLastSection(false); // fitLastColumn() gives it the rest
    details_->header()->setSectionsMovable(false);
    details_->setFont(font);

    icons_->setObjectName(QStringLiteral("paramIcons"));
    icons_->setModel(model_);
    // Both views use the details selection model, so switching modes keeps the current row, and
    // currentRow reads it from one place.
    icons_->setSelectionModel(details_->selectionModel());
    // The icon modes show only the description column.
    icons_->setModelColumn(0);
    icons_->setSelectionMode(QAbstractItemView::SingleSelection);
    icons_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    icons_->setResizeMode(QListView::Adjust);
    icons_->setFont(font);

    // A column the person sized keeps its width; the last one takes the rest.
    connect(details_->header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // applyingWidths_ keeps resizes made by the code from being recorded as chosen widths. The
        // last column is excluded, because it is always fitted.
        if (!applyingWidths_ && section >= 0 && section < details_->header()->count() - 1 &&
            section < static_cast<int>(widths_.size())) {
            widths_[static_cast<std::size_t>(section)] = size;
            chosen_[static_cast<std::size_t>(section)] = true;
            fitLastColumn();
        }
    });

    stack_->addWidget(details_);
    stack_->addWidget(icons_);
    stack_->setCurrentWidget(details_);

    details_->viewport()->installEventFilter(this); // a new width may leave the last column short
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(icons_)}) {
        GreySelectionWithoutFocus(*view);
        view->installEventFilter(this);
        connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            // Double-clicking either view edits the clicked row.
            if (index.isValid())
                editRow(index.row());
        });
    }
}

QAbstractItemView* CParamListView::activeView() const
{
    return mode_ == ListViewMode::Details ? static_cast<QAbstractItemView*>(details_)
                                          : static_cast<QAbstractItemView*>(icons_);
}

void CParamListView::applyColumnWidths()
{
    // After a refill or a changed row: the widths the person chose come back,
    // the other columns fit what they now show, never narrower than they start.
    {
        // A resize may show a scroll bar, and the viewport's new width fits the last column at once.
        const QScopedValueRollback applying(applyingWidths_, true);
        QHeaderView* header = details_->header();
        header->setStretchLastSection(false); // the last column is fitted below
        const QAbstractItemView* view = details_;
        // Every column but the last gets the chosen width, or else the widest of its content hint,
        // its header hint and its starting width. With 120, 80 and 150 it gets 150.
        for (int c = 0; c + 1 < model_->columnCount(); ++c) {
            const auto i = static_cast<std::size_t>(c);
            const int least = i < kParamListColumns.size() ? kParamListColumns[i].width : 0;
            header->resizeSection(
                c, chosen_[i] ? widths_[i] : std::max({view->sizeHintForColumn(c), header->sectionSizeHint(c), least}));
        }
    }
    fitLastColumn();
}

void CParamListView::fitLastColumn()
{
    // The last column takes the rest of the view, but never less than it
    // needs: without room the view scrolls.
    QHeaderView* header = details_->header();
    const int last = header->count() - 1;
    if (last < 0)
        return;
    // The rest is the viewport width minus the other columns. A 600 viewport with columns of 200
    // and 150 leaves 250, unless the content needs more.
    int rest = details_->viewport()->width();
    for (int c = 0; c < last; ++c)
        rest -= header->sectionSize(c);
    const QAbstractItemView* view = details_;
    const auto i = static_cast<std::size_t>(last);
    const int least = i < kParamListColumns.size() ? kParamListColumns[i].width : 0;
    // Set so that this resize is not recorded as a width the person chose.
    const QScopedValueRollback applying(applyingWidths_, true);
    header->resizeSection(last, std::max({rest, view->sizeHintForColumn(last), header->sectionSizeHint(last), least}));
}

void CParamListView::refresh()
{
    // The previous row and whether the list was filtered are read before the refill replaces them.
    const int previous = currentRow();
    const bool wasFiltered = model_->filtered();
    const int directory = doc_.currentDirectory();
    const bool showLevel = settings_.value(settings::ViewShowSecLvl) != 0;
    const int charSet = settings_.value(settings::ViewTextCharSet);
    const ParamFilter wanted = filter();
    // An active filter lists matches from every directory. Otherwise only the document's current
    // directory is listed.
    if (wanted.active())
        model_->fillFiltered(wanted, showLevel, charSet);
    else
        model_->fill(directory, showLevel, charSet);
    applyColumnWidths();
    updateIcon();
    // Matches start at the first; a directory keeps its row as it always has.
    const int row = model_->filtered() ? (model_->rowCount() > 0 ? 0 : -1)
                                       : RowToSelect(directory, wasFiltered ? -1 : previous, model_->rowCount());
    if (row >= 0)
        setCurrentRow(row);
}

ParamFilter CParamListView::filter() const
{
    return {filter_->text().toStdString(), changedOnly_->isChecked()};
}

void CParamListView::clearFilter()
{
    // Without a filter there is nothing to clear, and no refresh is made.
    if (!isFiltering())
        return;
    // The blockers stop each change from refilling the list on its own, so the list is refilled
    // only once below.
    const QSignalBlocker textBlocker(filter_);
    const QSignalBlocker changedBlocker(changedOnly_);
    filter_->clear();
    changedOnly_->setChecked(false);
    refresh();
}

int CParamListView::currentRow() const
{
    // Read from the details selection model, which the icon view shares.
    const QModelIndex index = details_->selectionModel()->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void CParamListView::setCurrentRow(int row)
{
    const QModelIndex index = model_->index(row, 0);
    if (!index.isValid())
        return;
    // The whole row becomes the single selection, and the view that is showing scrolls to it.
    details_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    activeView()->scrollTo(index);
}

int CParamListView::columnWidth(int column) const
{
    return details_->header()->sectionSize(column);
}

QString CParamListView::cellText(int row, int column) const
{
    return model_->data(model_->index(row, column), Qt::DisplayRole).toString();
}

void CParamListView::setViewMode(ListViewMode mode)
{
    mode_ = mode;
    switch (mode) {
    case ListViewMode::Details:
        stack_->setCurrentWidget(details_);
        break;
    case ListViewMode::LargeIcons:
        // Large icons use a free grid of 100 by 72 with wrapped text. Small icons wrap left to
        // right in 200 by 20 cells. List flows top to bottom with fixed positions.
        icons_->setViewMode(QListView::IconMode);
        icons_->setIconSize(QSize(32, 32));
        icons_->setGridSize(QSize(100, 72));
        icons_->setWordWrap(true);
        icons_->setMovement(QListView::Free);
        stack_->setCurrentWidget(icons_);
        break;
    case ListViewMode::SmallIcons:
        icons_->setViewMode(QListView::ListMode);
        icons_->setIconSize(QSize(16, 16));
        icons_->setGridSize(QSize(200, 20));
        icons_->setFlow(QListView::LeftToRight);
        icons_->setWrapping(true);
        icons_->setWordWrap(false);
        icons_->setMovement(QListView::Free);
        stack_->setCurrentWidget(icons_);
        break;
    case ListViewMode::List:
        icons_->setViewMode(QListView::ListMode);
        icons_->setIconSize(QSize(16, 16));
        icons_->setGridSize(QSize());
        icons_->setFlow(QListView::TopToBottom);
        icons_->setWrapping(true);
        icons_->setWordWrap(false);
        icons_->setMovement(QListView::Static);
        stack_->setCurrentWidget(icons_);
        break;
    }
    updateIcon();
    // Focus moves to the newly shown view only if it was already somewhere in this widget.
    if (hasFocus() || stack_->hasFocus() || details_->hasFocus() || icons_->hasFocus())
        activeView()->setFocus();
}

void CParamListView::updateIcon()
{
    model_->setIconsShown(mode_ != ListViewMode::Details);
}

void CParamListView::arrange()
{
    if (mode_ == ListViewMode::Details)
        return;
    // Setting the view mode again forgets every position an icon was dragged to.
    const ListViewMode mode = mode_;
    // The opposite QListView mode is set first, so that setViewMode below sets the mode anew.
    icons_->setViewMode(mode == ListViewMode::LargeIcons ? QListView::ListMode : QListView::IconMode);
    setViewMode(mode);
    icons_->doItemsLayout();
}

bool CParamListView::editRow(int row)
{
    DBParam* param = model_->param(row);
    if (!param)
        return false;
    // A cancelled or unchanged edit returns false and leaves the list untouched.
    if (!EditProgramCode(this, doc_, link_, *param, settings_, interaction_))
        return false;
    model_->updateRow(row);
    // The new value may be wider or narrower, so the automatic widths are fitted again.
    applyColumnWidths();
    return true;
}

void CParamListView::focusList()
{
    activeView()->setFocus(Qt::TabFocusReason);
}

bool CParamListView::eventFilter(QObject* watched, QEvent* event)
{
    // A new viewport width changes the space left for the last column.
    if (event->type() == QEvent::Resize && watched == details_->viewport())
        fitLastColumn();
    if (event->type() == QEvent::KeyPress && watched == filter_) {
        // Esc leaves the filter empty, Enter, Down and Tab go to the matches.
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Escape:
            clearFilter();
            focusList();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            focusList();
            return true;
        default: break;
        }
    }
    // In either view, Tab emits tabPressed instead of moving between cells. Enter edits the
    // current row, and it is consumed even when no row is current.
    if (event->type() == QEvent::KeyPress && (watched == details_ || watched == icons_)) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            emit tabPressed();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (currentRow() >= 0)
                editRow(currentRow());
            return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace corvane::app
