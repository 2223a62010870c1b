/*
 * Checks that the descriptions of components, CPUs and templates survive being written to text
 * lines and read back. Save fills a list of lines, and Load walks such a list from a cursor that
 * it moves on as it reads, so the order of the lines matters. The round trips load into a second
 * object, and some tests put old values into the target first, to show that Load replaces them.
 */
#include "environment/saved_descr.h"

#include "foundation/ks_sts.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(SavedDescr, NumbersComeFromTheOwnersCounter) {
    auto sts = NewStatusRecord();
    // Both take their number from the counter of the same status record, so the test compares the
    // difference and not the values. Without a record the number is 0.
    const TSavedCompDescr first(sts.get());
    const TSavedCompDescr second(sts.get());
    EXPECT_EQ(second.Number, first.Number + 1);
    EXPECT_EQ(TSavedCompDescr(nullptr).Number, 0);
}

TEST(SavedDescr, CategoriesRoundTripInOrder) {
    for (const std::size_t count : {0u, 1u, 3u}) {
        SCOPED_TRACE(count);
        TSavedCompDescr descr(nullptr);
        descr.DeviceName = "Timer";
        for (std::size_t i = 0; i < count; ++i) {
            descr.Categories.push_back("Cat" + std::to_string(i));
        }
        descr.Keywords = {"timer", "pwm"};
        descr.OnlyForInheritanceSharing = true;
        TLines lines;
        descr.Save(lines);
        if (count == 3) {
            EXPECT_EQ(lines[6], "Category=Cat0");
            EXPECT_EQ(lines[8], "Category2=Cat2");
        }
        TSavedCompDescr back(nullptr);
        // With a count of 0 there is no category to overwrite this entry, so Load has to empty the
        // list itself.
        back.Categories = {"stale"};
        int cursor = 0;
        back.Load(lines, cursor);
        EXPECT_EQ(back.Categories, descr.Categories);
        EXPECT_EQ(back.Keywords, descr.Keywords);
        EXPECT_TRUE(back.OnlyForInheritanceSharing);
        // The cursor ends one past the last line, so Load has consumed all that Save wrote.
        EXPECT_EQ(cursor, static_cast<int>(lines.size()));
    }
}

// A description of several lines reads back whole, and the fields after it are still found; a
// one-line value that ends in a backslash stays one line.
TEST(SavedDescr, DescriptionsOfOneOrMoreLinesReadBackWhole) {
    for (const std::string text : {"first line\r\nsecond line", "C:\\Tools\\", "one line"}) {
        SCOPED_TRACE(text);
        TSavedCpuDescr descr(nullptr);
        descr.Description = text;
        descr.IconName = "Icon";
        descr.Producer = "Maker";
        TLines lines;
        descr.Save(lines);
        TSavedCpuDescr back(nullptr);
        int cursor = 0;
        back.Load(lines, cursor);
        EXPECT_EQ(back.Description, text);
        EXPECT_EQ(back.IconName, "Icon");
        EXPECT_EQ(back.Producer, "Maker");
    }
}

TEST(SavedDescr, CategoryMustFollowTheShortcut) {
    // The category comes after BeanLevel, out of its place, and is not picked up; the BeanLevel
    // before it is still read.
    const TLines lines = {"DeviceName=A", "Shortcut=S", "BeanLevel=1", "Category=Late"};
    TSavedCompDescr descr(nullptr);
    int cursor = 0;
    descr.Load(lines, cursor);
    EXPECT_TRUE(descr.Categories.empty());
    EXPECT_EQ(descr.BeanLevel, "1");
}

TEST(SavedDescr, TemplateWithoutCommentEmptiesIt) {
    TSavedTemplDescr descr(nullptr);
    descr.Comment = std::vector<std::string>{"old"};
    const TLines lines = {"DeviceName=T", "PrphMode=m"};
    int cursor = 0;
    descr.Load(lines, cursor);
    // Load leaves an empty list here, not an unset optional.
    ASSERT_TRUE(descr.Comment.has_value());
    EXPECT_TRUE(descr.Comment->empty());
    EXPECT_EQ(descr.PrphMode, "m");
}

TEST(SavedDescr, CpuKeepsMemoryExactlyAndTheLinesKeywords) {
    TSavedCpuDescr descr(nullptr);
    descr.DeviceName = "Davez";
    descr.Family = "AVR";
    descr.CpuVariants = std::vector<std::string>{"ATmega328P", "ATmega168P"};
    // The zeros in the middle must keep their places, since the sizes are compared by position.
    descr.MemorySizes = {2048, 0, 0, 1024, 1048576};
    descr.Keywords = {"CPU", "8 bit, small"};
    TLines lines;
    descr.Save(lines);
    TSavedCpuDescr back(nullptr);
    int cursor = 0;
    back.Load(lines, cursor);
    EXPECT_EQ(back.MemorySizes, descr.MemorySizes);
    EXPECT_EQ(back.CpuVariants, descr.CpuVariants);
    // The comma text would split "8 bit, small"; the lines form read last keeps it.
    EXPECT_EQ(back.Keywords, descr.Keywords);
    EXPECT_EQ(back.Family, "AVR");
}

} // namespace
} // namespace ds
