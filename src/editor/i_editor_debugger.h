#pragma once
// The debugger as the source editor reaches it: the run's state, its modules and line table,
// the breakpoints, the execution point, running to a line and the Debug commands, and the
// model of the disassembly view. The debugger registers its implementation while it lives;
// until then the null one stands in (no debugger selected).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

struct TEditorExecPoint {
    std::string Module; // the run's module name; empty when the point lies in none
    int Line = 0;
    std::uint32_t Address = 0;
    bool HasLine = false; // the address starts the line's code
};

enum class TEditorDebugCommand {
    Run,
    Stop,
    Reset,
    StepInto,
    StepOver,
    StepIntoAsm,
    StepOverAsm,
};

// The disassembly view of an editor window (rows counted from the view's top row).
class IEditorDisasm {
public:
    virtual ~IEditorDisasm();
    virtual void SetModule(std::string_view module, const std::vector<std::string>& lines,
                           bool listing) = 0;
    virtual void DebugStatusChanged() = 0;
    // Bit 0 an instruction row, bit 1 a breakpoint at its address.
    [[nodiscard]] virtual int GutterMarks(int relRow) = 0;
    // The row's address (a source row: its line's start); 0 for none.
    [[nodiscard]] virtual std::uint32_t AddrOfRelRow(int relRow) = 0;
    [[nodiscard]] virtual int CursorRelRow() const = 0;
    [[nodiscard]] virtual int TopRow() const = 0;
    [[nodiscard]] virtual int CursorRow() const = 0;
    virtual void RestorePosition(int topLine, int cursorRow) = 0;
    virtual void SetExecLine(int line) = 0;
    // Marks the address as the execution point; go: the cursor moves there.
    virtual void ShowExecAddr(std::uint32_t address, bool go) = 0;
    // Counts further rows; true while work remains.
    virtual bool Idle() = 0;
    virtual void Repaint() = 0;
    // Op-codes from the target rather than from the object file.
    virtual void SetOpcodesFromTarget(bool fromTarget) = 0;
    // A left click in the view's gutter at a row from the top.
    virtual void SetGutterClick(std::function<void(int relRow)> click) = 0;
};

class IEditorDebugger {
public:
    virtual ~IEditorDebugger();
    // The target CPU bean names a debugger.
    [[nodiscard]] virtual bool DebuggerSelected() const = 0;
    [[nodiscard]] virtual bool IsDebuggerInitialized() const = 0;
    [[nodiscard]] virtual bool IsTargetRunning() const = 0;
    [[nodiscard]] virtual bool IsTargetHalted() const = 0;
    // The file's position in the run's module list; -1 when not a module of the run.
    [[nodiscard]] virtual int ModuleIndex(std::string_view file) const = 0;
    [[nodiscard]] virtual std::uint32_t AddrFromLine(int module, int line) = 0;
    // The run's module name and line of an address; false when it has none.
    [[nodiscard]] virtual bool SourceOfAddress(std::uint32_t address, std::string& module,
                                               int& line) = 0;
    // The breakpoint on the file's line (1-based): 0 none, 1 set in the target, 2 not set.
    [[nodiscard]] virtual int BreakpointOnLine(std::string_view file, int line) const = 0;
    virtual void ToggleLineBreakpoint(std::string_view file, int line) = 0;
    virtual void ToggleAddressBreakpoint(std::uint32_t address) = 0;
    [[nodiscard]] virtual std::optional<TEditorExecPoint> ExecutionPoint() = 0;
    // Runs until the code of the module's line (address: the disassembly's cursor, else 0).
    virtual void RunToLine(std::string_view module, int line, std::uint32_t address) = 0;
    virtual void RunCommand(TEditorDebugCommand command) = 0;
    virtual void WatchExpression(std::string_view expression, bool evaluate) = 0;
    // The code areas of the run as code-range lines (the whole-program disassembly).
    [[nodiscard]] virtual std::vector<std::string> CodeAreaLines() = 0;
};

class TNoEditorDebugger final : public IEditorDebugger {
public:
    [[nodiscard]] bool DebuggerSelected() const override { return false; }
    [[nodiscard]] bool IsDebuggerInitialized() const override { return false; }
    [[nodiscard]] bool IsTargetRunning() const override { return false; }
    [[nodiscard]] bool IsTargetHalted() const override { return false; }
    [[nodiscard]] int ModuleIndex(std::string_view) const override { return -1; }
    [[nodiscard]] std::uint32_t AddrFromLine(int, int) override { return 0; }
    [[nodiscard]] bool SourceOfAddress(std::uint32_t, std::string&, int&) override { return false; }
    [[nodiscard]] int BreakpointOnLine(std::string_view, int) const override { return 0; }
    void ToggleLineBreakpoint(std::string_view, int) override {}
    void ToggleAddressBreakpoint(std::uint32_t) override {}
    [[nodiscard]] std::optional<TEditorExecPoint> ExecutionPoint() override { return std::nullopt; }
    void RunToLine(std::string_view, int, std::uint32_t) override {}
    void RunCommand(TEditorDebugCommand) override {}
    void WatchExpression(std::string_view, bool) override {}
    [[nodiscard]] std::vector<std::string> CodeAreaLines() override { return {}; }
};

// The registered debugger, or the null one.
[[nodiscard]] IEditorDebugger& EditorDebugger();
// nullptr puts the null one back; the caller keeps it alive while registered.
void SetEditorDebugger(IEditorDebugger* debugger);

// The editor's debug display as the debugger calls it: after each change of the run's state,
// when breakpoints changed, when the target runs, and the disassembly's background step.
class IEditorDebugDisplay {
public:
    virtual ~IEditorDebugDisplay();
    virtual void EditorDebugStateChanged() = 0;
    virtual void RepaintEditorGutter() = 0;
    virtual void ClearEditorExecPoint() = 0;
    // True while the disassembly has rows left to count.
    virtual bool EditorDisassemblyIdle() = 0;
};

class TNoEditorDebugDisplay final : public IEditorDebugDisplay {
public:
    void EditorDebugStateChanged() override {}
    void RepaintEditorGutter() override {}
    void ClearEditorExecPoint() override {}
    bool EditorDisassemblyIdle() override { return false; }
};

[[nodiscard]] IEditorDebugDisplay& EditorDebugDisplay();
void SetEditorDebugDisplay(IEditorDebugDisplay* display);

} // namespace ds
