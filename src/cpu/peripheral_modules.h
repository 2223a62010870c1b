#pragma once
// The CPU's peripherals grouped as a user sees them: timers with the modes their counter can be
// split into, the peripheral inspector's list, and the peripheral module table with each
// module's registers in address order, which register initialisations of templates read.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// A timer group: the base name with the counters it can operate as, or a counter on its own
// (no mode list).
struct TTimerGroup {
    std::string Name;
    std::optional<std::vector<std::string>> Modes;

    friend bool operator==(const TTimerGroup&, const TTimerGroup&) = default;
};

// A visible module and the visible cooperative devices it gathers in the inspector.
struct TModuleCooperatives {
    std::string Module;
    std::vector<std::string> Cooperatives;
};

// A module's registers in address order, with their addresses in decimal and their roles.
struct TPeripheralModuleInfo {
    std::string Hint;
    std::vector<std::string> RegisterNames;
    std::vector<std::string> RegisterAddresses;
    std::vector<std::string> RegisterRoles;
};

// One entry of the module table: lowest register address "=" module name, with its registers.
struct TPeripheralModule {
    std::string Key;
    TPeripheralModuleInfo Info;
};

// The name under which a register of a device part having only this feature bit is listed;
// empty for the bits without a role.
[[nodiscard]] std::string_view RegisterRoleName(int bit);

} // namespace ds
