#pragma once
// A CPU bean as the allocation lists ask it: the update run makes one per listed CPU bean and
// hands it to the allocation list writer, which holds it for the run.

#include "cpu/i_allocation_host.h"

namespace ds {

class TCpu;

class TCpuAllocationCpu final : public IAllocationCpu {
public:
    explicit TCpuAllocationCpu(TCpu& cpu) : m_cpu(cpu) {}

    [[nodiscard]] std::string GetDBVersion() const override;
    [[nodiscard]] bool IsDevice(std::string_view name) const override;
    [[nodiscard]] TDeviceFeatureSet GetDeviceFeatures(std::string_view name) const override;
    [[nodiscard]] std::vector<std::string> GetDeviceFathers(std::string_view name) const override;
    [[nodiscard]] std::vector<std::string> GetDeviceClosure(std::string_view name) const override;
    // With the converter's own cooperatives and without holes; throws as the CPU bean does.
    [[nodiscard]] std::vector<std::string>
    GetADChannelsInResultOrder(std::string_view name) const override;
    [[nodiscard]] std::vector<std::string> GetDeviceSpecials(std::string_view name) const override;
    [[nodiscard]] std::vector<std::string>
    GetDeviceCooperatives(std::string_view name) const override;

private:
    TCpu& m_cpu;
};

} // namespace ds
