/*
 * Passes the questions of the allocation lists on to a CPU bean and gives the answers back as
 * plain values. Where the bean returns an optional list, a missing one becomes an empty vector, so
 * callers cannot tell "no answer" from "nothing found". It holds only a reference, so the CPU bean
 * must outlive it.
 */
#include "cpu/cpu_allocation_cpu.h"

#include "cpu/cpu_bean.h"

namespace ds {

std::string TCpuAllocationCpu::GetDBVersion() const {
    return m_cpu.GetDBVersion();
}

bool TCpuAllocationCpu::IsDevice(std::string_view name) const {
    return m_cpu.IsDevice(name);
}

TDeviceFeatureSet TCpuAllocationCpu::GetDeviceFeatures(std::string_view name) const {
    // The bean delivers features through a reference parameter; the set starts empty and is
    // returned by value.
    TDeviceFeatureSet features;
    m_cpu.GetDeviceFeatures(name, features);
    return features;
}

std::vector<std::string> TCpuAllocationCpu::GetDeviceFathers(std::string_view name) const {
    return m_cpu.GetDeviceFathers(name, TDeviceFeatureSet()).value_or(std::vector<std::string>());
}

std::vector<std::string> TCpuAllocationCpu::GetDeviceClosure(std::string_view name) const {
    return m_cpu.GetDeviceClosure(name);
}

std::vector<std::string> TCpuAllocationCpu::GetDeviceSpecials(std::string_view name) const {
    return m_cpu.GetDeviceSpecials(name).value_or(std::vector<std::string>());
}

std::vector<std::string>
TCpuAllocationCpu::GetADChannelsInResultOrder(std::string_view name) const {
    return m_cpu.GetADChannelsInResultOrder(name, false, false)
        .value_or(std::vector<std::string>());
}

std::vector<std::string> TCpuAllocationCpu::GetDeviceCooperatives(std::string_view name) const {
    return m_cpu.GetDeviceCooperatives(name, TDeviceFeatureSet(), TDeviceFeatureSet())
        .value_or(std::vector<std::string>());
}

} // namespace ds
