#pragma once
// Where windows open and how big: each type of window comes back at the size
// and place it was last closed with, as long as a screen still shows it;
// otherwise it opens at a size that shows its content, cascaded from the
// top-left of the workspace.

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
QRect CascadedGeometry(const QRect& workspace, QSize size, int index);

// The available area of the screen the window is on, or of the primary screen.
QRect Workspace(const QWidget* window = nullptr);

// Keeps the window's size and place under its type.
void StoreGeometry(Settings& settings, const std::string& windowType, const QWidget& window);
// The size and place kept for the type, applied; false (and the window
// untouched) when none was kept or no screen would show it.
bool RestoreGeometry(Settings& settings, const std::string& windowType, QWidget& window);

// A resizable dialog opens at the size it was last closed with and keeps it
// when it closes.
void RememberDialogGeometry(QDialog& dialog, Settings& settings, const std::string& windowType);

} // namespace corvane::app
