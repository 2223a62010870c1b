#pragma once
// What the project and bean model use of the CPU window, the resource views, the peripheral
// inspector and the "New peripheral name" dialog, which live above them. The views register
// their implementation at start-up; until then (and in tests) a null stand-in answers.

#include <string>
#include <string_view>

namespace ds {

class TComp;
struct TKS_Sts;

class ICpuViews {
public:
    virtual ~ICpuViews();

    // The target CPU window.
    virtual void ClearStatusBar() = 0;
    virtual void ClearUsage(bool flag) = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // The window exists and is shown: the project's refresh marks the resources in it.
    [[nodiscard]] virtual bool CpuPanelShown() const = 0;
    // The peripheral buttons of the package views, each marked with its owner's state.
    virtual void FillUsage() = 0;
    // kind 0 a used resource, 1 an input pin, 2 an output pin, 3 highlighted; state is the
    // owner's icon (0 free).
    virtual void MarkResource(std::string_view name, int state, int kind) = 0;
    // Pins and buttons lose their highlight (kind 3 of MarkResource).
    virtual void ClearHighlights() = 0;
    // The pins and buttons show database names instead of the user's.
    [[nodiscard]] virtual bool ShowsDefaultNames() const = 0;
    // The package of the project's target CPU with its pin names, the caption ("Target CPU" or
    // "CPU preview" with the CPU's name), then the zoom levels and the view buttons.
    virtual void ShowPackage(std::string_view caption) = 0;
    // No target CPU: nothing drawn and the plain caption.
    virtual void ClearView(std::string_view caption) = 0;
    // The producer's logo or the configured background picture.
    virtual void ApplyBackground() = 0;
    // The View menu's and the project panel's show commands.
    virtual void ShowTargetCpu() = 0;
    // The Target CPU window in a package view: the package when it shows the block diagram.
    virtual void ShowTargetCpuPackage() = 0;
    // The Target CPU window in its MCU block diagram view.
    virtual void ShowTargetCpuBlockDiagram() = 0;
    // The Target CPU window can show a block diagram for the CPU of that type.
    [[nodiscard]] virtual bool TargetCpuHasBlockDiagram(std::string_view cpuType) const = 0;
    // A device of these features (the text of the feature bit set) has a structure window.
    [[nodiscard]] virtual bool HasPeripheralStructure(std::string_view features) const = 0;
    // The structure window of the target CPU's device at the mouse pointer.
    virtual void ShowPeripheralStructure(std::string_view device) = 0;
    virtual void ShowResourceMeter() = 0;
    // The memory map, the structure of a CPU bean (the project's target CPU when none is
    // given) and the two CPU database browsers.
    virtual void ShowMemoryMap() = 0;
    // The Memory Map window exists (open, shown or not).
    [[nodiscard]] virtual bool MemoryMapExists() const = 0;
    virtual void ShowCpuStructure(TComp* cpu) = 0;
    virtual void ShowCpuTypesOverview() = 0;
    virtual void ShowCpuParametersOverview() = 0;
    // Closes the two CPU database browsers when they are open (a debug session starts).
    virtual void CloseCpuBrowsers() = 0;
    // The peripheral names editor for the CPU bean; the modal result (1 = OK).
    virtual int RunPeripheralNamesDialog(TComp& cpu) = 0;
    // Refresh of the resource meter, the CPU structure view, the memory map and the peripheral
    // inspector.
    virtual void UpdateMeters() = 0;
    virtual void RefreshStructure() = 0;
    virtual void UpdateMemoryMap() = 0;
    virtual void RefreshPrphInspector() = 0;
    // After the project's beans were checked: the peripheral inspector computes the values the
    // checked beans write (in its initialization mode) or refreshes its usage.
    virtual void RefreshPrphInspectorAfterCheck() = 0;
    // Held while the project panel switches projects: the peripheral inspector computes no
    // values until the last hold ends, which asks the project for one re-check.
    virtual void LockPrphInspectorUpdate(bool on) = 0;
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
    [[nodiscard]] bool CpuPanelShown() const override { return false; }
    void FillUsage() override {}
    void MarkResource(std::string_view, int, int) override {}
    void ClearHighlights() override {}
    [[nodiscard]] bool ShowsDefaultNames() const override { return false; }
    void ShowPackage(std::string_view) override {}
    void ClearView(std::string_view) override {}
    void ApplyBackground() override {}
    void ShowTargetCpu() override {}
    void ShowTargetCpuPackage() override {}
    void ShowTargetCpuBlockDiagram() override {}
    [[nodiscard]] bool TargetCpuHasBlockDiagram(std::string_view) const override { return false; }
    [[nodiscard]] bool HasPeripheralStructure(std::string_view) const override { return false; }
    void ShowPeripheralStructure(std::string_view) override {}
    void ShowResourceMeter() override {}
    void ShowMemoryMap() override {}
    [[nodiscard]] bool MemoryMapExists() const override { return false; }
    void ShowCpuStructure(TComp*) override {}
    void ShowCpuTypesOverview() override {}
    void ShowCpuParametersOverview() override {}
    void CloseCpuBrowsers() override {}
    int RunPeripheralNamesDialog(TComp&) override { return 2; }
    void UpdateMeters() override {}
    void RefreshStructure() override {}
    void UpdateMemoryMap() override {}
    void RefreshPrphInspector() override {}
    void RefreshPrphInspectorAfterCheck() override {}
    void LockPrphInspectorUpdate(bool) override {}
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
