/*
 * Passes a CPU bean's requests on to the project or status record reached through the bean's
 * owner. Bean updates go through ProjectOfTarget and are dropped when it gives nullptr, while
 * supply pins go straight to the record's connection nodes. Nothing is cached, so each call looks
 * its target up anew.
 */
#include "cpu/cpu_project_services.h"

#include "cpu/cpu_bean.h"
#include "project/cpu_other_connections.h"
#include "project/project.h"

#include "foundation/ks_sts.h"

namespace ds {

namespace {

// The project whose target CPU the bean is; nullptr otherwise and while the project is read.
TProject* ProjectOfTarget(const TCpu& cpu) {
    const TKS_Sts* const sts = cpu.Owner();
    TProject* const project = sts != nullptr ? sts->Project : nullptr;
    if (project == nullptr || project->TargetCpuBean() != &cpu || project->Loading()) {
        return nullptr;
    }
    return project;
}

// Power, ground and unconnected pins take three consecutive kinds from CompKindFirstConnection on,
// in that order; a value outside the enumerators ends up with the other pins.
int ConnectionKind(TSupplyKind kind) {
    switch (kind) {
    case TSupplyKind::PowerSupply:
        return CompKindFirstConnection;
    case TSupplyKind::Ground:
        return CompKindFirstConnection + 1;
    case TSupplyKind::NotConnected:
        return CompKindFirstConnection + 2;
    case TSupplyKind::Other:
        return TCpuOtherConnections::OtherKind;
    }
    return TCpuOtherConnections::OtherKind;
}

} // namespace

TCpuProjectServices::~TCpuProjectServices() = default;

void TCpuProjectServices::UpdateResourceUsers(TCpu& cpu, std::string_view device) {
    if (TProject* const project = ProjectOfTarget(cpu)) {
        // Must precede the re-check, which works on beans already marked.
        project->UpdateBeansForCpuResource(device);
        project->RecheckMarkedBeans(false);
    }
}

void TCpuProjectServices::UpdateBeans(TCpu& cpu) {
    if (TProject* const project = ProjectOfTarget(cpu)) {
        project->RecheckMarkedBeans(false);
        project->RefreshAfterChange(false);
    }
}

void TCpuProjectServices::AddOtherConnectionPin(TCpu& cpu, TSupplyKind kind, std::uint16_t pin) {
    TKS_Sts* const sts = cpu.Owner();
    // Tests the record's CPU, not the project's target, so pins are also added while the project
    // is read.
    if (sts != nullptr && sts->Cpu == &cpu) {
        sts->OtherConnection(ConnectionKind(kind)).AddPin(pin);
    }
}

} // namespace ds
