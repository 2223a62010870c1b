/*
 * Checks interval sets: how they grow, how two intervals are ordered and tested for containment,
 * and how sets are sorted, copied and united. IntervalSetOf builds an input from plain records and
 * ExpectSetRecords reads a result back, so union and sort tests can compare against a literal
 * list. A union takes its inputs over by move, so a test that needs them afterwards keeps a raw
 * pointer or copied records first. The last test draws random sets and checks order and coverage
 * instead of exact records.
 */
#include "devices/value_interval_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace ds {
namespace {

// Appends in the given order without sorting, so a test can hand over records that are out of
// order.
TIntervalSetPtr IntervalSetOf(const std::vector<TInterval>& intervals) {
    TIntervalSetPtr set = NewIntervalSet(0);
    for (const TInterval& r : intervals) {
        set->Append(r);
    }
    return set;
}

std::vector<TInterval> SetRecordsOf(const TValueIntervalSet* set) {
    std::vector<TInterval> out;
    for (std::uint32_t i = 0; set != nullptr && i < set->Count(); ++i) {
        out.push_back((*set)[i]);
    }
    return out;
}

void ExpectSetRecords(const TValueIntervalSet* set, const std::vector<TInterval>& expected) {
    const std::vector<TInterval> got = SetRecordsOf(set);
    // ASSERT_EQ leaves only this helper, not the calling test. It has to come before the loop,
    // which indexes both vectors by the size of got.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].Low, expected[i].Low);
        EXPECT_EQ(got[i].High, expected[i].High);
        EXPECT_EQ(got[i].Step, expected[i].Step);
    }
}

// The capacity starts at 16 and doubles until the count fits: 17 gives 32, and 100 gives 128
// rather than 112. One record counts as sorted from the start, while an empty set does not.
TEST(ValueIntervalSet, NewSetFollowsTheCapacityRule) {
    struct Row {
        const char* name;
        std::uint32_t count;
        std::uint32_t capacity;
        bool sorted;
    };
    const Row rows[] = {
        {"empty", 0, 16, false},      {"one", 1, 16, true},         {"sixteen", 16, 16, false},
        {"seventeen", 17, 32, false}, {"hundred", 100, 128, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TIntervalSetPtr set = NewIntervalSet(row.count);
        EXPECT_EQ(set->Count(), row.count);
        EXPECT_EQ(set->Capacity(), row.capacity);
        EXPECT_EQ(set->Sorted(), row.sorted);
    }
    TIntervalSetPtr set = NewIntervalSet(16);
    // The set is full at 16 of 16, so the seventeenth record forces the growth to 32.
    set->Append(TInterval(1, 1, 0));
    EXPECT_EQ(set->Capacity(), 32u);
}

// A difference of 5e-11 counts as none, while 2e-10 decides the order. Low comes before High: in
// low_decides_first 1 against 2 settles -1 although High 100 is above 3.
TEST(ValueIntervalSet, ComparesWithAnAbsoluteTolerance) {
    struct Row {
        const char* name;
        TInterval a;
        TInterval b;
        int expected;
    };
    const Row rows[] = {
        {"low_5e-11_equal", {1, 2, 1}, {1 + 5e-11L, 2, 1}, 0},
        {"low_2e-10_apart", {1, 2, 1}, {1 + 2e-10L, 2, 1}, -1},
        {"high_2e-10_apart", {1, 2 + 2e-10L, 1}, {1, 2, 1}, 1},
        {"step_5e-11_equal", {1, 2, 1}, {1, 2, 1 + 5e-11L}, 0},
        // Absolute, so large values within 1e-10 relative still differ.
        {"large_values_differ", {1e9L, 2e9L, 1}, {1e9L + 1e-3L, 2e9L, 1}, -1},
        {"low_decides_first", {1, 100, 1}, {2, 3, 1}, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CompareIntervals(row.a, row.b), row.expected);
    }
}

// A value is on the grid when whole steps from Low reach it: 1.75 is 0.5 + 5 * 0.25, but 15 would
// need 2.5 steps of 2 from 10. {14, 18, 4} is refused although both ends lie on the grid of 2,
// because the steps differ. In continuous_in_stepped 12 is on the grid, so the false shows that an
// inner range of step 0 is not judged by its Low alone.
TEST(ValueIntervalSet, ContainsOnlyValuesOnTheOuterGrid) {
    struct Row {
        const char* name;
        TInterval outer;
        TInterval inner;
        bool expected;
    };
    const Row rows[] = {
        {"on_grid_same_step", {10, 20, 2}, {14, 18, 2}, true},
        {"off_grid", {10, 20, 2}, {15, 17, 2}, false},
        {"different_step", {10, 20, 2}, {14, 18, 4}, false},
        {"single_value_on_grid", {10, 20, 2}, {12, 0, 0}, true},
        {"single_value_off_grid", {10, 20, 2}, {13, 13, 0}, false},
        {"below_low", {10, 20, 2}, {8, 8, 0}, false},
        {"above_high", {10, 20, 2}, {22, 22, 0}, false},
        {"same_low", {10, 20, 2}, {10, 20, 2}, true},
        {"fractional_grid", {0.5L, 3, 0.25L}, {1.75L, 1.75L, 0}, true},
        // A step-0 outer interval spanning a range holds every value between its bounds.
        {"continuous_outer_value", {10, 20, 0}, {13.7L, 13.7L, 0}, true},
        {"continuous_outer_stepped", {10, 20, 0}, {12, 18, 3}, true},
        {"continuous_outer_outside", {10, 20, 0}, {21, 21, 0}, false},
        {"single_outer", {10, 10, 0}, {10, 10, 0}, true},
        {"continuous_in_continuous", {10, 20, 0}, {12, 18, 0}, true},
        {"continuous_in_stepped", {10, 20, 1}, {12, 18, 0}, false},
        {"continuous_beyond_continuous", {10, 20, 0}, {12, 28, 0}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // IntervalContains can write to High of its second argument, so it gets a copy and the
        // const row stays as it is.
        TInterval inner = row.inner;
        EXPECT_EQ(IntervalContains(row.outer, inner), row.expected);
    }
}

// High 0 lies below Low 12. The call overwrites High with Low, so the caller sees its own record
// changed.
TEST(ValueIntervalSet, ContainsMakesAStepZeroInnerASingleValue) {
    TInterval inner(12, 0, 0);
    EXPECT_TRUE(IntervalContains(TInterval(10, 20, 2), inner));
    EXPECT_EQ(inner.High, 12);
}

TEST(ValueIntervalSet, GridWalkEndsAtOnceForStepsThatNoLongerMoveTheValue) {
    // A step far below the resolution of the values: the walk used to loop forever.
    const TInterval outer(1, 1e30L, 1e-20L);
    // In a 64-bit or 80-bit floating type 1 + 1e-20 rounds back to 1, so a walk from Low would
    // never advance. What counts here is that the call returns; its answer is discarded.
    TInterval inner(5e20L + 3, 5e20L + 3, 0);
    (void)IntervalContains(outer, inner);
    // Steps of -1 from 1 lead away from 50, so the value is not on the grid although it lies
    // between the bounds.
    const TInterval negative(1, 100, -1);
    TInterval value(50, 50, 0);
    EXPECT_FALSE(IntervalContains(negative, value));
}

// The return value orders the pair, and the relation is reported apart from it: {2, 5} against {1,
// 10} gives 1 because of Low, and FirstInsideSecond. Equal intervals hold each other, and that tie
// is reported as SecondInsideFirst.
TEST(ValueIntervalSet, RelationTellsWhichIntervalHoldsTheOther) {
    struct Row {
        const char* name;
        TInterval a;
        TInterval b;
        int order;
        TIntervalRelation relation;
    };
    const Row rows[] = {
        {"equal", {1, 10, 1}, {1, 10, 1}, 0, TIntervalRelation::SecondInsideFirst},
        {"a_inside_b", {2, 5, 1}, {1, 10, 1}, 1, TIntervalRelation::FirstInsideSecond},
        {"b_inside_a", {1, 10, 1}, {2, 5, 1}, -1, TIntervalRelation::SecondInsideFirst},
        {"overlap_only", {1, 10, 1}, {5, 15, 1}, -1, TIntervalRelation::None},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TIntervalRelation relation = TIntervalRelation::None;
        EXPECT_EQ(CompareIntervalsWithRelation(row.a, row.b, relation), row.order);
        EXPECT_EQ(relation, row.relation);
    }
    // These are the bounds of row a_inside_b, but with a nested set the containment is not
    // reported. The relation starts as SecondInsideFirst so that None can only come from the call.
    TInterval nested(2, 5, 1);
    nested.Nested = NewIntervalSet(1);
    TIntervalRelation relation = TIntervalRelation::SecondInsideFirst;
    EXPECT_EQ(CompareIntervalsWithRelation(nested, TInterval(1, 10, 1), relation), 1);
    EXPECT_EQ(relation, TIntervalRelation::None);
}

TEST(ValueIntervalSet, SortsAndMarksSorted) {
    TIntervalSetPtr set = IntervalSetOf({{5, 6, 1}, {1, 9, 1}, {3, 3, 0}, {1, 2, 1}});
    SortIntervalSet(set.get());
    EXPECT_TRUE(set->Sorted());
    ExpectSetRecords(set.get(), {{1, 2, 1}, {1, 9, 1}, {3, 3, 0}, {5, 6, 1}});
    SortIntervalSet(nullptr);
}

// A contained interval goes whichever argument holds it, and of two equal ones a single one stays.
// {1, 10} and {5, 15} overlap without containing each other, so both are kept instead of being
// joined into {1, 15}.
TEST(ValueIntervalSet, UnionDropsContainedAndEqualIntervals) {
    ExpectSetRecords(
        UnionIntervalSets(IntervalSetOf({{1, 10, 1}}), IntervalSetOf({{2, 5, 1}})).get(),
        {{1, 10, 1}});
    ExpectSetRecords(
        UnionIntervalSets(IntervalSetOf({{2, 5, 1}}), IntervalSetOf({{1, 10, 1}})).get(),
        {{1, 10, 1}});
    ExpectSetRecords(
        UnionIntervalSets(IntervalSetOf({{1, 10, 1}}), IntervalSetOf({{1, 10, 1}})).get(),
        {{1, 10, 1}});
    ExpectSetRecords(
        UnionIntervalSets(IntervalSetOf({{1, 10, 1}}), IntervalSetOf({{5, 15, 1}})).get(),
        {{1, 10, 1}, {5, 15, 1}});
    ExpectSetRecords(UnionIntervalSets(nullptr, IntervalSetOf({{3, 3, 0}})).get(), {{3, 3, 0}});
    EXPECT_EQ(UnionIntervalSets(nullptr, nullptr), nullptr);
}

// Makes single values 10 apart, so none contains another: SpacedSet(3, 5) holds 5, 15 and 25.
TIntervalSetPtr SpacedSet(int count, int start) {
    TIntervalSetPtr set = NewIntervalSet(0);
    for (int i = 0; i < count; ++i) {
        const TExtended low = start + 10 * i;
        set->Append(TInterval(low, low, 0));
    }
    return set;
}

TEST(ValueIntervalSet, UnionInsertsASmallSetIntoALargeOne) {
    TIntervalSetPtr nine = SpacedSet(9, 0);
    // Kept for an identity check, since nine is given away below. The union must return this same
    // object although it is passed second.
    const TValueIntervalSet* large = nine.get();
    TIntervalSetPtr result = UnionIntervalSets(SpacedSet(3, 5), std::move(nine));
    EXPECT_EQ(result.get(), large);
    ASSERT_EQ(result->Count(), 12u);
    EXPECT_TRUE(result->Sorted());
    // The joined order begins 0, 5, 10, 15, 20, 25, so the inserted 5 and 25 land at indexes 1 and
    // 5.
    EXPECT_EQ((*result)[1].Low, 5);
    EXPECT_EQ((*result)[5].Low, 25);
}

// With nine and six records neither input object is reused. The values 0 to 50 of the smaller set
// also occur in the larger one, so 9 of the 15 records remain.
TEST(ValueIntervalSet, UnionMergesTwoLargeSetsIntoANewOne) {
    TIntervalSetPtr nine = SpacedSet(9, 0);
    TIntervalSetPtr six = SpacedSet(6, 0);
    const TValueIntervalSet* first = nine.get();
    const TValueIntervalSet* second = six.get();
    TIntervalSetPtr result = UnionIntervalSets(std::move(nine), std::move(six));
    EXPECT_NE(result.get(), first);
    EXPECT_NE(result.get(), second);
    EXPECT_EQ(result->Count(), 9u);
    EXPECT_TRUE(result->Sorted());
}

TEST(ValueIntervalSet, CopiesAndFreesNestedSetsAtEveryDepth) {
    TIntervalSetPtr set = NewIntervalSet(1);
    (*set)[0] = TInterval(1, 2, 1);
    (*set)[0].Nested = NewIntervalSet(1);
    (*(*set)[0].Nested)[0] = TInterval(3, 4, 1);
    (*(*set)[0].Nested)[0].Nested = NewIntervalSet(1);
    (*(*(*set)[0].Nested)[0].Nested)[0] = TInterval(5, 6, 1);

    TIntervalSetPtr copy = CopyIntervalSet(set.get());
    TValueIntervalSet& deep = *(*(*copy)[0].Nested)[0].Nested;
    EXPECT_NE(&deep, (*(*set)[0].Nested)[0].Nested.get());
    // Writing to the deepest record of the copy must leave the original at 5, which would fail if
    // the copy shared a nested set at one of the levels.
    deep[0].Low = 50;
    EXPECT_EQ((*(*(*set)[0].Nested)[0].Nested)[0].Low, 5);
    EXPECT_TRUE(copy->Sorted());
    EXPECT_EQ(CopyIntervalSet(nullptr), nullptr);
    // Freeing is checked by the leak sanitizer when both sets go out of scope.
}

// Every value of every interval of the inputs is found in the union, which stays sorted. The
// sets are of 1 to 12 intervals, so both insertion and merging are walked.
TEST(ValueIntervalSet, RandomUnionsStaySortedAndKeepEveryValue) {
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> count(1, 12);
    std::uniform_int_distribution<int> low(0, 60);
    std::uniform_int_distribution<int> length(0, 6);
    std::uniform_int_distribution<int> step(1, 4);
    const auto randomSet = [&] {
        TIntervalSetPtr set = NewIntervalSet(0);
        for (int n = count(random); n > 0; --n) {
            const int s = step(random);
            const int l = low(random);
            // High is a whole number of steps above Low, so it lies on the interval's own grid:
            // low 7, step 3 and length 4 give {7, 19, 3}.
            set->Append(TInterval(l, l + s * length(random), s));
        }
        return set;
    };
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        TIntervalSetPtr a = randomSet();
        TIntervalSetPtr b = randomSet();
        // The records have to be copied out before the union takes a and b over.
        std::vector<TInterval> inputs = SetRecordsOf(a.get());
        for (const TInterval& r : SetRecordsOf(b.get())) {
            inputs.push_back(r);
        }
        const TIntervalSetPtr u = UnionIntervalSets(std::move(a), std::move(b));
        ASSERT_NE(u, nullptr);
        EXPECT_TRUE(u->Sorted());
        for (std::uint32_t i = 1; i < u->Count(); ++i) {
            EXPECT_LE(CompareIntervals((*u)[i - 1], (*u)[i]), 0);
        }
        for (const TInterval& r : inputs) {
            // Step is at least 1, so the loop ends, and small whole numbers add up exactly, so
            // High itself is visited too.
            for (TExtended v = r.Low; v <= r.High; v += r.Step) {
                bool found = false;
                for (std::uint32_t i = 0; i < u->Count() && !found; ++i) {
                    TInterval single(v, v, 0);
                    found = IntervalContains((*u)[i], single);
                }
                EXPECT_TRUE(found) << "value " << static_cast<double>(v);
            }
        }
    }
}

} // namespace
} // namespace ds
