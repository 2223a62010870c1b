// The Peripheral Inspector's usage view through the program on the sample project: the main
// window's "Peripherals Usage" shows the "I/O" tab with the chip's ports, the bean selector's
// "Show Peripheral Usage" on the timer opens the "Timers" tab with its row selected, and a click
// in the third column of a pin used by the serial bean selects that bean in the project tree.

#include "cpuviews/ui/prph_insp_win.h"

#include "cpuviews/prph_usage_presenter.h"
#include "cpuviews/ui/cpu_views_program.h"
#include "cpuviews/ui/prph_usage_widget.h"
#include "foundation/user_colors.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/inspector_box_model.h"
#include "items/ui/inspector_box.h"
#include "project/i_project_windows.h"
#include "project/project_std.h"
#include "projectui/bean_selector_presenter.h"
#include "projectui/i_prph_insp_window.h"
#include "projectui/ui/bean_selector_win.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/desktop_file.h"
#include "shell/ui/program_host.h"

#include "support/recording_shell.h"
#include "support/ui/program_test_setup.h"
#include "support/ui/selector_rows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

namespace ds {
namespace {

class PrphUsageProgram : public ::testing::Test {
protected:
    PrphUsageProgram() {
        host.SetCpuViewsMaker(MakeProgramCpuViews);
        test::CreateProgramWindows(host);
    }
    ~PrphUsageProgram() override { test::ReleaseProgramWindows(host); }

    TProjectStd* OpenSample() { return test::LoadSampleCopy(host, setUp); }
    TPrphInspWin& Window() { return *PrphInspectorWindow(host.CpuViews()); }
    TInspList* Shown() { return Window().Usage().Box().Model().ShownList(); }
    static void Photograph(QWidget& widget, const char* name) {
        const char* folder = std::getenv("DS_SHOT_DIR");
        if (folder == nullptr) {
            folder = std::getenv("DS_SCREENSHOT_DIR");
        }
        if (folder != nullptr) {
            QApplication::processEvents();
            widget.grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
        }
    }

    test::TProgramTestSetUp setUp;
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

TEST_F(PrphUsageProgram, TheMenuShowsThePortsOfTheIoTab) {
    ASSERT_NE(OpenSample(), nullptr);
    host.Automation()->onShowWindow(TMenuItem::PeripheralsUsage, false);
    QApplication::processEvents();
    ASSERT_TRUE(Window().isVisible());
    EXPECT_EQ(Window().windowTitle().toStdString(), "Peripheral Usage");
    EXPECT_TRUE(Window().Usage().isVisible());
    EXPECT_FALSE(Window().Selector().isVisible());
    EXPECT_FALSE(Window().SortByAddressAction().isEnabled());
    QTabBar& tabs = Window().Usage().Tabs();
    ASSERT_EQ(tabs.count(), 4);
    EXPECT_EQ(tabs.tabText(tabs.currentIndex()).toStdString(), "I/O");
    TInspList* list = Shown();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->GetCount(), 0);
    EXPECT_EQ(list->GetItem(0)->itemName(), "Port");
    TInspItem* rx = list->FindBySymbol("PD0");
    ASSERT_NE(rx, nullptr);
    EXPECT_EQ(rx->errorText().rfind("Used by bean: \"Ser1:", 0), 0U) << rx->errorText();
    // Peripheral Initialization takes the window back to its register list.
    host.Automation()->onShowWindow(TMenuItem::PeripheralInit, false);
    QApplication::processEvents();
    EXPECT_EQ(Window().Presenter().Mode(), 2);
    EXPECT_FALSE(Window().Usage().isVisible());
    EXPECT_TRUE(Window().Selector().isVisible());
    EXPECT_TRUE(Window().SortByAddressAction().isEnabled());
    // The I/O tab with the serial bean's port opened, as the screenshot shows it.
    Window().ShowPeripheralUsage("PD0");
    QApplication::processEvents();
    EXPECT_EQ(Window().windowTitle().toStdString(), "Peripheral Usage");
    // A change of the user's colours leaves the usage page where it is.
    ASSERT_NE(Window().Presenter().List(), nullptr);
    UserColors().NotifyChanged();
    QApplication::processEvents();
    EXPECT_EQ(Window().Presenter().Mode(), 1);
    EXPECT_TRUE(Window().Usage().isVisible());
    EXPECT_EQ(Window().windowTitle().toStdString(), "Peripheral Usage");
    Window().resize(560, 420);
    Photograph(Window(), "peripheral_usage_io");
}

// The selector's "Show Peripheral Usage" of the timer: the "Timers" tab with the timer's row.
TEST_F(PrphUsageProgram, TheSelectorShowsTheTimersUsage) {
    ASSERT_NE(OpenSample(), nullptr);
    auto* selector = dynamic_cast<TBeanSelectorWin*>(&BeanSelector());
    ASSERT_NE(selector, nullptr);
    ASSERT_NE(test::SelectPeripheralRow(*selector, "TC0"), nullptr);
    const TPrphMenuState menu = selector->Presenter().PeripheralMenu();
    EXPECT_TRUE(menu.enabled[static_cast<std::size_t>(TPrphCommand::ShowUsage)]);
    selector->Presenter().RunPeripheralCommand(TPrphCommand::ShowUsage);
    QApplication::processEvents();
    ASSERT_TRUE(Window().isVisible());
    EXPECT_EQ(Window().Usage().Presenter().SelectedTab(), TPrphUsagePresenter::TimersTab);
    QTabBar& tabs = Window().Usage().Tabs();
    EXPECT_EQ(tabs.tabText(tabs.currentIndex()).toStdString(), "Timers");
    TInspItem* selected = Window().Usage().Box().Model().GetSelectedItem();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->symbol(), "TC0");
    EXPECT_EQ(selected->itemName(), "Timer counter");
    EXPECT_EQ(selected->errorText().rfind("Used by bean: \"PTmr1:", 0), 0U)
        << selected->errorText();
}

// A click in the third column of the serial bean's pin selects that bean in the project tree.
TEST_F(PrphUsageProgram, TheThirdColumnSelectsTheBeanInTheProjectTree) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    ASSERT_NE(project->ProjectTree(), nullptr);
    Window().ShowPeripheralUsage("PD0");
    Window().BringToFront();
    QApplication::processEvents();
    TInspectorBox& box = Window().Usage().Box();
    TInspItem* pin = box.Model().GetSelectedItem();
    ASSERT_NE(pin, nullptr);
    ASSERT_EQ(pin->symbol(), "PD0");
    int row = -1;
    for (int r = 0; r < box.Model().RowCount(); ++r) {
        row = box.Model().ItemAtRow(r) == pin ? r : row;
    }
    ASSERT_GE(row, 0);
    TPrjNode* serial = project->FindNodeByName("Ser1", NodeListMask(4), 0);
    ASSERT_NE(serial, nullptr);
    ASSERT_NE(project->ProjectTree()->FocusedNode(), serial);
    // The third column starts at the second column's end.
    const QPoint at(box.Model().Column2End() + 20, box.ValuePoint(row).y());
    QTest::mouseDClick(&box, Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
    EXPECT_EQ(project->ProjectTree()->FocusedNode(), serial);
}

// The desktop brings the window back in the usage mode it was left in, whatever it shows now.
TEST_F(PrphUsageProgram, TheDesktopKeepsTheUsageMode) {
    ASSERT_NE(OpenSample(), nullptr);
    host.Automation()->onShowWindow(TMenuItem::PeripheralsUsage, false);
    QApplication::processEvents();
    TDesktopContext context;
    const TLines lines = host.Services().Desktop().Build(context, false);
    const auto section = std::find(lines.begin(), lines.end(), "[PrphInspector]");
    ASSERT_NE(section, lines.end());
    EXPECT_EQ(*(section + 4), "ViewMode=PrphUsageReport");

    host.Automation()->onShowWindow(TMenuItem::PeripheralInit, false);
    QApplication::processEvents();
    ASSERT_EQ(Window().Presenter().Mode(), 2);
    TLines own(section, std::find(section + 1, lines.end(), std::string("[_end_]")));
    own.emplace_back("[_end_]");
    (void)host.Services().Desktop().Apply(own, context);
    QApplication::processEvents();
    EXPECT_EQ(Window().Presenter().Mode(), 1);
    EXPECT_EQ(Window().windowTitle().toStdString(), "Peripheral Usage");
    EXPECT_TRUE(Window().Usage().isVisible());
    EXPECT_FALSE(Window().Selector().isVisible());
    ASSERT_NE(Shown(), nullptr);
    EXPECT_NE(Shown()->FindBySymbol("PD0"), nullptr);
}

// The usage list is narrow: leaving the timer's schematic beside its registers for the usage
// mode gives up the schematic's width for the narrowest width the usage columns allow.
TEST_F(PrphUsageProgram, TheUsageModeTakesTheNarrowestWidth) {
    ASSERT_NE(OpenSample(), nullptr);
    host.Automation()->onShowWindow(TMenuItem::PeripheralInit, false);
    QApplication::processEvents();
    Window().Selector().setCurrentIndex(Window().Selector().findText("TC0"));
    QApplication::processEvents();
    Window().ViewTabs().setCurrentIndex(2);
    QApplication::processEvents();
    ASSERT_GT(Window().width(), 700);

    Window().ShowPeripheralUsage("");
    QApplication::processEvents();
    EXPECT_LE(Window().maximumWidth(), 700);
    EXPECT_LE(Window().width(), 700);
    EXPECT_GE(Window().width(), 350);
    TInspectorBox& box = Window().Usage().Box();
    EXPECT_GE(Window().minimumWidth(), box.Model().Column2End() + 50);
    // A wider window keeps its columns' room when narrowed again.
    Window().resize(600, Window().height());
    QApplication::processEvents();
    EXPECT_GE(Window().minimumWidth(), box.Model().Column2End() + 50);
}

// F1 asks for the help of the mode shown.
TEST_F(PrphUsageProgram, HelpFollowsTheMode) {
    ASSERT_NE(OpenSample(), nullptr);
    IShell& programShell = Shell();
    {
        test::TRecordingShell shell;
        Window().ShowPeripheralUsage("");
        Window().HelpAction().trigger();
        EXPECT_EQ(shell.Count("ShowHelpTopic PeripheralsUsage"), 1);
        Window().ShowPeripheralInit(3);
        Window().HelpAction().trigger();
        EXPECT_EQ(shell.Count("ShowHelpTopic peripheralinit"), 1);
    }
    SetShell(&programShell);
}

} // namespace
} // namespace ds
