#pragma once
// The report designer: a scrollable page of character cells with every item
// painted as a small flat button at its line and column, and the commands
// that insert, edit, move, cut, copy and paste items. Items are painted
// cells, not child windows, so a page of hundreds of items opens and scrolls
// at once; the view keeps the focused item itself.

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QMimeData;

namespace corvane {
class CReport;
class Interaction;
class ReportItem;
} // namespace corvane

namespace corvane::app {

struct DesignerFont;

// The mark over the part of an item that runs past the page's right edge.
inline const QColor kPastEdgeColor(230, 0, 0, 160);

// A cell of the page, 0-based.
struct PageCell {
    int line = 0;
    int column = 0;
    bool operator==(const PageCell&) const = default;
};

class CReportView : public QAbstractScrollArea {
    Q_OBJECT
public:
    CReportView(CReport& doc, Interaction& interaction, QWidget* parent = nullptr);
    ~CReportView() override;

    CReport& document() const { return *doc_; }
    // Shows another document (a read taken over by this frame).
    void setDocument(CReport& doc);

    // The document changed as a whole (loaded, new, options): fonts, page
    // and items are shown again; the focus stays on its item when it is still
    // there. `charSetChanged`: the options changed the character set.
    void refresh(bool charSetChanged = false);

    // ---- Geometry. Page coordinates are those of the whole page; the view
    // shows them shifted by the scroll position.
    QSize cellSize() const { return cell_; }
    virtual int zoom() const { return 1; }
    QSize pageSize() const;
    // The item's rectangle on the page.
    virtual QRect itemRect(const ReportItem& item) const;
    // Where an item's text runs past the page's right edge (ColumnsPastEdge):
    // from the edge to the end of the text, on the item's rows; painted
    // marked. Empty when the item fits.
    QRect pastEdgeRect(const ReportItem& item) const;
    // The cell under a point of the viewport; none outside the page.
    std::optional<PageCell> cellAt(const QPoint& viewportPos) const;
    // The item under a point of the viewport; null on empty page.
    ReportItem* itemAt(const QPoint& viewportPos) const;
    // Where a cell's top-left corner shows in the viewport.
    QPoint viewportPosOf(const PageCell& cell) const;
    // The top-left visible cell ("&Paste" pastes there).
    PageCell originCell() const;

    // ---- Focus.
    ReportItem* focusedItem() const { return focus_; }
    void focusItem(ReportItem* item);

    // ---- Commands.
    // "&Insert New Item...": the dialog of a new item at line 1, column 1; the
    // item joins the document only when the dialog is confirmed.
    void insertNewItem();
    // "&Insert New Here...": the same at a cell.
    void insertNewAt(const PageCell& cell);
    // Alt+minus: the same as "&Insert New Item...".
    void insertDetachedItem();
    // The item dialog for an item (the focused one by default); true when confirmed.
    bool editItem(ReportItem* item = nullptr);
    void cut();
    void copy();
    // "&Paste" at the top-left visible cell, refused when an item is there.
    void paste();
    // "&Paste Here": at a cell, whatever is there.
    void pasteAt(const PageCell& cell);
    bool canPaste() const;
    // Alt+period.
    void deleteItem(ReportItem* item);
    // Tab: the next item, after the last the first.
    void focusNext();

    // The context menu a right click at a viewport point opens: the item menu
    // (placed at the item's right edge), the page menu, or null outside the
    // page. `where` receives the global position to open it at.
    std::unique_ptr<QMenu> contextMenuAt(const QPoint& viewportPos, QPoint* where = nullptr);
    PageCell contextCell() const { return context_; }

    // ---- Dragging. A drag takes the item out of the document and hands over
    // its data; ending the drag in anything but a move puts it back.
    std::unique_ptr<QMimeData> beginDrag(ReportItem* item);
    void endDrag(Qt::DropAction result);
    bool dragging() const { return dragged_ != nullptr; }

    // Called after every change of the items, the focus or the document.
    std::function<void()> changed;
    // The status text of the position shown ("Line: %3.3d  Col: %3.3d").
    std::function<void(const QString&)> positionShown;
    // The fonts that were stood in for, each time they are made: empty when
    // every face is installed.
    std::function<void(const QString&)> noteShown;
    const QString& fontNote() const { return note_; }
    // The status position last shown.
    QString positionText() const { return position_; }

protected:
    // Measures the cell and makes the fonts; the display draws differently.
    virtual void makeFonts(bool charSetChanged);
    virtual QColor pageColor() const;
    virtual void paintItem(QPainter& painter, const ReportItem& item, const QRect& rect, bool focused) const;
    // The mark over the part of an item past the right edge.
    void paintPastEdge(QPainter& painter, const ReportItem& item) const;
    // Shown text of an item: its controller bytes in the character set's code page.
    QString itemText(const ReportItem& item) const;
    void setCellSize(const QSize& cell) { cell_ = cell; }
    void setViewFont(const QFont& font) { viewFont_ = font; }
    const QFont& viewFont() const { return viewFont_; }
    void showNote(const QList<DesignerFont>& fonts);

    QSize viewportSizeHint() const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

    // Where the page's top-left corner sits in the viewport when nothing is scrolled.
    virtual QPoint pageOrigin() const { return {}; }

private:
    // Viewport to page: the scroll position less the page's origin.
    QPoint contentOffset() const;
    void updateScrollBars();
    // The dialog of a new item; confirmed, the item joins the document where it says.
    void placeNewItem(std::unique_ptr<ReportItem> item);
    void showPosition(const PageCell& cell);
    void showFocusPosition();
    void notify();
    // Marks the document modified, shows the change and tells the frame.
    void documentChanged();
    void repaintItem(const ReportItem& item);
    // Places a pasted or dropped item made from mime data at a cell; null
    // when the data holds neither an item nor text.
    ReportItem* placeFromMime(const QMimeData& mime, const PageCell& cell);
    // Whether a drag over the view may drop here, and as what.
    bool acceptsDrop(const QMimeData* mime, const QPoint& viewportPos) const;
    void runDrag(ReportItem* item);

    CReport* doc_;
    Interaction& interaction_;
    QFont viewFont_;
    QSize cell_{8, 16};
    ReportItem* focus_ = nullptr;
    PageCell context_;
    QString position_;
    QString note_;
    std::unique_ptr<ReportItem> dragged_;
    ReportItem* pressed_ = nullptr;
    QPoint pressPos_;
    bool charSetChanged_ = false;
};

// The clipboard data of an item: the item format and its text.
std::unique_ptr<QMimeData> ItemMimeData(const ReportItem& item, int charSet);

} // namespace corvane::app
