#pragma once
// What the debugger asks of the CPU Registers window: to open it and to follow the debugging run
// at each view refresh. The program's window implements it; headless runs and tests use the null
// window, which never opens.

namespace ds {

class IRegistersWindow {
public:
    virtual ~IRegistersWindow();
    // Opens the window (at its kept place, the registers read from the run) or brings it to the
    // front.
    virtual void ShowRegistersWindow() = 0;
    // The run's state changed: an open window re-reads the registers (editable only while the
    // target is halted) or closes with the run's end; a closed one comes back with a new run
    // when it was open at the end of the last.
    virtual void SyncRegistersWindow(bool sessionActive) = 0;
};

class TNullRegistersWindow final : public IRegistersWindow {
public:
    void ShowRegistersWindow() override {}
    void SyncRegistersWindow(bool) override {}
};

} // namespace ds
