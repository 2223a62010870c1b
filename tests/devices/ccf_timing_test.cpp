/*
 * Takes a TCCFDevice on the counter of a TTimingRig through both directions of the timing
 * calculation. GetTimingRequirements turns the request into a chain of elements, and
 * IntersectElementRanges reduces such a chain to one range. EvaluateTiming goes the other way,
 * from given clock figures to the set of values the channel can reach. A channel is added to the
 * counter and prepared with its part and features before it is evaluated.
 */
#include "devices/ccf_device.h"

#include "devices/timing_requirements.h"
#include "devices/timing_test_support.h"
#include "devices/value_interval_set.h"

#include <gtest/gtest.h>

#include <vector>

namespace ds {
namespace {

using test::TTimingRig;

TEST(CCFTiming, RequirementsOfTheRequest) {
    TTimingRig rig;
    TCCFDevice ch;
    rig.counter.AddCompareChannel(&ch);
    // A free channel answers an empty request.
    auto free = ch.GetTimingRequirements(nullptr);
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(free->Count(), 0);
    rig.Prepare(ch, CcfComparePart, {FeatTIMER, FeatBITS8}, 1);
    TTimingRig::Require(ch, 3, {{100, 90, 110}, {200, 190, 210}, {300, 290, 310}});
    ch.Request.Resolution = 4;
    const std::vector<TPrescalerRange> ranges = {{2, 8}};
    auto req = ch.GetTimingRequirements(&ranges);
    ASSERT_NE(req, nullptr);
    ASSERT_EQ(req->Count(), 3);
    EXPECT_TRUE(req->SingleStep);
    // The chain runs from the last requirement to the first, divided by the range base.
    const TTimingElement* first = req->First();
    // 300 / 2 = 150, with the elements for 200 and 100 behind it. Resolution is scaled the same
    // way, 4 / 2 = 2, and 256 is the number of counts eight bits allow.
    EXPECT_EQ(first->Wanted, 150);
    EXPECT_EQ(first->Successors, 2);
    EXPECT_TRUE(first->HasInputLimit);
    EXPECT_EQ(first->InputLimit, 2);
    EXPECT_EQ(first->MaxFactor, 256);
    // A required prescaler other than the caller's base cannot be met.
    ch.Request.RequiredPrescaler = 4;
    EXPECT_EQ(ch.GetTimingRequirements(&ranges), nullptr);
    // ... but only an element built is held to it: a compare part with nothing to meet asks
    // nothing, while a capture part always builds its element.
    TTimingRig::Require(ch, 2, {});
    auto none = ch.GetTimingRequirements(&ranges);
    // Null and an empty list are different answers: null means the request cannot be met, Count 0
    // that nothing is asked. RequiredPrescaler is still 4 here and conflicts with base 2 again as
    // soon as the capture part is added.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->Count(), 0);
    ch.RequestedParts = CcfComparePart | CcfCapturePart;
    EXPECT_EQ(ch.GetTimingRequirements(&ranges), nullptr);
}

TEST(CCFTiming, IntersectsElementRanges) {
    TTimingRequirements req;
    auto fixed = std::make_unique<TTimingElement>();
    fixed->Low = 100;
    fixed->High = 200;
    fixed->MinFactor = fixed->MaxFactor = 2;
    auto free = std::make_unique<TTimingElement>();
    free->Low = 300;
    free->High = 360;
    free->MinFactor = 1;
    free->MaxFactor = 4;
    free->HasInputLimit = true;
    free->InputLimit = 70;
    req.PushFront(std::move(fixed));
    req.PushFront(std::move(free));
    long double lo = 0;
    long double hi = 0;
    long double limit = 0;
    ASSERT_TRUE(IntersectElementRanges(req, lo, hi, limit));
    // The lower bound is 360 / 4 = 90, the High of the free element over its largest factor, and
    // not 300 / 4 = 75. The upper bound is 200 / 2 = 100 from the fixed element.
    EXPECT_EQ(lo, 90);
    EXPECT_EQ(hi, 100);
    EXPECT_EQ(limit, 70);
    TTimingRequirements empty;
    lo = 5;
    EXPECT_TRUE(IntersectElementRanges(empty, lo, hi, limit));
    // Without elements the caller's lower bound stays as passed in, but the limit is still
    // written: the 70 left from the call above becomes -1, the answer for no limit.
    EXPECT_EQ(lo, 5);
    EXPECT_EQ(limit, -1);
}

TEST(CCFTiming, ValueSets) {
    struct Row {
        const char* name;
        std::uint8_t part;
        TDeviceFeatureSet features;
        std::int64_t maxCountArg;
        std::vector<TInterval> expected;
    };
    std::vector<Row> rows;
    rows.push_back({"compare_range", CcfComparePart, {FeatTIMER, FeatBITS8}, 0, {}});
    // Counts 1 to 256 at a factor of 3 give 3 to 768 in steps of 3. The capture row below has just
    // the full range, 256 * 3, as a single value with step 0.
    rows.back().expected.emplace_back(3, 768, 3);
    rows.push_back({"capture_full_range", CcfCapturePart, {FeatT_CAP, FeatBITS8}, 0, {}});
    rows.back().expected.emplace_back(768, 768, 0);
    rows.push_back({"without_width", CcfComparePart, {FeatTIMER}, 0, {}});
    rows.back().expected.emplace_back(3, 3, 0);
    rows.push_back({"free_run_overruns_inside", CcfFreeRunPart, {FeatT_FREE, FeatBITS8}, 40, {}});
    // The last argument, 40, lies between the two overrun limits added in the loop. Counts 10 to
    // 20 fit below it and become 30 to 60, while 50 does not and adds no interval.
    rows.back().expected.emplace_back(30, 60, 3);
    // An empty expected list stands for a null set: this combination of features gives no answer
    // at all, which is not the same as a set without intervals.
    rows.push_back({"ch16_with_bits16", CcfComparePart, {FeatTIMER, FeatBITS16, FeatCH16}, 0, {}});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTimingRig rig;
        TCCFDevice ch;
        rig.counter.AddCompareChannel(&ch);
        rig.Prepare(ch, row.part, row.features, 2);
        // Each row gets the same two limits, yet only the free-run row shows them in its result.
        // The compare and capture rows prove that they leave the other parts alone.
        ASSERT_TRUE(ch.AddOverrunLimit({10, 20}));
        ASSERT_TRUE(ch.AddOverrunLimit({50, 50}));
        auto set = ch.EvaluateTiming(&rig.counter, 4, 2, 1e6, 3, 1, row.maxCountArg);
        if (row.expected.empty()) {
            EXPECT_EQ(set, nullptr);
            continue;
        }
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->Count(), row.expected.size());
        for (std::uint32_t i = 0; i < set->Count(); ++i) {
            EXPECT_EQ((*set)[i].Low, row.expected[i].Low);
            EXPECT_EQ((*set)[i].High, row.expected[i].High);
            EXPECT_EQ((*set)[i].Step, row.expected[i].Step);
        }
    }
}

TEST(CCFTiming, CompareMaskLimitsTheCount) {
    struct Row {
        const char* name;
        TDeviceFeatureSet features;
        std::int64_t mask;
        long double high;
    };
    const std::vector<Row> rows = {
        {"ten_bit_mask", {FeatTIMER, FeatBITS16}, 0x3FF, 1024},
        // A mask of 63 set bits allows every count; 2^63 is never formed.
        {"full_mask_64_bit_channel",
         {FeatTIMER, FeatWidth64},
         0x7FFFFFFFFFFFFFFF,
         9223372036854775806.0L},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTimingRig rig;
        TCCFDevice ch;
        rig.counter.AddCompareChannel(&ch);
        rig.Prepare(ch, CcfComparePart, row.features, 1);
        ch.CompareRegister = MakeDeviceRegister(0x10, "OCR", row.mask);
        auto set = ch.EvaluateTiming(&rig.counter, 4, 1, 1e6, 1, 1, 0);
        ASSERT_NE(set, nullptr);
        // The highest count is one more than the mask, 3FFH + 1 = 1024, although 16 bits would
        // allow 65536. The second row compares exactly with 2^63 - 2, a value that needs a long
        // double of at least 63 bits of precision; a double would round it to 2^63.
        EXPECT_EQ((*set)[0].High, row.high);
    }
}

} // namespace
} // namespace ds
