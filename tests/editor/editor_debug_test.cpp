#include "editor/editor_debug.h"

#include "editor/editor_settings.h"
#include "editor/editor_win_presenter.h"
#include "editor/fake_editor_disk.h"
#include "editor/i_external_text_editor.h"
#include "editor/recording_editor_view.h"
#include "foundation/ascii.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ds {
namespace {

constexpr std::string_view Events = "/Prj/Code/Events.c";

// A run of one module, Events.c, whose lines 10 and 12 have code; line breakpoints and address
// breakpoints as the store would keep them.
class TScriptedDebugger final : public IEditorDebugger {
public:
    // Registers itself as the editor's debugger, and the destructor clears the registration so
    // that no pointer to a dead object stays behind. A copy would clear it too early, hence the
    // deleted copy operations.
    TScriptedDebugger() { SetEditorDebugger(this); }
    ~TScriptedDebugger() override { SetEditorDebugger(nullptr); }
    TScriptedDebugger(const TScriptedDebugger&) = delete;
    TScriptedDebugger& operator=(const TScriptedDebugger&) = delete;

    bool DebuggerSelected() const override { return selected; }
    bool IsDebuggerInitialized() const override { return initialized; }
    bool IsTargetRunning() const override { return running; }
    bool IsTargetHalted() const override { return initialized && !running; }
    // Before a run starts no file belongs to a module, so even Events.c gives -1.
    int ModuleIndex(std::string_view file) const override {
        return initialized && SameText(file, Events) ? 0 : -1;
    }
    // An address of 0 stands for a line without code.
    std::uint32_t AddrFromLine(int, int line) override {
        return line == 10 ? 0x100 : line == 12 ? 0x110 : 0;
    }
    bool SourceOfAddress(std::uint32_t address, std::string& module, int& line) override {
        if (address < 0x100 || address >= 0x120) {
            return false;
        }
        module = Events;
        line = address < 0x110 ? 10 : 12;
        return true;
    }
    // 0 means no breakpoint, 1 one that is in the target, and 2 one that is only stored, either
    // because no run has started or because the line has no code.
    int BreakpointOnLine(std::string_view, int line) const override {
        if (lines.count(line) == 0) {
            return 0;
        }
        return initialized && (line == 10 || line == 12) ? 1 : 2;
    }
    void ToggleLineBreakpoint(std::string_view, int line) override {
        // erase returns the number of removed entries, so 0 means the line was not set and is now
        // added.
        if (!lines.erase(line)) {
            lines.insert(line);
        }
    }
    void ToggleAddressBreakpoint(std::uint32_t address) override {
        if (!addresses.erase(address)) {
            addresses.insert(address);
        }
    }
    std::optional<TEditorExecPoint> ExecutionPoint() override { return exec; }
    // The address is written in decimal, so 0x102 appears as "@258" in the expected strings.
    void RunToLine(std::string_view module, int line, std::uint32_t address) override {
        runs.push_back(std::string(module) + ":" + std::to_string(line) + "@" +
                       std::to_string(address));
    }
    void RunCommand(TEditorDebugCommand) override {}
    void WatchExpression(std::string_view, bool) override {}
    std::vector<std::string> CodeAreaLines() override {
        return {" code from 00000100 to 00000120"};
    }

    bool selected = true;
    bool initialized = false;
    bool running = false;
    std::set<int> lines;
    std::set<std::uint32_t> addresses;
    std::optional<TEditorExecPoint> exec;
    std::vector<std::string> runs;
};

// The disassembly rows: row 0 the source line 10, rows 1 and 2 its instructions at 0x100 and
// 0x102, row 3 an instruction at 0x200 outside the modules.
class TScriptedDisasm final : public IEditorDisasm {
public:
    void SetModule(std::string_view name, const std::vector<std::string>&, bool) override {
        module = name;
    }
    void DebugStatusChanged() override { ++statusChanges; }
    int GutterMarks(int relRow) override { return relRow == 0 ? 0 : 1; }
    // Row 0, the source line, shares the address of its first instruction in row 1. A row outside
    // the four gives 0, which stands for no address.
    std::uint32_t AddrOfRelRow(int relRow) override {
        const std::uint32_t rows[] = {0x100, 0x100, 0x102, 0x200};
        return relRow >= 0 && relRow < 4 ? rows[relRow] : 0;
    }
    int CursorRelRow() const override { return cursor; }
    int TopRow() const override { return 0; }
    int CursorRow() const override { return cursor; }
    void RestorePosition(int, int) override {}
    void SetExecLine(int line) override { execLine = line; }
    void ShowExecAddr(std::uint32_t address, bool) override { execAddr = address; }
    bool Idle() override { return false; }
    void Repaint() override {}
    void SetGutterClick(std::function<void(int)>) override {}
    void SetOpcodesFromTarget(bool) override {}

    std::string module;
    int cursor = 0;
    int statusChanges = 0;
    int execLine = 0;
    std::uint32_t execAddr = 0;
};

class TRecordingMarks final : public IEditorDebugMarks {
public:
    void SetExecutionLine(int line) override { execLine = line; }
    void RepaintGutter() override { ++repaints; }
    IEditorDisasm& Disassembly() override { return disasm; }
    int execLine = -1;
    int repaints = 0;
    TScriptedDisasm disasm;
};

struct EditorDebug : ::testing::Test {
    EditorDebug() {
        std::string text;
        for (int i = 1; i <= 20; ++i) {
            text += "line " + std::to_string(i) + "\n";
        }
        disk.files[std::string(Events)] = {text, 1};
        disk.files["/Prj/Code/Events.lst"] = {"listing\n", 1};
        disk.files["/Prj/Code/notes.txt"] = {"notes\n", 1};
    }
    // Takes the line as the debugger counts it, from 1. The current position is read first so that
    // its other fields keep their values.
    void Caret(int line) {
        TViewPos pos = view.ViewPos();
        pos.caretLine = line - 1;
        view.SetViewPos(pos);
    }

    // The order matters: presenter and debug are built from the members above them. The debugger
    // comes first and is destroyed last, so it stays registered while the others go.
    TScriptedDebugger debugger;
    test::TRecordingEditorView view;
    TEditorSettings settings;
    test::TEditorTestContext context;
    test::TFakeEditorDisk disk;
    TNoExternalTextEditor external;
    TEditorWinPresenter presenter{view, settings, context, disk, external};
    TRecordingMarks marks;
    TEditorDebug debug{presenter, view, marks};
};

// Toggling needs just a selected debugger, a watch also needs a run. While the target runs, run,
// evaluate and go to cursor are off and stop is on. Without a tab, go to cursor and the module's
// disassembler are off; a disassembly tab turns off only the latter.
TEST_F(EditorDebug, EnablingFollowsTheDebuggerAndTheTab) {
    struct Row {
        const char* name;
        bool selected, initialized, running, tab, disassembly;
        // toggle, watch, evaluate, run, cursor, stop, reset, disassembler, whole
        std::vector<bool> enabled;
    };
    const std::vector<Row> rows = {
        {"no_debugger", false, false, false, true, false, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"selected", true, false, false, true, false, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"halted", true, true, false, true, false, {1, 1, 1, 1, 1, 0, 1, 1, 1}},
        {"running", true, true, true, true, false, {1, 1, 0, 0, 0, 1, 1, 1, 1}},
        {"no_tab", true, true, false, false, false, {1, 1, 1, 1, 0, 0, 1, 0, 1}},
        {"disassembly", true, true, false, true, true, {1, 1, 1, 1, 1, 0, 1, 0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        debugger.selected = row.selected;
        debugger.initialized = row.initialized;
        debugger.running = row.running;
        (void)presenter.CloseAllTabs(false, false);
        // The disassembly row sets tab as well, so this case has to be tested first or it would
        // open the source file.
        if (row.disassembly) {
            ASSERT_GE(presenter.OpenDisassembly(Events, {}, true), 0);
        } else if (row.tab) {
            ASSERT_GE(presenter.OpenFile(Events, false, false, true), 0);
        }
        const TEditorDebugEnabling e = debug.Enabling();
        EXPECT_EQ((std::vector<bool>{e.toggleBreak, e.addWatch, e.evaluate, e.run, e.goToCursor,
                                     e.stop, e.reset, e.disassembler, e.disassemblerAll}),
                  row.enabled);
        EXPECT_EQ(e.step, e.run);
    }
}

TEST_F(EditorDebug, ToggleBreakSetsAndRemovesTheCaretLinesBreakpoint) {
    ASSERT_GE(presenter.OpenFile(Events, false, false, true), 0);
    Caret(10);
    debug.ToggleBreak();
    EXPECT_EQ(debugger.lines, std::set<int>{10});
    EXPECT_EQ(debug.GutterIcon(9), GutterDisBreakIcon); // not in the target before a run
    debugger.initialized = true;
    EXPECT_EQ(debug.GutterIcon(9), GutterBreakIcon);
    EXPECT_EQ(debug.GutterIcon(11), GutterCodeIcon);
    EXPECT_EQ(debug.GutterIcon(12), -1);
    debug.ToggleBreak();
    EXPECT_TRUE(debugger.lines.empty());
    EXPECT_EQ(marks.repaints, 2);
    // A gutter click names the line by the view's top line.
    TViewPos pos = view.ViewPos();
    pos.topLine = 5;
    view.SetViewPos(pos);
    debug.GutterClick(6);
    EXPECT_EQ(debugger.lines, std::set<int>{12});
}

// The empty name stands for the string list. Toggling works on Events.c in this same debugger
// state, so it is the kind of tab that refuses the breakpoint here.
TEST_F(EditorDebug, ListingsOtherFilesAndStringListsTakeNoBreakpoint) {
    std::vector<std::string> list{"a", "b"};
    for (const std::string_view file : {"/Prj/Code/Events.lst", "/Prj/Code/notes.txt", ""}) {
        SCOPED_TRACE(file);
        (void)presenter.CloseAllTabs(false, false);
        if (file.empty()) {
            (void)presenter.ShowStringList("List", "", true, false, {}, list);
        } else {
            ASSERT_GE(presenter.OpenFile(file, false, false, true), 0);
        }
        debug.ToggleBreak();
        EXPECT_TRUE(debugger.lines.empty());
    }
}

TEST_F(EditorDebug, DisassemblyGutterTogglesLineOrAddressBreakpoints) {
    debugger.initialized = true;
    ASSERT_TRUE(debug.ShowModuleDisassembly(Events, 10));
    EXPECT_EQ(view.disassembly, Events);
    EXPECT_EQ(view.disassemblyLines.size(), 20U);
    debug.GutterClick(2); // 0x102 lies in line 10
    EXPECT_EQ(debugger.lines, std::set<int>{10});
    debug.GutterClick(3); // 0x200 has no source line
    EXPECT_EQ(debugger.addresses, std::set<std::uint32_t>{0x200});
    EXPECT_EQ(view.beeps, 0);
    // Row 7 lies beyond the scripted rows and has address 0, so there is nothing to toggle and the
    // view beeps.
    debug.GutterClick(7);
    EXPECT_EQ(view.beeps, 1);
    EXPECT_EQ(debug.GutterIcon(1), GutterCodeIcon);

    // Ending the run closes the disassembly tabs and the execution line goes.
    ASSERT_GE(presenter.OpenFile(Events, false, false, true), 0);
    debugger.exec = TEditorExecPoint{std::string(Events), 12, 0x110, true};
    debug.ShowExecPoint(false);
    EXPECT_EQ(marks.execLine, 11);
    // The debugger's state has to change before DebugStateChanged, which gets no arguments and
    // must find the ended run there.
    debugger.initialized = false;
    debugger.exec.reset();
    debug.DebugStateChanged();
    EXPECT_EQ(marks.execLine, -1);
    EXPECT_EQ(presenter.TabCount(), 1);
    EXPECT_FALSE(presenter.CurrentIsDisassembly());
}

TEST_F(EditorDebug, GoToCursorRunsOnlyInTheRunsModules) {
    debugger.initialized = true;
    ASSERT_GE(presenter.OpenFile("/Prj/Code/notes.txt", false, false, true), 0);
    // notes.txt is not a module of the run, so its ModuleIndex is -1 and no run is recorded.
    debug.RunToCursor();
    EXPECT_TRUE(debugger.runs.empty());
    ASSERT_GE(presenter.OpenFile(Events, false, false, true), 0);
    Caret(12);
    debug.RunToCursor();
    ASSERT_TRUE(debug.ShowModuleDisassembly(Events, 0));
    marks.disasm.cursor = 2;
    debug.RunToCursor();
    EXPECT_EQ(debugger.runs, (std::vector<std::string>{std::string(Events) + ":12@0",
                                                       std::string(Events) + ":0@258"}));
}

} // namespace
} // namespace ds
