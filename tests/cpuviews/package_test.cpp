/*
 * Checks where pins end up around a package and how its outline, pin 1 marker and notch follow
 * from its measures. Most tests build a real view, let it lay out its pins and read the numbers
 * back by side and position, so numbering and placement are checked together. The side lists run
 * left to right or top to bottom; where the numbering direction matters they are first joined into
 * a clockwise ring. The outline and marker tests use a package without a view.
 */
#include "cpuviews/package.h"

#include "cpuviews/io_view.h"
#include "cpuviews/recording_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace ds {
namespace {

// The pin numbers of each side of an unrotated classic view: top and bottom from left to right,
// left and right from top to bottom.
std::map<TOrientation, std::vector<int>> Sides(const TIOView& view) {
    std::map<TOrientation, std::vector<std::pair<int, int>>> placed;
    for (int n = 1; n <= view.NumOfAllPins(); ++n) {
        const TPin& pin = view.Pin(n);
        // Pins on the top and bottom differ in x, those on the left and right in y, so that
        // coordinate gives the order on a side.
        const int along = IsVertical(pin.PinOrient()) ? pin.X() : pin.Y();
        placed[pin.PinOrient()].emplace_back(along, n);
    }
    std::map<TOrientation, std::vector<int>> sides;
    for (auto& [side, pins] : placed) {
        // The position comes first in each pair, so the sort goes by place and not by pin number.
        std::sort(pins.begin(), pins.end());
        for (const auto& [along, n] : pins) {
            sides[side].push_back(n);
        }
    }
    return sides;
}

// A negative step gives a falling run: 33, -1, 11 yields 33 down to 23.
std::vector<int> Numbers(int from, int step, int count) {
    std::vector<int> run;
    for (int i = 0; i < count; ++i) {
        run.push_back(from + i * step);
    }
    return run;
}

struct TClassicView {
    // Declared before the view, which is constructed with it, so it also outlives the view.
    test::TRecordingScreen screen;
    TIOView view{screen};
    TClassicView(int perSide, bool clockwise, TOrientation side, TPin1Position position) {
        // Locked, the five settings lead to one layout, and no pins are placed from a half-changed
        // package.
        view.SetUnlocked(false);
        view.SetNumOfPinsHoriz(perSide);
        view.SetNumOfPinsVert(perSide);
        view.SetClockwiseNumbering(clockwise);
        view.SetPin1Side(side);
        view.SetPin1Position(position);
        view.SetUnlocked(true);
    }
};

TEST(PackageGeometry, FortyFourPinsClockwiseAndCounterClockwise) {
    const TClassicView cw(11, true, TOrientation::orUp, TPin1Position::ppEDGE);
    auto sides = Sides(cw.view);
    // Clockwise, the numbers rise to the right along the top and then downwards. The bottom and
    // left are read against that direction, so their lists fall.
    EXPECT_EQ(sides[TOrientation::orUp], Numbers(1, 1, 11));
    EXPECT_EQ(sides[TOrientation::orRight], Numbers(12, 1, 11));
    EXPECT_EQ(sides[TOrientation::orDown], Numbers(33, -1, 11));
    EXPECT_EQ(sides[TOrientation::orLeft], Numbers(44, -1, 11));

    const TClassicView ccw(11, false, TOrientation::orUp, TPin1Position::ppEDGE);
    sides = Sides(ccw.view);
    // Pin 1 is now the rightmost at the top, since the numbers run to the left from there and then
    // down the left side.
    EXPECT_EQ(sides[TOrientation::orUp], Numbers(11, -1, 11));
    EXPECT_EQ(sides[TOrientation::orLeft], Numbers(12, 1, 11));
    EXPECT_EQ(sides[TOrientation::orDown], Numbers(23, 1, 11));
    EXPECT_EQ(sides[TOrientation::orRight], Numbers(44, -1, 11));

    const TClassicView left(11, false, TOrientation::orLeft, TPin1Position::ppEDGE);
    EXPECT_EQ(Sides(left.view)[TOrientation::orLeft], Numbers(1, 1, 11));
}

// Around the package clockwise: top left to right, right down, bottom right to left, left up.
std::vector<int> Ring(std::map<TOrientation, std::vector<int>> sides) {
    std::vector<int> ring = sides[TOrientation::orUp];
    ring.insert(ring.end(), sides[TOrientation::orRight].begin(),
                sides[TOrientation::orRight].end());
    // The bottom and left lists run against the clock, so they are added backwards.
    ring.insert(ring.end(), sides[TOrientation::orDown].rbegin(),
                sides[TOrientation::orDown].rend());
    ring.insert(ring.end(), sides[TOrientation::orLeft].rbegin(),
                sides[TOrientation::orLeft].rend());
    return ring;
}

TEST(PackageGeometry, EverySideAndDirectionNumbersAround) {
    for (const bool clockwise : {true, false}) {
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(std::string(clockwise ? "cw " : "ccw ") +
                         std::string(OrientationTexts[s]));
            const TOrientation side = OrientationOf(s);
            const TClassicView edge(11, clockwise, side, TPin1Position::ppEDGE);
            const auto sides = Sides(edge.view);
            const std::vector<int> ring = Ring(sides);
            ASSERT_EQ(ring.size(), 44U);
            for (std::size_t i = 0; i < ring.size(); ++i) {
                const int next = ring[(i + 1) % ring.size()];
                // Both forms wrap at 44. Clockwise, 44 is followed by 44 % 44 + 1 = 1; the other
                // way 1 is followed by (1 + 42) % 44 + 1 = 44, and 2 by 1.
                const int expected = clockwise ? ring[i] % 44 + 1 : (ring[i] + 42) % 44 + 1;
                ASSERT_EQ(next, expected) << i;
            }
            // Pin 1 is the side's first pin in numbering direction.
            std::vector<int> own = sides.at(side);
            if (side == TOrientation::orDown || side == TOrientation::orLeft) {
                std::reverse(own.begin(), own.end()); // as the ring runs
            }
            // Read clockwise, a side starts with pin 1 when numbered clockwise and ends with it
            // when numbered the other way.
            EXPECT_EQ(clockwise ? own.front() : own.back(), 1);
            EXPECT_EQ(edge.view.Package().Pin1Side, side);
        }
    }
}

TEST(PackageGeometry, CentredPinOne) {
    struct Row {
        const char* name;
        int perSide;
        bool clockwise;
        int indexFromLeft;
    };
    // Ten pins have two in the middle, at 4 and 5. The one reached first in the numbering
    // direction is pin 1: 4 from the left, 5 from the right.
    const Row rows[] = {
        {"eleven_cw", 11, true, 5}, {"ten_cw", 10, true, 4}, {"ten_ccw", 10, false, 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TClassicView centred(row.perSide, row.clockwise, TOrientation::orUp,
                                   TPin1Position::ppCENTER);
        const auto top = Sides(centred.view).at(TOrientation::orUp);
        EXPECT_EQ(top[static_cast<std::size_t>(row.indexFromLeft)], 1);
    }
}

TEST(PackageGeometry, OutlineTurnsWithTheView) {
    TPackage package;
    package.SetWidth(100);
    package.SetHeight(60);
    package.SetCuts(10, 4, 0, 0);
    // The half sizes are 50 and 30, and a cut of 10 shortens both edges at the top left corner:
    // -50 + 10 = -40 on the top edge, -30 + 10 = -20 on the left one.
    EXPECT_EQ(package.Outline()[0], (TCanvasPoint{-40, -30}));
    EXPECT_EQ(package.Outline()[7], (TCanvasPoint{-50, -20}));
    package.SetOrientation(TOrientation::orRight);
    // Half sizes exchanged; the left-bottom cut is now at the top left.
    EXPECT_EQ(package.Outline()[0], (TCanvasPoint{-26, -50}));
    // The cut of 10 has moved to the top right corner: -50 + 10 = -40.
    EXPECT_EQ(package.Outline()[2], (TCanvasPoint{30, -40}));
    // The edges belong to the package, and this corner has no cut; one pixel further to the right
    // is outside.
    EXPECT_TRUE(package.Contains(30, 50));
    EXPECT_FALSE(package.Contains(31, 0));
}

TEST(PackageGeometry, MarkerRadiiAndNotch) {
    TPackage package;
    package.PinWidth = 10;
    package.Pin1IdSize = 1;
    EXPECT_EQ(package.MarkerRadius(), 5);
    package.PinWidth = 30;
    package.Pin1IdSize = 20;
    EXPECT_EQ(package.MarkerRadius(), 7);

    package.SetWidth(100);
    package.SetHeight(100);
    package.NotchRadius = 0;
    test::TRecordingCanvas none;
    package.Draw(none, 0, false, 0);
    // A notch radius of 0 means no notch, so no pie may be drawn, not even an empty one.
    EXPECT_TRUE(none.Calls("pie").empty());
    package.NotchRadius = 6;
    package.NotchSide = TOrientation::orUp;
    test::TRecordingCanvas notch;
    package.Draw(notch, 0, false, 0);
    EXPECT_EQ(notch.Calls("pie").size(), 1U);
}

TEST(PackageGeometry, BallGridOfOneColumnLiesOnTheCentreLine) {
    test::TRecordingScreen screen;
    TIOView view(screen);
    view.SetUnlocked(false);
    // The type and the grid must be set before the total, which is accepted only if the grid can
    // hold it.
    view.SetPackageType(TPackageType::ptBGA);
    view.SetNumOfPinsHoriz(1);
    view.SetNumOfPinsVert(4);
    view.SetNumOfAllPins(4);
    view.SetUnlocked(true);
    ASSERT_EQ(view.NumOfAllPins(), 4);
    for (int n = 1; n <= 4; ++n) {
        // A single column has no neighbour to be spaced from, so the four balls differ only in y,
        // with pin 1 at the top.
        EXPECT_EQ(view.Pin(n).X(), view.Pin(1).X());
        EXPECT_TRUE(view.Pin(n).CirclePin);
    }
    EXPECT_LT(view.Pin(1).Y(), view.Pin(4).Y());
}

} // namespace
} // namespace ds
