#pragma once
// The debugger as the source editor's debug display reaches it (IEditorDebugger) and the
// display as the debugger refreshes it (the editor's part of IDebugViews). The program's
// debugger owns one and registers it for both while it lives.

#include "debugger/i_debug_views.h"
#include "debugger/session_disasm_code.h"

#include "editor/i_editor_debugger.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TProgramDebugger;

class TEditorDebugLink final : public IEditorDebugger, public IDebugViews {
public:
    // The debugger stays the caller's; addWatch opens the watch dialog on an expression.
    TEditorDebugLink(TProgramDebugger& debugger, std::function<void(std::string_view)> addWatch);

    // The disassembly's reading of the run.
    [[nodiscard]] TSessionDisasmCode& Code() noexcept { return m_code; }

    [[nodiscard]] bool DebuggerSelected() const override;
    [[nodiscard]] bool IsDebuggerInitialized() const override;
    [[nodiscard]] bool IsTargetRunning() const override;
    [[nodiscard]] bool IsTargetHalted() const override;
    [[nodiscard]] int ModuleIndex(std::string_view file) const override;
    [[nodiscard]] std::uint32_t AddrFromLine(int module, int line) override;
    [[nodiscard]] bool SourceOfAddress(std::uint32_t address, std::string& module,
                                       int& line) override;
    [[nodiscard]] int BreakpointOnLine(std::string_view file, int line) const override;
    void ToggleLineBreakpoint(std::string_view file, int line) override;
    void ToggleAddressBreakpoint(std::uint32_t address) override;
    [[nodiscard]] std::optional<TEditorExecPoint> ExecutionPoint() override;
    void RunToLine(std::string_view module, int line, std::uint32_t address) override;
    void RunCommand(TEditorDebugCommand command) override;
    void WatchExpression(std::string_view expression, bool evaluate) override;
    [[nodiscard]] std::vector<std::string> CodeAreaLines() override;

    // IDebugViews: the editor's part.
    void RefreshDebugViews() override;
    void BreakpointsChanged() override;
    void ClearExecutionMark() override;

private:
    TProgramDebugger& m_debugger;
    std::function<void(std::string_view)> m_addWatch;
    TSessionDisasmCode m_code;
};

} // namespace ds
