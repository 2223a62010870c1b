#pragma once
// The block diagram's questions answered by the project's CPU bean.

#include "cpuviews/block_diagram_presenter.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TCpu;

class TCpuBlockDiagramModel final : public IBlockDiagramCpu, public IBlockDiagramUsage {
public:
    // ownerHint gives the hint naming the bean that uses a device.
    TCpuBlockDiagramModel(const TCpu& cpu, std::function<std::string(std::string_view)> ownerHint);

    [[nodiscard]] bool IsDevice(std::string_view name) const override;
    [[nodiscard]] std::string ResolveDeviceName(std::string_view name) const override;
    [[nodiscard]] std::string DeviceHint(std::string_view name) const override;
    [[nodiscard]] int UsageState(std::string_view device) const override;
    [[nodiscard]] std::vector<std::string> VisibleMembers(std::string_view device) const override;
    [[nodiscard]] std::vector<std::string> Cooperatives(std::string_view device,
                                                        std::string_view feature) const override;
    [[nodiscard]] std::string OwnerHint(std::string_view device) const override;

private:
    const TCpu& m_cpu;
    std::function<std::string(std::string_view)> m_ownerHint;
};

} // namespace ds
