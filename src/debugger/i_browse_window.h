#pragma once
// What the debugger asks of the Browser window: to open it and to follow the debugging run at
// each view refresh. The program's window implements it; headless runs and tests use the null
// window, which never opens.

namespace ds {

class IBrowseWindow {
public:
    virtual ~IBrowseWindow();
    // Opens the window (at its kept place, its tree filled from the run) or brings it to the
    // front.
    virtual void ShowBrowseWindow() = 0;
    // The run's state changed: an open window keeps its tree during a run, its commands
    // following the run's state, and closes with its end; a closed one comes back with a new
    // run when it was open at the end of the last.
    virtual void SyncBrowseWindow(bool sessionActive) = 0;
};

class TNullBrowseWindow final : public IBrowseWindow {
public:
    void ShowBrowseWindow() override {}
    void SyncBrowseWindow(bool) override {}
};

} // namespace ds
