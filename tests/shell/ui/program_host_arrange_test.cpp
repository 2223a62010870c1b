// The places of the program's windows through the program host, offscreen, on the sample
// project: Window > Arrange All puts the main window across the top of the work area, the project
// panel on the side it stands on, the Errors window along the bottom, the Target CPU window and
// the bean inspector between them, and every other tool window beside the window it follows; a
// window not made yet opens at its arranged place. A maximised main window keeps its normal
// place in the desktop.

#include "shell/ui/program_host.h"

#include "cpuviews/ui/cpu_browsers_program.h"
#include "cpuviews/ui/cpu_panel_win.h"
#include "cpuviews/ui/cpu_structure_program.h"
#include "cpuviews/ui/cpu_structure_win.h"
#include "cpuviews/ui/cpu_variants_win.h"
#include "cpuviews/ui/cpu_views_program.h"
#include "cpuviews/ui/memory_map_program.h"
#include "cpuviews/ui/memory_map_win.h"
#include "debugger/program_debugger.h"
#include "debugger/ui/breaks_win.h"
#include "debugger/ui/browse_win.h"
#include "debugger/ui/program_debugger_window.h"
#include "debugger/ui/registers_win.h"
#include "debugger/ui/watch_win.h"
#include "editor/ui/editor_win.h"
#include "editor/ui/source_editor_window.h"
#include "foundation/sectioned_text.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/desktop_file.h"
#include "shell/main_menu_presenter.h"

#include "support/ui/program_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace ds {
namespace {

class ProgramArrangement : public ::testing::Test {
protected:
    ProgramArrangement() {
        host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
        host.SetSourceEditorMaker(MakeProgramSourceEditor);
        host.SetDebuggerMaker(MakeProgramDebugger);
        host.SetCpuViewsMaker(MakeProgramCpuViews);
        test::StartProgramWindows(host);
        project = test::LoadSampleCopy(host, setUp);
        host.MainPanel()->show();
        QApplication::processEvents();
    }
    ~ProgramArrangement() override { test::EndProgram(host); }

    void Trigger(TMenuItem item) {
        QAction* action = host.MainPanel()->Action(item);
        ASSERT_NE(action, nullptr);
        action->trigger();
        QApplication::processEvents();
    }
    [[nodiscard]] QWidget* ProjectPanel() const {
        for (QWidget* child : host.MainPanel()->findChildren<QWidget*>()) {
            if (child->isWindow() && child->inherits("ds::TProjectPanel")) {
                return child;
            }
        }
        return nullptr;
    }
    [[nodiscard]] TProgramDebugger& Debugger() const {
        return *ProgramDebugger(host.DebuggerFrontEnd());
    }
    // The place as the window takes it: within its least and largest size.
    [[nodiscard]] static QRect Taken(const QWidget& window, QRect place) {
        const QSize frame = window.frameGeometry().size() - window.size();
        return QRect(place.topLeft(), place.size()
                                          .expandedTo(window.minimumSize() + frame)
                                          .boundedTo(window.maximumSize() + frame));
    }

    // The places the arrangement gives, as frames, on the screen of the run with the main
    // window's height; the project panel on the left or right.
    struct TPlaces {
        QRect main, panel, errors, cpu, watch;
        int y = 0;
    };
    [[nodiscard]] TPlaces Places(bool panelLeft) const {
        const QWidget& main = *host.MainPanel();
        const QRect area = main.screen()->availableGeometry();
        const int l = area.left();
        const int t = area.top();
        const int w = area.width();
        const int h = area.height();
        TPlaces p;
        p.y = t + main.frameGeometry().height();
        p.main = QRect(l, t, w, main.frameGeometry().height());
        const int panelWidth = w / 4;
        p.panel = QRect(panelLeft ? l : l + w - panelWidth, p.y, panelWidth, h - (p.y - t));
        p.errors = QRect(panelLeft ? l + panelWidth : l, t + h - h / 6, w - panelWidth, h / 6);
        p.cpu = QRect(panelLeft ? l + w / 4 : l, p.y, w - w / 4, (t + h - p.y) - h / 6);
        const int watchWidth = p.errors.width() * 2 / 3;
        p.watch =
            QRect(p.errors.right() + 1 - watchWidth, p.errors.top(), watchWidth, p.errors.height());
        return p;
    }

    test::TProgramTestSetUp setUp;
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
    TProjectStd* project = nullptr;
};

// Arrange All with the project panel right of the Target CPU window keeps it on the right; the
// windows that are open take their places beside the ones they follow, the source editor back
// in its normal state.
TEST_F(ProgramArrangement, ArrangeAllPlacesTheOpenWindowsBesideThoseTheyFollow) {
    ASSERT_NE(project, nullptr);
    QWidget& main = *host.MainPanel();
    QWidget* panel = ProjectPanel();
    ASSERT_NE(panel, nullptr);
    QWidget& cpu = *CpuPanelWindow(host.CpuViews());
    QWidget& meter = *host.CpuViews().resourceMeter;
    QWidget& errors = *host.ErrorWindow();
    QWidget& inspector = *host.InspectorWin();
    Trigger(TMenuItem::MemoryMap);
    Trigger(TMenuItem::CpuTypesOverview);
    Trigger(TMenuItem::FileEditor);
    Debugger().ShowBreaksWindow();
    Debugger().ShowWatchWindow();
    QWidget* memoryMap = MemoryMapProgram(host.CpuViews())->Window();
    QWidget* types = CpuBrowsersProgram(host.CpuViews())->TypesWindow();
    QWidget* editor = SourceEditorWindowIfMade(host.SourceEditor());
    QWidget* breaks = ProgramBreaksWindow(host.DebuggerFrontEnd());
    QWidget* watch = ProgramWatchWindow(host.DebuggerFrontEnd());
    for (QWidget* window : {memoryMap, types, editor, breaks, watch}) {
        ASSERT_NE(window, nullptr);
    }
    for (QWidget* window : {&main, panel, &cpu, &meter, &errors, &inspector}) {
        window->show();
    }
    main.setGeometry(30, 40, 500, main.height());
    cpu.setGeometry(20, 300, 300, 200);
    panel->setGeometry(600, 300, 150, 200);
    meter.setGeometry(500, 50, 250, 90);
    memoryMap->setGeometry(500, 500, 250, 200);
    types->setGeometry(450, 450, 250, 200);
    breaks->setGeometry(10, 10, 250, 150);
    watch->setGeometry(40, 40, 250, 150);
    editor->showMaximized();
    QApplication::processEvents();
    const int meterHeight = meter.frameGeometry().height();

    Trigger(TMenuItem::ArrangeAll);

    const TPlaces p = Places(false);
    EXPECT_EQ(main.frameGeometry(), p.main);
    EXPECT_EQ(panel->frameGeometry(), Taken(*panel, p.panel))
        << "the panel stays right of the CPU window";
    EXPECT_EQ(errors.frameGeometry(), Taken(errors, p.errors));
    EXPECT_EQ(cpu.frameGeometry(), Taken(cpu, p.cpu));
    EXPECT_EQ(meter.frameGeometry(),
              Taken(meter, QRect(p.errors.left(), p.errors.bottom() + 1 - meterHeight,
                                 p.errors.width(), meterHeight)));
    EXPECT_EQ(memoryMap->frameGeometry(), Taken(*memoryMap, p.panel));
    EXPECT_EQ(types->frameGeometry(), Taken(*types, p.panel));
    EXPECT_EQ(breaks->frameGeometry(), Taken(*breaks, p.errors));
    EXPECT_EQ(watch->frameGeometry(), Taken(*watch, p.watch));
    EXPECT_FALSE(editor->isMaximized());
    EXPECT_EQ(editor->frameGeometry(), Taken(*editor, p.cpu));
    // The panel and the CPU window fill the width: the inspector stands on the CPU window's
    // left edge, as high as it.
    EXPECT_EQ(inspector.frameGeometry().left(), p.cpu.left());
    EXPECT_EQ(inspector.frameGeometry().top(), p.cpu.top());
    EXPECT_EQ(inspector.frameGeometry().height(), p.cpu.height());

    // Left of the CPU window, the panel goes to the left again.
    panel->move(100, 300);
    cpu.move(300, 300);
    Trigger(TMenuItem::ArrangeAll);
    const TPlaces left = Places(true);
    EXPECT_EQ(panel->frameGeometry(), Taken(*panel, left.panel));
    EXPECT_EQ(cpu.frameGeometry(), Taken(cpu, left.cpu));
    EXPECT_EQ(errors.frameGeometry(), Taken(errors, left.errors));
}

// The tool windows not made when Arrange All runs open at their arranged places; one whose
// height the arrangement keeps opens with the height it was closed with.
TEST_F(ProgramArrangement, WindowsNotMadeOpenAtTheirArrangedPlaces) {
    ASSERT_NE(project, nullptr);
    ASSERT_EQ(SourceEditorWindowIfMade(host.SourceEditor()), nullptr);
    Debugger().ShowRegistersWindow();
    QWidget* registers = ProgramRegistersWindow(host.DebuggerFrontEnd());
    ASSERT_NE(registers, nullptr);
    registers->setGeometry(300, 200, 200, 150);
    const int registersHeight = registers->frameGeometry().height();
    registers->close();
    QApplication::processEvents();
    ASSERT_EQ(ProgramRegistersWindow(host.DebuggerFrontEnd()), nullptr);

    Trigger(TMenuItem::ArrangeAll);
    const TPlaces p = Places(true);

    Trigger(TMenuItem::CpuStructure);
    QWidget* structure = CpuStructureProgram(host.CpuViews())->Window();
    ASSERT_NE(structure, nullptr);
    EXPECT_EQ(structure->frameGeometry(), Taken(*structure, p.panel));
    Trigger(TMenuItem::FileEditor);
    QWidget* editor = SourceEditorWindowIfMade(host.SourceEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->frameGeometry(), Taken(*editor, p.cpu));
    Debugger().ShowBrowseWindow();
    QWidget* browser = ProgramBrowseWindow(host.DebuggerFrontEnd());
    EXPECT_EQ(browser->frameGeometry(), Taken(*browser, p.panel));
    Debugger().ShowRegistersWindow();
    registers = ProgramRegistersWindow(host.DebuggerFrontEnd());
    EXPECT_EQ(registers->frameGeometry(),
              Taken(*registers, QRect(p.panel.left(), p.panel.bottom() + 1 - registersHeight,
                                      p.panel.width(), registersHeight)));
    Debugger().ShowWatchWindow();
    QWidget* watch = ProgramWatchWindow(host.DebuggerFrontEnd());
    EXPECT_EQ(watch->frameGeometry(), Taken(*watch, p.watch));
    Debugger().ShowBreaksWindow();
    QWidget* breaks = ProgramBreaksWindow(host.DebuggerFrontEnd());
    EXPECT_EQ(breaks->frameGeometry(), Taken(*breaks, p.errors));
    Trigger(TMenuItem::MemoryMap);
    QWidget* memoryMap = MemoryMapProgram(host.CpuViews())->Window();
    EXPECT_EQ(memoryMap->frameGeometry(), Taken(*memoryMap, p.panel));
}

// Maximised, the main window writes the place it is restored to; read back, it is maximised
// again and its restore gives that place.
TEST_F(ProgramArrangement, AMaximisedMainWindowKeepsItsNormalPlaceInTheDesktop) {
    QWidget& main = *host.MainPanel();
    main.setGeometry(30, 40, 500, main.height());
    QApplication::processEvents();
    const QRect normal = main.geometry();
    main.showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(main.isMaximized());
    ASSERT_NE(main.geometry(), normal);
    const TDesktopContext context = host.Services().DesktopContext();
    const TLines lines = host.Services().Desktop().Build(context, false);
    const auto at = std::find(lines.begin(), lines.end(), "[CpuDadarev]");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(TLines(at + 1, at + 4),
              (TLines{"Status=Visible", "WindowState=MAXIMAL",
                      "Rect=[30|40|500|" + std::to_string(normal.height()) + "]"}));

    main.showNormal();
    main.setGeometry(100, 100, 600, main.height());
    QApplication::processEvents();
    (void)host.Services().Desktop().Apply(lines, context);
    QApplication::processEvents();
    EXPECT_TRUE(main.isMaximized());
    main.showNormal();
    QApplication::processEvents();
    EXPECT_EQ(main.geometry(), normal);
}

} // namespace
} // namespace ds
