#pragma once
// What the Peripheral Usage view asks of the current project: the target CPU's devices by
// features, their members, cooperatives, hints and owners, the beans that use a device, and the
// project tree that shows a bean. TProjectUsageSource answers from the project's CPU bean; a
// project without one has no devices.

#include "devices/device_feature_set.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

class TComp;
class TInspItem;
class TPrjNode;
class TProject;
struct TKS_Sts;

class IPrphUsageSource {
public:
    virtual ~IPrphUsageSource();
    // The status record the rows belong to; nullptr without a project.
    [[nodiscard]] virtual TKS_Sts* Status() const = 0;
    [[nodiscard]] virtual bool HasCpu() const = 0;
    [[nodiscard]] virtual std::vector<std::string>
    FindDevices(const TDeviceFeatureSet& required, const TDeviceFeatureSet& forbidden) const = 0;
    [[nodiscard]] virtual std::vector<std::string>
    Members(std::string_view device, const TDeviceFeatureSet& required,
            const TDeviceFeatureSet& forbidden) const = 0;
    [[nodiscard]] virtual std::vector<std::string>
    Cooperatives(std::string_view device, const TDeviceFeatureSet& required,
                 const TDeviceFeatureSet& forbidden) const = 0;
    [[nodiscard]] virtual TDeviceFeatureSet Features(std::string_view device) const = 0;
    [[nodiscard]] virtual bool IsDevice(std::string_view name) const = 0;
    // The device or one of its related devices is held more than once.
    [[nodiscard]] virtual bool IsDeviceShared(std::string_view device) const = 0;
    [[nodiscard]] virtual std::string DeviceHint(std::string_view device) const = 0;
    // The owner (nullptr for none) and the owner kind (6: members held by different beans).
    [[nodiscard]] virtual TComp* DeviceOwner(std::string_view device, int& kind) const = 0;
    // The beans whose peripheral items use the device: device name and item, each bean once.
    [[nodiscard]] virtual std::vector<std::pair<std::string, TInspItem*>>
    UsersOfResource(std::string_view device) const = 0;
    // The CPU bean or bean of that name; nullptr for none.
    [[nodiscard]] virtual TPrjNode* FindBean(std::string_view name) const = 0;
    // Focuses the node in the project tree; false without a tree.
    virtual bool SelectInProjectTree(const TPrjNode& node) = 0;
};

class TProjectUsageSource final : public IPrphUsageSource {
public:
    explicit TProjectUsageSource(std::function<TProject*()> project)
        : m_project(std::move(project)) {}

    [[nodiscard]] TKS_Sts* Status() const override;
    [[nodiscard]] bool HasCpu() const override;
    [[nodiscard]] std::vector<std::string>
    FindDevices(const TDeviceFeatureSet& required,
                const TDeviceFeatureSet& forbidden) const override;
    [[nodiscard]] std::vector<std::string>
    Members(std::string_view device, const TDeviceFeatureSet& required,
            const TDeviceFeatureSet& forbidden) const override;
    [[nodiscard]] std::vector<std::string>
    Cooperatives(std::string_view device, const TDeviceFeatureSet& required,
                 const TDeviceFeatureSet& forbidden) const override;
    [[nodiscard]] TDeviceFeatureSet Features(std::string_view device) const override;
    [[nodiscard]] bool IsDevice(std::string_view name) const override;
    [[nodiscard]] bool IsDeviceShared(std::string_view device) const override;
    [[nodiscard]] std::string DeviceHint(std::string_view device) const override;
    [[nodiscard]] TComp* DeviceOwner(std::string_view device, int& kind) const override;
    [[nodiscard]] std::vector<std::pair<std::string, TInspItem*>>
    UsersOfResource(std::string_view device) const override;
    [[nodiscard]] TPrjNode* FindBean(std::string_view name) const override;
    bool SelectInProjectTree(const TPrjNode& node) override;

private:
    std::function<TProject*()> m_project;
};

} // namespace ds
