// The debugger windows on the sample project debugged on the simulated chip, offscreen through
// the program: tests/tools/check_sample_debug.py builds copies at -O0 and at -Os with its user
// code and names one in DS_SAMPLE_DEBUG_PROJECT (skipped without). The run stops at the counter
// line of PTmr1_OnInterrupt; the editor shows the start-up code in the whole memory's disassembly,
// the execution line and a disassembly tab of Events.c, the Browser the run's symbols, the Watch
// List the counter, the Memory Dump the USART's registers and the Interrupt Vector Table the
// timer's routine. Stopped, nothing wakes the program; running, its idle steps follow each other at
// once. DS_SHOT_DIR keeps their pictures.

#include "shell/ui/program_host.h"

#include "cpuviews/registers_control.h"
#include "cpuviews/ui/registers_control_widget.h"
#include "debugger/debug_session.h"
#include "debugger/program_debugger.h"
#include "debugger/registers_presenter.h"
#include "debugger/ui/browse_win.h"
#include "debugger/ui/dump_win.h"
#include "debugger/ui/editor_disasm_view.h"
#include "debugger/ui/int_vect_win.h"
#include "debugger/ui/program_debugger_window.h"
#include "debugger/ui/registers_win.h"
#include "debugger/ui/watch_win.h"
#include "debugger/watches.h"
#include "editor/editor_debug.h"
#include "editor/ui/editor_win.h"
#include "editor/ui/source_editor_window.h"
#include "foundation/ascii.h"
#include "project/i_debugger.h"
#include "project/project_std.h"
#include "projectui/ui/error_win.h"

#include "support/line_of.h"
#include "support/ui/program_test_setup.h"
#include "support/ui/timer_event_count.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QListWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace ds {
namespace {

void Shoot(QWidget& widget, const char* name) {
    if (const char* dir = std::getenv("DS_SHOT_DIR")) {
        QApplication::processEvents();
        (void)widget.grab().save(QString::fromStdString(std::string(dir) + "/" + name));
    }
}

// Records the objects that receive events of one type, in order.
class TEventRecorder final : public QObject {
public:
    TEventRecorder(QEvent::Type type, std::vector<QObject*>& seen) : m_type(type), m_seen(seen) {
        QApplication::instance()->installEventFilter(this);
    }
    ~TEventRecorder() override { QApplication::instance()->removeEventFilter(this); }
    TEventRecorder(const TEventRecorder&) = delete;
    TEventRecorder& operator=(const TEventRecorder&) = delete;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == m_type) {
            m_seen.push_back(watched);
        }
        return false;
    }

private:
    QEvent::Type m_type;
    std::vector<QObject*>& m_seen;
};

TEST(SampleDebugWindows, TheWindowsShowTheSimulatedRunStoppedInTheEvent) {
    const char* const file = std::getenv("DS_SAMPLE_DEBUG_PROJECT");
    if (file == nullptr) {
        GTEST_SKIP() << "DS_SAMPLE_DEBUG_PROJECT names no built copy of the sample project";
    }
    test::TProgramTestSetUp setUp;
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow};
    host.SetSourceEditorMaker(MakeProgramSourceEditor);
    host.SetDebuggerMaker(MakeProgramDebugger);
    test::CreateProgramWindows(host);
    host.MainPanel()->FirstActivation();
    ASSERT_TRUE(host.Services().Files().OpenProjectFile(file));
    QApplication::processEvents();
    TProjectStd* const project = host.Services().CurrentProject();
    ASSERT_NE(project, nullptr);
    Shell().GenerateCode();
    QApplication::processEvents();
    project->SetBuildState(true);
    TProgramDebugger& front = *ProgramDebugger(host.DebuggerFrontEnd());

    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateLoaded);
    // The first instruction jumps to the start-up code, which has no line: the editor shows the
    // whole memory's disassembly.
    host.MainPanel()->Action(TMenuItem::StepIntoAsm)->trigger();
    QApplication::processEvents();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateStopped);
    TEditorWin* const editor = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->Presenter().CurrentIsDisassembly());
    EXPECT_NE(editor->windowTitle().toStdString().find(" MCU "), std::string::npos)
        << editor->windowTitle().toStdString();
    const auto& modules = front.Session().Modules();
    const auto events = std::find_if(modules.begin(), modules.end(), [](const std::string& m) {
        return m.size() >= 8 && SameText(m.substr(m.size() - 8), "Events.c");
    });
    ASSERT_NE(events, modules.end());
    const int counterLine = test::LineOf(*events, "if (++calls == 50U)");
    ASSERT_TRUE(front.Session().Breakpoints().AddBreakpoint(
        *events, static_cast<std::uint32_t>(counterLine)));
    front.DebugRun();
    for (int i = 0; i < 50 && Debugger().GetDebugState() != DebugStateStopped; ++i) {
        front.DebuggerIdle();
    }
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateStopped);
    front.DebugRun();
    for (int i = 0; i < 50 && Debugger().GetDebugState() != DebugStateStopped; ++i) {
        front.DebuggerIdle();
    }
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateStopped);
    QApplication::processEvents();

    // The editor shows Events.c with the execution line on the breakpoint's line, the code
    // marks beside the lines that have code.
    editor->resize(900, 560);
    QApplication::processEvents();
    EXPECT_TRUE(SameText(editor->Presenter().CurrentFileName(), *events))
        << editor->Presenter().CurrentFileName();
    EXPECT_EQ(editor->Debug().ExecLine(), counterLine - 1);
    EXPECT_EQ(editor->LineLookAt(counterLine - 1), 1);
    EXPECT_EQ(editor->GutterIconAt(counterLine - 1), GutterBreakIcon);
    EXPECT_EQ(editor->GutterIconAt(counterLine), GutterCodeIcon); // "calls = 0U;"
    EXPECT_EQ(editor->GutterIconAt(counterLine - 2), -1);         // the static's declaration
    Shoot(*editor, "sample_editor_execution_line.png");

    // The Browser lists the run's functions, the interrupt routines and the driver's data.
    host.MainPanel()->Action(TMenuItem::ViewBrowser)->trigger();
    TBrowseWin* const browser = ProgramBrowseWindow(host.DebuggerFrontEnd());
    ASSERT_NE(browser, nullptr);
    QTreeWidget& tree = *browser->Tree();
    ASSERT_GE(tree.topLevelItemCount(), 2);
    QTreeWidgetItem& globals = *tree.topLevelItem(0);
    EXPECT_EQ(globals.text(0), QStringLiteral("Global Symbols"));
    const auto child = [](const QTreeWidgetItem& parent, const QString& text) {
        for (int i = 0; i < parent.childCount(); ++i) {
            if (parent.child(i)->text(0) == text) {
                return parent.child(i);
            }
        }
        return static_cast<QTreeWidgetItem*>(nullptr);
    };
    QTreeWidgetItem* const event = child(globals, QStringLiteral("void PTmr1_OnInterrupt();"));
    ASSERT_NE(event, nullptr);
    EXPECT_NE(child(globals, QStringLiteral("interrupt void __vector_14();")), nullptr);
    const QList<QTreeWidgetItem*> serial = tree.findItems(QStringLiteral("Ser1"), Qt::MatchExactly);
    ASSERT_EQ(serial.size(), 1);
    EXPECT_NE(child(*serial.front(), QStringLiteral("unsigned char Ser1_TxBuf[15]")), nullptr);
    globals.setExpanded(true);
    serial.front()->setExpanded(true);
    tree.setCurrentItem(event);
    browser->resize(420, 560);
    Shoot(*browser, "sample_browser.png");

    // The Disassembler command opens a disassembly tab of Events.c: the execution row on the
    // breakpoint, the function's code read from the program, none of it padding.
    editor->UpdateDebugActions();
    QAction* const disassembler = editor->FindAction(QStringLiteral("&Disassembler"));
    ASSERT_NE(disassembler, nullptr);
    ASSERT_TRUE(disassembler->isEnabled());
    const int tabs = editor->Presenter().TabCount();
    disassembler->trigger();
    ASSERT_TRUE(editor->Presenter().CurrentIsDisassembly());
    EXPECT_EQ(editor->Presenter().TabCount(), tabs + 1);
    EXPECT_EQ(editor->windowTitle().toStdString(),
              "Editor/Disassembler - " + *events + " - opcodes from: COMPILED BINARY file");
    auto* const view = dynamic_cast<TEditorDisasmView*>(editor->DisasmWidget());
    ASSERT_NE(view, nullptr);
    const std::vector<TDisasmRow> rows = view->Show().Rows(view->Show().VisibleRows());
    const auto exec = std::find_if(rows.begin(), rows.end(), [](const TDisasmRow& row) {
        return row.Text.find("if (++calls == 50U)") != std::string::npos;
    });
    ASSERT_NE(exec, rows.end());
    EXPECT_EQ(exec->Look, TDisasmLook::ExecOnBreak);
    ASSERT_NE(exec + 1, rows.end());
    EXPECT_TRUE(exec[1].IsInstruction);
    EXPECT_EQ(exec[1].Look, TDisasmLook::ExecOnBreak);
    for (const TDisasmRow& row : rows) {
        EXPECT_TRUE(!row.IsInstruction || row.Text.find(": 0000") == std::string::npos)
            << row.Text << " " << row.Instruction;
    }
    view->View()->Sync();
    Shoot(*editor, "sample_editor_disassembly.png");

    SetProgramWatchDialog(host.DebuggerFrontEnd(), [](TWatchDialogPresenter& dialog) {
        dialog.Watch.Expression = "calls";
        return true;
    });
    host.MainPanel()->Action(TMenuItem::AddWatch)->trigger();
    TWatchWin* const watches = ProgramWatchWindow(host.DebuggerFrontEnd());
    ASSERT_NE(watches, nullptr);
    ASSERT_GE(watches->List()->count(), 1);
    for (int i = 0; i < watches->List()->count(); ++i) {
        EXPECT_EQ(watches->List()->item(i)->text(), QStringLiteral("calls: 1")) << i;
    }
    Shoot(*watches, "sample_watch_list.png");

    front.ShowDumpWindow();
    TDumpWin* const dump = ProgramDumpWindow(host.DebuggerFrontEnd());
    ASSERT_NE(dump, nullptr);
    dump->askAddress = [](std::uint32_t, std::uint32_t) {
        return std::optional<std::uint32_t>(0x8000C0);
    };
    dump->setAddressAction->trigger();
    QApplication::processEvents();
    bool ubrr = false;
    for (int r = 0; r < dump->Grid()->rowCount() && !ubrr; ++r) {
        for (int c = 0; c < dump->Grid()->columnCount(); ++c) {
            const QTableWidgetItem* item = dump->Grid()->item(r, c);
            ubrr = ubrr || (item != nullptr && item->text().contains(QStringLiteral("67")));
        }
    }
    EXPECT_TRUE(ubrr);
    Shoot(*dump, "sample_memory_dump.png");

    front.ShowIntVectWindow();
    TIntVectWin* const vectors = ProgramIntVectWindow(host.DebuggerFrontEnd());
    ASSERT_NE(vectors, nullptr);
    QApplication::processEvents();
    bool timer = false;
    for (int r = 1; r < vectors->Table()->rowCount(); ++r) {
        const QTableWidgetItem* item = vectors->Table()->item(r, 3);
        timer = timer || (item != nullptr && item->text() == QStringLiteral("__vector_14"));
    }
    EXPECT_TRUE(timer);
    Shoot(*vectors, "sample_interrupt_vectors.png");

    // CPU Registers: the core's 32 registers, SREG with its eight flags, SP and PC.
    host.MainPanel()->Action(TMenuItem::ViewRegisters)->trigger();
    TRegistersWin* const registers = ProgramRegistersWindow(host.DebuggerFrontEnd());
    ASSERT_NE(registers, nullptr);
    QApplication::processEvents();
    std::vector<std::string> names;
    for (const auto& info : registers->ControlWidget().Control().Registers()) {
        names.push_back(info->Name);
    }
    ASSERT_EQ(names.size(), 35U);
    EXPECT_EQ(names.front(), "R0");
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"SREG", "SP", "PC"}));
    std::string flags;
    for (std::size_t i = 0; i < TRegistersPresenter::MaxFlags; ++i) {
        flags += registers->FlagBox(i)->text().toStdString();
    }
    EXPECT_EQ(flags, "ITHSVNZC");
    Shoot(*registers, "sample_cpu_registers.png");

    // A step shows the new line in the editor, and the open windows come back over it: the
    // last raise of the Watch List follows the editor's.
    std::vector<QObject*> raised;
    TEventRecorder recorder(QEvent::ZOrderChange, raised);
    host.MainPanel()->Action(TMenuItem::StepOver)->trigger();
    for (int i = 0; i < 50 && Debugger().GetDebugState() != DebugStateStopped; ++i) {
        front.DebuggerIdle();
    }
    QApplication::processEvents();
    const auto lastRaise = [&raised](QObject* window) {
        return std::find(raised.rbegin(), raised.rend(), window) - raised.rbegin();
    };
    ASSERT_LT(lastRaise(editor), static_cast<std::ptrdiff_t>(raised.size()))
        << "the step raised the editor";
    EXPECT_LT(lastRaise(watches), lastRaise(editor)) << "the Watch List stays over the editor";

    // Stopped, with every window open, nothing wakes the program; the modal windows' watch of
    // the test sleeps meanwhile. (The step left the focus in the editor at the execution line,
    // whose caret blinks as any text's does: the user moves on to the Watch List.) Running, each
    // idle step follows the last at once: the target runs in time slices of its own and keeps
    // pace with the real chip.
    EXPECT_EQ(QApplication::focusWidget(), editor->Control());
    QApplication::setActiveWindow(watches);
    watches->List()->setFocus();
    QApplication::processEvents();
    setUp.HoldModalWatch(true);
    test::TTimerEventCount timers;
    // The idle steps that wait for the files' next check end, however slow the machine.
    ASSERT_TRUE(timers.Settle(800, 10));
    EXPECT_EQ(timers.During(500), std::vector<std::string>{});
    setUp.HoldModalWatch(false);
    front.Session().Breakpoints().ClearAllBreakpoints();
    host.MainPanel()->Action(TMenuItem::Run)->trigger();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateRunning);
    host.MainPanel()->RunIdleStep();
    EXPECT_TRUE(host.MainPanel()->IdleStepPending());
    EXPECT_EQ(host.MainPanel()->IdleIntervalMs(), 0);
    host.MainPanel()->Action(TMenuItem::Stop)->trigger();
    EXPECT_EQ(Debugger().GetDebugState(), DebugStateStopped);

    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    EXPECT_EQ(Debugger().GetDebugState(), DebugStateNone);
    (void)host.MainPanel()->Presenter().CloseQuery();
    test::ReleaseProgramWindows(host);
}

} // namespace
} // namespace ds
