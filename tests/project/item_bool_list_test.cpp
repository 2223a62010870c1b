/*
 * Checks an ordered list of ids with a yes/no value: reading it from a text section, changing it
 * in memory, and carrying it through the text and XML storages. Loading replaces the old entries
 * only if the list's own section is present, and faulty input is reported by a result and a line
 * number, while misuse of the methods throws.
 */
#include "project/item_bool_list.h"

#include "foundation/strings_storage.h"
#include "foundation/xml_storage.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ds {
namespace {

std::vector<std::pair<std::int32_t, bool>> Pairs(const TItemBoolList& list) {
    std::vector<std::pair<std::int32_t, bool>> out;
    for (const auto& entry : list.Entries()) {
        out.emplace_back(entry.Id, entry.Value);
    }
    return out;
}

TEST(ItemBoolList, SectionsReadByTheirRules) {
    struct Row {
        const char* name;
        const char* text;
        std::vector<std::pair<std::int32_t, bool>> entries;
        bool whole;
    };
    // In the last row the count promises far more than the section holds: entry 3 is kept, reading
    // stops at [Next], and the result is false with badLine set to 2.
    const Row rows[] = {
        {"negative_id_skipped",
         "[BoolList_BeanConfig]\nCount=3\nItemId0=4\nValue0=No\nItemId1=-1\nValue1=Yes\n"
         "ItemId2=9\nValue2=Yes\n",
         {{4, false}, {9, true}},
         true},
        {"values_default_true",
         "[BoolList_BeanConfig]\nCount=2\nItemId0=1\nItemId1=2\n",
         {{1, true}, {2, true}},
         true},
        {"absent_section_keeps_list", "[BoolList_ProgConfig]\nCount=0\n", {{7, false}}, true},
        {"count_beyond_section",
         "[BoolList_BeanConfig]\nCount=2000000000\nItemId0=3\n[Next]\n",
         {{3, true}},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TItemBoolList list("BeanConfig");
        // Makes replacing visible: this entry survives only in the row whose section is absent.
        list.Add(7, false);
        int cursor = 0;
        int badLine = 0;
        EXPECT_EQ(list.LoadFromText(SplitLines(row.text), cursor, badLine), row.whole);
        EXPECT_EQ(Pairs(list), row.entries);
        EXPECT_EQ(badLine, row.whole ? 0 : 2);
    }
}

TEST(ItemBoolList, OperationsAndTheirErrors) {
    TItemBoolList list("BeanConfig");
    for (int id = 1; id <= 5; ++id) {
        list.Add(id, id % 2 == 0);
    }
    // Five entries take up room for eight, so capacity grows ahead of the count.
    EXPECT_EQ(list.Capacity(), 8);
    EXPECT_TRUE(list.GetValue(2));
    list.SetValue(2, false);
    EXPECT_FALSE(list.GetValue(2));
    list.Remove(3);
    // Removing an absent id does nothing. The ids left are 1, 2, 4 and 5, which puts 4 at index 2.
    list.Remove(42);
    EXPECT_EQ(list.IndexOf(4), 2);
    EXPECT_EQ(list.GetItemId(0), 1);
    // Shrinking cuts off the tail: ids 1 and 2 remain, so index 2 is out of range below.
    list.SetCapacity(2);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_THROW((void)list.GetValue(9), std::runtime_error);
    EXPECT_THROW(list.SetValue(9, true), std::runtime_error);
    EXPECT_THROW((void)list.GetItemId(2), std::runtime_error);
    EXPECT_THROW(list.Delete(-1), std::runtime_error);
    try {
        list.SetValue(9, true);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Internal error in TItemBoolList: Item not found");
    }
}

TEST(ItemBoolList, StorageFormsRoundTrip) {
    TItemBoolList list("ProgConfig");
    list.Add(3, true);
    list.Add(8, false);
    TXML_Storage xml(1);
    list.SaveToStorage(xml);
    TXML_Storage reader(0);
    const std::string text = xml.Output();
    reader.SetText(text);
    TItemBoolList copy("ProgConfig");
    int badLine = 0;
    EXPECT_TRUE(copy.LoadFromStorage(reader, badLine));
    EXPECT_EQ(Pairs(copy), Pairs(list));

    TStringsStorage strings(1);
    list.SaveToStorage(strings);
    TLines lines;
    list.SaveToText(lines);
    // Both text routes must produce identical lines.
    EXPECT_EQ(strings.GetLines(), lines);
}

} // namespace
} // namespace ds
