// Equation sets: compiling and building the image, reading it back, and
// validating every line as a view refresh does.

#include "common/interaction.h"
#include "common/progress.h"
#include "equations/equationdoc.h"
#include "equations/equationtransfer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace corvane {
namespace {

// 50 lines whose constants fill about 1000 bytes of constant block.
CEquationDoc FullSet()
{
    CEquationDoc doc;
    std::vector<CEquation> set;
    for (int i = 1; i <= 50; ++i) {
        CEquation line;
        line.target = i < 49 ? equations::kTempFloat : equations::kUserFloat;
        line.index = static_cast<std::int16_t>(i);
        const std::string text = i < 49 ? "1.25 * 1.5 + 2.5 - 3.5 / 4.5" : "ABS USERFLOAT2 + 7 * 9";
        (void)Validate(line, Normalize(text), set);
        set.push_back(line);
        doc.append(line);
    }
    return doc;
}

void BM_BuildImage(benchmark::State& state)
{
    const CEquationDoc doc = FullSet();
    NullProgress progress;
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildEquationImage(doc, progress));
    // The size check runs outside the loop, only to report how large the constant block is.
    state.counters["constant_block"] = static_cast<double>(CheckEquationImageSize(doc).value.constantBlock);
}
BENCHMARK(BM_BuildImage)->Unit(benchmark::kMicrosecond);

void BM_ProcessReturnedImage(benchmark::State& state)
{
    NullProgress progress;
    SilentInteraction ui;
    // Built once from a fresh set; only reading the image back is timed.
    const auto image = BuildEquationImage(FullSet(), progress).value;
    for (auto _ : state) {
        // A new document on each pass, so every read-back fills an empty one.
        CEquationDoc doc;
        benchmark::DoNotOptimize(ProcessReturnedImage(image, doc, ui, progress));
    }
}
BENCHMARK(BM_ProcessReturnedImage)->Unit(benchmark::kMicrosecond);

void BM_ValidateEveryLine(benchmark::State& state)
{
    CEquationDoc doc = FullSet();
    // The same document is refreshed on every pass, validating all 50 lines each time.
    for (auto _ : state)
        doc.refreshTexts();
}
BENCHMARK(BM_ValidateEveryLine)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace corvane
