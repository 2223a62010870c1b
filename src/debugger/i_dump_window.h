#pragma once
// What the debugger asks of the Memory Dump window: to open it, to follow the debug session at
// each view refresh, and to move to an address. The program's window implements it; headless
// runs and tests use the null window, which never opens.

#include <cstdint>

namespace ds {

class IDumpWindow {
public:
    virtual ~IDumpWindow();
    // Opens the window (at its kept bounds) or brings it to the front.
    virtual void ShowDumpWindow() = 0;
    // The run's state changed: an open window reads anew or closes; a closed one comes back
    // with a new session when it was open at the end of the last.
    virtual void SyncDumpWindow(bool sessionActive) = 0;
    // Moves an open window's view; nothing while it is closed.
    virtual void DumpSetAddress(std::uint32_t address) = 0;
    [[nodiscard]] virtual bool IsDumpWindowOpen() const = 0;
};

class TNullDumpWindow final : public IDumpWindow {
public:
    void ShowDumpWindow() override {}
    void SyncDumpWindow(bool) override {}
    void DumpSetAddress(std::uint32_t) override {}
    [[nodiscard]] bool IsDumpWindowOpen() const override { return false; }
};

} // namespace ds
