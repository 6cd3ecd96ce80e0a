// Names compared as one whatever their Unicode form and case: the fold of one name, and the
// folds a 10,000-student class needs (its roster checked once, its answers matched by name).

#include "text/name_match.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// 10,000 names of Latin, accented, Greek and Korean letters, some decomposed.
std::vector<std::string> ClassOf10000() {
    const std::vector<std::string> given = {"Zo\xC3\xAB",
                                            "Zoe\xCC\x88",
                                            "\xC3\x89LISE",
                                            "Anna",
                                            "\xCE\x9D\xCE\xAF\xCE\xBA\xCE\xB7",
                                            "\xED\x95\x9C\xEA\xB5\xAD",
                                            "O\xE2\x80\x99"
                                            "Brien"};
    std::vector<std::string> names;
    for (int i = 0; i < 10000; ++i)
        names.push_back(given[static_cast<size_t>(i) % given.size()] + " Smith-" +
                        std::to_string(i));
    return names;
}

void BM_FoldOneName(benchmark::State& state) {
    const std::string name = "Zoe\xCC\x88 \xC3\x89LISE O\xE2\x80\x99"
                             "Brien-Stra\xC3\x9F"
                             "e";
    for (auto _ : state)
        benchmark::DoNotOptimize(tav::text::NameForMatching(name));
}
BENCHMARK(BM_FoldOneName);

void BM_FoldAClassOf10000(benchmark::State& state) {
    const std::vector<std::string> names = ClassOf10000();
    for (auto _ : state)
        for (const std::string& name : names)
            benchmark::DoNotOptimize(tav::text::NameForMatching(name));
}
BENCHMARK(BM_FoldAClassOf10000)->Unit(benchmark::kMillisecond);

} // namespace
