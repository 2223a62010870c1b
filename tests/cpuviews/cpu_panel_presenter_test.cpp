/*
 * Checks the CPU window's presenter through a view that only stores what it is told, together with
 * a real drawing object on a recording screen. The tests follow the background picture from the
 * options to the loaded path, the slide show from tick to tick, and the view mode and zoom index
 * through loading and saving of the desktop lines. The last test is separate and checks the rule
 * for renaming peripherals on plain bit strings.
 */
#include "cpuviews/cpu_panel_presenter.h"

#include "cpuviews/cpu_views.h"
#include "cpuviews/recording_canvas.h"
#include "devices/device_feature_set.h"
#include "foundation/data_roots.h"
#include "project/program_options.h"
#include "shell/desktop_file.h"

#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace ds {
namespace {

// A window that remembers what it was told; pictures are "loaded" for every path.
class TRecordingPanelView final : public ICpuPanelView {
public:
    struct TPicture final : IBitmap {
        [[nodiscard]] int Width() const override { return 8; }
        [[nodiscard]] int Height() const override { return 8; }
    };
    void SetCaption(std::string_view text) override { caption = text; }
    void SetStatus(const std::array<std::string, 5>& panels) override { status = panels; }
    // Keeps the last state told for each command. Reading through operator[] gives false for a
    // command that was never mentioned.
    void SetCommandEnabled(TCpuCommand command, bool on) override { enabled[command] = on; }
    void SetCommandDown(TCpuCommand command, bool on) override { down[command] = on; }
    [[nodiscard]] int ClientWidth() const override { return 400; }
    [[nodiscard]] int ClientHeight() const override { return 400; }
    void SetDrawingSize(int, int) override {}
    void ShowDrawing(bool shown) override { drawingShown = shown; }
    [[nodiscard]] bool DrawingShown() const override { return drawingShown; }
    [[nodiscard]] bool WindowShown() const override { return true; }
    void ShowWindow() override {}
    // Records the path and returns a picture that the view owns, so no image file has to exist and
    // loading cannot fail.
    [[nodiscard]] const IBitmap* LoadBitmap(const std::string& path) override {
        loaded.push_back(path);
        return &picture;
    }
    bool Print(const std::function<void(ICanvas&, const TRect&)>&) override { return true; }
    void SetSlideTimer(bool running) override { timer = running; }

    std::string caption;
    std::array<std::string, 5> status{};
    std::map<TCpuCommand, bool> enabled;
    std::map<TCpuCommand, bool> down;
    bool drawingShown = false;
    bool timer = false;
    std::vector<std::string> loaded;
    TPicture picture;
};

class CpuPanelPresenterTest : public ::testing::Test {
protected:
    // The order of these members matters: the drawing is built on the screen, which therefore has
    // to exist before it and be destroyed after it.
    test::TTestDataRoots roots;
    test::TRecordingScreen screen;
    TIOView drawing{screen};
    TRecordingPanelView view;
    TProgramOptions options;
};

TEST_F(CpuPanelPresenterTest, StartsWithTheDesignValuesAndTheConfiguredBackground) {
    // The options are filled before the presenter is made, because its constructor already loads
    // the background. The backslashes of the stored name become slashes below the installation
    // root.
    options.CpuBitmapFileName = "Config\\KS\\CPUbckgr.bmp";
    options.CpuBitmapTilled = true;
    const TCpuPanelPresenter presenter(view, drawing, {}, options, nullptr);
    EXPECT_EQ(view.caption, "CPU");
    EXPECT_EQ(drawing.PackageColor(), 0x989800U);
    EXPECT_EQ(drawing.ViewSize(), 15.0F);
    EXPECT_TRUE(view.down[TCpuCommand::UserNames]);
    EXPECT_FALSE(view.enabled[TCpuCommand::ShowBlockDiagram]);
    EXPECT_FALSE(presenter.ShowsDefaultNames());
    ASSERT_EQ(view.loaded.size(), 1U);
    EXPECT_EQ(view.loaded[0], InstallRoot() + "Config/KS/CPUbckgr.bmp");
    EXPECT_EQ(drawing.BackgroundBitmapStyle(), TBackgroundBitmapStyle::bbsTiled);
}

TEST_F(CpuPanelPresenterTest, BackgroundNamesStayUnderTheInstallationRoot) {
    EXPECT_EQ(TCpuPanelPresenter::BackgroundPath("Config\\KS\\Logo.bmp"),
              InstallRoot() + "Config/KS/Logo.bmp");
    // A name that climbs out of the root with ".." gives an empty path, just as an empty name
    // does.
    EXPECT_EQ(TCpuPanelPresenter::BackgroundPath("..\\..\\etc\\x.bmp"), "");
    EXPECT_EQ(TCpuPanelPresenter::BackgroundPath(""), "");
}

TEST_F(CpuPanelPresenterTest, SlideShowStartsWithTheSecondLineAndWraps) {
    // This text in place of a file name turns the slide show on.
    options.CpuBitmapFileName = "slide show";
    TCpuPanelPresenter presenter(view, drawing, {}, options, nullptr);
    presenter.LoadSlideShow({"a.bmp", "b.bmp", "c.bmp"});
    EXPECT_TRUE(view.timer);
    // Loading the list starts the timer but the first tick already goes to b.bmp; a.bmp appears
    // only after the wrap.
    presenter.SlideShowTick();
    EXPECT_EQ(presenter.BackgroundFile(), "b.bmp");
    // The tick above counts as the first of fifty for b.bmp, so 49 more change nothing and the
    // next one brings c.bmp. Fifty ticks in five seconds make a tick a tenth of a second.
    for (int i = 0; i < 49; ++i) {
        presenter.SlideShowTick();
    }
    EXPECT_EQ(presenter.BackgroundFile(), "b.bmp"); // five seconds each
    presenter.SlideShowTick();
    EXPECT_EQ(presenter.BackgroundFile(), "c.bmp");
    for (int i = 0; i < 50; ++i) {
        presenter.SlideShowTick();
    }
    EXPECT_EQ(presenter.BackgroundFile(), "a.bmp");

    // The presenter reads the options at each tick, so a change made after construction stops the
    // show.
    options.CpuBitmapFileName = "Config\\KS\\CPUbckgr.bmp";
    // In a running show 200 ticks would be four changes of picture.
    for (int i = 0; i < 200; ++i) {
        presenter.SlideShowTick();
    }
    EXPECT_EQ(presenter.BackgroundFile(), "a.bmp"); // not a slide show: nothing new
}

TEST_F(CpuPanelPresenterTest, DesktopKeysClampTheZoomIndex) {
    TCpuPanelPresenter presenter(view, drawing, {}, options, nullptr);
    struct Row {
        const char* name;
        TLines lines;
        int index;
        TCpuViewMode mode;
    };
    // An index above the last zoom level becomes 2 and a negative one 0. A missing view mode or
    // "Default" gives the package view, while other names give the bottom view.
    const Row rows[] = {
        {"absent", {}, 0, TCpuViewMode::Package},
        {"beyond_levels",
         {"CpuPanViewMode=NewPackage", "ViewSizeIndex=255"},
         2,
         TCpuViewMode::BottomView},
        {"negative", {"CpuPanViewMode=Other", "ViewSizeIndex=-4"}, 0, TCpuViewMode::BottomView},
        {"middle", {"CpuPanViewMode=Default", "ViewSizeIndex=1"}, 1, TCpuViewMode::Package},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row has its own lines, so reading starts again at the first one.
        int cursor = 0;
        presenter.LoadDesktop(row.lines, cursor);
        EXPECT_EQ(presenter.ZoomIndex(), row.index);
        EXPECT_EQ(presenter.ViewMode(), row.mode);
    }
    TLines saved;
    // The presenter is shared by all rows, so what is saved is the state left by the last one,
    // "middle".
    presenter.SaveDesktop(saved);
    EXPECT_EQ(saved, (TLines{"CpuPanViewMode=Default", "ViewSizeIndex=1"}));
}

TEST(CpuViews, RenameRule) {
    // Builds a feature string with bit 0 as its last character: bit n is written at position size
    // - 1 - n. A feature set in reading order would be taken for other features.
    const auto features = [](std::initializer_list<std::string_view> keywords) {
        std::string bits(DeviceFeatureBitCount, '0');
        for (const std::string_view keyword : keywords) {
            bits[bits.size() - 1 - static_cast<std::size_t>(FeatureBit(keyword))] = '1';
        }
        return bits;
    };
    EXPECT_TRUE(CanRenamePeripheralFeatures(features({"TIMER"}), false));
    EXPECT_TRUE(CanRenamePeripheralFeatures(features({"ISPIN", "PORT"}), false));
    EXPECT_FALSE(CanRenamePeripheralFeatures(features({"INTERRUPT"}), false));
    EXPECT_FALSE(CanRenamePeripheralFeatures(features({"TIMER"}), true)); // frozen
}

} // namespace
} // namespace ds
