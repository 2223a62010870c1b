/*
 * Exercises an index that files group numbers under sets of device features and answers searches
 * by feature set. Groups are added first, a search then gathers the matching ones, and they are
 * fetched one at a time until -1. The tests also pin the capacities, namely 20 feature sets, 50
 * groups in one set and 50 groups in one search, and the exception raised beyond each.
 */
#include "cpu/kind_index.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace ds {
namespace {

// Drains one search into a vector; StartKindSearch has to come first because it decides what
// NextKindGroup hands out.
std::vector<int> Search(TKindIndex& index, const TDeviceFeatureSet& kinds) {
    index.StartKindSearch(kinds);
    std::vector<int> groups;
    for (int g = index.NextKindGroup(); g != -1; g = index.NextKindGroup()) {
        groups.push_back(g);
    }
    return groups;
}

TEST(KindIndex, SearchFindsEntriesWithinTheQueryInEntryOrder) {
    TKindIndex index;
    index.AddKindGroup({FeatPORT, FeatBITS8}, 7);
    index.AddKindGroup({FeatPORT}, 3); // a subset: lands in the first entry
    index.AddKindGroup({FeatTIMER}, 2);
    index.AddKindGroup({FeatPORT, FeatBITS8}, 7); // recorded once
    EXPECT_EQ(Search(index, {FeatPORT, FeatBITS8}), (std::vector<int>{7, 3}));
    // Group 3 was added with FeatPORT alone but sits in the entry {FeatPORT, FeatBITS8}, which is
    // not within this narrower query, so nothing is found.
    EXPECT_EQ(Search(index, {FeatPORT}), std::vector<int>{});
    EXPECT_EQ(Search(index, {FeatPORT, FeatBITS8, FeatTIMER}), (std::vector<int>{7, 3, 2}));
    EXPECT_EQ(Search(index, {FeatTIMER}), std::vector<int>{2});
}

TEST(KindIndex, RefusesMoreThanItsEntriesAndPlaces) {
    TKindIndex index;
    // Sets of one different bit each are not subsets of one another, so each takes its own entry
    // and all 20 fill up.
    for (int bit = 0; bit < 20; ++bit) {
        index.AddKindGroup(TDeviceFeatureSet{bit}, static_cast<std::uint16_t>(bit + 1));
    }
    try {
        index.AddKindGroup({FeatREGISTER}, 30);
        FAIL() << "a 21st kind set was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Out of associative memory");
    }
    TKindIndex full;
    for (std::uint16_t g = 1; g <= 50; ++g) {
        full.AddKindGroup({FeatPORT}, g);
    }
    EXPECT_THROW(full.AddKindGroup({FeatPORT}, 51), std::runtime_error);
    // The entry is already full, yet 256 raises out_of_range: the number's range is judged before
    // the room.
    EXPECT_THROW(full.AddKindGroup({FeatPORT}, 256), std::out_of_range);
}

TEST(KindIndex, SearchBufferHoldsFiftyGroups) {
    TKindIndex index;
    for (std::uint16_t g = 1; g <= 50; ++g) {
        index.AddKindGroup({FeatPORT}, g);
    }
    index.AddKindGroup({FeatTIMER}, 51);
    EXPECT_EQ(Search(index, {FeatPORT}).size(), 50u);
    try {
        // The overflow appears here, not in NextKindGroup, because the groups are collected when
        // the search starts: 50 from one entry and 1 from the other.
        index.StartKindSearch({FeatPORT, FeatTIMER});
        FAIL() << "a 51st group was collected";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Out of associative memory buffer");
    }
}

// Places hold group numbers up to 255, so a group above 20 (the entry count) is answered too;
// otherwise interrupt and register groups of large databases would not be recognised.
TEST(KindIndex, IsGroupOfKindAnswersEveryGroupAPlaceCanHold) {
    TKindIndex index;
    index.AddKindGroup({FeatREGISTER}, 5);
    index.AddKindGroup({FeatREGISTER}, 21);
    index.AddKindGroup({FeatREGISTER}, 255);
    EXPECT_TRUE(index.IsGroupOfKind(5, {FeatREGISTER}));
    EXPECT_TRUE(index.IsGroupOfKind(21, {FeatREGISTER}));
    EXPECT_TRUE(index.IsGroupOfKind(255, {FeatREGISTER}));
    // 256 cut to eight bits would be 0, so neither number may match.
    EXPECT_FALSE(index.IsGroupOfKind(256, {FeatREGISTER}));
    EXPECT_FALSE(index.IsGroupOfKind(0, {FeatREGISTER}));
    EXPECT_FALSE(index.IsGroupOfKind(5, {FeatREGISTER, FeatPORT})); // exact kind set only
}

} // namespace
} // namespace ds
