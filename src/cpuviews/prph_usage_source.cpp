/*
 * Answers the usage view's questions by passing them to the current project or its CPU bean. The
 * project is fetched through the callback on every call and never kept, so a change of project
 * takes effect with the next question. Where the callback is unset, or the project or CPU bean it
 * needs is absent, a method answers with an empty list, text or feature set, false or nullptr.
 * Callers therefore need no check of their own before asking.
 */
#include "cpuviews/prph_usage_source.h"

#include "cpu/cpu_bean.h"
#include "project/i_project_windows.h"
#include "project/project.h"
#include "project/project_std.h"

namespace ds {

IPrphUsageSource::~IPrphUsageSource() = default;

namespace {

// A target bean that is absent or not a TCpu gives nullptr, so the callers need only one test for
// a missing project, a missing bean and a bean of another type.
TCpu* CpuOf(TProject* project) {
    return project != nullptr ? dynamic_cast<TCpu*>(project->TargetCpuBean()) : nullptr;
}

} // namespace

TKS_Sts* TProjectUsageSource::Status() const {
    // The callback is tested before the call because calling an empty std::function throws.
    TProject* const project = m_project ? m_project() : nullptr;
    return project != nullptr ? &project->Status() : nullptr;
}

bool TProjectUsageSource::HasCpu() const {
    return CpuOf(m_project ? m_project() : nullptr) != nullptr;
}

std::vector<std::string>
TProjectUsageSource::FindDevices(const TDeviceFeatureSet& required,
                                 const TDeviceFeatureSet& forbidden) const {
    const TCpu* cpu = CpuOf(m_project ? m_project() : nullptr);
    return cpu != nullptr ? ListOrEmpty(cpu->FindDevices(required, forbidden, nullptr))
                          : std::vector<std::string>{};
}

std::vector<std::string> TProjectUsageSource::Members(std::string_view device,
                                                      const TDeviceFeatureSet& required,
                                                      const TDeviceFeatureSet& forbidden) const {
    const TCpu* cpu = CpuOf(m_project ? m_project() : nullptr);
    return cpu != nullptr ? ListOrEmpty(cpu->GetDeviceMembers(device, required, nullptr, forbidden))
                          : std::vector<std::string>{};
}

std::vector<std::string>
TProjectUsageSource::Cooperatives(std::string_view device, const TDeviceFeatureSet& required,
                                  const TDeviceFeatureSet& forbidden) const {
    const TCpu* cpu = CpuOf(m_project ? m_project() : nullptr);
    return cpu != nullptr ? ListOrEmpty(cpu->GetDeviceCooperatives(device, required, forbidden))
                          : std::vector<std::string>{};
}

TDeviceFeatureSet TProjectUsageSource::Features(std::string_view device) const {
    // The set starts empty and is returned that way without a CPU, so feature tests on it find
    // nothing.
    TDeviceFeatureSet features;
    if (const TCpu* cpu = CpuOf(m_project ? m_project() : nullptr)) {
        cpu->GetDeviceFeatures(device, features);
    }
    return features;
}

bool TProjectUsageSource::IsDevice(std::string_view name) const {
    const TCpu* cpu = CpuOf(m_project ? m_project() : nullptr);
    return cpu != nullptr && cpu->IsDevice(name);
}

bool TProjectUsageSource::IsDeviceShared(std::string_view device) const {
    const TCpu* cpu = CpuOf(m_project ? m_project() : nullptr);
    return cpu != nullptr && cpu->IsDeviceShared(device);
}

std::string TProjectUsageSource::DeviceHint(std::string_view device) const {
    const TCpu* cpu = CpuOf(m_project ? m_project() : nullptr);
    return cpu != nullptr ? cpu->GetDeviceHint(device) : std::string();
}

TComp* TProjectUsageSource::DeviceOwner(std::string_view device, int& kind) const {
    // Set before the first return, so a caller never reads a kind left over from an earlier call.
    kind = 0;
    const TCpu* cpu = CpuOf(m_project ? m_project() : nullptr);
    if (cpu == nullptr) {
        return nullptr;
    }
    // The CPU reports the state in 16 bits while the interface uses int, hence the local variable;
    // its value is passed on unchanged, and the presenter compares it with its own constant.
    std::uint16_t state = 0;
    TComp* const owner = cpu->GetDeviceOwner(device, state);
    kind = state;
    return owner;
}

std::vector<std::pair<std::string, TInspItem*>>
TProjectUsageSource::UsersOfResource(std::string_view device) const {
    // Asks the project and not the CPU bean, so unlike the device queries this one does not depend
    // on a CPU being present.
    TProject* const project = m_project ? m_project() : nullptr;
    return project != nullptr ? project->FindUsersOfResource(device)
                              : std::vector<std::pair<std::string, TInspItem*>>{};
}

TPrjNode* TProjectUsageSource::FindBean(std::string_view name) const {
    TProject* const project = m_project ? m_project() : nullptr;
    // Nodes are looked for under the two list masks together, in a single search by name.
    return project != nullptr ? project->FindNodeByName(name, NodeListMask(2) | NodeListMask(4), 0)
                              : nullptr;
}

bool TProjectUsageSource::SelectInProjectTree(const TPrjNode& node) {
    // The cast gives nullptr both for no project and for a project that is not a TProjectStd. Even
    // the right type may have no tree, which is why that is tested separately before the node is
    // selected.
    auto* const project = dynamic_cast<TProjectStd*>(m_project ? m_project() : nullptr);
    if (project == nullptr || project->ProjectTree() == nullptr) {
        return false;
    }
    return project->ProjectTree()->SelectNode(node);
}

} // namespace ds
