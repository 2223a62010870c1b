#pragma once
// What the CPU bean asks of the project that holds it while beans allocate and release devices:
// updating the beans that use a resource, running the bean update step again, and entering the
// package's supply pins into the project's other-connection nodes. The start-up registers
// TCpuProjectServices (cpu_project_services.h); until then, and in tests, the null stand-in does
// nothing.

#include <cstdint>
#include <string_view>

namespace ds {

class TCpu;

// The other-connection nodes that take the package's supply pins.
enum class TSupplyKind : std::uint8_t { PowerSupply = 0, Ground = 1, NotConnected = 2, Other = 3 };

class ICpuProject {
public:
    virtual ~ICpuProject();
    // The device changed hands: the beans using it are updated and the marked beans re-checked.
    virtual void UpdateResourceUsers(TCpu& cpu, std::string_view device) = 0;
    // The shared-device list changed: the project runs its bean update step again.
    virtual void UpdateBeans(TCpu& cpu) = 0;
    // Adds a package pin number to the other-connection node of the kind.
    virtual void AddOtherConnectionPin(TCpu& cpu, TSupplyKind kind, std::uint16_t pin) = 0;
};

class TNullCpuProject final : public ICpuProject {
public:
    void UpdateResourceUsers(TCpu&, std::string_view) override {}
    void UpdateBeans(TCpu&) override {}
    void AddOtherConnectionPin(TCpu&, TSupplyKind, std::uint16_t) override {}
};

// The registered project services, or the null stand-in.
[[nodiscard]] ICpuProject& CpuProject();
// nullptr puts the null stand-in back. The caller keeps the services alive while registered.
void SetCpuProject(ICpuProject* project);

} // namespace ds
