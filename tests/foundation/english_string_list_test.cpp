/*
 * Checks a string list whose order depends on a compare mode: ignoring case, by case, by leading
 * number, or by a user callback. The mode decides not just sorting but also what counts as equal,
 * and so which entries Find, IndexOf, EqualRange and the duplicate rule treat as the same. A
 * sorted list places entries as they are added, while an unsorted one keeps the order of adding.
 * Further cases cover objects carried with the strings, copies, and the notifications sent around
 * changes.
 */
#include "foundation/english_string_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

using TTexts = std::vector<std::string>;

// The duplicate rule and the sorted state are set before the entries go in, so the rule applies to
// them as they arrive. With the default rule, an entry equal to an earlier one is dropped.
TEnglishStringList SortedList(T_ESL_Mode mode, const TTexts& entries,
                              TDuplicates duplicates = TDuplicates::dupIgnore) {
    TEnglishStringList list(mode);
    list.SetDuplicates(duplicates);
    list.SetSorted(true);
    list.AddStrings(entries);
    return list;
}

TEST(EnglishStringList, ComparesByMode) {
    struct Row {
        const char* name;
        T_ESL_Mode mode;
        const char* a;
        const char* b;
        int expected;
    };
    // Results are exactly -1, 0 or 1. In the accented row the bytes are 233 and 201, left
    // unfolded, so the first is greater. By number, 9 comes before 10 although the text "9"
    // follows "10", and reading stops at the first character that cannot belong to a number: "-5"
    // stops at once and counts as 0, and so equals "0".
    const Row rows[] = {
        {"ignore_case_equal", T_ESL_Mode::eslCASE_IGNORE, "abc", "ABC", 0},
        {"ignore_case_order", T_ESL_Mode::eslCASE_IGNORE, "abc", "ABD", -1},
        {"accented_not_folded", T_ESL_Mode::eslCASE_IGNORE, "\xE9", "\xC9", 1},
        {"user_mode_ignores_case", T_ESL_Mode::eslUSER, "Port", "PORT", 0},
        {"sensitive_upper_first", T_ESL_Mode::eslCASE_SENSITIVE, "B", "a", -1},
        {"sensitive_differs", T_ESL_Mode::eslCASE_SENSITIVE, "abc", "ABC", 1},
        {"numbers_by_value", T_ESL_Mode::eslNUMBERS, "9 MHz", "10 MHz", -1},
        {"numbers_trailing_zero", T_ESL_Mode::eslNUMBERS, "1.5V", "1.50V", 0},
        {"numbers_sign_ends_run", T_ESL_Mode::eslNUMBERS, "-5", "0", 0},
        {"numbers_unit_ignored", T_ESL_Mode::eslNUMBERS, "10 kHz", "10 MHz", 0},
        {"numbers_no_number", T_ESL_Mode::eslNUMBERS, "abc", "xyz", 0},
        {"numbers_single_point", T_ESL_Mode::eslNUMBERS, ".x", "0", 0},
        {"numbers_leading_point", T_ESL_Mode::eslNUMBERS, ".5", "0.4", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TEnglishStringList list(row.mode);
        EXPECT_EQ(list.CompareStrings(row.a, row.b), row.expected);
    }
}

TEST(EnglishStringList, NumericModeRefusesTwoPoints) {
    const TEnglishStringList list(T_ESL_Mode::eslNUMBERS);
    // A try block instead of EXPECT_THROW, because the message text is checked too.
    try {
        (void)list.CompareStrings("1.2.3", "1");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Incorrect number format");
    }
    TEnglishStringList sorted(T_ESL_Mode::eslNUMBERS);
    // The entry "1" gives the second Add something to compare with. The error comes out of that
    // comparison before the list grows, so the count stays 1.
    sorted.SetSorted(true);
    (void)sorted.Add("1");
    EXPECT_THROW((void)sorted.Add("1.2.3 V"), std::runtime_error);
    EXPECT_EQ(sorted.Count(), 1);
}

TEST(EnglishStringList, ModeOutsideTheEnumerationIsRefused) {
    // Construction accepts the bad mode; the error comes with the first comparison.
    const TEnglishStringList list(static_cast<T_ESL_Mode>(7));
    EXPECT_THROW((void)list.CompareStrings("a", "b"), std::runtime_error);
}

TEST(EnglishStringList, SortsNumericEntriesByValue) {
    const auto list =
        SortedList(T_ESL_Mode::eslNUMBERS, {"100 Hz", "9 MHz", "10 MHz", "0.5 s", "2"},
                   TDuplicates::dupAccept);
    EXPECT_EQ(list.Lines(), (TTexts{"0.5 s", "2", "9 MHz", "10 MHz", "100 Hz"}));
}

TEST(EnglishStringList, FindsFirstOfAcceptedDuplicates) {
    const auto list =
        SortedList(T_ESL_Mode::eslCASE_IGNORE, {"b", "a", "B", "c", "b"}, TDuplicates::dupAccept);
    ASSERT_EQ(list.Count(), 5);
    int index = -1;
    EXPECT_TRUE(list.Find("b", index));
    // The sorted order is a, b, B, b, c, so the run of equal entries starts at 1.
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.Find("bb", index));
    // On a miss in a sorted list the index is where the text would be inserted: "bb" goes after
    // the three b entries, at 4.
    EXPECT_EQ(index, 4);
    EXPECT_EQ(list.IndexOf("C"), 4);
    EXPECT_EQ(list.IndexOf("d"), -1);
}

// The run of equal entries, however many: for accepted duplicates, in a list sorted after equal
// entries were added under another rule, and unsorted from the entry Find finds.
TEST(EnglishStringList, EqualRangeIsTheWholeRunOfEqualEntries) {
    // Forty b entries between "a" and "c" give 42 in all: "a" at 0, the run at 1 to 40, "c" at 41.
    // The expected ranges exclude their end, hence {1, 41}.
    TTexts many{"a", "c"};
    for (int i = 0; i < 40; ++i) {
        many.push_back(i % 2 == 0 ? "b" : "B");
    }
    const auto accepted = SortedList(T_ESL_Mode::eslCASE_IGNORE, many, TDuplicates::dupAccept);
    // Filled while unsorted, so the duplicate rule has dropped nothing, and sorting afterwards
    // keeps the equal entries.
    TEnglishStringList sortedLater(T_ESL_Mode::eslCASE_IGNORE);
    sortedLater.AddStrings(many);
    sortedLater.SetSorted(true);
    // Entries equal to "b" stand at 0, 2 and 3. Find lands on 3 and "c" follows, so the range is
    // {3, 4}. A miss gives {-1, -1} here, not an empty range at an insertion point.
    TEnglishStringList unsorted;
    unsorted.AddStrings({"b", "a", "B", "b", "c"});
    const struct {
        const char* name;
        const TEnglishStringList& list;
        const char* text;
        std::pair<int, int> expected;
    } rows[] = {
        {"accepted", accepted, "b", {1, 41}},
        {"accepted, none", accepted, "bb", {41, 41}},
        {"sorted later", sortedLater, "B", {1, 41}},
        {"sorted later, last", sortedLater, "c", {41, 42}},
        {"unsorted", unsorted, "b", {3, 4}},
        {"unsorted, none", unsorted, "d", {-1, -1}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.list.EqualRange(row.text), row.expected) << row.name;
    }
}

TEST(EnglishStringList, SortedListAppliesDuplicateRules) {
    auto ignoring = SortedList(T_ESL_Mode::eslCASE_IGNORE, {"Port", "Alpha"});
    // Add returns the index of the entry already there: Alpha is 0 and Port is 1.
    EXPECT_EQ(ignoring.Add("PORT"), 1);
    EXPECT_EQ(ignoring.Count(), 2);
    auto refusing = SortedList(T_ESL_Mode::eslCASE_IGNORE, {"Port"}, TDuplicates::dupError);
    EXPECT_THROW((void)refusing.Add("port"), std::runtime_error);
    // "x" is no duplicate and 0 is a valid index; the call is refused because a caller may not
    // choose positions in a sorted list.
    EXPECT_THROW(refusing.Insert(0, "x"), std::runtime_error);
    EXPECT_THROW(refusing.SetString(0, "x"), std::runtime_error);
}

TEST(EnglishStringList, UnsortedFindMatchesPrefixes) {
    TEnglishStringList list;
    list.AddStrings({"ab", "abc", "b"});
    int index = 5;
    // No entry equals "a", so the result is false, yet the index still reports 0, where "ab"
    // begins with it. Callers must test the result before trusting the index.
    EXPECT_FALSE(list.Find("a", index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(list.Find("ABC", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.Find("x", index));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(list.IndexOf("B"), 2);
}

TEST(EnglishStringList, ChangingModeResortsSortedList) {
    auto list =
        SortedList(T_ESL_Mode::eslCASE_IGNORE, {"b", "A", "a", "C"}, TDuplicates::dupAccept);
    int changes = 0;
    // Attached after filling, so the count starts with the mode change.
    list.SetOnChange([&changes](TEnglishStringList&) { ++changes; });
    list.SetCompareMode(T_ESL_Mode::eslCASE_SENSITIVE);
    // By byte value capitals come before small letters, so "C" now precedes "a".
    EXPECT_EQ(list.Lines(), (TTexts{"A", "C", "a", "b"}));
    EXPECT_EQ(changes, 1);
    list.SetCompareMode(T_ESL_Mode::eslCASE_SENSITIVE);
    EXPECT_EQ(changes, 1);
    // Sort on a sorted list changes nothing and tells nobody.
    list.Sort();
    EXPECT_EQ(changes, 1);
}

TEST(EnglishStringList, UserModeSortsThroughCallbackOnly) {
    TEnglishStringList list(T_ESL_Mode::eslUSER);
    list.AddStrings({"bb", "a", "ccc", "dddd", "e"});
    // Longest first; the callback gets the indexes of the entry and of the pivot.
    list.SetOnCompare([](TEnglishStringList& l, int i, int j) {
        // A negative result puts entry i first: "dddd" against "a" gives 1 - 4 = -3. "a" and "e"
        // tie, so their order is left unchecked below.
        return static_cast<int>(l[j].size()) - static_cast<int>(l[i].size());
    });
    list.Sort();
    EXPECT_EQ(list[0], "dddd");
    EXPECT_EQ(list[1], "ccc");
    EXPECT_EQ(list[2], "bb");
    // Searching ignores the callback: it compares ignoring case.
    EXPECT_EQ(list.IndexOf("CCC"), 1);

    TEnglishStringList plain(T_ESL_Mode::eslUSER);
    plain.AddStrings({"b", "A", "c"});
    plain.SetSorted(true);
    EXPECT_EQ(plain.Lines(), (TTexts{"A", "b", "c"}));
}

TEST(EnglishStringList, ContradictoryCallbackStaysInsideTheList) {
    TEnglishStringList list(T_ESL_Mode::eslUSER);
    for (int i = 0; i < 50; ++i) {
        (void)list.Add(std::to_string(i));
    }
    // This claims that any entry precedes any other, itself included. A sort that trusts the
    // callback to stop its scans could run past the ends of the list. No order is right here, so
    // just the count is checked.
    list.SetOnCompare([](TEnglishStringList&, int, int) { return -1; });
    list.Sort();
    EXPECT_EQ(list.Count(), 50);
}

TEST(EnglishStringList, FindsNameValueEntries) {
    const auto list = SortedList(T_ESL_Mode::eslCASE_IGNORE, {"Port=5", "Alpha=1"});
    EXPECT_EQ(list.FindName("Port"), 1);
    EXPECT_EQ(list.FindName("port"), 1);
    // "Portal=1" begins with the name but has no equals sign right after it, so it is no match.
    EXPECT_EQ(SortedList(T_ESL_Mode::eslCASE_IGNORE, {"Portal=1"}).FindName("Port"), -1);
    EXPECT_EQ(SortedList(T_ESL_Mode::eslCASE_IGNORE, {"Zed=1"}).FindName("Port"), -1);
}

TEST(EnglishStringList, KeepsObjectsWithTheirStrings) {
    int one = 1;
    int two = 2;
    TEnglishStringList list;
    (void)list.AddObject("b", &two);
    (void)list.AddObject("a", &one);
    list.SetSorted(true);
    // Sorting moved "a" to the front, and its object must move with it.
    EXPECT_EQ(list.ObjectAs<int>(0), &one);
    EXPECT_EQ(list.IndexOfObject(&two), 1);
    list.Delete(0);
    EXPECT_EQ(list[0], "b");
    EXPECT_THROW((void)list[1], std::runtime_error);
    EXPECT_THROW(list.Delete(-1), std::runtime_error);
}

// Entries inserted and deleted in the middle of a long sorted list keep their texts (short ones
// and ones too long to stand inside a string) and objects; a copy and an assigned list own
// theirs, untouched by what the first list does next.
TEST(EnglishStringList, EntriesMovedByInsertsAndDeletesKeepTextsAndCopiesOwnTheirs) {
    // Sized once, so the addresses stay valid and can serve as identities. Texts repeat every 50
    // entries, four times each, and could not tell entries apart.
    std::vector<int> objects(200);
    TEnglishStringList list;
    list.SetDuplicates(TDuplicates::dupAccept);
    list.SetSorted(true);
    const auto text = [](int i) {
        return (i % 2 == 0 ? "Bean" : "A_rather_long_name_of_bean_") + std::to_string(i % 50);
    };
    for (int i = 0; i < 200; ++i) {
        (void)list.AddObject(text(i), &objects[static_cast<std::size_t>(i)]);
    }
    // Removes the multiples of 3 from 0 to 198, which is 67 entries, leaving 133.
    for (int i = 0; i < 200; i += 3) {
        list.Delete(list.IndexOfObject(&objects[static_cast<std::size_t>(i)]));
    }
    TEnglishStringList copy(list);
    TEnglishStringList assigned;
    (void)assigned.Add("gone");
    // The target already holds an entry, so assignment has to replace the old contents, not add to
    // them.
    assigned = list;
    const TTexts before = list.Lines();
    ASSERT_EQ(before.size(), 133U);
    EXPECT_TRUE(std::is_sorted(before.begin(), before.end(), [&list](const auto& a, const auto& b) {
        return list.CompareStrings(a, b) < 0;
    }));
    for (int i = 0; i < 200; ++i) {
        const int at = list.IndexOfObject(&objects[static_cast<std::size_t>(i)]);
        EXPECT_EQ(at < 0, i % 3 == 0) << i;
        if (at >= 0) {
            EXPECT_EQ(list[at], text(i)) << i;
        }
    }
    // Emptying the source shows whether the copies still depend on its storage.
    list.Clear();
    EXPECT_EQ(copy.Lines(), before);
    EXPECT_EQ(assigned.Lines(), before);
    EXPECT_EQ(copy.Objects(0), assigned.Objects(0));
}

TEST(EnglishStringList, HoldsBackNotificationsDuringUpdate) {
    TEnglishStringList list;
    int changing = 0;
    int changed = 0;
    list.SetOnChanging([&changing](TEnglishStringList&) { ++changing; });
    list.SetOnChange([&changed](TEnglishStringList&) { ++changed; });
    (void)list.Add("x");
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
    // Three entries added in one call bring a single change notification and no further changing
    // one: the counts go from 1 and 1 to 1 and 2.
    list.AddStrings({"a", "b", "c"});
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 2);
}

} // namespace
} // namespace ds
