// The Target CPU window's block diagram view as the user meets it: entering it hides the status
// line, a rebuild shows the hourglass through the shell, and a peripheral renamed while the
// diagram shows it is shown under its new name.

#include "cpu/cpu_bean.h"
#include "cpuviews/block_diagram_presenter.h"
#include "cpuviews/ui/cpu_panel_win.h"
#include "cpuviews/ui/cpu_views_program.h"
#include "project/project_std.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/ui/program_host.h"

#include "support/recording_shell.h"
#include "support/ui/program_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace ds {
namespace {

class BlockDiagramView : public ::testing::Test {
protected:
    BlockDiagramView() {
        host.SetCpuViewsMaker(MakeProgramCpuViews);
        test::CreateProgramWindows(host);
    }
    ~BlockDiagramView() override { test::ReleaseProgramWindows(host); }

    TCpuPanelWin& Window() { return *CpuPanelWindow(host.CpuViews()); }

    test::TProgramTestSetUp setUp{[](QWidget&) {}};
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

TEST_F(BlockDiagramView, StatusLineHourglassAndRenamedPeripherals) {
    TProjectStd* project = test::LoadSampleCopy(host, setUp);
    ASSERT_NE(project, nullptr);
    host.Automation()->onShowWindow(TMenuItem::TargetCpuPackage, false);
    QApplication::processEvents();
    auto* status = Window().findChild<QStatusBar*>();
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());
    host.Automation()->onShowWindow(TMenuItem::TargetCpuBlockDiagram, false);
    QApplication::processEvents();
    const TBlockDiagramPresenter& diagram = Window().Presenter().BlockDiagram();
    ASSERT_TRUE(diagram.Built());
    EXPECT_FALSE(status->isVisible());
    const auto hintOf = [&](std::string_view device) {
        for (const auto& [name, element] : diagram.Diagram().deviceMap) {
            if (name == device) {
                return diagram.Diagram().elements.at(static_cast<std::size_t>(element)).hint;
            }
        }
        return std::string("(not shown)");
    };
    EXPECT_EQ(hintOf("TC2"), "TC2: Timer/Counter2, 8 bits");

    // A rename as the rename dialog's OK makes it, with the project's refresh after it.
    auto* cpu = dynamic_cast<TCpu*>(project->TargetCpuBean());
    ASSERT_NE(cpu, nullptr);
    cpu->NameSet("TC2", "SpareTimer");
    cpu->NameBuild();
    project->ProjectChanged("Rename CPU peripheral SpareTimer");
    QApplication::processEvents();
    EXPECT_EQ(diagram.Diagram().error, "");
    EXPECT_EQ(hintOf("TC2"), "(not shown)");
    EXPECT_EQ(hintOf("SpareTimer"), "SpareTimer: Timer/Counter2, 8 bits");

    // A rebuild (here back to the default skin) runs under the hourglass.
    IShell& programShell = Shell();
    {
        test::TRecordingShell shell;
        Window().Presenter().ZoomOut();
        EXPECT_EQ(shell.busyCount, 1);
        EXPECT_EQ(shell.busyDepth, 0);
    }
    SetShell(&programShell);
    EXPECT_TRUE(diagram.Built());

    Window().Command(TCpuCommand::ShowPackage)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(status->isVisible());
}

} // namespace
} // namespace ds
