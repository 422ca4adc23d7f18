#pragma once
// Where windows open and how big: each type of window comes back at the size
// and place it was last closed with, as long as a screen still shows it;
// otherwise it opens at a size that shows its content, cascaded from the
// top-left of the workspace.

#include <QMargins>
#include <QRect>
#include <QSize>
#include <string>

class QDialog;
class QWidget;

namespace corvane {
class Settings;
} // namespace corvane

namespace corvane::app {

// How far each further window of a cascade sits to the right and down.
inline constexpr int kCascadeStep = 28;

// The main window's first size on a workspace: most of it, at least
// 1100 x 700 where the workspace allows, never more than the workspace.
QSize FirstStartSize(const QRect& workspace);

// `size` (cut to the workspace) at place `index` of a cascade from the
// workspace's top-left; the cascade starts over before it leaves the workspace.
// The rectangle is the window's inside: `frame` (its title bar and border)
// lies around it and inside the workspace too.
QRect CascadedGeometry(const QRect& workspace, QSize size, int index, const QMargins& frame = {});

// `geometry` (a window's inside) cut to fit and moved the least so that it
// and its `frame` lie inside the workspace.
QRect FitInside(const QRect& workspace, QRect geometry, const QMargins& frame = {});

// The available area of the screen the window is on, or of the primary screen.
QRect Workspace(const QWidget* window = nullptr);

// What the window manager draws around a top-level window: as it is once the
// window is shown, before that the style's title bar and border.
QMargins FrameMargins(const QWidget& window);

// Keeps a top-level window, frame included, inside the available area of the
// screen that shows most of it.
void FitToScreen(QWidget& window);

// Keeps the window's size and place under its type.
void StoreGeometry(Settings& settings, const std::string& windowType, const QWidget& window);
// The size and place kept for the type, applied and fitted to the screen it
// opens on (one smaller than the screen it was kept on cuts it); false (and
// the window untouched) when none was kept or no screen would show it.
bool RestoreGeometry(Settings& settings, const std::string& windowType, QWidget& window);

// A resizable dialog opens at the size it was last closed with and keeps it
// when it closes.
void RememberDialogGeometry(QDialog& dialog, Settings& settings, const std::string& windowType);

} // namespace corvane::app
