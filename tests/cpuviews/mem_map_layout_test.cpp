/*
 * Checks how memory areas become bands in a control and how a pointer position becomes a hint. The
 * total, the map and the used pieces are set first, with the map before the pieces, since pieces
 * are stored inside its areas. Paint then assigns the drawing rectangles, and HintAt reads those,
 * so a test paints again after changing the data and before asking for a hint. Addresses grow from
 * bottom to top over the areas and from left to right over the pieces in one area.
 */
#include "cpuviews/mem_map_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

using Areas = std::vector<TMemoryDef>;

// Fixes the third constructor argument, on which none of these tests depends, so that a row shows
// only place, size, kind and text.
TMemoryDef Area(std::int64_t start, std::int64_t size, std::uint16_t kind,
                std::string description = {}) {
    return TMemoryDef(start, size, 8, kind, std::move(description));
}

// Seven pixels a character, thirteen a line.
const TMemMapFont Font{[](std::string_view text) { return static_cast<int>(text.size()) * 7; }, 13};

int Height(const TMemoryRect& rect) {
    // Screen coordinates grow downwards, so Bottom is the larger value.
    return rect.Bottom - rect.Top;
}

// A rectangle of no negative size inside another.
bool Within(const TMemoryRect& inner, const TMemoryRect& outer) {
    // The first two conditions matter as much as the rest: a rectangle turned inside out could
    // still have its edges within the outer one.
    return inner.Left <= inner.Right && inner.Top <= inner.Bottom && inner.Left >= outer.Left &&
           inner.Right <= outer.Right && inner.Top >= outer.Top && inner.Bottom <= outer.Bottom;
}

class MemMapLayout : public ::testing::Test {
protected:
    // Paints and returns the picture in a control of the size.
    TMemMapPicture Paint(int width = 200, int height = 600) {
        // The fixed font makes text widths, and so the expected coordinates, the same on any
        // machine.
        return layout.Paint(width, height, Font, colors);
    }
    // The centre of the area's band, or of a piece, in the last paint.
    static std::pair<int, int> Centre(const TMemoryDef& area) {
        return {(area.DrawRect.Left + area.DrawRect.Right) / 2,
                (area.DrawRect.Top + area.DrawRect.Bottom) / 2};
    }
    std::string HintOver(const TMemoryDef& area, bool onlyMemories = false) {
        // The position comes from the last paint; before one, the area has no useful rectangle.
        const auto [x, y] = Centre(area);
        return layout.HintAt(x, y, onlyMemories);
    }

    TMemMapColors colors;
    TMemMapLayout layout;
};

TEST_F(MemMapLayout, WithoutAMapTheWholeControlIsOneGapWithoutLabels) {
    const TMemMapPicture picture = Paint(200, 300);
    EXPECT_FALSE(picture.framed);
    // With no areas there is nothing to divide the height between, so one background box takes it
    // all.
    ASSERT_EQ(picture.boxes.size(), 1U);
    EXPECT_EQ(picture.boxes[0].rect.Top, 0);
    EXPECT_EQ(picture.boxes[0].rect.Bottom, 300);
    EXPECT_EQ(picture.boxes[0].color, colors.background);
    EXPECT_TRUE(picture.texts.empty());
    EXPECT_EQ(layout.HintAt(100, 100, false), "");
}

TEST_F(MemMapLayout, ANarrowControlDrawsNoFrameAndTheAreasFillIt) {
    layout.SetMemoryMap(Areas{Area(0, 0x10000, MemoryKind::Ram)});
    // The address text "FFFF" is 28 pixels wide: 55 pixels hold it once only.
    const TMemMapPicture picture = Paint(55, 300);
    EXPECT_FALSE(picture.framed);
    EXPECT_EQ(layout.MapRect().Left, 0);
    EXPECT_EQ(layout.MapRect().Right, 55);
    EXPECT_EQ(layout.Map()[0].DrawRect.Top, 0);
    EXPECT_EQ(layout.Map()[0].DrawRect.Bottom, 300);
    for (const TMemMapText& text : picture.texts) {
        // Address labels start at x = 9, which tells them apart from the other texts.
        EXPECT_NE(text.x, 9) << "an address label: " << text.text;
    }
}

TEST_F(MemMapLayout, TheFrameSitsBesideTheAddressTextAndLabelsTheBounds) {
    layout.SetHeader("ENTIRE ADDRESS SPACE");
    layout.SetMemoryMap(
        Areas{Area(0, 0x100, MemoryKind::Io), Area(0x100, 0xFF00, MemoryKind::Ram)});
    const TMemMapPicture picture = Paint(400, 600);
    ASSERT_TRUE(picture.framed);
    // Text width 28 + 18, text height 13 + 18, then one pixel inside the frame.
    EXPECT_EQ(layout.MapRect().Left, 47);
    EXPECT_EQ(layout.MapRect().Top, 32);
    // The right and bottom edges keep 10 pixels free: 400 - 10 = 390 and 600 - 10 = 590.
    EXPECT_EQ(layout.MapRect().Right, 390);
    EXPECT_EQ(layout.MapRect().Bottom, 590);
    std::vector<std::string> labels;
    for (const TMemMapText& text : picture.texts) {
        if (text.x == 9) {
            labels.push_back(text.text);
        }
    }
    // Areas are labelled from the lowest address up, each with its last address before its first.
    // The last address is start plus size less one: 0x100 + 0xFF00 - 1 = 0xFFFF.
    EXPECT_EQ(labels, (std::vector<std::string>{"00FF", "0000", "FFFF", "0100"}));
    const TMemMapText& header = picture.texts.back();
    EXPECT_EQ(header.text, "ENTIRE ADDRESS SPACE");
    // The header is centred: 20 characters of 7 pixels make 140, so it starts at 130.
    EXPECT_EQ(header.x, (400 - 140) / 2);
    EXPECT_EQ(header.y, 9);
}

TEST_F(MemMapLayout, HeightsFollowTheLogarithmOfTheSizes) {
    // 0x100 and 0x10000 units: log2(257) : log2(65537), about 8 : 16.
    layout.SetTotalMemory(Areas{Area(0, 0x10100, 0)});
    layout.SetMemoryMap(
        Areas{Area(0, 0x100, MemoryKind::Io), Area(0x100, 0x10000, MemoryKind::Ram)});
    (void)Paint(400, 2430);
    const double ratio =
        static_cast<double>(Height(layout.Map()[1].DrawRect)) / Height(layout.Map()[0].DrawRect);
    // The weight is log2(size + 1). The control is tall so that rounding to whole pixels stays
    // inside the tolerance: one pixel in a band of about 800 moves the ratio by less than 0.003.
    EXPECT_NEAR(ratio, std::log2(65537.0) / std::log2(257.0), 0.01);
    // The last area reaches the top of the map whatever the rounding left.
    EXPECT_EQ(layout.Map()[1].DrawRect.Top, layout.MapRect().Top);
}

TEST_F(MemMapLayout, AGapTakesAThirdOfAnAreaOfItsSize) {
    // The area ends exactly at the total, 0x10000 + 0xFFFF = 0x1FFFF, so the only gap is the one
    // below it. That gap is one unit larger than the area, which the logarithm makes negligible.
    layout.SetTotalMemory(Areas{Area(0, 0x1FFFF, 0)});
    layout.SetMemoryMap(Areas{Area(0x10000, 0xFFFF, MemoryKind::Flash)});
    const TMemMapPicture picture = Paint(400, 900);
    const int area = Height(layout.Map()[0].DrawRect);
    // The gap's band is drawn before the area.
    const TMemMapBox& gap = picture.boxes[5];
    EXPECT_EQ(gap.color, colors.background);
    // Multiplying by 3 also multiplies the gap's rounding, so one pixel there becomes the
    // tolerance of 3.
    EXPECT_NEAR(Height(gap.rect) * 3.0, area, 3.0);
}

TEST_F(MemMapLayout, AMapOrPieceChainOfNoWeightStaysInsideTheControl) {
    // Touching areas of size 0, and touching pieces of size 0: no weight to divide by.
    layout.SetTotalMemory(Areas{Area(0, 2, 0)});
    // A size of 0 weighs log2(0 + 1) = 0, so the sum of the weights can be 0 as well.
    layout.SetMemoryMap(Areas{Area(0, 0, MemoryKind::Io), Area(1, 0, MemoryKind::Ram)});
    (void)Paint(400, 600);
    for (const TMemoryDef& area : layout.Map()) {
        EXPECT_TRUE(Within(area.DrawRect, layout.MapRect())) << area.Start;
    }

    layout.SetTotalMemory(Areas{Area(0, 2, 0)});
    // The same case one level down: the area has a normal size and only the pieces in it weigh
    // nothing.
    layout.SetMemoryMap(Areas{Area(0, 2, MemoryKind::Ram)});
    layout.SetUsedMemory(Areas{Area(0, 0, MemoryKind::Data, "\r\nUsed by item A"),
                               Area(1, 0, MemoryKind::Data, "\r\nUsed by item B")},
                         false);
    (void)Paint(400, 600);
    const TMemoryDef& ram = layout.Map()[0];
    ASSERT_EQ(ram.SubAreas.size(), 2U);
    for (const TMemoryDef& piece : ram.SubAreas) {
        EXPECT_TRUE(Within(piece.DrawRect, ram.DrawRect)) << piece.Start;
    }
}

TEST_F(MemMapLayout, UsedPiecesAreSplitOverAreasOrRefusedOutsideThem) {
    layout.SetMemoryMap(
        Areas{Area(0, 0x100, MemoryKind::Ram), Area(0x100, 0x100, MemoryKind::Flash)});
    // The piece covers 0xF0 to 0x10F and crosses the border at 0x100, so each area receives 0x10
    // units of it.
    layout.SetUsedMemory(Areas{Area(0xF0, 0x20, MemoryKind::Data, "\r\nUsed by item X")}, false);
    ASSERT_EQ(layout.Map()[0].SubAreas.size(), 1U);
    ASSERT_EQ(layout.Map()[1].SubAreas.size(), 1U);
    EXPECT_EQ(layout.Map()[0].SubAreas[0].Start, 0xF0);
    EXPECT_EQ(layout.Map()[0].SubAreas[0].Size, 0x10);
    EXPECT_EQ(layout.Map()[1].SubAreas[0].Start, 0x100);
    EXPECT_EQ(layout.Map()[1].SubAreas[0].Size, 0x10);

    const Areas outside{Area(0x10, 4, MemoryKind::Data, "\r\nA"),
                        Area(0x8000, 4, MemoryKind::Data, "\r\nB")};
    // The inner catch checks the message and throws again, because EXPECT_THROW itself sees only
    // the type.
    EXPECT_THROW(
        {
            try {
                layout.SetUsedMemory(outside, false);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Used memory out of address space");
                throw;
            }
        },
        std::runtime_error);
    // The piece placed before the failure stays.
    EXPECT_EQ(layout.Map()[0].SubAreas.size(), 1U);
    // With the flag set, pieces outside the areas are left out without an error, and those inside
    // are placed as usual.
    layout.SetUsedMemory(outside, true);
    EXPECT_EQ(layout.Map()[0].SubAreas.size(), 1U);
    EXPECT_TRUE(layout.Map()[1].SubAreas.empty());
    EXPECT_TRUE(layout.UsedGiven());
}

TEST_F(MemMapLayout, HintsNameTheAreaAndWhatUsesIt) {
    layout.SetTotalMemory(Areas{Area(0, 0x10000, 0)});
    layout.SetMemoryMap(Areas{Area(0, 0x100, MemoryKind::Ram),
                              Area(0x1000, 0x1000, MemoryKind::Flash),
                              Area(0x8000, 0x100, MemoryKind::Io)});
    (void)Paint(400, 900);
    // Without used memory only the range.
    EXPECT_EQ(HintOver(layout.Map()[0]), "Memory RAM from 0x0000 to 0x00FF");

    layout.SetUsedMemory(Areas{Area(0x1100, 0x100, MemoryKind::Flash, "\r\nUsed by item Tbl")},
                         false);
    (void)Paint(400, 900);
    // Once used memory has been given, an area without pieces is reported as unused; before that
    // the hint makes no statement about use.
    EXPECT_EQ(HintOver(layout.Map()[0]), "Memory RAM from 0x0000 to 0x00FF\r\nIt is not used");
    const TMemoryDef& flash = layout.Map()[1];
    ASSERT_EQ(flash.SubAreas.size(), 1U);
    const TMemoryDef& piece = flash.SubAreas[0];
    const int y = (flash.DrawRect.Top + flash.DrawRect.Bottom) / 2;
    EXPECT_EQ(layout.HintAt((piece.DrawRect.Left + piece.DrawRect.Right) / 2, y, false),
              "Memory FLASH from 0x1000 to 0x1FFF\r\nUsed as Memory FLASH from 0x1100 to "
              "0x11FF\r\nUsed by item Tbl");
    // The unused stretch is limited by the neighbouring piece: from the area's start to 0x1100 - 1
    // = 0x10FF here, and from 0x1100 + 0x100 = 0x1200 to the area's end on the right.
    EXPECT_EQ(layout.HintAt(flash.DrawRect.Left + 1, y, false),
              "Memory FLASH from 0x1000 to 0x1FFF\r\nNot used from 0x1000 to 0x10FF");
    EXPECT_EQ(layout.HintAt(flash.DrawRect.Right - 1, y, false),
              "Memory FLASH from 0x1000 to 0x1FFF\r\nNot used from 0x1200 to 0x1FFF");

    // The gap between RAM and FLASH, and above the last area.
    const int gapY = (layout.Map()[0].DrawRect.Top + flash.DrawRect.Bottom) / 2;
    EXPECT_EQ(layout.HintAt(100, gapY, false), "No access from 0x0100 to 0x0FFF");
    // The flag changes only the wording: areas hidden in that mode may still be accessible, so the
    // hint speaks of memory.
    EXPECT_EQ(layout.HintAt(100, gapY, true), "No memory from 0x0100 to 0x0FFF");
    EXPECT_EQ(layout.HintAt(100, layout.MapRect().Top + 1, false),
              "No access from 0x8100 to 0xFFFF");
    // Outside the map's columns nothing.
    EXPECT_EQ(layout.HintAt(layout.MapRect().Left - 5, gapY, false), "");
}

// The database may flag an area with no kind of memory; the pointer over it, or over a piece
// without a kind in it, gets a hint all the same.
TEST_F(MemMapLayout, AnAreaWithoutAKindOfMemoryIsHinted) {
    // These bits name no kind of memory, so the hint must leave the name out.
    constexpr int CodeAndDataOnly = 0x0180;
    layout.SetMemoryMap(Areas{Area(0, 0x100, CodeAndDataOnly)});
    (void)Paint(400, 600);
    EXPECT_EQ(HintOver(layout.Map()[0]), "Memory from 0x0000 to 0x00FF");

    // The piece has neither kind nor description, so its line holds only the range and no user
    // line follows.
    layout.SetUsedMemory(Areas{Area(0, 0x100, 0)}, false);
    (void)Paint(400, 600);
    ASSERT_EQ(layout.Map()[0].SubAreas.size(), 1U);
    EXPECT_EQ(HintOver(layout.Map()[0].SubAreas[0]),
              "Memory from 0x0000 to 0x00FF\r\nUsed as Memory from 0x0000 to 0x00FF");
}

TEST_F(MemMapLayout, TheGapBelowTheFirstAreaStartsAtTheTotal) {
    // The total supplies the lower bound; the map alone would only say that the first area starts
    // at 0x100.
    layout.SetTotalMemory(Areas{Area(0, 0x10000, 0)});
    layout.SetMemoryMap(Areas{Area(0x100, 0x100, MemoryKind::Ram)});
    (void)Paint(400, 600);
    EXPECT_EQ(layout.HintAt(100, layout.MapRect().Bottom - 1, false),
              "No access from 0x0000 to 0x00FF");
}

} // namespace
} // namespace ds
