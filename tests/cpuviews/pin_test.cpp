/*
 * Checks the geometry and drawing of a package lead by reading back what it computes and the text
 * log of a recording canvas. A helper builds one lead with round numbers, so the expected
 * coordinates can be worked out by hand. The drawing tests configure the lead, draw it, then
 * compare logged lines and texts, or read the icon area that drawing leaves behind. Names that
 * have to be told apart are settled over the whole set of pins before any of them is drawn.
 */
#include "cpuviews/pin.h"

#include "cpuviews/recording_canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

TPin Lead(TOrientation pinOrient, TOrientation view) {
    TPin pin;
    pin.SetXCenter(100);
    pin.SetYCenter(100);
    pin.SetPinLength(10);
    pin.SetPinWidth(6);
    pin.SetPinOrient(pinOrient);
    pin.SetPackageOrient(view);
    pin.SetX(5);
    pin.SetY(-20);
    // The edge colours expected below derive from this grey: $D0D0D0 on the top edge is lighter,
    // $404040 on the right edge darker.
    pin.PinColorDefault = 0x808080;
    pin.BorderX = 200;
    pin.BorderY = 200;
    return pin;
}

TEST(Pin, WidthIsStoredAsHalf) {
    TPin pin;
    pin.SetPinWidth(7);
    // Width 7 halves to 3 and reads back as 2 x (3 + 1) = 8; width 0 reads back as 2, so a lead
    // keeps some thickness.
    EXPECT_EQ(pin.PinWidth(), 8);
    pin.SetPinWidth(0);
    EXPECT_EQ(pin.PinWidth(), 2);
}

TEST(Pin, BodyPerScreenOrientation) {
    struct Row {
        const char* name;
        TOrientation view;
        TCanvasPoint anchor;
        TRect body;
    };
    // A top lead at offset (5, -20) around (100, 100), 10 long, half width 3.
    const Row rows[] = {
        {"up", TOrientation::orUp, {105, 80}, {102, 70, 108, 80}},
        {"right", TOrientation::orRight, {120, 105}, {120, 102, 131, 108}},
        {"down", TOrientation::orDown, {95, 120}, {92, 120, 98, 131}},
        {"left", TOrientation::orLeft, {80, 95}, {69, 92, 80, 98}},
    };
    // The offset turns clockwise with the view: (5, -20) becomes (20, 5), (-5, 20) and (-20, -5),
    // added to the centre. The up body spans 80 - 70 = 10 pixels, while the other three span 11,
    // for example 131 - 120.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TPin pin = Lead(TOrientation::orUp, row.view);
        EXPECT_EQ(pin.Anchor(), row.anchor);
        EXPECT_EQ(pin.Body(), row.body);
        // The left and bottom borders count as part of the lead; one pixel further left does not.
        EXPECT_TRUE(pin.Contains(row.body.left, row.body.bottom));
        EXPECT_FALSE(pin.Contains(row.body.left - 1, row.body.top));
    }
}

TEST(Pin, SkipsTheEdgeOnThePackage) {
    TPin up = Lead(TOrientation::orUp, TOrientation::orUp);
    test::TRecordingCanvas canvas;
    up.Draw(canvas, 0, 0, 1, nullptr, true, false);
    // Edges from (R,T): top, left, bottom (skipped: points up), right.
    const auto lines = canvas.Calls("line");
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0], "line (108,70)-(102,70) pen $D0D0D0 w1");
    EXPECT_EQ(lines[2], "line (108,80)-(108,70) pen $404040 w1");

    TPin right = Lead(TOrientation::orUp, TOrientation::orRight);
    test::TRecordingCanvas turned;
    right.Draw(turned, 0, 0, 1, nullptr, true, false);
    // The package side of the turned lead is its left edge, x = 120, which the drawing order would
    // run from top to bottom, so that direction is searched for.
    for (const std::string& line : turned.Calls("line")) {
        EXPECT_EQ(line.find("(120,102)-(120,108)"), std::string::npos) << line;
    }
}

TEST(Pin, NamesAreCutAt24Characters) {
    TPin pin = Lead(TOrientation::orRight, TOrientation::orUp);
    // At 6 pixels a character the 30 letters need 180 of the 200 - 3 = 197 pixels of room, so it
    // is the fixed limit of 24 that cuts here.
    pin.PinName = std::string(30, 'N');
    test::TRecordingCanvas canvas;
    canvas.SetFont({"Arial", 1, false, 0}); // fits the lead's width
    pin.Draw(canvas, 0, 0, 1, nullptr, true, true);
    const auto texts = canvas.Calls("text");
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_NE(texts[0].find("'" + std::string(24, 'N') + "'"), std::string::npos);
}

// Names cut to three characters of room: pins whose cut names read alike keep their distinct
// ends, and never two different names show the same text.
TEST(Pin, CutNamesNeverReadAlike) {
    struct Row {
        const char* name;
        std::vector<std::string> names;
        std::vector<std::string> shown;
    };
    const std::vector<Row> rows = {
        {"last_character_differs", {"ADC6", "ADC7", "PB0"}, {"AD6", "AD7", "PB0"}},
        {"whole_name_beside_a_cut_one", {"ADC", "ADC6"}, {"ADC", "AD6"}},
        {"one_name_longer", {"ADC1", "ADC10"}, {"AD1", "AD0"}},
        {"same_names_stay", {"VSSA", "VSSA"}, {"VSS", "VSS"}},
        {"still_alike_shows_none", {"ADC6", "ADC7", "AD6"}, {"", "AD7", "AD6"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<TPin> pins;
        for (const std::string& name : row.names) {
            pins.push_back(Lead(TOrientation::orRight, TOrientation::orUp));
            pins.back().PinName = name;
            // Room beside the lead: 24 - 3 = 21 pixels, three characters of 6.
            pins.back().BorderX = 24;
        }
        test::TRecordingCanvas canvas;
        canvas.SetFont({"Arial", 1, false, 0});
        // Runs once every name and border is set, because the outcome for one pin depends on its
        // neighbours: ADC6 becomes AD6 beside ADC7, but shows nothing when another pin is really
        // called AD6.
        DistinguishPinNames(pins, canvas);
        std::vector<std::string> drawn;
        for (TPin& pin : pins) {
            // A canvas per pin keeps its text apart from the others; the font is the one used for
            // distinguishing, so the same number of characters fits.
            test::TRecordingCanvas pinCanvas;
            pinCanvas.SetFont({"Arial", 1, false, 0});
            pin.Draw(pinCanvas, 0, 0, 1, nullptr, true, true);
            const auto texts = pinCanvas.Calls("text");
            drawn.push_back(texts.empty() ? std::string()
                                          : texts[0].substr(texts[0].find('\'') + 1, 3));
            EXPECT_EQ(pin.NameShown(), !drawn.back().empty());
        }
        EXPECT_EQ(drawn, row.shown);
    }
}

TEST(Pin, WiresAndIconsByParity) {
    const test::TSquareImages images(8, 16);
    const auto wire = [&](int pinNo, bool iconsFit, int image) {
        TPin pin = Lead(TOrientation::orUp, TOrientation::orUp);
        pin.PinNo = pinNo;
        pin.ImageIndex = image;
        pin.Attributes = PinAttrBit(TPinAttr::paOutConnected);
        pin.WireColor = 0x0000FF;
        test::TRecordingCanvas canvas;
        pin.Draw(canvas, 0, 0, 1, &images, iconsFit, false);
        const auto lines = canvas.Calls("line");
        // The wire is the last line drawn, after the lead's edges. The icon area is read after
        // Draw, which sets it.
        return std::make_pair(lines.back(), pin.IconRect());
    };
    // Odd: the wire as long as the pin; even: + 3 x 16 / 2.
    EXPECT_EQ(wire(1, true, 3).first, "line (105,70)-(105,60) pen $0000FF w1");
    // From the tip at y = 70 the even wire runs 10 + 24 = 34 pixels to 36, the odd one 10 pixels
    // to 60. The different lengths keep icons of neighbouring pins from covering each other.
    EXPECT_EQ(wire(2, true, 3).first, "line (105,70)-(105,36) pen $0000FF w1");
    // The 16-pixel icon is centred on x = 105 (97 to 113) and its bottom edge sits at the wire's
    // end, y = 60.
    EXPECT_EQ(wire(1, true, 3).second, (TRect{97, 44, 113, 60}));
    // No room for icons: twice the pin, no icon.
    const auto bare = wire(1, false, 3);
    EXPECT_EQ(bare.first, "line (105,70)-(105,50) pen $0000FF w1");
    // A left border beyond the right one marks the area as empty.
    EXPECT_GT(bare.second.left, bare.second.right);
    // Icon 0 is none: the icon's hit area stays empty.
    TPin none = Lead(TOrientation::orUp, TOrientation::orUp);
    none.Attributes = PinAttrBit(TPinAttr::paOutConnected);
    test::TRecordingCanvas canvas;
    none.Draw(canvas, 0, 0, 1, &images, true, false);
    EXPECT_FALSE(none.IconContains(0, 0));
    EXPECT_TRUE(canvas.Calls("image").empty());
}

} // namespace
} // namespace ds
