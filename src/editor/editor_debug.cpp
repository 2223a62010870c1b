/*
 * Connects the editor's current tab with the debugger: it decides which debug commands are
 * enabled, toggles breakpoints, picks gutter icons and shows where the target stopped. Requests
 * split on whether the current tab is source, handled by file and line, or disassembly, handled by
 * row and address. Source lines count from 1 for the debugger and from 0 in the view, hence the
 * conversions by one. m_execLine holds the marked source line, -1 for none, and DebugStateChanged
 * brings the marks up to date with the debugger's state.
 */
#include "editor/editor_debug.h"

#include "editor/editor_win_presenter.h"
#include "editor/i_editor_win_view.h"
#include "foundation/ascii.h"

namespace ds {

IEditorDebugMarks::~IEditorDebugMarks() = default;

bool TEditorDebug::HasTab() const {
    return m_presenter.CurrentTab() >= 0 && m_presenter.CurrentTab() < m_presenter.TabCount();
}

TEditorDebugEnabling TEditorDebug::Enabling() const {
    const IEditorDebugger& debugger = EditorDebugger();
    const bool selected = debugger.DebuggerSelected();
    // Asked only with a debugger selected, so every flag built on it implies a selection.
    const bool initialized = selected && debugger.IsDebuggerInitialized();
    // Means no more than not running. Evaluate asks IsTargetHalted in addition, while run and step
    // settle for this.
    const bool halted = initialized && !debugger.IsTargetRunning();
    const bool tab = HasTab();
    const bool disassembly = m_presenter.CurrentIsDisassembly();
    TEditorDebugEnabling e;
    e.toggleBreak = selected;
    e.addWatch = initialized;
    e.evaluate = initialized && debugger.IsTargetHalted();
    e.run = halted;
    e.goToCursor = halted && tab;
    e.step = halted;
    e.stop = initialized && debugger.IsTargetRunning();
    e.reset = initialized;
    e.disassembler = initialized && tab && !disassembly;
    e.disassemblerAll = initialized;
    e.opcodes = initialized;
    return e;
}

bool TEditorDebug::CanDebugFile() const {
    if (!HasTab()) {
        return false;
    }
    const int kind = m_presenter.Tab(m_presenter.CurrentTab()).Kind;
    // A listing, another file or a string list has no lines the debugger knows.
    if (kind == 4 || kind == KindOtherFile || kind == KindStringList) {
        return false;
    }
    // An initialized debugger is not required, so breakpoints can be placed beforehand, but a
    // running target blocks the change.
    const IEditorDebugger& debugger = EditorDebugger();
    return debugger.DebuggerSelected() && !debugger.IsTargetRunning();
}

void TEditorDebug::ToggleBreak() {
    if (!EditorDebugger().DebuggerSelected() || !HasTab()) {
        return;
    }
    if (m_presenter.CurrentIsDisassembly()) {
        ToggleBreakAtDisasmLine(m_marks.Disassembly().CursorRelRow());
        return;
    }
    ToggleBreakAtLine(m_presenter.CurrentFileName(), m_view.ViewPos().caretLine + 1);
}

void TEditorDebug::ToggleBreakAtLine(std::string_view module, int line) {
    // Checks the current tab, not module, which may come from an address in the disassembly.
    if (!CanDebugFile()) {
        return;
    }
    EditorDebugger().ToggleLineBreakpoint(module, line);
    m_marks.RepaintGutter();
}

void TEditorDebug::ToggleBreakAtDisasmLine(int relRow) {
    IEditorDisasm& disasm = m_marks.Disassembly();
    const std::uint32_t address = disasm.AddrOfRelRow(relRow);
    // Address 0 stands for a row that has no address to break at.
    if (address == 0) {
        m_view.Beep();
        return;
    }
    std::string module;
    int line = 0;
    // The source line is preferred, so that source and disassembly tabs toggle the same
    // breakpoint; only an address without a known line gets a breakpoint of its own.
    if (EditorDebugger().SourceOfAddress(address, module, line) && line != 0) {
        ToggleBreakAtLine(module, line);
        disasm.Repaint();
        return;
    }
    ToggleAddressBreak(address);
}

void TEditorDebug::ToggleAddressBreak(std::uint32_t address) {
    EditorDebugger().ToggleAddressBreakpoint(address);
    m_marks.RepaintGutter();
    if (m_presenter.CurrentIsDisassembly()) {
        m_marks.Disassembly().Repaint();
    }
}

void TEditorDebug::GutterClick(int row) {
    if (!HasTab()) {
        return;
    }
    if (m_presenter.CurrentIsDisassembly()) {
        ToggleBreakAtDisasmLine(row);
        return;
    }
    ToggleBreakAtLine(m_presenter.CurrentFileName(), m_view.ViewPos().topLine + row + 1);
}

int TEditorDebug::GutterIcon(int line) {
    if (!HasTab()) {
        return -1;
    }
    if (m_presenter.CurrentIsDisassembly()) {
        // The bits are tried in the order 2, 4, 1, so marks of 3 show GutterBreakIcon and marks of
        // 5 show GutterDisBreakIcon.
        const int marks = m_marks.Disassembly().GutterMarks(line);
        return (marks & 2) != 0   ? GutterBreakIcon
               : (marks & 4) != 0 ? GutterDisBreakIcon
               : (marks & 1) != 0 ? GutterCodeIcon
                                  : -1;
    }
    IEditorDebugger& debugger = EditorDebugger();
    const std::string file = m_presenter.CurrentFileName();
    const int breakpoint = debugger.BreakpointOnLine(file, line + 1);
    if (breakpoint != 0) {
        // Until the debugger is initialized, even a breakpoint reported as 1 shows
        // GutterDisBreakIcon.
        return breakpoint == 1 && debugger.IsDebuggerInitialized() ? GutterBreakIcon
                                                                   : GutterDisBreakIcon;
    }
    if (!debugger.IsDebuggerInitialized()) {
        return -1;
    }
    const int module = debugger.ModuleIndex(file);
    // The index is tested first, so a negative one for an unknown module does not reach
    // AddrFromLine.
    return module >= 0 && debugger.AddrFromLine(module, line + 1) != 0 ? GutterCodeIcon : -1;
}

bool TEditorDebug::CanRunToCursor() const {
    const IEditorDebugger& debugger = EditorDebugger();
    return HasTab() && debugger.DebuggerSelected() && debugger.IsDebuggerInitialized() &&
           !debugger.IsTargetRunning() && debugger.ModuleIndex(m_presenter.CurrentFileName()) >= 0;
}

void TEditorDebug::RunToCursor() {
    if (!CanRunToCursor()) {
        return;
    }
    const std::string file = m_presenter.CurrentFileName();
    if (m_presenter.CurrentIsDisassembly()) {
        // Line and address are alternatives and the unused one is 0: here the cursor row's address
        // counts, below the caret's line.
        EditorDebugger().RunToLine(
            file, 0, m_marks.Disassembly().AddrOfRelRow(m_marks.Disassembly().CursorRelRow()));
        return;
    }
    EditorDebugger().RunToLine(file, m_view.ViewPos().caretLine + 1, 0);
}

void TEditorDebug::SetExecLine(int line, bool goTo) {
    // A line of 0 is ignored rather than clearing the mark; that is left to ClearExecLine.
    if (line <= 0) {
        return;
    }
    if (m_presenter.CurrentIsDisassembly()) {
        m_marks.Disassembly().SetExecLine(line);
        return;
    }
    // A repeat for the line already marked ends here, so the view is not moved again, even with
    // goTo.
    if (m_execLine == line - 1) {
        return;
    }
    m_execLine = line - 1;
    m_marks.SetExecutionLine(m_execLine);
    if (!goTo) {
        return;
    }
    // The mark has been set by now; a line past the end of the text only loses the jump.
    if (line > m_view.TextLineCount()) {
        m_view.Beep();
        return;
    }
    (void)m_presenter.GotoLine(line);
}

void TEditorDebug::ClearExecLine() {
    if (m_execLine >= 0) {
        m_execLine = -1;
        m_marks.SetExecutionLine(-1);
    }
    if (m_presenter.CurrentIsDisassembly()) {
        // Calls the disassembly directly, since SetExecLine of this class returns early on 0.
        m_marks.Disassembly().SetExecLine(0);
    }
}

void TEditorDebug::ShowExecPoint(bool goTo) {
    IEditorDebugger& debugger = EditorDebugger();
    // Unless the target is halted there is no point, and the first branch below clears the mark.
    const std::optional<TEditorExecPoint> point =
        debugger.IsTargetHalted() ? debugger.ExecutionPoint() : std::nullopt;
    const bool disassembly = m_presenter.CurrentIsDisassembly();
    if (!point || !SameText(point->Module, m_presenter.CurrentFileName())) {
        ClearExecLine();
    } else if (point->HasLine) {
        SetExecLine(point->Line, goTo);
    } else {
        // Without HasLine no line is marked, yet a source view still goes to the line supplied.
        ClearExecLine();
        if (goTo && !disassembly) {
            (void)m_presenter.GotoLine(point->Line);
        }
    }
    // Comes last and disregards the module, so the address is applied after the row mark was set
    // or cleared above.
    if (disassembly && point) {
        m_marks.Disassembly().ShowExecAddr(point->Address, goTo);
    }
}

void TEditorDebug::DebugStateChanged() {
    if (!HasTab()) {
        return;
    }
    if (!EditorDebugger().IsDebuggerInitialized()) {
        m_presenter.CloseDisassemblyTabs();
    }
    // Asked after the closing above, which may have changed the current tab.
    if (m_presenter.CurrentIsDisassembly()) {
        m_marks.Disassembly().DebugStatusChanged();
    }
    ShowExecPoint(EditorDebugger().IsTargetHalted());
}

bool TEditorDebug::ShowModuleDisassembly(std::string_view module, int line) {
    const bool whole = module.empty() || module == WholeProgramName;
    // Code areas are fetched only for the whole program; a single module passes an empty list.
    const std::vector<std::string> areas =
        whole ? EditorDebugger().CodeAreaLines() : std::vector<std::string>{};
    const int tab = m_presenter.OpenDisassembly(whole ? WholeProgramName : module, areas, true);
    if (tab < 0) {
        return false;
    }
    // line counts from 1, and 0 asks for no position. ShowExecPoint follows and may move the view
    // on to where the target stopped.
    if (line > 0 && !whole) {
        m_marks.Disassembly().RestorePosition(line - 1, -1);
    }
    ShowExecPoint(true);
    return true;
}

void TEditorDebug::OpenCurrentDisassembly() {
    if (HasTab() && !m_presenter.CurrentIsDisassembly()) {
        (void)ShowModuleDisassembly(m_presenter.CurrentFileName(), 0);
    }
}

void TEditorDebug::OpenWholeDisassembly() {
    (void)ShowModuleDisassembly(WholeProgramName, 0);
}

} // namespace ds
