#include "device/titlewidth.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLayout>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace corvane::app {

int TitleBarWidth(const QWidget& window)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const int text = QFontMetrics(font).horizontalAdvance(window.windowTitle());
    // The icon, each of the three buttons and the margins together are about
    // as wide as the bar is high.
    const int bar = std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window),
                             QFontMetrics(font).height() + 8);
    constexpr int kIconButtonsAndMargins = 5;
    return text + kIconButtonsAndMargins * bar;
}

void KeepTitleWhole(QWidget& window)
{
    if (QLayout* layout = window.layout())
        layout->activate();
    window.setMinimumWidth(std::max({window.minimumWidth(), window.minimumSizeHint().width(), TitleBarWidth(window)}));
}

} // namespace corvane::app
