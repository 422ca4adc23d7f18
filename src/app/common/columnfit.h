#pragma once
// Columns that show what they hold: each but the last as wide as its widest
// cell or its title, the last taking the rest of the view.

class QAbstractItemView;
class QHeaderView;

namespace corvane::app {

// Fits every column but the last to its content and lets the last stretch.
// `chosen`: columns the person sized, left as they are; null for none.
// `widest`: the most a fitted column takes (0: no limit).
void FitColumnsToContents(QAbstractItemView& view, QHeaderView& header, const bool* chosen = nullptr, int widest = 0);

} // namespace corvane::app
