// The windows the program shows at its start with a project, in the running program offscreen:
// the Target CPU window, the bean inspector and the project panel, the last two seen whole.

#include "cpuviews/ui/cpu_view_windows.h"
#include "debugger/ui/program_debugger_window.h"
#include "editor/ui/source_editor_window.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/ui/program_host.h"
#include "shell/window_list.h"

#include "support/ui/program_test_setup.h"
#include "support/ui/screen_rects.h"
#include "support/ui/screen_shot.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace ds {
namespace {

TEST(StartWindows, AProjectOfTheCommandLineShowsTheCpuWindowBesideTheInspectorAndThePanel) {
    test::TProgramTestSetUp setUp;
    const std::string sample = setUp.SampleCopy("Data/dadarev-studio/Projects/Cmd/TimerUart.ks");
    TProgramHost host({sample}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel);
    host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
    host.SetSourceEditorMaker(MakeProgramSourceEditor);
    host.SetDebuggerMaker(MakeProgramDebugger);
    RegisterCpuViewWindows(host);
    test::StartProgramWindows(host);
    ASSERT_NE(host.Services().CurrentProject(), nullptr);
    for (const std::string_view name : {"Target CPU", "Inspector", "Project Panel"}) {
        const IListedWindow* window = WindowList().FindListedWindow(name);
        EXPECT_TRUE(window != nullptr && window->Visible()) << name << " is not shown";
    }
    test::ShootScreenIfAsked("start_windows.png");
    const QWidget* cpu = host.CpuViews().cpuPanel;
    const QWidget* panel = host.MainPanel()->findChild<TProjectPanel*>();
    ASSERT_NE(cpu, nullptr);
    ASSERT_NE(panel, nullptr);
    const TRect cpuRect = test::ScreenRectOf(cpu->frameGeometry());
    const TRect inspectorRect = test::ScreenRectOf(host.InspectorWin()->frameGeometry());
    const TRect panelRect = test::ScreenRectOf(panel->frameGeometry());
    const int least = cpu->minimumSize().expandedTo(cpu->minimumSizeHint()).width() +
                      (cpu->frameGeometry().width() - cpu->width());
    // The laptop's and the full-HD screen leave the window its least width between the two; a
    // smaller one raises them over it instead.
    if (std::getenv("DS_EXPECT_SCREEN") != nullptr) {
        EXPECT_GE(inspectorRect.left - panelRect.right, least);
    }
    if (inspectorRect.left - panelRect.right >= least) {
        EXPECT_FALSE(test::ScreenRectsOverlap(cpuRect, inspectorRect)) << "over the inspector";
        EXPECT_FALSE(test::ScreenRectsOverlap(cpuRect, panelRect)) << "over the project panel";
    }
    test::EndProgram(host);
}

} // namespace
} // namespace ds
