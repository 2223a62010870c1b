#pragma once
// One debugging run of the current project at a time: starting it in five steps against the
// library the CPU bean's description names, its state machine driven by the library's status,
// stepping in 100 ms slices continued from the idle step, stopping, resetting and ending it,
// and the target reads the debugger windows use. Owned by the start-up for the program's life.

#include "cpu/memory_def.h"
#include "debugger/breakpoints.h"
#include "debugger/debugger_library.h"
#include "debugger/i_debug_run_state.h"
#include "debugger/i_debug_session_host.h"
#include "debugger/i_target_memory.h"
#include "debugger/interrupt_vectors.h"
#include "project/i_debugger.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IClock;
class IDebugSessionHost;

class TDebugSession final : public IDebuggerCallbacks,
                            public ITargetMemory,
                            public IBreakpointTarget,
                            public IDebugRunState,
                            public IVectorTarget {
public:
    static constexpr std::int64_t StepSliceMs = 100;

    // Both must outlive the session.
    TDebugSession(IDebugSessionHost& host, IClock& clock);
    ~TDebugSession() override;
    TDebugSession(const TDebugSession&) = delete;
    TDebugSession& operator=(const TDebugSession&) = delete;

    // Tracing while a step is in progress, else the stored state.
    [[nodiscard]] int GetDebugState() const noexcept;
    [[nodiscard]] bool IsDebuggerInitialized() const override { return m_state >= DebugStateReset; }
    // Loaded or stopped: memory and registers can be read.
    [[nodiscard]] bool IsTargetHalted() const override {
        return m_state == DebugStateLoaded || m_state == DebugStateStopped;
    }
    // Running or stepping.
    [[nodiscard]] bool IsTargetRunning() const override {
        return GetDebugState() >= DebugStateRunning;
    }
    [[nodiscard]] std::string GetDebuggerIdentification() const;

    int StartDebug();
    int DoneDebug();
    // Each with its own progress window when asked (the start shows its steps instead); the
    // download's window has no Cancel button, the verification's has.
    int DownloadCode(bool showProgress);
    int VerifyCode(bool showProgress, bool reportSuccess);
    // Downloads, then verifies, each with its progress window; the first failure's result.
    int DownloadAndVerify();
    int DebugRun();
    // Runs until the code of module's line (a module of the run; empty: address is taken as
    // it is).
    int DebugRunToLine(std::string_view module, std::uint32_t line, std::uint32_t address);
    int DebugStep(bool into, bool sourceLevel);
    int DebugStop();
    int DebugReset();
    // The idle step: continues a step whose slice expired, else lets the library idle.
    void DebuggerIdle();
    void UpdateDebugStatus();

    [[nodiscard]] std::optional<std::uint32_t> GetRegisterValue(std::string_view name);
    // One memory area per used-memory block of the library; empty without a run. Throws
    // "Error in Used Memory Contents" for an unknown block kind.
    [[nodiscard]] std::vector<TMemoryDef> GetUsedMemoryMap() const;

    bool ReadTargetMemory(std::uint32_t address, std::uint8_t* destination,
                          std::uint32_t count) override;
    bool WriteTargetMemory(std::uint32_t address, const std::uint8_t* source,
                           std::uint32_t count) override;

    void DebugStatusChanged(std::uint16_t code) override;
    [[nodiscard]] std::optional<std::string> DebuggerProperty(std::string_view symbol) override;
    [[nodiscard]] bool ProgressStep(int position) override { return m_host.StepProgress(position); }

    // Breakpoints of the present run, set only while the target is halted (else false).
    bool AddAddressBreakpoint(std::uint32_t address);
    bool RemoveAddressBreakpoint(std::uint32_t address);
    bool SetBusBreak(std::uint32_t address, bool onRead, bool onWrite);
    // True also when there is nothing to clear.
    bool ClearAllBusBreaks();

    // The execution point: the module (empty when not in the run's list), line, program
    // counter and whether it starts the line's code; false unless LOADED or STOPPED.
    bool GetExecutionPoint(std::string& module, std::uint32_t& line, std::uint32_t& pc,
                           bool& lineFound) const;

    // The line breakpoints, resolved by each run.
    [[nodiscard]] TBreakpoints& Breakpoints() noexcept { return m_breakpoints; }
    // The run's source modules as absolute paths, in module-number order.
    [[nodiscard]] const std::vector<std::string>& Modules() const noexcept { return m_modules; }
    // The library of the present run; null without one.
    [[nodiscard]] const TDebuggerLibrary* Library() const noexcept { return m_library.get(); }

    // The interrupt vectors of the run; each fails without one.
    int ReadInterruptVector(std::uint32_t index, std::uint32_t& address) override;
    [[nodiscard]] std::string SymbolAtAddress(std::uint32_t address) override;
    [[nodiscard]] std::optional<TSourcePlace> SourceOfAddress(std::uint32_t address) override;

    std::uint32_t AddressOfLine(std::string_view module, std::uint32_t line) override;
    int SetBreak(std::uint32_t address) override;
    int ClearBreak(std::uint32_t address) override;
    int ClearAllBreaks() override;
    void ShowBreakError(std::string_view message) override;
    void BreakpointsChanged() override;

    // Where the debugger property values come from (the CPU bean of the run).
    void SetPropertySource(std::function<std::optional<std::string>(std::string_view)> source);

private:
    int StartSteps(const TDebugTarget& target);
    int LoadObjectInfo(const TDebugTarget& target);
    // Failed when the user cancelled, DebuggerFailed when the library refused.
    int InitDebugger(const TDebugTarget& target);
    // A start cancelled once the object information was loaded leaves nothing of the run
    // behind: the library's object information and disassembler are released, state None.
    int CancelStart();
    void SetDebugState(TDebugState state);
    void SetExecutionAddress(std::uint32_t pc);
    // In RESET the code is downloaded and verified first; Done when the target is then halted.
    int PrepareRun();
    int RunFrom(std::uint32_t address, bool showDisassembly);
    [[nodiscard]] bool IsExecPointKnown() const;
    void ShowExecutionPoint();
    int SingleStepLoop(bool into, bool sourceLevel);
    // Ends the step in progress. Only the caption changes here: the refresh that follows the
    // end of a step reads the views once, or RefreshViewsAfterStep does where none follows.
    void StopTracing();
    // The views of a step that ended without a refresh after it are read now.
    void RefreshViewsAfterStep();
    // The library reports the target running (a step over a call between its slices).
    [[nodiscard]] bool LibraryRunning() const;
    // Stops the running target: state STOPPED, or the error "Error during stop.".
    int StopTarget();
    void Error(std::string_view message);
    void Refresh();

    IDebugSessionHost& m_host;
    IClock& m_clock;
    std::unique_ptr<TDebuggerLibrary> m_library;
    std::function<std::optional<std::string>(std::string_view)> m_properties;
    TBreakpoints m_breakpoints{*this};
    std::vector<std::string> m_modules;
    TDebugState m_state = DebugStateNone;
    std::uint32_t m_pc = 0;
    std::uint16_t m_module = 0xFFFF;
    std::uint16_t m_line = 0;
    bool m_lineFound = false;
    bool m_registersCached = false;
    int m_updateCounter = 0;
    bool m_stepping = false;
    bool m_stepLoopActive = false;
    bool m_sliceExpired = false;
    bool m_stepInto = false;
    bool m_sourceStep = false;
    // A step ended and the views have not been read since.
    bool m_stepViewsStale = false;
    // Set by the run and step commands: the execution point shows as disassembly.
    bool m_showDisassembly = false;
    // Only during the refresh that ends a start.
    bool m_startRefresh = false;
    // During a user reset without the option to show the source line.
    bool m_resetDisplay = false;
};

} // namespace ds
