// The debugger in the running program, offscreen on the shipped data with the user's folders in
// a test folder and the scripted fake library named by a debugger description of the user's: the
// Debug menu starts and ends a run of the sample project, the idle step polls the target, and
// the Breakpoints window lists the breakpoints, offers its menu and keeps its desktop section.

#include "shell/ui/program_host.h"

#include "cpuviews/registers_control.h"
#include "cpuviews/ui/cpu_views_program.h"
#include "cpuviews/ui/memory_map_program.h"
#include "cpuviews/ui/memory_map_win.h"
#include "cpuviews/ui/registers_control_widget.h"
#include "debugger/debug_session.h"
#include "debugger/i_debug_views.h"
#include "debugger/program_debugger.h"
#include "debugger/ui/breaks_win.h"
#include "debugger/ui/browse_win.h"
#include "debugger/ui/dump_win.h"
#include "debugger/ui/int_vect_win.h"
#include "debugger/ui/program_debugger_window.h"
#include "debugger/ui/registers_win.h"
#include "debugger/ui/watch_win.h"
#include "debugger/watches.h"
#include "editor/ui/source_editor_window.h"
#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/path_utils.h"
#include "items/i_source_editor.h"
#include "items/insp_item.h"
#include "platform/file_system.h"
#include "project/i_debugger.h"
#include "project/project_std.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/project_panel.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/window_list.h"

#include "support/recording_shell.h"
#include "support/ui/program_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace ds {
namespace {

// The later debugger windows and the editor's debug display, as they will register.
class TRecordingViews final : public IDebugViews {
public:
    TRecordingViews() { SetDebugViews(this); }
    ~TRecordingViews() override { SetDebugViews(nullptr); }
    TRecordingViews(const TRecordingViews&) = delete;
    TRecordingViews& operator=(const TRecordingViews&) = delete;
    void RefreshDebugViews() override { ++refreshes; }
    void BreakpointsChanged() override { ++breakpointChanges; }
    void ClearExecutionMark() override { ++cleared; }

    int refreshes = 0;
    int breakpointChanges = 0;
    int cleared = 0;
};

class DebuggerProgram : public ::testing::Test {
protected:
    DebuggerProgram() {
        // A description of the user's that suits every CPU; its script property names the
        // fake's answers.
        m_setUp.WriteFakeDebugger(ScriptPath());
        host.SetSourceEditorMaker(MakeProgramSourceEditor);
        host.SetDebuggerMaker(MakeProgramDebugger);
        host.SetCpuViewsMaker(MakeProgramCpuViews);
        test::CreateProgramWindows(host);
        EXPECT_EQ(StopCode(), 0);
        host.MainPanel()->FirstActivation();
        QApplication::processEvents();
    }
    ~DebuggerProgram() override {
        (void)host.MainPanel()->Presenter().CloseQuery();
        test::ReleaseProgramWindows(host);
    }

    [[nodiscard]] std::string ScriptPath() const { return m_setUp.folder.File("fake.script"); }
    void Script(const std::string& lines) const {
        m_setUp.folder.Write("fake.script",
                             "log=" + m_setUp.folder.File("calls.log") + "\n" + lines);
    }
    [[nodiscard]] std::vector<std::string> Calls() const {
        std::vector<std::string> calls;
        const std::string text = ReadFileBytes(m_setUp.folder.File("calls.log"));
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            calls.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return calls;
    }

    // The sample project with the fake debugger chosen, generated and taken as compiled.
    TProjectStd* OpenGeneratedSample() {
        EXPECT_TRUE(host.Services().Files().OpenProjectFile(m_setUp.SampleCopyWithDebugger(
            "Data/dadarev-studio/Projects/TimerUart/TimerUart.ks", "Fake debugger")));
        QApplication::processEvents();
        TProjectStd* project = host.Services().CurrentProject();
        if (project == nullptr) {
            return nullptr;
        }
        Shell().GenerateCode();
        QApplication::processEvents();
        project->SetBuildState(true);
        return project;
    }
    [[nodiscard]] TProgramDebugger& Front() const {
        return *ProgramDebugger(host.DebuggerFrontEnd());
    }
    [[nodiscard]] TBreaksWin* Window() const {
        return ProgramBreaksWindow(host.DebuggerFrontEnd());
    }
    [[nodiscard]] std::vector<std::string> Row(int row) const {
        std::vector<std::string> cells;
        for (int c = 0; c < 3; ++c) {
            const QTableWidgetItem* item = Window()->BreakList()->item(row, c);
            cells.push_back(item != nullptr ? item->text().toStdString() : "?");
        }
        return cells;
    }
    // The project panel's status line.
    [[nodiscard]] std::string PanelStatus() const {
        const auto* panel = host.MainPanel()->findChild<TProjectPanel*>();
        return panel != nullptr ? panel->StatusLine()->text().toStdString() : "no panel";
    }
    [[nodiscard]] std::string Caption() const {
        return host.MainPanel()->windowTitle().toStdString();
    }
    // Photographs a window into DS_SHOT_DIR when the run asks for it (under a virtual display).
    static void Shoot(QWidget& widget, const char* name) {
        if (const char* dir = std::getenv("DS_SHOT_DIR")) {
            QApplication::processEvents();
            (void)widget.grab().save(QString::fromStdString(std::string(dir) + "/" + name));
        }
    }

    std::vector<std::string> modals;
    std::vector<std::string> progressLabels;
    bool answerYes = false;
    // Answers a modal window in place of the usual answer; nothing until set.
    std::function<void(QWidget&)> answerModal;
    test::TProgramTestSetUp m_setUp{[this](QWidget& modal) {
        if (answerModal) {
            answerModal(modal);
            return;
        }
        // A question during a start stands over the progress window of the start.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() &&
                widget->windowTitle() == QStringLiteral("Debugger Initialization")) {
                for (const QLabel* label : widget->findChildren<QLabel*>()) {
                    progressLabels.push_back(label->text().toStdString());
                }
                Shoot(*widget, "debugger_initialization.png");
            }
        }
        std::string text;
        for (const QLabel* label : modal.findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                text += (text.empty() ? "" : " ") + label->text().toStdString();
            }
        }
        modals.push_back(text);
        for (QPushButton* button : modal.findChildren<QPushButton*>()) {
            if (answerYes && button->text() == QStringLiteral("&Yes")) {
                button->click();
                return;
            }
        }
    }};
    TProgramHost host{{}, m_setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

TEST_F(DebuggerProgram, TheDebugMenuRunsTheSampleAgainstTheDescribedLibrary) {
    TProjectStd* project = OpenGeneratedSample();
    ASSERT_NE(project, nullptr);
    ASSERT_EQ(&Debugger(), static_cast<IDebugger*>(&Front()));
    TRecordingViews views;
    EXPECT_TRUE(Debugger().IsDebuggerSelected());
    // A simulated target warns at step 3 and goes on.
    Script("status=2\nmodules=Main.c\nline.12=4660\nidentification=Fake 1.0\ninitDebug=-256\n"
           "lastError=simulated target\n");

    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    EXPECT_EQ(Debugger().GetDebugState(), DebugStateLoaded);
    EXPECT_NE(std::find(modals.begin(), modals.end(), "simulated target"), modals.end())
        << testing::PrintToString(modals);
    EXPECT_NE(std::find(progressLabels.begin(), progressLabels.end(),
                        "Step3: Initialization of debugger functions"),
              progressLabels.end())
        << testing::PrintToString(progressLabels);
    EXPECT_EQ(Debugger().GetDebuggerIdentification(), "Fake 1.0");
    // The library was found in the build folder and given the run's variant.
    const std::vector<std::string> calls = Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "initObjectInfo");
    EXPECT_NE(Caption().find("Debugger: LOADED"), std::string::npos) << Caption();
    EXPECT_GT(views.refreshes, 0);
    EXPECT_TRUE(PanelStatus().ends_with("Loaded")) << PanelStatus();

    // Run; the idle step hears the target stop.
    Script("status=5\nrunStatus=4\nidleStatus=5\nmodules=Main.c\n");
    host.MainPanel()->Action(TMenuItem::Run)->trigger();
    EXPECT_EQ(Debugger().GetDebugState(), DebugStateRunning);
    EXPECT_NE(Caption().find("Debugger: RUNNING"), std::string::npos) << Caption();
    EXPECT_EQ(views.cleared, 1);
    host.MainPanel()->RunIdleStep();
    EXPECT_EQ(Debugger().GetDebugState(), DebugStateStopped);
    EXPECT_NE(Caption().find("Debugger: STOPPED"), std::string::npos) << Caption();
    EXPECT_TRUE(PanelStatus().ends_with("Stopped")) << PanelStatus();

    // Run to a line of the run's module (the editor's Run to Cursor).
    Script("status=5\nmodules=Main.c\nline.12=4660\n");
    const std::string main =
        NormalizedPath(JoinPath(project->Status().GenerationInfo.LastGenProjectDir, "Main.c"));
    Debugger().DebugRunToLine(main, 12);
    EXPECT_EQ(Calls().back(), "run");

    // End Debug.
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    EXPECT_EQ(Debugger().GetDebugState(), DebugStateNone);
    EXPECT_EQ(Calls().back(), "clearObjectInfo");
    EXPECT_EQ(Debugger().GetDebuggerIdentification(), "not initialized");
    EXPECT_TRUE(PanelStatus().ends_with("No init")) << PanelStatus();

    // Generating while the target is halted asks first; No keeps the run, Yes ends it.
    Script("status=2\nmodules=Main.c\n");
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateLoaded);
    Shell().GenerateCode();
    EXPECT_EQ(modals.back(),
              "Do you really want to end debugging and re-generate the code of the project?");
    EXPECT_EQ(Debugger().GetDebugState(), DebugStateLoaded);
    answerYes = true;
    Shell().GenerateCode();
    EXPECT_EQ(Debugger().GetDebugState(), DebugStateNone);
}

TEST_F(DebuggerProgram, TheMemoryMapIsRebuiltWhenARunStartsAndEnds) {
    ASSERT_NE(OpenGeneratedSample(), nullptr);
    host.Automation()->onShowWindow(TMenuItem::MemoryMap, false);
    QApplication::processEvents();
    TMemoryMapWin* window = MemoryMapProgram(host.CpuViews())->Window();
    ASSERT_NE(window, nullptr);
    const QString caption = window->windowTitle();
    ASSERT_TRUE(caption.startsWith(QStringLiteral("Memory Map ["))) << caption.toStdString();
    Script("status=2\nmodules=Main.c\n");

    // A caption changed behind the window's back shows that the start and the end rebuild it.
    window->setWindowTitle(QStringLiteral("stale"));
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateLoaded);
    EXPECT_EQ(window->windowTitle().toStdString(), caption.toStdString());
    window->setWindowTitle(QStringLiteral("stale"));
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateNone);
    EXPECT_EQ(window->windowTitle().toStdString(), caption.toStdString());
}

TEST_F(DebuggerProgram, TheBreakpointsWindowListsResolvedUnknownAndAddressBreakpoints) {
    TProjectStd* project = OpenGeneratedSample();
    ASSERT_NE(project, nullptr);
    const std::string main =
        NormalizedPath(JoinPath(project->Status().GenerationInfo.LastGenProjectDir, "Main.c"));
    TBreakpoints& breaks = Front().Session().Breakpoints();
    (void)breaks.AddBreakpoint(main, 12);
    (void)breaks.AddBreakpoint(main, 30);
    Script("status=2\nmodules=Main.c\nline.12=4660\n");

    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateLoaded);
    // Line 30 has no code: the start opened the window and warned.
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_NE(std::find(modals.begin(), modals.end(),
                        "There are some unknown BreakPoints in your project"),
              modals.end())
        << testing::PrintToString(modals);
    ASSERT_TRUE(Front().Session().AddAddressBreakpoint(0xABC));
    ASSERT_EQ(Window()->BreakList()->rowCount(), 3);
    EXPECT_EQ(Row(0), (std::vector<std::string>{main, "12", "1234"}));
    EXPECT_EQ(Row(1), (std::vector<std::string>{main, "30", "unknown address"}));
    EXPECT_EQ(Row(2), (std::vector<std::string>{"Disassembler", "", "0ABC"}));
    Shoot(*Window(), "breakpoints_window.png");

    // The menu follows the selected row: an address breakpoint has no source.
    Window()->BreakList()->setCurrentCell(2, 0);
    emit Window()->LocalMenu()->aboutToShow();
    EXPECT_FALSE(Window()->gotoSourceAction->isEnabled());
    EXPECT_TRUE(Window()->deleteBreakAction->isEnabled());
    EXPECT_TRUE(Window()->deleteAllAction->isEnabled());
    Window()->deleteBreakAction->trigger();
    EXPECT_EQ(Window()->BreakList()->rowCount(), 2);
    Window()->BreakList()->setCurrentCell(0, 0);
    emit Window()->LocalMenu()->aboutToShow();
    EXPECT_TRUE(Window()->gotoSourceAction->isEnabled());
    // "Goto source" opens the module in the editor.
    WriteFileAtomic(main, "int main(void) {}\n");
    Window()->gotoSourceAction->trigger();
    EXPECT_TRUE(SameText(SourceEditor().GetActiveEditorFile(), main))
        << SourceEditor().GetActiveEditorFile();

    // The desktop keeps the window and the line breakpoints, ending with line 0.
    const TLines desktop = host.Services().Desktop().Build(host.Services().DesktopContext(), false);
    const auto section = std::find(desktop.begin(), desktop.end(), "[Breakpoints]");
    ASSERT_NE(section, desktop.end());
    const std::vector<std::string> expected{
        "WindowVisible=Yes",    "BreakLine1=12", "BreakModule1=" + main, "BreakLine2=30",
        "BreakModule2=" + main, "BreakLine3=0",  "BreakModule3="};
    std::vector<std::string> fields;
    for (auto line = section + 1; line != desktop.end() && !line->starts_with("["); ++line) {
        if (!line->empty() && !line->starts_with("Rect=")) {
            fields.push_back(*line);
        }
    }
    EXPECT_EQ(fields, expected);

    // "Delete all breakpoints" asks; No keeps them, Yes clears the lines.
    Window()->deleteAllAction->trigger();
    EXPECT_EQ(modals.back(), "Do you really want to remove all breakpoints?");
    EXPECT_EQ(Window()->BreakList()->rowCount(), 2);
    answerYes = true;
    Window()->deleteAllAction->trigger();
    EXPECT_TRUE(breaks.Modules().empty());
    EXPECT_EQ(Window()->BreakList()->rowCount(), 1); // one empty row
    EXPECT_EQ(Row(0), (std::vector<std::string>{"", "", ""}));
    emit Window()->LocalMenu()->aboutToShow();
    EXPECT_FALSE(Window()->deleteAllAction->isEnabled());
    EXPECT_FALSE(Window()->deleteBreakAction->isEnabled());

    // Reading the desktop back brings the line breakpoints back.
    (void)host.Services().Desktop().Apply(desktop, host.Services().DesktopContext());
    EXPECT_EQ(Window()->BreakList()->rowCount(), 2);
    EXPECT_EQ(Row(1), (std::vector<std::string>{main, "30", "unknown address"}));
}

} // namespace
} // namespace ds

namespace ds {
namespace {

// Enter, Space and Del pressed as keys act on the row the user moved to by keys, though the
// list was last filled while an address breakpoint's row (no source) was the current one.
TEST_F(DebuggerProgram, TheBreakpointsKeysActOnTheRowChosenByKeys) {
    TProjectStd* project = OpenGeneratedSample();
    ASSERT_NE(project, nullptr);
    const std::string main =
        NormalizedPath(JoinPath(project->Status().GenerationInfo.LastGenProjectDir, "Main.c"));
    WriteFileAtomic(main, "int main(void) {}" + std::string(40, '\n'));
    TBreakpoints& breaks = Front().Session().Breakpoints();
    (void)breaks.AddBreakpoint(main, 12);
    (void)breaks.AddBreakpoint(main, 30);
    Script("status=2\nmodules=Main.c\nline.12=4660\nline.30=4670\n");
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateLoaded);
    host.MainPanel()->Action(TMenuItem::ViewBreakpoints)->trigger();
    ASSERT_NE(Window(), nullptr);
    ASSERT_TRUE(Front().Session().AddAddressBreakpoint(0xABC));
    QTableWidget* list = Window()->BreakList();
    // Keys reach the window's commands only while it is the active window.
    const auto focusList = [&] {
        Window()->activateWindow();
        list->setFocus();
        QApplication::processEvents();
    };
    focusList();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(Row(list->currentRow()), (std::vector<std::string>{"Disassembler", "", "0ABC"}));
    ASSERT_TRUE(Front().Session().AddAddressBreakpoint(0xDEF)); // fills the list again
    ASSERT_EQ(list->rowCount(), 4);

    QTest::keyClick(list, Qt::Key_Up);
    ASSERT_EQ(Row(list->currentRow()), (std::vector<std::string>{main, "30", "123E"}));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(SameText(SourceEditor().GetActiveEditorFile(), main))
        << "Enter: " << SourceEditor().GetActiveEditorFile();
    SourceEditor().CloseEditorWindow(false);
    focusList();
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(SameText(SourceEditor().GetActiveEditorFile(), main))
        << "Space: " << SourceEditor().GetActiveEditorFile();
    SourceEditor().CloseEditorWindow(false);
    focusList();
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(breaks.Modules().size(), 1U);
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(Row(0), (std::vector<std::string>{main, "12", "1234"}));

    // The row now current is an address breakpoint's: Enter has no line to open.
    ASSERT_EQ(Row(list->currentRow()), (std::vector<std::string>{"Disassembler", "", "0ABC"}));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(SourceEditor().GetActiveEditorFile(), "");
}

} // namespace
} // namespace ds

namespace ds {
namespace {

std::string DumpCell(const TDumpWin& dump, int column, int row) {
    const QTableWidgetItem* item = dump.Grid()->item(row, column);
    return item != nullptr ? item->text().toStdString() : "?";
}

TEST_F(DebuggerProgram, TheMemoryDumpReadsTheHaltedTargetAndFollowsTheRun) {
    TProjectStd* project = OpenGeneratedSample();
    ASSERT_NE(project, nullptr);
    host.MainPanel()->Action(TMenuItem::ViewMemoryDump)->trigger();
    TDumpWin* dump = ProgramDumpWindow(host.DebuggerFrontEnd());
    ASSERT_NE(dump, nullptr);
    EXPECT_TRUE(dump->isVisible());
    EXPECT_EQ(dump->windowTitle(), QStringLiteral("Memory Dump"));
    ASSERT_GT(dump->Grid()->columnCount(), 1);
    EXPECT_EQ(DumpCell(*dump, 0, 0), "-") << "no debugger yet";
    EXPECT_EQ(dump->Grid()->horizontalHeaderItem(1)->text(), QStringLiteral("+1"));

    // A run reads the halted target: the fake's byte at A is A's low byte.
    Script("status=2\nmodules=Main.c\n");
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateLoaded);
    EXPECT_EQ(DumpCell(*dump, 1, 0), "01");
    dump->askAddress = [](std::uint32_t lowest, std::uint32_t highest) {
        EXPECT_EQ(lowest, 0U);
        EXPECT_GT(highest, 0x100U);
        return std::optional<std::uint32_t>(0x140);
    };
    dump->setAddressAction->trigger();
    EXPECT_EQ(dump->Grid()->verticalHeaderItem(0)->text(), QStringLiteral("00000140"));
    EXPECT_EQ(DumpCell(*dump, 1, 0), "41");
    Shoot(*dump, "memory_dump_bytes.png");
    dump->charAction->trigger();
    EXPECT_EQ(DumpCell(*dump, 1, 0), "'A'");
    Shoot(*dump, "memory_dump_chars.png");
    dump->wordAction->trigger();
    EXPECT_EQ(DumpCell(*dump, 0, 0), "4140");
    dump->UpdateMenu();
    EXPECT_TRUE(dump->editAction->isEnabled());
    EXPECT_TRUE(dump->ScrollBar()->isVisible());
    EXPECT_GT(dump->ScrollBar()->maximum(), 0);
    EXPECT_EQ(dump->ScrollBar()->geometry().right(), dump->width() - 1)
        << dump->ScrollBar()->geometry().x() << " " << dump->width();
    Shoot(*dump, "memory_dump.png");

    // The run's end closes it; the next run brings it back where it was.
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ProgramDumpWindow(host.DebuggerFrontEnd()), nullptr);
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    QApplication::processEvents();
    dump = ProgramDumpWindow(host.DebuggerFrontEnd());
    ASSERT_NE(dump, nullptr);
    EXPECT_EQ(dump->Grid()->verticalHeaderItem(0)->text(), QStringLiteral("00000140"));
    EXPECT_EQ(DumpCell(*dump, 0, 0), "4140");
}

} // namespace
} // namespace ds

namespace ds {
namespace {

TEST_F(DebuggerProgram, TheInterruptVectorTableListsTheChipsVectorsDuringARun) {
    TProjectStd* project = OpenGeneratedSample();
    ASSERT_NE(project, nullptr);
    Script("status=2\nmodules=Main.c\nreadIntVect=-4\n");
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateLoaded);
    host.MainPanel()->Action(TMenuItem::ViewIntVectors)->trigger();
    TIntVectWin* table = ProgramIntVectWindow(host.DebuggerFrontEnd());
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isVisible());
    EXPECT_EQ(table->windowTitle(), QStringLiteral("Interrupt Vector Table"));
    ASSERT_GT(table->Table()->rowCount(), 10) << "the sample chip's vectors";
    EXPECT_EQ(table->Table()->item(0, 2)->text(), QStringLiteral("not supported"));
    EXPECT_FALSE(table->Table()->item(0, 1)->text().isEmpty());
    EXPECT_NE(table->Table()->item(0, 1)->toolTip().indexOf(QStringLiteral("This table displays")),
              -1);
    table->Table()->setCurrentCell(0, 0);
    table->UpdateMenu();
    EXPECT_FALSE(table->viewSourceAction->isEnabled());
    EXPECT_FALSE(table->gotoSourceAction->isEnabled());

    // A vector read: its address, and no name outside the debug information.
    Script("status=2\nmodules=Main.c\n");
    table->updateAction->trigger();
    EXPECT_EQ(table->Table()->item(0, 2)->text(), QStringLiteral("000000"));
    EXPECT_EQ(table->Table()->item(0, 3)->text(), QString());
    Shoot(*table, "interrupt_vectors.png");

    // The run's end closes it; a window the user closed during a run stays closed.
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ProgramIntVectWindow(host.DebuggerFrontEnd()), nullptr);
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    QApplication::processEvents();
    table = ProgramIntVectWindow(host.DebuggerFrontEnd());
    ASSERT_NE(table, nullptr) << "open at the last run's end, back with the next";
    table->close();
    QApplication::processEvents();
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ProgramIntVectWindow(host.DebuggerFrontEnd()), nullptr);
}

} // namespace
} // namespace ds

namespace ds {
namespace {

// F3 and F4 pressed as keys open the routine of the row the user moved to by keys; after a
// refill by Ctrl+U without routines they open nothing.
TEST_F(DebuggerProgram, TheVectorTablesSourceKeysActOnTheRowChosenByKeys) {
    TProjectStd* project = OpenGeneratedSample();
    ASSERT_NE(project, nullptr);
    const std::string main =
        NormalizedPath(JoinPath(project->Status().GenerationInfo.LastGenProjectDir, "Main.c"));
    WriteFileAtomic(main, "int main(void) {}\n\n\nvoid MyIsr(void) {}\n");
    // Every vector's routine is "MyIsr" at address 0, line 3 of Main.c.
    Script("status=2\nmodules=Main.c\nisrName=MyIsr\naddrLine.0=3\nline.3=0\n");
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateLoaded);
    host.MainPanel()->Action(TMenuItem::ViewIntVectors)->trigger();
    TIntVectWin* table = ProgramIntVectWindow(host.DebuggerFrontEnd());
    ASSERT_NE(table, nullptr);
    QTableWidget* grid = table->Table();
    ASSERT_GT(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, 3)->text(), QStringLiteral("MyIsr"));

    // Keys reach the window's commands only while it is the active window.
    const auto focusGrid = [&] {
        table->activateWindow();
        grid->setFocus();
        QApplication::processEvents();
    };
    focusGrid();
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_GE(grid->currentRow(), 1);
    QTest::keyClick(grid, Qt::Key_F3);
    EXPECT_TRUE(SameText(SourceEditor().GetActiveEditorFile(), main))
        << "F3: " << SourceEditor().GetActiveEditorFile();
    SourceEditor().CloseEditorWindow(false);
    focusGrid();
    QTest::keyClick(grid, Qt::Key_F4);
    EXPECT_TRUE(SameText(SourceEditor().GetActiveEditorFile(), main))
        << "F4: " << SourceEditor().GetActiveEditorFile();
    SourceEditor().CloseEditorWindow(false);

    Script("status=2\nmodules=Main.c\nreadIntVect=-4\n");
    focusGrid();
    QTest::keyClick(grid, Qt::Key_U, Qt::ControlModifier);
    ASSERT_EQ(grid->item(0, 2)->text(), QStringLiteral("not supported"));
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_F3);
    QTest::keyClick(grid, Qt::Key_F4);
    EXPECT_EQ(SourceEditor().GetActiveEditorFile(), "");
}

} // namespace
} // namespace ds

namespace ds {
namespace {

TEST_F(DebuggerProgram, WatchesAndEvaluateModifyReadTheRun) {
    TProjectStd* project = OpenGeneratedSample();
    ASSERT_NE(project, nullptr);
    std::vector<std::string> dialogs;
    SetProgramWatchDialog(host.DebuggerFrontEnd(), [&](TWatchDialogPresenter& dialog) {
        dialogs.push_back(std::string(dialog.Caption()) + ":" + dialog.Watch.Expression);
        if (dialog.EvaluateForm()) {
            dialog.Watch.Expression = "@W0x100";
            dialog.Update(false);
            dialogs.push_back(dialog.CurrentValue);
            return false;
        }
        dialog.Watch.Expression = "@W0x100";
        return true;
    });
    host.MainPanel()->Action(TMenuItem::AddWatch)->trigger();
    TWatchWin* list = ProgramWatchWindow(host.DebuggerFrontEnd());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->minimumSize(), QSize(140, 80));
    EXPECT_TRUE(list->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    ASSERT_EQ(list->List()->count(), 1);
    EXPECT_EQ(list->List()->item(0)->text(), QStringLiteral("@W0x100: Debugger not initialized"));
    EXPECT_EQ(dialogs.front(), "Watch Properties:");

    // A run shows the word the fake holds at 0x100 (bytes 00 01).
    Script("status=2\nmodules=Main.c\n");
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateLoaded);
    EXPECT_EQ(list->List()->item(0)->text(), QStringLiteral("@W0x100: 256"));
    EXPECT_FALSE(list->TimersActive());
    // Opening the open list again reads the target anew: the word cannot be read now.
    Script("status=2\nmodules=Main.c\nreadMemHideBreaks=1\n");
    host.MainPanel()->Action(TMenuItem::ViewWatches)->trigger();
    EXPECT_EQ(ProgramWatchWindow(host.DebuggerFrontEnd()), list);
    EXPECT_EQ(list->List()->item(0)->text(),
              QStringLiteral("@W0x100: Error in evaluating, CPU may be busy"));
    Script("status=2\nmodules=Main.c\n");
    host.MainPanel()->Action(TMenuItem::EvaluateModify)->trigger();
    EXPECT_EQ(dialogs.back(), "256");
    EXPECT_EQ(dialogs.at(dialogs.size() - 2), "Evaluate/Modify:");
    Shoot(*list, "watch_list.png");
    {
        TWatchDialogPresenter evaluate(true, Front().Session(), Front().Evaluator());
        evaluate.Watch.Expression = "@W0x100";
        evaluate.Watch.Hex = true;
        const TWatchState history;
        TWatchDialog dialog(
            evaluate, history, true, [] { return false; }, [](std::uint32_t) {}, nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Evaluate/Modify"));
        EXPECT_FALSE(dialog.OkButton()->isVisible());
        EXPECT_EQ(dialog.CurrentValueBox()->text(), QStringLiteral("0x100"));
        EXPECT_EQ(dialog.AddressBox()->text(), QStringLiteral("00000100h"));
        EXPECT_TRUE(dialog.UpdateButton()->isDefault());
        dialog.show();
        Shoot(dialog, "evaluate_modify.png");
    }

    // The run's end closes the list; the next run brings it back with its watch.
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ProgramWatchWindow(host.DebuggerFrontEnd()), nullptr);
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    QApplication::processEvents();
    list = ProgramWatchWindow(host.DebuggerFrontEnd());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->List()->item(0)->text(), QStringLiteral("@W0x100: 256"));
    list->deleteAllAction->trigger();
    EXPECT_EQ(list->List()->count(), 0);
}

// The Watch List that comes back by itself at a run's start keeps its bus breakpoint armed for
// the first Run.
TEST_F(DebuggerProgram, AWatchListBackAtAStartArmsItsBreakForTheFirstRun) {
    ASSERT_NE(OpenGeneratedSample(), nullptr);
    Script("status=2\nmodules=Main.c\n");
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateLoaded);
    host.MainPanel()->Action(TMenuItem::ViewWatches)->trigger();
    TWatchWin* list = ProgramWatchWindow(host.DebuggerFrontEnd());
    ASSERT_NE(list, nullptr);
    list->Presenter().AddWatch(TWatch{.Expression = "@W0x100", .BusBreak = BusBreakOn::Write});
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    QApplication::processEvents();
    ASSERT_EQ(ProgramWatchWindow(host.DebuggerFrontEnd()), nullptr);

    (void)RemoveFile(m_setUp.folder.File("calls.log"));
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    QApplication::processEvents();
    ASSERT_NE(ProgramWatchWindow(host.DebuggerFrontEnd()), nullptr);
    Script("status=5\nrunStatus=4\nidleStatus=5\nmodules=Main.c\n");
    host.MainPanel()->Action(TMenuItem::Run)->trigger();
    EXPECT_EQ(Debugger().GetDebugState(), DebugStateRunning);
    std::vector<std::string> busBreaks;
    for (const std::string& call : Calls()) {
        if (call.find("BusBreak") != std::string::npos || call == "run") {
            busBreaks.push_back(call);
        }
    }
    ASSERT_FALSE(busBreaks.empty());
    EXPECT_EQ(busBreaks.back(), "run");
    // The last bus-break call before the run arms the watch's breakpoint.
    ASSERT_GE(busBreaks.size(), 2U) << testing::PrintToString(busBreaks);
    EXPECT_EQ(busBreaks.at(busBreaks.size() - 2), "setBusBreak")
        << testing::PrintToString(busBreaks);
}

} // namespace
} // namespace ds

namespace ds {
namespace {

// The window "Debugger Initialization" while shown, else null.
QWidget* StartProgressWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() &&
            widget->windowTitle() == QStringLiteral("Debugger Initialization")) {
            return widget;
        }
    }
    return nullptr;
}

TEST_F(DebuggerProgram, TheStartsBarFollowsTheLibraryAndCancelStopsTheDownload) {
    TProjectStd* project = OpenGeneratedSample();
    ASSERT_NE(project, nullptr);
    // Each pass of the event loop the window lets through notes its step and bar; at the
    // download's first position the user presses Cancel once asked to.
    std::vector<std::string> seen;
    bool cancelDownload = false;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* window = StartProgressWindow();
        if (window == nullptr) {
            return;
        }
        const QLabel* label = window->findChild<QLabel*>();
        const QProgressBar* bar = window->findChild<QProgressBar*>();
        const std::string step = label->text().toStdString().substr(0, 5);
        const std::string entry = step + " " + std::to_string(bar->value());
        if (seen.empty() || seen.back() != entry) {
            seen.push_back(entry);
        }
        if (cancelDownload && step == "Step4" && bar->value() > 0) {
            cancelDownload = false;
            Shoot(*window, "debugger_initialization_download.png");
            window->findChild<QPushButton*>()->click();
        }
    });
    watcher.start();

    Script("status=2\nmodules=Main.c\nprogress.initObjectInfo=50\nprogress.load=30,100\n"
           "progress.verify=70\n");
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateLoaded);
    for (const char* entry : {"Step1 50", "Step4 30", "Step4 100", "Step5 70"}) {
        EXPECT_NE(std::find(seen.begin(), seen.end(), entry), seen.end())
            << entry << " in " << testing::PrintToString(seen);
    }
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateNone);

    // Cancel during the download: the library stops, the start fails and gives the run back.
    Script("status=2\nmodules=Main.c\nprogress.load=30,100\nlastError=Process canceled\n");
    cancelDownload = true;
    modals.clear();
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    EXPECT_FALSE(cancelDownload) << "the download reported its progress";
    EXPECT_EQ(Debugger().GetDebugState(), DebugStateNone);
    const std::vector<std::string> calls = Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "load cancelled at 30"), calls.end());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "verify"), 1) << "only the first start's";
    EXPECT_EQ(calls.back(), "doneDebug");
    ASSERT_FALSE(modals.empty());
    EXPECT_NE(
        modals.back().find("Error during downloading the application code to the target system."),
        std::string::npos)
        << modals.back();
    EXPECT_NE(modals.back().find("Process canceled"), std::string::npos) << modals.back();
    EXPECT_EQ(StartProgressWindow(), nullptr);
    EXPECT_EQ(Caption().find("Debugger:"), std::string::npos) << Caption();
}

} // namespace
} // namespace ds

namespace ds {
namespace {

std::vector<std::string> ItemTexts(const QTreeWidgetItem& parent) {
    std::vector<std::string> texts;
    for (int i = 0; i < parent.childCount(); ++i) {
        texts.push_back(parent.child(i)->text(0).toStdString());
    }
    return texts;
}

void Type(QWidget& target, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&target, &press);
}

TEST_F(DebuggerProgram, TheBrowserListsTheRunsSymbolsAndActsOnThem) {
    TProjectStd* project = OpenGeneratedSample();
    ASSERT_NE(project, nullptr);
    std::vector<std::string> dialogs;
    SetProgramWatchDialog(host.DebuggerFrontEnd(), [&](TWatchDialogPresenter& dialog) {
        dialogs.push_back(std::string(dialog.Caption()) + ":" + dialog.Watch.Expression);
        return false;
    });
    // Globals of Main, a static variable and an interrupt routine of Timer; the code of any
    // address starts line 7 of the first module.
    Script("status=2\nmodules=Main.c\nobjInitialized=1\nunits=Main,Timer\n"
           "symbols=counter:1:1:0:256,main:0:1:0:4660,add:0:1:0:4700,ticks:1:3:1:260,"
           "Timer_OnInterrupt:0:3:1:4800\nparams.add=a,b\ninterrupts=Timer_OnInterrupt\n"
           "getLineFromAddr=7\nstepFinishAfter=-1\n");
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateLoaded);
    host.MainPanel()->Action(TMenuItem::ViewBrowser)->trigger();
    TBrowseWin* browser = ProgramBrowseWindow(host.DebuggerFrontEnd());
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(browser->windowTitle(), QStringLiteral("Browser"));
    QTreeWidget& tree = *browser->Tree();
    ASSERT_EQ(tree.topLevelItemCount(), 3);
    QTreeWidgetItem& globals = *tree.topLevelItem(0);
    QTreeWidgetItem& timer = *tree.topLevelItem(2);
    EXPECT_EQ(globals.text(0), QStringLiteral("Global Symbols"));
    EXPECT_EQ(tree.topLevelItem(1)->text(0), QStringLiteral("Main"));
    EXPECT_EQ(ItemTexts(globals),
              (std::vector<std::string>{"int counter", "int add( int b, int a );", "int main();"}));
    EXPECT_EQ(ItemTexts(*globals.child(1)), (std::vector<std::string>{"int a", "int b"}));
    EXPECT_EQ(ItemTexts(timer),
              (std::vector<std::string>{"int ticks", "interrupt int Timer_OnInterrupt();"}));
    EXPECT_EQ(globals.child(0)->toolTip(0),
              QStringLiteral("Variable \"counter\" at address 0x0100"));
    globals.setExpanded(true);
    globals.child(1)->setExpanded(true);
    timer.setExpanded(true);

    // Find as you type within the current item's top-level item; Escape ends it.
    tree.setCurrentItem(globals.child(0));
    Type(tree, Qt::Key_M, QStringLiteral("m"));
    Type(tree, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(browser->windowTitle(), QStringLiteral("Browser - find \"ma\""));
    EXPECT_EQ(tree.currentItem(), globals.child(2));
    Type(tree, Qt::Key_Escape);
    EXPECT_EQ(browser->windowTitle(), QStringLiteral("Browser"));
    // Rows are 17 pixels high, whatever the font; an item found above the rows in view becomes
    // the second row in view.
    const int rowHeight = tree.visualItemRect(&globals).height();
    EXPECT_EQ(rowHeight, 17);
    EXPECT_EQ(tree.visualItemRect(globals.child(1)->child(0)).height(), 17);
    browser->resize(browser->width(),
                    browser->height() - tree.viewport()->height() + 4 * rowHeight);
    QApplication::processEvents();
    tree.verticalScrollBar()->setValue(tree.verticalScrollBar()->maximum());
    ASSERT_LT(tree.visualItemRect(globals.child(0)).top(), 0);
    Type(tree, Qt::Key_C, QStringLiteral("c"));
    EXPECT_EQ(tree.currentItem(), globals.child(0));
    EXPECT_EQ(tree.visualItemRect(globals.child(0)).top(), rowHeight);
    EXPECT_EQ(browser->windowTitle(), QStringLiteral("Browser - find \"c\""));
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &click);
    EXPECT_EQ(browser->windowTitle(), QStringLiteral("Browser")) << "a click ends the find";

    // A module's static variable becomes a watch of "\module.name"; a global one is evaluated.
    tree.setCurrentItem(timer.child(0));
    emit browser->LocalMenu()->aboutToShow();
    EXPECT_TRUE(browser->addWatchAction->isEnabled());
    EXPECT_TRUE(browser->evaluateAction->isEnabled()) << "the target is halted";
    EXPECT_FALSE(browser->viewSourceAction->isEnabled());
    browser->addWatchAction->trigger();
    TWatchWin* list = ProgramWatchWindow(host.DebuggerFrontEnd());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->List()->count(), 1);
    EXPECT_TRUE(list->List()->item(0)->text().startsWith(QStringLiteral("\\Timer.ticks")))
        << list->List()->item(0)->text().toStdString();
    tree.setCurrentItem(globals.child(0));
    browser->evaluateAction->trigger();
    EXPECT_EQ(dialogs, (std::vector<std::string>{"Evaluate/Modify:counter"}));

    // A function's source opens in the editor at the line of its address.
    const std::string main =
        NormalizedPath(JoinPath(project->Status().GenerationInfo.LastGenProjectDir, "Main.c"));
    WriteFileAtomic(main, "int main(void) {}\n");
    tree.setCurrentItem(globals.child(2));
    emit browser->LocalMenu()->aboutToShow();
    EXPECT_FALSE(browser->addWatchAction->isEnabled());
    EXPECT_TRUE(browser->viewSourceAction->isEnabled());
    browser->gotoSourceAction->trigger();
    EXPECT_TRUE(SameText(SourceEditor().GetActiveEditorFile(), main))
        << SourceEditor().GetActiveEditorFile();
    Shoot(*browser, "browser.png");

    // The desktop keeps it open; the run's end closes it and the next run brings it back.
    const TLines desktop = host.Services().Desktop().Build(host.Services().DesktopContext(), false);
    const auto section = std::find(desktop.begin(), desktop.end(), "[Browser]");
    ASSERT_NE(section, desktop.end());
    EXPECT_NE(std::find(section, desktop.end(), "WindowVisible=Yes"), desktop.end());
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ProgramBrowseWindow(host.DebuggerFrontEnd()), nullptr);
    Script("status=2\nmodules=Main.c\n");
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    QApplication::processEvents();
    browser = ProgramBrowseWindow(host.DebuggerFrontEnd());
    ASSERT_NE(browser, nullptr);
    // Without object information only "Global Symbols".
    ASSERT_EQ(browser->Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(browser->Tree()->topLevelItem(0)->childCount(), 0);
}

// The real Watch Properties dialog, typed into and confirmed, adds its watch once, whether the
// list's key, the list's local menu or the Debug menu's "Add Watch ..." opened it.
TEST_F(DebuggerProgram, AddWatchThroughTheDialogAddsOneWatch) {
    TProjectStd* project = OpenGeneratedSample();
    ASSERT_NE(project, nullptr);
    Script("status=2\nmodules=Main.c\n");
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateLoaded);
    int dialogs = 0;
    answerModal = [&dialogs](QWidget& modal) {
        auto* dialog = qobject_cast<TWatchDialog*>(&modal);
        ASSERT_NE(dialog, nullptr) << modal.windowTitle().toStdString();
        ++dialogs;
        dialog->ExpressionBox()->setCurrentText(QStringLiteral("@W0x100"));
        dialog->OkButton()->click();
    };
    host.MainPanel()->Action(TMenuItem::ViewWatches)->trigger();
    QApplication::processEvents();
    TWatchWin* list = ProgramWatchWindow(host.DebuggerFrontEnd());
    ASSERT_NE(list, nullptr);
    list->List()->setFocus();
    QTest::keyClick(list->List(), Qt::Key_Insert);
    QApplication::processEvents();
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(list->List()->count(), 1);
    EXPECT_EQ(list->List()->item(0)->text(), QStringLiteral("@W0x100: 256"));

    // The list's local menu, chosen with the mouse.
    list->LocalMenu()->popup(list->mapToGlobal(QPoint(10, 10)));
    QApplication::processEvents();
    QTest::mouseClick(list->LocalMenu(), Qt::LeftButton, {},
                      list->LocalMenu()->actionGeometry(list->addWatchAction).center());
    QApplication::processEvents();
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(list->List()->count(), 2);

    host.MainPanel()->Action(TMenuItem::AddWatch)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(dialogs, 3);
    EXPECT_EQ(list->List()->count(), 3);
    answerModal = nullptr;
}

} // namespace
} // namespace ds

namespace ds {
namespace {

TEST_F(DebuggerProgram, TheCpuRegistersWindowShowsAndWritesBackTheRunsRegisters) {
    TProjectStd* project = OpenGeneratedSample();
    ASSERT_NE(project, nullptr);
    // CCR: V 7, R 6-5, H 4, I 3, N 2, Z 1 and a read-only C 0; V, H, I, N and Z are flags.
    const std::string ccr = "CCR:8(V:1,R:2,H:1,I:1,N:1,Z:1,C:1!)";
    const auto registers = [&](int pc, int flags) {
        return "registers=PC:16=" + std::to_string(pc) + ";" + ccr + "=" + std::to_string(flags) +
               ";\n";
    };
    Script("status=2\nmodules=Main.c\n" + registers(4660, 200));
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateLoaded);
    host.MainPanel()->Action(TMenuItem::ViewRegisters)->trigger();
    TRegistersWin* window = ProgramRegistersWindow(host.DebuggerFrontEnd());
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Registers"));
    std::vector<std::string> listed;
    for (int i = 0; i < WindowList().ListedWindowCount(); ++i) {
        listed.push_back(WindowList().ListedWindowName(i));
    }
    EXPECT_NE(std::find(listed.begin(), listed.end(), "CPU Registers"), listed.end());
    EXPECT_EQ(window->FlagsPanel()->height(), 34);

    TRegistersControl& control = window->ControlWidget().Control();
    const auto value = [&](std::size_t r) { return control.Registers().at(r)->Value; };
    // The boxes' captions and states, "-" for a hidden box.
    const auto flags = [&] {
        std::string text;
        for (std::size_t i = 0; i < TRegistersPresenter::MaxFlags; ++i) {
            const QCheckBox* box = window->FlagBox(i);
            text += box->isHidden() ? std::string("-")
                                    : box->text().toStdString() + (box->isChecked() ? "+" : "");
            text += " ";
        }
        return text;
    };
    ASSERT_EQ(control.Registers().size(), 2U);
    EXPECT_EQ(value(0), 4660U);
    EXPECT_EQ(value(1), 200U);
    EXPECT_EQ(flags(), "V+ H I+ N Z - - - ");
    EXPECT_TRUE(window->ControlWidget().isEnabled());
    Shoot(*window, "cpu_registers.png");

    // Running, the target refuses edits: the boxes are disabled and the control beeps.
    Script("status=5\nrunStatus=4\nidleStatus=5\nmodules=Main.c\n" + registers(4661, 201));
    host.MainPanel()->Action(TMenuItem::Run)->trigger();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateRunning);
    EXPECT_FALSE(window->FlagsPanel()->isEnabled());
    EXPECT_FALSE(window->ControlWidget().isEnabled());
    EXPECT_FALSE(window->updateAction->isEnabled());
    TKS_Sts* status = CurrentStatus();
    BeginNoBeep(status);
    control.setCellValue(*control.Registers()[0], 16, 1, 0);
    EXPECT_TRUE(status->BeepPending);
    EndNoBeep(status);
    status->BeepPending = false;
    EXPECT_EQ(value(0), 4660U);

    // The stop shows the target's values.
    host.MainPanel()->RunIdleStep();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateStopped);
    EXPECT_TRUE(window->FlagsPanel()->isEnabled());
    EXPECT_EQ(value(0), 4661U);
    EXPECT_EQ(flags(), "V+ H I+ N Z - - - ");
    for (const std::string& call : Calls()) {
        EXPECT_FALSE(call.starts_with("setRegisters")) << "nothing written while running";
    }

    // A flag click and an edited value go back to the target.
    window->FlagBox(4)->click();
    EXPECT_EQ(Calls().back(), "setRegisters PC=4661;CCR=203;");
    EXPECT_EQ(flags(), "V+ H I+ N Z+ - - - ");
    control.setCellValue(*control.Registers()[0], 16, 0x1234, 0);
    EXPECT_EQ(Calls().back(), "setRegisters PC=4660;CCR=203;");

    // A refused write beeps and shows the target's values again.
    Script("status=4\nmodules=Main.c\nsetRegisters=1\n" + registers(4661, 201));
    BeginNoBeep(status);
    window->FlagBox(3)->click();
    EXPECT_TRUE(status->BeepPending);
    EndNoBeep(status);
    status->BeepPending = false;
    EXPECT_EQ(Calls().back(), "getRegisters");
    EXPECT_EQ(value(0), 4661U);
    EXPECT_EQ(value(1), 201U);
    EXPECT_EQ(flags(), "V+ H I+ N Z - - - ");

    // The run's end closes it; the next run brings it back where it was.
    const QRect place = window->geometry();
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ProgramRegistersWindow(host.DebuggerFrontEnd()), nullptr);
    Script("status=2\nmodules=Main.c\n" + registers(1, 0));
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    QApplication::processEvents();
    window = ProgramRegistersWindow(host.DebuggerFrontEnd());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->geometry().topLeft(), place.topLeft());
    EXPECT_EQ(window->ControlWidget().Control().Registers().at(0)->Value, 1U);
    const TLines desktop = host.Services().Desktop().Build(host.Services().DesktopContext(), false);
    const auto section = std::find(desktop.begin(), desktop.end(), "[Registers]");
    ASSERT_GT(std::distance(section, desktop.end()), 2);
    const QRect open = window->geometry();
    EXPECT_EQ(section[1], "Rect=[" + std::to_string(open.left()) + "|" +
                              std::to_string(open.top()) + "|" + std::to_string(open.width()) +
                              "|" + std::to_string(open.height()) + "]");
    EXPECT_EQ(section[2], "WindowVisible=Yes");

    // A text breaking the grammar is reported; what was read stays shown, and the next update
    // reads the whole text again.
    window->close();
    QApplication::processEvents();
    Script("status=2\nmodules=Main.c\nregisters=PC:16=7;:8=1;\n");
    host.MainPanel()->Action(TMenuItem::ViewRegisters)->trigger();
    window = ProgramRegistersWindow(host.DebuggerFrontEnd());
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(modals.empty());
    EXPECT_EQ(modals.back(), "Main register has no name");
    ASSERT_EQ(window->ControlWidget().Control().Registers().size(), 1U);
    EXPECT_EQ(window->ControlWidget().Control().Registers()[0]->Value, 7U);
    Script("status=2\nmodules=Main.c\n" + registers(2, 0));
    window->updateAction->trigger();
    ASSERT_EQ(window->ControlWidget().Control().Registers().size(), 2U);
    EXPECT_EQ(window->ControlWidget().Control().Registers()[0]->Value, 2U);
}

// The browser's keys act as keys in the tree. Edit watch and Evaluate/Modify read the target,
// so they follow the run: off while it runs, whichever item is current and whether or not the
// menu was opened since, and on again once it stops.
TEST_F(DebuggerProgram, TheBrowsersKeysActAsKeysAndEvaluateOnlyAHaltedTarget) {
    TProjectStd* project = OpenGeneratedSample();
    ASSERT_NE(project, nullptr);
    std::vector<std::string> dialogs;
    SetProgramWatchDialog(host.DebuggerFrontEnd(), [&](TWatchDialogPresenter& dialog) {
        dialogs.push_back(std::string(dialog.Caption()) + ":" + dialog.Watch.Expression);
        return false;
    });
    // Every script keeps the program's symbols: the tree holds the library's symbol records,
    // which the fake library makes anew when they change.
    const std::string symbols =
        "units=Main,Timer\n"
        "symbols=counter:1:1:0:256,main:0:1:0:4660,add:0:1:0:4700,ticks:1:3:1:260,"
        "Timer_OnInterrupt:0:3:1:4800\nparams.add=a,b\ninterrupts=Timer_OnInterrupt\n";
    Script("status=2\nmodules=Main.c\nobjInitialized=1\n" + symbols +
           "getLineFromAddr=7\nstepFinishAfter=-1\n");
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateLoaded);
    host.MainPanel()->Action(TMenuItem::ViewBrowser)->trigger();
    TBrowseWin* browser = ProgramBrowseWindow(host.DebuggerFrontEnd());
    ASSERT_NE(browser, nullptr);
    QTreeWidget& tree = *browser->Tree();
    QTreeWidgetItem& globals = *tree.topLevelItem(0);
    QTreeWidgetItem& timer = *tree.topLevelItem(2);
    timer.setExpanded(true);
    const auto focusTree = [&] {
        browser->activateWindow();
        QApplication::processEvents();
        tree.setFocus();
    };
    const auto evaluateByKeysAndClick = [&] {
        focusTree();
        QTest::keyClick(&tree, Qt::Key_Return);
        QTest::keyClick(&tree, Qt::Key_F4, Qt::ControlModifier);
        // As a mouse sends it: a click, then the double click and its release.
        const QPoint at = tree.visualItemRect(tree.currentItem()).center();
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(tree.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    focusTree();
    tree.setCurrentItem(timer.child(0));
    evaluateByKeysAndClick();
    EXPECT_EQ(dialogs, std::vector<std::string>(3, "Evaluate/Modify:\\Timer.ticks"));
    QTest::keyClick(&tree, Qt::Key_F7, Qt::ControlModifier);
    TWatchWin* list = ProgramWatchWindow(host.DebuggerFrontEnd());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->List()->count(), 1);
    focusTree();
    {
        test::TRecordingShell shell;
        QTest::keyClick(&tree, Qt::Key_F1);
        EXPECT_EQ(shell.Count("ShowHelpTopic Browser"), 1);
    }
    const std::string main =
        NormalizedPath(JoinPath(project->Status().GenerationInfo.LastGenProjectDir, "Main.c"));
    WriteFileAtomic(main, "int main(void) {}\n");
    tree.setCurrentItem(globals.child(2));
    QTest::keyClick(&tree, Qt::Key_F3);
    EXPECT_TRUE(SameText(SourceEditor().GetActiveEditorFile(), main))
        << SourceEditor().GetActiveEditorFile();
    EXPECT_EQ(QApplication::activeWindow(), browser) << "view source keeps the focus";

    // A variable chosen while halted, then the target runs.
    tree.setCurrentItem(timer.child(0));
    dialogs.clear();
    Script("status=4\n" + symbols);
    Front().Session().UpdateDebugStatus();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateRunning);
    EXPECT_FALSE(browser->editWatchAction->isEnabled());
    EXPECT_FALSE(browser->evaluateAction->isEnabled());
    EXPECT_TRUE(browser->addWatchAction->isEnabled());
    evaluateByKeysAndClick();
    EXPECT_EQ(dialogs, std::vector<std::string>{}) << "evaluated a running target";

    // Stopped again, the same item evaluates again.
    Script("status=5\nmodules=Main.c\ngetLineFromAddr=7\n" + symbols);
    Front().Session().UpdateDebugStatus();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateStopped);
    EXPECT_TRUE(browser->evaluateAction->isEnabled());
    ASSERT_EQ(tree.currentItem(), timer.child(0));
    evaluateByKeysAndClick();
    EXPECT_EQ(dialogs, std::vector<std::string>(3, "Evaluate/Modify:\\Timer.ticks"));
}

} // namespace
} // namespace ds
