#include "common/windowgeometry.h"

#include "common/settings.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace corvane::app {

QSize FirstStartSize(const QRect& workspace)
{
    const int width = std::clamp(workspace.width() * 3 / 4, std::min(1100, workspace.width()), workspace.width());
    const int height = std::clamp(workspace.height() * 4 / 5, std::min(700, workspace.height()), workspace.height());
    return {width, height};
}

QRect CascadedGeometry(const QRect& workspace, QSize size, int index)
{
    size = size.boundedTo(workspace.size());
    const int roomX = (workspace.width() - size.width()) / kCascadeStep;
    const int roomY = (workspace.height() - size.height()) / kCascadeStep;
    const int places = std::max(1, std::min(roomX, roomY) + 1);
    const int step = std::max(0, index) % places;
    return QRect(workspace.topLeft() + QPoint(step, step) * kCascadeStep, size);
}

QRect Workspace(const QWidget* window)
{
    QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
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
    return true;
}

namespace {

// Keeps a dialog's geometry when it closes.
class DialogGeometryKeeper : public QObject {
public:
    DialogGeometryKeeper(QDialog& dialog, Settings& settings, std::string windowType)
        : QObject(&dialog), dialog_(dialog), settings_(settings), windowType_(std::move(windowType))
    {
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
    RestoreGeometry(settings, windowType, dialog);
    new DialogGeometryKeeper(dialog, settings, windowType);
}

} // namespace corvane::app
