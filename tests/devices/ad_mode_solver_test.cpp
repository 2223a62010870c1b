/*
 * Checks how the A/D mode device picks one division value from DividerRanges so that the period,
 * division times ratio, lies inside the interval of each requested value. TModeRig wires a device
 * in use to a model and an owner; Require writes the request, SolveTiming leaves its results in
 * the request's places, and Errors turns what stays open into message lines. Request and marks
 * live in the device between calls, so a test that solves twice also checks what the first solve
 * left behind. Later tests cover the possible values from EvaluateTiming and the lines from
 * CompareWith.
 */
#include "devices/ad_devices.h"

#include "devices/device_test_support.h"
#include "devices/prescaler_device.h"
#include "devices/timing_test_support.h"
#include "devices/value_interval_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace ds {
namespace {

struct TModeRig {
    // The device is handed pointers to the model and the bean; both are declared before it so that
    // they are destroyed after it.
    test::TTestModel model;
    test::TRecordingOwner bean{"Adc"};
    TADModeDevice mode;

    explicit TModeRig(std::vector<TPrescalerRange> ranges) {
        mode.SetModel(&model);
        mode.SetPosition(11, 1);
        mode.SetOwner(&bean, nullptr);
        // A device not in use counts as solved at once, as the end of RequestsItCannotSolve shows,
        // so without this step the search would not be reached.
        mode.Use(0);
        mode.DividerRanges = std::move(ranges);
        mode.Request.TimingMode = 10;
    }
    // Gives places 1 to count the same interval with its middle as the wanted value: 35 and 90
    // give 62.5. Each place is replaced as a whole, so earlier results and marks in it go back to
    // their defaults.
    void Require(TExtended low, TExtended high, int count = 1) {
        for (int i = 1; i <= count; ++i) {
            mode.Request.At(i) = {.Wanted = (low + high) / 2, .Low = low, .High = high};
        }
        mode.Request.RequirementCount = static_cast<std::uint16_t>(count);
    }
    std::vector<std::string> Errors() {
        std::vector<std::string> lines;
        mode.CollectTiming(model, lines);
        return lines;
    }
};

TEST(ADModeSolver, TakesTheFirstFittingDivisionValue) {
    TModeRig r({{2, 4}, {8, 8}});
    // With ratio 10 the ranges offer the periods 20, 30, 40 and 80. 40 is the first inside 35 to
    // 90 and is taken although 80 lies nearer to the wanted 62.5.
    r.Require(35, 90);
    ASSERT_TRUE(r.mode.SolveTiming(nullptr, 1e6L, 10, 1));
    EXPECT_EQ(r.mode.Request.At(1).Prescaler, 4);
    EXPECT_EQ(r.mode.Request.At(1).Achieved, 40);
    EXPECT_TRUE(r.mode.IsTimingComplete());

    r.Require(45, 90); // passes to the second range
    ASSERT_TRUE(r.mode.SolveTiming(nullptr, 1e6L, 10, 1));
    EXPECT_EQ(r.mode.Request.At(1).Prescaler, 8);

    // Values met earlier in the pass count as possible: incompatible, not impossible.
    r.Require(41, 79); // nothing fits
    EXPECT_FALSE(r.mode.SolveTiming(nullptr, 1e6L, 10, 1));
    EXPECT_EQ(r.Errors(), (std::vector<std::string>{"D11_1=settings for the device are mutually "
                                                    "incompatible with another device"}));
    // ClearSolution drops the memory that value 1 was met before, so the same request now fails as
    // impossible instead of incompatible.
    r.mode.ClearSolution();
    EXPECT_FALSE(r.mode.SolveTiming(nullptr, 1e6L, 10, 1));
    EXPECT_EQ(r.Errors(),
              (std::vector<std::string>{"D11_1=it is impossible to set the following items: [1]"}));
}

TEST(ADModeSolver, ComputedAnswerMatchesTheWalk) {
    // The value filter forces the walk; without it the answer is computed.
    const std::vector<std::vector<TPrescalerRange>> rangeSets = {
        {{1, 1}}, {{2, 4}, {8, 8}}, {{1, 7}, {9, 20}, {40, 64}}, {{3, 3}, {5, 5}, {6, 30}}};
    const std::vector<TExtended> ratios = {1, 3, 0.7L, 12.5L};
    for (const auto& ranges : rangeSets) {
        for (const TExtended ratio : ratios) {
            for (int low = 0; low <= 90; low += 3) {
                // Width 0 admits a single period, where rounding at the bounds matters most: with
                // ratio 12.5 a low of 75 is met only by division 6.
                for (const int width : {0, 2, 7, 40}) {
                    TModeRig computed(ranges);
                    TModeRig walked(ranges);
                    walked.mode.SetValueFilter(
                        [](const TDevHierarchy&, TExtended) { return true; });
                    computed.Require(low, low + width);
                    walked.Require(low, low + width);
                    const bool a = computed.mode.SolveTiming(nullptr, 1e9L, ratio, 1);
                    const bool b = walked.mode.SolveTiming(nullptr, 1e9L, ratio, 1);
                    ASSERT_EQ(a, b) << low << " " << width;
                    // Compared after a failure too, so both ways must leave the same prescaler
                    // behind when nothing fits.
                    EXPECT_EQ(computed.mode.Request.At(1).Prescaler,
                              walked.mode.Request.At(1).Prescaler);
                }
            }
        }
    }
}

TEST(ADModeSolver, ValueFilterCanRefuseAPeriod) {
    TModeRig r({{1, 8}});
    // The filter is given the period, not the division value; at ratio 1 the two are equal, so
    // this takes out division 4.
    r.mode.SetValueFilter([](const TDevHierarchy&, TExtended period) { return period != 4; });
    r.Require(3, 10);
    ASSERT_TRUE(r.mode.SolveTiming(nullptr, 1e6L, 1, 1));
    EXPECT_EQ(r.mode.Request.At(1).Prescaler, 3);
    r.Require(4, 4);
    EXPECT_FALSE(r.mode.SolveTiming(nullptr, 1e6L, 1, 1));
}

TEST(ADModeSolver, ClockBelowTheMinimumFails) {
    TModeRig r({{1, 128}});
    r.mode.MinClock = 2000000;
    r.Require(1, 1000);
    // 1e6 is below MinClock, so the solve fails although the periods 1 to 128 all lie inside the
    // interval; the message names the clock, not the item.
    EXPECT_FALSE(r.mode.SolveTiming(nullptr, 1e6L, 1, 1));
    EXPECT_TRUE(r.mode.ClockTooLow);
    EXPECT_EQ(r.Errors(), (std::vector<std::string>{"D11_1=A/D converter input clock too low"}));
    EXPECT_TRUE(r.mode.SolveTiming(nullptr, 4e6L, 1, 1));
    EXPECT_FALSE(r.mode.ClockTooLow);
}

TEST(ADModeSolver, RequestedPrescaler) {
    TModeRig r({{2, 4}, {8, 8}});
    r.Require(30, 90, 2);
    r.mode.Request.At(2).Low = 60;
    // Prescaler 4 gives 40, which meets 30 to 90 but not 60 to 90. Division 8 would give 80 and
    // meet both, but a required prescaler rules out trying another value.
    r.mode.Request.RequiredPrescaler = 4;
    EXPECT_FALSE(r.mode.SolveTiming(nullptr, 1e6L, 10, 1));
    EXPECT_TRUE(r.mode.Request.At(1).Satisfied); // still handled
    EXPECT_EQ(r.mode.Request.At(1).Prescaler, 4);
    EXPECT_EQ(r.Errors(),
              (std::vector<std::string>{"D11_1=it is impossible to set the following items: [2]"}));
    // 6 would give 60, inside both intervals now, yet it lies in the gap between 4 and 8.
    r.mode.Request.RequiredPrescaler = 6; // outside every range
    r.mode.Request.At(2).Low = 30;
    EXPECT_FALSE(r.mode.SolveTiming(nullptr, 1e6L, 10, 1));
}

TEST(ADModeSolver, RequestsItCannotSolve) {
    struct Row {
        const char* name;
        std::vector<TPrescalerRange> ranges;
        std::uint8_t kind;
        std::uint16_t count;
        TExtended wanted;
        bool solved;
    };
    const std::vector<Row> rows = {
        {"no_ranges", {}, 10, 1, 5, false},
        {"no_request", {{1, 4}}, 0, 0, 5, true},
        {"no_ranges_no_request", {}, 0, 0, 5, false},
        {"no_values", {{1, 4}}, 10, 0, 5, false},
        {"zero_wanted", {{1, 4}}, 10, 1, 0, false},
        // A count read from a project file beyond the record's places.
        {"beyond_the_record", {{1, 4}}, 10, 20, 5, false},
        {"whole_record", {{1, 4}}, 10, 19, 5, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TModeRig r(row.ranges);
        // All 19 places get a valid interval first, so a row fails only through its ranges or the
        // fields set below.
        r.Require(1, 10, 19);
        r.mode.Request.TimingMode = row.kind;
        r.mode.Request.RequirementCount = row.count;
        // The interval 1 to 10 stays, and division 1 would meet it, but a wanted value of 0 still
        // makes the solve fail.
        r.mode.Request.At(1).Wanted = row.wanted;
        EXPECT_EQ(r.mode.SolveTiming(nullptr, 1e6L, 1, 1), row.solved);
        // With kind 0 and no values nothing is asked, so the timing is complete even in the row
        // without ranges, where SolveTiming answers false.
        EXPECT_EQ(r.mode.IsTimingComplete(), row.solved || (row.count == 0 && row.kind == 0));
        EXPECT_NO_THROW(r.Errors());
    }
    TADModeDevice unused;
    EXPECT_TRUE(unused.SolveTiming(nullptr, 1e6L, 1, 1));
    EXPECT_TRUE(unused.IsSolved());
}

TEST(ADModeSolver, MarksOfEveryValueGoBeforeASolve) {
    // Nineteen values, the whole record, under the system prescaler as a build runs.
    TModeRig r({{1, 8}});
    r.Require(5, 40, 19);
    test::TSystemRoot root(r.model, {&r.mode});
    ASSERT_TRUE(root.Build(1e7L));
    EXPECT_TRUE(r.mode.IsTimingComplete());

    // Value 18 can no longer be met: the build fails and no mark of the first build stays.
    TTimingRequirementPlace& eighteenth = r.mode.Request.At(18);
    ASSERT_TRUE(eighteenth.Satisfied);
    eighteenth.Wanted = 100;
    eighteenth.Low = 95;
    eighteenth.High = 105;
    EXPECT_FALSE(root.Build(1e7L));
    EXPECT_FALSE(r.mode.Request.At(18).Satisfied);
    EXPECT_FALSE(r.mode.IsTimingComplete());
    std::vector<std::string> lines;
    root.root.CollectTiming(r.model, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "D11_1=it is impossible to set the following items: [18]", ""}));

    // Withdrawing takes back the marks of all nineteen values.
    r.mode.Request.At(19).Satisfied = true;
    r.mode.ResetSolver();
    for (int i = 1; i <= 19; ++i) {
        EXPECT_FALSE(r.mode.Request.At(i).Satisfied) << i;
    }
}

TEST(ADModeSolver, PossibleValuesIgnoreRequestAndMinimumClock) {
    TModeRig r({{1, 3}, {5, 5}, {7, 1000000}});
    r.mode.MinClock = 1000000000;
    // 9 lies in the last run, so if the required prescaler counted here, only the period 18 would
    // remain.
    r.mode.Request.RequiredPrescaler = 9;
    // One stepped interval per run of division values.
    const auto set = r.mode.EvaluateTiming(nullptr, 11, 1, 1e6, 2, 0, 0);
    ASSERT_NE(set, nullptr);
    // Low, high and step are periods, division times the ratio of 2: 7 to 1000000 becomes 14 to
    // 2000000 in steps of 2. A run of one value has step 0.
    const std::vector<std::array<TExtended, 3>> expected = {
        {2, 6, 2}, {10, 10, 0}, {14, 2000000, 2}};
    ASSERT_EQ(set->Count(), expected.size());
    for (std::uint32_t i = 0; i < set->Count(); ++i) {
        EXPECT_EQ((*set)[i].Low, expected[i][0]) << i;
        EXPECT_EQ((*set)[i].High, expected[i][1]) << i;
        EXPECT_EQ((*set)[i].Step, expected[i][2]) << i;
    }
    EXPECT_EQ(r.mode.EvaluateTiming(nullptr, 11, 2, 1e6, 2, 0, 0), nullptr);

    // Asked through the system prescaler and a divider of nine values, as the timing dialog
    // asks: one interval per divider value, not one per division value.
    TPrescalerDevice divider;
    divider.SetModel(&r.model);
    divider.SetPosition(3, 1);
    divider.Values = {{1, 9}};
    divider.AddConnected(&r.mode);
    test::TSystemRoot root(r.model, {&divider});
    const auto through = root.root.EvaluateTiming(nullptr, 11, 1, 1e6, 1, 0, 0);
    ASSERT_NE(through, nullptr);
    // Nine divider values times three runs give 27; the bound leaves room for intervals that
    // merge.
    EXPECT_LE(through->Count(), 27U);

    // A period the filter refuses splits its run.
    r.mode.SetValueFilter(
        [](const TDevHierarchy&, TExtended period) { return period != 4 && period < 30; });
    const auto filtered = r.mode.EvaluateTiming(nullptr, 11, 1, 1e6, 2, 0, 0);
    ASSERT_NE(filtered, nullptr);
    const std::vector<std::array<TExtended, 3>> kept = {
        {2, 2, 0}, {6, 6, 0}, {10, 10, 0}, {14, 28, 2}};
    ASSERT_EQ(filtered->Count(), kept.size());
    for (std::uint32_t i = 0; i < filtered->Count(); ++i) {
        EXPECT_EQ((*filtered)[i].Low, kept[i][0]) << i;
        EXPECT_EQ((*filtered)[i].High, kept[i][1]) << i;
        EXPECT_EQ((*filtered)[i].Step, kept[i][2]) << i;
    }
}

TEST(ADCompleteDevice, MatchingFeaturesAreAlwaysEmpty) {
    TADCompleteDevice complete;
    complete.Features = {FeatSERIAL};
    EXPECT_TRUE(complete.HasFeatures({FeatSERIAL}));
    // HasFeatures confirms FeatSERIAL, yet GetFeaturesOf answers the same query with the empty
    // set.
    EXPECT_EQ(complete.GetFeaturesOf({FeatSERIAL}), TDeviceFeatureSet());
    EXPECT_FALSE(complete.SolveTiming(nullptr, 1e6L, 1, 1));
}

TEST(ADDevices, ComparisonLines) {
    TADModeDevice mine;
    TADModeDevice other;
    mine.MinClock = 50000;
    other.MinClock = 200000;
    // Ranges are matched by value, not by index, so 4 to 128 gives no line. The walk goes over
    // mine: 2 to 2 is reported, the other side's 3 to 3 is not, hence the count of one below.
    mine.DividerRanges = {{2, 2}, {4, 128}};
    other.DividerRanges = {{4, 128}, {3, 3}};
    std::vector<std::string> lines = mine.CompareWith(other, test::SamePlace);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Min. clock constant differs 50000 (200000)"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Prescaler added/changed: 2 - 2"), lines.end());
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& l) { return l.rfind("Prescaler added", 0) == 0; }),
        1);

    TADCompleteDevice complete;
    TADCompleteDevice otherComplete;
    TADResultDevice result;
    TADResultDevice otherResult;
    result.SetPosition(10, 1);
    otherResult.SetPosition(10, 2);
    mine.SetPosition(11, 1);
    complete.AddResultRegister(&result);
    complete.AddModeDevice(&mine);
    otherComplete.AddResultRegister(&otherResult);
    lines = complete.CompareWith(otherComplete, test::SamePlace);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "AD result register [10,1] is not connected on other side"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Number of mode registers differs 1 (0)"),
              lines.end());
}

} // namespace
} // namespace ds
