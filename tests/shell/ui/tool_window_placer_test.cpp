// The first place of the tool windows in the running program, offscreen, each opened from its
// menu item without remembered bounds: inside the screen, never over the main window and, where
// the free area of the default arrangement holds it, never over the bean inspector.

#include "shell/ui/tool_window_placer.h"

#include "cpuviews/ui/cpu_views_program.h"
#include "debugger/ui/program_debugger_window.h"
#include "editor/ui/source_editor_window.h"
#include "foundation/ui/placed_widget.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/desktop_file.h"
#include "shell/main_menu_presenter.h"
#include "shell/ui/program_automation.h"
#include "shell/ui/program_host.h"

#include "support/ui/program_test_setup.h"
#include "support/ui/screen_rects.h"
#include "support/ui/screen_shot.h"

#include <QAction>
#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace ds {
namespace {

TEST(ToolWindowPlacer, EachToolWindowOpensInTheFreeArea) {
    test::TProgramTestSetUp setUp;
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
    host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
    host.SetSourceEditorMaker(MakeProgramSourceEditor);
    host.SetDebuggerMaker(MakeProgramDebugger);
    host.SetCpuViewsMaker(MakeProgramCpuViews);
    test::StartProgramWindows(host);
    ASSERT_NE(test::LoadSampleCopy(host, setUp), nullptr);
    // The start showed the Target CPU window; it is opened here from its menu item.
    ASSERT_NE(host.CpuViews().cpuPanel, nullptr);
    host.CpuViews().cpuPanel->close();
    QApplication::processEvents();
    QWidget* main = host.MainPanel();
    QWidget* inspector = host.InspectorWin();
    ASSERT_NE(inspector, nullptr);
    inspector->show();
    QApplication::processEvents();
    const TRect work = WorkAreaOf(*main);
    const TRect mainRect = test::ScreenRectOf(main->frameGeometry());
    const TRect inspectorRect = test::ScreenRectOf(inspector->frameGeometry());
    TArrangeInput input;
    input.workArea = work;
    input.mainWindow = mainRect;
    input.inspectorWidth = inspectorRect.right - inspectorRect.left;
    const TRect free = FreeToolArea(input);

    const std::vector<std::pair<const char*, TMenuItem>> items = {
        {"Target CPU", TMenuItem::TargetCpuPackage},
        {"Peripheral Initialization", TMenuItem::PeripheralInit},
        {"Resource Meter", TMenuItem::ResourceMeter},
        {"Memory Map", TMenuItem::MemoryMap},
        {"CPU Structure", TMenuItem::CpuStructure},
        {"CPU Types Overview", TMenuItem::CpuTypesOverview},
        {"CPU Parameters Overview", TMenuItem::CpuParametersOverview},
        {"Bean Selector", TMenuItem::BeanSelector},
        {"Editor", TMenuItem::FileEditor},
        {"Breakpoints", TMenuItem::ViewBreakpoints},
        {"Watch List", TMenuItem::ViewWatches},
        {"Registers", TMenuItem::ViewRegisters},
        {"Memory Dump", TMenuItem::ViewMemoryDump},
        {"Interrupt Vector Table", TMenuItem::ViewIntVectors},
        {"Browser", TMenuItem::ViewBrowser},
    };
    std::set<QWidget*> seen = test::ShownToolWindows();
    for (const auto& [name, item] : items) {
        SCOPED_TRACE(name);
        QAction* action = host.MainPanel()->Action(item);
        ASSERT_NE(action, nullptr);
        action->trigger();
        QApplication::processEvents();
        std::vector<QWidget*> opened;
        for (QWidget* window : test::ShownToolWindows()) {
            if (seen.insert(window).second) {
                opened.push_back(window);
            }
        }
        ASSERT_FALSE(opened.empty()) << "the menu item opened no window";
        test::ShootScreenIfAsked(std::string("first_place_") + std::to_string(seen.size()) +
                                 ".png");
        for (QWidget* window : opened) {
            SCOPED_TRACE(window->windowTitle().toStdString());
            const TRect r = test::ScreenRectOf(window->frameGeometry());
            EXPECT_TRUE(test::ScreenRectInside(r, work));
            if (item == TMenuItem::BeanSelector) {
                // It has its own place, on the inspector's top with its right edge on the
                // inspector's.
                EXPECT_EQ(r.top, inspectorRect.top);
                EXPECT_EQ(r.right, inspectorRect.right);
                continue;
            }
            if (item == TMenuItem::ViewMemoryDump) {
                // It has its own place in the inspector's column, beside the registers in the
                // project panel's, which stay on top.
                EXPECT_GE(r.left, inspectorRect.left);
                EXPECT_FALSE(test::ScreenRectsOverlap(r, mainRect)) << "over the main window";
                continue;
            }
            if (item == TMenuItem::CpuTypesOverview) {
                // It takes the project panel's place, the size of the panel.
                const QWidget* panel = host.MainPanel()->findChild<TProjectPanel*>();
                ASSERT_NE(panel, nullptr);
                EXPECT_EQ(window->size(), panel->size());
                continue;
            }
            EXPECT_FALSE(test::ScreenRectsOverlap(r, mainRect)) << "over the main window";
            if (r.right - r.left <= free.right - free.left) {
                EXPECT_FALSE(test::ScreenRectsOverlap(r, inspectorRect))
                    << "over the bean inspector";
            }
        }
    }
    test::EndProgram(host);
}

} // namespace
} // namespace ds
