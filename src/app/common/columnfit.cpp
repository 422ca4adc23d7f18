/*
 * Sizes every column but the last to the larger of its widest cell and its header title,
 * optionally capped at `widest` and skipping columns flagged in `chosen`, while the last column
 * stretches over the remaining width.
 */
#include "common/columnfit.h"

#include <QAbstractItemView>
#include <QHeaderView>

#include <algorithm>

namespace corvane::app {

void FitColumnsToContents(QAbstractItemView& view, QHeaderView& header, const bool* chosen, int widest)
{
    header.setStretchLastSection(true);
    const int last = header.count() - 1;
    for (int c = 0; c < last; ++c) {
        if (chosen && chosen[c])
            continue;
        const int fit = std::max(view.sizeHintForColumn(c), header.sectionSizeHint(c));
        // With widest 120, a column whose content needs 200 gets 120, one needing 80 keeps 80.
        header.resizeSection(c, widest > 0 ? std::min(fit, widest) : fit);
    }
}

} // namespace corvane::app
