#pragma once
// A table of period requests for a 16-bit counter with ten prescaler values, the counter solver
// run over it, and a search over every prescaler and count pair that applies the same rules of
// acceptance and preference, so the two can be compared for answers and for speed.

#include "devices/ccf_device.h"
#include "devices/device_test_support.h"
#include "devices/timer_device.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ds::test {

inline constexpr std::array<std::int64_t, 10> TablePrescalers = {1,  2,  4,   8,   16,
                                                                 32, 64, 128, 256, 1024};
// The counter's input in source-clock periods, one per speed mode.
inline constexpr std::array<long double, 3> TableSpeedRatios = {1.0L, 2.5L, 12.0L};
inline constexpr std::int64_t TableMaxCount = 65536;

struct TTableRequest {
    // Per channel: wanted period and the admissible interval, in source-clock periods.
    std::vector<std::array<long double, 3>> channels;
};

// What a search answers: the prescaler (0 for failure), then per channel count and value.
struct TTableAnswer {
    std::int64_t prescaler = 0;
    std::vector<std::int64_t> counts;
    std::vector<long double> values;
    bool operator==(const TTableAnswer&) const = default;
};

inline std::vector<TTableRequest> TimerSearchTable() {
    std::vector<TTableRequest> table;
    const std::array<long double, 8> periods = {100,    1000,    12345,    65536,
                                                250000, 1000000, 33554432, 99999999};
    for (const long double p : periods) {
        for (const long double tolerance : {0.0L, 0.001L, 0.02L}) {
            table.push_back({{{p, p * (1 - tolerance), p * (1 + tolerance)}}});
            table.push_back({{{p, p * (1 - tolerance), p * (1 + tolerance)},
                              {p / 3, p / 3 * (1 - tolerance), p / 3 * (1 + tolerance)}}});
        }
    }
    return table;
}

// Over every count of a channel at one prescaler: the count whose value comes nearest the wanted
// one (the even count on a tie).
inline std::int64_t NearestTableCount(long double wanted, long double step) {
    std::int64_t best = 0;
    long double bestError = 0;
    for (std::int64_t n = 1; n <= TableMaxCount; ++n) {
        const long double error = std::fabs(static_cast<long double>(n) * step - wanted);
        if (best == 0 || error < bestError || (error == bestError && n % 2 == 0)) {
            best = n;
            bestError = error;
        }
    }
    return best;
}

// Every prescaler ascending and, for each, every count of every channel: the nearest count,
// taken when its value is admissible.
inline TTableAnswer ExhaustiveSearch(const TTableRequest& request, long double ratio) {
    for (const std::int64_t v : TablePrescalers) {
        const long double step = ratio * static_cast<long double>(v);
        TTableAnswer answer{v, {}, {}};
        for (const auto& [wanted, low, high] : request.channels) {
            const std::int64_t best = NearestTableCount(wanted, step);
            const long double value = static_cast<long double>(best) * step;
            if (value < low || value > high) {
                answer.prescaler = 0;
                break;
            }
            answer.counts.push_back(best);
            answer.values.push_back(value);
        }
        if (answer.prescaler != 0) {
            return answer;
        }
    }
    return {};
}

// Per channel: its nearest count was admissible at one of the prescalers up to the answer's (all
// of them when there is none), which a failed search reports.
inline std::vector<bool> MetOnTheWay(const TTableRequest& request, long double ratio,
                                     std::int64_t answer) {
    std::vector<bool> met(request.channels.size(), false);
    for (const std::int64_t v : TablePrescalers) {
        const long double step = ratio * static_cast<long double>(v);
        for (std::size_t i = 0; i < met.size(); ++i) {
            const auto& [wanted, low, high] = request.channels[i];
            const long double value =
                static_cast<long double>(NearestTableCount(wanted, step)) * step;
            met[i] = met[i] || (low <= value && value <= high);
        }
        if (v == answer) {
            break;
        }
    }
    return met;
}

// The counter and its compare channels, owned by one bean, for the solver.
class TTableCounter {
public:
    explicit TTableCounter(const TTableRequest& request) : m_channels(request.channels.size()) {
        m_counter.SetModel(&m_model);
        m_counter.Features = {FeatTCOUNTER};
        for (const std::int64_t v : TablePrescalers) {
            m_counter.AddPrescalerRange({v, v});
        }
        std::uint16_t index = 1;
        for (std::size_t i = 0; i < m_channels.size(); ++i) {
            TCCFDevice& c = m_channels[i];
            m_counter.AddCompareChannel(&c);
            c.SetModel(&m_model);
            c.SetPosition(4, index++);
            c.Parts = c.RequestedParts = CcfComparePart;
            c.Features = {FeatTIMER, FeatBITS16};
            c.SetOwner(&m_bean, nullptr);
            c.Use(0);
            c.Request.TimingMode = 2;
            c.Request.RequirementCount = 1;
            const auto& [wanted, low, high] = request.channels[i];
            c.Request.At(1) = {.Wanted = wanted, .Low = low, .High = high};
        }
    }
    void SetRelaxedAcceptance(std::uint8_t mode) { m_counter.SetTimingMode(mode); }
    // Per channel: its requirement was met at some prescaler the solver tried.
    [[nodiscard]] std::vector<bool> Met() const {
        std::vector<bool> met;
        for (const TCCFDevice& c : m_channels) {
            met.push_back(c.ItemSolved[0]);
        }
        return met;
    }
    [[nodiscard]] std::vector<bool> Solved() const {
        std::vector<bool> solved;
        for (const TCCFDevice& c : m_channels) {
            solved.push_back(c.IsSolved());
        }
        return solved;
    }
    // The solver's run alone, its answer left in the devices.
    bool SolveTiming(long double ratio) {
        m_counter.ClearSolution();
        m_counter.ResetSolver();
        return m_counter.SolveTiming(nullptr, 1e6, ratio, 1);
    }
    TTableAnswer Solve(long double ratio) {
        if (!SolveTiming(ratio)) {
            return {};
        }
        TTableAnswer answer{m_counter.ChosenPrescaler, {}, {}};
        for (const TCCFDevice& c : m_channels) {
            answer.counts.push_back(c.Request.At(1).Count);
            answer.values.push_back(c.Request.At(1).Achieved);
        }
        return answer;
    }

private:
    TTestModel m_model;
    TRecordingOwner m_bean{"Timer"};
    TTimerDevice m_counter;
    std::vector<TCCFDevice> m_channels;
};

} // namespace ds::test
