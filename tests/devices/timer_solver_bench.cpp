// The counter solver against the search over every prescaler and count pair, on one table of
// requests; the test of the same name asserts that both give the same answers.

#include "devices/timer_search_table.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace ds {
namespace {

void CounterSolver(benchmark::State& state) {
    const std::vector<test::TTableRequest> table = test::TimerSearchTable();
    std::vector<std::unique_ptr<test::TTableCounter>> counters;
    for (const test::TTableRequest& request : table) {
        counters.push_back(std::make_unique<test::TTableCounter>(request));
    }
    for (auto _ : state) {
        for (const auto& counter : counters) {
            for (const long double ratio : test::TableSpeedRatios) {
                benchmark::DoNotOptimize(counter->Solve(ratio));
            }
        }
    }
}
BENCHMARK(CounterSolver)->Unit(benchmark::kMicrosecond);

void ExhaustiveSearch(benchmark::State& state) {
    const std::vector<test::TTableRequest> table = test::TimerSearchTable();
    for (auto _ : state) {
        for (const test::TTableRequest& request : table) {
            for (const long double ratio : test::TableSpeedRatios) {
                benchmark::DoNotOptimize(test::ExhaustiveSearch(request, ratio));
            }
        }
    }
}
BENCHMARK(ExhaustiveSearch)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ds

BENCHMARK_MAIN();
