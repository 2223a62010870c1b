/*
 * Checks that a method position is written as four key=text lines and read back through a cursor,
 * with absent fields keeping their values.
 */
#include "template/method_pos.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(MethodPos, SavesAndLoadsTheFourFields) {
    TLines lines;
    SaveMethodPos(TMethodPos{2, 6, 10, 20}, lines);
    EXPECT_EQ(lines, (TLines{"MethodType=inherited_event", "ModuleType=Java", "LineBeg=10",
                             "LineEnd=20"}));
    TMethodPos read;
    int cursor = 0;
    LoadMethodPos(read, lines, cursor);
    EXPECT_EQ(read.methodType, 2);
    EXPECT_EQ(read.moduleType, 6);
    EXPECT_EQ(read.lineBeg, 10);
    EXPECT_EQ(read.lineEnd, 20);
}

TEST(MethodPos, UnknownTextsAndMissingFieldsKeepTheCurrentValues) {
    // "Asembl" is an accepted module text and gives 2; "procedure" and the missing LineBeg leave 1
    // and 3 in place.
    const TLines lines{"MethodType=procedure", "ModuleType=Asembl", "LineEnd=7"};
    TMethodPos pos{1, 0, 3, 4};
    int cursor = 0;
    LoadMethodPos(pos, lines, cursor);
    EXPECT_EQ(pos.methodType, 1);
    EXPECT_EQ(pos.moduleType, 2);
    EXPECT_EQ(pos.lineBeg, 3);
    EXPECT_EQ(pos.lineEnd, 7);
}

} // namespace
} // namespace ds
