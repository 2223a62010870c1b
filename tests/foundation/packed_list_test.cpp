/*
 * Checks lists packed into one string, where control characters mark the start, the end and the
 * borders between items. MakePackedList builds such a string from separated text, and the other
 * functions count, find and cut out items or locate the markers around a position. Item indexes
 * count from 0 but character positions from 1, which leaves 0 free to mean "not found". The helper
 * P lets the tests write the markers as visible characters.
 */
#include "foundation/packed_list.h"

#include <gtest/gtest.h>

#include <string>

namespace ds {
namespace {

// Readable packed lists in tests: "<" for code 1, "|" for code 3, ">" for code 2.
std::string P(std::string_view readable) {
    std::string s(readable);
    // One character replaces one character, so positions counted in the readable form also hold in
    // the packed text.
    for (char& c : s) {
        c = c == '<'   ? PackedListOpen
            : c == '>' ? PackedListClose
            : c == '|' ? PackedListSeparator
                       : c;
    }
    return s;
}

TEST(PackedList, MakesListsFromCommaTexts) {
    struct Row {
        const char* name;
        const char* text;
        bool removeBlanks;
        const char* expected;
    };
    // A pair of brackets around the text turns into the markers, but a lone "[" stays as the text
    // of an item.
    const Row rows[] = {
        {"empty", "", true, "<>"},
        {"blanks_around_items", "a , b ,c", true, "<a|b|c>"},
        {"brackets_become_markers", "[a,b,c]", true, "<a|b|c>"},
        {"blanks_kept", "a b,c", false, "<a b|c>"},
        {"only_blanks", " \t ", true, "<>"},
        {"single_bracket", "[", true, "<[>"},
        {"empty_items", ",", true, "<|>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MakePackedList(row.text, ',', row.removeBlanks), P(row.expected));
    }
    // An already packed text keeps its markers but still loses blanks and separators.
    EXPECT_EQ(MakePackedList(P("<a, b|c>"), ',', true), P("<a|b|c>"));
    // A blank separator never matches.
    EXPECT_EQ(MakePackedList("a b", ' ', false), P("<a b>"));
}

TEST(PackedList, CountsAndFindsItems) {
    const std::string list = MakePackedList("a , b ,c", ',', true);
    EXPECT_TRUE(IsPackedList(list));
    EXPECT_EQ(PackedItemCount(list), 3);
    EXPECT_EQ(PackedItemCount(P("<>")), 0);
    EXPECT_EQ(PackedItemCount("a,b"), 0);
    // One separator makes two items even when both are empty, while "<>" has none.
    EXPECT_EQ(PackedItemCount(P("<|>")), 2);
    EXPECT_EQ(IndexOfPackedItem(list, "b"), 1);
    EXPECT_EQ(IndexOfPackedItem(list, "B"), -1);
    EXPECT_EQ(IndexOfPackedItem(list, "c"), 2);
    EXPECT_EQ(IndexOfPackedItem("abc", "abc"), -1);
    // The separator right before the closing marker begins an empty second item, so an empty
    // string is found at index 1.
    EXPECT_EQ(IndexOfPackedItem(P("<a|>"), ""), 1);
    EXPECT_EQ(GetPackedItem(list, 0), "a");
    EXPECT_EQ(GetPackedItem(list, 2), "c");
    EXPECT_EQ(GetPackedItem(list, 5), "");
    EXPECT_EQ(GetPackedItem(list, -1), "");
    EXPECT_EQ(GetPackedItem("xyz", 0), "");

    int n = 1;
    // n goes in as an item index and comes out as a position: item 1, "bc", begins at 4, and the
    // result 6 is the marker that ends it. An index past the last item sets both to 0, as the
    // second call shows.
    EXPECT_EQ(LocatePackedItem(P("<a|bc>"), n), 6);
    EXPECT_EQ(n, 4);
    n = 3;
    EXPECT_EQ(LocatePackedItem(P("<a|bc>"), n), 0);
    EXPECT_EQ(n, 0);
}

TEST(PackedList, ItemBoundsFollowNesting) {
    // Positions: 1 "<", 2 "a", 3 "|", 4 "<", 5 "x", 6 "|", 7 "y", 8 ">", 9 "|", 10 "b", 11 ">".
    const std::string list = P("<a|<x|y>|b>");
    // The bounds are the positions of the markers around the item, not of its own first and last
    // characters: "a" at 2 lies between 1 and 3.
    EXPECT_EQ(PackedItemStart(list, 2), 1);
    EXPECT_EQ(PackedItemEnd(list, 2), 3);
    // Inside the nested list the innermost item counts; on its markers the outer item does.
    EXPECT_EQ(PackedItemStart(list, 7), 6);
    EXPECT_EQ(PackedItemEnd(list, 5), 6);
    // Position 8 is the closing marker of the nested list, so the item meant is the whole "<x|y>",
    // between the separators at 3 and 9.
    EXPECT_EQ(PackedItemStart(list, 8), 3);
    EXPECT_EQ(PackedItemEnd(list, 4), 9);
    EXPECT_EQ(PackedItemStart(list, 10), 9);
    EXPECT_EQ(PackedItemEnd(list, 10), 11);
    EXPECT_EQ(PackedItemEnd(list, 11), 11);
    // A position outside the text, a text without markers and an empty list have no item, hence 0.
    EXPECT_EQ(PackedItemStart(list, 12), 0);
    EXPECT_EQ(PackedItemEnd(list, 0), 0);
    EXPECT_EQ(PackedItemStart("abc", 2), 0);
    EXPECT_EQ(PackedItemEnd(P("<>"), 1), 0);
}

} // namespace
} // namespace ds
