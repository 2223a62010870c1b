/*
 * Checks the presenter that turns a CPU's memory areas and users into one or two bars, and the
 * section that saves the window's place and mode. UpdateView reads the CPU through a callback,
 * fills the layouts and reports caption and bar count to the view. The pointer commands work on
 * the rectangles of the last paint, so tests call UpdateView and then Paint before using them.
 * Recording fakes stand in for the window and keep what they were told.
 */
#include "cpuviews/memory_map_presenter.h"

#include "cpuviews/memory_map_section.h"
#include "project/bean_lists.h"
#include "project/cpu_items.h"

#include "items/items_test_support.h"
#include "support/test_data_roots.h"
#include "support/two_space_cpu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// Messages and counters are kept instead of shown, so a test can tell a beep from a message and
// count both.
class TRecordingMapView final : public IMemoryMapView {
public:
    void SetCaption(const std::string& text) override { caption = text; }
    void SetTwoSpaces(bool on) override { two = on; }
    void Repaint() override { ++repaints; }
    void WarningBeep() override { ++beeps; }
    void ShowInformation(const std::string& text) override { messages.push_back(text); }
    std::string caption;
    bool two = false;
    int repaints = 0;
    int beeps = 0;
    std::vector<std::string> messages;
};

const TMemMapFont MapFont{[](std::string_view text) { return static_cast<int>(text.size()) * 7; },
                          13};

// Reduces a bar to its start addresses, enough to see which areas were kept, in which order and
// whether they were shifted.
std::vector<std::int64_t> Starts(const TMemMapLayout& layout) {
    std::vector<std::int64_t> starts;
    for (const TMemoryDef& area : layout.Map()) {
        starts.push_back(area.Start);
    }
    return starts;
}

TEST(MemoryMapPresenter, WithoutCpuOneEmptyBar) {
    TRecordingMapView view;
    TMemoryMapSettings settings;
    // The callback is asked when the view is updated, so a missing CPU is an ordinary state and
    // not an error.
    TMemoryMapPresenter presenter(view, settings, [] { return nullptr; });
    presenter.UpdateView();
    EXPECT_EQ(view.caption, "Memory Map - no CPU selected");
    EXPECT_FALSE(view.two);
    EXPECT_FALSE(presenter.First().HasMap());
    EXPECT_EQ(presenter.First().Header(), "ENTIRE ADDRESS SPACE");
    presenter.Summary();
    // There is nothing to sum up, so the command answers with a beep and shows no message.
    EXPECT_EQ(view.beeps, 1);
}

TEST(MemoryMapPresenter, UsageSizesTakeTheirUnit) {
    // The two limits differ: 8192 already changes to KB, while 2097152 is still KB and only one
    // more byte changes to MB. The extra byte is then lost in the text.
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {0, "0B"},       {8191, "8191B"},     {8192, "8KB"},
        {65536, "64KB"}, {2097152, "2048KB"}, {2097153, "2MB"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(FormatUsageSize(value), text) << value;
    }
}

class MemoryMapOnFixture : public ::testing::Test {
protected:
    // GoogleTest's fatal assertions cannot be used in a constructor, so each test checks the CPU
    // itself before using it.
    MemoryMapOnFixture() {
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
        test::InstallSampleCpu(roots);
        cpu = test::MakeTwoSpaceCpu(env.Status());
    }
    // Lays both bars out as the window would.
    void Paint() {
        (void)presenter.First().Paint(300, 600, MapFont, colors);
        (void)presenter.Second().Paint(300, 600, MapFont, colors);
    }

    // Members are destroyed in reverse order, so the environment outlives the CPU that was built
    // with its status.
    test::TItemsEnv env;
    test::TTestDataRoots roots;
    std::unique_ptr<test::TTwoSpaceCpu> cpu;
    TRecordingMapView view;
    TMemoryMapSettings settings;
    TMemMapColors colors;
    // Built before the constructor's body creates the CPU, so the callback must read the pointer
    // at each call and not keep its first value. The view and settings are declared above because
    // the presenter refers to them.
    TMemoryMapPresenter presenter{view, settings, [this]() -> TCpu* { return cpu.get(); }};
};

TEST_F(MemoryMapOnFixture, TwoSpacesGetABarEach) {
    ASSERT_NE(cpu, nullptr);
    presenter.UpdateView();
    EXPECT_EQ(view.caption, "Memory Map [" + cpu->GetVariantName() + "] 8bit access");
    EXPECT_TRUE(view.two);
    EXPECT_EQ(presenter.First().Header(), "DATA");
    EXPECT_EQ(presenter.Second().Header(), "CODE");
    EXPECT_EQ(presenter.First().Total().Size, 0x10000);
    EXPECT_EQ(presenter.Second().Total().Size, 0x10000);
    // These are the areas below the second space; the others, at 0x10000 and 0x18000, go to the
    // second bar.
    EXPECT_EQ(Starts(presenter.First()), (std::vector<std::int64_t>{0x0, 0x100, 0x8000}));
    // The second space's areas start from 0.
    EXPECT_EQ(Starts(presenter.Second()), (std::vector<std::int64_t>{0x0, 0x8000}));
    ASSERT_EQ(presenter.First().Map()[1].SubAreas.size(), 1U);
    ASSERT_EQ(presenter.Second().Map()[0].SubAreas.size(), 1U);
    // A piece outside both spaces' areas is dropped in this layout.
    cpu->firstUsers.emplace_back(0x4000, 0x10, 1, MemoryKind::Ram, "\rUsed by item \"Lost\"");
    EXPECT_NO_THROW(presenter.UpdateView());
}

TEST_F(MemoryMapOnFixture, OnlyMemoriesDropsIoAndBareExternalAreas) {
    ASSERT_NE(cpu, nullptr);
    // A second start of 0 means a single address space, so all the areas share the first bar with
    // their full addresses.
    cpu->secondStart = 0;
    cpu->firstUsers.emplace_back(0x4000, 0x10, 1, MemoryKind::Ram, "\rUsed by item \"Lost\"");
    // In the full mode a piece outside every area is an error.
    EXPECT_THROW(presenter.UpdateView(), std::runtime_error);
    // The caption data and the areas are set before the pieces are placed, so they are valid even
    // after the error.
    EXPECT_FALSE(view.two);
    EXPECT_EQ(presenter.First().Header(), "ENTIRE ADDRESS SPACE");
    EXPECT_EQ(Starts(presenter.First()),
              (std::vector<std::int64_t>{0x0, 0x100, 0x8000, 0x10000, 0x18000}));

    // The setter updates the view itself. It succeeds with the lost piece still present, because
    // this mode leaves out pieces whose area may be hidden.
    presenter.SetOnlyMemories(true);
    EXPECT_TRUE(settings.onlyMemories);
    EXPECT_EQ(Starts(presenter.First()), (std::vector<std::int64_t>{0x100, 0x10000, 0x18000}));
    Paint();
    // Fetched after the mode change, since that rebuilds the map and moves RAM to index 0.
    const TMemoryDef& ram = presenter.First().Map()[0];
    const TMemoryDef& flash = presenter.First().Map()[1];
    const int x = (ram.DrawRect.Left + ram.DrawRect.Right) / 2;
    const int gapY = (flash.DrawRect.Bottom + ram.DrawRect.Top) / 2;
    // The gap now swallows the hidden area at 0x8000: it runs from the end of RAM, 0x100 + 0x1000
    // = 0x1100, to just below 0x10000.
    EXPECT_EQ(presenter.First().HintAt(x, gapY, true), "No memory from 0x1100 to 0xFFFF");
}

TEST_F(MemoryMapOnFixture, EditUsageOpensTheItemOfThePieceUnderThePointer) {
    ASSERT_NE(cpu, nullptr);
    presenter.UpdateView();
    Paint();
    const TMemoryDef& piece = presenter.First().Map()[1].SubAreas[0];
    const int x = (piece.DrawRect.Left + piece.DrawRect.Right) / 2;
    const int y = (piece.DrawRect.Top + piece.DrawRect.Bottom) / 2;
    // Beside the piece nothing is selected and a double click does nothing.
    const TMemoryDef& io = presenter.First().Map()[0];
    // The first pair of coordinates belongs to the first bar and the second pair to the second; -1
    // lies outside a bar.
    EXPECT_FALSE(presenter.Popup(x, (io.DrawRect.Top + io.DrawRect.Bottom) / 2, -1, -1).editUsage);
    presenter.DoubleClick(x, (io.DrawRect.Top + io.DrawRect.Bottom) / 2, -1, -1);
    EXPECT_TRUE(cpu->shownUsers.empty());

    const TMemoryMapPresenter::TMenuState state = presenter.Popup(x, y, -1, -1);
    EXPECT_TRUE(state.editUsage);
    EXPECT_TRUE(state.summary);
    // Uses the piece that Popup selected, whereas DoubleClick finds the piece from its own
    // coordinates. Both open the same item, so it is recorded twice.
    presenter.EditUsage();
    presenter.DoubleClick(x, y, -1, -1);
    const std::pair<std::int64_t, std::uint16_t> opened{0x200, MemoryKind::Ram};
    EXPECT_EQ(cpu->shownUsers,
              (std::vector<std::pair<std::int64_t, std::uint16_t>>{opened, opened}));

    // The second bar is asked when the first has no piece there.
    const TMemoryDef& code = presenter.Second().Map()[0].SubAreas[0];
    const int cx = (code.DrawRect.Left + code.DrawRect.Right) / 2;
    const int cy = (code.DrawRect.Top + code.DrawRect.Bottom) / 2;
    EXPECT_TRUE(presenter.Popup(-100, -100, cx, cy).editUsage);
    ASSERT_TRUE(presenter.SelectedPiece().has_value());
    // The piece keeps an address relative to its own space, as the areas of the second bar do.
    EXPECT_EQ(presenter.SelectedPiece()->Start, 0x1000);
}

TEST_F(MemoryMapOnFixture, SummaryCountsDataAndCode) {
    ASSERT_NE(cpu, nullptr);
    cpu->secondStart = 0;
    cpu->areas = {TMemoryDef(0, 0x10000, 8, MemoryKind::Ram, {}),
                  TMemoryDef(0x10000, 0x200000, 8, MemoryKind::Flash, {})};
    // Both shares are 6.25 percent, 0x1000 of 0x10000 and 0x20000 of 0x200000, and are shown as 6.
    // The used data stays in bytes because 4096 is below 8192.
    cpu->firstUsers = {TMemoryDef(0x100, 0x1000, 1, MemoryKind::Data, {}),
                       TMemoryDef(0x10000, 0x20000, 1, MemoryKind::Code, {})};
    presenter.UpdateView();
    presenter.Summary();
    ASSERT_EQ(view.messages.size(), 1U);
    EXPECT_EQ(view.messages[0], "Memory usage - SUMMARY:\r\n- DATA: 4096B of 64KB used (e.g. "
                                "6%)\r\n- CODE: 128KB of 2048KB used (e.g. 6%)");

    // Without used memory the command only beeps and is disabled.
    cpu->firstUsers.clear();
    presenter.UpdateView();
    EXPECT_FALSE(presenter.Popup(0, 0, 0, 0).summary);
    // Still one message afterwards: the menu state and the command apply the same condition.
    presenter.Summary();
    EXPECT_EQ(view.beeps, 1);
    EXPECT_EQ(view.messages.size(), 1U);
}

// The open flag is both what the section reads when saving and what it changes when loading.
class TFakePlace final : public IMemoryMapPlace {
public:
    [[nodiscard]] bool WindowExists() const override { return open; }
    [[nodiscard]] TRect WindowBounds() const override { return {10, 20, 310, 420}; }
    void ShowWindow() override { open = true; }
    void CloseWindow() override { open = false; }
    bool open = false;
};

TEST(MemoryMapSection, KeepsPlaceModeAndVisibility) {
    TMemoryMapSettings settings;
    settings.onlyMemories = true;
    TFakePlace place;
    place.open = true;
    const auto screen = [] { return TScreenSize{1920, 1080}; };
    TMemoryMapSection section(settings, place, screen);
    EXPECT_EQ(section.SectionName(), "MemoryMap");
    TLines lines;
    section.SaveDesktop(lines, false);
    // The rectangle is written as left, top, width and height: 310 - 10 = 300 and 420 - 20 = 400.
    EXPECT_EQ(lines,
              (TLines{"Rect=[10|20|300|400]", "DisplayOnlyMemories=Yes", "WindowVisible=Yes"}));
    TLines layout;
    // With the flag set only the place is saved, not the mode or the visibility.
    section.SaveDesktop(layout, true);
    EXPECT_EQ(layout, (TLines{"Rect=[10|20|300|400]"}));

    TMemoryMapSettings read;
    TFakePlace closed;
    TMemoryMapSection reader(read, closed, screen);
    int cursor = 0;
    reader.LoadDesktop(lines, cursor, false);
    // The cursor is left behind the last line read, so the next reader can go on from there.
    EXPECT_EQ(cursor, 3);
    EXPECT_EQ(read.rect, (TRect{10, 20, 310, 420}));
    EXPECT_TRUE(read.onlyMemories);
    EXPECT_TRUE(closed.open);

    // A window that was not open is closed.
    lines[2] = "WindowVisible=No";
    // Loading moved the cursor to the end, so it goes back to the start before the same lines are
    // read again.
    cursor = 0;
    reader.LoadDesktop(lines, cursor, false);
    EXPECT_FALSE(closed.open);
}

} // namespace
} // namespace ds
