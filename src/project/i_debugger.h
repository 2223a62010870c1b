#pragma once
// What the project asks of the debugger front end, which lives above it: whether the target runs
// or is halted, ending a debug session, and removing the watches and breakpoints. The debugger
// registers itself at start-up; until then the recording stand-in notes each call and answers
// as a debugger without a session would.

#include <string>
#include <vector>

namespace ds {

class IDebugger {
public:
    virtual ~IDebugger();
    [[nodiscard]] virtual bool IsTargetRunning() const = 0;
    [[nodiscard]] virtual bool IsTargetHalted() const = 0;
    // Ends debugging of the target; anything but 0 means it did not end cleanly.
    virtual int DoneDebug() = 0;
    // The watch and breakpoint windows may close with them.
    virtual void DeleteAllWatches() = 0;
    virtual void ClearAllBreakpoints() = 0;
};

class TRecordingDebugger : public IDebugger {
public:
    [[nodiscard]] bool IsTargetRunning() const override { return running; }
    [[nodiscard]] bool IsTargetHalted() const override { return halted; }
    int DoneDebug() override {
        calls.emplace_back("DoneDebug");
        return doneResult;
    }
    void DeleteAllWatches() override { calls.emplace_back("DeleteAllWatches"); }
    void ClearAllBreakpoints() override { calls.emplace_back("ClearAllBreakpoints"); }

    std::vector<std::string> calls;
    bool running = false;
    bool halted = false;
    int doneResult = 0;
};

// The registered debugger, or a recording stand-in kept for the program's life.
[[nodiscard]] IDebugger& Debugger();
// Registers one (nullptr restores the stand-in); the caller keeps ownership.
void SetDebugger(IDebugger* debugger);

} // namespace ds
