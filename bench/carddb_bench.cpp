// The card database at its full 1000 cards: loading the card file, inserting
// every record in order, building the CARDDATA.CFG image and reading it back
// (each under 5 ms), and filling the editor's 1001 rows (under 30 ms).

#include "carddb/carddatabase.h"
#include "carddb/cardtransfer.h"
#include "carddb/databaseview.h"
#include "common/atomicfile.h"
#include "common/cformat.h"
#include "common/interaction.h"
#include "common/progress.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace corvane;

namespace {

// 1000 cards as a site has them: HID data, a PIN and three short fields, in random order.
std::vector<std::string> Records()
{
    // Each card is its HID data followed by four comma-separated fields; for example, i = 300
    // gives EncodeHid(44, 1300) followed by ",Driver 0300,Carrier 11,Bay 3,1100", because 300 % 17
    // is 11, 300 % 9 is 3 and 300 * 37 % 10000 is 1100.
    std::vector<std::string> records;
    for (int i = 0; i < kMaxCards; ++i)
        records.push_back(EncodeHid(i % 256, 1000 + i) + CFormat(",Driver %04d,Carrier %d,Bay %d,%04d", i, i % 17,
                                                                   i % 9, (i * 37) % 10000));
    // The generator is seeded with 7, so within one build every call yields the same order and
    // every benchmark inserts the cards in that same order.
    std::shuffle(records.begin(), records.end(), std::mt19937(7));
    return records;
}

CDatabase FullDatabase()
{
    CDatabase db;
    for (const std::string& record : Records())
        db.InsertRecord(record);
    return db;
}

void BM_LoadCardFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("cards")).toStdString();
    // The card file is written once, before timing, so only loading is measured; if saving fails,
    // SkipWithError stops the loop from running at all.
    CDatabase db = FullDatabase();
    if (!SaveCardFile(db, path).ok())
        state.SkipWithError("cannot write the card file");
    for (auto _ : state) {
        // A fresh database on each pass, so every load fills an empty one and not the previous
        // pass's.
        CDatabase loaded;
        benchmark::DoNotOptimize(LoadCardFile(loaded, path).ok());
    }
}

void BM_InsertAllRecords(benchmark::State& state)
{
    const std::vector<std::string> records = Records();
    for (auto _ : state) {
        // Built anew on each pass, so each insertion run starts from an empty database.
        CDatabase db;
        for (const std::string& record : records)
            db.InsertRecord(record);
        benchmark::DoNotOptimize(db.TotalBytes());
    }
}

void BM_BuildImage(benchmark::State& state)
{
    const CDatabase db = FullDatabase();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildCardImage(db).size());
    // The image is built once more, outside the timed loop, only to report its size.
    state.counters["bytes"] = static_cast<double>(BuildCardImage(db).size());
}

void BM_WriteImageFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("CARDDATA.CFG")).toStdString();
    const CDatabase db = FullDatabase();
    NullProgress progress;
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteFileAtomic(path, BuildCardImage(db, progress).value).ok());
}

void BM_ParseImage(benchmark::State& state)
{
    // The image is built once; only parsing it is timed.
    const std::vector<std::uint8_t> image = BuildCardImage(FullDatabase());
    SilentInteraction ui;
    NullProgress progress;
    for (auto _ : state) {
        CDatabase db;
        benchmark::DoNotOptimize(ParseImageBytes(image, db, ui, progress).completed());
    }
}

QApplication& App()
{
    // argc and argv are static because QApplication keeps referring to them for as long as it
    // exists.
    static int argc = 1;
    static char name[] = "carddb_bench";
    static char* argv[] = {name, nullptr};
    // The offscreen platform lets this run without a display; it must be set before the
    // QApplication is constructed, and any platform already chosen in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

// The editor's rows rebuilt from the document and the visible ones painted.
void BM_FillEditorRows(benchmark::State& state)
{
    // Showing the view and handling its pending events before the loop keeps the first show and
    // layout out of the timing.
    App();
    CDatabase db = FullDatabase();
    SilentInteraction ui;
    app::CDatabaseView view(db, ui);
    view.resize(900, 600);
    view.show();
    QApplication::processEvents();
    for (auto _ : state) {
        view.refresh();
        // repaint paints at once instead of queueing an update, so the painting falls inside the
        // timed pass.
        view.viewport()->repaint();
        benchmark::DoNotOptimize(view.rows().rowCount());
    }
    state.counters["rows"] = view.rows().rowCount();
}

BENCHMARK(BM_LoadCardFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertAllRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteImageFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillEditorRows)->Unit(benchmark::kMicrosecond);

} // namespace
