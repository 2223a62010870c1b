/*
 * Checks the layout, name shortening, drawing and hit testing of a bar of icon buttons. Count and
 * names are set first, then Draw works out the grid for an area. Visible, Columns and the hit
 * tests are read after it, since they depend on that layout. A recording canvas stands in for the
 * screen and lists the drawing calls.
 */
#include "cpuviews/resource_bar.h"

#include "cpuviews/recording_canvas.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(ResourceBar, ButtonSizeAndCount) {
    TResourceBar bar;
    int width = 0;
    int height = 0;
    bar.CalcButtonSize(30, 12, 16, 16, width, height);
    EXPECT_EQ(width, 58);
    EXPECT_EQ(height, 24);
    // Of the 58 pixels, 22 go to the icon part and 30 to the text, leaving 6 over. TextRoom
    // reverses the sum and returns the text width passed in above.
    EXPECT_EQ(bar.IconPartWidth(), 22);
    EXPECT_EQ(bar.TextRoom(58), 30);
    // Counts are clamped to 0..256 instead of being refused.
    bar.SetCount(300);
    EXPECT_EQ(bar.Count(), 256);
    bar.SetCount(-1);
    EXPECT_EQ(bar.Count(), 0);
}

TEST(ResourceBar, NamesAreShortenedToFourCharactersAndDots) {
    const test::TRecordingCanvas canvas;
    struct Row {
        const char* name;
        const char* text;
        int room;
        const char* shown;
        bool shortened;
        bool fits;
    };
    // The results agree with six pixels a byte: "ABCDEFG..." takes exactly 60, "ABCD..." takes 42
    // and misses 30, and four two-byte letters with dots take 66 and miss 60.
    const Row rows[] = {
        {"fits", "TC0", 60, "TC0", false, true},
        {"shortened", "ABCDEFGHIJKLMN", 60, "ABCDEFG...", true, true},
        {"too_wide_even_short", "ABCDEFGHIJKLMN", 30, "ABCD...", true, false},
        {"short_and_too_wide", "ABCD", 18, "ABCD", false, false},
        // Two bytes a character: whole characters go, the last four stay.
        {"utf8_characters_whole", "\u00c4\u00d6\u00dc\u00c4\u00d6\u00dc\u00c4\u00d6\u00dc", 60,
         "\u00c4\u00d6\u00dc\u00c4...", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TResourceBar::TFitted fitted = TResourceBar::FitName(canvas, row.text, row.room);
        EXPECT_EQ(fitted.text, row.shown);
        EXPECT_EQ(fitted.shortened, row.shortened);
        EXPECT_EQ(fitted.fits, row.fits);
    }
}

TEST(ResourceBar, ThirteenButtonsInFiveColumns) {
    TResourceBar bar;
    const test::TSquareImages images(8, 16);
    bar.Images = &images;
    bar.SetCount(13);
    for (int b = 1; b <= 13; ++b) {
        bar.Button(b).Name = "B" + std::to_string(b);
    }
    test::TRecordingCanvas canvas;
    // The area is 240 by 72. Five columns of 46 take 230, and half of the remaining 10 puts the
    // grid at x 105; three rows of 24 fill the height.
    const TRect area{100, 50, 340, 122};
    bar.Draw(canvas, area, false, 1);
    ASSERT_TRUE(bar.Visible());
    EXPECT_EQ(bar.Columns(), 5);
    EXPECT_EQ(bar.ButtonWidth(), 46);
    EXPECT_EQ(bar.GridOrigin(), (TCanvasPoint{105, 50}));
    int b = 0;
    // Buttons are numbered from 1 along the rows: column 2 of row 2, both from 0, is 2 * 5 + 2 + 1
    // = 13. Offset 30 lies past the icon part.
    EXPECT_TRUE(bar.HitButton(105 + 2 * 46 + 30, 50 + 2 * 24 + 5, b));
    EXPECT_EQ(b, 13);
    EXPECT_FALSE(bar.HitButton(105 + 3 * 46 + 30, 50 + 2 * 24 + 5, b)); // no 14th button
    EXPECT_EQ(b, 0);
    EXPECT_TRUE(bar.HitIcon(105 + 46 + 5, 50 + 5, b));
    EXPECT_EQ(b, 2);
    // The frame pixel of a button (offset 0) belongs to neither part.
    EXPECT_FALSE(bar.HitButton(105 + 46, 50 + 5, b));
    EXPECT_FALSE(bar.HitIcon(105 + 46, 50 + 5, b));
    // b still names button 2 although both calls returned false, so the return value decides, not
    // b.
    EXPECT_EQ(b, 2);
}

TEST(ResourceBar, TooWideNameHidesTheBar) {
    TResourceBar bar;
    bar.SetCount(2);
    bar.Button(1).Name = "TC0";
    bar.Button(2).Name = "ABCD";
    test::TRecordingCanvas canvas;
    EXPECT_FALSE(bar.Fits(canvas, {0, 0, 40, 100}, 1));
    bar.Draw(canvas, {0, 0, 40, 100}, false, 1);
    EXPECT_FALSE(bar.Visible());
    int b = 0;
    EXPECT_FALSE(bar.HitButton(10, 10, b));
    // No buttons fit any area that holds a row, and nothing is drawn.
    bar.SetCount(0);
    EXPECT_TRUE(bar.Fits(canvas, {0, 0, 600, 600}, 1));
    EXPECT_FALSE(bar.Fits(canvas, {0, 0, 600, 2}, 1));
    // With no buttons Fits can be true while Visible stays false after Draw, so one cannot replace
    // the other.
    bar.Draw(canvas, {0, 0, 600, 600}, false, 1);
    EXPECT_FALSE(bar.Visible());
}

TEST(ResourceBar, ButtonWiderThanTheAreaHidesTheBar) {
    // A text taller than the icon is wide: the final button reserves a wider icon cell than the
    // trial did, so not one column fits.
    TResourceBar bar;
    bar.Font.points = 26;
    bar.SetCount(1);
    bar.Button(1).Name = std::string(11, 'N');
    test::TRecordingCanvas canvas;
    bar.Draw(canvas, {0, 0, 100, 42}, false, 1);
    EXPECT_FALSE(bar.Visible());
    int b = 0;
    // The point lies inside the area, so the miss comes from the hidden bar and not from the
    // position.
    EXPECT_FALSE(bar.HitButton(50, 20, b));
}

TEST(ResourceBar, ErrorButtonShowsOverlayOnlyOverARealIcon) {
    TResourceBar bar;
    const test::TSquareImages images(8, 16);
    bar.Images = &images;
    bar.SetCount(2);
    bar.Button(1) = {0, "A", TColorType::coError};
    bar.Button(2) = {3, "B", TColorType::coError};
    test::TRecordingCanvas canvas;
    bar.Draw(canvas, {0, 0, 400, 100}, false, 1);
    const auto images1 = canvas.Calls("image");
    ASSERT_EQ(images1.size(), 3U);
    // Icon 0 gets no overlay. Button 2 draws icon 3 and then image 1, in that order so that the
    // overlay lands on top.
    EXPECT_EQ(images1[0].rfind("image 0 ", 0), 0U);
    EXPECT_EQ(images1[1].rfind("image 3 ", 0), 0U);
    EXPECT_EQ(images1[2].rfind("image 1 ", 0), 0U);
}

} // namespace
} // namespace ds
