#pragma once
// The two panes of a configuration window select in the same way; only the
// one with the keyboard focus shows its selection in the highlight colour,
// the other greys it.

class QAbstractItemView;

namespace corvane::app {

void GreySelectionWithoutFocus(QAbstractItemView& view);

} // namespace corvane::app
