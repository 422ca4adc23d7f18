#pragma once
// Windows too narrow for their title: the window system cuts the title in
// the middle ("Pellion.net Commu... s Setup"). These keep a window wide
// enough to show its title whole. Here, in the lowest of the app's areas, so
// that the dialogs of every area can use them.

class QWidget;

namespace corvane::app {

// The width a window's title bar needs for the window's title: the text in
// the title font (bold, as most window systems draw it), the window's icon
// before it and the three buttons after it.
int TitleBarWidth(const QWidget& window);

// Raises the window's minimum width to TitleBarWidth; call it after the
// window's title and layout are set.
void KeepTitleWhole(QWidget& window);

} // namespace corvane::app
