#pragma once
// The program's debugger: the debug session of the current project behind the interface the
// Debug menu, the CPU bean and the "end debugging" question call, with the program around it
// (the current project's CPU bean, the message box, the progress window "Debugger
// Initialization", the busy state, the caption, the editor and the Breakpoints window). The
// start-up registers it for the program's life.

#include "debugger/debug_evaluator.h"
#include "debugger/debug_session.h"
#include "debugger/i_breaks_window.h"
#include "debugger/i_browse_window.h"
#include "debugger/i_debug_evaluator.h"
#include "debugger/i_debug_session_host.h"
#include "debugger/i_dump_window.h"
#include "debugger/i_int_vect_window.h"
#include "debugger/i_registers_window.h"
#include "debugger/i_watch_window.h"
#include "debugger/target_memory_cache.h"

#include "project/i_debugger.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ds {

class IClock;
class TProjectStd;

class TProgramDebugger final : public IDebugger, public IDebugSessionHost, public IBusBreaks {
public:
    // The current project (null without one) and the desktop's options, asked at each use.
    TProgramDebugger(IClock& clock, std::function<TProjectStd*()> currentProject,
                     std::function<TDebugOptions()> options);
    ~TProgramDebugger() override;
    TProgramDebugger(const TProgramDebugger&) = delete;
    TProgramDebugger& operator=(const TProgramDebugger&) = delete;

    [[nodiscard]] TDebugSession& Session() noexcept { return m_session; }
    // The Breakpoints window (nullptr: the null one, which never opens); the caller keeps it.
    void SetBreaksWindow(IBreaksWindow* window);
    // The Memory Dump window (nullptr: the null one); the caller keeps it.
    void SetDumpWindow(IDumpWindow* window);
    // The Interrupt Vector Table window (nullptr: the null one); the caller keeps it.
    void SetIntVectWindow(IIntVectWindow* window);
    // The Watch List window (nullptr: the null one); the caller keeps it.
    void SetWatchWindow(IWatchWindow* window);
    // The Browser window (nullptr: the null one); the caller keeps it.
    void SetBrowseWindow(IBrowseWindow* window);
    // The CPU Registers window (nullptr: the null one); the caller keeps it.
    void SetRegistersWindow(IRegistersWindow* window);
    // Brings the open debugger windows, without the focus, back over the editor that has just
    // shown the execution point, so a step keeps the Watch List and the others in sight.
    std::function<void()> raiseOpenViews;
    // The expressions of watches, Evaluate/Modify and the dump over the present run.
    [[nodiscard]] IDebugEvaluator& Evaluator() noexcept { return m_evaluator; }

    // IBusBreaks
    void ClearAllBusBreaks() override { (void)m_session.ClearAllBusBreaks(); }
    [[nodiscard]] std::uint32_t GetSymbolScope() override;
    void SetSymbolScope(std::uint32_t address) override;
    bool SetBusBreak(std::uint32_t address, bool onRead, bool onWrite) override {
        return m_session.SetBusBreak(address, onRead, onWrite);
    }
    void ShowBusBreakError(std::string_view text) override {
        ShowDebugMessage(TDebugMessageKind::Error, text);
    }

    // IDebugger
    [[nodiscard]] int GetDebugState() const override { return m_session.GetDebugState(); }
    [[nodiscard]] bool IsDebuggerSelected() const override;
    [[nodiscard]] std::string GetDebuggerIdentification() const override {
        return m_session.GetDebuggerIdentification();
    }
    int StartDebug() override;
    int DoneDebug() override { return m_session.DoneDebug(); }
    void DebugRun() override;
    void DebugRunToLine(std::string_view module, int line) override;
    void DebugStepInto(bool sourceLevel) override;
    void DebugStepOver(bool sourceLevel) override;
    void DebugStop() override { (void)m_session.DebugStop(); }
    int DebugReset() override;
    int DownloadAndVerify() override;
    void VerifyCodeWithReport() override;
    void EvaluateModify(std::string_view expression) override;
    void DebuggerIdle() override { m_session.DebuggerIdle(); }
    void RefreshDebugViews() override;
    void DeleteAllWatches() override;
    void ClearAllBreakpoints() override { (void)m_session.Breakpoints().ClearAllBreakpoints(); }
    void ShowWatchWindow() override;
    void AddWatchDialog() override;
    void ShowBreaksWindow() override { m_window->ShowBreaksWindow(); }
    void ShowDumpWindow() override;
    void ShowIntVectWindow() override;
    void ShowRegistersWindow() override;
    void ShowBrowseWindow() override;

    // IDebugSessionHost
    [[nodiscard]] std::optional<TDebugTarget> CurrentTarget() override;
    void ShowDebugMessage(TDebugMessageKind kind, std::string_view text) override;
    [[nodiscard]] bool ShowStartStep(std::string_view text) override;
    void CloseCpuBrowsers() override;
    void CloseStartProgress() override;
    void ShowTransferProgress(std::string_view caption, std::string_view text,
                              bool canCancel) override;
    void CloseTransferProgress() override;
    [[nodiscard]] bool StepProgress(int position) override;
    void BreakpointsChanged() override;
    void RefreshCaption() override;
    void RefreshMemoryMap() override;
    void ShowExecutionPoint(std::string_view module, int line, bool disassembly) override;
    void ClearExecutionMark() override;
    [[nodiscard]] TDebugOptions Options() override { return m_options(); }
    [[nodiscard]] std::string InstallRoot() override;
    [[nodiscard]] std::string LibraryFolder() override;

private:
    // A command on a target without a run starts one first; false when that failed.
    bool EnsureStarted();
    [[nodiscard]] std::optional<std::string> CpuDebuggerProperty(std::string_view symbol) const;

    std::function<TProjectStd*()> m_currentProject;
    std::function<TDebugOptions()> m_options;
    TNullBreaksWindow m_nullWindow;
    IBreaksWindow* m_window = &m_nullWindow;
    TNullDumpWindow m_nullDump;
    IDumpWindow* m_dump = &m_nullDump;
    TNullIntVectWindow m_nullIntVect;
    IIntVectWindow* m_intVect = &m_nullIntVect;
    TNullWatchWindow m_nullWatch;
    IWatchWindow* m_watch = &m_nullWatch;
    TNullBrowseWindow m_nullBrowse;
    IBrowseWindow* m_browse = &m_nullBrowse;
    TNullRegistersWindow m_nullRegisters;
    IRegistersWindow* m_registers = &m_nullRegisters;
    // They reach the session only once it is made (it is made last and goes first).
    TLibrarySymbols m_symbols;
    TTargetMemoryCache m_cache;
    TDebugEvaluator m_evaluator;
    bool m_progressShown = false;
    // Last so that it goes first: its end may still refresh the views above.
    TDebugSession m_session;
};

} // namespace ds
