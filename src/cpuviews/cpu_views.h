#pragma once
// The CPU views as the model below sees them: the Target CPU window's presenter behind the
// project's refresh and the CPU bean's calls, the rename rule, and the show commands. It is
// registered as the model's CPU views and CPU windows for its life. The window is built when first
// shown: until then the project's calls to its drawing do nothing, as they do for a hidden window,
// and its showing refreshes it from the project.

#include "cpu/i_cpu_windows.h"
#include "project/i_cpu_views.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TCpuPanelPresenter;

// A device of these features may take a user name while the generated code is not frozen.
[[nodiscard]] bool CanRenamePeripheralFeatures(std::string_view features, bool frozen);

class TCpuViews final : public ICpuViews, public ICpuWindows {
public:
    // The presenter of the Target CPU window: null while the window is not built, unless make
    // asks for it to be built.
    using TPanelSource = std::function<TCpuPanelPresenter*(bool make)>;
    explicit TCpuViews(TPanelSource panel);
    ~TCpuViews() override;
    TCpuViews(const TCpuViews&) = delete;
    TCpuViews& operator=(const TCpuViews&) = delete;

    // The windows' own actions, set by the windows.
    // The project's refresh that a shown Target CPU window asks for, asked for while the window
    // is not built.
    std::function<void()> refreshProject;
    std::function<void()> showPanel;
    std::function<void()> showMeter;
    std::function<bool()> panelShown;
    std::function<void()> updateMeters;
    // The "New peripheral name" dialog: (new name, default name, hint, rename in beans) -> result.
    std::function<int(std::string&, std::string_view, std::string&, bool&)> newResNameDialog;
    // The peripheral inspector follows the project.
    std::function<void()> refreshPrphInspector;
    std::function<void()> refreshPrphInspectorAfterCheck;
    std::function<void(bool)> lockPrphInspectorUpdate;
    // Whether it shows registers (shown, in its initialization mode).
    std::function<bool()> prphInspectorRegisterMode;
    // The memory map, CPU structure and CPU database windows' own actions.
    std::function<void()> showMemoryMap;
    std::function<bool()> memoryMapExists;
    std::function<void()> updateMemoryMap;
    std::function<void(TComp*)> showCpuStructure;
    std::function<void(std::string_view)> showPeripheralStructure;
    std::function<void()> refreshStructure;
    std::function<void(const TCpu&)> cpuBeanDestroyed;
    std::function<void()> showCpuTypes;
    std::function<void()> showCpuParams;
    std::function<void()> closeCpuBrowsers;
    // The peripheral names editor for a CPU bean -> modal result.
    std::function<int(TComp&)> namesDialog;

    // --- ICpuViews ---
    void ClearStatusBar() override;
    void ClearUsage(bool flag) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    [[nodiscard]] bool CpuPanelShown() const override;
    void FillUsage() override;
    void MarkResource(std::string_view name, int state, int kind) override;
    void ClearHighlights() override;
    [[nodiscard]] bool ShowsDefaultNames() const override;
    void ShowPackage(std::string_view caption) override;
    void ClearView(std::string_view caption) override;
    void ApplyBackground() override;
    void ShowTargetCpu() override;
    void ShowTargetCpuPackage() override;
    void ShowTargetCpuBlockDiagram() override;
    [[nodiscard]] bool TargetCpuHasBlockDiagram(std::string_view cpuType) const override;
    [[nodiscard]] bool HasPeripheralStructure(std::string_view features) const override;
    void ShowPeripheralStructure(std::string_view device) override;
    void ShowResourceMeter() override;
    void ShowMemoryMap() override;
    [[nodiscard]] bool MemoryMapExists() const override;
    void ShowCpuStructure(TComp* cpu) override;
    void ShowCpuTypesOverview() override;
    void ShowCpuParametersOverview() override;
    void CloseCpuBrowsers() override;
    int RunPeripheralNamesDialog(TComp& cpu) override;
    void UpdateMeters() override;
    void RefreshStructure() override;
    void UpdateMemoryMap() override;
    void RefreshPrphInspector() override {
        if (refreshPrphInspector) {
            refreshPrphInspector();
        }
    }
    void RefreshPrphInspectorAfterCheck() override {
        if (refreshPrphInspectorAfterCheck) {
            refreshPrphInspectorAfterCheck();
        }
    }
    void LockPrphInspectorUpdate(bool on) override {
        if (lockPrphInspectorUpdate) {
            lockPrphInspectorUpdate(on);
        }
    }
    [[nodiscard]] bool CanRenamePeripheral(std::string_view features,
                                           const TKS_Sts& status) const override;
    int ExecuteNewResNameDlg(std::string& newName, std::string_view defaultName, std::string& hint,
                             bool& renameInBeans) override;
    [[nodiscard]] bool PrphInspectorRegisterMode() const override {
        return prphInspectorRegisterMode && prphInspectorRegisterMode();
    }

    // --- ICpuWindows ---
    void RefreshCpuPanel() override;
    void CpuBeanDestroyed(const TCpu& cpu) override;
    [[nodiscard]] std::optional<std::vector<std::string>> PackageButtonNames() const override;

private:
    [[nodiscard]] TCpuPanelPresenter* Built() const { return m_panel(false); }

    TPanelSource m_panel;
};

} // namespace ds
