// The editor as the debugger's source view in the running program, offscreen on the shipped
// sample with the scripted fake library: Ctrl+F8 and gutter clicks toggle breakpoints, the
// gutter and the execution line follow the run, the Disassembler command opens a disassembly
// tab, the Ctrl+F10 dispatcher reaches Reset, and ending the run closes the disassembly tabs.

#include "shell/ui/program_host.h"

#include "debugger/debug_session.h"
#include "debugger/program_debugger.h"
#include "debugger/ui/editor_disasm_view.h"
#include "debugger/ui/program_debugger_window.h"
#include "editor/editor_debug.h"
#include "editor/editor_settings.h"
#include "editor/editor_win_presenter.h"
#include "editor/ui/editor_win.h"
#include "editor/ui/source_editor_window.h"
#include "foundation/path_utils.h"
#include "items/i_source_editor.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/i_debugger.h"
#include "project/project_std.h"
#include "projectui/ui/error_win.h"
#include "shell/desktop_file.h"
#include "shell/ui/ks_main_panel.h"

#include "support/recording_responder.h"
#include "support/ui/inspector_steps.h"
#include "support/ui/program_test_setup.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace ds {
namespace {

// The viewport's picture and where a line's text lies in it: from its first character to its
// end, and its top and height.
struct TDrawnLine {
    QImage image;
    int left = 0;
    int right = 0;
    int top = 0;
    int height = 0;
};

TDrawnLine DrawnLine(QsciScintilla& control, int line) {
    using Sci = QsciScintillaBase;
    const long start = control.SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
    const long end = control.SendScintilla(Sci::SCI_GETLINEENDPOSITION, line);
    const auto x = [&](long position) {
        return static_cast<int>(control.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, position));
    };
    return {control.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32), x(start),
            x(end),
            static_cast<int>(control.SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, start)),
            control.textHeight(line)};
}

// Empty when the text of a line is drawn in its colour on its background: every pixel of the
// line's text lies between the two (the glyphs' smoothing mixes only those), and some glyph is
// drawn. Otherwise says which pixel is off.
std::string LineTextColourFault(QsciScintilla& control, int line, QColor back, QColor text) {
    const TDrawnLine drawn = DrawnLine(control, line);
    const std::array<int, 3> from{back.red(), back.green(), back.blue()};
    const std::array<int, 3> to{text.red(), text.green(), text.blue()};
    std::size_t widest = 0; // the channel that tells the two colours apart best
    for (std::size_t c = 1; c < 3; ++c) {
        if (std::abs(to[c] - from[c]) > std::abs(to[widest] - from[widest])) {
            widest = c;
        }
    }
    int ink = 0;
    // The caret at the line's start and the caret line's frame are left out.
    for (int y = drawn.top + 2; y < drawn.top + drawn.height - 2; ++y) {
        for (int px = drawn.left + 3; px < drawn.right; ++px) {
            const QColor pixel = drawn.image.pixelColor(px, y);
            const std::array<int, 3> got{pixel.red(), pixel.green(), pixel.blue()};
            const double share = static_cast<double>(got[widest] - from[widest]) /
                                 static_cast<double>(to[widest] - from[widest]);
            for (std::size_t c = 0; c < 3; ++c) {
                const double expected = from[c] + share * (to[c] - from[c]);
                if (std::abs(got[c] - expected) > 48) {
                    return "pixel " + std::to_string(px) + "," + std::to_string(y) + " is " +
                           pixel.name().toStdString();
                }
            }
            ink += share > 0.5 ? 1 : 0;
        }
    }
    return ink > 0 ? std::string() : "no text drawn";
}

// The pixels of a line's text that stand out from a white background.
int InkOnWhite(QsciScintilla& control, int line) {
    const TDrawnLine drawn = DrawnLine(control, line);
    int dark = 0;
    // The caret at either end of the line is left out.
    for (int y = drawn.top + 2; y < drawn.top + drawn.height - 2; ++y) {
        for (int px = drawn.left + 3; px < drawn.right - 3; ++px) {
            dark += drawn.image.pixelColor(px, y).lightness() < 200 ? 1 : 0;
        }
    }
    return dark;
}

class EditorDebugProgram : public ::testing::Test {
protected:
    EditorDebugProgram() {
        m_setUp.WriteFakeDebugger(m_setUp.folder.File("fake.script"));
        host.SetSourceEditorMaker(MakeProgramSourceEditor);
        host.SetDebuggerMaker(MakeProgramDebugger);
        test::CreateProgramWindows(host);
        host.MainPanel()->FirstActivation();
        QApplication::processEvents();
    }
    ~EditorDebugProgram() override {
        (void)host.MainPanel()->Presenter().CloseQuery();
        test::ReleaseProgramWindows(host);
    }

    void Script(const std::string& lines) const {
        m_setUp.folder.Write("fake.script",
                             "log=" + m_setUp.folder.File("calls.log") + "\n" + lines);
    }
    // The sample with the fake debugger chosen, generated, compiled, and its Events.c.
    // The generated sample's Events.c shown at line 10 in the editor, 720 by 420 and active,
    // the caret in its text; none when it cannot be opened.
    TEditorWin* EventsAtLineTen() {
        const std::string events = OpenSampleEvents();
        TEditorWin* editor = SourceEditorWindow(host.SourceEditor());
        if (events.empty() || editor == nullptr || !SourceEditor().OpenFileAtLine(events, 10)) {
            return nullptr;
        }
        editor->resize(720, 420);
        editor->show();
        QApplication::setActiveWindow(editor);
        editor->Control()->setFocus();
        QApplication::processEvents();
        return editor;
    }

    std::string OpenSampleEvents() {
        EXPECT_TRUE(host.Services().Files().OpenProjectFile(m_setUp.SampleCopyWithDebugger(
            "Data/dadarev-studio/Projects/TimerUart/TimerUart.ks", "Fake debugger")));
        QApplication::processEvents();
        TProjectStd* project = host.Services().CurrentProject();
        if (project == nullptr) {
            return {};
        }
        Shell().GenerateCode();
        QApplication::processEvents();
        project->SetBuildState(true);
        const std::string events = NormalizedPath(
            JoinPath(project->Status().GenerationInfo.LastGenProjectDir, "Events.c"));
        if (!FileExists(events)) {
            std::string lines;
            for (int i = 1; i <= 30; ++i) {
                lines += "/* line " + std::to_string(i) + " */\n";
            }
            WriteFileAtomic(events, lines);
        }
        return events;
    }
    [[nodiscard]] TProgramDebugger& Front() const {
        return *ProgramDebugger(host.DebuggerFrontEnd());
    }
    [[nodiscard]] int BreakLine(const std::string& file, std::uint32_t after) const {
        std::string module = file;
        std::uint32_t address = 0;
        return static_cast<int>(
            Front().Session().Breakpoints().GetNextBreakpoint(module, after, address, true));
    }
    static void Shoot(QWidget& widget, const char* name) {
        if (const char* dir = std::getenv("DS_SHOT_DIR")) {
            QApplication::processEvents();
            (void)widget.grab().save(QString::fromStdString(std::string(dir) + "/" + name));
        }
    }

    test::TProgramTestSetUp m_setUp;
    TProgramHost host{{}, m_setUp.roots, MakeProgramErrorWindow};
};

TEST_F(EditorDebugProgram, BreakpointsExecutionLineAndDisassemblyFollowTheRun) {
    const std::string events = OpenSampleEvents();
    ASSERT_FALSE(events.empty());
    {
        // Line 10 holds brackets.
        std::string text = ReadFileBytes(events);
        std::size_t start = 0;
        for (int line = 1; line < 10; ++line) {
            start = text.find('\n', start) + 1;
        }
        ASSERT_NE(start, 0U);
        text.replace(start, text.find('\n', start) - start, "x = (counter + 1);");
        WriteFileAtomic(events, text);
    }
    TEditorWin* editor = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(SourceEditor().OpenFileAtLine(events, 10));
    editor->resize(720, 420);
    editor->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(editor->Presenter().CaretLine(), 10);

    // Ctrl+F8 on line 10: a breakpoint the target does not have yet.
    QTest::keyClick(editor->Control(), Qt::Key_F8, Qt::ControlModifier);
    EXPECT_EQ(BreakLine(events, 9), 10);
    EXPECT_EQ(editor->GutterIconAt(9), GutterDisBreakIcon);
    EXPECT_EQ(LineTextColourFault(*editor->Control(), 9, QColor(0, 128, 0), Qt::white), "");

    // The run resolves it; the target stopped at line 10's code shows the execution line.
    Script("status=2\nmodules=Events.c\npc=32768\nline.10=32768\nline.12=32772\n"
           "addrLine.32768=10\naddrLine.32770=10\naddrLine.32772=12\naddrLine.32774=12\n"
           "nextAddr.32768=32772\nnextAddr.32770=32772\nnextAddr.32772=32776\n"
           "nextAddr.32774=32776\nnextLine.10=12\nlastAddr=65536\nopLength=2\n");
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateLoaded);
    QApplication::processEvents();
    EXPECT_EQ(editor->GutterIconAt(9), GutterBreakIcon);
    EXPECT_EQ(editor->GutterIconAt(11), GutterCodeIcon);
    EXPECT_EQ(editor->GutterIconAt(12), -1);
    EXPECT_EQ(editor->LineLookAt(9), 1);
    EXPECT_EQ(editor->Debug().ExecLine(), 9);
    EXPECT_EQ(LineTextColourFault(*editor->Control(), 9, QColor(0, 255, 255), Qt::black), "");
    // A matched bracket on the execution line is black too.
    editor->Control()->setCursorPosition(9, 5);
    QApplication::processEvents();
    EXPECT_EQ(LineTextColourFault(*editor->Control(), 9, QColor(0, 255, 255), Qt::black), "");
    Shoot(*editor, "editor_execution_line.png");
    editor->Control()->setCursorPosition(9, 0);
    // The main window's Debug menu reaches the editor's caret through the source editor.
    EXPECT_TRUE(SourceEditor().DebuggablePositionActive());
    SourceEditor().ToggleBreakpoint();
    EXPECT_EQ(BreakLine(events, 9), 0);
    SourceEditor().ToggleBreakpoint();
    EXPECT_EQ(BreakLine(events, 9), 10);

    // A click in the gutter of line 12 sets a breakpoint there.
    const int lineHeight = editor->Control()->textHeight(0);
    QTest::mouseClick(
        editor->Control()->viewport(), Qt::LeftButton, {},
        QPoint(2, (11 - editor->Control()->firstVisibleLine()) * lineHeight + lineHeight / 2));
    EXPECT_EQ(BreakLine(events, 10), 12);
    EXPECT_EQ(editor->LineLookAt(11), 2);
    EXPECT_EQ(LineTextColourFault(*editor->Control(), 11, QColor(255, 0, 0), Qt::white), "");
    Shoot(*editor, "editor_breakpoint_line.png");

    // The Disassembler command shows Events.c with its instructions.
    editor->UpdateDebugActions();
    QAction* disassembler = editor->FindAction(QStringLiteral("&Disassembler"));
    ASSERT_NE(disassembler, nullptr);
    ASSERT_TRUE(disassembler->isEnabled());
    disassembler->trigger();
    ASSERT_TRUE(editor->Presenter().CurrentIsDisassembly());
    auto* view = dynamic_cast<TEditorDisasmView*>(editor->DisasmWidget());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    view->Show().SetTopSourceLine(8);
    const std::vector<TDisasmRow> rows = view->Show().Rows(5);
    ASSERT_EQ(rows.size(), 5U);
    EXPECT_EQ(rows[2].Text, "008000: 0001");
    EXPECT_EQ(rows[2].Instruction, "LD A,#$01");
    EXPECT_EQ(rows[2].Look, TDisasmLook::ExecOnBreak); // line 10's breakpoint is there
    EXPECT_EQ(rows[3].Text, "008002: 0203");
    EXPECT_EQ(editor->windowTitle().toStdString(),
              "Editor/Disassembler - " + events + " - opcodes from: COMPILED BINARY file");
    view->View()->Sync();
    Shoot(*editor, "editor_disassembly.png");
    // Op-codes from the target: the caption says so and the view reads the target.
    QAction* opcodes = editor->FindAction(QStringLiteral("Disassembler Op-codes"));
    ASSERT_NE(opcodes, nullptr);
    ASSERT_EQ(opcodes->menu()->actions().size(), 2);
    opcodes->menu()->actions()[1]->trigger();
    EXPECT_NE(editor->windowTitle().toStdString().find("opcodes from: TARGET SYSTEM"),
              std::string::npos);
    (void)view->Show().Rows(5);
    EXPECT_NE(ReadFileBytes(m_setUp.folder.File("calls.log")).find("readMemHideBreaks"),
              std::string::npos);
    // A gutter click on an instruction of line 10 removes that line's breakpoint.
    view->Show().ScrollTo(view->Show().RowOfLine(9));
    const int rowHeight = view->View()->LineHeight();
    QTest::mouseClick(view->View()->viewport(), Qt::LeftButton, {},
                      QPoint(4, 2 * rowHeight + rowHeight / 2));
    EXPECT_EQ(BreakLine(events, 9), 12);

    // Ctrl+F10: Stop is not enabled while the target is halted, so Reset runs.
    QTest::keyClick(view->View()->viewport(), Qt::Key_F10, Qt::ControlModifier);
    EXPECT_EQ(ReadFileBytes(m_setUp.folder.File("calls.log")).find("reset") != std::string::npos,
              true);

    // Ending the run closes the disassembly and clears the execution line.
    (void)Debugger().DoneDebug();
    QApplication::processEvents();
    EXPECT_FALSE(editor->Presenter().CurrentIsDisassembly());
    EXPECT_EQ(editor->Presenter().TabCount(), 1);
    EXPECT_EQ(editor->Debug().ExecLine(), -1);
    EXPECT_EQ(editor->LineLookAt(9), 0);
}

// The breakpoint line's colours stay on the line that holds the breakpoint while the text is
// edited: a line opened after it and typed into is drawn as plain text, text typed into the
// breakpoint line takes its white.
TEST_F(EditorDebugProgram, EditingNextToABreakpointLineKeepsEachLinesColour) {
    TEditorWin* editor = EventsAtLineTen();
    ASSERT_NE(editor, nullptr);
    QsciScintilla& control = *editor->Control();
    QTest::keyClick(&control, Qt::Key_F8, Qt::ControlModifier);
    ASSERT_EQ(editor->LineLookAt(9), 3);

    QTest::keyClick(&control, Qt::Key_End);
    QTest::keyClick(&control, Qt::Key_Return);
    QTest::keyClicks(&control, "int typed_here;");
    QApplication::processEvents();
    EXPECT_EQ(control.text(10).trimmed().toStdString(), "int typed_here;");
    EXPECT_EQ(editor->LineLookAt(10), 0);
    EXPECT_GT(InkOnWhite(control, 10), 0);
    EXPECT_EQ(LineTextColourFault(control, 9, QColor(0, 128, 0), Qt::white), "");

    // Enter in the middle of the breakpoint line moves its tail to a plain line.
    QTest::keyClick(&control, Qt::Key_Up);
    QTest::keyClick(&control, Qt::Key_Home);
    QTest::keyClick(&control, Qt::Key_Right);
    QTest::keyClick(&control, Qt::Key_Right);
    QTest::keyClick(&control, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(editor->LineLookAt(10), 0);
    EXPECT_GT(InkOnWhite(control, 10), 0);

    QTest::keyClick(&control, Qt::Key_Up);
    QTest::keyClick(&control, Qt::Key_End);
    QTest::keyClicks(&control, " x y z");
    QApplication::processEvents();
    EXPECT_EQ(editor->LineLookAt(9), 3);
    EXPECT_EQ(LineTextColourFault(control, 9, QColor(0, 128, 0), Qt::white), "");
    Shoot(*editor, "editor_typed_after_breakpoint_line.png");
}

// With "FrameLine" the caret line gets an outline only: inside it a breakpoint line keeps its
// colours. The execution line gets none.
TEST_F(EditorDebugProgram, TheCaretLineFrameLeavesTheBreakpointColours) {
    TEditorWin* editor = EventsAtLineTen();
    ASSERT_NE(editor, nullptr);
    QsciScintilla& control = *editor->Control();
    QTest::keyClick(&control, Qt::Key_F8, Qt::ControlModifier);
    editor->Presenter().Settings().FrameLine = true;
    editor->ApplyEditorSettings();
    QApplication::processEvents();
    ASSERT_TRUE(control.hasFocus());

    using Sci = QsciScintillaBase;
    const int height = control.textHeight(9);
    const auto look = [&](int line) {
        const QImage image = control.viewport()->grab().toImage();
        const int top = static_cast<int>(
            control.SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL,
                                  control.SendScintilla(Sci::SCI_POSITIONFROMLINE, line)));
        const int x = image.width() - 40; // right of the text
        return std::pair{image.pixelColor(x, top).name().toStdString(),
                         image.pixelColor(x, top + height / 2).name().toStdString()};
    };
    // The frame in Scintilla's caret line colour (yellow) along the line's top, the breakpoint's
    // green inside.
    EXPECT_EQ(look(9), std::pair(std::string("#ffff00"), std::string("#008000")));
    EXPECT_EQ(LineTextColourFault(control, 9, QColor(0, 128, 0), Qt::white), "");
    Shoot(*editor, "editor_frame_on_breakpoint_line.png");

    QTest::keyClick(&control, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(look(10), std::pair(std::string("#ffff00"), std::string("#ffffff")));
    EXPECT_EQ(look(9).second, "#008000");

    // The execution line is black on aqua and nothing else: no frame while the caret is on it.
    Script("status=2\nmodules=Events.c\npc=32768\nline.10=32768\naddrLine.32768=10\n"
           "nextAddr.32768=32772\nnextLine.10=11\nlastAddr=65536\nopLength=2\n");
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateLoaded);
    QApplication::processEvents();
    ASSERT_EQ(editor->Debug().ExecLine(), 9);
    QApplication::setActiveWindow(editor);
    control.setFocus();
    control.setCursorPosition(9, 0);
    QApplication::processEvents();
    ASSERT_TRUE(control.hasFocus());
    EXPECT_EQ(look(9), std::pair(std::string("#00ffff"), std::string("#00ffff")));
    EXPECT_EQ(LineTextColourFault(control, 9, QColor(0, 255, 255), Qt::black), "");
    QTest::keyClick(&control, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(look(10), std::pair(std::string("#ffff00"), std::string("#ffffff")));
}

// The execution line of a halted target comes into view in a file longer than the window, and
// again when its file is opened anew after another one was shown.
TEST_F(EditorDebugProgram, TheExecutionLineComesIntoView) {
    const std::string events = OpenSampleEvents();
    ASSERT_FALSE(events.empty());
    std::string lines;
    for (int i = 1; i <= 300; ++i) {
        lines += "/* line " + std::to_string(i) + " */\n";
    }
    WriteFileAtomic(events, lines);
    TEditorWin* editor = SourceEditorWindow(host.SourceEditor());
    ASSERT_TRUE(SourceEditor().OpenFileAtLine(events, 10));
    editor->resize(720, 420);
    editor->activateWindow();
    QApplication::processEvents();
    QsciScintilla* control = editor->Control();
    const auto execLineInView = [editor, control] {
        const auto top = static_cast<int>(control->firstVisibleLine());
        const auto onScreen =
            static_cast<int>(control->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
        return editor->Debug().ExecLine() >= top && editor->Debug().ExecLine() < top + onScreen;
    };
    Script("status=2\nmodules=Events.c\npc=32768\nline.200=32768\naddrLine.32768=200\n"
           "lastAddr=65536\nopLength=2\n");
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateLoaded);
    QApplication::processEvents();
    ASSERT_EQ(editor->Debug().ExecLine(), 199);
    EXPECT_EQ(editor->Presenter().CaretLine(), 200);
    EXPECT_TRUE(execLineInView());

    editor->Select({0, 0}, {0, 0});
    control->setFirstVisibleLine(0);
    m_setUp.folder.Write("other.c", "/* other */\n");
    ASSERT_TRUE(SourceEditor().OpenFileInEditor(m_setUp.folder.File("other.c")));
    EXPECT_EQ(editor->Debug().ExecLine(), -1);
    ASSERT_TRUE(SourceEditor().OpenFileInEditor(events));
    QApplication::processEvents();
    EXPECT_EQ(editor->Debug().ExecLine(), 199);
    EXPECT_EQ(editor->Presenter().CaretLine(), 200);
    EXPECT_TRUE(execLineInView());
}

// A generation after the make rewrites the sources the program was built from: Start Debug
// loads nothing and says the project is not compiled, as after a restart.
TEST_F(EditorDebugProgram, AGenerationAfterTheMakeAsksForAMakeBeforeTheRun) {
    ASSERT_FALSE(OpenSampleEvents().empty());
    TProjectStd* project = host.Services().CurrentProject();
    ASSERT_NE(project, nullptr);
    ASSERT_TRUE(project->BuildState());
    TBean* timer = test::BeanOfName(*project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    TInspItem* period = timer->PropertyList()->FindBySymbol("Period");
    ASSERT_NE(period, nullptr);
    period->setText("5 ms");
    timer->ItemChanged(period, period);
    project->Changed("Change item \"Period\"");
    Shell().GenerateCode();
    QApplication::processEvents();
    ASSERT_FALSE(project->LastGenerationFailed());
    EXPECT_FALSE(project->BuildState());

    Script("status=2\n");
    test::TRecordingResponder responder;
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Debugger().GetDebugState(), DebugStateNone);
    EXPECT_NE(std::find(responder.texts.begin(), responder.texts.end(),
                        "Project is not successfuly compiled."),
              responder.texts.end());
    EXPECT_FALSE(FileExists(m_setUp.folder.File("calls.log"))) << "no library was loaded";
}

// The desktop keeps the CPU Registers window's place and visibility in its own section.
TEST_F(EditorDebugProgram, TheDesktopKeepsTheRegistersSection) {
    const TLines desktop = host.Services().Desktop().Build(host.Services().DesktopContext(), false);
    const auto section = std::find(desktop.begin(), desktop.end(), "[Registers]");
    ASSERT_NE(section, desktop.end());
    ASSERT_NE(section + 2, desktop.end());
    EXPECT_TRUE(section[1].starts_with("Rect="));
    EXPECT_EQ(section[2], "WindowVisible=No");
}

} // namespace
} // namespace ds
