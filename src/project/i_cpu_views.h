#pragma once
// What the project and bean model use of the CPU window, the resource views, the peripheral
// inspector and the "New peripheral name" dialog, which live above them. The views register
// their implementation at start-up; until then (and in tests) a null stand-in answers.

#include <string>
#include <string_view>

namespace ds {

struct TKS_Sts;

class ICpuViews {
public:
    virtual ~ICpuViews();

    // The target CPU window.
    virtual void ClearStatusBar() = 0;
    virtual void ClearUsage(bool flag) = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Refresh of the resource meter, the CPU structure view, the memory map and the peripheral
    // inspector.
    virtual void UpdateMeters() = 0;
    virtual void RefreshStructure() = 0;
    virtual void UpdateMemoryMap() = 0;
    virtual void RefreshPrphInspector() = 0;
    // A device of the features may take another name (its kind can be renamed, it is unlocked).
    [[nodiscard]] virtual bool CanRenamePeripheral(std::string_view features,
                                                   const TKS_Sts& status) const = 0;
    // The "New peripheral name" dialog; the modal result (1 = OK). On OK newName, hint and
    // renameInBeans hold what the user entered; otherwise they are left as they were.
    virtual int ExecuteNewResNameDlg(std::string& newName, std::string_view defaultName,
                                     std::string& hint, bool& renameInBeans) = 0;
    // The peripheral inspector shows registers: a bean's second test run then defines
    // "KS_GENERATING".
    [[nodiscard]] virtual bool PrphInspectorRegisterMode() const = 0;
};

// No views: nothing is shown, no device may be renamed, the dialog is cancelled.
class TNullCpuViews final : public ICpuViews {
public:
    void ClearStatusBar() override {}
    void ClearUsage(bool) override {}
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void UpdateMeters() override {}
    void RefreshStructure() override {}
    void UpdateMemoryMap() override {}
    void RefreshPrphInspector() override {}
    [[nodiscard]] bool CanRenamePeripheral(std::string_view, const TKS_Sts&) const override {
        return false;
    }
    int ExecuteNewResNameDlg(std::string&, std::string_view, std::string&, bool&) override {
        return 2;
    }
    [[nodiscard]] bool PrphInspectorRegisterMode() const override { return false; }
};

// The registered views, or the null stand-in.
[[nodiscard]] ICpuViews& CpuViews();
// Registers the views (nullptr restores the stand-in); the caller keeps ownership.
void SetCpuViews(ICpuViews* views);

} // namespace ds
