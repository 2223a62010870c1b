#pragma once
// What the update run of the allocation lists asks of the application shell and the windows:
// the busy state, hiding and showing the windows that would react to the run, the progress
// window, the rename question's option and the project tree. The shell registers its
// implementation; headless runs and tests use the null stand-in or a recording one.

#include <string_view>

namespace ds {

class IUpdateRunShell {
public:
    virtual ~IUpdateRunShell();
    // The Installed Beans Overview is open: the run is refused.
    [[nodiscard]] virtual bool OverviewOpen() const = 0;
    virtual void Beep() = 0;
    virtual void BeginBusy(std::string_view caption) = 0;
    virtual void EndBusy() = 0;
    // Hides the target CPU window, the source editor and the bean inspector (which remembers its
    // component and is emptied); ShowWindows brings them back as they were.
    virtual void HideWindows() = 0;
    virtual void ShowWindows() = 0;
    virtual void ShowProgress(std::string_view caption, std::string_view label, int maximum,
                              int stages) = 0;
    virtual void SetProgressMax(int maximum) = 0;
    virtual void ProgressStep(int position) = 0;
    virtual void SetProgressStage(int stage) = 0;
    virtual void CloseProgress() = 0;
    // Sets the option that asks before peripherals are renamed; answers its previous value.
    virtual bool SetAskBeforeRenaming(bool ask) = 0;
    virtual void RebuildProjectTree() = 0;
};

class TNullUpdateRunShell final : public IUpdateRunShell {
public:
    [[nodiscard]] bool OverviewOpen() const override { return false; }
    void Beep() override {}
    void BeginBusy(std::string_view) override {}
    void EndBusy() override {}
    void HideWindows() override {}
    void ShowWindows() override {}
    void ShowProgress(std::string_view, std::string_view, int, int) override {}
    void SetProgressMax(int) override {}
    void ProgressStep(int) override {}
    void SetProgressStage(int) override {}
    void CloseProgress() override {}
    bool SetAskBeforeRenaming(bool) override { return false; }
    void RebuildProjectTree() override {}
};

} // namespace ds
