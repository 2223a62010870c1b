/*
 * Drives a package view on a recording screen and checks its setters, painting, hit tests, size
 * search, printing and hints. A setter marks what must be redrawn, laying out at once or, while
 * the view is locked, when it is unlocked. Paint then renders what is pending and returns whether
 * it did. The layout and render counters and the recorded canvas calls show how much work was
 * done, so several tests paint once first to start from a settled state.
 */
#include "cpuviews/io_view.h"

#include "cpuviews/recording_canvas.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

class IOViewTest : public ::testing::Test {
protected:
    test::TRecordingScreen screen;
    TIOView view{screen};
};

TEST_F(IOViewTest, ClampsItsCounts) {
    // Counts beyond the limits are ignored rather than clamped, so the starting 11 survives both
    // calls.
    view.SetNumOfPinsHoriz(513);
    view.SetNumOfPinsHoriz(-1);
    EXPECT_EQ(view.NumOfPinsHoriz(), 11);
    view.SetNumOfPinsVert(0);
    view.SetNumOfPinsHoriz(0);
    EXPECT_EQ(view.NumOfPinsVert(), 1);
    // The total of a classic package follows from its sides: 2 * (0 + 1) = 2. At least one pair of
    // pins remains even though both counts were set to 0.
    EXPECT_EQ(view.NumOfAllPins(), 2);
    view.SetViewSize(-3);
    EXPECT_EQ(view.ViewSize(), 0.0F);
    view.SetBarNumOfButtons(300);
    EXPECT_EQ(view.BarNumOfButtons(), 256);
    view.SetNumOfAllPins(1); // a classic package keeps its count
    EXPECT_EQ(view.NumOfAllPins(), 2);
    view.SetPackageType(TPackageType::ptBGA);
    // A ball grid may have fewer balls than places, so its total can be set, but not above columns
    // times rows.
    view.SetNumOfAllPins(5); // more than the grid holds
    EXPECT_NE(view.NumOfAllPins(), 5);
    // Out-of-range pins are ignored.
    view.SetPinName(99, "X");
    EXPECT_EQ(view.GetPinName(99), "");
    EXPECT_EQ(view.GetPinColorType(0), TColorType::coDefault);
}

TEST_F(IOViewTest, LockedChangesLayOutAndRenderOnce) {
    ASSERT_TRUE(view.Paint(true));
    const int layouts = view.LayoutCount();
    const int renders = view.RenderCount();
    // While locked, the setters below neither lay out nor render. Without the lock each could cost
    // a layout of its own.
    view.SetUnlocked(false);
    view.SetPackageColor(0x123456);
    view.SetPackageWidth(20);
    view.SetPackageHeight(20);
    view.SetPinLength(0.6F);
    view.SetPinWidth(0.7F);
    view.SetWireColor(0x0000FF);
    view.SetSignSize(0.5F);
    view.SetViewOrientation(TOrientation::orLeft);
    view.SetClockwiseNumbering(true);
    view.SetPackageName("QFP44");
    EXPECT_EQ(view.LayoutCount(), layouts);
    EXPECT_FALSE(view.Paint(false));
    view.SetUnlocked(true);
    EXPECT_EQ(view.LayoutCount(), layouts + 1);
    // State 3 stands for the whole view, 1 for the pins alone and 0 for nothing pending.
    EXPECT_EQ(view.RedrawState(), 3);
    EXPECT_TRUE(view.Paint(true));
    EXPECT_FALSE(view.Paint(true));
    EXPECT_EQ(view.RenderCount(), renders + 1);
}

TEST_F(IOViewTest, PinsChangedRedrawsOnlyThePins) {
    ASSERT_TRUE(view.Paint(true));
    screen.canvas.calls.clear();
    view.SetUnlocked(false);
    view.SetPinColorType(1, TColorType::coHighlight);
    // This call also ends the lock, so no SetUnlocked(true) has to follow.
    view.PinsChanged();
    EXPECT_TRUE(view.Unlocked());
    EXPECT_EQ(view.RedrawState(), 1);
    ASSERT_TRUE(view.Paint(true));
    // The background fill covers the whole 400 by 400 screen, so its absence shows that the rest
    // of the picture was kept.
    EXPECT_TRUE(screen.canvas.Calls("fill (0,0,400,400)").empty());
}

TEST_F(IOViewTest, HitTestOrder) {
    view.SetViewSize(15);
    ASSERT_TRUE(view.Paint(true));
    int pinNo = 0;
    int resNo = 0;
    const TRect body = view.Pin(1).Body();
    EXPECT_EQ(view.HitTest(body.left, body.top, pinNo, resNo), THit::Pin);
    EXPECT_EQ(pinNo, 1);
    const TCanvasPoint centre = view.Center();
    EXPECT_EQ(view.HitTest(centre.x, centre.y, pinNo, resNo), THit::Package);
    // A hit that is not on a pin must reset the number left by the hit before.
    EXPECT_EQ(pinNo, 0);
    EXPECT_EQ(view.HitTest(0, 0, pinNo, resNo), THit::None);

    view.SetBarNumOfButtons(1);
    view.SetBarButtonName(1, "TC0");
    ASSERT_TRUE(view.Paint(true));
    const TResourceBar& bar = view.Bar();
    ASSERT_TRUE(bar.Visible());
    const TCanvasPoint grid = bar.GridOrigin();
    // The icon sits at the button's left end, so a point near the right edge hits the button
    // itself.
    EXPECT_EQ(view.HitTest(grid.x + bar.ButtonWidth() - 2, grid.y + 3, pinNo, resNo), THit::Button);
    EXPECT_EQ(resNo, 1);
    EXPECT_EQ(view.HitTest(grid.x + 3, grid.y + 3, pinNo, resNo), THit::ButtonIcon);
    // The bottom view neither draws nor hits the bar.
    view.SetShowBottomBGA(true);
    ASSERT_TRUE(view.Paint(true));
    // The same point now meets the package, which shows that the bar lies over it and is asked
    // first when shown.
    EXPECT_EQ(view.HitTest(grid.x + 3, grid.y + 3, pinNo, resNo), THit::Package);
}

TEST_F(IOViewTest, BallGridFromTheTopHasNoBalls) {
    view.SetUnlocked(false);
    // The type comes first because a classic package refuses a total of its own, and the grid
    // comes before the total because it limits it: 8 * 8 = 64.
    view.SetPackageType(TPackageType::ptBGA);
    view.SetNumOfPinsHoriz(8);
    view.SetNumOfPinsVert(8);
    view.SetNumOfAllPins(64);
    view.SetUnlocked(true);
    ASSERT_EQ(view.NumOfAllPins(), 64);
    ASSERT_TRUE(view.Paint(true));
    EXPECT_TRUE(screen.canvas.Calls("ellipse").size() <= 1U); // the pin-1 marker at most
    const TRect ball = view.Pin(1).Body();
    // Starting at -1 makes sure that the 0 expected below was written by the hit test.
    int pinNo = -1;
    int resNo = 0;
    EXPECT_EQ(view.HitTest(ball.left + 1, ball.top + 1, pinNo, resNo), THit::Package);
    EXPECT_EQ(pinNo, 0);
    view.SetShowBottomBGA(true);
    // No paint is needed in between: the hit test follows the new side at once.
    EXPECT_EQ(view.HitTest(ball.left + 1, ball.top + 1, pinNo, resNo), THit::Pin);
    EXPECT_EQ(pinNo, 1);
}

TEST_F(IOViewTest, FindViewSizeWithNoStoreKeepsTheFit) {
    view.SetViewSize(10);
    int w = 0;
    int h = 0;
    // The first flag is off, so this search stores its width and height as the fit. The search
    // tries other sizes but puts the view's own size back.
    const float fit = view.FindViewSize(false, false, false, w, h);
    EXPECT_GT(fit, 0.0F);
    EXPECT_LT(w, 400);
    EXPECT_EQ(view.FitWidth(), w);
    EXPECT_EQ(view.ViewSize(), 10.0F);
    screen.width = 800;
    screen.height = 800;
    view.SetViewSize(10);
    int w2 = 0;
    int h2 = 0;
    // With the first flag on, the result is returned but the stored fit stays, although the larger
    // screen gives a larger scale.
    const float larger = view.FindViewSize(true, false, false, w2, h2);
    EXPECT_GT(larger, fit);
    EXPECT_EQ(view.FitWidth(), w);
    EXPECT_EQ(view.FitHeight(), h);
}

// A CPU without visible devices has no bar buttons: the bar's level is found like the others,
// not left at the search's upper bound.
TEST_F(IOViewTest, ABarWithoutButtonsFitsAtAPlainScale) {
    ASSERT_EQ(view.BarNumOfButtons(), 0);
    // The search must overwrite both values; -7 would remain if it returned without measuring.
    int w = -7;
    int h = -7;
    const float bar = view.FindViewSize(false, false, true, w, h);
    EXPECT_LT(bar, 100.0F);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
}

// A print lays the view out again at the screen's size: the next paint draws the whole view,
// not the blank bitmap the lay-out made.
TEST_F(IOViewTest, PrintingLeavesTheScreenDrawingWhole) {
    ASSERT_TRUE(view.Paint(true));
    ASSERT_EQ(view.RedrawState(), 0);
    test::TRecordingCanvas printer;
    view.PrintTo(printer, {0, 0, 300, 200}, true);
    // Any state but 0 will do here; the fill of the full screen checked below proves that the
    // whole view is drawn.
    EXPECT_NE(view.RedrawState(), 0);
    screen.canvas.calls.clear();
    ASSERT_TRUE(view.Paint(true));
    EXPECT_FALSE(screen.canvas.Calls("fill (0,0,400,400)").empty());
}

TEST_F(IOViewTest, PrintBeforeAnyFitDrawsFlat) {
    // No storing search has run: the icon zoom must not divide by a fit of 0.
    ASSERT_EQ(view.FitWidth(), 0);
    test::TRecordingCanvas printer;
    view.PrintTo(printer, {0, 0, 200, 200}, true);
    EXPECT_FALSE(printer.Calls("line").empty());
    // The filter matches the start of a call, so this rules out a fill from the origin to any
    // size.
    EXPECT_TRUE(printer.Calls("fill (0,0,").empty()); // no background on paper
    // Printing lays out for the paper and must then restore the screen's scale and width.
    EXPECT_EQ(view.ViewSize(), 10.0F);
    EXPECT_EQ(view.ViewWidth(), 400);
}

TEST_F(IOViewTest, HintsChangeOnlyWhenTheTextDiffers) {
    view.PackageHint = "QFP44";
    const TCanvasPoint centre = view.Center();
    bool changed = false;
    EXPECT_EQ(view.MouseMove(centre.x, centre.y, true, changed), "QFP44");
    EXPECT_TRUE(changed);
    (void)view.MouseMove(centre.x + 1, centre.y, true, changed);
    // One pixel further the text is the same, so the caller has no reason to renew the hint.
    EXPECT_FALSE(changed);
}

} // namespace
} // namespace ds
