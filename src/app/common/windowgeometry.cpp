/*
 * Works out where windows open and keeps them on a screen. Pure functions size the first main
 * window, cascade new windows and fit a rectangle plus its frame inside a workspace. FrameMargins
 * measures the real frame once a window is shown and estimates it from the style before that.
 * RestoreGeometry applies settings saved by StoreGeometry and then calls FitToScreen. Dialogs get
 * both through a helper object owned by the dialog.
 */
#include "common/windowgeometry.h"

#include "common/settings.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace corvane::app {

QSize FirstStartSize(const QRect& workspace)
{
    // On a 1920-wide workspace this is 1440. On 1280 it rises to 1100. On 1000 it is the whole
    // 1000.
    const int width = std::clamp(workspace.width() * 3 / 4, std::min(1100, workspace.width()), workspace.width());
    const int height = std::clamp(workspace.height() * 4 / 5, std::min(700, workspace.height()), workspace.height());
    return {width, height};
}

QRect CascadedGeometry(const QRect& workspace, QSize size, int index, const QMargins& frame)
{
    const QRect inside = workspace.marginsRemoved(frame);
    size = size.boundedTo(inside.size());
    // Counts how many further steps fit. Example: a 1900 x 1000 inside with a 1200 x 700 window
    // gives roomX 25 and roomY 10, so 11 places; index 12 lands on step 1, offset 28,28.
    const int roomX = (inside.width() - size.width()) / kCascadeStep;
    const int roomY = (inside.height() - size.height()) / kCascadeStep;
    const int places = std::max(1, std::min(roomX, roomY) + 1);
    // A negative index counts as 0.
    const int step = std::max(0, index) % places;
    return QRect(inside.topLeft() + QPoint(step, step) * kCascadeStep, size);
}

QRect FitInside(const QRect& workspace, QRect geometry, const QMargins& frame)
{
    const QRect inside = workspace.marginsRemoved(frame);
    geometry.setSize(geometry.size().boundedTo(inside.size()));
    // QRect's right edge is inclusive, hence the +1. Because the size was cut first, the upper
    // bound is never below the lower one. Example: inside 0 to 1919, width 800, left 1500 becomes
    // 1120.
    geometry.moveLeft(std::clamp(geometry.left(), inside.left(), inside.right() - geometry.width() + 1));
    geometry.moveTop(std::clamp(geometry.top(), inside.top(), inside.bottom() - geometry.height() + 1));
    return geometry;
}

QRect Workspace(const QWidget* window)
{
    QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, a fixed 1024 x 768 area is assumed.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QMargins FrameMargins(const QWidget& window)
{
    const QRect inside = window.geometry();
    const QRect outside = window.frameGeometry();
    // Before a window is shown its frame geometry equals its geometry, so the real frame can only
    // be measured afterwards.
    if (window.isVisible() && outside != inside)
        return {inside.left() - outside.left(), inside.top() - outside.top(), outside.right() - inside.right(),
                outside.bottom() - inside.bottom()};
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return {}; // nothing draws a frame there
    const QStyle* style = window.style();
    // The style's sub-window frame width and title bar height stand in for the frame the window
    // manager will draw.
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return {border, title + border, border, border};
}

void FitToScreen(QWidget& window)
{
    // The screen with the most of the window, else the one it is on.
    const QRect geometry = window.geometry();
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(geometry);
        // 64-bit area keeps the product of two large sizes from overflowing int.
        const qint64 area = static_cast<qint64>(common.width()) * common.height();
        if (!common.isEmpty() && area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    // If no screen overlaps the window at all, the screen it reports being on is used.
    const QRect workspace = best ? best->availableGeometry() : Workspace(&window);
    const QRect fitted = FitInside(workspace, geometry, FrameMargins(window));
    // Setting geometry only on change avoids a needless move and resize.
    if (fitted != geometry)
        window.setGeometry(fitted);
}

void StoreGeometry(Settings& settings, const std::string& windowType, const QWidget& window)
{
    settings.setWindowGeometry(windowType, window.saveGeometry());
}

bool RestoreGeometry(Settings& settings, const std::string& windowType, QWidget& window)
{
    const QByteArray kept = settings.windowGeometry(windowType);
    if (kept.isEmpty())
        return false;
    // Kept so the window can go back untouched when the saved place is on no screen.
    const QRect before = window.geometry();
    if (!window.restoreGeometry(kept))
        return false;
    // A screen taken away since: the window goes back to its default place.
    const QPoint centre = window.geometry().center();
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (std::none_of(screens.begin(), screens.end(),
                     [&](QScreen* s) { return s->availableGeometry().contains(centre); })) {
        window.setGeometry(before);
        return false;
    }
    // The screen it lands on may be smaller than the one it was saved on, so it is cut to fit.
    FitToScreen(window);
    return true;
}

namespace {

// Keeps a dialog's geometry when it closes.
class DialogGeometryKeeper : public QObject {
public:
    // Parented to the dialog, the keeper is deleted with it.
    DialogGeometryKeeper(QDialog& dialog, Settings& settings, std::string windowType)
        : QObject(&dialog), dialog_(dialog), settings_(settings), windowType_(std::move(windowType))
    {
        // finished is emitted on accept, reject and done alike, so every close stores the
        // geometry.
        connect(&dialog, &QDialog::finished, this, [this] { StoreGeometry(settings_, windowType_, dialog_); });
    }

private:
    QDialog& dialog_;
    Settings& settings_;
    std::string windowType_;
};

} // namespace

void RememberDialogGeometry(QDialog& dialog, Settings& settings, const std::string& windowType)
{
    // When nothing was kept, or no screen shows it, the dialog keeps the geometry it already had.
    RestoreGeometry(settings, windowType, dialog);
    new DialogGeometryKeeper(dialog, settings, windowType);
}

} // namespace corvane::app
