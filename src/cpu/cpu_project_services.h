#pragma once
// TCpuProjectServices: what the CPU bean asks of the project that holds it, answered by the
// project of the bean's status record: the beans that use a resource that changed hands, the
// re-check of marked beans, and the connection nodes that take the package's supply pins. The
// start-up registers one object for the program's life (SetCpuProject); it keeps no state.

#include "cpu/i_cpu_project.h"

#include <cstdint>
#include <string_view>

namespace ds {

class TCpuProjectServices final : public ICpuProject {
public:
    ~TCpuProjectServices() override;

    // Nothing for a CPU bean that is not its project's target CPU, or while the project is read
    // (the read ends with a full re-check).
    void UpdateResourceUsers(TCpu& cpu, std::string_view device) override;
    void UpdateBeans(TCpu& cpu) override;
    // Only the status record's CPU fills its connection nodes.
    void AddOtherConnectionPin(TCpu& cpu, TSupplyKind kind, std::uint16_t pin) override;
};

} // namespace ds
