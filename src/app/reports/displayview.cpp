#include "reports/displayview.h"

#include "reports/report.h"
#include "reports/reportfonts.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace corvane::app {

CDisplayView::CDisplayView(CReport& doc, Interaction& interaction, QWidget* parent)
    : CReportView(doc, interaction, parent)
{
    setObjectName(QStringLiteral("displayView"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
}

QFont FontInUse(const QFont& font)
{
    QFont used(font);
    used.setFamilies({QFontInfo(font).family()});
    return used;
}

QSize CharacterCell(const QFont& font)
{
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(c)));
    return QSize(std::max(1, static_cast<int>(std::ceil(widest))), std::max(1, static_cast<int>(std::ceil(metrics.height()))));
}

void CDisplayView::makeFonts(bool)
{
    QList<DesignerFont> used;
    for (int i = 0; i < kDisplayFontFaces; ++i) {
        const DesignerFont font = DisplayFontByIndex(i);
        const std::size_t at = static_cast<std::size_t>(i);
        fonts_[at] = FontInUse(font.font);
        cells_[at] = CharacterCell(fonts_[at]);
        ascents_[at] = static_cast<int>(std::ceil(QFontMetricsF(fonts_[at]).ascent()));
        // Only the faces of the document's character set are drawn.
        if (i == 0 || (document().charSet == 0) == (i < 3))
            used << font;
    }
    // The screen's cell is the system font's.
    setCellSize(cells_[1]);
    setViewFont(fonts_[1]);
    // The whole screen always shows; a larger window shows a border around it.
    setMinimumSize(pageSize());
    showNote(used);
}

QPoint CDisplayView::pageOrigin() const
{
    const QSize room = viewport()->size() - pageSize();
    return QPoint(std::max(0, room.width() / 2), std::max(0, room.height() / 2));
}

QSize CDisplayView::viewportSizeHint() const
{
    // Three columns either side; half a line above and below.
    const QSize cell = cellSize() * zoom();
    return pageSize() + QSize(6 * cell.width(), cell.height());
}

int CDisplayView::fontIndex(const ReportItem& item) const
{
    const int font = item.isDisplayItem() ? static_cast<const DisplayItem&>(item).font : 1;
    return DisplayFontIndex(font, document().charSet);
}

const QFont& CDisplayView::itemFont(const ReportItem& item) const
{
    return fonts_[static_cast<std::size_t>(fontIndex(item))];
}

QSize CDisplayView::itemCell(const ReportItem& item) const
{
    return cells_[static_cast<std::size_t>(fontIndex(item))];
}

QRect CDisplayView::itemRect(const ReportItem& item) const
{
    // In screen pixels: from the item's column, its baseline at the bottom of
    // its line, one cell of its own font high and as wide as its text in it.
    const QSize cell = cellSize();
    const QSize own = itemCell(item);
    const int characters = std::max(1, static_cast<int>(item.text.size()));
    const int left = item.column * cell.width();
    const int bottom = (item.line + 1) * cell.height();
    const int top = bottom - own.height();
    const int right = left + characters * own.width();
    const int z = zoom();
    return QRect(QPoint(left * z, top * z), QPoint(right * z - 1, bottom * z - 1)).adjusted(-2, -2, 2, 2);
}

void CDisplayView::paintItem(QPainter& painter, const ReportItem& item, const QRect& rect, bool focused) const
{
    const bool reverse = item.isDisplayItem() && static_cast<const DisplayItem&>(item).reverseVideo();
    const QColor background = reverse ? kDisplayTextColor : kDisplayScreenColor;
    const QColor text = reverse ? kDisplayScreenColor : kDisplayTextColor;
    painter.fillRect(rect, background);
    const std::size_t index = static_cast<std::size_t>(fontIndex(item));
    painter.save();
    painter.translate(rect.topLeft() + QPoint(2, 2));
    painter.scale(zoom(), zoom());
    painter.setFont(fonts_[index]);
    painter.setPen(text);
    // One character to a cell, as the controller's screen shows them.
    const QString shown = itemText(item);
    const int cellWidth = cells_[index].width();
    for (qsizetype i = 0; i < shown.size(); ++i)
        painter.drawText(static_cast<int>(i) * cellWidth, ascents_[index], QString(shown[i]));
    painter.restore();
    if (focused) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

} // namespace corvane::app
