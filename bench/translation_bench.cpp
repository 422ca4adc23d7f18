// Translations: building LANGUAGE.CFG and reading it back, filling the
// editor's 1574 rows, and a search through every row that finds nothing.
// Targets: build and read back under 2 ms each (all 1574 texts of 40
// characters); filling the editor under 30 ms; a search without a hit under 5 ms.

#include "common/interaction.h"
#include "common/progress.h"
#include "common/textsearch.h"
#include "translation/transview.h"
#include "translation/translation.h"
#include "translation/translationsearch.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

using namespace corvane;

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "translation_bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

// Every text 40 characters, some of them code-page letters.
CTranslation Full()
{
    CTranslation doc;
    for (int i = 0; i < kTranslatableTexts; ++i) {
        std::string text = "Text " + std::to_string(i) + " \x81\x84\x94 ";
        text.resize(40, static_cast<char>('a' + i % 26));
        (void)doc.setText(i, text);
    }
    return doc;
}

void BM_BuildImage(benchmark::State& state)
{
    const CTranslation doc = Full();
    NullProgress progress;
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildTranslationImage(doc, progress));
    state.counters["bytes"] = static_cast<double>(TranslationImageLength(doc));
}
BENCHMARK(BM_BuildImage)->Unit(benchmark::kMicrosecond);

void BM_ProcessReturnedImage(benchmark::State& state)
{
    NullProgress progress;
    SilentInteraction ui;
    const auto image = BuildTranslationImage(Full(), progress).value;
    for (auto _ : state) {
        CTranslation doc;
        benchmark::DoNotOptimize(ProcessReturnedImage(image, doc, ui, progress));
    }
}
BENCHMARK(BM_ProcessReturnedImage)->Unit(benchmark::kMicrosecond);

// The view rebuilt (font, model, column) and painted, as after a read or a
// change of character set.
void BM_FillEditor(benchmark::State& state)
{
    App();
    CTranslation doc = Full();
    SilentInteraction ui;
    app::CTransView view(doc, ui);
    view.resize(760, 420);
    view.show();
    QApplication::processEvents();
    for (auto _ : state) {
        view.refresh();
        view.viewport()->repaint();
    }
}
BENCHMARK(BM_FillEditor)->Unit(benchmark::kMicrosecond);

// Every cell of the 1574 rows read as the list shows it, as a list that holds
// its rows would be filled.
void BM_ReadEveryRow(benchmark::State& state)
{
    App();
    const CTranslation doc = Full();
    app::CTransModel model(doc);
    for (auto _ : state)
        for (int row = 0; row < model.rowCount(); ++row)
            for (int column = 0; column < 2; ++column)
                benchmark::DoNotOptimize(model.index(row, column).data());
}
BENCHMARK(BM_ReadEveryRow)->Unit(benchmark::kMicrosecond);

// Find forward from the first row through every row without a hit; range(0)
// is "Ignore Case".
void BM_SearchWithoutHit(benchmark::State& state)
{
    CTranslation doc = Full();
    const SearchRequest request("no such text", state.range(0) != 0, false, SearchDirection::Forward);
    RowSearch search;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunTranslationSearch(doc, request, SearchMode::Find, std::nullopt, search));
}
BENCHMARK(BM_SearchWithoutHit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
