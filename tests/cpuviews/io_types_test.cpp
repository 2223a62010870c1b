/*
 * Checks small value conversions against fixed results: ball letters and numbers, colour tones,
 * turns, rounding and enlarged icon drawing. The letter conversions also run against each other
 * over a long range, so an error in one direction shows. Drawing goes to a recording canvas, whose
 * calls are kept as text and compared.
 */
#include "cpuviews/io_types.h"

#include "cpuviews/recording_canvas.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ds {
namespace {

TEST(IOTypes, BallLettersAndNumbersAreInverse) {
    struct Row {
        const char* name;
        int index;
        const char* letters;
    };
    // Twenty letters are in use and there is no zero digit: one letter covers 0 to 19, two cover
    // 20 to 419, and three start at 420. WY is (18 + 1) * 20 + 19 = 399.
    const Row rows[] = {
        {"first", 0, "A"},           {"last_single", 19, "Y"}, {"two", 20, "AA"},
        {"b_row", 40, "BA"},         {"ab", 21, "AB"},         {"last_two", 399, "WY"},
        {"beyond_table", 400, "YA"}, {"three", 420, "AAA"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BGAIndexToLetters(row.index), row.letters);
        EXPECT_EQ(BGALettersToIndex(row.letters), row.index);
    }
    // Three letters end at 8419, so the range also reaches names of four letters.
    for (int n = 0; n < 9000; ++n) {
        ASSERT_EQ(BGALettersToIndex(BGAIndexToLetters(n)), n) << n;
    }
    EXPECT_EQ(BGAIndexToLetters(-1), "");
    EXPECT_EQ(BGALettersToIndex(""), 0);
}

TEST(IOTypes, BallNamesGiveColumnAndRow) {
    struct Row {
        const char* name;
        const char* ball;
        int x;
        int y;
    };
    // The row is the number less one. A number that cannot be read or exceeds the signed 32-bit
    // range counts as 65535, hence 65534.
    const Row rows[] = {{"a1", "A1", 0, 0},
                        {"c10", "C10", 2, 9},
                        {"aa2", "AA2", 20, 1},
                        {"too_short", "1", 0, 0},
                        {"digits_only", "12", 0, 11},
                        {"bad_number", "A1x", 0, 65534},
                        {"largest", "A2147483647", 0, 2147483646},
                        {"beyond_32_bits", "A2684354559", 0, 65534}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TBGACoord p = BGABallToPoint(row.ball);
        EXPECT_EQ(p.x, row.x);
        EXPECT_EQ(p.y, row.y);
    }
    EXPECT_EQ(BGABallName(2, 9), "C10");
}

TEST(IOTypes, TonesAndTurns) {
    EXPECT_EQ(LightenComponent(0), 144);
    EXPECT_EQ(LightenComponent(100), 180);
    EXPECT_EQ(LightenComponent(176), 255);
    EXPECT_EQ(DarkenComponent(200), 80);
    EXPECT_EQ(DarkenComponent(99), 49);
    // The middle tone lies halfway between the other two: 0x80 becomes 208 and 64, and (208 + 64)
    // / 2 = 136 = 0x88.
    EXPECT_EQ(LighterColor(0x808000), 0xD0D090U);
    EXPECT_EQ(MidColor(0x808000), 0x888848U);
    EXPECT_EQ(DarkerColor(0x808000), 0x404000U);
    EXPECT_EQ(LighterColor(0x808080), 0xD0D0D0U);
    EXPECT_EQ(MidColor(0x808080), 0x888888U);
    EXPECT_EQ(DarkerColor(0x808080), 0x404040U);
    EXPECT_EQ(RotateOrientation(TOrientation::orLeft, TOrientation::orRight), TOrientation::orUp);
    // Ties go to the even neighbour, so 2.5 falls and 3.5 rises.
    EXPECT_EQ(Nearest(2.5), 2);
    EXPECT_EQ(Nearest(3.5), 4);
    EXPECT_THROW((void)Nearest(1e12), std::runtime_error);
    EXPECT_THROW((void)Checked16(70000), std::runtime_error);
}

TEST(IOTypes, PixelZoomDrawFillsCellsAndSkipsTransparent) {
    const test::TSquareImages images(1, 16);
    // At 31 a cell is 1.94 pixels wide, yet cell 1 still runs from 2 to 4 after rounding, so both
    // sizes share the first fill.
    for (const int size : {32, 31}) {
        SCOPED_TRACE(size);
        test::TRecordingCanvas canvas;
        PixelZoomDraw(canvas, {10, 10, 10 + size, 10 + size}, images, 0);
        const auto fills = canvas.Calls("fill");
        ASSERT_EQ(fills.size(), 16U * 16U - 1U); // the transparent corner is left out
        EXPECT_EQ(fills.front(), "fill (12,10,14,12) $00FF00");
    }
    // At the image's own size it is drawn in a single call instead of cell by cell.
    test::TRecordingCanvas same;
    PixelZoomDraw(same, {0, 0, 16, 16}, images, 0);
    EXPECT_EQ(same.calls, std::vector<std::string>{"image 0 (0,0)"});
}

} // namespace
} // namespace ds
