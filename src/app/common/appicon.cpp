#include "common/appicon.h"

#include <QApplication>
#include <QPixmap>

// The resources of a static library are linked in only when asked for.
static void InitAppResources()
{
    Q_INIT_RESOURCE(app);
}

namespace corvane::app {

QIcon AppIcon(const char* name, QStyle::StandardPixmap fallback)
{
    InitAppResources();
    QIcon icon(QStringLiteral(":/app/%1.svg").arg(QLatin1String(name)));
    if (icon.pixmap(16, 16).isNull())
        return QApplication::style()->standardIcon(fallback);
    return icon;
}

} // namespace corvane::app
