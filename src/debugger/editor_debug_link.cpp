/*
 * Answers the editor's questions about a debug run and passes on its commands. State comes from
 * the debugger's session and from a code adapter built on it, run commands mostly go to the
 * program debugger, and display changes go to the shared editor display. Line numbers are signed
 * on the editor's side and unsigned on the session's, so they are checked and converted here. It
 * also writes the code-range lines that the listing form of the disassembly view parses.
 */
#include "debugger/editor_debug_link.h"

#include "debugger/program_debugger.h"
#include "foundation/number_conv.h"

namespace ds {

namespace {

// Memory areas holding code (the use bit of code in their flags word).
constexpr std::uint16_t CodeAreaFlag = 0x0080;

} // namespace

// addWatch may be empty; WatchExpression tests it before the call.
TEditorDebugLink::TEditorDebugLink(TProgramDebugger& debugger,
                                   std::function<void(std::string_view)> addWatch)
    : m_debugger(debugger), m_addWatch(std::move(addWatch)), m_code(debugger.Session()) {}

bool TEditorDebugLink::DebuggerSelected() const {
    return m_debugger.IsDebuggerSelected();
}

bool TEditorDebugLink::IsDebuggerInitialized() const {
    return m_debugger.Session().IsDebuggerInitialized();
}

bool TEditorDebugLink::IsTargetRunning() const {
    return m_debugger.Session().IsTargetRunning();
}

bool TEditorDebugLink::IsTargetHalted() const {
    return m_debugger.Session().IsTargetHalted();
}

int TEditorDebugLink::ModuleIndex(std::string_view file) const {
    return m_code.ModuleIndex(file);
}

std::uint32_t TEditorDebugLink::AddrFromLine(int module, int line) {
    // Zero and negative lines end here, because the cast would turn -1 into 4294967295.
    return line <= 0 ? 0 : m_code.AddrFromLine(module, static_cast<std::uint32_t>(line), true);
}

bool TEditorDebugLink::SourceOfAddress(std::uint32_t address, std::string& module, int& line) {
    const TAddrLine place = m_code.LineFromAddr(address);
    const std::vector<std::string>& modules = m_debugger.Session().Modules();
    if (place.Line == 0 || place.Module < 0 ||
        static_cast<std::size_t>(place.Module) >= modules.size()) {
        return false;
    }
    module = modules[static_cast<std::size_t>(place.Module)];
    line = static_cast<int>(place.Line);
    return true;
}

int TEditorDebugLink::BreakpointOnLine(std::string_view file, int line) const {
    bool hasAddress = false;
    if (line <= 0 || !m_code.IsBreakLine(file, static_cast<std::uint32_t>(line), hasAddress)) {
        return 0;
    }
    // 1 is a breakpoint with an address in an initialized run, 2 one without an address or outside
    // a run, and 0 above is none.
    return hasAddress && IsDebuggerInitialized() ? 1 : 2;
}

void TEditorDebugLink::ToggleLineBreakpoint(std::string_view file, int line) {
    if (line <= 0) {
        return;
    }
    TBreakpoints& breakpoints = m_debugger.Session().Breakpoints();
    // Both 1 and 2 count as set, so a breakpoint without an address is removed too, not added
    // again.
    if (BreakpointOnLine(file, line) != 0) {
        (void)breakpoints.RemoveBreakpoint(file, static_cast<std::uint32_t>(line));
    } else {
        (void)breakpoints.AddBreakpoint(file, static_cast<std::uint32_t>(line));
    }
}

void TEditorDebugLink::ToggleAddressBreakpoint(std::uint32_t address) {
    // The search starts one below the address and writes its find into nearest. For 0x100 it
    // starts at 0xFF: a find of 0x100 means remove, while 0x120 or no find means add.
    std::uint32_t nearest = address - 1;
    TDebugSession& session = m_debugger.Session();
    if (session.Breakpoints().FindNextBreakAddress(true, nearest) && nearest == address) {
        (void)session.RemoveAddressBreakpoint(address);
    } else {
        (void)session.AddAddressBreakpoint(address);
    }
}

std::optional<TEditorExecPoint> TEditorDebugLink::ExecutionPoint() {
    TEditorExecPoint point;
    std::uint32_t line = 0;
    if (!m_debugger.Session().GetExecutionPoint(point.Module, line, point.Address, point.HasLine)) {
        return std::nullopt;
    }
    point.Line = static_cast<int>(line);
    return point;
}

void TEditorDebugLink::RunToLine(std::string_view module, int line, std::uint32_t address) {
    // A nonzero address takes precedence and goes straight to the session; module and line are
    // then ignored.
    if (address != 0) {
        (void)m_debugger.Session().DebugRunToLine({}, 0, address);
        return;
    }
    m_debugger.DebugRunToLine(module, line);
}

void TEditorDebugLink::RunCommand(TEditorDebugCommand command) {
    switch (command) {
    case TEditorDebugCommand::Run:
        m_debugger.DebugRun();
        break;
    case TEditorDebugCommand::Stop:
        m_debugger.DebugStop();
        break;
    case TEditorDebugCommand::Reset:
        (void)m_debugger.DebugReset();
        break;
    case TEditorDebugCommand::StepInto:
        // The flag tells the two kinds of step apart: true for the plain commands, false for the
        // Asm ones.
        m_debugger.DebugStepInto(true);
        break;
    case TEditorDebugCommand::StepOver:
        m_debugger.DebugStepOver(true);
        break;
    case TEditorDebugCommand::StepIntoAsm:
        m_debugger.DebugStepInto(false);
        break;
    case TEditorDebugCommand::StepOverAsm:
        m_debugger.DebugStepOver(false);
        break;
    }
}

void TEditorDebugLink::WatchExpression(std::string_view expression, bool evaluate) {
    if (evaluate) {
        m_debugger.EvaluateModify(expression);
    } else if (m_addWatch) {
        m_addWatch(expression);
    }
}

std::vector<std::string> TEditorDebugLink::CodeAreaLines() {
    std::vector<std::string> lines;
    for (const TMemoryDef& area : m_debugger.Session().GetUsedMemoryMap()) {
        if ((area.Kind & CodeAreaFlag) == 0) {
            continue;
        }
        // The columns are fixed by ReadCodeRange, which needs eight digits at index 11 and at
        // index 23. The end is exclusive: Start 0x1000 and Size 0x200 must give " code from
        // 00001000 to 00001200".
        std::string line = " code from " + LongToHex(static_cast<std::uint32_t>(area.Start)) +
                           " to " + LongToHex(static_cast<std::uint32_t>(area.Start + area.Size));
        // The section text comes after the columns that are parsed, so it can have any length.
        if (!area.Sections.empty()) {
            line += ", section " + area.Sections;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The display is fetched at each call, here and in the two methods below, not held by the link.
void TEditorDebugLink::RefreshDebugViews() {
    EditorDebugDisplay().EditorDebugStateChanged();
}

void TEditorDebugLink::BreakpointsChanged() {
    EditorDebugDisplay().RepaintEditorGutter();
}

void TEditorDebugLink::ClearExecutionMark() {
    EditorDebugDisplay().ClearEditorExecPoint();
}

} // namespace ds
