// The counter solver: a table of period requests for a 16-bit counter with ten prescaler values,
// one and two compare channels, at three speed modes, solved by the counter's own solver
// against a search over every prescaler and count pair that applies the same rules. The answers
// must be the same before anything is timed.

#include "bench_support.h"

#include "devices/timer_search_table.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace ds::bench {
namespace {

// The table's first requests under CTest (the search is slow in an unoptimised build).
std::vector<test::TTableRequest> Table() {
    std::vector<test::TTableRequest> table = test::TimerSearchTable();
    if (std::getenv("DS_BENCH_QUICK") != nullptr) {
        table.resize(std::min<std::size_t>(table.size(), 4));
    }
    return table;
}

std::vector<std::unique_ptr<test::TTableCounter>>
Counters(const std::vector<test::TTableRequest>& table) {
    std::vector<std::unique_ptr<test::TTableCounter>> counters;
    for (const test::TTableRequest& request : table) {
        counters.push_back(std::make_unique<test::TTableCounter>(request));
    }
    return counters;
}

void Check(const std::vector<test::TTableRequest>& table) {
    static bool checked = false;
    if (checked) {
        return;
    }
    const auto counters = Counters(table);
    int solved = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (const long double ratio : test::TableSpeedRatios) {
            const test::TTableAnswer answer = counters[i]->Solve(ratio);
            if (!(answer == test::ExhaustiveSearch(table[i], ratio))) {
                Disagree("counter solver: the solver and the exhaustive search answer request " +
                         std::to_string(i) + " differently");
            }
            solved += answer.prescaler != 0 ? 1 : 0;
        }
    }
    Expect(solved > 0, "counter solver: the table has no solvable request");
    checked = true;
}

void RegisterCounterSolver() {
    benchmark::RegisterBenchmark("CounterSolver/Table/Project", [](benchmark::State& state) {
        const auto table = Table();
        Check(table);
        const auto counters = Counters(table);
        for (auto _ : state) {
            for (const auto& counter : counters) {
                for (const long double ratio : test::TableSpeedRatios) {
                    // The answers were compared above; only the solver is timed.
                    benchmark::DoNotOptimize(counter->SolveTiming(ratio));
                }
            }
        }
        state.counters["requests"] = double(table.size() * test::TableSpeedRatios.size());
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("CounterSolver/Table/Exhaustive", [](benchmark::State& state) {
        const auto table = Table();
        Check(table);
        for (auto _ : state) {
            for (const test::TTableRequest& request : table) {
                for (const long double ratio : test::TableSpeedRatios) {
                    benchmark::DoNotOptimize(test::ExhaustiveSearch(request, ratio));
                }
            }
        }
        state.counters["requests"] = double(table.size() * test::TableSpeedRatios.size());
    })->Unit(benchmark::kMicrosecond);
}

const bool CounterSolverRegistered = (RegisterCounterSolver(), true);

} // namespace
} // namespace ds::bench
