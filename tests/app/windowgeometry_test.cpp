// Windows kept on a large screen, or cascaded, come back inside a small one,
// title bar and border included.

#include "common/settings.h"
#include "common/windowgeometry.h"

#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane::app {
namespace {

const QRect kLaptop(0, 0, 1366, 768 - 40); // a task bar below
const QMargins kFrame(4, 30, 4, 4);

TEST(WindowGeometry, AWindowKeptOnALargerScreenFitsInsideTheSmallerOne)
{
    struct Case {
        const char* what;
        QRect kept;
    };
    const Case cases[] = {
        {"too big for it", QRect(120, 90, 1500, 950)},
        {"past the bottom right", QRect(1200, 700, 800, 500)},
        {"above and left of it", QRect(-300, -200, 600, 400)},
        {"already inside", QRect(40, 60, 800, 500)},
    };
    for (const Case& c : cases) {
        const QRect fitted = FitInside(kLaptop, c.kept, kFrame);
        EXPECT_TRUE(kLaptop.contains(fitted.marginsAdded(kFrame))) << c.what;
        // Moved the least: a size that fits is kept, a place that fits too.
        if (kLaptop.contains(c.kept.marginsAdded(kFrame))) {
            EXPECT_EQ(fitted, c.kept) << c.what;
        } else if (c.kept.width() + 8 <= kLaptop.width() && c.kept.height() + 34 <= kLaptop.height()) {
            EXPECT_EQ(fitted.size(), c.kept.size()) << c.what;
        }
    }
}

TEST(WindowGeometry, EveryPlaceOfACascadeKeepsTheFrameOnTheScreen)
{
    const QSize designer(900, 640);
    for (int i = 0; i < 8; ++i) {
        const QRect place = CascadedGeometry(kLaptop, designer, i, kFrame);
        EXPECT_TRUE(kLaptop.contains(place.marginsAdded(kFrame))) << "place " << i;
    }
    // A window taller than the screen is cut to it with its title bar showing.
    const QRect tall = CascadedGeometry(kLaptop, QSize(1200, 900), 2, kFrame);
    EXPECT_EQ(tall.top(), kFrame.top());
    EXPECT_EQ(tall.height(), kLaptop.height() - kFrame.top() - kFrame.bottom());
}

TEST(WindowGeometry, ARestoredWindowLiesInsideTheScreenItOpensOn)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("corvane.ini")).toStdString());
    const QRect workspace = Workspace();
    {
        // Closed on a screen larger than this one, reaching past its bottom right.
        QMainWindow big;
        big.setGeometry(QRect(workspace.topLeft() + QPoint(60, 50), workspace.size() + QSize(500, 300)));
        StoreGeometry(settings, "Big", big);
    }
    QMainWindow window;
    ASSERT_TRUE(RestoreGeometry(settings, "Big", window));
    EXPECT_TRUE(workspace.contains(window.geometry().marginsAdded(FrameMargins(window))))
        << window.geometry().x() << "," << window.geometry().y() << " " << window.width() << "x" << window.height();
}

} // namespace
} // namespace corvane::app
