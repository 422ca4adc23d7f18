// Building the data item browser's tree from the dictionary: categories in
// their order, entries sorted. Target: under 2 ms.

#include "dictionary/dataitemtree.h"
#include "dictionary/dictionary.h"

#include <benchmark/benchmark.h>

using namespace corvane;

namespace {

void BM_BuildDataItemTree(benchmark::State& state)
{
    const Dictionary& dictionary = Dictionary::instance();
    const bool excludeText = state.range(0) != 0;
    for (auto _ : state) {
        DataItemTree tree = DataItemTree::Build(dictionary, excludeText);
        benchmark::DoNotOptimize(tree.nodes().data());
    }
    state.counters["nodes"] = static_cast<double>(DataItemTree::Build(dictionary, excludeText).nodes().size());
}

// A whole search of the tree that finds nothing: every node text compared.
void BM_SearchDataItemTree(benchmark::State& state)
{
    const DataItemTree tree = DataItemTree::Build();
    DataItemSearchRows rows(tree);
    const SearchRequest request("no such register", state.range(0) != 0, false, SearchDirection::Forward);
    for (auto _ : state)
        benchmark::DoNotOptimize(FindRow(rows, request, SearchMode::Find, std::nullopt));
}

BENCHMARK(BM_BuildDataItemTree)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchDataItemTree)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
