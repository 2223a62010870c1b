/*
 * Declares the model side of the menu: the presenter asks through ICpuMenuModel, and the two
 * private accessors turn each question into a call on whatever project is current at that moment.
 * Apart from the project getter, the only state is the bean last added and its project, which tie
 * ConnectAddedBean to the AddBean call before it.
 */
#pragma once
// The Target CPU window's context menu answered by the current project, its CPU bean, the bean
// catalogue and the program's options; beans are added and connected by the project as the bean
// selector adds them.

#include "cpuviews/cpu_menu_presenter.h"

#include <functional>

namespace ds {

class TComp;
class TCpu;
class TProject;

class TCpuMenuModel final : public ICpuMenuModel {
public:
    // Takes a getter and not a project, so the model can outlive any single project. The getter
    // may be empty or return null; both count as no project.
    explicit TCpuMenuModel(std::function<TProject*()> project);

    [[nodiscard]] bool HasCpu() const override;
    [[nodiscard]] bool IsCpuPreview() const override;
    [[nodiscard]] bool Frozen() const override;
    [[nodiscard]] bool PeripheralInitialization() const override;
    [[nodiscard]] bool PreferTemplatesToBeans() const override;
    [[nodiscard]] bool AutoConnectDevice() const override;
    [[nodiscard]] TDeviceFeatureSet Features(std::string_view device) const override;
    [[nodiscard]] bool CanRename(const TDeviceFeatureSet& features) const override;
    [[nodiscard]] bool IsDeviceInShareGroup(std::string_view device) const override;
    [[nodiscard]] std::string DefaultName(std::string_view device) const override;
    [[nodiscard]] std::string PinName(int pin) const override;
    [[nodiscard]] std::string CpuTypeName() const override;
    [[nodiscard]] std::string CpuFamily() const override;
    [[nodiscard]] bool HasPdfDocumentation(std::string_view name) const override;
    [[nodiscard]] std::vector<TAllocEntry> DeviceBeans(std::string_view device) const override;
    [[nodiscard]] bool HasFreeDeviceInEachGroup(std::string_view allocation) const override;
    [[nodiscard]] std::map<std::string, std::vector<std::string>>
    RegisterDeviceGroups() const override;
    [[nodiscard]] TMenuBeanKind BeanKind(std::string_view type) const override;
    [[nodiscard]] std::vector<std::string> Templates(std::string_view beanType,
                                                     std::string_view cpuType) const override;
    [[nodiscard]] std::string TemplateBaseType(std::string_view name) const override;
    [[nodiscard]] std::string PinOwner(int pin) const override;
    // The state is always written, as 0 when there is no CPU. An empty name means that no bean was
    // found as owner.
    [[nodiscard]] std::string DeviceOwner(std::string_view device, int& state) const override;
    [[nodiscard]] int DeviceUsageState(std::string_view device) const override;
    [[nodiscard]] std::string BeanNamed(std::string_view name) const override;
    [[nodiscard]] std::vector<std::string> UsersOf(std::string_view resource) const override;
    [[nodiscard]] std::vector<std::string>
    UsersOfAny(const std::vector<std::string>& resources) const override;
    [[nodiscard]] std::vector<std::string> Closure(std::string_view device) const override;
    // True means that the bean's node was found in the project, not that a tree showed it.
    bool NotifySelectedBean(std::string_view bean, int x, int mode, int y) override;
    bool AddBean(std::string_view type, bool autoConnect) override;
    // Must follow a successful AddBean in the same project, otherwise it returns 2 and connects
    // nothing. An empty peripheral name is allowed and is handed on to the project.
    int ConnectAddedBean(std::string_view peripheral) override;
    bool RenamePeripheral(std::string_view device) override;

private:
    [[nodiscard]] TProject* Project() const;
    // Null without a project or when its CPU bean is of another type.
    [[nodiscard]] TCpu* Cpu() const;

    // Called anew for each question; its result is not cached.
    std::function<TProject*()> m_project;
    // The bean the last AddBean made, for its connection right after; never kept longer.
    TComp* m_added = nullptr;
    // Compared with the current project before m_added is used, so a bean of a project since
    // replaced is not touched.
    TProject* m_addedTo = nullptr;
};

} // namespace ds
