/*
 * Writes sections and name=value lines into a list of lines, then reads such lists back through a
 * moving position. Plain readers search forward for a name, while the IfAt readers look only at
 * the next line. Sections are flat in the text, so a parent that goes on after a child is marked
 * by repeating its header. The tests pin both the exact lines and where the position stands after
 * each kind of read.
 */
#include "foundation/strings_storage.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(StringsStorage, NestedSectionReopensParent) {
    TStringsStorage w(1);
    w.BeginSection("Parent", false);
    w.WriteString("P1", "a");
    w.BeginSection("Child", true);
    w.WriteString("C1", "b");
    // Ending the child writes the parent's header again, so that P2 is not taken for a value of
    // the child.
    w.EndSection("Parent", "Child", false);
    w.WriteString("P2", "c");
    // With no parent named there is nothing to reopen, so no line is added after P2=c.
    w.EndSection("", "Parent", true);
    EXPECT_EQ(w.GetLines(),
              (TLines{"[Parent]", "P1=a", "", "[Child]", "C1=b", "[Parent]", "P2=c"}));

    TStringsStorage r(0);
    r.SetLines(TLines(w.GetLines()));
    ASSERT_TRUE(r.FindSection("Parent"));
    EXPECT_EQ(r.ReadString("P1", "-"), "a");
    EXPECT_TRUE(r.IsSectionAt());
    ASSERT_TRUE(r.FindSection("Child"));
    EXPECT_EQ(r.ReadString("C1", "-"), "b");
    ASSERT_TRUE(r.FindSectionEnd("Parent", "Child"));
    EXPECT_EQ(r.ReadString("P2", "-"), "c");
    const std::int32_t end = r.GetPosition();
    // An empty parent name succeeds at once and leaves the position where it was.
    EXPECT_TRUE(r.FindSectionEnd("", "Parent"));
    EXPECT_EQ(r.GetPosition(), end);
}

TEST(StringsStorage, SkipsUnreadChildSections) {
    TLines lines{"[Parent]", "[Child]", "X=1", "[Grandchild]", "[Child]", "[Parent]", "P=2"};
    TStringsStorage r(0);
    r.AttachLines(lines);
    ASSERT_TRUE(r.FindSection("Parent"));
    const std::int32_t at = r.GetPosition();
    EXPECT_TRUE(r.SkipToSectionEnd("", "Child"));
    EXPECT_EQ(r.GetPosition(), at);
    // No [Missing] header follows, so the call fails and must put the position back, or the caller
    // would lose its place.
    EXPECT_FALSE(r.SkipToSectionEnd("Missing", "Child"));
    EXPECT_EQ(r.GetPosition(), at);
    // Passes X=1, the grandchild and the second [Child] header, and stops just after the second
    // [Parent], where P=2 is next.
    ASSERT_TRUE(r.SkipToSectionEnd("Parent", "Child"));
    EXPECT_EQ(r.ReadInteger("P", 0), 2);
    EXPECT_EQ(r.ReadSectionName(), "");
}

TEST(StringsStorage, WritesTextFormsOfValues) {
    TStringsStorage w(1);
    w.WriteBool("B1", true);
    w.WriteBool("B0", false);
    w.WriteFloat("F", 0.5L);
    // Values too small for the twelve fixed decimals switch to exponent form, with a leading space
    // and a four-digit exponent.
    w.WriteFloat("Tiny", 1e-13L);
    w.WriteInt64("I", -5);
    w.WriteCardinal("U", 4294967295u);
    // A line break in a text becomes a trailing backslash, and the rest goes on the next line
    // without a name.
    w.WriteText("T", "a\r\nb");
    // A list is stored as its count, L=2, followed by that many Line= entries.
    w.WriteLines("L", {"x", "y"});
    w.WriteComment("note");
    w.WriteBlankLine();
    EXPECT_EQ(w.GetLines(),
              (TLines{"B1=Yes", "B0=No", "F=0.500000000000", "Tiny= 1.00000000000000E-0013", "I=-5",
                      "U=4294967295", "T=a\\", "b", "L=2", "Line=x", "Line=y", ";note", ""}));

    TStringsStorage r(0);
    r.AttachLines(w.GetLines());
    EXPECT_TRUE(r.ReadBool("B1", false));
    EXPECT_FALSE(r.ReadBoolIfAt("B0", true));
    EXPECT_EQ(r.ReadFloat("F", 0), 0.5L);
    EXPECT_EQ(r.ReadFloatIfAt("Tiny", 0), 1e-13L);
    EXPECT_EQ(r.ReadInt64IfAt("I", 0), -5);
    // The largest unsigned 32-bit value comes back as -1 when read as a signed integer.
    EXPECT_EQ(r.ReadInteger("U", 0), -1);
    EXPECT_EQ(r.ReadTextIfAt("T", ""), "a\r\nb");
    TLines list{"old"};
    // The last argument decides what happens to the list when the name is not next: false keeps
    // the old content, true empties it.
    r.ReadLinesIfAt("Other", list, false);
    EXPECT_EQ(list, TLines{"old"});
    r.ReadLinesIfAt("L", list, true);
    EXPECT_EQ(list, (TLines{"x", "y"}));
}

TEST(StringsStorage, IfAtReadersTakeOnlyTheNextValue) {
    TLines lines{"A=1", "B=2"};
    TStringsStorage r(0);
    r.AttachLines(lines);
    // A=1 is next, so asking for B gives the default and does not move. ReadString then finds B by
    // passing over A.
    EXPECT_EQ(r.ReadStringIfAt("B", "d"), "d");
    EXPECT_EQ(r.GetPosition(), 0);
    EXPECT_EQ(r.ReadString("B", "d"), "2");
    TLines list{"keep"};
    r.ReadLinesIfAt("L", list, true);
    EXPECT_TRUE(list.empty());
}

} // namespace
} // namespace ds
