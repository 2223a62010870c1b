#include "hwitems/hw_item_services.h"

#include "cpu/cpu_bean.h"
#include "devices/device_feature_set.h"
#include "project/cpu_other_connections.h"
#include "project/project.h"

#include "items/insp_item.h"

#include "foundation/ks_sts.h"

#include <array>

namespace ds {

TCpu* GetItemCpu(const TInspItem& item) {
    if (auto* const cpu = dynamic_cast<TCpu*>(TBean::GetItemBean(&item))) {
        return cpu->ModelReady() ? cpu : nullptr;
    }
    const TKS_Sts* const sts = item.list() != nullptr ? item.status() : nullptr;
    return sts != nullptr ? sts->Cpu : nullptr;
}

int GetItemSpeedMode(const TInspItem& item) {
    const TKS_Sts* const sts = item.status();
    if (sts != nullptr && sts->SpeedModeIndex <= 2) {
        return sts->SpeedModeIndex;
    }
    // Between two modes of a timing pass the record names none; the CPU's current one holds.
    const TCpu* const cpu = GetItemCpu(item);
    return cpu != nullptr ? static_cast<int>(cpu->CurrentSpeedMode()) : 0;
}

std::string GetItemSpeedModeName(const TInspItem& item) {
    static constexpr std::array<const char*, 3> Names = {"high", "low", "slow"};
    return Names[static_cast<std::size_t>(GetItemSpeedMode(item))];
}

namespace {

// The component using one of the devices of the closure: a bean or connection node answered by
// the CPU bean's peripheral search, else the first user the project knows.
TComp* ClosureUser(const TProject& project, TCpu& cpu, std::string_view name) {
    const std::vector<std::string> closure = cpu.GetDeviceClosure(name);
    TComp* owner = nullptr;
    if (cpu.FindPrphItem(closure, false, owner, false) != nullptr) {
        return &cpu;
    }
    if (owner != nullptr) {
        return owner;
    }
    const auto users = project.FindUsersOfResources(closure);
    return users.empty() ? nullptr : TBean::GetItemBean(users.front().second);
}

} // namespace

std::string GetResourceUserText(const TInspItem& item, std::string_view name, bool searchDevices) {
    const TKS_Sts* const sts = item.status();
    const TProject* const project = sts != nullptr ? sts->Project : nullptr;
    if (project == nullptr) {
        return {};
    }
    TComp* user = project->FindUserOfResource(name);
    TCpu* const cpu = GetItemCpu(item);
    if (user == nullptr && searchDevices && cpu != nullptr) {
        user = ClosureUser(*project, *cpu, name);
    }
    if (user == nullptr) {
        return {};
    }
    if (user == TBean::GetItemBean(&item)) {
        return " by this bean";
    }
    const auto* const node = dynamic_cast<const TCpuOtherConnections*>(user);
    if (node == nullptr) {
        return " by the bean " + user->GetDeviceName();
    }
    // A node that was given no name of its own is known by its kind ("VCC", "GND" ...).
    const std::string nodeName = node->GetName();
    std::string text = " by the device " + (nodeName.empty() ? node->GetTypeName() : nodeName);
    if (cpu != nullptr) {
        TDeviceFeatureSet features;
        cpu->GetDeviceFeatures(name, features);
        const std::string connection = features.Contains(FeatISPIN)
                                           ? node->GetConnectionText(cpu->GetPinNumber(name), {})
                                           : node->GetConnectionText(0, name);
        if (!connection.empty()) {
            text += " (" + connection + ")";
        }
    }
    return text;
}

} // namespace ds
