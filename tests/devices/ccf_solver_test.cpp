#include "devices/ccf_device.h"

#include "devices/pin_device.h"
#include "devices/primes.h"
#include "devices/serial_device.h"
#include "devices/timing_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

using test::TTimingRig;

TEST(CCFSolver, ComparePlainCounts) {
    struct Row {
        const char* name;
        bool useDivider;
        long double ratio;
        long double wanted;
        std::int64_t count;
        std::int64_t divider;
        long double achieved;
    };
    const std::vector<Row> rows = {
        {"count_50_at_ratio_2", false, 2, 100, 50, 0, 100},
        {"post_divider_4", true, 1, 1000, 250, 4, 1000},
        {"full_range_without_divider", false, 1, 257, 256, 0, 256},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTimingRig rig;
        TCCFDevice ch;
        rig.counter.AddCompareChannel(&ch);
        rig.Prepare(ch, CcfComparePart, {FeatTIMER, FeatBITS8}, 1);
        TTimingRig::Require(ch, 2, {{row.wanted, row.wanted * 0.99L, row.wanted * 1.01L}});
        ch.Request.UseDivider = row.useDivider;
        EXPECT_TRUE(ch.SolveTiming(&rig.counter, 1e6, row.ratio, 1));
        EXPECT_TRUE(ch.IsTimingComplete());
        EXPECT_EQ(ch.Request.At(1).Count, row.count);
        EXPECT_EQ(ch.Request.At(1).Divider, row.divider);
        EXPECT_EQ(ch.Request.At(1).Achieved, row.achieved);
    }
}

TEST(CCFSolver, EarlyAnswers) {
    TTimingRig rig;
    TCCFDevice ch;
    rig.counter.AddCompareChannel(&ch);
    rig.Prepare(ch, CcfComparePart, {FeatTIMER, FeatBITS8}, 1);
    // Mode 2 answers true even when nothing was met.
    TTimingRig::Require(ch, 2, {{10000, 9000, 11000}});
    EXPECT_TRUE(ch.SolveTiming(&rig.counter, 1e6, 1, 1));
    EXPECT_FALSE(ch.IsTimingComplete());
    // Mode 3 needs exactly three requirements.
    TTimingRig::Require(ch, 3, {{100, 90, 110}, {100, 90, 110}});
    ch.Request.Resolution = 10;
    EXPECT_FALSE(ch.SolveTiming(&rig.counter, 1e6, 1, 1));
    // A zero wanted value with a minimal count fails before any count is tried.
    TTimingRig::Require(ch, 2, {{0, 0, 10}});
    ch.Request.MinCount = 1;
    EXPECT_FALSE(ch.SolveTiming(&rig.counter, 1e6, 1, 1));
    // Neither the channel nor its counter owned: solved at once.
    TCCFDevice loose;
    rig.counter.AddCompareChannel(&loose);
    loose.Use(0);
    loose.Request.TimingMode = 2;
    EXPECT_TRUE(loose.SolveTiming(&rig.counter, 1e6, 1, 1));
    EXPECT_TRUE(loose.IsSolved());
}

TEST(CCFSolver, CaptureNeedsTheFullRange) {
    for (const auto& [wanted, accepted] : {std::pair{65536.0L, true}, {65537.0L, false}}) {
        TTimingRig rig;
        TCCFDevice ch;
        rig.counter.AddCaptureChannel(&ch);
        rig.Prepare(ch, CcfCapturePart, {FeatT_CAP, FeatBITS16}, 1);
        TTimingRig::Require(ch, 1, {{wanted, 0, 0}});
        ch.Request.Resolution = 1;
        EXPECT_EQ(ch.SolveTiming(&rig.counter, 1e6, 1, 1), accepted);
        if (accepted) {
            EXPECT_EQ(ch.Request.At(1).Count, 65536);
        }
    }
}

TEST(CCFSolver, CascadeFeaturesMustAgree) {
    TTimingRig rig;
    TCCFDevice ch;
    rig.counter.AddCompareChannel(&ch);
    rig.Prepare(ch, CcfComparePart, {FeatTIMER, FeatBITS16, FeatCH16}, 1);
    TTimingRig::Require(ch, 2, {{1000, 990, 1010}});
    ch.SetSolved(true);
    EXPECT_FALSE(ch.SolveTiming(&rig.counter, 1e6, 1, 1));
    EXPECT_FALSE(ch.IsSolved());
    // An 8-bit cascade over 16 bits packs 1000 as 250 and 4.
    ch.Features = {FeatTIMER, FeatBITS16, FeatCH8};
    EXPECT_TRUE(ch.SolveTiming(&rig.counter, 1e6, 1, 1));
    EXPECT_EQ(ch.Request.At(1).Count, 1274);
}

TEST(CCFSolver, WithoutWidthSteersTheCounter) {
    struct Row {
        const char* name;
        long double ratio;
        long double prescaler;
        std::int64_t required;
        bool useDivider;
        bool answer;
        std::int32_t direction;
        std::int64_t divider;
    };
    const std::vector<Row> rows = {
        {"required_prescaler_above", 4, 4, 8, false, false, 1, 0},
        {"required_prescaler_below", 16, 16, 8, false, false, -1, 0},
        {"ratio_too_small", 2, 1, 0, false, true, 1, 0},
        {"ratio_too_large", 200, 1, 0, false, true, -1, 0},
        {"divider_255_accepted", 1, 1, 0, true, true, 0, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTimingRig rig;
        TCCFDevice ch;
        rig.counter.AddCompareChannel(&ch);
        rig.Prepare(ch, CcfComparePart, {FeatTIMER}, 1);
        TTimingRig::Require(ch, 2, {{100, 99, 101}});
        ch.Request.RequiredPrescaler = row.required;
        ch.Request.UseDivider = row.useDivider;
        rig.model.TimingFeedback().TimingDirection = 7;
        EXPECT_EQ(ch.SolveTiming(&rig.counter, 1e6, row.ratio, row.prescaler), row.answer);
        EXPECT_EQ(rig.Direction(), row.direction);
        EXPECT_EQ(ch.Request.At(1).Divider, row.divider);
    }
}

TEST(CCFSolver, FreeRunWithOverrunLimits) {
    TTimingRig rig;
    TCCFDevice ch;
    rig.counter.AddFreeRunChannel(&ch);
    rig.Prepare(ch, CcfFreeRunPart, {FeatT_FREE, FeatBITS8}, 1);
    ASSERT_TRUE(ch.AddOverrunLimit({10, 20}));
    ASSERT_TRUE(ch.AddOverrunLimit({50, 50}));
    // 40 lies between the entries: the neighbour below, 20, is taken.
    TTimingRig::Require(ch, 4, {{40, 20, 60}});
    EXPECT_TRUE(ch.SolveTiming(&rig.counter, 1e6, 1, 1));
    EXPECT_EQ(ch.Request.At(1).Count, 20);
    // Neither 50 nor a count of the entries reaches 100 alone: a post-divider after the first
    // entry's lower end does.
    TTimingRig::Require(ch, 4, {{100, 99, 101}});
    ch.Request.UseDivider = true;
    EXPECT_TRUE(ch.SolveTiming(&rig.counter, 1e6, 1, 1));
    EXPECT_EQ(ch.Request.At(1).Count, 10);
    EXPECT_EQ(ch.Request.At(1).Divider, 10);

    // A range with a count inside it, as a database may give them: every count of the range is
    // admissible.
    TCCFDevice overlapping;
    rig.counter.AddFreeRunChannel(&overlapping);
    rig.Prepare(overlapping, CcfFreeRunPart, {FeatT_FREE, FeatBITS8}, 2);
    for (const TPrescalerRange limit : std::vector<TPrescalerRange>{{5, 9}, {7, 7}, {30, 30}}) {
        ASSERT_TRUE(overlapping.AddOverrunLimit(limit));
    }
    TTimingRig::Require(overlapping, 4, {{8, 8, 8}});
    EXPECT_TRUE(overlapping.SolveTiming(&rig.counter, 1e6, 1, 1));
    EXPECT_EQ(overlapping.Request.At(1).Count, 8);
}

// A channel that clocks a serial channel: the common count is found from the serial channel's
// requirement and solved through it.
struct TFeedRig {
    TTimingRig rig;
    TCCFDevice feeder;
    TSerialDevice serial;

    TFeedRig() {
        rig.counter.AddCompareChannel(&feeder);
        rig.Prepare(feeder, CcfComparePart, {FeatTIMER, FeatBITS8}, 1);
        rig.Feed(feeder, 14, serial, {.Wanted = 120, .Low = 118, .High = 122});
    }
};

TEST(CCFSolver, FeedsAServedDevice) {
    TFeedRig f;
    EXPECT_TRUE(f.feeder.SolveTiming(&f.rig.counter, 1e6, 2, 2));
    EXPECT_EQ(f.feeder.FedCount, 60);
    EXPECT_EQ(f.feeder.FedPrescaler, 2);
    EXPECT_TRUE(f.serial.IsTimingComplete());
    EXPECT_EQ(f.serial.Request.At(1).Achieved, 120);
    EXPECT_FALSE(f.rig.model.TimingFeedback().FeedPassActive);
}

TEST(CCFSolver, FeedFailures) {
    {
        // A fixed count above the range fails before any fed device is solved.
        TFeedRig f;
        f.feeder.FedCount = 300;
        EXPECT_FALSE(f.feeder.SolveTiming(&f.rig.counter, 1e6, 2, 2));
        EXPECT_FALSE(f.serial.IsTimingComplete());
    }
    {
        TFeedRig f;
        TPinDevice port;
        f.feeder.FedDevices = {&port};
        EXPECT_THROW(
            {
                try {
                    (void)f.feeder.SolveTiming(&f.rig.counter, 1e6, 2, 2);
                } catch (const std::runtime_error& e) {
                    EXPECT_STREQ(e.what(), "Required devices cannot be fed by counters");
                    throw;
                }
            },
            std::runtime_error);
    }
}

} // namespace
} // namespace ds

namespace ds {
namespace {

TEST(CCFSolver, FeedLoopEndsWithAnError) {
    // A channel listed among the devices it clocks would solve itself without end.
    test::TTimingRig rig;
    TCCFDevice ch;
    rig.counter.AddCompareChannel(&ch);
    rig.Prepare(ch, CcfComparePart, {FeatTIMER}, 1);
    ch.Request.TimingMode = 15;
    ch.Request.SharingMode = 13;
    ch.FedDevices = {&ch};
    ch.FedRequests.resize(1);
    EXPECT_THROW((void)ch.SolveTiming(&rig.counter, 1e6, 1, 1), std::runtime_error);
    EXPECT_THROW((void)ch.IsTimingComplete(), std::runtime_error);
    std::vector<std::string> lines;
    EXPECT_THROW(ch.CollectTiming(rig.model, lines), std::runtime_error);
}

} // namespace
} // namespace ds

namespace ds {
namespace {

// A channel whose output clocks a second channel of another counter.
struct TChannelFeedRig {
    test::TTimingRig rig;
    TTimerDevice fedCounter;
    TCCFDevice feeder;
    TCCFDevice fed;

    TChannelFeedRig() {
        rig.counter.AddCompareChannel(&feeder);
        rig.Prepare(feeder, CcfComparePart, {FeatTIMER, FeatBITS8}, 1);
        feeder.Request.TimingMode = 15;
        feeder.Request.SharingMode = 13;
        feeder.FedDevices = {&fed};
        feeder.FedRequests.resize(1);
        fedCounter.Features = {FeatTCOUNTER};
        fedCounter.AddCompareChannel(&fed);
        rig.Prepare(fed, CcfComparePart, {FeatTIMER, FeatBITS8}, 2);
        fed.Request.SharingMode = 12;
        fed.IsFed = true;
    }
};

TEST(CCFSolver, FedCountWalksDownItsDivisors) {
    TChannelFeedRig f;
    // The search starts at 12, which meets 120 exactly; so do 6, 3 and 1 in turn.
    f.feeder.Request.CountLimit = 24;
    test::TTimingRig::Require(f.fed, 2, {{120, 100, 130}});
    EXPECT_TRUE(f.feeder.SolveTiming(&f.rig.counter, 1e6, 1, 1));
    EXPECT_EQ(f.feeder.FedCount, 1);
    EXPECT_EQ(f.fed.Request.At(1).Count, 120);
    EXPECT_TRUE(f.fed.IsTimingComplete());
}

TEST(CCFSolver, CommonCountSearchEndsWhenItStopsNarrowing) {
    TChannelFeedRig f;
    // Solved together, the first step is met only at the top count and the others anywhere:
    // the bisection climbs until its bounds stop moving one below the top.
    test::TTimingRig::Require(f.fed, 3, {{65536, 65536, 65536}, {1, 1, 1e9L}, {1, 1, 1e9L}});
    f.fed.Request.Resolution = 1e12L;
    EXPECT_FALSE(f.feeder.SolveTiming(&f.rig.counter, 1e6, 1, 1));
}

} // namespace
} // namespace ds

namespace ds {
namespace {

// A 64-bit channel of a counter under the system prescaler clocks a channel without width that
// wants a number of source periods: the count found is that number, whose divisors the walk
// then looks for.
struct TWideFeedRig {
    test::TTimingRig rig;
    TTimerDevice fedCounter;
    TCCFDevice feeder;
    TCCFDevice fed;
    test::TSystemRoot root{rig.model, {&rig.counter}};

    explicit TWideFeedRig(TExtended periods) {
        rig.counter.AddPrescalerRange({1, 1});
        rig.counter.AddCompareChannel(&feeder);
        rig.Prepare(feeder, CcfComparePart, {FeatTIMER, FeatWidth64}, 1);
        feeder.Request.TimingMode = 15;
        feeder.Request.SharingMode = 13;
        feeder.FedDevices = {&fed};
        feeder.FedRequests.resize(1);
        fedCounter.Features = {FeatTCOUNTER};
        fedCounter.AddCompareChannel(&fed);
        rig.Prepare(fed, CcfComparePart, {FeatTIMER}, 2);
        TTimingRig::Require(fed, 2, {{periods, periods, periods}});
        fed.Request.SharingMode = 12;
        fed.IsFed = true;
    }
};

TEST(CCFSolver, DivisorWalkStopsAtTheBoundOfThePrimeTable) {
    // A prime below 2^40 is proved prime by the table's primes up to 2^20.
    TWideFeedRig below(1099511627689.0L);
    ASSERT_TRUE(below.root.Build());
    EXPECT_EQ(below.feeder.FedCount, 1099511627689);
    EXPECT_TRUE(below.fed.IsTimingComplete());

    // 2^52 - 47 is prime too, but proving it would grow the table to its square root: past the
    // bound the walk answers that there is no solution.
    TWideFeedRig above(4503599627370449.0L);
    EXPECT_FALSE(above.root.Build());
    EXPECT_FALSE(above.fed.IsTimingComplete());
    EXPECT_LE(SharedPrimes().Count(), 82026); // the primes up to 2^20 and the first beyond
}

} // namespace
} // namespace ds
