/*
 * Checks how a chain of timing requirements is merged, joined and evaluated against a step value.
 * Specs written as plain numbers become heap elements that the chain owns and links through Next.
 * Normalize and Append reshape that chain, merging elements whose multiplier is fixed and keeping
 * those whose multiplier is free. Evaluation works on one element at a time: SelectElement has to
 * come first, then Evaluate writes a result, returns a code and records in the element whether it
 * was met, which AllSatisfied reads back.
 */
#include "devices/timing_requirements.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace ds {
namespace {

// The order is low, wanted, high, so a swapped pair still compiles but tests another interval.
// Leaving out the factors gives 1 and 1, a fixed multiplier; unequal factors make it free, which
// decides whether Normalize may merge the element.
struct ElementSpec {
    TExtended low;
    TExtended wanted;
    TExtended high;
    std::int64_t minFactor = 1;
    std::int64_t maxFactor = 1;
};

std::unique_ptr<TTimingElement> MakeElement(const ElementSpec& spec) {
    auto e = std::make_unique<TTimingElement>();
    e->Low = spec.low;
    e->Wanted = spec.wanted;
    e->High = spec.high;
    e->MinFactor = spec.minFactor;
    e->MaxFactor = spec.maxFactor;
    return e;
}

// The chain in the order given (the first spec first).
void Fill(TTimingRequirements& req, const std::vector<ElementSpec>& specs) {
    // PushFront puts each element before the earlier ones, so the specs are walked backwards to
    // end up in the order written.
    for (auto it = specs.rbegin(); it != specs.rend(); ++it) {
        req.PushFront(MakeElement(*it));
    }
}

TEST(TimingRequirements, NormalizeMergesFixedElements) {
    struct Row {
        const char* name;
        std::vector<ElementSpec> elements;
        bool ok;
        std::uint16_t count;
        ElementSpec first;
    };
    // A merge takes the larger low, the smaller high and the mean of the wanted values, or the
    // middle of the new range when that mean falls outside it. In the second row the mean of 11
    // and 29 is 20, below the new low of 25, so 27.5 is expected. With an empty range the merge
    // still happens and leaves low 20 above high 12, with 16 between them, and only the return
    // value tells of the failure.
    const Row rows[] = {
        {"overlapping", {{10, 20, 30}, {15, 35, 40}}, true, 1, {15, 27.5L, 30}},
        {"wanted_outside_takes_middle", {{10, 11, 30}, {25, 29, 40}}, true, 1, {25, 27.5L, 30}},
        {"empty_range", {{10, 11, 12}, {20, 25, 30}}, false, 1, {20, 16, 12}},
        // Different fixed multipliers are brought to 1 first: r's bounds are doubled.
        {"factor_one_and_two", {{10, 20, 30}, {6, 9, 12, 2, 2}}, true, 1, {12, 19, 24}},
        {"free_factor_skipped",
         {{1, 5, 100, 1, 9}, {10, 20, 30}, {1, 5, 100, 1, 9}, {15, 35, 40}},
         true,
         3,
         {1, 5, 100, 1, 9}},
        {"single_element", {{10, 20, 30}}, true, 1, {10, 20, 30}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTimingRequirements req;
        Fill(req, row.elements);
        EXPECT_EQ(req.Normalize(), row.ok);
        EXPECT_EQ(req.Count(), row.count);
        // Only the first element's bounds and wanted value are compared. In the row with free
        // factors that element is one left alone, so the merge of the two fixed ones shows just in
        // the count, 3 instead of 4.
        const TTimingElement& first = *req.First();
        EXPECT_EQ(first.Low, row.first.low);
        EXPECT_EQ(first.Wanted, row.first.wanted);
        EXPECT_EQ(first.High, row.first.high);
    }
}

TEST(TimingRequirements, NormalizeMergesLimitsAndRequiredInputs) {
    TTimingRequirements req;
    Fill(req, {{10, 20, 30}, {10, 20, 30}, {10, 20, 30}});
    // The three intervals are equal, so only the input conditions can differ. The smaller limit,
    // 5, has to win over 8, and the required input has to reach the merged element from the last
    // one.
    TTimingElement* e = req.First();
    e->HasInputLimit = true;
    e->InputLimit = 8;
    e->Next->HasInputLimit = true;
    e->Next->InputLimit = 5;
    e->Next->Next->HasRequiredInput = true;
    e->Next->Next->RequiredInput = 3;
    ASSERT_TRUE(req.Normalize());
    EXPECT_EQ(req.Count(), 1);
    EXPECT_EQ(req.First()->InputLimit, 5);
    EXPECT_TRUE(req.First()->HasRequiredInput);
    EXPECT_EQ(req.First()->RequiredInput, 3);

    TTimingRequirements conflict;
    Fill(conflict, {{10, 20, 30}, {10, 20, 30}});
    // Two different required inputs cannot both hold, so the merge fails although the intervals
    // agree.
    conflict.First()->HasRequiredInput = true;
    conflict.First()->RequiredInput = 1;
    conflict.First()->Next->HasRequiredInput = true;
    conflict.First()->Next->RequiredInput = 2;
    EXPECT_FALSE(conflict.Normalize());
}

TEST(TimingRequirements, SingleStepMergesEqualFixedNeighbours) {
    TTimingRequirements req;
    Fill(req, {{10, 20, 30}, {15, 35, 40}, {1, 5, 100, 1, 9}});
    // The flag applies to one call: Normalize clears it. The two fixed elements become one and the
    // free one stays, which leaves 2.
    req.SingleStep = true;
    EXPECT_TRUE(req.Normalize());
    EXPECT_FALSE(req.SingleStep);
    EXPECT_EQ(req.Count(), 2);
    EXPECT_EQ(req.First()->Wanted, 27.5L);
}

TEST(TimingRequirements, AppendChainsAndCountsSuccessors) {
    TTimingRequirements a;
    Fill(a, {{1, 5, 100, 1, 9}, {1, 6, 100, 1, 9}});
    TTimingRequirements b;
    Fill(b, {{1, 7, 100, 1, 9}});
    // Successors counts the elements that follow, so the last has 0 and joining a chain raises it
    // in every element already there.
    EXPECT_EQ(a.First()->Successors, 1);
    ASSERT_TRUE(a.Append(b));
    EXPECT_TRUE(a.Combined);
    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(a.First()->Successors, 2);
    EXPECT_EQ(a.First()->Next->Successors, 1);
    EXPECT_EQ(a.First()->Next->Next->Wanted, 7);
    // Append moves the elements over, which leaves the source empty.
    EXPECT_EQ(b.Count(), 0);
    EXPECT_EQ(b.First(), nullptr);

    TTimingRequirements empty1;
    TTimingRequirements empty2;
    EXPECT_TRUE(empty1.Append(empty2));
    EXPECT_EQ(empty1.Count(), 0);
    EXPECT_EQ(empty1.First(), nullptr);
    EXPECT_EQ(empty2.Count(), 0);

    // The intervals 10 to 12 and 20 to 30 share no value, so the joined chain cannot be normalized
    // and Append reports it.
    TTimingRequirements broken;
    Fill(broken, {{10, 11, 12}, {20, 25, 30}});
    TTimingRequirements other;
    Fill(other, {{1, 2, 3}});
    EXPECT_FALSE(other.Append(broken));
}

TEST(TimingRequirements, EvaluatesAStepValue) {
    struct Row {
        const char* name;
        ElementSpec element;
        TExtended a;
        TExtended b;
        int answer;
        std::int64_t result;
    };
    // The step b is multiplied by a factor within the element's range, and the product is rounded
    // before it is compared. For 2.75 and a step of 0.8, factor 3 gives 2.4, rounded to 2, and
    // factor 4 gives 3.2, rounded to 3, which is nearer. Answers -1, 0 and 1 mean an admissible
    // result below, at or above the wanted value; -2 and 2 mean outside the bounds. In the last
    // row the quotient of 1e40 is held to the largest factor, whose product rounds to 922337204.
    const Row rows[] = {
        {"nearest_multiple_below", {80, 100, 120, 2, 5}, 0, 30, -1, 90},
        {"next_multiple_nearer", {0, 2.75L, 10, 1, 9}, 0, 0.8L, 1, 3},
        {"exact", {0, 90, 120, 2, 5}, 0, 30, 0, 90},
        {"fixed_factor", {0, 50, 200, 4, 4}, 0, 30, 1, 120},
        {"clamped_to_min_factor", {0, 10, 200, 3, 5}, 0, 30, 1, 90},
        {"clamped_to_max_factor", {0, 1000, 2000, 3, 5}, 0, 30, -1, 150},
        {"below_low", {130, 140, 150, 2, 4}, 0, 30, -2, -1},
        {"above_high", {0, 10, 50, 3, 3}, 0, 30, 2, -1},
        // A step of 0 or below used to be divided by; it now ends the caller's search.
        {"zero_step", {0, 10, 50, 1, 9}, 0, 0, -100, -1},
        {"negative_step", {0, 10, 50, 1, 9}, 0, -3, -100, -1},
        // Results beyond the 64-bit range are beyond every bound instead of undefined.
        {"fixed_beyond_int64", {0, 1, 1e30L, 1000, 1000}, 0, 1e20L, 2, -1},
        {"max_factor_beyond_int64",
         {0, 1e30L, 1e30L, 1, std::numeric_limits<std::int64_t>::max()},
         0,
         1e10L,
         2,
         -1},
        {"tiny_step_huge_quotient",
         {0, 1e30L, 1e30L, 1, std::numeric_limits<std::int64_t>::max()},
         0,
         1e-10L,
         -1,
         922337204},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTimingRequirements req;
        Fill(req, {row.element});
        ASSERT_TRUE(req.SelectElement(0));
        // Starts at a value no row expects, so a failure that left the result unwritten would
        // show.
        std::int64_t result = 7;
        EXPECT_EQ(req.Evaluate(result, row.a, row.b), row.answer);
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(req.First()->Satisfied, row.answer >= -1 && row.answer <= 1);
    }
}

TEST(TimingRequirements, EvaluateChecksInputsFirst) {
    TTimingRequirements req;
    Fill(req, {{0, 90, 120, 2, 5}});
    std::int64_t result = 7;
    EXPECT_EQ(req.Evaluate(result, 0, 30), EvalNoElement);
    EXPECT_EQ(result, -1);
    ASSERT_TRUE(req.SelectElement(0));
    // The required input is compared with the second argument and the limit with the step: 5 is
    // refused for not being 4, then a step of 30 for exceeding 20. A step of 18 passes and reaches
    // 90 with factor 5.
    req.First()->HasRequiredInput = true;
    req.First()->RequiredInput = 4;
    EXPECT_EQ(req.Evaluate(result, 5, 30), EvalRequiredInput);
    req.First()->HasInputLimit = true;
    req.First()->InputLimit = 20;
    EXPECT_EQ(req.Evaluate(result, 4, 30), EvalInputLimit);
    EXPECT_EQ(req.Evaluate(result, 4, 18), 0);
    EXPECT_EQ(result, 90);
}

TEST(TimingRequirements, SelectsAndTracksSatisfiedElements) {
    TTimingRequirements req;
    // An empty chain has nothing left to meet.
    EXPECT_TRUE(req.AllSatisfied());
    Fill(req, {{0, 30, 100, 1, 9}, {0, 60, 100, 1, 9}});
    // Positions count from 0, so 2 is past the end of two elements; with none selected the wanted
    // value reads as 0.
    EXPECT_FALSE(req.SelectElement(2));
    EXPECT_EQ(req.GetWanted(), 0);
    std::int64_t result = 0;
    // Evaluate marks only the selected element, so both need a turn before AllSatisfied can hold.
    for (int n = 0; n < 2; ++n) {
        ASSERT_TRUE(req.SelectElement(n));
        EXPECT_EQ(req.Evaluate(result, 0, 30), 0);
    }
    EXPECT_EQ(req.GetWanted(), 60);
    EXPECT_TRUE(req.AllSatisfied());
    req.ClearSatisfied();
    EXPECT_FALSE(req.AllSatisfied());
}

TEST(TimingRequirements, HoldsAndFreesTheLongestChain) {
    TTimingRequirements req;
    // 65535 is the most elements a chain accepts. Since each element owns the next, releasing them
    // by plain nested destruction would go one call deeper per element, so leaving the test
    // exercises that as well.
    for (int i = 0; i < 65535; ++i) {
        req.PushFront(std::make_unique<TTimingElement>());
    }
    EXPECT_EQ(req.Count(), 65535);
    EXPECT_EQ(req.First()->Successors, 65534);
    EXPECT_THROW(req.PushFront(std::make_unique<TTimingElement>()), std::runtime_error);
    TTimingRequirements one;
    one.PushFront(std::make_unique<TTimingElement>());
    one.First()->MinFactor = 1;
    one.First()->MaxFactor = 2;
    // Free multipliers are never merged, so the chains cannot shrink below the limit.
    for (TTimingElement* e = req.First(); e != nullptr; e = e->Next.get()) {
        e->MaxFactor = 2;
    }
    EXPECT_THROW((void)req.Append(one), std::runtime_error);
}

} // namespace
} // namespace ds
