// The timing dialog's value texts: unit order, drop-down tiers, possible settings per unit kind
// and the style markers of the settings text.
#include "hwitems/timing_display.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ds::test {
namespace {

TValueIntervalSet SetOf(const std::vector<TInterval>& intervals) {
    TValueIntervalSet set;
    for (const TInterval& iv : intervals) {
        set.Append(iv);
    }
    set.SetSorted(true);
    return set;
}

std::size_t CountOf(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) {
        ++n;
    }
    return n;
}

TEST(TimingDisplayTest, UnitListFollowsTheDialogOrder) {
    using enum TUnitType;
    const std::string us{MicroSeconds};
    EXPECT_EQ(TimingUnitList(TUnitTypes{unitTICKS, unitFREQ, unitTIME}, true),
              (std::vector<std::string>{"%", us, "ms", "sec", "Hz", "kHz", "MHz", "Xtal ticks"}));
    EXPECT_EQ(TimingUnitList(TUnitTypes{unitBITS, unitBAUD}, false),
              (std::vector<std::string>{"baud", "bit/s", "kbit/s"}));
    EXPECT_EQ(TimingUnitList(TUnitTypes{}, false), (std::vector<std::string>{"Xtal ticks"}));
}

TEST(TimingDisplayTest, CandidateTiersUseTheirAsymmetricLimits) {
    struct Row {
        TExtended value;
        TExtended target;
        std::optional<int> tier;
    };
    for (const Row& row : std::vector<Row>{
             {1000, 1000, 0},
             {1001, 1000, 0},
             {1003, 1000, 1},
             {997, 1000, 1},
             {6.1L, 10, 7},  // 39 % below
             {14, 10, 7},    // 40 % above
             {15.5L, 10, 8}, // 55 % above
             {50, 10, 10},   // four times above is the widest tier
             {51, 10, std::nullopt},
             {2.9L, 10, std::nullopt},  // more than 70 % below
             {601, 1000, 7},            // a difference up to 400 is not magnified
             {599, 1000, std::nullopt}, // 40.1 % below would be tier 8
             {0, 0, 0},                 // near zero the deviation is taken from 1 + value
             {0.004L, 0, 1},
         }) {
        EXPECT_EQ(TimingCandidateTier(row.value, row.target), row.tier)
            << row.value << " for " << row.target;
    }
}

TEST(TimingDisplayTest, BaudIntervalOver256StepsIsOneRange) {
    // 300 divisor steps: one range of rates.
    EXPECT_EQ(PossibleBaudText(SetOf({{1, 301, 1}}), 1e6L, "baud"), "3322-1000000 baud");
    // 200 steps: every rate, the lowest first.
    const std::string listed = PossibleBaudText(SetOf({{101, 301, 1}}), 1e6L, "baud");
    EXPECT_EQ(listed.rfind("3322, 3333, ", 0), 0U) << listed;
    EXPECT_TRUE(listed.ends_with(", 9901 baud")) << listed;
    EXPECT_EQ(CountOf(listed, ", "), 200U);
    // Rates below 64 keep two decimals; a repeated rate is written once.
    EXPECT_EQ(PossibleBaudText(SetOf({{2, 3, 1}}), 100, "baud"), "33.33, 50 baud");
    EXPECT_EQ(PossibleBaudText(SetOf({{2000, 2001, 1}}), 1000, "baud"), "0.5 baud");
    EXPECT_EQ(PossibleBaudText(TValueIntervalSet{}, 1000, "baud"), "none");
}

TEST(TimingDisplayTest, BaudSetOver64IntervalsNamesTheStandardRates) {
    std::vector<TInterval> far;
    for (int i = 0; i < 63; ++i) {
        far.emplace_back(20000 + i * 10, 20000 + i * 10, 0);
    }
    std::vector<TInterval> withStandard{{9, 9, 0}, {104, 104, 0}};
    withStandard.insert(withStandard.end(), far.begin(), far.end());
    // 1e6/9 lies within 1/20 of 115200, 1e6/104 of 9600.
    EXPECT_EQ(PossibleBaudText(SetOf(withStandard), 1e6L, "baud"),
              "9600, 115200 baud and more ...");
    far.emplace_back(30000, 30000, 0);
    far.emplace_back(30010, 30010, 0);
    EXPECT_EQ(PossibleBaudText(SetOf(far), 1e6L, "baud"), "many non frequently used baud rates");
}

TEST(TimingDisplayTest, BitRatesSwitchToKilobitsAt10000) {
    EXPECT_EQ(PossibleBitRateText(SetOf({{1, 1, 0}}), 9999), "9999bit/s");
    EXPECT_EQ(PossibleBitRateText(SetOf({{1, 1, 0}}), 10000), "10kbit/s");
    EXPECT_EQ(PossibleBitRateText(SetOf({{3, 3, 0}}), 40000), "13.333kbit/s");
    // Sorted by rate, whatever the order of the intervals.
    EXPECT_EQ(PossibleBitRateText(SetOf({{1, 1, 0}, {2, 2, 0}}), 20000), "10kbit/s, 20kbit/s");
    // Over 64 steps a range; a first bound of 0 is written as 1.
    EXPECT_EQ(PossibleBitRateText(SetOf({{1, 100, 1}}), 1000), "10-1000bit/s");
    EXPECT_EQ(PossibleBitRateText(SetOf({{1, 100, 1}}), 10), "1-10bit/s");
    EXPECT_EQ(PossibleBitRateText(TValueIntervalSet{}, 10), "none");
}

TEST(TimingDisplayTest, BitRateSetOver16IntervalsListsOnlyUpToFourSteps) {
    std::vector<TInterval> ivs;
    for (int i = 0; i < 17; ++i) {
        ivs.emplace_back(100 + i * 100, 105 + i * 100, 1);
    }
    const std::string text = PossibleBitRateText(SetOf(ivs), 1e6L);
    EXPECT_EQ(text.rfind("587-588bit/s, ", 0), 0U) << text;
    EXPECT_TRUE(text.ends_with(", 9524-10000bit/s")) << text;
}

TEST(TimingDisplayTest, TimesTicksAndFrequencies) {
    using enum TUnitType;
    struct Row {
        TUnitType kind;
        std::vector<TInterval> intervals;
        TExtended f;
        bool merged;
        std::string text;
    };
    const std::string us{MicroSeconds};
    for (const Row& row : std::vector<Row>{
             {unitTIME, {{10, 20, 10}}, 1, false, "10" + us + ", 20" + us},
             {unitTIME, {{10, 30, 10}}, 1, false, "10" + us + "-30" + us + " by 10" + us},
             {unitTIME, {{10, 30, 10}}, 1, true, "10" + us + "-30" + us},
             {unitTIME, {{5, 5, 0}, {5, 5, 0}, {7, 7, 0}}, 2, false, "10" + us + ", 14" + us},
             {unitTICKS, {{5, 5, 0}}, 1, false, "5ticks"},
             {unitTICKS, {{1, 2, 0.25L}}, 1, false, "1-2 by 1 ticks"},
             {unitTICKS, {{1, 2, 0}}, 1.5L, false, "1.5-3 ticks"},
             {unitFREQ, {{2, 2, 0}, {4, 4, 0}}, 1, false, "250kHz, 500kHz"},
             // One tick of a 16 MHz clock is 16 MHz; only a tick bound of 0 counts as one tick.
             {unitFREQ, {{1, 100, 1}}, 0.0625L, false, "160kHz-16MHz"},
             {unitFREQ, {{0, 100, 1}}, 0.0625L, false, "160kHz-16MHz"},
             {unitTIME, {}, 1, false, "none"},
         }) {
        EXPECT_EQ(PossibleValuesText(row.kind, SetOf(row.intervals), row.f, row.merged), row.text);
    }
    EXPECT_THROW((void)PossibleValuesText(unitBAUD, SetOf({{1, 1, 0}}), 1, false),
                 std::runtime_error);
}

TEST(TimingDisplayTest, NestedIntervalsAreScaledByTheirOuterInterval) {
    TInterval outer{2, 3, 1};
    outer.Nested = std::make_unique<TValueIntervalSet>();
    outer.Nested->Append(TInterval{1, 4, 1});
    TValueIntervalSet set;
    set.Append(std::move(outer));
    const std::vector<TInterval> flat = FlattenNestedIntervals(set);
    ASSERT_EQ(flat.size(), 1U);
    EXPECT_EQ(flat[0].Low, 2);
    EXPECT_EQ(flat[0].High, 12);
    EXPECT_EQ(flat[0].Step, 1);

    // Nesting beyond the limit is refused with one message.
    TValueIntervalSet deep;
    deep.Append(TInterval{1, 1, 0});
    for (int i = 0; i < 20; ++i) {
        TInterval wrap{1, 1, 1};
        wrap.Nested = std::make_unique<TValueIntervalSet>(std::move(deep));
        deep = TValueIntervalSet{};
        deep.Append(std::move(wrap));
    }
    EXPECT_THROW((void)FlattenNestedIntervals(deep), std::runtime_error);
}

TEST(TimingDisplayTest, MarkersSwitchBoldAndUnderline) {
    EXPECT_EQ(SplitMarkedText("~Closest values:~ &high&: 1 ms; "),
              (std::vector<TMarkedRun>{{"Closest values:", true, false},
                                       {" ", false, false},
                                       {"high", false, true},
                                       {": 1 ms; ", false, false}}));
    EXPECT_EQ(SplitMarkedText("~&a~b&"),
              (std::vector<TMarkedRun>{{"a", true, true}, {"b", false, true}}));
    // A doubled marker is the character itself.
    EXPECT_EQ(SplitMarkedText("~~&&"), (std::vector<TMarkedRun>{{"~&", false, false}}));
}

TEST(TimingDisplayTest, ClickPicksTheTokenUnderTheCaret) {
    const std::string us{MicroSeconds};
    const std::string text =
        "Possible values: 10 " + us + "-30 " + us + " by 10 " + us + ", 50 " + us + ";";
    EXPECT_EQ(PickedSettingToken(text, text.find("30")), "30 " + us);
    EXPECT_EQ(PickedSettingToken(text, text.find("10")), "10 " + us);
    EXPECT_EQ(PickedSettingToken(text, text.find("50") + 1), "50 " + us);
    // After a digit only " by " and its step go.
    const std::string ticks = "1-30 by 2 ticks";
    EXPECT_EQ(PickedSettingToken(ticks, 3), "30 ticks");
    EXPECT_EQ(PickedSettingToken(";", 0), "");
}

// The closest values on both sides of the target, in the kind's display: times and baud rates
// here, with the zero rule of the kinds that take a zero count.
TEST(TimingDisplayTest, ClosestValuesOnBothSidesOfTheTarget) {
    struct Row {
        std::string name;
        std::vector<TInterval> set;
        TUnitType kind;
        TExtended f;
        TExtended target;
        bool zeroAllowed;
        std::string text;
    };
    using enum TUnitType;
    const std::string us{MicroSeconds};
    const std::vector<Row> rows = {
        {"between_two_steps", {{100, 1000, 4}}, unitTIME, 1, 502, false, "500" + us + ", 504" + us},
        {"exact_hit", {{100, 1000, 4}}, unitTIME, 1, 500, false, "500" + us},
        {"below_all", {{100, 1000, 4}}, unitTIME, 1, 50, false, "100" + us},
        {"above_all", {{100, 1000, 4}}, unitTIME, 1, 2000, false, "1000" + us},
        {"gap_between_intervals",
         {{10, 20, 1}, {40, 60, 10}},
         unitTIME,
         0.5L,
         15,
         false,
         "10" + us + ", 20" + us},
        {"zero_refused", {{0, 100, 10}}, unitTIME, 1, 0, false, "10" + us},
        {"zero_allowed", {{0, 100, 10}}, unitTIME, 1, 0, true, "0" + us},
        // Divisors 52 and 53 of 500 kHz.
        {"baud_divisors", {{52, 53, 1}}, unitBAUD, 500000, 9600, false, "9434baud, 9615baud"},
        {"nothing", {}, unitTIME, 1, 5, false, "none"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TValueIntervalSet set = SetOf(row.set);
        EXPECT_EQ(ClosestValuesText(
                      FindClosestValues(set, row.kind, row.f, row.target, row.zeroAllowed, nullptr),
                      row.kind),
                  row.text);
    }
}

// The drop-down takes the first tier that has values and the next ones while fewer than 128
// entries (or fewer than 16) are listed.
TEST(TimingDisplayTest, DropDownTakesTiersUntilTheListIsLongEnough) {
    const auto tiers = [](std::size_t first, std::size_t second) {
        TTimingTiers t;
        for (std::size_t i = 0; i < first; ++i) {
            t[1].emplace(static_cast<TExtended>(i), std::to_string(i));
        }
        for (std::size_t i = 0; i < second; ++i) {
            t[2].emplace(1000 + static_cast<TExtended>(i), std::to_string(1000 + i));
        }
        t[3].emplace(5000, "5000");
        return t;
    };
    EXPECT_EQ(DropDownEntries(tiers(20, 100)).size(), 121U) << "121 < 128";
    EXPECT_EQ(DropDownEntries(tiers(20, 120)).size(), 20U) << "a short first tier is enough";
    EXPECT_EQ(DropDownEntries(tiers(10, 200)).size(), 210U) << "fewer than 16 take the next";
    EXPECT_TRUE(DropDownEntries(TTimingTiers{}).empty());
    // Equal texts next to each other are listed once; the nearest entry is preselected.
    TTimingTiers same;
    same[0] = {{1.0001L, "1"}, {1.0002L, "1"}, {2, "2"}};
    const auto entries = DropDownEntries(same);
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(NearestListEntry(entries, 1.9L), 1);
    EXPECT_EQ(NearestListEntry(entries, 0), 0);
}

TEST(TimingDisplayTest, ConvertedValuesAndUnitFactors) {
    EXPECT_EQ(UnitToBaseFactor("ms"), 1000);
    EXPECT_EQ(UnitToBaseFactor("MHz"), 1e6L);
    EXPECT_EQ(UnitToBaseFactor("kbit/s"), 1000);
    EXPECT_EQ(UnitToBaseFactor("baud"), 1);
    EXPECT_EQ(FloatToEngText(RoundConvertedValue(999.99999999L)), "1000");
    EXPECT_EQ(FloatToEngText(RoundConvertedValue(0.5L)), "0.5");
    EXPECT_EQ(FloatToEngText(0.0005L), "0.0005");
}

} // namespace
} // namespace ds::test
