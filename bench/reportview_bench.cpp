// The report designer with a report of 500 items (offscreen): opening the
// .RPB file into its window until every item is painted (target under
// 100 ms), and one drag-move step, the item taken out, dropped on another
// cell and the view repainted (target under 16 ms).

#include "common/interaction.h"
#include "common/settings.h"
#include "common/shell.h"
#include "corvaneapp.h"
#include "designer/partframe.h"
#include "reports/report.h"
#include "reports/reportfile.h"
#include "reports/reportpart.h"
#include "reports/reportview.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace corvane;
using corvane::app::CCorvaneApp;
using corvane::app::CPartFrame;
using corvane::app::CReportPart;
using corvane::app::CReportView;

class NoShell : public Shell {
public:
    std::optional<std::string> applicationFor(const std::string&) override { return std::nullopt; }
    bool open(const std::string&) override { return true; }
};

QApplication& Application()
{
    static int argc = 1;
    static char name[] = "reportview_bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

constexpr int kItems = 500;

// A running app and a report of 500 items in a file: 60 lines of up to nine
// items, every fourth a value of a register, the rest texts.
struct Fixture {
    QTemporaryDir dir;
    QString ini = dir.filePath(QStringLiteral("bench.ini"));
    QString file = dir.filePath(QStringLiteral("large.RPB"));
    std::unique_ptr<Settings> settings;
    SilentInteraction ui;
    NoShell shell;
    std::unique_ptr<CCorvaneApp> app;

    Fixture()
    {
        Application();
        settings = std::make_unique<Settings>(ini.toStdString());
        settings->setDevicePath(1, dir.filePath(QStringLiteral("no-such-tty")).toStdString());
        settings->sync();
        CReport doc;
        doc.onNewDocument();
        for (int i = 0; i < kItems; ++i) {
            auto item = doc.makeItem(i / 9, (i % 9) * 9, "TEXT" + std::to_string(i));
            doc.addItem(std::move(item));
        }
        if (!SaveReportFile(doc, file.toStdString()).ok())
            std::abort();
        app = std::make_unique<CCorvaneApp>(*settings, &ui, &shell);
        if (!app->InitInstance(QStringList{QStringLiteral("--settings"), ini}))
            std::abort();
    }

    ~Fixture()
    {
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens the file, with the frame large enough to show the whole page,
    // and returns once the window is on screen and painted.
    CPartFrame* open()
    {
        auto* frame = qobject_cast<CPartFrame*>(app->openDocument(file));
        if (!frame)
            return nullptr;
        frame->resize(1000, 1300);
        while (!frame->windowHandle() || !frame->windowHandle()->isExposed())
            QCoreApplication::processEvents();
        view(frame)->viewport()->repaint();
        return frame;
    }

    static CReportView* view(CPartFrame* frame) { return static_cast<CReportPart&>(frame->part()).reportView(); }

    void close(CPartFrame* frame)
    {
        frame->closeWithoutAsking();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

void BM_OpenDesignerWith500Items(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state) {
        CPartFrame* frame = f.open();
        if (!frame || Fixture::view(frame)->document().itemCount() != kItems) {
            state.SkipWithError("not opened");
            break;
        }
        state.PauseTiming();
        f.close(frame);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenDesignerWith500Items)->Unit(benchmark::kMillisecond);

void BM_DragMoveStepAmong500Items(benchmark::State& state)
{
    Fixture f;
    CPartFrame* frame = f.open();
    if (!frame) {
        state.SkipWithError("not opened");
        return;
    }
    CReportView* view = Fixture::view(frame);
    const QSize cell = view->cellSize();
    // Back and forth between two free cells below the items.
    const corvane::app::PageCell cells[2] = {{58, 10}, {59, 40}};
    int step = 0;
    ReportItem* item = view->document().items()[250].get();
    for (auto _ : state) {
        const corvane::app::PageCell target = cells[step++ % 2];
        const QPoint at = view->viewportPosOf(target) + QPoint(cell.width() / 2, cell.height() / 2);
        std::unique_ptr<QMimeData> mime = view->beginDrag(item);
        if (!mime) {
            state.SkipWithError("no drag");
            break;
        }
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &drop);
        view->endDrag(drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction);
        view->viewport()->repaint();
        if (view->document().findItem(target.line, target.column) != item) {
            state.SkipWithError("not moved");
            break;
        }
    }
    f.close(frame);
}
BENCHMARK(BM_DragMoveStepAmong500Items)->Unit(benchmark::kMillisecond);

} // namespace
