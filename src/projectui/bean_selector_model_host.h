#pragma once
// The bean selector's host in the program: the current project and its target CPU, the
// catalogue's scans, the CPUs' allocation lists and the shell's images, busy state and help.

#include "projectui/bean_selector_presenter.h"

#include <functional>
#include <string>

namespace ds {

class TCpu;
class TProject;
class TProjectTree;

class THelpPages;

class TBeanSelectorModelHost final : public IBeanSelectorHost {
public:
    // pages writes the quick-help pages; null: the pane shows none.
    explicit TBeanSelectorModelHost(THelpPages* pages) : m_pages(pages) {}

    [[nodiscard]] std::string TargetCpuName() const override;
    [[nodiscard]] std::string TargetCpuFamily() const override;
    [[nodiscard]] bool Frozen() const override;
    [[nodiscard]] bool TargetCpuChangePending() const override;
    [[nodiscard]] bool AutoConnectBean() const override;
    [[nodiscard]] bool PreferTemplatesToBeans() const override;
    void AddBean(std::string_view typeName, std::string_view peripheral, bool autoConnect) override;
    [[nodiscard]] int BeanImageIndex(std::string_view folder, std::string_view icon) override;
    bool RemoveUserTemplateFile(std::string_view fileName) override;
    void RescanTemplates() override;
    void ScanInstalledBeans() override;
    void BeginBusy(std::string_view caption) override;
    void EndBusy() override;
    void WarningBeep() override;
    void ShowHelpTopic(std::string_view topic) override;
    [[nodiscard]] std::string BeanHelpPage(std::string_view folder, std::string_view type,
                                           std::string_view templateName) override;
    bool ShowBeanHelp(std::string_view folder, std::string_view type,
                      std::string_view templateName) override;
    [[nodiscard]] std::string BuildQuickHelpPage(std::string_view title, std::string_view text,
                                                 std::string_view pageFile,
                                                 std::string_view extraLine) override;
    [[nodiscard]] std::int64_t NowMs() const override;
    bool ShowTargetCpuMenu(int x, int y) override;
    bool RunTargetCpuDefault() override;
    bool RunTargetCpuShortcut(std::string_view shortcut, bool run) override;
    [[nodiscard]] std::optional<std::vector<std::string>>
    DeviceTable(std::string_view cpu) const override;
    [[nodiscard]] TSelectorDeviceBeans DeviceBeans(std::string_view cpu,
                                                   std::string_view device) const override;
    [[nodiscard]] std::optional<TLines> KsslConfig(std::string_view family,
                                                   std::string_view cpu) const override;
    [[nodiscard]] std::vector<std::pair<std::string, std::vector<std::string>>>
    TimerGroups() const override;
    [[nodiscard]] std::string ResolveDeviceName(std::string_view device) const override;
    [[nodiscard]] std::string DeviceHint(std::string_view device) const override;
    [[nodiscard]] std::set<std::string> DeviceFeatures(std::string_view device) const override;
    [[nodiscard]] bool IsDeviceFree(std::string_view device) const override;
    [[nodiscard]] bool HasFreeDeviceInEachGroup(std::string_view allocation) const override;
    [[nodiscard]] bool IsDevice(std::string_view name) const override;
    // The manual search of a peripheral: enabled while the target CPU has a manual for it. The
    // usage view of a device that has a row there.
    [[nodiscard]] bool PeripheralCommandEnabled(TPrphCommand command, std::string_view device,
                                                std::string_view peripheral) const override;
    void RunPeripheralCommand(TPrphCommand command, std::string_view device,
                              std::string_view peripheral) override;
    // The menu's manual search; without it the command stays disabled.
    std::function<void(const std::string& peripheral)> searchManual;

private:
    [[nodiscard]] static TProject* Project();
    [[nodiscard]] static TCpu* TargetCpu();
    // The tree of the current project with the target CPU bean's row focused; null without
    // either.
    [[nodiscard]] static TProjectTree* TreeOnTargetCpu();

    THelpPages* m_pages;
};

} // namespace ds
