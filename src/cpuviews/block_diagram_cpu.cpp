/*
 * Answers the block diagram's questions about a CPU's devices. Each goes to the CPU bean, except
 * the owner hint, which comes from a callback given at construction. This class caches nothing, so
 * it asks the bean again on each call.
 */
#include "cpuviews/block_diagram_cpu.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/structure_texts.h"
#include "devices/device_feature_set.h"

namespace ds {

// The bean is held by reference, so it must outlive this model.
TCpuBlockDiagramModel::TCpuBlockDiagramModel(const TCpu& cpu,
                                             std::function<std::string(std::string_view)> ownerHint)
    : m_cpu(cpu), m_ownerHint(std::move(ownerHint)) {}

bool TCpuBlockDiagramModel::IsDevice(std::string_view name) const {
    return m_cpu.IsDevice(name);
}

std::string TCpuBlockDiagramModel::ResolveDeviceName(std::string_view name) const {
    // The file names devices by their database names: the model's current name of a renamed
    // device is the one its other look-ups know.
    std::string resolved;
    m_cpu.ResolveDeviceName(name, resolved);
    // An empty result means that the bean gave no current name; the name asked for then stands.
    return resolved.empty() ? std::string(name) : resolved;
}

std::string TCpuBlockDiagramModel::DeviceHint(std::string_view name) const {
    return m_cpu.GetDeviceHint(name);
}

int TCpuBlockDiagramModel::UsageState(std::string_view device) const {
    return m_cpu.GetDeviceUsageState(device);
}

std::vector<std::string> TCpuBlockDiagramModel::VisibleMembers(std::string_view device) const {
    return ListedNames(m_cpu.GetDeviceMembers(device, FeatureSetOf({"VIS"}), nullptr, {}));
}

std::vector<std::string> TCpuBlockDiagramModel::Cooperatives(std::string_view device,
                                                             std::string_view feature) const {
    return ListedNames(m_cpu.GetDeviceCooperatives(device, FeatureSetOf({feature}), {}));
}

// Without a callback the hint is empty, and FillUsage puts its own text in place of it only for a
// shared device.
std::string TCpuBlockDiagramModel::OwnerHint(std::string_view device) const {
    return m_ownerHint ? m_ownerHint(device) : std::string{};
}

} // namespace ds
