#include "reports/displayview.h"

#include "reports/report.h"
#include "reports/reportfonts.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace corvane::app {

CDisplayView::CDisplayView(CReport& doc, Interaction& interaction, QWidget* parent)
    : CReportView(doc, interaction, parent)
{
    setObjectName(QStringLiteral("displayView"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
}

void CDisplayView::makeFonts(bool)
{
    QList<DesignerFont> used;
    for (int i = 0; i < kDisplayFontFaces; ++i) {
        const DesignerFont font = DisplayFontByIndex(i);
        fonts_[static_cast<std::size_t>(i)] = font.font;
        const QFontMetrics metrics(font.font);
        cells_[static_cast<std::size_t>(i)] =
            QSize(std::max(1, metrics.horizontalAdvance(QStringLiteral("0000y")) / 5), std::max(1, metrics.height()));
        ascents_[static_cast<std::size_t>(i)] = metrics.ascent();
        // Only the faces of the document's character set are drawn.
        if (i == 0 || (document().charSet == 0) == (i < 3))
            used << font;
    }
    // The screen's cell: "00000" in the system font (6 x 8 before it is measured).
    const QFontMetrics system(fonts_[1]);
    setCellSize(QSize(std::max(1, system.horizontalAdvance(QStringLiteral("00000")) / 5), std::max(1, system.height())));
    setViewFont(fonts_[1]);
    note_ = SubstitutionNote(used);
    showNote(used);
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
    painter.drawText(0, ascents_[index], itemText(item));
    painter.restore();
    if (focused) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

} // namespace corvane::app
