// Reports: building the image of a 500-item report and reading it back.

#include "common/interaction.h"
#include "common/progress.h"
#include "dictionary/dictionary.h"
#include "reports/report.h"
#include "reports/reporttransfer.h"
#include "reports/reportimage.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace corvane {
namespace {

// 500 items, five to a line: texts, values, descriptions and option texts
// on registers taken across the dictionary.
std::unique_ptr<CReport> FullReport()
{
    std::vector<const DBEntry*> numbers;
    std::vector<const DBEntry*> options;
    // Entries with options become the option-text registers; entries without options that are not
    // text become the number registers; text entries without options are not used.
    for (const DBEntry* e : Dictionary::instance().allEntries()) {
        if (e->hasOptions())
            options.push_back(e);
        else if (e->type != ValueType::Text)
            numbers.push_back(e);
    }
    auto report = std::make_unique<CReport>();
    CReport& doc = *report;
    doc.setPages(2);
    for (int i = 0; i < 500; ++i) {
        auto item = doc.makeItem(i / 5, (i % 5) * 16, "Label " + std::to_string(i));
        const std::size_t n = static_cast<std::size_t>(i);
        // i % 4 chooses the kind: 0 keeps the text item from makeItem, 1 is a value, 2 is a
        // description and 3 is an option text.
        switch (i % 4) {
        case 0: break;
        case 1:
        case 2: {
            const DBEntry& e = *numbers[n % numbers.size()];
            item->itemType = i % 4 == 1 ? ItemType::DataValue : ItemType::DataDescription;
            // Instance 1 is used when the entry has instances, otherwise 0.
            item->registerId = MakeRegisterId(e, e.instanceCount > 0 ? 1 : 0);
            break;
        }
        case 3: {
            const DBEntry& e = *options[n % options.size()];
            item->itemType = ItemType::DataValueText;
            item->registerId = MakeRegisterId(e, e.instanceCount > 0 ? 1 : 0);
            break;
        }
        }
        item->refreshSample(true);
        doc.addItem(std::move(item));
    }
    return report;
}

void BM_BuildReportImage(benchmark::State& state)
{
    const auto doc = FullReport();
    NullProgress progress;
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildReportImage(*doc, progress));
    // The length is computed outside the loop, only for the report.
    state.counters["bytes"] = static_cast<double>(ReportImageLength(*doc));
}
BENCHMARK(BM_BuildReportImage)->Unit(benchmark::kMicrosecond);

void BM_ParseReportImage(benchmark::State& state)
{
    NullProgress progress;
    SilentInteraction ui;
    // The temporary report lives until the end of this statement, long enough for the image to be
    // built from it.
    const auto image = BuildReportImage(*FullReport(), progress).value;
    for (auto _ : state) {
        // A new report on each pass, so every parse fills an empty one.
        CReport doc;
        benchmark::DoNotOptimize(ParseImage(image, doc, ui, progress));
    }
}
BENCHMARK(BM_ParseReportImage)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace corvane
