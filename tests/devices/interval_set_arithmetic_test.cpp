/*
 * Checks arithmetic on sets of stepped intervals, where a record is a low, a high and a step, and
 * a step of 0 means a single value or a continuous range. Sets are built by SetOf, run through
 * append, scale, intersect, trim, simplify or combine, and compared record by record. The cases
 * are small enough to work out by hand, apart from the large set used for the speed mode cache.
 * That cache is state shared across calls, so its test frees it before and after use.
 */
#include "devices/interval_set_arithmetic.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// Appends in the given order without sorting. The sorted flag is merely what the caller claims,
// which lets a test pass a set flagged as unsorted.
TIntervalSetPtr SetOf(const std::vector<TInterval>& intervals, bool sorted = true) {
    TIntervalSetPtr set = NewIntervalSet(0);
    for (const TInterval& r : intervals) {
        set->Append(r);
    }
    set->SetSorted(sorted);
    return set;
}

// A null set gives an empty list, so an expectation of no records accepts both a null result and
// an empty set.
std::vector<TInterval> RecordsOf(const TValueIntervalSet* set) {
    std::vector<TInterval> out;
    for (std::uint32_t i = 0; set != nullptr && i < set->Count(); ++i) {
        out.push_back((*set)[i]);
    }
    return out;
}

void ExpectRecords(const TValueIntervalSet* set, const std::vector<TInterval>& expected) {
    const std::vector<TInterval> got = RecordsOf(set);
    // A failed ASSERT leaves only this helper and the calling test goes on. It keeps the loop
    // below from indexing past the shorter list. Nested sets are not compared.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(static_cast<double>(got[i].Low), static_cast<double>(expected[i].Low), 1e-9);
        EXPECT_NEAR(static_cast<double>(got[i].High), static_cast<double>(expected[i].High), 1e-9);
        EXPECT_NEAR(static_cast<double>(got[i].Step), static_cast<double>(expected[i].Step), 1e-9);
    }
}

TEST(IntervalSetArithmetic, AppendsEvenlySpacedValuesIntoOneInterval) {
    TIntervalSetPtr set;
    // 10 starts as a single value, 20 turns it into a progression with step 10, and 30 extends it.
    // 45 is 15 further on, so below it opens a record of its own.
    for (const TExtended v : {10, 20, 30}) {
        set = AppendIntervalToSet(std::move(set), TInterval(v, v, 0));
    }
    ExpectRecords(set.get(), {{10, 30, 10}});
    set = AppendIntervalToSet(std::move(set), TInterval(45, 45, 0));
    ExpectRecords(set.get(), {{10, 30, 10}, {45, 45, 0}});
    // A value below the last one goes through the union.
    set = AppendIntervalToSet(std::move(set), TInterval(5, 5, 0));
    ExpectRecords(set.get(), {{5, 5, 0}, {10, 30, 10}, {45, 45, 0}});
}

TEST(IntervalSetArithmetic, ScalesBoundsAndSteps) {
    const TIntervalSetPtr set = SetOf({{10, 30, 10}});
    ExpectRecords(ScaleIntervalSet(set.get(), 0.5L).get(), {{5, 15, 5}});
    EXPECT_EQ(ScaleIntervalSet(nullptr, 2), nullptr);
    EXPECT_TRUE(IntervalMatchesScaled(TInterval(5, 15, 5), TInterval(10, 30, 10), 0.5L));
    // 31 * 0.5 is 15.5, not 15, so a mismatch in the high bound alone is enough to fail.
    EXPECT_FALSE(IntervalMatchesScaled(TInterval(5, 15, 5), TInterval(10, 31, 10), 0.5L));
}

TEST(IntervalSetArithmetic, IntersectsProgressions) {
    struct Row {
        const char* name;
        TInterval a;
        TInterval b;
        std::vector<TInterval> expected;
    };
    // The result starts at the first shared value and steps by the least common multiple of both
    // steps. For 6, 12, 18 and 4, 8, 12 the first shared value is 12 and the step is 12. In
    // off_phase one side is odd and the other even, so nothing is shared although the ranges
    // overlap.
    const Row rows[] = {
        {"commensurable", {10, 100, 10}, {15, 100, 5}, {{20, 100, 10}}},
        {"not_commensurable", {6, 60, 6}, {4, 60, 4}, {{12, 60, 12}}},
        {"single_on_grid", {30, 30, 0}, {10, 100, 10}, {{30, 30, 0}}},
        {"single_off_grid", {35, 35, 0}, {10, 100, 10}, {}},
        {"disjoint", {10, 20, 1}, {30, 40, 1}, {}},
        {"off_phase", {11, 99, 2}, {10, 200, 2}, {}},
        {"low_past_high", {50, 40, 1}, {10, 100, 1}, {}},
        // A low of 0 counts as 1; the high follows onto the new grid.
        {"zero_low", {0, 10, 2}, {1, 9, 2}, {{1, 9, 2}}},
        // Ranges too long to walk value by value use the common step of 12.
        {"long_ranges", {6, 6e10L, 6}, {4, 6e10L, 4}, {{12, 6e10L, 12}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExpectRecords(IntersectProgressions(row.a, row.b).get(), row.expected);
    }
}

TEST(IntervalSetArithmetic, IntersectsAnIntervalWithAScaledSet) {
    const TIntervalSetPtr set = SetOf({{50, 200, 1}});
    // Passes the same interval and the same set in both places the call takes them, which keeps
    // these cases down to one interval, one set and one factor.
    const auto intersect = [&](const TInterval& r, TExtended factor) {
        return IntersectIntervalWithSet(r, r, *set, false, factor, *set);
    };
    // The set offers only the upper part of r.
    ExpectRecords(intersect(TInterval(10, 100, 1), 1).get(), {{50, 100, 1}});
    ExpectRecords(intersect(TInterval(60, 80, 1), 1).get(), {{60, 80, 1}});
    // Scaled by 2 the set is 100..400 step 2.
    ExpectRecords(intersect(TInterval(90, 120, 2), 2).get(), {{100, 120, 2}});
    // 101, 103 and so on are odd while the scaled set holds even values, so the overlap in range
    // yields no record.
    ExpectRecords(intersect(TInterval(101, 121, 2), 2).get(), {});
    // An equal interval is found by the search and returned as it is.
    ExpectRecords(intersect(TInterval(100, 400, 2), 2).get(), {{100, 400, 2}});
}

TEST(IntervalSetArithmetic, AContinuousRangeSharesOnlyTheValuesOfTheOtherSet) {
    // A step of 0 with the high above the low is every value between the bounds: what it shares
    // with a stepped interval is that interval's values, and a stepped interval shares its own
    // values with it.
    struct Row {
        const char* name;
        TInterval r;
        std::vector<TInterval> set;
        TExtended factor;
        std::vector<TInterval> expected;
    };
    // The expected values can be counted off. In odd_values the set 5, 7, 9, 11, 13, 15 leaves 11
    // to 15. In scaled, 3 to 9 step 1.5 doubles to 6, 9, 12, 15, 18, of which 12 to 18 lie in
    // range. In stepped_in_a_range 10, 14, 18, 22, 26, 30 leaves 18 and 22.
    const Row rows[] = {
        {"odd_values", {10, 20, 0}, {{5, 15, 2}}, 1, {{11, 15, 2}}},
        {"integers", {10, 100, 0}, {{50, 200, 1}}, 1, {{50, 100, 1}}},
        {"scaled", {10, 20, 0}, {{3, 9, 1.5L}}, 2, {{12, 18, 3}}},
        {"off_the_grid", {10.2L, 10.8L, 0}, {{5, 15, 1}}, 1, {}},
        {"single_value", {10, 20, 0}, {{12, 12, 0}, {30, 30, 0}}, 1, {{12, 12, 0}}},
        {"two_ranges", {10, 20, 0}, {{5, 12, 0}, {15, 30, 0}}, 1, {{10, 12, 0}, {15, 20, 0}}},
        {"stepped_in_a_range", {10, 30, 4}, {{15, 25, 0}}, 1, {{18, 22, 4}}},
        {"stepped_around_a_range", {10, 30, 4}, {{5, 40, 0}}, 1, {{10, 30, 4}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TIntervalSetPtr set = SetOf(row.set);
        for (const bool large : {false, true}) {
            SCOPED_TRACE(large);
            // A large intersection takes only what covers an end of a stepped interval.
            if (large && row.r.Step != 0) {
                continue;
            }
            const TIntervalSetPtr result =
                IntersectIntervalWithSet(row.r, row.r, *set, large, row.factor, *set);
            ExpectRecords(result.get(), row.expected);
            // Dividing by a step of 0 would give infinity or NaN. This loop runs even when the
            // record count was wrong, since the helper's ASSERT does not end the test.
            for (const TInterval& got : RecordsOf(result.get())) {
                EXPECT_TRUE(std::isfinite(got.Low) && std::isfinite(got.High));
            }
        }
    }
}

TEST(IntervalSetArithmetic, NestedSetInTheValuePhaseIsUnimplemented) {
    const TIntervalSetPtr set = SetOf({{50, 200, 1}});
    // 10 to 100 equals no record of the set, so the values themselves have to be intersected, and
    // there a nested set throws.
    TInterval r(10, 100, 1);
    r.Nested = SetOf({{1, 1, 0}});
    EXPECT_THROW((void)IntersectIntervalWithSet(r, r, *set, false, 1, *set), std::runtime_error);
    TInterval same(50, 200, 1);
    same.Nested = SetOf({{1, 1, 0}});
    TIntervalSetPtr withNested = SetOf({same});
    // Here the interval equals a record, so it is found by the search before any values are
    // intersected, and the result keeps its nested set.
    const TIntervalSetPtr found =
        IntersectIntervalWithSet(same, same, *withNested, false, 1, *withNested);
    ASSERT_NE(found, nullptr);
    ASSERT_NE((*found)[0].Nested, nullptr);
}

TEST(IntervalSetArithmetic, IntersectsWholeSets) {
    const TIntervalSetPtr a = SetOf({{10, 100, 10}, {200, 300, 1}});
    const TIntervalSetPtr b = SetOf({{15, 100, 5}});
    // 200 to 300 has no counterpart in b and drops out. In the first interval 10 is below b's low
    // of 15, so 20 is the first shared value.
    ExpectRecords(IntersectIntervalSets(a.get(), a.get(), b.get(), 1, b.get()).get(),
                  {{20, 100, 10}});
    // A missing first set puts no limit on the second, which comes back scaled: 15 to 100 step 5
    // becomes 30 to 200 step 10.
    ExpectRecords(IntersectIntervalSets(nullptr, nullptr, b.get(), 2, nullptr).get(),
                  {{30, 200, 10}});
    // With the second set missing the first comes back unscaled, despite the factor of 2.
    ExpectRecords(IntersectIntervalSets(a.get(), nullptr, nullptr, 2, nullptr).get(),
                  RecordsOf(a.get()));
    EXPECT_EQ(IntersectIntervalSets(nullptr, nullptr, nullptr, 1, nullptr), nullptr);
}

TEST(IntervalSetArithmetic, TrimsIntervalsOnTheGridOfAnEarlierOne) {
    // 50, 70 and 90 already lie on the grid of 0 to 100 step 10, so the second interval starts
    // again at 110. Steps 3 and 1 do not fit that grid, and those intervals stay whole even though
    // they share values such as 60 and 80 with it.
    const TIntervalSetPtr set = SetOf({{0, 100, 10}, {50, 300, 20}, {60, 70, 3}, {80, 90, 1}});
    const TIntervalSetPtr unsorted = TrimOverlappingIntervals(set.get(), false);
    ExpectRecords(unsorted.get(), {{0, 100, 10}, {110, 300, 20}, {60, 70, 3}, {80, 90, 1}});
    EXPECT_FALSE(unsorted->Sorted());
    // Asking for sorting moves the trimmed interval to the end, because its low is now 110.
    const TIntervalSetPtr sorted = TrimOverlappingIntervals(set.get(), true);
    ExpectRecords(sorted.get(), {{0, 100, 10}, {60, 70, 3}, {80, 90, 1}, {110, 300, 20}});
    EXPECT_TRUE(sorted->Sorted());
    EXPECT_EQ(TrimOverlappingIntervals(nullptr, true), nullptr);
}

TEST(IntervalSetArithmetic, SimplifiesForDisplay) {
    const TIntervalSetPtr set = SetOf({{1, 5, 1}, {20, 40, 0.5L}, {30, 60, 2}});
    // Overlapping ranges merge into one with a step finer than either, here 0.25 from 0.5 and 2.
    // The result is meant for showing and does not keep the exact values. The range 1 to 5 touches
    // nothing and is unchanged.
    ExpectRecords(SimplifyIntervalSet(*set).get(), {{1, 5, 1}, {20, 60, 0.25L}});
    const TIntervalSetPtr overlapping = SetOf({{20, 30, 4}, {25, 50, 8}});
    ExpectRecords(SimplifyIntervalSet(*overlapping).get(), {{20, 50, 1}});
    // 40 = 20 + 5 * 4 is already on the grid, so it is absorbed and the step stays 4.
    const TIntervalSetPtr inside = SetOf({{20, 100, 4}, {40, 40, 0}});
    ExpectRecords(SimplifyIntervalSet(*inside).get(), {{20, 100, 4}});
    const TIntervalSetPtr unsorted = SetOf({{20, 30, 4}}, false);
    EXPECT_THROW((void)SimplifyIntervalSet(*unsorted), std::runtime_error);
    TInterval nested(20, 30, 4);
    nested.Nested = SetOf({{1, 1, 0}});
    // A set with a nested interval is accepted although it is flagged unsorted, unlike the plain
    // set above, and its records come back unchanged.
    const TIntervalSetPtr withNested = SetOf({nested}, false);
    ExpectRecords(SimplifyIntervalSet(*withNested).get(), {{20, 30, 4}});
}

// 150 ranges, large enough for the combination to be cached.
TIntervalSetPtr LargeSet() {
    TIntervalSetPtr set = NewIntervalSet(0);
    for (int k = 0; k < 150; ++k) {
        // The ranges are 1 to 50, 101 to 150 and so on. The gaps of 50 keep neighbours from
        // joining, so the record count stays predictable.
        set->Append(TInterval(100 * k + 1, 100 * k + 50, 1));
    }
    set->SetSorted(true);
    return set;
}

TEST(IntervalSetArithmetic, CombinesSpeedModesWithTheSameResultFromTheCache) {
    const TIntervalSetPtr first = LargeSet();
    const TIntervalSetPtr second = SetOf({{1, 20000, 2}});
    const TIntervalSetPtr third = SetOf({{1, 10000, 1}});
    const std::array<double, 3> clocks{8, 8, 8};
    const std::array<const TValueIntervalSet*, 3> sets{first.get(), second.get(), third.get()};

    // Freed first so that this result is computed without the cache and can serve as the reference
    // for the two calls made with it.
    FreeSpeedModeCache();
    const TIntervalSetPtr computed = CombineSpeedModeSets(clocks, sets);
    ASSERT_NE(computed, nullptr);
    // The third set ends at 10000. Range k = 99 ends at 9950 and still fits, while k = 100 starts
    // at 10001, which leaves 100 ranges. The second set holds odd values, hence the step of 2.
    EXPECT_EQ(computed->Count(), 100u);
    EXPECT_EQ((*computed)[0].Step, 2);

    InitSpeedModeCache();
    // After InitSpeedModeCache the same inputs are combined twice, so that both the storing call
    // and the repeated one are compared with the reference.
    const TIntervalSetPtr stored = CombineSpeedModeSets(clocks, sets);
    const TIntervalSetPtr hit = CombineSpeedModeSets(clocks, sets);
    FreeSpeedModeCache();
    ExpectRecords(stored.get(), RecordsOf(computed.get()));
    ExpectRecords(hit.get(), RecordsOf(computed.get()));
}

TEST(IntervalSetArithmetic, CombiningOnlyTheFirstModeCopiesIt) {
    const TIntervalSetPtr first = SetOf({{10, 30, 10}});
    const TIntervalSetPtr result = CombineSpeedModeSets({8, 4, 2}, {first.get(), nullptr, nullptr});
    ExpectRecords(result.get(), {{10, 30, 10}});
    // The result has to be a set of its own, not the caller's pointer handed back.
    EXPECT_NE(result.get(), first.get());
    // The second mode's set is brought over by the clock ratio 4 / 8.
    const TIntervalSetPtr half = SetOf({{20, 60, 20}});
    // 20 to 60 step 20 times 0.5 is 10 to 30 step 10, the same as the first set, so nothing is
    // lost.
    ExpectRecords(CombineSpeedModeSets({8, 4, 2}, {first.get(), half.get(), nullptr}).get(),
                  {{10, 30, 10}});
}

} // namespace
} // namespace ds
