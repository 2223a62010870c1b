/*
 * Checks that a timing list orders, finds and compares its lines by the size of value and unit
 * together, under the kind given to SetKind. A unit of another kind makes comparing and sorting
 * throw.
 */
#include "devices/timing_string_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

TEST(TimingStringList, SortsByMagnitudeAndKeepsObjectsWithTheirLines) {
    TTimingStringList list;
    list.SetKind(TUnitType::unitTIME);
    int tags[4] = {0, 1, 2, 3};
    list.AddObject("2 sec", &tags[0]);
    list.AddObject("500 ms", &tags[1]);
    list.AddObject("10 us", &tags[2]);
    list.AddObject("3", &tags[3]);
    list.SetSorted(true);
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"3", "10 us", "500 ms", "2 sec"}));
    EXPECT_EQ(list.ObjectAs<int>(0), &tags[3]);
    EXPECT_EQ(list.ObjectAs<int>(1), &tags[2]);
    EXPECT_EQ(list.ObjectAs<int>(3), &tags[0]);
    // A sorted list finds and places lines by magnitude too.
    EXPECT_EQ(list.IndexOf("0.5 sec"), 2);
    list.Add("1 ms");
    // 1 ms falls between "10 us" at 1 and "500 ms", which moves on to 3.
    EXPECT_EQ(list[2], "1 ms");
}

TEST(TimingStringList, ComparesByTheListsKind) {
    TTimingStringList list;
    list.SetKind(TUnitType::unitFREQ);
    EXPECT_EQ(list.CompareStrings("1 kHz", "999 Hz"), 1);
    EXPECT_EQ(list.CompareStrings("1 MHz", "1000 kHz"), 0);
    // A text without a number compares as zero.
    EXPECT_EQ(list.CompareStrings("nothing", "0 Hz"), 0);
    EXPECT_THROW((void)list.CompareStrings("1 ms", "1 Hz"), std::runtime_error);
}

TEST(TimingStringList, WrongUnitLeavesTheListAsItWas) {
    TTimingStringList list;
    list.SetKind(TUnitType::unitTIME);
    list.Add("2 ms");
    list.Add("5 Hz");
    list.Add("1 ms");
    // The failed sort must not leave a partly changed order behind.
    EXPECT_THROW(list.Sort(), std::runtime_error);
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"2 ms", "5 Hz", "1 ms"}));
}

} // namespace
} // namespace ds
