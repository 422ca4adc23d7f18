#include "configdoc/paneselection.h"

#include <QAbstractItemView>
#include <QPalette>

namespace corvane::app {

void GreySelectionWithoutFocus(QAbstractItemView& view)
{
    // An item view without the focus draws with the palette's inactive group.
    QPalette palette = view.palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Mid));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Active, QPalette::Text));
    view.setPalette(palette);
}

} // namespace corvane::app
