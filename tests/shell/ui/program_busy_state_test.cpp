// The program's windows while it is busy (a generation, a make), through the program host
// offscreen on the sample project: the main window and the windows of the work are disabled and
// the Errors window hides its list; the viewers stay usable.

#include "shell/ui/program_host.h"

#include "codegen/ui/generation_win.h"
#include "cpuviews/ui/cpu_panel_win.h"
#include "cpuviews/ui/cpu_views_program.h"
#include "cpuviews/ui/memory_map_program.h"
#include "cpuviews/ui/memory_map_win.h"
#include "cpuviews/ui/prph_insp_win.h"
#include "debugger/program_debugger.h"
#include "debugger/ui/breaks_win.h"
#include "debugger/ui/browse_win.h"
#include "debugger/ui/program_debugger_window.h"
#include "debugger/ui/registers_win.h"
#include "editor/ui/source_editor_window.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/main_menu_presenter.h"
#include "shell/ui/model_windows.h"

#include "support/ui/program_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ds {
namespace {

class ProgramBusyState : public ::testing::Test {
protected:
    // The makers are registered before the windows start, because the host builds its inspector,
    // editor, debugger and CPU views through them. The sample is loaded afterwards, when the
    // windows that show a project exist.
    ProgramBusyState() {
        host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
        host.SetSourceEditorMaker(MakeProgramSourceEditor);
        host.SetDebuggerMaker(MakeProgramDebugger);
        host.SetCpuViewsMaker(MakeProgramCpuViews);
        test::StartProgramWindows(host);
        project = test::LoadSampleCopy(host, setUp);
        host.MainPanel()->show();
        QApplication::processEvents();
    }
    ~ProgramBusyState() override { test::EndProgram(host); }

    // A window the program made, by its class.
    [[nodiscard]] static QWidget* Window(const char* className) {
        // The list also holds every child widget, so only true windows count. The class name must
        // carry its namespace, and a derived class matches too.
        for (QWidget* widget : QApplication::allWidgets()) {
            if (widget->isWindow() && widget->inherits(className)) {
                return widget;
            }
        }
        return nullptr;
    }

    // The host is built from this object's roots, so it is declared first and destroyed last.
    test::TProgramTestSetUp setUp;
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
    TProjectStd* project = nullptr;
};

TEST_F(ProgramBusyState, TheWorksWindowsAreDisabledAndTheViewersStayUsable) {
    ASSERT_NE(project, nullptr);
    // The memory map and the three debugger windows are opened before the lists below are filled,
    // since the lists keep plain pointers and a null one fails the test.
    host.MainPanel()->Action(TMenuItem::MemoryMap)->trigger();
    TProgramDebugger& debugger = *ProgramDebugger(host.DebuggerFrontEnd());
    debugger.ShowRegistersWindow();
    debugger.ShowBrowseWindow();
    debugger.ShowBreaksWindow();
    auto* errors = dynamic_cast<TErrorWin*>(host.ErrorWindow());
    ASSERT_NE(errors, nullptr);
    errors->show();
    QApplication::processEvents();
    // The names serve only as trace text. The pointers are taken once and used again after the
    // busy state ends, so both halves of the test look at the same windows.
    const std::vector<std::pair<const char*, QWidget*>> disabled = {
        {"main window", host.MainPanel()},
        {"Errors window", errors},
        {"Target CPU", CpuPanelWindow(host.CpuViews())},
        {"bean inspector", host.InspectorWin()},
        {"breakpoints", ProgramBreaksWindow(host.DebuggerFrontEnd())},
    };
    const std::vector<std::pair<const char*, QWidget*>> usable = {
        {"memory map", MemoryMapProgram(host.CpuViews())->Window()},
        {"registers", ProgramRegistersWindow(host.DebuggerFrontEnd())},
        {"browser", ProgramBrowseWindow(host.DebuggerFrontEnd())},
        {"peripheral inspector", PrphInspectorWindow(host.CpuViews())},
        {"bean settings table", Window("ds::TBeansTableWnd")},
        {"Code Generation window", &host.ModelWindows()->GenerationWin()},
    };

    // Raises the busy state as a generation would, without running one. The EndBusy below must
    // balance it, or the program would still count as busy when the fixture closes it.
    host.MainPanel()->Presenter().BeginBusy("Generating code");
    for (const auto& [name, window] : disabled) {
        SCOPED_TRACE(name);
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->isEnabled());
    }
    for (const auto& [name, window] : usable) {
        SCOPED_TRACE(name);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isEnabled());
    }
    // isHidden() tells whether the tree itself was hidden, whatever the state of its parent; the
    // window around it stays shown but disabled.
    EXPECT_TRUE(errors->Tree()->isHidden()) << "the Errors window's list is not drawn";

    host.MainPanel()->Presenter().EndBusy(true);
    // Only the disabled group is checked again, as the viewers never left their enabled state.
    for (const auto& [name, window] : disabled) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(window->isEnabled());
    }
    EXPECT_FALSE(errors->Tree()->isHidden());
}

} // namespace
} // namespace ds
