/*
 * Exercises feature sets from keyword text to derived widths: table entries are checked against
 * both lookups, keyword lines are parsed into sets, and those sets go through subset, intersection
 * and difference operations. Difference texts and width functions are then checked on sets built
 * by hand. The tests share no state, so they can run in any order.
 */
#include "devices/device_feature_set.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace ds {
namespace {

TEST(DeviceFeatureSet, KeywordTableNamesEveryKeywordBitOnce) {
    const std::set<int> keywordless = {6,  8,  23,  30,  31,  32,  33,  34,  36,  37, 38,
                                       39, 50, 52,  53,  54,  55,  57,  58,  59,  60, 61,
                                       77, 86, 102, 104, 118, 119, 120, 121, 154, 168};
    std::set<int> named;
    for (const TFeatureKeyword& entry : DeviceFeatureKeywords()) {
        // insert reports false for a bit already present, so two keywords for the same bit fail
        // here. The next two checks hold the lookups to being inverses of each other.
        EXPECT_TRUE(named.insert(entry.bit).second) << entry.keyword;
        EXPECT_EQ(FindFeatureKeyword(entry.keyword), entry.bit) << entry.keyword;
        EXPECT_EQ(FeatureKeywordOf(entry.bit), entry.keyword);
    }
    // Both counts are 0 or 1, so unequal means exactly one set holds the bit. A bit that gains a
    // keyword has to leave the keywordless list: bit 6 now counts 0 in named and 1 in keywordless.
    for (int bit = 0; bit < DeviceFeatureBitCount; ++bit) {
        EXPECT_NE(named.count(bit), keywordless.count(bit)) << bit;
    }
}

TEST(DeviceFeatureSet, FindsKeywords) {
    struct Row {
        const char* name;
        const char* keyword;
        std::optional<int> bit;
    };
    const std::vector<Row> rows = {
        {"first", "ABUS", 64},
        {"last", "W_MODE", 18},
        {"one_letter", "R", 92},
        {"unknown", "BITS17", std::nullopt},
        {"lower_case", "timer", std::nullopt},
        {"none_is_no_entry", "NONE", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FindFeatureKeyword(row.keyword), row.bit);
    }
}

TEST(DeviceFeatureSet, ParsesKeywordLines) {
    EXPECT_EQ(ParseFeatureKeywords("port  r w"), (TDeviceFeatureSet{FeatPORT, FeatR, FeatW}));
    EXPECT_EQ(ParseFeatureKeywords("NONE"), TDeviceFeatureSet());
    // An unknown word after NONE does not spoil the line, while the same word without NONE makes
    // the whole result nullopt.
    EXPECT_EQ(ParseFeatureKeywords("PORT NONE NOSUCH"), TDeviceFeatureSet{FeatPORT});
    EXPECT_EQ(ParseFeatureKeywords(""), TDeviceFeatureSet());
    EXPECT_EQ(ParseFeatureKeywords("PORT NOSUCH"), std::nullopt);
}

TEST(DeviceFeatureSet, SetOperations) {
    const TDeviceFeatureSet a{FeatPORT, FeatR, 175};
    const TDeviceFeatureSet b{FeatPORT, FeatW};
    EXPECT_TRUE(TDeviceFeatureSet().IsSubsetOf(a));
    EXPECT_TRUE(TDeviceFeatureSet{FeatPORT}.IsSubsetOf(a));
    EXPECT_FALSE(b.IsSubsetOf(a));
    EXPECT_TRUE(a.Intersects(b));
    EXPECT_FALSE(TDeviceFeatureSet().Intersects(a));
    EXPECT_EQ(a - b, (TDeviceFeatureSet{FeatR, 175}));
    EXPECT_EQ(a * b, TDeviceFeatureSet{FeatPORT});
    // Bits fill the bytes from the lowest bit up: 175 = 21 * 8 + 7, so it is bit 7 of byte 21,
    // which is 0x80.
    EXPECT_EQ(a.Bytes()[21], 0x80);
    TDeviceFeatureSet c = a;
    c.Include(176); // outside the set: ignored
    EXPECT_EQ(c, a);
}

TEST(DeviceFeatureSet, DifferenceTexts) {
    const TDeviceFeatureSet mine{FeatPORT, FeatR, FeatPinMark, 170};
    const TDeviceFeatureSet other{FeatPORT, FeatW, FeatTIMER, 171};
    // FeatPinMark, 170 and 171 differ between the sets as well but give no text. Surplus features
    // are listed before lacking ones.
    EXPECT_EQ(FeatureDifferenceTexts(mine, other),
              (std::vector<std::string>{"Feature more: R", "Lacking feature: TIMER",
                                        "Lacking feature: W"}));
    EXPECT_TRUE(FeatureDifferenceTexts(mine, mine).empty());
}

TEST(DeviceFeatureSet, WidthsTakeTheFirstFeatureInTheirOrder) {
    struct Row {
        const char* name;
        TDeviceFeatureSet features;
        int bits;
        int counter;
    };
    // Rows pair neighbours in the order of choice, so swapping two steps of that order breaks a
    // row. The pin mark gives a width of 1 but a counter width of 0, and -1 stands for no width
    // found.
    const Row rows[] = {
        {"pin_mark_before_bits8", {FeatPinMark, FeatBITS8}, 1, 0},
        {"bits8_before_bits16", {FeatBITS8, FeatBITS16}, 8, 8},
        {"bits16_before_118", {FeatBITS16, FeatWidth24}, 16, 16},
        {"118_before_119", {FeatWidth24, FeatWidth32}, 24, 24},
        {"119_before_120", {FeatWidth32, FeatWidth48}, 32, 32},
        {"120_before_121", {FeatWidth48, FeatWidth64}, 48, 48},
        {"121_alone", {FeatWidth64}, 64, 64},
        {"other_width_keywords_count_not", {*FindFeatureKeyword("BITS12")}, -1, -1},
        {"none", {}, -1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GetFeatureBitWidth(row.features), row.bits);
        EXPECT_EQ(GetCounterWidth(row.features), row.counter);
    }
}

} // namespace
} // namespace ds
