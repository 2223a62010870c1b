/*
 * Tests the clock side of a CPU model: choosing PLL multipliers and dividers, selecting the system
 * clock source, fixing and joining prescalers, and following a frequency down the chain of stages.
 * Most tests use a small hand-built clock tree, whose devices sit in the core's data and are
 * changed there directly before the clocks object is asked again. The PLL search is run both over
 * register fields of given bit widths and over tables of permitted values. The last tests load the
 * sample chip from its database, once with an enlarged system prescaler to reach the limit on its
 * values.
 */
#include "cpu/model_clocks.h"

#include "cpu/cpu_model_core.h"
#include "cpu/i_speed_clock_texts.h"
#include "devices/device_feature_set.h"
#include "devices/device_test_support.h"
#include "devices/prescaler_device.h"
#include "devices/universal_model.h"
#include "platform/file_system.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ds {
namespace {

// Group 1 holds a pin; group 2 the clock tree's stages, named as the database names them.
const std::vector<std::string> ClockNames = {
    "2", "1",     "P1", "",          "6", "SysDiv", "", "KS_PLLMultiply", "", "KS_PLLDivide",
    "",  "Presc", "",   "PLLsource", "",  "Joined", "",
};

// A minimal clock tree for one test. The members are declared in the order they depend on each
// other, as core takes host and clocks takes core. The device pointers are borrowed: the core's
// data owns the devices, so they are valid as long as this object lives.
struct TClockModel {
    TNullCpuModelCoreHost host;
    TCpuModelCore core{host};
    TModelClocks clocks{core};
    TPrescalerDevice* sys = nullptr;
    TPrescalerDevice* presc = nullptr;
    TPrescalerDevice* source = nullptr;

    TClockModel() {
        int cursor = 0;
        EXPECT_TRUE(core.LoadNameTables(ClockNames, cursor));
        // The ranges are inclusive, so these three hold four values: 1, 2, 4 and 8.
        sys = Place(1, {FeatPRESC, FeatSYSPRESC}, {{1, 2}, {4, 4}, {8, 8}});
        presc = Place(4, {FeatPRESC}, {{1, 1}, {8, 8}, {64, 64}});
        source = Place(5, {FeatPRESC}, {{1, 1}});
        core.Data().SystemPrescaler = sys;
        // The crystal is in MHz. Fields of four bits hold at most 15, the bound behind most of the
        // PLL results below.
        core.Data().Xtal = 4;
        core.Data().Values.PllMax = 100;
        core.Data().Values.PllMultiplierWidth = 4;
        core.Data().Values.PllDividerWidth = 4;
    }
    // Puts a prescaler at the given index of group 2, which must be the position of its name in
    // ClockNames (1 is SysDiv, 4 is Presc, 6 is Joined), since the tests look devices up by name.
    // The raw pointer is taken before ownership moves into the core's data.
    TPrescalerDevice* Place(std::uint16_t index, TDeviceFeatureSet features,
                            std::vector<TPrescalerRange> values) {
        auto p = std::make_unique<TPrescalerDevice>();
        p->Features = features;
        p->Values = std::move(values);
        TPrescalerDevice* raw = p.get();
        core.Data().PlaceDevice(2, index, std::move(p), false);
        return raw;
    }
    // The PLL's table search over the multiplier and divider stages.
    void AddPllTables(std::vector<TPrescalerRange> mul, std::vector<TPrescalerRange> div) {
        core.Data().PllMultiplierDevice = Place(2, {FeatPRESC}, std::move(mul));
        core.Data().PllDividerDevice = Place(3, {FeatPRESC}, std::move(div));
    }
};

// Keeps one clock source text for each of the three speed modes; a mode outside 0 to 2 makes at()
// throw.
class TModeTexts final : public ISpeedClockTexts {
public:
    std::string GetSpeedClockText(int mode) const override { return texts.at(mode); }
    void SetSpeedClockText(int mode, std::string_view text) override {
        texts.at(mode) = std::string(text);
    }
    std::array<std::string, 3> texts;
};

TEST(ModelClocks, RegisterPllSearchScalesTheReducedPairIntoTheFields) {
    struct TRow {
        const char* name;
        double xtal;
        double frequency;
        std::uint16_t mulBits;
        std::uint16_t divBits;
        std::uint32_t multiplier;
        std::uint32_t divider;
    };
    // The ratio is reduced first, then scaled up as far as both fields allow. 20 / 4 is 5/1, and
    // 15 / 5 = 3 times that is 15/3. With the crystal at 8 and a target of 4 the divider is the
    // larger number: 1/2 times 7 is 7/14. For 10 / 4 the fraction 5/2 grows to 15/6.
    const TRow rows[] = {
        {"exact_ratio_scaled", 4, 20, 4, 4, 15, 3},
        {"crystal_above_target_swaps_roles", 8, 4, 4, 4, 7, 14},
        {"equal_clocks", 8, 8, 3, 4, 7, 7},
        {"nearest_fraction", 4, 10, 4, 4, 15, 6},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TClockModel t;
        t.core.Data().Xtal = row.xtal;
        t.core.Data().Values.PllMultiplierWidth = row.mulBits;
        t.core.Data().Values.PllDividerWidth = row.divBits;
        ASSERT_TRUE(t.clocks.ClockPLLSet(row.frequency, 0.1));
        EXPECT_EQ(t.clocks.GetPLLSettings().multiplier, static_cast<std::int32_t>(row.multiplier));
        EXPECT_EQ(t.clocks.GetPLLSettings().divider, static_cast<std::int32_t>(row.divider));
        EXPECT_DOUBLE_EQ(t.clocks.GetSystemClock(), row.frequency);
    }
}

TEST(ModelClocks, RegisterPllSearchWithoutFieldBitsKeepsTheSetting) {
    // Zero-width fields leave no candidate at all; the search must answer, not spin.
    for (const auto bits : {std::array<std::uint16_t, 2>{0, 4}, {4, 0}, {0, 0}}) {
        TClockModel t;
        t.core.Data().Values.PllMultiplierWidth = bits[0];
        t.core.Data().Values.PllDividerWidth = bits[1];
        // A recognisable earlier setting, so that a failed search which wrote anything would show.
        t.core.Data().Values.PllMultiplier = 3;
        t.core.Data().Values.PllDivider = 2;
        EXPECT_FALSE(t.clocks.ClockPLLSet(20, 0.1));
        EXPECT_EQ(t.core.Data().Values.PllMultiplier, 3u);
        EXPECT_EQ(t.core.Data().Values.PllDivider, 2u);
    }
}

// The register search as a walk over every pair, for comparison: (multiplier, divider).
std::pair<std::uint64_t, std::uint64_t>
WalkEveryPair(double x, double frequency, std::uint16_t mulBits, std::uint16_t divBits) {
    // A field of n bits holds values up to 2^n - 1.
    const std::uint64_t a = (std::uint64_t{1} << mulBits) - 1;
    const std::uint64_t b = (std::uint64_t{1} << divBits) - 1;
    // The ratio is kept at 1 or more by dividing the larger clock by the smaller. The numerator q
    // is then the multiplier, or the divider when the crystal is not below the target, and the
    // limits are exchanged to match.
    const bool swapped = x >= frequency;
    const double r = swapped ? x / frequency : frequency / x;
    const std::uint64_t qMax = swapped ? b : a;
    const std::uint64_t pMax = swapped ? a : b;
    double best = 1'000'000.0;
    std::uint64_t bestQ = 0;
    std::uint64_t bestP = 0;
    bool exact = false;
    for (std::uint64_t p = 1; p <= pMax && !exact; ++p) {
        // As the ratio is at least 1, q need not lie below p, and q equal to p repeats 1/1, which
        // the first round has already tried.
        for (std::uint64_t q = p == 1 ? 1 : p + 1; q <= qMax; ++q) {
            const double e = std::fabs(static_cast<double>(q) / static_cast<double>(p) - r);
            // For a fixed p the error grows with q once q / p has passed the ratio, so larger q
            // would not come back under the limit.
            if (e >= 1'000'000.0) {
                break;
            }
            // Strictly less, so the first of equally good pairs stays; an exact hit ends both
            // loops.
            if (e < best) {
                bestQ = q;
                bestP = p;
                if (e == 0) {
                    exact = true;
                    break;
                }
                best = e;
            }
        }
    }
    // Reduces the pair, then multiplies it by the largest whole factor that keeps both numbers
    // within their fields. With limits of 15, 5/2 allows min(3, 7) = 3 and becomes 15/6.
    const std::uint64_t g = std::gcd(bestQ, bestP);
    std::uint64_t m = bestQ / g;
    std::uint64_t d = bestP / g;
    const std::uint64_t k = std::min(qMax / m, pMax / d);
    m *= k;
    d *= k;
    // Undoes the exchange: when swapped, m holds the divider, and the result is always multiplier
    // first.
    return swapped ? std::pair{d, m} : std::pair{m, d};
}

TEST(ModelClocks, RegisterPllSearchChoosesAsTheWalkOverEveryPair) {
    const std::array<std::array<std::uint16_t, 2>, 4> widths = {{{5, 6}, {6, 5}, {7, 7}, {3, 8}}};
    for (const double xtal : {4.0, 8.0, 3.6864, 12.0}) {
        for (const auto& bits : widths) {
            // The odd step gives ratios that are mostly inexact, on both sides of the crystal. All
            // targets stay below the model's PLL maximum of 100, so no request is cut and the walk
            // can use the same frequency.
            for (double frequency = 0.7; frequency < 99; frequency += 1.37) {
                SCOPED_TRACE(std::to_string(xtal) + " MHz to " + std::to_string(frequency) +
                             " MHz, " + std::to_string(bits[0]) + "/" + std::to_string(bits[1]));
                // A fresh model for each combination, so no earlier setting can pass for a result.
                TClockModel t;
                t.core.Data().Xtal = xtal;
                t.core.Data().Values.PllMultiplierWidth = bits[0];
                t.core.Data().Values.PllDividerWidth = bits[1];
                ASSERT_TRUE(t.clocks.ClockPLLSet(frequency, 0.1));
                const auto [m, d] = WalkEveryPair(xtal, frequency, bits[0], bits[1]);
                EXPECT_EQ(t.core.Data().Values.PllMultiplier, m);
                EXPECT_EQ(t.core.Data().Values.PllDivider, d);
            }
        }
    }
}

TEST(ModelClocks, RegisterPllSearchTriesAFewCandidatesPerDivider) {
    // No ratio of 16-bit fields is exact here, so the dividers are walked until the largest
    // multiplier falls below the ratio (65535 / 10.47...).
    TClockModel t;
    t.core.Data().Xtal = 3;
    t.core.Data().Values.PllMultiplierWidth = 16;
    t.core.Data().Values.PllDividerWidth = 16;
    ASSERT_TRUE(t.clocks.ClockPLLSet(31.4159265, 0.1));
    EXPECT_NEAR(t.clocks.GetSystemClock(), 31.4159265, 1e-7);
    // The count proves how the search works. About 6258 dividers are worth trying, which explains
    // the lower bound, and at most some five multipliers for each explains the upper one. Trying
    // every pair of two 16-bit fields would take over four billion.
    EXPECT_GT(t.clocks.PllCandidatesTried(), 6000U);
    EXPECT_LE(t.clocks.PllCandidatesTried(), 5U * 6300U);
}

TEST(ModelClocks, RegisterPllSearchOutOfReachKeepsTheSetting) {
    // 50 MHz from a crystal of 10 Hz: every pair lies a million or more away.
    TClockModel t;
    // The wanted ratio is 50 / 0.00001 = 5,000,000, while four-bit fields reach at most 15.
    t.core.Data().Xtal = 1e-5;
    t.core.Data().Values.PllMultiplier = 3;
    t.core.Data().Values.PllDivider = 2;
    EXPECT_FALSE(t.clocks.ClockPLLSet(50, 0.1));
    EXPECT_EQ(t.core.Data().Values.PllMultiplier, 3u);
    EXPECT_EQ(t.core.Data().Values.PllDivider, 2u);
}

TEST(ModelClocks, PllRefusalsAndSwitchingOff) {
    TClockModel t;
    t.core.Data().Values.PllMultiplier = 5;
    t.core.Data().Values.PllDivider = 1;
    EXPECT_FALSE(t.clocks.ClockPLLSet(10, 10)); // not above the tolerance
    EXPECT_FALSE(t.clocks.ClockPLLSet(10, -1)); // negative tolerance
    EXPECT_EQ(t.core.Data().Values.PllMultiplier, 5u);
    // Off: the PLL source stage gets its divider bit and loses its fixed value.
    t.source->Fixed = true;
    t.source->FixedValue = 1;
    // A negative frequency switches the PLL off: the pair becomes 1/1 and the system clock falls
    // back to the 4 MHz crystal.
    EXPECT_TRUE(t.clocks.ClockPLLSet(-1, 0));
    EXPECT_EQ(t.core.Data().Values.PllMultiplier, 1u);
    EXPECT_EQ(t.core.Data().Values.PllDivider, 1u);
    EXPECT_TRUE(t.source->Features.Contains(FeatDividerInUse));
    EXPECT_FALSE(t.source->Fixed);
    EXPECT_DOUBLE_EQ(t.clocks.GetSystemClock(), 4.0);
    // On again: the bit goes; a frequency above the PLL's maximum is cut to it.
    ASSERT_TRUE(t.clocks.ClockPLLSet(400, 0.1));
    EXPECT_FALSE(t.source->Features.Contains(FeatDividerInUse));
    EXPECT_LE(t.clocks.GetSystemClock(), 100.0);
    // With a maximum of 0 the request is refused and the reported multiplier is 0.
    t.core.Data().Values.PllMax = 0;
    EXPECT_FALSE(t.clocks.ClockPLLSet(20, 0.1));
    EXPECT_EQ(t.clocks.GetPLLSettings().multiplier, 0);
}

TEST(ModelClocks, TablePllSearchTakesTheLaterOfEqualCandidates) {
    TClockModel t;
    // 4 MHz to 8 MHz: 2/1, 4/2 and 6/3 are all exact; the table search keeps the last.
    t.AddPllTables({{1, 8}}, {{1, 3}});
    ASSERT_TRUE(t.clocks.ClockPLLSet(8, 0.5));
    EXPECT_EQ(t.core.Data().Values.PllMultiplier, 6u);
    EXPECT_EQ(t.core.Data().Values.PllDivider, 3u);
    // Below the crystal: 4 MHz to 2 MHz divides.
    ASSERT_TRUE(t.clocks.ClockPLLSet(2, 0.1));
    EXPECT_DOUBLE_EQ(t.clocks.GetSystemClock(), 2.0);
}

TEST(ModelClocks, TablePllSearchWithoutCandidateKeepsTheSetting) {
    TClockModel t;
    // These tables give 200 to 240 MHz from the 4 MHz crystal, far outside 8 MHz plus or minus
    // 0.5.
    t.AddPllTables({{50, 60}}, {{1, 1}});
    t.core.Data().Values.PllMultiplier = 2;
    t.core.Data().Values.PllDivider = 1;
    EXPECT_FALSE(t.clocks.ClockPLLSet(8, 0.5));
    EXPECT_EQ(t.core.Data().Values.PllMultiplier, 2u);
    EXPECT_EQ(t.core.Data().Values.PllDivider, 1u);
}

TEST(ModelClocks, TablePllSearchOverEndlessRangesStops) {
    TClockModel t;
    // Divider 500 would be exact (4 x 1000 / 500 = 8), but the search goes on in case a later pair
    // is equally good. With 2^40 dividers to walk, it has to give up with an exception.
    t.AddPllTables({{1000, 1000}}, {{1, std::int64_t{1} << 40}});
    EXPECT_THROW((void)t.clocks.ClockPLLSet(8, 0.5), std::runtime_error);
}

TEST(ModelClocks, Mpc5554PllSearch) {
    struct TRow {
        const char* name;
        double wanted;
        int mode;
        std::int64_t divider;
        std::int64_t multiplier;
        TMpc5554Pll expected;
    };
    // Each row gives the wanted clock, the mode, and a divider and multiplier where 0 leaves the
    // choice to the search; the expected part is multiplier, divider and whether a pair was found.
    // Modes 2 and 3 ignore the wanted 77. In the last row 6 x 8 / 2 = 24 MHz is the lowest the
    // limits permit, hence the nearest to 5.
    const TRow rows[] = {
        {"off", -1, 0, 0, 0, {1, 1, true}},
        {"mode_2_doubles", 77, 2, 0, 0, {2, 1, true}},
        {"mode_3_bypasses", 77, 3, 0, 0, {1, 1, true}},
        // 8 MHz: 10 x 8 / 2 = 40 exactly; 12 x 8 / 2 = 48 would be further away.
        {"free_search", 40, 0, 0, 0, {10, 2, true}},
        // 8 x 8 / 2 = 32, 10 x 8 / 2 = 40 and 16 x 8 / 4 = 32 all miss 36 by 4: the first stays.
        {"first_of_equals", 36, 0, 0, 0, {8, 2, true}},
        {"multiplier_outside_range", 40, 0, 0, 7, {1, 1, false}},
        // A given divider drops the VCO limits: 18 x 8 = 144 is allowed then.
        {"given_divider_without_limits", 144, 0, 1, 0, {18, 1, true}},
        {"nearest_within_limits", 5, 0, 0, 0, {6, 2, true}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const TMpc5554Pll got =
            Mpc5554PllSearch(8, row.wanted, row.mode, row.divider, row.multiplier);
        EXPECT_EQ(got.Multiplier, row.expected.Multiplier);
        EXPECT_EQ(got.Divider, row.expected.Divider);
        EXPECT_EQ(got.Found, row.expected.Found);
    }
}

TEST(ModelClocks, ListsAndSelectsClockSources) {
    TClockModel t;
    // The low clock is given in kHz; setting it is what adds the fifth source to the list.
    t.clocks.ClockLowSet(32.768);
    const std::vector<std::string> expected = {
        "Main clock frequency / 1", "Main clock frequency / 2", "Main clock frequency / 4",
        "Main clock frequency / 8", "Power low clock frequency"};
    EXPECT_EQ(t.clocks.GetClockSources(), expected);
    EXPECT_EQ(t.clocks.ClockSourceCount(), 5);
    // Sources count from 1, so 3 means the third entry, division by 4. The tick clock is then 4
    // MHz / 4 in Hz, while GetClock still reports the undivided main clock in MHz.
    t.clocks.ClockSystemPrescalerSet(3);
    EXPECT_TRUE(t.sys->Fixed);
    EXPECT_EQ(t.sys->Divider, 4);
    EXPECT_DOUBLE_EQ(t.clocks.GetTickClock(), 1e6);
    EXPECT_DOUBLE_EQ(t.clocks.GetClock(), 4.0);
    // Source 5 follows the four divisions and is the low-power clock; choosing it releases the
    // fixed divider, and both clocks now report the low frequency.
    t.clocks.ClockSystemPrescalerSet(5);
    EXPECT_FALSE(t.sys->Fixed);
    EXPECT_TRUE(t.sys->LowPowerSelected);
    EXPECT_DOUBLE_EQ(t.clocks.GetTickClock(), 32768.0);
    EXPECT_DOUBLE_EQ(t.clocks.GetClock(), 0.032768);
    EXPECT_DOUBLE_EQ(t.clocks.GetReferenceClockHz(), 32768.0);
    // An index naming no source changes nothing.
    t.core.Changed = false;
    t.clocks.ClockSystemPrescalerSet(6);
    t.clocks.ClockSystemPrescalerSet(0);
    EXPECT_FALSE(t.core.Changed);
    EXPECT_TRUE(t.sys->LowPowerSelected);
    // The speed-mode switch searches from the last source.
    EXPECT_EQ(t.clocks.SelectSpeedModeClock("Main clock frequency / 2"), 2.0);
    EXPECT_EQ(t.sys->Divider, 2);
    EXPECT_EQ(t.clocks.SelectSpeedModeClock("Main clock frequency / 3"), std::nullopt);
    EXPECT_EQ(t.sys->Divider, 2);

    // Without a system prescaler there is nothing to divide or select, so a single text naming the
    // crystal remains.
    t.core.Data().SystemPrescaler = nullptr;
    EXPECT_EQ(t.clocks.GetClockSources(),
              std::vector<std::string>{"Internal clock frequency 4MHz"});
}

TEST(ModelClocks, DefaultClockSourcesPerSpeedMode) {
    struct TRow {
        const char* name;
        std::vector<TPrescalerRange> values;
        double lowClock;
        std::array<std::string, 3> before;
        std::array<std::string, 3> after;
    };
    // Mode 0 takes the first source and mode 2 the last, which is the low-power clock if one is
    // set. Mode 1 lies in between: for 1, 2, 4 and 8 it gets 2. With three values its earlier text
    // survives if it still names a source, as "/ 3" does in the last row, while "gone" is replaced
    // by the middle one.
    const TRow rows[] = {
        {"one_value",
         {{2, 2}},
         0,
         {"", "", ""},
         {"Main clock frequency / 2", "Main clock frequency / 2", "Main clock frequency / 2"}},
        {"one_value_low_clock",
         {{2, 2}},
         32,
         {"", "", ""},
         {"Main clock frequency / 2", "Main clock frequency / 2", "Power low clock frequency"}},
        // n = 4: mode 1 at k = 2.
        {"four_values",
         {{1, 2}, {4, 4}, {8, 8}},
         0,
         {"", "", ""},
         {"Main clock frequency / 1", "Main clock frequency / 2", "Main clock frequency / 8"}},
        // n = 3: mode 1 is not set by the walk; a text naming no source falls back to the middle.
        {"three_values_fallback",
         {{1, 3}},
         0,
         {"", "gone", ""},
         {"Main clock frequency / 1", "Main clock frequency / 2", "Main clock frequency / 3"}},
        {"three_values_keep_valid",
         {{1, 3}},
         0,
         {"", "Main clock frequency / 3", ""},
         {"Main clock frequency / 1", "Main clock frequency / 3", "Main clock frequency / 3"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TClockModel t;
        t.sys->Values = row.values;
        t.clocks.ClockLowSet(row.lowClock);
        TModeTexts modes;
        modes.texts = row.before;
        // Cleared just before the call, because setting up the model may already have marked it as
        // changed.
        t.core.Changed = false;
        t.clocks.ClockSystemPrescalerDefault(modes);
        EXPECT_EQ(modes.texts, row.after);
        EXPECT_TRUE(t.core.Changed);
    }
}

TEST(ModelClocks, PrescalerSettingsAndTheirRefusals) {
    TClockModel t;
    test::TRecordingOwner bean("Bean");
    EXPECT_FALSE(t.clocks.PrescalerSet("nothing", &bean, 8));
    // P1 exists, but as a pin in group 1, so it is reported exactly like an unknown name.
    EXPECT_FALSE(t.clocks.PrescalerSet("P1", &bean, 8)); // group 1
    EXPECT_FALSE(t.clocks.PrescalerSet("SysDiv", &bean, 8));
    const std::vector<std::pair<std::uint8_t, std::string>> expected = {
        {5, "Device \"nothing\" not found."},
        {5, "Device \"P1\" not found."},
        {5, "Prescaler \"SysDiv\" is system one, cannot be set this way"},
    };
    EXPECT_EQ(bean.messages, expected);
    // The stage offers 1, 8 and 64. A value outside them is refused without a message, which is
    // why the count stays at 3.
    EXPECT_FALSE(t.clocks.PrescalerSet("Presc", &bean, 9)); // silently outside
    EXPECT_EQ(bean.messages.size(), 3u);
    // A divider chosen earlier must not survive the fixing: afterwards FixedValue holds 64 and
    // Divider is back at 0.
    t.presc->Divider = 8;
    ASSERT_TRUE(t.clocks.PrescalerSet("Presc", &bean, 64));
    EXPECT_TRUE(t.presc->Fixed);
    EXPECT_EQ(t.presc->FixedValue, 64);
    EXPECT_EQ(t.presc->Divider, 0);
    // NoFixedPrescaler is the value that releases the stage again.
    ASSERT_TRUE(t.clocks.PrescalerSet("Presc", &bean, NoFixedPrescaler));
    EXPECT_FALSE(t.presc->Fixed);
    EXPECT_EQ(t.presc->FixedValue, 0);

    // No divider is chosen and three values are possible, so there is nothing to name yet.
    EXPECT_EQ(t.clocks.GetDeviceClockSourceName("Presc"), "undef");
    t.presc->Divider = 64;
    EXPECT_EQ(t.clocks.GetDeviceClockSourceName("Presc"), "64");
    EXPECT_EQ(t.clocks.GetDeviceClockSourceName("PLLsource"), "1"); // one single value
    EXPECT_EQ(t.clocks.GetDeviceClockSourceName("P1"), "undef");
}

TEST(ModelClocks, JoinsASelectedPrescaler) {
    TClockModel t;
    TPrescalerDevice* join = t.Place(6, {FeatPRESC, FeatJOIN, FeatSELECT}, {{1, 1}});
    // The constructor places this stage without FeatSELECT, so it is added before any join is
    // attempted.
    t.presc->Features.Include(FeatSELECT);
    EXPECT_FALSE(t.clocks.PrescalerJoinSet("PLLsource", "Presc", "Joined")); // not connected
    // This link is all that separates the refused call above from the accepted one below: the
    // source has to feed the join stage.
    t.source->AddConnected(join);
    ASSERT_TRUE(t.clocks.PrescalerJoinSet("PLLsource", "Presc", "Joined"));
    EXPECT_EQ(join->JoinSource, t.source);
    EXPECT_TRUE(t.presc->Joined);
    join->Divider = 1;
    // A joined stage is named after its source, not by its divider of 1.
    EXPECT_EQ(t.clocks.GetDeviceClockSourceName("Joined"), "PLLsource");
    // Clearing takes the selected prescaler first and the join stage second; the wrong order is
    // refused and the join stays in place.
    EXPECT_FALSE(t.clocks.PrescalerJoinClear("Joined", "Presc")); // roles swapped
    ASSERT_TRUE(t.clocks.PrescalerJoinClear("Presc", "Joined"));
    EXPECT_EQ(join->JoinSource, nullptr);
    EXPECT_FALSE(t.presc->Joined);
}

// A chain below the system prescaler; the PLL names serve as a plain multiplier and an
// oscillator here.
TEST(ModelClocks, FrequenciesFollowTheClockPathFromTheMainClock) {
    TClockModel t;
    test::TRecordingOwner bean("Bean");
    TPrescalerDevice* mul = t.Place(2, {FeatPRESC, FeatMUL}, {{1, 8}});
    TPrescalerDevice* osc = t.Place(3, {FeatPRESC, FeatD_X}, {{1, 1}});
    TPrescalerDevice* join = t.Place(6, {FeatPRESC, FeatJOIN, FeatSELECT}, {{1, 1}});
    osc->MinOutputClock = 32768;
    // SysDiv feeds Presc, the oscillator and the join, and Presc feeds the multiplier. The main
    // clock of 4 MHz thus becomes 1 MHz after SysDiv, 125 kHz after Presc's 8 and 375 kHz after
    // the multiplier's 3.
    t.sys->AddConnected(t.presc);
    t.presc->AddConnected(mul);
    t.sys->AddConnected(osc);
    t.sys->AddConnected(join);
    t.clocks.ClockSystemPrescalerSet(3); // 4 MHz / 4
    ASSERT_TRUE(t.clocks.PrescalerSet("Presc", &bean, 8));
    mul->Divider = 3;
    // Reduces the answer to the output in Hz and keeps "no frequency" apart from 0, so both can be
    // compared in one line.
    const auto output = [&t](std::string_view name) -> std::optional<std::int64_t> {
        const auto found = t.clocks.GetDeviceFrequency(name);
        return found ? std::optional<std::int64_t>(found->OutputHz) : std::nullopt;
    };
    EXPECT_EQ(output("SysDiv"), 1000000);
    EXPECT_EQ(output("Presc"), 125000);
    EXPECT_EQ(output("KS_PLLMultiply"), 375000);
    // The oscillator stage answers with its own 32768 Hz whatever it is fed.
    EXPECT_EQ(output("KS_PLLDivide"), 32768);
    EXPECT_EQ(t.clocks.GetDeviceFrequency("KS_PLLDivide")->OscillatorHz, 32768);
    EXPECT_EQ(t.clocks.GetDeviceFrequency("Presc")->OscillatorHz, 0);
    // A join passes its source's clock, else the clock it is fed.
    EXPECT_EQ(output("Joined"), 1000000);
    join->JoinSource = osc;
    EXPECT_EQ(output("Joined"), 32768);
    // Nothing above it, no such device, no value chosen.
    EXPECT_EQ(output("PLLsource"), std::nullopt);
    EXPECT_EQ(output("nothing"), std::nullopt);
    ASSERT_TRUE(t.clocks.PrescalerSet("Presc", &bean, NoFixedPrescaler));
    // Neither fixed nor chosen, the stage has no output, and the multiplier below it loses its
    // clock as well.
    t.presc->Divider = 0;
    EXPECT_EQ(output("Presc"), std::nullopt);
    EXPECT_EQ(output("KS_PLLMultiply"), std::nullopt);
    // Stages linked in a circle give no clock.
    t.presc->Divider = 1;
    // Presc and the multiplier now feed each other. Presc has its divider back, so the circle is
    // the one reason left for having no answer.
    mul->AddConnected(t.presc);
    EXPECT_EQ(output("KS_PLLMultiply"), std::nullopt);
    // The low-power clock in place of the system prescaler's value.
    t.clocks.ClockLowSet(32.768);
    t.clocks.ClockSystemPrescalerSet(5);
    EXPECT_EQ(output("SysDiv"), 32768);
}

TEST(ModelClocks, PassesVariantRangesWithTheLastTwoSwapped) {
    TClockModel t;
    TVariantValues& v = t.core.Data().Values;
    v.StorageTempMin = -65;
    v.StorageTempMax = 150;
    v.OperatingTempMin = -40;
    v.OperatingTempMax = 85;
    // The order is storage minimum, storage maximum, operating maximum, operating minimum. Callers
    // index by position, so the exchange in the second pair has to stay.
    EXPECT_EQ(t.clocks.GetVariantRanges(), (std::array<std::int32_t, 4>{-65, 150, 85, -40}));
}

TEST(ModelClocks, SampleChipRunsFromTheMainClock) {
    test::TTestDataRoots roots{test::TTestDataRoots::RepositoryData()};
    TNullCpuModelCoreHost host;
    TCpuModelCore core{host};
    TNullCpuModelHost loaderHost{core.Data()};
    TUniversalModel(core.Data(), loaderHost).LoadFullModel("_Davez");
    // The core is told that loading is finished before a clocks object is built on it.
    core.ModelLoaded();
    TModelClocks clocks(core);
    clocks.ClockMainSet(16);
    EXPECT_FALSE(clocks.IsPLLUsed());
    TModeTexts modes;
    clocks.ClockSystemPrescalerDefault(modes);
    const std::vector<std::string> sources = clocks.GetClockSources();
    ASSERT_FALSE(sources.empty());
    EXPECT_EQ(modes.texts[0], "Main clock frequency / 1");
    // No low clock was set, so the last source is the largest division of the system prescaler.
    EXPECT_EQ(modes.texts[2], sources.back());
    EXPECT_EQ(clocks.SelectSpeedModeClock("Main clock frequency / 1"), 16.0);
    EXPECT_DOUBLE_EQ(clocks.GetTickClock(), 16e6);
    EXPECT_DOUBLE_EQ(clocks.GetClock(), 16.0);
    EXPECT_EQ(clocks.GetDeviceClockSourceName("SysClkDiv"), "1");
    // Its system prescaler passes the main clock; the watchdog's oscillator runs on its own; a
    // counter without a chosen prescaler has no clock yet.
    EXPECT_EQ(clocks.GetDeviceFrequency("SysClkDiv")->OutputHz, 16000000);
    EXPECT_EQ(clocks.GetDeviceFrequency("WDT_OSC")->OutputHz, 128000);
    EXPECT_EQ(clocks.GetDeviceFrequency("TC0"), std::nullopt);

    // Clock sources: a counter with two compare channels is shared, a serial channel and a
    // watchdog are not, a prescaler always is; unknown names give nothing.
    const auto tc0 = clocks.GetDeviceClockSource("TC0");
    EXPECT_FALSE(tc0.Name.empty());
    EXPECT_TRUE(tc0.Shared);
    EXPECT_FALSE(clocks.GetDeviceClockSource("USART0").Shared);
    EXPECT_FALSE(clocks.GetDeviceClockSource("WDT").Shared);
    EXPECT_TRUE(clocks.GetDeviceClockSource("SysClkDiv").Shared);
    EXPECT_EQ(clocks.GetDeviceClockSource("nothing").Name, "");
    EXPECT_FALSE(clocks.GetDeviceClockSource("PD6").Shared);
}

// The sample chip with its system prescaler's first range (1 to 1) widened to 1 to high; the
// other eight ranges hold one value each.
struct TWideSystemPrescaler {
    test::TTestDataRoots roots;
    int countLine = 0;

    explicit TWideSystemPrescaler(std::int64_t high) {
        const std::string data = test::TTestDataRoots::RepositoryData() + "/CPUs/";
        std::string dat = ReadFileBytes(data + "_Davez.dat");
        // Register name, two numbers, the count of 9 ranges, then the first range's low and high
        // value; the last line alone is replaced.
        const std::string ranges = "CLKPR\n1\n0\n9\n1\n1\n";
        const std::size_t at = dat.find(ranges);
        EXPECT_NE(at, std::string::npos);
        // gtest's ASSERT macros cannot be used in a constructor, so the failure is recorded and
        // the constructor left by hand before replace() gets an invalid position.
        if (at == std::string::npos) {
            return;
        }
        dat.replace(at, ranges.size(), "CLKPR\n1\n0\n9\n1\n" + std::to_string(high) + "\n");
        // The newlines before the match number the line ahead of CLKPR; the register name, two
        // numbers and the count follow, so adding 4 gives the count's line, counted from 1.
        countLine = static_cast<int>(std::count(dat.begin(), dat.begin() + at, '\n')) + 4;
        roots.WriteInstalled("CPUs/_Davez.dat", dat);
        roots.WriteInstalled("CPUs/_Davez.ini", ReadFileBytes(data + "_Davez.ini"));
    }
};

TEST(ModelClocks, SystemPrescalerValuesAreBoundedByTheDatabase) {
    {
        // 65528 + 8 values: as many as the database may give, each a source, the count uncut.
        TWideSystemPrescaler wide(65528);
        TNullCpuModelCoreHost host;
        TCpuModelCore core{host};
        TNullCpuModelHost loaderHost{core.Data()};
        TUniversalModel(core.Data(), loaderHost).LoadFullModel("_Davez");
        core.ModelLoaded();
        TModelClocks clocks(core);
        clocks.ClockLowSet(32.768);
        const std::vector<std::string> sources = clocks.GetClockSources();
        // 65536 divisions plus the low-power clock. A 16-bit count would wrap to 1, which is what
        // the checks on the count and on the selected source would reveal.
        ASSERT_EQ(sources.size(), 65537U);
        EXPECT_EQ(sources[65527], "Main clock frequency / 65528");
        EXPECT_EQ(clocks.ClockSourceCount(), 65537U);
        clocks.ClockSystemPrescalerSet(65537);
        EXPECT_TRUE(core.Data().SystemPrescaler->LowPowerSelected);
    }
    // One more is refused at the ranges' count line.
    TWideSystemPrescaler wider(65529);
    TCpuModelData data;
    TNullCpuModelHost loaderHost{data};
    try {
        TUniversalModel(data, loaderHost).LoadFullModel("_Davez");
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& e) {
        // The message names the file with a backslash, then the line and the reason, so the whole
        // text is compared.
        EXPECT_EQ(std::string(e.what()),
                  "CPUs\\_Davez.dat(" + std::to_string(wider.countLine) +
                      "): Cannot load CPU model - the system prescaler has more than 65536 values");
    }
    // A refused load must not leave the data marked as loaded.
    EXPECT_FALSE(data.Loaded);
}

} // namespace
} // namespace ds
