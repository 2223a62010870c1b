#pragma once
// What the debugger windows ask of the debug run before they read the target.

namespace ds {

class IDebugRunState {
public:
    virtual ~IDebugRunState();
    [[nodiscard]] virtual bool IsDebuggerInitialized() const = 0;
    // Initialized and not running: memory and registers can be read.
    [[nodiscard]] virtual bool IsTargetHalted() const = 0;
    [[nodiscard]] virtual bool IsTargetRunning() const = 0;
};

} // namespace ds
