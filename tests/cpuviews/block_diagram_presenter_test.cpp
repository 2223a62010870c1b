/*
 * Checks how the presenter turns a chip's diagram markup and the CPU's device usage into what the
 * window shows. A test puts markup into an in-memory file map, the presenter fetches it through
 * callbacks when it loads, and only the bean picture comes from a real folder. After a load, usage
 * is cleared and filled from a fake CPU, which rewrites icons, hints and percent labels in the
 * loaded elements. Further tests follow the drawing variants, the error texts, the Errors window's
 * entries and the hover, centring and panning state.
 */
#include "cpuviews/block_diagram_presenter.h"

#include "foundation/ascii.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace ds {
namespace {

// A 2 x 2 bitmap file, enough for a bean position's picture.
std::string TinyBmp() {
    // The sizes follow from the format: a row of 2 pixels takes 6 bytes and is padded to 8, so two
    // rows give 16 bytes after the 54 header bytes, and the offset and both size fields must agree
    // with that.
    std::string out = "BM";
    const auto put = [&out](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    put(54 + 16, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(2, 4);
    put(2, 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(16, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    return out + std::string(16, '\x40');
}

class TFakeCpu final : public IBlockDiagramCpu, public IBlockDiagramUsage {
public:
    std::set<std::string> devices{"TC0", "TC1", "PORTB", "USART0"};
    std::map<std::string, int> states;
    std::map<std::string, std::vector<std::string>> members;

    // A name with a usage state counts as a device too, so the percent test can invent M0, M1 and
    // so on without extending the set.
    [[nodiscard]] bool IsDevice(std::string_view name) const override {
        return devices.contains(std::string(name)) || states.contains(std::string(name));
    }
    [[nodiscard]] std::string ResolveDeviceName(std::string_view name) const override {
        return UpperCase(name);
    }
    [[nodiscard]] std::string DeviceHint(std::string_view) const override { return "h"; }
    [[nodiscard]] int UsageState(std::string_view device) const override {
        const auto found = states.find(std::string(device));
        return found == states.end() ? 0 : found->second;
    }
    [[nodiscard]] std::vector<std::string> VisibleMembers(std::string_view device) const override {
        const auto found = members.find(std::string(device));
        return found == members.end() ? std::vector<std::string>{} : found->second;
    }
    [[nodiscard]] std::vector<std::string> Cooperatives(std::string_view,
                                                        std::string_view) const override {
        return {};
    }
    [[nodiscard]] std::string OwnerHint(std::string_view device) const override {
        return "Bean of " + std::string(device);
    }
};

class BlockDiagramView : public ::testing::Test {
protected:
    // The callbacks capture this and look into files when they are called, so markup added or
    // replaced after construction is seen by the next load.
    BlockDiagramView() {
        folder.Write("Config/KS/BlckDiag/default/bean.bmp", TinyBmp());
        presenter.installRoot = folder.Path() + "/";
        presenter.readDataFile = [this](const std::string& name) -> std::optional<std::string> {
            const auto found = files.find(name);
            if (found == files.end()) {
                return std::nullopt;
            }
            return found->second;
        };
        presenter.findDataFiles = [this](const std::string& pattern) {
            std::vector<std::string> names;
            for (const auto& [name, text] : files) {
                if (StartsText(pattern.substr(0, pattern.find('*')), name)) {
                    names.push_back(name);
                }
            }
            return names;
        };
    }

    // Only stores the markup; the presenter sees it at its own Load. An empty variant is the
    // default drawing, and storing the same variant again replaces the text.
    void Load(const std::string& body, const std::string& variant = "") {
        files[BlockDiagramFileName("Z", variant)] =
            "<blockdiagram>\n" + body + "\n</blockdiagram>\n";
    }

    test::TTestFolder folder;
    TFakeCpu cpu;
    std::map<std::string, std::string> files;
    TBlockDiagramPresenter presenter;
};

TEST_F(BlockDiagramView, BeanPositionMergesIconsOfItsDevices) {
    Load("<c v=\"p\" i=\"bean\" mn=\"TC0,TC1\"/>");
    ASSERT_EQ(presenter.Load("Z", cpu), "");
    const int p = presenter.Diagram().Find("C_p");
    const auto& e = presenter.Diagram().elements[static_cast<std::size_t>(p)];

    struct TRow {
        int tc0;
        int tc1;
        int icon;
        std::string hint;
    };
    // The devices are merged in order. Two different icons 3 and 5 become 6, equal ones stay 3,
    // and a used device after a free one passes its icon on. With no used device at all the icon
    // is -1, not 0.
    const TRow rows[] = {
        {3, 5, 6, "Used by more beans\r\nPeripherals: TC1, TC0."},
        {3, 3, 3, "Bean of TC0\r\nPeripherals: TC1, TC0."},
        {0, 5, 5, "Bean of TC1\r\nPeripherals: TC1, TC0."},
        // a free device after a shared one takes the icon away, as the window always did
        {6, 0, 0, "TC0: h\r\nTC1: h"},
        {0, 0, -1, "TC0: h\r\nTC1: h"},
    };
    for (const TRow& row : rows) {
        cpu.states = {{"TC0", row.tc0}, {"TC1", row.tc1}};
        presenter.ClearUsage();
        presenter.FillUsage(cpu);
        EXPECT_EQ(e.beanImage, row.icon) << row.tc0 << " " << row.tc1;
        // Both 0 and -1 count as unused for the hint, which then shows the device list under its
        // heading instead of the owner.
        EXPECT_EQ(e.hint,
                  (row.icon < 1 ? "Device operates in the following modes:\r\n" : "") + row.hint);
    }
    EXPECT_EQ(presenter.ClickName(p, cpu), "");
    cpu.states = {{"TC0", 3}};
    // FillUsage has not run since the state changed, so the click must read the CPU's present
    // usage and not the icon.
    EXPECT_EQ(presenter.ClickName(p, cpu), "TC0");
}

TEST_F(BlockDiagramView, PercentLabelsRoundHalvesToEven) {
    Load("<i v=\"TC0\"><d v=\"a\" te=\"%\"/></i><i v=\"two\" mn=\"PORTB,USART0\">"
         "<d v=\"b\" te=\"%\"/></i>");
    ASSERT_EQ(presenter.Load("Z", cpu), "");
    const auto& a =
        presenter.Diagram().elements[static_cast<std::size_t>(presenter.Diagram().Find("L_a"))];
    const auto& b =
        presenter.Diagram().elements[static_cast<std::size_t>(presenter.Diagram().Find("L_b"))];
    presenter.ClearUsage();
    EXPECT_EQ(a.text, "0%");

    struct TRow {
        int members;
        int used;
        const char* text;
    };
    // One of 8 is 12.5 and goes down to 12, 3 of 8 is 37.5 and goes up to 38, 5 of 8 is 62.5 and
    // goes down to 62. Two of 3 is no tie and rounds to 67.
    const TRow rows[] = {{4, 1, "25%"}, {8, 1, "12%"}, {8, 3, "38%"},
                         {8, 5, "62%"}, {3, 2, "67%"}, {1, 1, "100%"}};
    for (const TRow& row : rows) {
        cpu.members["TC0"].clear();
        cpu.states.clear();
        for (int m = 0; m < row.members; ++m) {
            const std::string name = "M" + std::to_string(m);
            cpu.members["TC0"].push_back(name);
            if (m < row.used) {
                cpu.states[name] = 2;
            }
        }
        presenter.FillUsage(cpu);
        EXPECT_EQ(a.text, row.text) << row.members << " " << row.used;
    }
    // an image of several devices counts those devices
    cpu.states = {{"USART0", 4}};
    presenter.FillUsage(cpu);
    EXPECT_EQ(b.text, "50%");
}

TEST_F(BlockDiagramView, SkinButtonsAndMenuFollowTheVariants) {
    Load("<i v=\"a\"/>");
    Load("<i v=\"b\"/>", "Big");
    presenter.Load("Z", cpu);
    EXPECT_TRUE(presenter.ZoomInEnabled());
    EXPECT_FALSE(presenter.ZoomOutEnabled());
    presenter.SetSkinVariant("Big"); // Zoom in
    presenter.Load("Z", cpu);
    EXPECT_GE(presenter.Diagram().Find("I_b"), 0);
    EXPECT_FALSE(presenter.ZoomInEnabled());
    EXPECT_TRUE(presenter.ZoomOutEnabled());
    presenter.SetSkinVariant("Default"); // Zoom out: no such file, the default drawing
    presenter.Load("Z", cpu);
    EXPECT_GE(presenter.Diagram().Find("I_a"), 0);
    EXPECT_EQ(presenter.SkinVariant(), "");

    Load("<i v=\"c\"/>", "Small");
    presenter.Load("Z", cpu);
    // Once a Small and a Big drawing both exist, the two buttons go off and the choice is left to
    // the menu, which lists default, small, big whatever the file order.
    EXPECT_FALSE(presenter.ZoomInEnabled());
    EXPECT_FALSE(presenter.ZoomOutEnabled());
    const auto menu = presenter.SkinMenu();
    ASSERT_EQ(menu.size(), 3U);
    EXPECT_EQ(menu[0].caption, "Skin: Default");
    EXPECT_TRUE(menu[0].checked);
    EXPECT_EQ(menu[1].caption, "Skin: Small");
    EXPECT_EQ(menu[2].caption, "Skin: Big");
    // The answer tells whether the skin changed: the current one gives false. The ampersand in the
    // next caption, as a menu shortcut adds it, must not spoil the match.
    EXPECT_FALSE(presenter.ChooseSkin(menu[0]));
    EXPECT_TRUE(presenter.ChooseSkin({"Skin: &Small", false}));
    presenter.Load("Z", cpu);
    EXPECT_GE(presenter.Diagram().Find("I_c"), 0);
    EXPECT_TRUE(presenter.SkinMenu()[1].checked);
}

TEST_F(BlockDiagramView, MissingFileShowsNotSupported) {
    EXPECT_EQ(presenter.Load("Z", cpu), "The MCU Block diagram is not supported yet");
    ASSERT_EQ(presenter.Diagram().elements.size(), 1U);
    EXPECT_EQ(presenter.Diagram().elements[0].text,
              "ERROR: The MCU Block diagram is not supported yet");
    // A file that is there but cannot be read says so.
    presenter.dataFileExists = [](const std::string&) { return true; };
    const std::string unreadable =
        "Can't open MCU Block diagram file " + BlockDiagramFileName("Z", "");
    EXPECT_EQ(presenter.Load("Z", cpu), unreadable);
    ASSERT_EQ(presenter.Diagram().elements.size(), 1U);
    EXPECT_EQ(presenter.Diagram().elements[0].text, "ERROR: " + unreadable);
}

// Each load first takes the diagram's earlier entries out of the Errors window, and only those.
TEST_F(BlockDiagramView, ALoadRemovesTheDiagramsEarlierEntriesOnly) {
    // The test works on a status record of its own so that its entries stay out of the shared one.
    // The former record must be current again before this one is destroyed at the end of the
    // scope.
    const std::unique_ptr<TKS_Sts> status = NewStatusRecord();
    TKS_Sts* const previous = CurrentStatus();
    SetCurrentStatus(status.get());
    IErrorReport& report = status->ErrorReport();
    const int before = report.ErrorCount();
    report.AddGroupMessage(mfError, BlockDiagramGroup, "Unknown peripheral name: X");
    report.AddGroupMessage(mfError, "PTmr1", "Period is out of range");
    EXPECT_EQ(report.ErrorCount(), before + 2);
    Load("<i v=\"TC0\"/>");
    EXPECT_EQ(presenter.Load("Z", cpu), "");
    EXPECT_EQ(report.ErrorCount(), before + 1);
    (void)report.DeleteOwnerMessages("PTmr1", "", false, false, nullptr);
    SetCurrentStatus(previous);
}

TEST_F(BlockDiagramView, HoverHighlightsTheGroupAndPanningClamps) {
    Load("<i v=\"TC0\" g=\"t\" x=\"10\" y=\"10\"><l v=\"x\"/></i><i v=\"TC1\" g=\"t\"/>"
         "<i v=\"PORTB\" g=\"p\"/>");
    ASSERT_EQ(presenter.Load("Z", cpu), "");
    // no highlight pictures: nothing lights up, but the group is remembered
    presenter.Hover(presenter.Diagram().Find("X_x")); // a child stands for its parent
    EXPECT_EQ(presenter.HighlightGroup(), "t");
    presenter.Hover(-1);
    EXPECT_EQ(presenter.HighlightGroup(), "");

    presenter.Centre(400, 300);
    const auto& tc0 =
        presenter.Diagram().elements[static_cast<std::size_t>(presenter.Diagram().Find("I_TC0"))];
    // the extent (0, 0)..(10, 10) with its margin is 30 x 30, centred at (185, 135)
    EXPECT_EQ(tc0.left, 185 + 10 + 10);
    EXPECT_EQ(tc0.top, 135 + 10 + 10);

    int horz = 5;
    int vert = 5;
    presenter.StartPan(100, 100);
    // Dragging left by 10 raises the horizontal position from 5 to 15. Dragging down by 20 would
    // give 5 - 20 = -15, which is held at 0.
    presenter.Pan(90, 120, horz, vert, 50, 50);
    EXPECT_EQ(horz, 15);
    EXPECT_EQ(vert, 0);
    presenter.Pan(0, 120, horz, vert, 50, 50);
    EXPECT_EQ(horz, 50);
}

} // namespace
} // namespace ds
