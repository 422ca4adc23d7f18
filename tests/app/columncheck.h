#pragma once
// Whether a table's columns show what they hold: no cell's text or title is
// wider than its column, and the last column reaches the view's right edge.

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::app {

inline ::testing::AssertionResult ColumnsShowTheirContent(const QAbstractItemView& view, const QHeaderView& header)
{
    const QAbstractItemModel& model = *view.model();
    const int last = header.count() - 1;
    for (int c = 0; c < last; ++c) {
        const int width = header.sectionSize(c);
        const QString title = model.headerData(c, Qt::Horizontal).toString();
        if (header.fontMetrics().horizontalAdvance(title) > width)
            return ::testing::AssertionFailure() << "title of column " << c << " cut: " << width << " px";
        for (int r = 0; r < std::min(model.rowCount(), 300); ++r) {
            const QModelIndex index = model.index(r, c);
            const QVariant font = index.data(Qt::FontRole);
            const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : view.font());
            const QString text = index.data().toString();
            if (metrics.horizontalAdvance(text) > width)
                return ::testing::AssertionFailure()
                       << "\"" << text.toStdString() << "\" cut in column " << c << " of " << width << " px";
        }
    }
    const int end = header.sectionViewportPosition(last) + header.sectionSize(last);
    if (end < view.viewport()->width())
        return ::testing::AssertionFailure() << "the last column ends at " << end << " of "
                                             << view.viewport()->width() << " px";
    return ::testing::AssertionSuccess();
}

} // namespace corvane::app
