/*
 * Shows a report document as a scrolled page of character cells. The user places, edits, moves,
 * copies and deletes items with the mouse, keys, clipboard and drag and drop. cell_ is measured
 * from the view font and gives every item's rectangle. The zoomed page size sets the scroll bars,
 * and contentOffset converts between viewport and page coordinates. focus_ points at one item of
 * doc_ and is checked with indexOf wherever that item may have been removed. While this view's own
 * drag runs, dragged_ owns the item taken out of the document. Edits mark the document modified,
 * and the owner learns of them through the changed, positionShown and noteShown callbacks.
 */
#include "reports/reportview.h"

#include "common/interaction.h"
#include "configdoc/configview.h"
#include "reports/report.h"
#include "reports/reportclipboard.h"
#include "reports/reportfonts.h"
#include "reports/reportitemdlg.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>
#include <span>

namespace corvane::app {

namespace {

QString EntryFormat()
{
    // The MIME type for encoded entries, which keep every item property across copy and paste.
    return QLatin1String(kReportEntryFormat);
}

bool HasItemData(const QMimeData* mime)
{
    // Accepts either an encoded entry or plain text; a null pointer gives false.
    return mime && (mime->hasFormat(EntryFormat()) || mime->hasText());
}

} // namespace

std::unique_ptr<QMimeData> ItemMimeData(const ReportItem& item, int charSet)
{
    auto mime = std::make_unique<QMimeData>();
    // Carries the item twice: as the encoded entry for a report view, and as UTF-8 text for other
    // programs.
    const std::vector<std::uint8_t> bytes = EncodeReportEntry(item);
    mime->setData(EntryFormat(),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    mime->setText(QString::fromStdString(ControllerTextToUtf8(item.text, charSet)));
    return mime;
}

CReportView::CReportView(CReport& doc, Interaction& interaction, QWidget* parent)
    : QAbstractScrollArea(parent), doc_(&doc), interaction_(interaction)
{
    setObjectName(QStringLiteral("reportView"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAcceptDrops(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // A clipboard change calls notify, so the owner can re-check whether Paste is enabled.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { notify(); });
}

CReportView::~CReportView() = default;

void CReportView::setDocument(CReport& doc)
{
    // The focus and any dragged item belong to the old document, so both are cleared along with
    // the sticky character-set flag.
    doc_ = &doc;
    focus_ = nullptr;
    dragged_.reset();
    charSetChanged_ = false;
    refresh();
}

void CReportView::refresh(bool charSetChanged)
{
    // Once the options changed the character set the bold face stays.
    charSetChanged_ = charSetChanged_ || charSetChanged;
    makeFonts(charSetChanged_);
    // A focus pointer that no longer names an item of the document is dropped before anything uses
    // it.
    if (focus_ && doc_->indexOf(focus_) < 0)
        focus_ = nullptr;
    updateScrollBars();
    updateGeometry();
    viewport()->update();
    notify();
}

void CReportView::makeFonts(bool charSetChanged)
{
    const DesignerFont font = ReportViewFont(doc_->charSet, charSetChanged);
    viewFont_ = font.font;
    const QFontMetrics metrics(viewFont_);
    // Each cell is at least 1 pixel each way, so the divisions in cellAt never divide by zero.
    cell_ = QSize(std::max(1, metrics.horizontalAdvance(QLatin1Char('M'))), std::max(1, metrics.height()));
    showNote({font});
}

void CReportView::showNote(const QList<DesignerFont>& fonts)
{
    note_ = SubstitutionNote(fonts);
    if (noteShown)
        noteShown(note_);
}

QColor CReportView::pageColor() const
{
    return palette().color(QPalette::Button);
}

QString CReportView::itemText(const ReportItem& item) const
{
    return QString::fromStdString(ControllerTextToUtf8(item.text, doc_->charSet));
}

QSize CReportView::pageSize() const
{
    // With 80 columns, 8-pixel cells and zoom 1, the page is 640 wide; the height uses
    // extentLines, not linesPerPage.
    return QSize(doc_->columns() * cell_.width() * zoom(), doc_->extentLines() * cell_.height() * zoom());
}

QRect CReportView::itemRect(const ReportItem& item) const
{
    // Empty text still takes one cell, so the item stays visible and clickable. The +2 covers the
    // frame: "Total" at column 10 in 8×16 cells gives x 80, width 42, height 18.
    const int characters = std::max(1, static_cast<int>(item.text.size()));
    return QRect(item.column * cell_.width(), item.line * cell_.height(), characters * cell_.width() + 2,
                 cell_.height() + 2);
}

QRect CReportView::pastEdgeRect(const ReportItem& item) const
{
    // Measured at the item's own column; zero columns past the edge gives an empty rectangle,
    // which intersects nothing.
    const int past = ColumnsPastEdge(*doc_, item, item.column);
    if (past == 0)
        return {};
    const QRect r = itemRect(item);
    const int edge = pageSize().width();
    // The band runs from the page edge to the overflowing columns' end, or to the item's right
    // side if that lies farther out.
    const int end = std::max(r.right(), edge + past * cell_.width() * zoom() - 1);
    return QRect(QPoint(edge, r.top()), QPoint(end, r.bottom()));
}

std::optional<PageCell> CReportView::cellAt(const QPoint& viewportPos) const
{
    const int x = viewportPos.x() + contentOffset().x();
    const int y = viewportPos.y() + contentOffset().y();
    if (x < 0 || y < 0)
        return std::nullopt;
    // Integer division maps pixels to cells: x 85 with 8-pixel cells at zoom 1 gives column 10.
    PageCell cell{y / zoom() / cell_.height(), x / zoom() / cell_.width()};
    // Points right of the last column or below the last line belong to no cell.
    if (cell.column > doc_->columns() - 1 || cell.line > doc_->extentLines() - 1)
        return std::nullopt;
    return cell;
}

ReportItem* CReportView::itemAt(const QPoint& viewportPos) const
{
    const QPoint p = viewportPos + contentOffset();
    const auto& items = doc_->items();
    // Searched backwards, so where items overlap, the one painted last, which lies on top, is hit.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (itemRect(**it).contains(p))
            return it->get();
    return nullptr;
}

QPoint CReportView::viewportPosOf(const PageCell& cell) const
{
    return QPoint(cell.column * cell_.width() * zoom(), cell.line * cell_.height() * zoom()) - contentOffset();
}

PageCell CReportView::originCell() const
{
    return cellAt(QPoint(0, 0)).value_or(PageCell{});
}

void CReportView::notify()
{
    if (changed)
        changed();
}

void CReportView::documentChanged()
{
    doc_->setModified(true);
    viewport()->update();
    notify();
}

void CReportView::repaintItem(const ReportItem& item)
{
    const QPoint offset = contentOffset();
    // The item and any band past the edge are repainted together, with a 2-pixel margin.
    viewport()->update(itemRect(item).united(pastEdgeRect(item)).translated(-offset).adjusted(-2, -2, 2, 2));
}

void CReportView::showPosition(const PageCell& cell)
{
    position_ = QString::fromStdString(ItemPositionText(cell.line, cell.column));
    if (positionShown)
        positionShown(position_);
}

void CReportView::showFocusPosition()
{
    if (focus_)
        showPosition({focus_->line, focus_->column});
}

void CReportView::focusItem(ReportItem* item)
{
    // The old focus is repainted only if it is still in the document, since a removed item's
    // pointer can no longer be used.
    if (focus_ && focus_ != item && doc_->indexOf(focus_) >= 0)
        repaintItem(*focus_);
    focus_ = item;
    if (item) {
        // Scrolled into view.
        const QRect r = itemRect(*item);
        const QSize view = viewport()->size();
        QScrollBar* h = horizontalScrollBar();
        QScrollBar* v = verticalScrollBar();
        // The left edge is scrolled into view first. For a right edge that is hidden, e.g. view
        // 300 wide at value 0 and the item from 400 to 450, the value becomes min(400, 151) = 151.
        if (r.left() < h->value())
            h->setValue(r.left());
        else if (r.right() >= h->value() + view.width())
            h->setValue(std::min(r.left(), r.right() - view.width() + 1));
        if (r.top() < v->value())
            v->setValue(r.top());
        else if (r.bottom() >= v->value() + view.height())
            v->setValue(std::min(r.top(), r.bottom() - view.height() + 1));
        repaintItem(*item);
        showFocusPosition();
    }
    notify();
}

void CReportView::insertNewItem()
{
    insertNewAt({0, 0});
}

void CReportView::insertNewAt(const PageCell& cell)
{
    // New items start with kNewItemText at the given cell.
    placeNewItem(doc_->makeItem(cell.line, cell.column, kNewItemText));
}

void CReportView::insertDetachedItem()
{
    placeNewItem(doc_->makeItem(0, 0, kNewItemText));
}

void CReportView::placeNewItem(std::unique_ptr<ReportItem> item)
{
    // The item joins the document only once its dialog was accepted.
    CReportItemDlg dialog(*doc_, *item, interaction_, this);
    // On Cancel, the unique_ptr frees the item, so the document never sees it.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog leaves moving to the caller: the typed place is written here, after acceptance.
    item->line = dialog.line();
    item->column = dialog.column();
    ReportItem* placed = doc_->addItem(std::move(item));
    documentChanged();
    focusItem(placed);
}

bool CReportView::editItem(ReportItem* item)
{
    if (!item)
        item = focus_;
    if (!item || doc_->indexOf(item) < 0)
        return false;
    // Repainted first so the focus frame reflects the edit before the dialog opens.
    repaintItem(*item);
    CReportItemDlg dialog(*doc_, *item, interaction_, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    item->line = dialog.line();
    item->column = dialog.column();
    doc_->reorder(item);
    documentChanged();
    focusItem(item);
    return true;
}

void CReportView::copy()
{
    if (focus_)
        QApplication::clipboard()->setMimeData(ItemMimeData(*focus_, doc_->charSet).release());
}

void CReportView::deleteItem(ReportItem* item)
{
    // A null item or one not in the document is ignored.
    const int index = item ? doc_->indexOf(item) : -1;
    if (index < 0)
        return;
    repaintItem(*item);
    if (focus_ == item)
        focus_ = nullptr;
    doc_->removeItem(item);
    documentChanged();
    // The focus goes on to the next item, after the last to the first.
    if (!focus_ && doc_->itemCount() > 0)
        focusItem(doc_->items()[static_cast<std::size_t>(index < doc_->itemCount() ? index : 0)].get());
}

void CReportView::cut()
{
    if (!focus_)
        return;
    // Copied before deletion, so the clipboard holds the item that is removed.
    copy();
    deleteItem(focus_);
}

bool CReportView::canPaste() const
{
    return HasItemData(QApplication::clipboard()->mimeData());
}

void CReportView::paste()
{
    const PageCell cell = originCell();
    // Only this command refuses to cover an item at the top-left visible cell; pasting from the
    // menu or a drop does not check.
    if (doc_->findItem(cell.line, cell.column)) {
        interaction_.showMessage(kPasteOverItemMessage, "", MessageIcon::Warning);
        return;
    }
    pasteAt(cell);
}

void CReportView::pasteAt(const PageCell& cell)
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime)
        return;
    if (ReportItem* item = placeFromMime(*mime, cell)) {
        documentChanged();
        focusItem(item);
    }
}

ReportItem* CReportView::placeFromMime(const QMimeData& mime, const PageCell& cell)
{
    if (mime.hasFormat(EntryFormat())) {
        const QByteArray bytes = mime.data(EntryFormat());
        const auto entryBytes = std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                    static_cast<std::size_t>(bytes.size()));
        // An encoded entry is preferred. If decoding fails, the text form is tried next.
        if (std::unique_ptr<ReportItem> entry = DecodeReportEntry(entryBytes)) {
            std::unique_ptr<ReportItem> item = doc_->adoptItem(*entry);
            item->line = cell.line;
            item->column = cell.column;
            return doc_->addItem(std::move(item));
        }
    }
    if (mime.hasText()) {
        // Clipboard text is converted into the controller code page before it becomes the new
        // item's text.
        const std::string text = PlainTextItemText(Utf8ToControllerText(mime.text().toStdString(), doc_->charSet));
        return doc_->addItem(doc_->makeItem(cell.line, cell.column, text));
    }
    return nullptr;
}

void CReportView::focusNext()
{
    const int count = doc_->itemCount();
    if (count == 0)
        return;
    // With no focus it starts at the first item; past the last it wraps to the first.
    const int index = focus_ ? doc_->indexOf(focus_) + 1 : 0;
    focusItem(doc_->items()[static_cast<std::size_t>(index < count && index >= 0 ? index : 0)].get());
}

std::unique_ptr<QMenu> CReportView::contextMenuAt(const QPoint& viewportPos, QPoint* where)
{
    // Right-clicking an item focuses it and opens the item menu at the item's top-right corner;
    // anywhere else on the page opens the page menu.
    if (ReportItem* item = itemAt(viewportPos)) {
        focusItem(item);
        auto menu = std::make_unique<QMenu>(this);
        menu->setObjectName(QStringLiteral("itemMenu"));
        connect(menu->addAction(QStringLiteral("&Properties...")), &QAction::triggered, this,
                [this, item] { editItem(item); });
        connect(menu->addAction(QStringLiteral("Cu&t")), &QAction::triggered, this, [this] { cut(); });
        connect(menu->addAction(QStringLiteral("&Copy")), &QAction::triggered, this, [this] { copy(); });
        if (where) {
            const QRect r = itemRect(*item);
            const QPoint offset = contentOffset();
            *where = viewport()->mapToGlobal(QPoint(r.right() + 1, r.top()) - offset);
        }
        return menu;
    }
    const std::optional<PageCell> cell = cellAt(viewportPos);
    if (!cell)
        return nullptr;
    // The cell is saved in a member because the menu actions run after this returns.
    context_ = *cell;
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("pageMenu"));
    connect(menu->addAction(QStringLiteral("&Insert New Here...")), &QAction::triggered, this,
            [this] { insertNewAt(context_); });
    QAction* pasteHere = menu->addAction(QStringLiteral("&Paste Here"));
    pasteHere->setEnabled(canPaste());
    connect(pasteHere, &QAction::triggered, this, [this] { pasteAt(context_); });
    menu->addSeparator();
    // A disabled entry that only names the clicked cell.
    menu->addAction(QString::fromStdString(PageCellText(cell->line, cell->column)))->setEnabled(false);
    if (where)
        *where = viewport()->mapToGlobal(viewportPos);
    return menu;
}

void CReportView::contextMenuEvent(QContextMenuEvent* event)
{
    QPoint where;
    std::unique_ptr<QMenu> menu = contextMenuAt(event->pos(), &where);
    if (menu)
        menu->exec(where);
    event->accept();
}

std::unique_ptr<QMimeData> CReportView::beginDrag(ReportItem* item)
{
    // Refused while another drag still holds an item, or for an item not in the document.
    if (!item || dragged_ || doc_->indexOf(item) < 0)
        return nullptr;
    std::unique_ptr<QMimeData> mime = ItemMimeData(*item, doc_->charSet);
    repaintItem(*item);
    if (focus_ == item)
        focus_ = nullptr;
    // The item leaves the document for the length of the drag, owned by dragged_.
    dragged_ = doc_->removeItem(item);
    notify();
    return mime;
}

void CReportView::endDrag(Qt::DropAction result)
{
    if (!dragged_) // dropped here as a move: in its new place already
        return;
    // Still holding the item after a move means another target took it.
    if (result == Qt::MoveAction) {
        // Moved into another view: it leaves this document.
        dragged_.reset();
        documentChanged();
        return;
    }
    // For any other result, such as a copy or a cancelled drag, the item goes back at its old line
    // and column.
    ReportItem* back = doc_->addItem(std::move(dragged_));
    focusItem(back);
}

void CReportView::runDrag(ReportItem* item)
{
    const QRect r = itemRect(*item);
    QPixmap picture(r.size());
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.translate(-r.topLeft());
        painter.setFont(viewFont_);
        paintItem(painter, *item, r, false);
    }
    const QPoint offset = contentOffset();
    // The hot spot keeps the pressed point under the cursor; it is worked out before beginDrag
    // takes the item out.
    const QPoint hotSpot = pressPos_ + offset - r.topLeft();
    std::unique_ptr<QMimeData> mime = beginDrag(item);
    if (!mime)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mime.release());
    drag->setPixmap(picture);
    drag->setHotSpot(hotSpot);
    // exec blocks until the drop or cancel; a plain drag defaults to a move.
    const Qt::DropAction result = drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    endDrag(result);
    showFocusPosition();
}

bool CReportView::acceptsDrop(const QMimeData* mime, const QPoint& viewportPos) const
{
    return HasItemData(mime) && cellAt(viewportPos).has_value();
}

namespace {

// Items move unless Ctrl is held; plain text from another program is copied,
// never taken away from it.
Qt::DropAction DropActionFor(const QDropEvent& event)
{
    if (!event.mimeData()->hasFormat(EntryFormat()))
        return Qt::CopyAction;
    return (event.modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction;
}

} // namespace

void CReportView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!HasItemData(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(DropActionFor(*event));
    event->accept();
}

void CReportView::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const std::optional<PageCell> cell = cellAt(pos);
    if (!cell || !HasItemData(event->mimeData())) {
        event->ignore();
        return;
    }
    // The status pane follows the cell under the cursor during the drag.
    showPosition(*cell);
    event->setDropAction(DropActionFor(*event));
    event->accept();
}

void CReportView::dragLeaveEvent(QDragLeaveEvent* event)
{
    showFocusPosition();
    event->accept();
}

void CReportView::dropEvent(QDropEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const std::optional<PageCell> cell = cellAt(pos);
    if (!cell || !acceptsDrop(event->mimeData(), pos)) {
        event->ignore();
        return;
    }
    const Qt::DropAction action = DropActionFor(*event);
    ReportItem* placed = nullptr;
    // A move of this view's own drag puts the same item back, which empties dragged_, so endDrag
    // then returns early. A Ctrl-copy builds a new item from the MIME data instead, and endDrag
    // then puts the original back.
    if (action == Qt::MoveAction && dragged_) {
        // This view's own drag: the item itself goes to the cell.
        dragged_->line = cell->line;
        dragged_->column = cell->column;
        placed = doc_->addItem(std::move(dragged_));
    } else {
        placed = placeFromMime(*event->mimeData(), *cell);
    }
    if (!placed) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
    documentChanged();
    focusItem(placed);
}

void CReportView::mousePressEvent(QMouseEvent* event)
{
    // Cleared on each press; only a left press on an item arms a drag.
    pressed_ = nullptr;
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (ReportItem* item = itemAt(pos)) {
            focusItem(item);
            pressed_ = item;
            pressPos_ = pos;
        }
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void CReportView::mouseMoveEvent(QMouseEvent* event)
{
    if (pressed_ && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        ReportItem* item = pressed_;
        pressed_ = nullptr;
        // The item may have left the document since the press.
        if (doc_->indexOf(item) >= 0)
            runDrag(item);
        return;
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void CReportView::mouseReleaseEvent(QMouseEvent* event)
{
    pressed_ = nullptr;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void CReportView::mouseDoubleClickEvent(QMouseEvent* event)
{
    pressed_ = nullptr;
    if (ReportItem* item = itemAt(event->position().toPoint())) {
        editItem(item);
        return;
    }
    QAbstractScrollArea::mouseDoubleClickEvent(event);
}

void CReportView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (event->modifiers() & Qt::AltModifier) {
        if (key == Qt::Key_Period) {
            deleteItem(focus_);
            event->accept();
            return;
        }
        if (key == Qt::Key_Minus) {
            insertDetachedItem();
            event->accept();
            return;
        }
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // Return, Enter and Space edit the focused item; with no focus they go to the base class.
    case Qt::Key_Space:
        if (focus_) {
            editItem(focus_);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Tab:
        focusNext();
        event->accept();
        return;
    default: break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void CReportView::focusInEvent(QFocusEvent* event)
{
    // The item that had the focus gets it back, else the first one.
    if ((!focus_ || doc_->indexOf(focus_) < 0) && doc_->itemCount() > 0)
        focusItem(doc_->items().front().get());
    else
        showFocusPosition();
    QAbstractScrollArea::focusInEvent(event);
}

bool CReportView::focusNextPrevChild(bool)
{
    return false; // Tab walks the items
}

QPoint CReportView::contentOffset() const
{
    // Adding this to a viewport point gives page coordinates.
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()) - pageOrigin();
}

QSize CReportView::viewportSizeHint() const
{
    return pageSize();
}

void CReportView::updateScrollBars()
{
    const QSize page = pageSize();
    const QSize view = viewport()->size();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // The range covers only the part of the page beyond the viewport, and is 0 when the page fits.
    h->setRange(0, std::max(0, page.width() - view.width()));
    h->setPageStep(view.width());
    // One arrow click scrolls one zoomed cell.
    h->setSingleStep(cell_.width() * zoom());
    v->setRange(0, std::max(0, page.height() - view.height()));
    v->setPageStep(view.height());
    v->setSingleStep(cell_.height() * zoom());
}

void CReportView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void CReportView::scrollContentsBy(int, int)
{
    // The whole viewport repaints because paintEvent reads the scroll position each time.
    viewport()->update();
}

void CReportView::paintItem(QPainter& painter, const ReportItem& item, const QRect& rect, bool focused) const
{
    const QPalette& colours = palette();
    painter.fillRect(rect, colours.color(QPalette::Button));
    // A focused item gets a dark outer frame and, below, an inner dotted one; others get a
    // mid-tone frame.
    painter.setPen(focused ? colours.color(QPalette::WindowText) : colours.color(QPalette::Mid));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.setPen(colours.color(QPalette::ButtonText));
    const QFontMetrics metrics(painter.font());
    // The text sits one pixel inside the frame, with its baseline at the font's ascent.
    painter.drawText(rect.left() + 1, rect.top() + 1 + metrics.ascent(), itemText(item));
    if (focused) {
        QPen dotted(colours.color(QPalette::WindowText), 1, Qt::DotLine);
        painter.setPen(dotted);
        painter.drawRect(rect.adjusted(1, 1, -2, -2));
    }
}

void CReportView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QPoint offset = contentOffset();
    // The exposed area is converted to page coordinates to match the translated painter.
    const QRect exposed = event->rect().translated(offset);
    painter.translate(-offset);
    const QRect page(QPoint(0, 0), pageSize());
    // Outside the page shows dark; the page area is then filled in the page colour.
    painter.fillRect(exposed, palette().color(QPalette::Dark));
    painter.fillRect(exposed.intersected(page), pageColor());
    painter.setFont(viewFont_);
    for (const auto& item : doc_->items()) {
        const QRect r = itemRect(*item);
        if (r.intersects(exposed))
            paintItem(painter, *item, r, item.get() == focus_);
    }
    // The red bands are painted in a second pass, so they lie above every item.
    for (const auto& item : doc_->items())
        if (pastEdgeRect(*item).intersects(exposed))
            paintPastEdge(painter, *item);
}

void CReportView::paintPastEdge(QPainter& painter, const ReportItem& item) const
{
    // A red band from the edge over what does not show, and the edge itself in red.
    const QRect band = pastEdgeRect(item);
    painter.fillRect(band, kPastEdgeColor);
    painter.fillRect(QRect(band.left(), band.top(), 2, band.height()), Qt::red);
}

} // namespace corvane::app
