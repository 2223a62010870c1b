#include "devices/timer_device.h"

#include "devices/serial_device.h"
#include "devices/timer_search_table.h"
#include "devices/timing_test_support.h"
#include "devices/value_interval_set.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ds {
namespace {

using test::TRecordingOwner;
using test::TTimingRig;

constexpr int FeatSingleFreeRun = 104;

TEST(TimerSolver, CounterWithoutChannelsTakesItsFirstValue) {
    TTimingRig rig;
    rig.counter.AddPrescalerRange({3, 9});
    EXPECT_TRUE(rig.counter.SolveTiming(nullptr, 1e6, 1, 1));
    EXPECT_EQ(rig.counter.ChosenPrescaler, 3);
    TTimingRig none;
    EXPECT_FALSE(none.counter.SolveTiming(nullptr, 1e6, 1, 1));
}

TEST(TimerSolver, AscendingSearchTakesTheFirstFit) {
    TTimingRig rig;
    rig.counter.AddPrescalerRange({1, 1});
    rig.counter.AddPrescalerRange({2, 256});
    TCCFDevice ch;
    rig.counter.AddCompareChannel(&ch);
    rig.Prepare(ch, CcfComparePart, {FeatTIMER, FeatBITS8}, 1);
    // 2000 periods need a count above 256 below prescaler 8.
    TTimingRig::Require(ch, 3, {{2000, 1990, 2010}, {2000, 1990, 2010}, {2000, 1990, 2010}});
    ch.Request.Resolution = 1e9L;
    EXPECT_TRUE(rig.counter.SolveTiming(nullptr, 1e6, 1, 1));
    EXPECT_EQ(rig.counter.ChosenPrescaler, 8);
    EXPECT_EQ(ch.Request.At(1).Count, 250);
    EXPECT_EQ(ch.Request.At(1).Prescaler, 8);
    EXPECT_TRUE(ch.IsSolved());
}

TEST(TimerSolver, AChannelAddedAfterASolveTakesPartInTheNext) {
    TTimingRig rig;
    rig.counter.AddPrescalerRange({1, 1});
    rig.counter.AddPrescalerRange({2, 256});
    TCCFDevice a;
    rig.counter.AddCompareChannel(&a);
    rig.Prepare(a, CcfComparePart, {FeatTIMER, FeatBITS8}, 1);
    TTimingRig::Require(a, 2, {{2000, 2000, 2000}});
    ASSERT_TRUE(rig.counter.SolveTiming(nullptr, 1e6, 1, 1));
    EXPECT_EQ(rig.counter.ChosenPrescaler, 8);
    // 4000 periods fit 8 bits only from prescaler 16 on.
    TCCFDevice b;
    rig.counter.AddCompareChannel(&b);
    rig.Prepare(b, CcfComparePart, {FeatTIMER, FeatBITS8}, 2);
    TTimingRig::Require(b, 2, {{4000, 4000, 4000}});
    rig.counter.ClearSolution();
    ASSERT_TRUE(rig.counter.SolveTiming(nullptr, 1e6, 1, 1));
    EXPECT_EQ(rig.counter.ChosenPrescaler, 16);
    EXPECT_EQ(a.Request.At(1).Count, 125);
    EXPECT_EQ(b.Request.At(1).Count, 250);
}

// A counter marked for one free-running channel, with that channel.
struct TSpecialRig {
    TTimingRig rig;
    TCCFDevice d;

    explicit TSpecialRig(TDeviceFeatureSet features) {
        rig.counter.Features = {FeatTCOUNTER, FeatSingleFreeRun};
        rig.counter.AddFreeRunChannel(&d);
        rig.Prepare(d, CcfFreeRunPart, features, 1);
    }
};

TEST(TimerSolver, SpecialPathWithDividerDescends) {
    TSpecialRig s({FeatT_FREE, FeatBITS8});
    s.rig.counter.AddPrescalerRange({1, 16});
    TTimingRig::Require(s.d, 4, {{2560, 2500, 2600}});
    s.d.Request.UseDivider = true;
    EXPECT_TRUE(s.rig.counter.SolveTiming(nullptr, 1e6, 1, 1));
    // 10 × 256 is met without a divider; 5 × 256 × 2 too, but the search comes from above.
    EXPECT_EQ(s.rig.counter.ChosenPrescaler, 10);
    EXPECT_EQ(s.d.Request.At(1).Divider, 0);
}

TEST(TimerSolver, SpecialPathFollowsTheChannelsDirection) {
    struct Row {
        const char* name;
        long double low;
        long double high;
        bool answer;
        std::int64_t chosen;
    };
    const std::vector<Row> rows = {
        {"cursor_meets_the_value", 100, 100, true, 100},
        {"cursor_climbs_to_false", 1000, 1000, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TSpecialRig s({FeatT_FREE});
        s.rig.counter.AddPrescalerRange({1, 1});
        s.rig.counter.AddPrescalerRange({2, 256});
        TTimingRig::Require(s.d, 4, {{row.low, row.low, row.high}});
        EXPECT_EQ(s.rig.counter.SolveTiming(nullptr, 1e6, 1, 1), row.answer);
        EXPECT_EQ(s.rig.counter.ChosenPrescaler, row.chosen);
    }
}

// Two late channels of different beans, each met at one prescaler value only.
struct TConflictRig {
    TTimingRig rig;
    TRecordingOwner other{"Other"};
    TCCFDevice a;
    TCCFDevice b;

    TConflictRig() {
        rig.counter.AddPrescalerRange({1, 2});
        rig.counter.AddCompareChannel(&a);
        rig.counter.AddCompareChannel(&b);
        rig.Prepare(a, CcfComparePart, {FeatTIMER, FeatBITS8}, 1);
        rig.Prepare(b, CcfComparePart, {FeatTIMER, FeatBITS8}, 2);
        b.SetOwner(nullptr, nullptr);
        b.SetOwner(&other, nullptr);
        TTimingRig::Require(a, 2, {{101, 101, 101}});
        TTimingRig::Require(b, 2, {{512, 512, 512}});
    }
};

TEST(TimerSolver, ConflictReportsEachChannel) {
    TConflictRig c;
    c.rig.counter.ClearSolution();
    EXPECT_FALSE(c.rig.counter.SolveTiming(nullptr, 1e6, 1, 1));
    std::vector<std::string> lines;
    c.rig.counter.CollectTiming(c.rig.model, lines);
    // Each channel was met at some value, so both report the conflict.
    const std::string conflict =
        "=settings for the device are mutually incompatible with another device";
    EXPECT_EQ(lines, (std::vector<std::string>{"D4_1" + conflict, "D4_2" + conflict}));
    // A counter reports once.
    c.rig.counter.CollectTiming(c.rig.model, lines);
    EXPECT_EQ(lines.size(), 2U);
}

TEST(TimerSolver, RelaxedAcceptanceQuietsChannelsMetEarlier) {
    TConflictRig c;
    c.rig.counter.ClearSolution();
    c.rig.counter.SetTimingMode(1);
    EXPECT_FALSE(c.rig.counter.SolveTiming(nullptr, 1e6, 1, 1));
    EXPECT_TRUE(c.a.IsSolved());
    EXPECT_TRUE(c.b.IsSolved());
    EXPECT_EQ(c.rig.counter.ChosenPrescaler, 0);
}

TEST(TimerSolver, ValueSetOfAChannel) {
    TTimingRig rig;
    rig.counter.AddPrescalerRange({1, 2});
    TCCFDevice ch;
    rig.counter.AddCompareChannel(&ch);
    rig.Prepare(ch, CcfComparePart, {FeatTIMER, FeatBITS8}, 1);
    EXPECT_EQ(rig.counter.EvaluateTiming(nullptr, 9, 9, 1e6, 1, 1, 0), nullptr);
    auto set = rig.counter.EvaluateTiming(nullptr, 4, 1, 1e6, 1, 1, 0);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->Count(), 2U);
    EXPECT_EQ((*set)[1].High, 512);
    EXPECT_EQ((*set)[1].Step, 2);
}

TEST(TimerSolver, SharesThePeriodChannelsPrescalers) {
    TTimingRig rig;
    rig.counter.AddPrescalerRange({1, 2});
    TCCFDevice period;
    TCCFDevice capture;
    TCCFDevice interval;
    rig.counter.AddCompareChannel(&period);
    rig.counter.AddCaptureChannel(&capture);
    rig.counter.AddCompareChannel(&interval);
    rig.Prepare(period, CcfComparePart, {FeatTIMER, FeatBITS8}, 1);
    rig.Prepare(capture, CcfCapturePart, {FeatT_CAP, FeatBITS16}, 2);
    rig.Prepare(interval, CcfComparePart, {FeatTIMER, FeatBITS8}, 3);
    TTimingRig::Require(interval, 3, {{200, 200, 200}, {200, 200, 200}, {200, 200, 200}});
    interval.Request.Resolution = 1e9L;
    // The first period is met at prescaler 1 and kept; the second needs prescaler 2.
    TTimingRig::Require(period, 2, {{100, 100, 100}, {512, 512, 512}});
    TTimingRig::Require(capture, 1, {{1, 0, 0}});
    capture.Request.Resolution = 1e9L;
    test::TSystemRoot root(rig.model, {&rig.counter});
    // Every build finds the same solution: the copies of one build are not taken for
    // requirements of the next.
    for (int build = 1; build <= 2; ++build) {
        SCOPED_TRACE(build);
        ASSERT_TRUE(root.Build());
        EXPECT_EQ(rig.counter.ChosenPrescaler, 2);
        EXPECT_EQ(period.Request.At(1).Prescaler, 1);
        EXPECT_EQ(period.Request.At(2).Prescaler, 2);
        // The capture channel holds a solution for each shared prescaler, the last in place 1.
        ASSERT_EQ(capture.Request.RequirementCount, 2);
        EXPECT_EQ(capture.Request.At(1).Prescaler, 2);
        EXPECT_EQ(capture.Request.At(1).Achieved, 131072);
        EXPECT_EQ(capture.Request.At(2).Prescaler, 1);
        EXPECT_EQ(capture.Request.At(2).Achieved, 65536);
        // A compare request keeps its three places; the copy for prescaler 1 follows them.
        ASSERT_EQ(interval.Request.RequirementCount, 4);
        EXPECT_EQ(interval.Request.At(3).Count, 100);
        EXPECT_EQ(interval.Request.At(4).Prescaler, 1);
        EXPECT_EQ(interval.Request.At(4).Count, 200);
        EXPECT_TRUE(interval.IsTimingComplete());
    }
}

// One bean's compare channel asking for a period and free-running channel asking for its
// overflow period, on an 8-bit counter with prescalers 1, 2 and 4. With two period channels the
// search keeps no partial solution across the values that fail: a solution records what the
// chosen prescaler gives for every channel, and a counter that no value suits fails.
TEST(TimerSolver, APeriodAndAFreeRunChannelOfOneBeanShareTheChosenPrescaler) {
    struct TChannelPairRow {
        const char* name;
        long double period;
        long double overflow;
        std::int64_t chosen; // 0: the counter fails
        std::int64_t periodCount;
    };
    const std::vector<TChannelPairRow> rows = {
        {"both_met_at_4_only", 200, 1024, 4, 50},
        {"both_met_at_2_only", 200, 512, 2, 100},
        // The overflow is met at 1 only, the period from 2 on.
        {"met_at_different_values", 300, 256, 0, 0},
    };
    const std::string conflict =
        "=settings for the device are mutually incompatible with another device";
    for (const TChannelPairRow& row : rows) {
        SCOPED_TRACE(row.name);
        TTimingRig rig;
        for (const std::int64_t v : {1, 2, 4}) {
            rig.counter.AddPrescalerRange({v, v});
        }
        TCCFDevice period;
        TCCFDevice freeRun;
        rig.counter.AddCompareChannel(&period);
        rig.counter.AddFreeRunChannel(&freeRun);
        rig.Prepare(period, CcfComparePart, {FeatTIMER, FeatBITS8}, 1);
        rig.Prepare(freeRun, CcfFreeRunPart, {FeatT_FREE, FeatBITS8}, 2);
        TTimingRig::Require(period, 2, {{row.period, row.period, row.period}});
        TTimingRig::Require(freeRun, 4, {{row.overflow, row.overflow, row.overflow}});
        rig.counter.ClearSolution();
        const bool solved = rig.counter.SolveTiming(nullptr, 1e6, 1, 1);
        ASSERT_EQ(solved, row.chosen != 0);
        std::vector<std::string> lines;
        rig.counter.CollectTiming(rig.model, lines);
        if (!solved) {
            EXPECT_EQ(lines, (std::vector<std::string>{"D4_1" + conflict, "D4_2" + conflict}));
            continue;
        }
        EXPECT_EQ(rig.counter.ChosenPrescaler, row.chosen);
        EXPECT_EQ(period.Request.At(1).Prescaler, row.chosen);
        EXPECT_EQ(period.Request.At(1).Count, row.periodCount);
        EXPECT_EQ(period.Request.At(1).Achieved, row.period);
        EXPECT_EQ(freeRun.Request.At(1).Prescaler, row.chosen);
        EXPECT_EQ(freeRun.Request.At(1).Achieved, row.overflow);
        EXPECT_TRUE(lines.empty());
    }
}

// A 16-bit counter with a fixed first prescaler and a range, two compare channels, and a third
// channel whose output clocks a serial channel.
struct TDemoRig {
    TTimingRig rig;
    TCCFDevice a;
    TCCFDevice b;
    TCCFDevice clock;
    TSerialDevice serial;

    TDemoRig() {
        rig.counter.AddPrescalerRange({1, 1});
        rig.counter.AddPrescalerRange({2, 256});
        for (TCCFDevice* c : {&a, &b, &clock}) {
            rig.counter.AddCompareChannel(c);
        }
        rig.Prepare(a, CcfComparePart, {FeatTIMER, FeatBITS16}, 1);
        rig.Prepare(b, CcfComparePart, {FeatTIMER, FeatBITS16}, 2);
        rig.Prepare(clock, CcfComparePart, {FeatTIMER, FeatBITS16}, 3);
        TTimingRig::Require(a, 2, {{1000000, 1000000, 1000000}});
        TTimingRig::Require(b, 2, {{40000, 40000, 40000}});
        rig.Feed(clock, 13, serial, {.Wanted = 1600, .Low = 1584, .High = 1616});
    }
};

TEST(TimerSolver, SolvesACounterWithAServedSerialChannel) {
    TDemoRig d;
    d.rig.counter.ClearSolution();
    d.rig.counter.SetTimingMode(1);
    ASSERT_TRUE(d.rig.counter.SolveTiming(nullptr, 1e6, 1, 1));
    // Below 16 the first channel's count leaves the 16-bit range.
    EXPECT_EQ(d.rig.counter.ChosenPrescaler, 16);
    EXPECT_EQ(d.a.Request.At(1).Count, 62500);
    EXPECT_EQ(d.a.Request.At(1).Achieved, 1000000);
    EXPECT_EQ(d.b.Request.At(1).Count, 2500);
    EXPECT_EQ(d.b.Request.At(1).Divider, 0);
    EXPECT_EQ(d.clock.FedCount, 100);
    EXPECT_EQ(d.serial.Request.At(1).Achieved, 1600);
    EXPECT_EQ(d.serial.Request.At(1).Prescaler, 100);
    for (const TDevHierarchy* device :
         std::initializer_list<const TDevHierarchy*>{&d.a, &d.b, &d.clock, &d.serial}) {
        EXPECT_TRUE(device->IsTimingComplete());
    }

    // A second period that only small prescalers reach cannot share the counter with the first.
    TTimingRig::Require(d.b, 2, {{3, 3, 3}});
    d.rig.counter.ResetSolver();
    d.rig.counter.ClearSolution();
    EXPECT_FALSE(d.rig.counter.SolveTiming(nullptr, 1e6, 1, 1));
    std::vector<std::string> lines;
    d.rig.counter.CollectTiming(d.rig.model, lines);
    const std::string conflict =
        "=settings for the device are mutually incompatible with another device";
    // The serial channel reports how the last prescaler tried left it.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"D4_1" + conflict, "D4_2" + conflict,
                                        "D6_1=it is impossible to set the following items: [1]"}));
}

// Two channels of a counter with prescalers 1 to 65536, each clocking a channel of another
// counter with a common prescaler of 60000 and count 1: the search passes both feeders at every
// value below 60000.
struct TLongSearchRig {
    TTimingRig rig;
    TTimerDevice fedCounter;
    std::array<TCCFDevice, 2> feeders;
    std::array<TCCFDevice, 2> fed;

    TLongSearchRig() {
        rig.counter.AddPrescalerRange({1, 65536});
        fedCounter.Features = {FeatTCOUNTER};
        for (std::size_t i = 0; i < 2; ++i) {
            TCCFDevice& feeder = feeders[i];
            rig.counter.AddCompareChannel(&feeder);
            rig.Prepare(feeder, CcfComparePart, {FeatTIMER, FeatBITS8},
                        static_cast<std::uint16_t>(1 + i));
            feeder.Request.TimingMode = 15;
            feeder.Request.SharingMode = 14;
            feeder.FedPrescaler = 60000;
            feeder.FedCount = 1;
            feeder.FedDevices = {&fed[i]};
            feeder.FedRequests.resize(1);
            fedCounter.AddCompareChannel(&fed[i]);
            rig.Prepare(fed[i], CcfComparePart, {FeatTIMER}, static_cast<std::uint16_t>(3 + i));
            TTimingRig::Require(fed[i], 2, {{60000, 60000, 60000}});
            fed[i].Request.SharingMode = 12;
            fed[i].IsFed = true;
        }
    }
};

TEST(TimerSolver, EachPrescalerValueStartsAWalkOfItsOwn) {
    TLongSearchRig alone;
    ASSERT_TRUE(alone.rig.counter.SolveTiming(nullptr, 1e6, 1, 1));
    EXPECT_EQ(alone.rig.counter.ChosenPrescaler, 60000);

    // Under the system prescaler, as every real build runs, the 120,000 channels entered on the
    // way are no longer counted as one walk of the graph.
    TLongSearchRig t;
    test::TSystemRoot root(t.rig.model, {&t.rig.counter});
    ASSERT_TRUE(root.Build());
    EXPECT_EQ(t.rig.counter.ChosenPrescaler, 60000);
    for (const TCCFDevice& fed : t.fed) {
        EXPECT_TRUE(fed.IsTimingComplete());
        EXPECT_EQ(fed.Request.At(1).Achieved, 60000);
    }
}

} // namespace
} // namespace ds

namespace ds {
namespace {

// Besides the answer, what a failure reports: which channels were met at some value on the way,
// and with relaxed acceptance which of them are quieted. Besides the table, requests at the edges
// of what the search leaves out: a count of one landing on the upper bound at the largest
// prescaler, alone and beside a channel met almost everywhere, and the full count landing on
// the lower bound.
TEST(TimerSolver, AgreesWithTheExhaustiveSearch) {
    std::vector<test::TTableRequest> requests = test::TimerSearchTable();
    const std::array<long double, 3> upperEdge = {1500, 1000, 1024};
    requests.push_back({{upperEdge}});
    requests.push_back({{{1000, 0.5L, 1e9L}, upperEdge}});
    requests.push_back({{{1e11L, 1024L * 65536, 1e12L}}});
    int solved = 0;
    for (const test::TTableRequest& request : requests) {
        for (const long double ratio : test::TableSpeedRatios) {
            const test::TTableAnswer expected = test::ExhaustiveSearch(request, ratio);
            const std::vector<bool> met = test::MetOnTheWay(request, ratio, expected.prescaler);
            for (const std::uint8_t relaxed : {0, 1}) {
                test::TTableCounter counter(request);
                counter.SetRelaxedAcceptance(relaxed);
                const test::TTableAnswer answer = counter.Solve(ratio);
                SCOPED_TRACE(std::to_string(static_cast<double>(request.channels.front()[0])) +
                             " with " + std::to_string(request.channels.size()) +
                             " channels at ratio " + std::to_string(static_cast<double>(ratio)) +
                             (relaxed != 0 ? ", relaxed" : ""));
                EXPECT_EQ(answer, expected);
                EXPECT_EQ(counter.Met(), met);
                if (answer.prescaler == 0 && relaxed != 0) {
                    EXPECT_EQ(counter.Solved(), met);
                }
                solved += answer.prescaler != 0 && relaxed == 0 ? 1 : 0;
            }
        }
    }
    // The table holds both kinds of answer, and the edges are met where they lie.
    EXPECT_GT(solved, 0);
    EXPECT_LT(solved, static_cast<int>(requests.size() * 3));
    for (const std::size_t edge : {requests.size() - 3, requests.size() - 2}) {
        EXPECT_EQ(test::ExhaustiveSearch(requests[edge], 1).prescaler, 1024);
    }
    EXPECT_EQ(test::ExhaustiveSearch(requests.back(), 1).prescaler, 1024);
}

// Ranges of values the search leaves out at once still count against its budget, as each of their
// values would.
TEST(TimerSolver, ValuesLeftOutCountAgainstTheBudget) {
    constexpr std::int64_t Budget = 16777216;
    const std::vector<std::pair<std::vector<TPrescalerRange>, bool>> rows = {
        {{{1, Budget}}, false},
        {{{1, Budget + 1}}, true},
        {{{1, 10000000}, {20000000, 26777217}}, true},
        {{{0, std::numeric_limits<std::int64_t>::max()}}, true},
    };
    for (const auto& [ranges, exceeds] : rows) {
        TTimingRig rig;
        for (const TPrescalerRange& range : ranges) {
            rig.counter.AddPrescalerRange(range);
        }
        TCCFDevice ch;
        rig.counter.AddCompareChannel(&ch);
        rig.Prepare(ch, CcfComparePart, {FeatTIMER, FeatBITS16}, 1);
        // Beyond every count at every value of the ranges.
        TTimingRig::Require(ch, 2, {{1e30L, 1e30L, 1e30L}});
        SCOPED_TRACE(std::to_string(ranges.back().High));
        if (exceeds) {
            EXPECT_THROW(
                {
                    try {
                        (void)rig.counter.SolveTiming(nullptr, 1e6, 1, 1);
                    } catch (const std::runtime_error& e) {
                        EXPECT_NE(std::string(e.what()).find("needs more than 16777216 prescaler "
                                                             "values"),
                                  std::string::npos);
                        throw;
                    }
                },
                std::runtime_error);
        } else {
            EXPECT_FALSE(rig.counter.SolveTiming(nullptr, 1e6, 1, 1));
        }
    }
}

} // namespace
} // namespace ds
