/*
 * Runs the solver of a simple timing device, which reaches a wanted value by multiplying an
 * incoming ratio by a divider from its allowed ranges. TSimpleRig prepares an owned device in use,
 * Require fills the numbered requirements, and SolveTiming writes the divider and achieved value
 * back into them. In kind 8 each value gets its own divider, while in kind 9 three values share
 * one. EvaluateTiming and GetTimingRequirements are checked as the two questions a neighbouring
 * device can ask: what can come out, and what is wanted. The error lines depend on flags the last
 * solving pass left behind.
 */
#include "devices/simple_timing_device.h"

#include "devices/device_test_support.h"
#include "devices/timing_requirements.h"
#include "devices/value_interval_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// The device is declared last, so it is destroyed before the model and owner it points to.
struct TSimpleRig {
    test::TTestModel model;
    test::TRecordingOwner bean{"Timed"};
    TSimpleTimingDevice device;

    // Ownership and use come first because a device lacking them reports success without solving,
    // which would make the other tests meaningless. Ranges and kind are set after that.
    explicit TSimpleRig(std::vector<TPrescalerRange> ranges, std::uint8_t kind = 8) {
        device.SetModel(&model);
        device.SetPosition(7, 2);
        device.SetOwner(&bean, nullptr);
        device.Use(0);
        device.DividerRanges = std::move(ranges);
        device.Request.TimingMode = kind;
    }
    // Fills the requirements from number 1 upwards and sets the count to match. A test that needs
    // a wrong count has to overwrite it after this call.
    void Require(std::initializer_list<TTimingRequirementPlace> places) {
        int i = 0;
        for (const TTimingRequirementPlace& p : places) {
            device.Request.At(++i) = p;
        }
        device.Request.RequirementCount = static_cast<std::uint16_t>(i);
    }
};

TEST(SimpleTimingSolver, ChoosesDivisionValuesPerValue) {
    struct Row {
        const char* name;
        std::vector<TPrescalerRange> ranges;
        TExtended ratio;
        TTimingRequirementPlace place;
        bool solved;
        std::int64_t divider;
    };
    // The divider aimed at is the wanted value over the ratio, so 12 / 2 gives 6. Between the
    // ranges ending at 8 and starting at 16, a wanted 12 tries 8 first and then 16, each against
    // the limits. Outside the ranges the nearest end is used, if it fits: 2 becomes 4 and 20
    // becomes 8.
    const std::vector<Row> rows = {
        {"exact", {{1, 16}}, 2, {.Wanted = 12, .Low = 10, .High = 14}, true, 6},
        {"between_neither_fits",
         {{1, 8}, {16, 16}},
         1,
         {.Wanted = 12, .Low = 10, .High = 14},
         false,
         0},
        {"between_lower_first",
         {{1, 8}, {16, 16}},
         1,
         {.Wanted = 12, .Low = 6, .High = 16},
         true,
         8},
        {"between_upper", {{1, 8}, {16, 16}}, 1, {.Wanted = 12, .Low = 10, .High = 16}, true, 16},
        {"below_every_range", {{4, 8}}, 1, {.Wanted = 2, .Low = 1, .High = 4}, true, 4},
        {"above_every_range", {{4, 8}}, 1, {.Wanted = 20, .Low = 8, .High = 30}, true, 8},
        {"no_ranges", {}, 1, {.Wanted = 12, .Low = 10, .High = 14}, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TSimpleRig r(row.ranges);
        r.Require({row.place});
        EXPECT_EQ(r.device.SolveTiming(nullptr, 1e6L, row.ratio, 1), row.solved);
        EXPECT_EQ(r.device.IsSolved(), row.solved);
        EXPECT_EQ(r.device.IsTimingComplete(), row.solved);
        EXPECT_EQ(r.device.Request.At(1).Prescaler, row.divider);
        // The achieved value is only checked on success: in the first row ratio 2 times divider 6
        // gives 12.
        if (row.solved) {
            EXPECT_EQ(r.device.Request.At(1).Achieved, row.ratio * row.divider);
            EXPECT_EQ(r.device.Request.At(1).Count, 0);
        }
    }
}

TEST(SimpleTimingSolver, ThreeValuesShareTheValueNearestTheirMiddle) {
    struct Row {
        const char* name;
        std::vector<TPrescalerRange> ranges;
        std::vector<TExtended> wanted;
        std::int64_t common;
    };
    // The middle lies halfway between the smallest and largest wanted value, not at their average:
    // 4, 4 and 8 give 6. For 8, 8 and 12 it is 10, equally far from 8 and 12, so the upper one
    // wins; when the next range starts at 13, 8 is nearer.
    const std::vector<Row> rows = {
        {"middle_in_range", {{1, 16}}, {4, 4, 8}, 6},
        {"tie_takes_upper", {{1, 8}, {12, 16}}, {8, 8, 12}, 12},
        {"nearer_lower", {{1, 8}, {13, 16}}, {8, 8, 12}, 8},
        {"equal_values", {{1, 16}}, {5, 5, 5}, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TSimpleRig r(row.ranges, 9);
        // The wide limits accept any of the candidates, so only the choice of the common divider
        // is under test.
        r.Require({{.Wanted = row.wanted[0], .Low = 1, .High = 100},
                   {.Wanted = row.wanted[1], .Low = 1, .High = 100},
                   {.Wanted = row.wanted[2], .Low = 1, .High = 100}});
        ASSERT_TRUE(r.device.SolveTiming(nullptr, 1e6L, 1, 1));
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(r.device.Request.At(i).Prescaler, row.common) << i;
        }
    }
    TSimpleRig bounded({{1, 16}}, 9);
    bounded.Require({{.Wanted = 4, .Low = 3, .High = 5},
                     {.Wanted = 4, .Low = 3, .High = 5},
                     {.Wanted = 8, .Low = 1, .High = 100}});
    // 6 misses values 1 and 2, though each value alone was met: the values clash.
    EXPECT_FALSE(bounded.device.SolveTiming(nullptr, 1e6L, 1, 1));
    EXPECT_FALSE(bounded.device.IsTimingComplete());
    std::vector<std::string> lines;
    // Since each value was solvable alone, no item numbers are listed and the clash message
    // appears.
    bounded.device.CollectTiming(bounded.model, lines);
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "D7_2=settings for the device are mutually incompatible with another device"}));
}

TEST(SimpleTimingSolver, RejectsRequestsItCannotSolve) {
    struct Row {
        const char* name;
        std::uint8_t kind;
        std::uint16_t count;
        std::int64_t minCount;
        TExtended wanted;
    };
    // Each row breaks one condition: a kind the solver doesn't handle, a count of none or too
    // many, kind 9 without its three values, or a wanted zero while the minimum count is 1.
    const std::vector<Row> rows = {
        {"kind", 7, 1, 1, 4},      {"no_values", 8, 0, 1, 4},   {"too_many", 8, 17, 1, 4},
        {"kind9_two", 9, 2, 1, 4}, {"zero_wanted", 8, 1, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TSimpleRig r({{1, 16}}, row.kind);
        r.Require({{.Wanted = row.wanted, .Low = 0, .High = 100}});
        // Require has just set the count to 1, so the row's count must be written after it.
        r.device.Request.RequirementCount = row.count;
        r.device.Request.MinCount = row.minCount;
        EXPECT_FALSE(r.device.SolveTiming(nullptr, 1e6L, 1, 1));
    }
    // A minimum count of 0 admits the value zero.
    TSimpleRig zero({{0, 16}});
    zero.Require({{.Wanted = 0, .Low = 0, .High = 100}});
    EXPECT_TRUE(zero.device.SolveTiming(nullptr, 1e6L, 1, 1));
}

TEST(SimpleTimingSolver, UnusedOrUnownedDevicesSucceedUntouched) {
    TSimpleTimingDevice device;
    device.Request.TimingMode = 8;
    device.Request.RequirementCount = 1;
    // The 42 is a marker: it would be overwritten if the solver touched the requirement.
    device.Request.At(1).Achieved = 42;
    EXPECT_TRUE(device.SolveTiming(nullptr, 1e6L, 1, 1));
    EXPECT_TRUE(device.IsSolved());
    EXPECT_EQ(device.Request.At(1).Achieved, 42);
    EXPECT_TRUE(device.IsTimingComplete());
}

TEST(SimpleTimingSolver, RequestedPrescaler) {
    TSimpleRig r({{1, 8}});
    r.Require({{.Wanted = 8, .Low = 8, .High = 8}, {.Wanted = 12, .Low = 10, .High = 14}});
    // A required prescaler replaces the free choice. With ratio 2 it yields 8, which is exactly
    // value 1, but value 2 needs 10 to 14 and fails, although divider 6 from the same range would
    // give 12.
    r.device.Request.RequiredPrescaler = 4;
    EXPECT_FALSE(r.device.SolveTiming(nullptr, 1e6L, 2, 1));
    // The first value is met even though the second fails.
    EXPECT_TRUE(r.device.Request.At(1).Satisfied);
    EXPECT_EQ(r.device.Request.At(1).Prescaler, 4);
    EXPECT_FALSE(r.device.Request.At(2).Satisfied);

    // The only possible output is now 3 * 4 = 12, so the set holds one interval, with the ratio as
    // its step.
    const auto one = r.device.EvaluateTiming(nullptr, 7, 2, 1e6, 3, 0, 0);
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->Count(), 1U);
    EXPECT_EQ((*one)[0].Low, 12);
    EXPECT_EQ((*one)[0].Step, 3);
    // 9 lies outside the range 1 to 8, so there are no possible values and solving fails too.
    r.device.Request.RequiredPrescaler = 9;
    EXPECT_EQ(r.device.EvaluateTiming(nullptr, 7, 2, 1e6, 3, 0, 0), nullptr);
    EXPECT_FALSE(r.device.SolveTiming(nullptr, 1e6L, 2, 1));
}

TEST(SimpleTimingSolver, PossibleValuesAndRequirements) {
    TSimpleRig r({{1, 8}, {16, 32}}, 9);
    const auto set = r.device.EvaluateTiming(nullptr, 7, 2, 1e6, 2, 0, 0);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->Count(), 2U);
    // Each divider range is scaled by the ratio 2, so 16 to 32 becomes 32 to 64.
    EXPECT_EQ((*set)[1].Low, 32);
    EXPECT_EQ((*set)[1].High, 64);
    // The device sits at position 7, 2; a question about 7, 3 gets no set.
    EXPECT_EQ(r.device.EvaluateTiming(nullptr, 7, 3, 1e6, 2, 0, 0), nullptr);

    r.Require({{.Wanted = 1, .Low = 0, .High = 2},
               {.Wanted = 2, .Low = 1, .High = 3},
               {.Wanted = 3, .Low = 2, .High = 4}});
    const auto req = r.device.GetTimingRequirements(nullptr);
    ASSERT_NE(req, nullptr);
    EXPECT_EQ(req->Count(), 3);
    EXPECT_EQ(req->First()->Wanted, 3); // the last value first
    EXPECT_TRUE(req->SingleStep);
    // Null and an empty list mean different things: an unsupported kind gives null, while mode 0
    // gives a list without requirements. A caller has to tell them apart.
    r.device.Request.TimingMode = 7;
    EXPECT_EQ(r.device.GetTimingRequirements(nullptr), nullptr);
    r.device.Request.TimingMode = 0;
    const auto none = r.device.GetTimingRequirements(nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->Count(), 0);
}

TEST(SimpleTimingSolver, ErrorLines) {
    TSimpleRig r({{1, 16}});
    r.Require({{.Wanted = 4, .Low = 4, .High = 4},
               {.Wanted = 5, .Low = 5, .High = 5},
               {.Wanted = 6, .Low = 6, .High = 6}});
    // The flags count from 0 and the message from 1, so this marks value 2 as solved and leaves 1
    // and 3 to be listed.
    r.device.ValueSolvedInPass[1] = true;
    std::vector<std::string> lines;
    r.device.CollectTiming(r.model, lines);
    ASSERT_TRUE(r.device.SolveTiming(nullptr, 1e6L, 1, 1));
    // Solving has marked the three values as solved, so the second call has no items to list. It
    // adds the clash line even though the solve succeeded, so CollectTiming is for callers that
    // already know of a failure.
    r.device.CollectTiming(r.model, lines);
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "D7_2=it is impossible to set the following items: [1,3]",
                  "D7_2=settings for the device are mutually incompatible with another device"}));
    r.device.ResetSolver();
    EXPECT_FALSE(r.device.IsTimingComplete());
    r.device.ClearSolution();
    EXPECT_FALSE(r.device.ValueSolvedInPass[0]);
}

} // namespace
} // namespace ds
