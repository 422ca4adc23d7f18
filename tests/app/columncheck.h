#pragma once
// Whether a table's columns show what they hold: no cell's text or title is
// wider than its column, and the last column reaches the view's right edge.

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::app {

// The width a cell needs to show its text whole: the text in the cell's font
// and the margins the item delegate leaves on either side of it.
inline int CellWidthNeeded(const QAbstractItemView& view, const QModelIndex& index)
{
    const QVariant font = index.data(Qt::FontRole);
    const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : view.font());
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    return metrics.horizontalAdvance(index.data().toString()) + 2 * margin;
}

// Whether the title and every cell of a column (rows under the view's root,
// the first 300) show whole.
inline ::testing::AssertionResult ColumnShowsItsContent(const QAbstractItemView& view, const QHeaderView& header,
                                                        int column)
{
    const QAbstractItemModel& model = *view.model();
    const int width = header.sectionSize(column);
    const QString title = model.headerData(column, Qt::Horizontal).toString();
    if (header.fontMetrics().horizontalAdvance(title) > width)
        return ::testing::AssertionFailure() << "title of column " << column << " cut: " << width << " px";
    const QModelIndex root = view.rootIndex();
    for (int r = 0; r < std::min(model.rowCount(root), 300); ++r) {
        const QModelIndex index = model.index(r, column, root);
        if (CellWidthNeeded(view, index) > width)
            return ::testing::AssertionFailure() << "\"" << index.data().toString().toStdString() << "\" cut in column "
                                                 << column << " of " << width << " px";
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult ColumnsShowTheirContent(const QAbstractItemView& view, const QHeaderView& header)
{
    const int last = header.count() - 1;
    for (int c = 0; c < last; ++c)
        if (auto shown = ColumnShowsItsContent(view, header, c); !shown)
            return shown;
    const int end = header.sectionViewportPosition(last) + header.sectionSize(last);
    if (end < view.viewport()->width())
        return ::testing::AssertionFailure() << "the last column ends at " << end << " of "
                                             << view.viewport()->width() << " px";
    return ::testing::AssertionSuccess();
}

} // namespace corvane::app
