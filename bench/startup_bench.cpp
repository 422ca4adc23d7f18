// Start-up to the first configuration window shown (offscreen): the first
// start of the process (window system included) and later starts, with a new
// document and with a data file.

#include "common/interaction.h"
#include "common/settings.h"
#include "common/shell.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"
#include "configdoc/mainframe.h"
#include "corvaneapp.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using corvane::app::CCorvaneApp;
using corvane::app::CMainFrame;

// A shell that finds no application for any path and answers every open with true, so the app can
// be started with nothing outside the process asked to open a file.
class NoShell : public corvane::Shell {
public:
    std::optional<std::string> applicationFor(const std::string&) override { return std::nullopt; }
    bool open(const std::string&) override { return true; }
};

// The QApplication is a function-local static, built on the first call only, so only
// BM_FirstStartOfTheProcess pays for the window system; the offscreen platform is set just when
// QT_QPA_PLATFORM is unset and before construction, and argc and argv are static because Qt needs
// them valid for as long as the application lives.
QApplication& Application()
{
    static int argc = 1;
    static char name[] = "startup_bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

// Each Store has its own temporary folder holding the settings file and a saved data file, both
// gone with the folder; dir is declared first because ini and file are built from its path.
struct Store {
    QTemporaryDir dir;
    QString ini = dir.filePath(QStringLiteral("bench.ini"));
    QString file = dir.filePath(QStringLiteral("site.mlb"));
    std::unique_ptr<corvane::Settings> settings;
    corvane::SilentInteraction ui;
    NoShell shell;

    Store()
    {
        settings = std::make_unique<corvane::Settings>(ini.toStdString());
        // A new document's COM1 leads nowhere, so no serial deadline is waited for.
        settings->setDevicePath(1, dir.filePath(QStringLiteral("no-such-tty")).toStdString());
        settings->sync();
        // A new document, saved once as site.mlb, is the file that BM_StartWithDataFile opens;
        // without it that benchmark has nothing to load, hence the abort.
        corvane::CCorvaneDoc doc;
        doc.OnNewDocument();
        doc.commPort = 2;
        if (!corvane::SaveDataFile(doc, file.toStdString()).ok())
            std::abort();
    }
};

// Starts, waits until the first frame is on screen, and leaves the app running.
std::unique_ptr<CCorvaneApp> StartToFirstFrame(Store& store, const QStringList& extra)
{
    // The app gets "--settings" with the store's settings file plus any extra arguments; a failed
    // InitInstance or one that opens no frame gives nullptr.
    auto app = std::make_unique<CCorvaneApp>(*store.settings, &store.ui, &store.shell);
    if (!app->InitInstance(QStringList{QStringLiteral("--settings"), store.ini} + extra) || app->frames().empty())
        return nullptr;
    CMainFrame* frame = app->frames().front();
    // Events are processed until the first frame has a native window that is exposed, which ends
    // the measured start; if it never becomes exposed this loop does not end.
    while (!frame->windowHandle() || !frame->windowHandle()->isExposed())
        QCoreApplication::processEvents();
    return app;
}

void BM_FirstStartOfTheProcess(benchmark::State& state)
{
    for (auto _ : state) {
        Application();
        Store store;
        auto app = StartToFirstFrame(store, {});
        if (!app)
            state.SkipWithError("no frame");
        // Tearing the app down is kept out of the measured time.
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
}
// One iteration only, because the static QApplication exists after the first and later passes
// would measure the warm case.
BENCHMARK(BM_FirstStartOfTheProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StartWithNewDocument(benchmark::State& state)
{
    Application();
    Store store;
    for (auto _ : state) {
        auto app = StartToFirstFrame(store, {});
        if (!app)
            state.SkipWithError("no frame");
        state.PauseTiming();
        app.reset();
        // Objects queued with deleteLater are deleted here, outside the timing, so none of them is
        // left over to be deleted during the next timed start.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartWithNewDocument)->Unit(benchmark::kMillisecond);

void BM_StartWithDataFile(benchmark::State& state)
{
    Application();
    Store store;
    for (auto _ : state) {
        auto app = StartToFirstFrame(store, {store.file});
        if (!app)
            state.SkipWithError("no frame");
        state.PauseTiming();
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartWithDataFile)->Unit(benchmark::kMillisecond);

} // namespace
