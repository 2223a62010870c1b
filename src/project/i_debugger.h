#pragma once
// What the model and the main window ask of the debugger front end, which lives above them: its
// state, the debug commands of the Debug menu, ending a debug session, and its windows. The
// debugger registers itself at start-up; until then the recording stand-in notes each call and
// answers as a debugger without a session would.

#include <string>
#include <string_view>
#include <vector>

namespace ds {

// The debugger's states, with the numbers GetDebugState answers and the caption's texts are
// indexed by; below Reset no debugger is active. Unscoped, as GetDebugState keeps its int and
// callers compare that int with these names.
enum TDebugState : int {
    // No run.
    DebugStateNone = 0,
    // The object information is loaded, the debugger not yet initialized.
    DebugStateObjectInfo = 1,
    DebugStateReset = 2,
    DebugStateLoaded = 3,
    DebugStateStopped = 4,
    DebugStateRunning = 5,
    // While a step runs.
    DebugStateTracing = 6,
};

// Results of the commands.
namespace DebugResult {
inline constexpr int Done = 0;
inline constexpr int NoDebugger = 1;
inline constexpr int NotNow = 2;
inline constexpr int Failed = 3;
inline constexpr int ObjectInfoFailed = 5;
inline constexpr int DebuggerFailed = 6;
} // namespace DebugResult

class IDebugger {
public:
    virtual ~IDebugger();
    [[nodiscard]] virtual int GetDebugState() const = 0;
    // The CPU bean names a debugger.
    [[nodiscard]] virtual bool IsDebuggerSelected() const = 0;
    // The debugger library's identification, "not initialized" without one.
    [[nodiscard]] virtual std::string GetDebuggerIdentification() const = 0;

    // The state's tests, as every debugger answers them.
    [[nodiscard]] bool IsDebuggerInitialized() const { return GetDebugState() >= DebugStateReset; }
    [[nodiscard]] bool IsTracing() const { return GetDebugState() == DebugStateTracing; }
    [[nodiscard]] bool IsTargetRunning() const { return GetDebugState() == DebugStateRunning; }
    [[nodiscard]] bool IsTargetHalted() const {
        const int state = GetDebugState();
        return state == DebugStateLoaded || state == DebugStateStopped;
    }
    [[nodiscard]] bool IsTargetNotRunning() const {
        const int state = GetDebugState();
        return state >= DebugStateReset && state <= DebugStateStopped;
    }
    [[nodiscard]] static bool IsDebugSupported() { return true; }

    // Starts debugging (checks the generation, may offer a rebuild, loads the code and the debug
    // information); 0 on success.
    virtual int StartDebug() = 0;
    // Ends debugging of the target; 0 on success or when no debugging runs.
    virtual int DoneDebug() = 0;
    // The commands; those with a result give 0 on success.
    virtual void DebugRun() = 0;
    // Runs until the code of a source module's line (the editor's Run to Cursor).
    virtual void DebugRunToLine(std::string_view module, int line) = 0;
    virtual void DebugStepInto(bool sourceLevel) = 0;
    virtual void DebugStepOver(bool sourceLevel) = 0;
    virtual void DebugStop() = 0;
    virtual int DebugReset() = 0;
    virtual int DownloadAndVerify() = 0;
    virtual void VerifyCodeWithReport() = 0;
    // The Evaluate/Modify dialog; an empty expression asks for one.
    virtual void EvaluateModify(std::string_view expression) = 0;
    // The idle tick and the refresh of the views that show the target.
    virtual void DebuggerIdle() = 0;
    virtual void RefreshDebugViews() = 0;

    // The watch and breakpoint windows may close with them.
    virtual void DeleteAllWatches() = 0;
    virtual void ClearAllBreakpoints() = 0;

    // The debugger's windows, made (at their remembered places) when missing and shown; a new
    // watch asked for in the watch properties dialog.
    virtual void ShowWatchWindow() = 0;
    virtual void AddWatchDialog() = 0;
    virtual void ShowBreaksWindow() = 0;
    virtual void ShowDumpWindow() = 0;
    virtual void ShowIntVectWindow() = 0;
    virtual void ShowRegistersWindow() = 0;
    virtual void ShowBrowseWindow() = 0;
};

class TRecordingDebugger : public IDebugger {
public:
    [[nodiscard]] int GetDebugState() const override { return state; }
    [[nodiscard]] bool IsDebuggerSelected() const override { return selected; }
    [[nodiscard]] std::string GetDebuggerIdentification() const override {
        return "not initialized";
    }
    int StartDebug() override { return Note("StartDebug", startResult); }
    int DoneDebug() override { return Note("DoneDebug", doneResult); }
    void DebugRun() override { Note("DebugRun"); }
    void DebugRunToLine(std::string_view module, int line) override {
        Note("DebugRunToLine " + std::string(module) + ":" + std::to_string(line));
    }
    void DebugStepInto(bool sourceLevel) override {
        Note(sourceLevel ? "DebugStepInto source" : "DebugStepInto instruction");
    }
    void DebugStepOver(bool sourceLevel) override {
        Note(sourceLevel ? "DebugStepOver source" : "DebugStepOver instruction");
    }
    void DebugStop() override { Note("DebugStop"); }
    int DebugReset() override { return Note("DebugReset", resetResult); }
    int DownloadAndVerify() override { return Note("DownloadAndVerify", downloadResult); }
    void VerifyCodeWithReport() override { Note("VerifyCodeWithReport"); }
    void EvaluateModify(std::string_view expression) override {
        Note("EvaluateModify " + std::string(expression));
    }
    void DebuggerIdle() override { Note("DebuggerIdle"); }
    void RefreshDebugViews() override { Note("RefreshDebugViews"); }
    void DeleteAllWatches() override { Note("DeleteAllWatches"); }
    void ClearAllBreakpoints() override { Note("ClearAllBreakpoints"); }
    void ShowWatchWindow() override { Note("ShowWatchWindow"); }
    void AddWatchDialog() override { Note("AddWatchDialog"); }
    void ShowBreaksWindow() override { Note("ShowBreaksWindow"); }
    void ShowDumpWindow() override { Note("ShowDumpWindow"); }
    void ShowIntVectWindow() override { Note("ShowIntVectWindow"); }
    void ShowRegistersWindow() override { Note("ShowRegistersWindow"); }
    void ShowBrowseWindow() override { Note("ShowBrowseWindow"); }

    std::vector<std::string> calls;
    int state = 0;
    bool selected = false;
    // Without a debugger nothing starts; ending one that never ran succeeds.
    int startResult = 1;
    int doneResult = 0;
    int resetResult = 1;
    int downloadResult = 1;

private:
    int Note(std::string call, int result = 0) {
        calls.push_back(std::move(call));
        return result;
    }
};

// The registered debugger, or a recording stand-in kept for the program's life.
[[nodiscard]] IDebugger& Debugger();
// Registers one (nullptr restores the stand-in); the caller keeps ownership.
void SetDebugger(IDebugger* debugger);

} // namespace ds
