#pragma once
// The app's own toolbar icons, drawn from its resources so that they look the
// same whatever icon theme the desktop has (a theme without an icon draws a
// broken image in its place).

#include <QIcon>
#include <QStyle>

namespace corvane::app {

// The icon ":/app/NAME.svg", or the style's `fallback` when it cannot be drawn.
QIcon AppIcon(const char* name, QStyle::StandardPixmap fallback);

} // namespace corvane::app
