#pragma once
// What the debugger asks of the Interrupt Vector Table window: to open it and to follow the
// debugging run at each view refresh. The program's window implements it; headless runs and
// tests use the null window, which never opens.

namespace ds {

class IIntVectWindow {
public:
    virtual ~IIntVectWindow();
    // Opens the window (at its kept place) or brings it to the front.
    virtual void ShowIntVectWindow() = 0;
    // The run's state changed: an open window fills anew or closes; a closed one comes back
    // with a new run when it was open at the end of the last.
    virtual void RefreshIntVectWindow(bool debuggerInitialized) = 0;
};

class TNullIntVectWindow final : public IIntVectWindow {
public:
    void ShowIntVectWindow() override {}
    void RefreshIntVectWindow(bool) override {}
};

} // namespace ds
