// Where windows and dialogs open on the screen the program runs on, offscreen through the program
// host: CTest runs these on screens of 1366x768 and 1920x1080 (the offscreen platform given a
// screen of that size) besides the default one. Tool windows without remembered places open in
// the area the default places leave free, sized down to it, covering no other window while it
// has room and cascading where it has none; dialogs open over the window that asks, below the
// menu bars.

#include "cpuviews/registers_control.h"
#include "cpuviews/ui/cpu_views_program.h"
#include "cpuviews/ui/registers_control_widget.h"
#include "debugger/program_debugger.h"
#include "debugger/ui/program_debugger_window.h"
#include "debugger/ui/registers_win.h"
#include "debugger/ui/watch_win.h"
#include "debugger/watches.h"
#include "editor/ui/editor_win.h"
#include "editor/ui/source_editor_window.h"
#include "foundation/message_box.h"
#include "foundation/ui/placed_widget.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/item_level.h"
#include "items/ui/inspector_box.h"
#include "project/bean.h"
#include "project/i_debugger.h"
#include "project/project_std.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/desktop_file.h"
#include "shell/main_menu_presenter.h"
#include "shell/ui/program_host.h"

#include "support/ui/inspector_steps.h"
#include "support/ui/program_test_setup.h"
#include "support/ui/screen_rects.h"
#include "support/ui/screen_shot.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace ds {
namespace {

// Whether the area had a place of the size that covers none of the windows, by trying every
// place.
bool HadFreePlace(const TRect& area, int width, int height, const std::vector<TRect>& windows) {
    for (int y = area.top; y + height <= area.bottom; ++y) {
        for (int x = area.left; x + width <= area.right; ++x) {
            const TRect r{x, y, x + width, y + height};
            bool covers = false;
            for (const TRect& window : windows) {
                covers = covers || test::ScreenRectsOverlap(r, window);
            }
            if (!covers) {
                return true;
            }
        }
    }
    return false;
}

int MainMenuBottom(QWidget& main) {
    const QWidget* bar = static_cast<QMainWindow&>(main).menuWidget();
    return bar->mapToGlobal(QPoint(0, bar->height())).y();
}

class ScreenPlacement : public ::testing::Test {
protected:
    ScreenPlacement() {
        // A debugger of the user's that suits every CPU: the scripted fake library.
        setUp.WriteFakeDebugger(setUp.folder.File("fake.script"));
        host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
        host.SetSourceEditorMaker(MakeProgramSourceEditor);
        host.SetDebuggerMaker(MakeProgramDebugger);
        host.SetCpuViewsMaker(MakeProgramCpuViews);
        test::StartProgramWindows(host);
        project = test::LoadSampleCopy(host, setUp);
        host.MainPanel()->show();
        host.InspectorWin()->show();
        QApplication::processEvents();
    }
    ~ScreenPlacement() override { test::EndProgram(host); }

    // The sample with the scripted fake library as its debugger, opened, generated and taken as
    // compiled; null when it does not open.
    TProjectStd* OpenFakeDebugSample() {
        EXPECT_TRUE(host.Services().Files().OpenProjectFile(setUp.SampleCopyWithDebugger(
            "Data/dadarev-studio/Projects/Fake/TimerUart.ks", "Fake debugger")));
        QApplication::processEvents();
        TProjectStd* fake = host.Services().CurrentProject();
        if (fake == nullptr || fake == project) {
            return nullptr;
        }
        Shell().GenerateCode();
        QApplication::processEvents();
        fake->SetBuildState(true);
        return fake;
    }
    // Its run started, the script's registers text giving the CPU Registers window its list.
    void StartFakeDebug(const std::string& registers) {
        setUp.folder.Write("fake.script",
                           "status=2\nmodules=Events.c\nregisters=" + registers + "\n");
        host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
        QApplication::processEvents();
        ASSERT_NE(Debugger().GetDebugState(), DebugStateNone);
    }

    // The screen CTest asked for ("1366x768"), when it asked for one.
    static void ExpectTheScreenOfTheRun(const TRect& work) {
        if (const char* size = std::getenv("DS_EXPECT_SCREEN")) {
            EXPECT_EQ(std::to_string(work.right - work.left) + "x" +
                          std::to_string(work.bottom - work.top),
                      size);
        }
    }

    std::vector<std::pair<std::string, TRect>> dialogs;
    test::TProgramTestSetUp setUp{[this](QWidget& modal) {
        dialogs.emplace_back(modal.metaObject()->className(),
                             test::ScreenRectOf(modal.frameGeometry()));
        test::ShootScreenIfAsked("screen_dialog_" + std::to_string(++shots) + ".png");
    }};
    int shots = 0;
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
    TProjectStd* project = nullptr;
};

TEST_F(ScreenPlacement, ToolWindowsOfTheSampleFindRoom) {
    ASSERT_NE(project, nullptr);
    QWidget* main = host.MainPanel();
    const TRect work = WorkAreaOf(*main);
    ExpectTheScreenOfTheRun(work);
    const TRect mainRect = test::ScreenRectOf(main->frameGeometry());
    const TRect inspectorRect = test::ScreenRectOf(host.InspectorWin()->frameGeometry());
    TArrangeInput input;
    input.workArea = work;
    input.mainWindow = mainRect;
    input.inspectorWidth = inspectorRect.right - inspectorRect.left;
    const TRect free = FreeToolArea(input);
    ASSERT_FALSE(free == work) << "the screen leaves no free area";

    // The default arrangement of the start (no desktop file) gave the Target CPU window, the
    // Memory Map, the CPU Structure window, the meter and the editor their places, and the
    // Memory Dump has its own in the inspector's column (TheDebugWindowsOpenSideBySide); the
    // others, the Peripheral Initialization window among them, open in the free area.
    const auto menu = [this](TMenuItem item) {
        return [this, item] { host.MainPanel()->Action(item)->trigger(); };
    };
    TProgramDebugger& debugger = *ProgramDebugger(host.DebuggerFrontEnd());
    struct TItem {
        const char* name;
        std::function<void()> open;
        bool arranged;
    };
    const std::vector<TItem> items = {
        {"Target CPU", menu(TMenuItem::TargetCpuPackage), true},
        {"Peripheral Initialization", menu(TMenuItem::PeripheralInit), false},
        {"Memory Map", menu(TMenuItem::MemoryMap), true},
        {"CPU Structure", menu(TMenuItem::CpuStructure), true},
        {"Resource Meter", menu(TMenuItem::ResourceMeter), true},
        {"Editor", menu(TMenuItem::FileEditor), true},
        {"Memory Dump", [&debugger] { debugger.ShowDumpWindow(); }, true},
        {"Interrupt Vectors", [&debugger] { debugger.ShowIntVectWindow(); }, false},
    };
    // The start showed the Target CPU window; it is opened here from its menu item.
    ASSERT_NE(host.CpuViews().cpuPanel, nullptr);
    host.CpuViews().cpuPanel->close();
    QApplication::processEvents();
    std::set<QWidget*> seen = test::ShownToolWindows();
    std::vector<TRect> opened;
    for (const auto& [name, open, arranged] : items) {
        SCOPED_TRACE(name);
        open();
        QApplication::processEvents();
        std::vector<QWidget*> shown;
        for (QWidget* window : test::ShownToolWindows()) {
            if (seen.insert(window).second) {
                shown.push_back(window);
            }
        }
        ASSERT_EQ(shown.size(), 1U) << "the menu item opened no window of its own";
        QWidget& window = *shown.front();
        const TRect r = test::ScreenRectOf(window.frameGeometry());
        const QSize least = window.minimumSize().expandedTo(window.minimumSizeHint()) +
                            (window.frameGeometry().size() - window.size());
        EXPECT_TRUE(test::ScreenRectInside(r, work));
        EXPECT_FALSE(test::ScreenRectsOverlap(r, mainRect)) << "over the main window";
        if (arranged) {
            opened.push_back(r);
            continue;
        }
        if (least.width() <= free.right - free.left && least.height() <= free.bottom - free.top) {
            EXPECT_TRUE(test::ScreenRectInside(r, free)) << "outside the free area";
        }
        // Beside the inspector where the screen leaves the window's least width there.
        if (least.width() <= inspectorRect.left - work.left) {
            EXPECT_FALSE(test::ScreenRectsOverlap(r, inspectorRect)) << "over the bean inspector";
        }
        for (const TRect& before : opened) {
            EXPECT_FALSE(before.left == r.left && before.top == r.top) << "on another's corner";
            if (test::ScreenRectsOverlap(r, before)) {
                EXPECT_FALSE(HadFreePlace(free, r.right - r.left, r.bottom - r.top, opened))
                    << "over another window while the screen had room";
            }
        }
        opened.push_back(r);
        test::ShootScreenIfAsked("screen_place_" + std::to_string(opened.size()) + ".png");
    }
}

TEST_F(ScreenPlacement, DialogsOpenOverTheAskingWindowBelowTheMenuBar) {
    ASSERT_NE(project, nullptr);
    QWidget* main = host.MainPanel();
    const TRect work = WorkAreaOf(*main);
    ExpectTheScreenOfTheRun(work);
    const int menuBottom = MainMenuBottom(*main);

    // A question of the main window: on the work area's middle, below the main window's menus.
    QApplication::setActiveWindow(main);
    QApplication::processEvents();
    dialogs.clear();
    ShowMessageBox(INFO, "A message of the main window");
    ASSERT_EQ(dialogs.size(), 1U);
    TRect box = dialogs.front().second;
    EXPECT_TRUE(test::ScreenRectInside(box, work));
    EXPECT_GE(box.top, menuBottom);
    EXPECT_NEAR((box.left + box.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_NEAR((box.top + box.bottom) / 2, (work.top + work.bottom) / 2, 1);

    // The Timing dialog of the inspector's Period: over the inspector, below the menus.
    TBean* timer = test::BeanOfName(*project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    auto* inspector = dynamic_cast<TObjInspWin*>(host.InspectorWin());
    ASSERT_NE(inspector, nullptr);
    QApplication::setActiveWindow(inspector);
    QApplication::processEvents();
    inspector->Presenter().Inspect(timer);
    auto* control = dynamic_cast<TInspectorBox*>(inspector->Control());
    ASSERT_NE(control, nullptr);
    control->Model().SelectItem(timer->PropertyList()->FindBySymbol("Period"));
    dialogs.clear();
    control->Model().DoAction(TActionCode::Button1, -1, -1);
    QApplication::processEvents();
    ASSERT_EQ(dialogs.size(), 1U);
    EXPECT_EQ(dialogs.front().first, "ds::TTimingEditorDlg");
    box = dialogs.front().second;
    const TRect inspectorRect = test::ScreenRectOf(inspector->frameGeometry());
    EXPECT_TRUE(test::ScreenRectInside(box, work));
    EXPECT_GE(box.top, menuBottom);
    const int middleX = (box.left + box.right) / 2;
    EXPECT_TRUE(middleX >= inspectorRect.left && middleX < inspectorRect.right)
        << "not over the inspector";
}

// The CPU Registers window stays on top: it never opens over the main window's menu bar. Where
// the screen has room for the register list below its top, the window's height is the list's;
// where it has not, the window takes the room and the list scrolls.
TEST_F(ScreenPlacement, TheRegistersWindowOpensBelowTheMenuBarAndItsListScrolls) {
    ASSERT_NE(project, nullptr);
    TProjectStd* fake = OpenFakeDebugSample();
    ASSERT_NE(fake, nullptr);
    // The first opening finds a place of its own; the second opens where the first closed.
    struct TRow {
        const char* name;
        int registers;
    };
    for (const TRow& row : {TRow{"sixty_registers", 60}, TRow{"two_registers", 2}}) {
        SCOPED_TRACE(row.name);
        std::string text;
        for (int i = 0; i < row.registers; ++i) {
            text += "R" + std::to_string(i) + ":8=" + std::to_string(i) + ";";
        }
        StartFakeDebug(text);
        host.MainPanel()->Action(TMenuItem::ViewRegisters)->trigger();
        QApplication::processEvents();
        TRegistersWin* window = ProgramRegistersWindow(host.DebuggerFrontEnd());
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->ControlWidget().Control().Registers().size(),
                  static_cast<std::size_t>(row.registers));
        QWidget* main = host.MainPanel();
        const TRect work = WorkAreaOf(*main);
        const TRect r = test::ScreenRectOf(window->frameGeometry());
        EXPECT_TRUE(test::ScreenRectInside(r, work));
        EXPECT_GE(r.top, MainMenuBottom(*main)) << "over the main window's menu bar";
        const int list = window->ControlWidget().Control().getNeededHeight();
        const QScrollArea* scroll = window->ListScroll();
        if (row.registers == 2) {
            EXPECT_EQ(scroll->viewport()->height(), list);
            EXPECT_EQ(window->minimumHeight(), window->maximumHeight()) << "the list's height";
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
        } else {
            EXPECT_LT(scroll->viewport()->height(), list);
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), list - scroll->viewport()->height());
        }
        test::ShootScreenIfAsked(std::string("registers_") + row.name + ".png");
        host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
        QApplication::processEvents();
        ASSERT_EQ(ProgramRegistersWindow(host.DebuggerFrontEnd()), nullptr);
    }
    fake->SetModifiedFlag(false);
}

// The Watch List, opened without a remembered place while the editor shows the code, covers
// none of the editor: it opens in the Errors window's row.
TEST_F(ScreenPlacement, TheWatchListOpensBesideTheEditorsText) {
    ASSERT_NE(project, nullptr);
    TProjectStd* fake = OpenFakeDebugSample();
    ASSERT_NE(fake, nullptr);
    StartFakeDebug("PC:16=1;");
    host.MainPanel()->Action(TMenuItem::FileEditor)->trigger();
    QApplication::processEvents();
    TEditorWin* editor = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    SetProgramWatchDialog(host.DebuggerFrontEnd(), [](TWatchDialogPresenter& dialog) {
        dialog.Watch.Expression = "ticks";
        return true;
    });
    host.MainPanel()->Action(TMenuItem::AddWatch)->trigger();
    QApplication::processEvents();
    TWatchWin* watches = ProgramWatchWindow(host.DebuggerFrontEnd());
    ASSERT_NE(watches, nullptr);
    ASSERT_TRUE(watches->isVisible());
    QWidget* main = host.MainPanel();
    const TRect r = test::ScreenRectOf(watches->frameGeometry());
    EXPECT_TRUE(test::ScreenRectInside(r, WorkAreaOf(*main)));
    EXPECT_FALSE(test::ScreenRectsOverlap(r, test::ScreenRectOf(main->frameGeometry())));
    EXPECT_FALSE(test::ScreenRectsOverlap(r, test::ScreenRectOf(editor->frameGeometry())))
        << "over the editor";
    test::ShootScreenIfAsked("watch_list_place.png");
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    fake->SetModifiedFlag(false);
}

// The debug windows of a session, opened without remembered places beside the editor showing
// the code, open side by side: none covers another, the editor's text included, so that the
// stay-on-top registers are over no dump after a stop either.
TEST_F(ScreenPlacement, TheDebugWindowsOpenSideBySide) {
    ASSERT_NE(project, nullptr);
    const TRect screen = WorkAreaOf(*host.MainPanel());
    if (screen.right - screen.left < 1366 || screen.bottom - screen.top < 768) {
        GTEST_SKIP() << "a screen smaller than a laptop's leaves no room side by side";
    }
    TProjectStd* fake = OpenFakeDebugSample();
    ASSERT_NE(fake, nullptr);
    std::string registers;
    for (int i = 0; i < 32; ++i) {
        registers += "R" + std::to_string(i) + ":8=" + std::to_string(i) + ";";
    }
    StartFakeDebug(registers + "PC:16=1;SP:16=2303;");
    host.MainPanel()->Action(TMenuItem::FileEditor)->trigger();
    QApplication::processEvents();
    TEditorWin* editor = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(editor, nullptr);
    SetProgramWatchDialog(host.DebuggerFrontEnd(), [](TWatchDialogPresenter& dialog) {
        dialog.Watch.Expression = "calls";
        return true;
    });
    struct TItem {
        const char* name;
        TMenuItem item;
    };
    std::set<QWidget*> seen = test::ShownToolWindows();
    std::vector<std::pair<std::string, QWidget*>> opened{{"Editor", editor}};
    for (const TItem& item : {TItem{"Registers", TMenuItem::ViewRegisters},
                              TItem{"Memory Dump", TMenuItem::ViewMemoryDump},
                              TItem{"Watch List", TMenuItem::AddWatch}}) {
        SCOPED_TRACE(item.name);
        host.MainPanel()->Action(item.item)->trigger();
        QApplication::processEvents();
        QWidget* window = nullptr;
        for (QWidget* shown : test::ShownToolWindows()) {
            window = seen.insert(shown).second ? shown : window;
        }
        ASSERT_NE(window, nullptr) << "the menu item opened no window";
        opened.emplace_back(item.name, window);
    }
    test::ShootScreenIfAsked("debug_windows.png");
    const TRect work = WorkAreaOf(*host.MainPanel());
    const TRect mainRect = test::ScreenRectOf(host.MainPanel()->frameGeometry());
    // The editor's text shows left of the bean inspector, which stands over its right part.
    const auto rectOf = [&](const QWidget* window) {
        TRect r = test::ScreenRectOf(window->frameGeometry());
        const TRect inspector = test::ScreenRectOf(host.InspectorWin()->frameGeometry());
        if (window == editor && host.InspectorWin()->isVisible() &&
            test::ScreenRectsOverlap(r, inspector)) {
            r.right = std::min(r.right, inspector.left);
        }
        return r;
    };
    for (std::size_t i = 0; i < opened.size(); ++i) {
        const TRect r = rectOf(opened[i].second);
        EXPECT_TRUE(test::ScreenRectInside(r, work)) << opened[i].first;
        EXPECT_FALSE(test::ScreenRectsOverlap(r, mainRect)) << opened[i].first;
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_FALSE(test::ScreenRectsOverlap(r, rectOf(opened[j].second)))
                << opened[i].first << " over " << opened[j].first;
        }
    }
    // The breakpoints take the Errors window's row, the watches staying over its right two
    // thirds: its left third stays in view.
    host.MainPanel()->Action(TMenuItem::ViewBreakpoints)->trigger();
    QApplication::processEvents();
    QWidget* breakpoints = nullptr;
    for (QWidget* shown : test::ShownToolWindows()) {
        breakpoints = seen.insert(shown).second ? shown : breakpoints;
    }
    ASSERT_NE(breakpoints, nullptr);
    const TRect breaks = rectOf(breakpoints);
    const TRect watches = rectOf(opened.back().second);
    EXPECT_GE(watches.left - breaks.left, (breaks.right - breaks.left) / 3);
    test::ShootScreenIfAsked("debug_windows_breakpoints.png");
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    QApplication::processEvents();
    fake->SetModifiedFlag(false);
}

} // namespace
} // namespace ds
