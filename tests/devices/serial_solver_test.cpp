/*
 * Runs the timing solver of a serial channel against wanted rates with lower and upper limits.
 * Each test takes a fresh TSerialRig, adds divider ranges, fills the numbered requirements and
 * then solves, reading the result from the same request. Further tests cover a channel that has to
 * wait for a feed pass, requirements divided down for a feeder, and the line reported for a rate
 * that can't be met.
 */
#include "devices/serial_device.h"

#include "devices/timing_requirements.h"
#include "devices/timing_test_support.h"
#include "devices/value_interval_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

using test::TRecordingOwner;
using test::TTestModel;

// The channel is declared last and so is destroyed before the model and the owner it was prepared
// with.
struct TSerialRig {
    TTestModel model;
    TRecordingOwner bean{"Uart"};
    TSerialDevice serial;

    TSerialRig() { test::PrepareSerial(serial, model, bean, 2); }
};

TEST(SerialSolver, ChoosesTheDividerOfEachRate) {
    struct Row {
        const char* name;
        std::vector<TPrescalerRange> ranges;
        TTimingRequirementPlace place;
        bool answer;
        std::int64_t divider;
    };
    // With a ratio of 1 the divider is compared directly with the limits. A wanted 15 falls in the
    // gap between 10 and 20, and the lower neighbour is tried first: 10 is taken when Low is 9.
    // With Low at 12 it is refused and 20 is taken, and limits of 14 to 16 refuse both.
    const std::vector<Row> rows = {
        {"nearest_divider", {{1, 255}}, {.Wanted = 104.17L, .Low = 103, .High = 105}, true, 104},
        {"lower_neighbour_wins",
         {{1, 10}, {20, 30}},
         {.Wanted = 15, .Low = 9, .High = 25},
         true,
         10},
        {"upper_neighbour", {{1, 10}, {20, 30}}, {.Wanted = 15, .Low = 12, .High = 25}, true, 20},
        {"no_neighbour_in_range",
         {{1, 10}, {20, 30}},
         {.Wanted = 15, .Low = 14, .High = 16},
         false,
         0},
        {"no_ranges", {}, {.Wanted = 15, .Low = 14, .High = 16}, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TSerialRig r;
        for (const TPrescalerRange& range : row.ranges) {
            r.serial.AddPrescalerRange(range);
        }
        r.serial.Request.At(1) = row.place;
        EXPECT_EQ(r.serial.SolveTiming(nullptr, 1e6, 1, 1), row.answer);
        EXPECT_EQ(r.serial.Request.At(1).Prescaler, row.divider);
        EXPECT_EQ(r.serial.IsTimingComplete(), row.answer);
    }
}

TEST(SerialSolver, FedChannelWaitsForItsFeedPass) {
    TSerialRig r;
    r.serial.AddPrescalerRange({1, 255});
    r.serial.Request.SharingMode = 12;
    r.serial.Request.At(1) = {.Wanted = 100, .Low = 99, .High = 101};
    // Divider 1 would meet the wanted 100 exactly, yet outside the feed pass the call only reports
    // success and leaves the requirement open. No possible values are offered either.
    EXPECT_TRUE(r.serial.SolveTiming(nullptr, 1e6, 100, 1));
    EXPECT_FALSE(r.serial.IsTimingComplete());
    EXPECT_EQ(r.serial.EvaluateTiming(nullptr, 6, 2, 1e6, 1, 0, 0), nullptr);
    r.model.TimingFeedback().FeedPassActive = true;
    EXPECT_TRUE(r.serial.SolveTiming(nullptr, 1e6, 100, 3));
    EXPECT_TRUE(r.serial.IsTimingComplete());
    // In the feed pass the last argument of SolveTiming, 3, is recorded as the prescaler.
    EXPECT_EQ(r.serial.Request.At(1).Prescaler, 3);
    auto set = r.serial.EvaluateTiming(nullptr, 6, 2, 1e6, 7, 0, 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ((*set)[0].Low, 7);
}

TEST(SerialSolver, RequirementsDividedByTheFeederBase) {
    TSerialRig r;
    r.serial.Request.At(1) = {.Wanted = 320, .Low = 160, .High = 480};
    auto plain = r.serial.GetTimingRequirements(nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->First()->Wanted, 320);
    const std::vector<TPrescalerRange> table = {{16, 32}};
    auto divided = r.serial.GetTimingRequirements(&table);
    ASSERT_NE(divided, nullptr);
    // The limits are divided by the low end of the feeder's range: 160 / 16 = 10. The channel
    // keeps that 16 in QueryFactor.
    EXPECT_EQ(divided->First()->Low, 10);
    EXPECT_EQ(r.serial.QueryFactor, 16);
    // No requirements can be given for this mode, and the null result leaves the timing
    // incomplete.
    r.serial.Request.TimingMode = 3;
    EXPECT_EQ(r.serial.GetTimingRequirements(nullptr), nullptr);
    EXPECT_FALSE(r.serial.IsTimingComplete());
}

TEST(SerialSolver, ReportsUnmetRates) {
    TSerialRig r;
    r.serial.AddPrescalerRange({1, 10});
    r.serial.Request.RequirementCount = 2;
    r.serial.Request.At(1) = {.Wanted = 5, .Low = 4, .High = 6};
    r.serial.Request.At(2) = {.Wanted = 50, .Low = 49, .High = 51};
    // One unmet rate fails the whole call. The ranges end at 10, so 5 is reached but 49 to 51 is
    // not, and only item 2 is reported.
    EXPECT_FALSE(r.serial.SolveTiming(nullptr, 1e6, 1, 1));
    std::vector<std::string> lines;
    r.serial.CollectTiming(r.model, lines);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"D6_2=it is impossible to set the following items: [2]"}));
}

} // namespace
} // namespace ds
