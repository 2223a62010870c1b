/*
 * Runs the whole program with a sample project loaded and checks the CPU window's block diagram
 * from outside. A test opens the sample, brings the diagram up through a menu or panel command,
 * lets queued events run, and then looks elements up by name in the presenter's list. Mouse input
 * is imitated by events sent straight to the diagram widget at points computed from those
 * elements. The results are read back from the presenter, the widgets' visibility or the project
 * tree's focus.
 */
#include "cpuviews/ui/block_diagram_widget.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/ui/cpu_panel_win.h"
#include "cpuviews/ui/cpu_views_program.h"
#include "cpuviews/ui/io_view_widget.h"
#include "platform/file_system.h"
#include "project/i_project_windows.h"
#include "project/project_std.h"
#include "projectui/project_form.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/project_panel.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/ui/program_host.h"

#include "support/ui/program_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace ds {
namespace {

// The sample project open in the program, its Target CPU window showing the block diagram.
class BlockDiagramProgram : public ::testing::Test {
protected:
    BlockDiagramProgram() {
        host.SetCpuViewsMaker(MakeProgramCpuViews);
        test::CreateProgramWindows(host);
    }
    // The windows are released in the destructor body, while host and setUp still exist; members
    // are destroyed only after the body ends.
    ~BlockDiagramProgram() override { test::ReleaseProgramWindows(host); }

    TProjectStd* OpenSample() { return test::LoadSampleCopy(host, setUp); }
    TCpuPanelWin& Window() { return *CpuPanelWindow(host.CpuViews()); }
    const TBlockDiagramPresenter& Diagram() { return Window().Presenter().BlockDiagram(); }
    // A name that is not found gives -1: the failure is recorded with the name, and the cast turns
    // -1 into a huge index, so at() throws instead of reading a wrong element. The returned
    // reference must not be used after the diagram is rebuilt or freed.
    const TBlockDiagElement& Element(std::string_view name) {
        const int index = Diagram().Diagram().Find(name);
        EXPECT_GE(index, 0) << name;
        return Diagram().Diagram().elements.at(static_cast<std::size_t>(index));
    }
    void Photograph(const char* name) {
        // Does nothing unless DS_SCREENSHOT_DIR is set. Events run first so that pending layout
        // and painting reach the picture.
        if (const char* folder = std::getenv("DS_SCREENSHOT_DIR")) {
            QApplication::processEvents();
            Window().grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
        }
    }

    // Must stay declared before host, whose initializer reads setUp.roots.
    test::TProgramTestSetUp setUp{[](QWidget&) {}};
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

TEST_F(BlockDiagramProgram, MenuShowsTheSamplesDiagramWithBeanIconsAndUsage) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    host.Automation()->onShowWindow(TMenuItem::TargetCpuBlockDiagram, false);
    QApplication::processEvents();
    ASSERT_TRUE(Window().isVisible());
    EXPECT_EQ(Window().Presenter().ViewMode(), TCpuViewMode::BlockDiagram);
    ASSERT_TRUE(Diagram().Built());
    ASSERT_EQ(Diagram().Diagram().error, "");
    EXPECT_TRUE(Window().DiagramWidget().isVisible());
    EXPECT_FALSE(Window().DrawingWidget().isVisible());
    EXPECT_TRUE(Window().Command(TCpuCommand::ShowBlockDiagram)->isChecked());
    EXPECT_FALSE(Window().Command(TCpuCommand::Rotate)->isEnabled());

    // TimerUart's timer and serial channel carry their beans' icons; the free timer none.
    EXPECT_GT(Element("C_TC0Bean").beanImage, 0);
    EXPECT_GT(Element("C_USART0Bean").beanImage, 0);
    // Below 1 means no icon, so both 0 and a negative number pass.
    EXPECT_LT(Element("C_TC2Bean").beanImage, 1);
    EXPECT_NE(Element("C_TC0Bean").hint, Element("C_TC0Bean").originalHint);
    // Both compare channels of the timer belong to the timer bean.
    EXPECT_EQ(Element("L_TC0Pc").text, "100%");
    EXPECT_EQ(Element("L_TC2Pc").text, "0%");

    // The diagram is centred in the scrolling area.
    const auto& frame = Element("I_frame");
    const int clientWidth = Window().ClientWidth();
    // Centring applies only when the client area is wider than the diagram. With a client width of
    // 1000 and an extent of 800 the margin is 100, so the frame's left edge must be at 110.
    if (clientWidth > Diagram().ExtentWidth()) {
        EXPECT_EQ(frame.left - 10, (clientWidth - Diagram().ExtentWidth()) / 2);
    }
    Photograph("block_diagram");

    // Hovering a timer lights up the timers' group.
    TBlockDiagramWidget& widget = Window().DiagramWidget();
    const auto& tc2 = Element("I_TC2");
    const QPoint inside(tc2.left + tc2.width - 5, tc2.top + 5);
    // Makes sure the point hits the timer's icon itself and not another element lying there.
    ASSERT_EQ(widget.ElementAt(inside), Diagram().Diagram().Find("I_TC2"));
    QMouseEvent move(QEvent::MouseMove, inside, widget.mapToGlobal(inside), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the highlight can be read at once.
    QApplication::sendEvent(&widget, &move);
    EXPECT_EQ(Diagram().HighlightGroup(), "timers");
    EXPECT_TRUE(Element("I_TC0").highlighted);
    EXPECT_FALSE(Element("I_USART0").highlighted);
    Photograph("block_diagram_highlight");

    // Back to the package: the diagram is freed and the drawing returns.
    Window().Command(TCpuCommand::ShowPackage)->trigger();
    QApplication::processEvents();
    // From here on frame and tc2 must not be read, because they refer to elements of the freed
    // diagram.
    EXPECT_FALSE(Diagram().Built());
    EXPECT_TRUE(Window().DrawingWidget().isVisible());
    EXPECT_FALSE(Window().DiagramWidget().isVisible());
}

TEST_F(BlockDiagramProgram, PanelCommandAndAClickSelectTheOwningBean) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    auto* panel = host.MainPanel()->findChild<TProjectPanel*>();
    ASSERT_NE(panel, nullptr);
    // Takes the project panel's route to the diagram instead of the main menu's.
    panel->App().Form().Run(TPanelCommand::ViewBlockDiagram);
    QApplication::processEvents();
    ASSERT_TRUE(Window().isVisible());
    ASSERT_TRUE(Diagram().Built());

    const auto& bean = Element("C_USART0Bean");
    TBlockDiagramWidget& widget = Window().DiagramWidget();
    const QPoint at(bean.left + 2, bean.top + 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QApplication::processEvents();
    IProjectTree* tree = ProjectTreeOf(&project->Status());
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->FocusedNode(), nullptr);
    // rfind with position 0 can match only at the start, so this checks that the name begins with
    // Ser1, whatever follows it.
    EXPECT_EQ(tree->FocusedNode()->GetDisplayName().rfind("Ser1", 0), 0U);
}

TEST_F(BlockDiagramProgram, ACpuWithoutDiagramSaysSo) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    // The data files hold no diagram for the CPU.
    TBlockDiagramPresenter& diagram = Window().Presenter().BlockDiagram();
    // Both hooks are replaced before the view is opened, because building the diagram consults
    // them.
    diagram.readDataFile = [](const std::string&) { return std::optional<std::string>(); };
    diagram.dataFileExists = [](const std::string&) { return false; };
    host.Automation()->onShowWindow(TMenuItem::TargetCpuBlockDiagram, false);
    QApplication::processEvents();
    // The message arrives as the diagram's single element, so it is drawn as ordinary diagram
    // text.
    ASSERT_EQ(diagram.Diagram().elements.size(), 1U);
    EXPECT_EQ(diagram.Diagram().elements[0].text,
              "ERROR: The MCU Block diagram is not supported yet");
    Photograph("block_diagram_missing");
}

} // namespace
} // namespace ds
