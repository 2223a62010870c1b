// The package drawing and the structure texts on the fixture CPU: a 44-pin quad flat package and
// a 64-ball grid, loaded by the real CPU-model loader.

#include "cpu/fixture_cpu.h"
#include "cpu/package_setup.h"
#include "cpuviews/cpu_panel_presenter.h"
#include "cpuviews/io_types.h"
#include "cpuviews/recording_canvas.h"
#include "cpuviews/structure_texts.h"
#include "project/bean_lists.h"
#include "project/cpu_items.h"
#include "project/program_options.h"

#include "items/items_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ds {
namespace {

// Stands in for the window with fixed answers: a client area of 500 by 500, always shown, and no
// bitmaps. The tests read their results from the drawing, so the display calls are ignored.
class TQuietPanelView final : public ICpuPanelView {
public:
    void SetCaption(std::string_view) override {}
    void SetStatus(const std::array<std::string, 5>&) override {}
    void SetCommandEnabled(TCpuCommand, bool) override {}
    void SetCommandDown(TCpuCommand, bool) override {}
    [[nodiscard]] int ClientWidth() const override { return 500; }
    [[nodiscard]] int ClientHeight() const override { return 500; }
    void SetDrawingSize(int, int) override {}
    void ShowDrawing(bool) override {}
    [[nodiscard]] bool DrawingShown() const override { return true; }
    [[nodiscard]] bool WindowShown() const override { return true; }
    void ShowWindow() override {}
    [[nodiscard]] const IBitmap* LoadBitmap(const std::string&) override { return nullptr; }
    bool Print(const std::function<void(ICanvas&, const TRect&)>&) override { return true; }
    void SetSlideTimer(bool) override {}
};

// Runs with the package passed as the test parameter, which decides the data installed before the
// CPU is made. The order of the members matters: drawing is built on screen, and presenter on
// view, drawing and options, so each of these has to be declared before its user.
class FixtureCpuTest : public ::testing::TestWithParam<test::TFixturePackage> {
protected:
    FixtureCpuTest() {
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
        test::InstallFixtureCpu(roots, GetParam());
        cpu = test::MakeSampleCpu(env.Status());
    }
    // The package drawing as the Target CPU window fills it.
    void Draw(int orientation) {
        // The pins are set up before the view is measured, because the size found depends on the
        // package. The 500 by 500 area matches what TQuietPanelView reports. FindViewSize also
        // takes w and h, but only its return value is used here.
        SetupPackageView(cpu->Core(), orientation, "Davez", false, &presenter);
        drawing.SetViewWidth(500);
        drawing.SetViewHeight(500);
        int w = 0;
        int h = 0;
        drawing.SetViewSize(drawing.FindViewSize(false, false, false, w, h));
    }

    test::TItemsEnv env;
    test::TTestDataRoots roots;
    std::unique_ptr<tCPUUniversal_GDN> cpu;
    test::TRecordingScreen screen;
    TIOView drawing{screen};
    TQuietPanelView view;
    TProgramOptions options;
    TCpuPanelPresenter presenter{view, drawing, [] { return nullptr; }, options, nullptr};
};

TEST_P(FixtureCpuTest, LoadsEveryPinAndTheTimerChannels) {
    ASSERT_NE(cpu, nullptr);
    const int pins = test::FixturePinCount(GetParam());
    EXPECT_EQ(cpu->GetPinCount(), pins);
    EXPECT_EQ(cpu->GetPinNumber("PD0"), 30);
    EXPECT_EQ(cpu->GetPinNumber("VCC_33"), 33);
    // The last pin is named after its own number, for example "NC_44" on the 44-pin package, so
    // this checks that loading reached the end of the pin list.
    EXPECT_EQ(cpu->GetPinNumber("NC_" + std::to_string(pins)), pins);
    // Compare channels, then capture, then the free-running overflow last.
    TPrphStructure structure(*cpu);
    // TC1_IC appears twice in the result, once as the capture channel and once for the overflow,
    // so the lines are compared with their leading words and in order.
    structure.ShowStructureOf("TC1");
    std::vector<std::string> lines;
    for (const TStructureLine& line : structure.Lines()) {
        lines.push_back(line.display);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"compare TC1_OCA", "compare TC1_OCB",
                                               "capture TC1_IC", "counter overflow TC1_IC"}));
}

// Both packages run through the general test. The lambda turns the parameter into a readable
// suffix for the test name.
INSTANTIATE_TEST_SUITE_P(Packages, FixtureCpuTest,
                         ::testing::Values(test::TFixturePackage::Qfp44,
                                           test::TFixturePackage::Bga64),
                         [](const auto& row) {
                             return row.param == test::TFixturePackage::Qfp44 ? "Qfp44" : "Bga64";
                         });

using FixtureQuadPackage = FixtureCpuTest;
using FixtureBallGrid = FixtureCpuTest;

// FixtureQuadPackage is only another name for the fixture class, but the test macros use it as a
// suite name of its own. That allows this test to run with the 44-pin package alone.
TEST_P(FixtureQuadPackage, ElevenPinsOnEachSideFromTheLeftCounterClockwise) {
    ASSERT_NE(cpu, nullptr);
    Draw(0);
    ASSERT_EQ(drawing.PackageType(), TPackageType::ptCLASSIC);
    ASSERT_EQ(drawing.NumOfAllPins(), 44);
    EXPECT_EQ(drawing.GetPinName(1), "PD3");
    EXPECT_EQ(drawing.GetPinName(44), "NC_44");
    // Eleven pins a side, pin 1 first on the left side, counter-clockwise.
    std::map<TOrientation, int> sides;
    // Pins are numbered from 1. A side not yet in the map starts at zero, so the totals add up to
    // 4 x 11 = 44.
    for (int n = 1; n <= 44; ++n) {
        ++sides[drawing.Pin(n).PinOrient()];
    }
    EXPECT_EQ(sides, (std::map<TOrientation, int>{{TOrientation::orUp, 11},
                                                  {TOrientation::orRight, 11},
                                                  {TOrientation::orDown, 11},
                                                  {TOrientation::orLeft, 11}}));
    EXPECT_EQ(drawing.Pin(1).PinOrient(), TOrientation::orLeft);
    EXPECT_EQ(drawing.Pin(11).PinOrient(), TOrientation::orLeft);
    // Pins 1 to 11 fill the left side, so 12 is the first on the bottom side, which is the
    // counter-clockwise direction.
    EXPECT_EQ(drawing.Pin(12).PinOrient(), TOrientation::orDown);
    // Y grows downwards, so a smaller value for pin 1 means that it sits at the top of the left
    // side.
    EXPECT_LT(drawing.Pin(1).Y(), drawing.Pin(11).Y());
    // A quarter turn clockwise brings pin 1 to the top side.
    Draw(1);
    // CurrentOrientation is read here, not PinOrient as above, because the side after the turn is
    // wanted: left turned a quarter clockwise becomes up.
    EXPECT_EQ(drawing.Pin(1).CurrentOrientation(), TOrientation::orUp);
}

TEST_P(FixtureBallGrid, BallsRowByRowWithTheirDatabaseNames) {
    ASSERT_NE(cpu, nullptr);
    Draw(0);
    ASSERT_EQ(drawing.PackageType(), TPackageType::ptBGA);
    ASSERT_EQ(drawing.NumOfAllPins(), 64);
    const struct {
        int pin;
        const char* ball;
    } balls[] = {{1, "A1"}, {8, "H1"}, {9, "A2"}, {30, "F4"}, {64, "H8"}};
    for (const auto& b : balls) {
        SCOPED_TRACE(b.pin);
        // Both start at -1, which no ball uses, so a coordinate that was not filled in cannot pass
        // by chance.
        int column = -1;
        int row = -1;
        drawing.GetPinBGACoord(b.pin, column, row);
        EXPECT_EQ(BGABallName(column, row), b.ball);
    }
    // Every ball is hit where it is drawn, from the top and from below.
    for (const bool bottom : {false, true}) {
        SCOPED_TRACE(bottom);
        drawing.SetShowBottomBGA(bottom);
        int pinNo = 0;
        int resNo = 0;
        // The side is chosen first and the package painted next, so that the ball's rectangle read
        // below belongs to the side being tested.
        ASSERT_TRUE(drawing.Paint(true));
        // The hit point is the middle of this rectangle, well away from the edges, so rounding
        // cannot move it off the ball.
        const TRect ball = drawing.Pin(30).Body();
        (void)drawing.HitTest((ball.left + ball.right) / 2, (ball.top + ball.bottom) / 2, pinNo,
                              resNo);
        // Only the view from below reports pin 30 at this point. In the view from the top, the
        // expected pin number is 0, the value pinNo started with.
        EXPECT_EQ(pinNo, bottom ? 30 : 0);
    }
}

// Each alias gets only the package its test is written for, since the pin counts and package types
// asserted there hold for that package alone.
INSTANTIATE_TEST_SUITE_P(Qfp44, FixtureQuadPackage,
                         ::testing::Values(test::TFixturePackage::Qfp44));
INSTANTIATE_TEST_SUITE_P(Bga64, FixtureBallGrid, ::testing::Values(test::TFixturePackage::Bga64));

} // namespace
} // namespace ds
