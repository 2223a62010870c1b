#pragma once
// Registers, prescaler ranges and clock inputs as the CPU database gives them for counters,
// capture/compare channels, pattern generators and serial channels.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ds {

class TDevHierarchy;

// The address a register holds until the database sets it.
inline constexpr std::int64_t UnreadRegisterAddress = 4294967295;

// One register of a device. A register the database names "-" (no name) has the address -1.
struct TDeviceRegister {
    std::int64_t Address = UnreadRegisterAddress;
    std::string Name;
    std::int64_t ValidityMask = 0;

    friend bool operator==(const TDeviceRegister&, const TDeviceRegister&) = default;
};

// A register as the database gives it: a register without a name does not exist and has the
// address -1.
[[nodiscard]] inline TDeviceRegister MakeDeviceRegister(std::int64_t address, std::string name,
                                                        std::int64_t validityMask = 0) {
    const std::int64_t stored = name.empty() ? -1 : address;
    return TDeviceRegister{stored, std::move(name), validityMask};
}

// The settings line of a named register: its name, "=" and its validity mask in decimal.
inline void AppendRegisterSetting(std::vector<std::string>& lines, const TDeviceRegister& reg) {
    if (!reg.Name.empty()) {
        lines.push_back(reg.Name + "=" + std::to_string(reg.ValidityMask));
    }
}

// The registers of a capture/compare channel have the same three fields.
using TCCFRegister = TDeviceRegister;

// One run of consecutive divider values; Low equals High for a single fixed divider.
struct TPrescalerRange {
    std::int64_t Low = 0;
    std::int64_t High = 0;

    friend bool operator==(const TPrescalerRange&, const TPrescalerRange&) = default;
};

// One clock input of a counter or serial channel (a serial channel's inputs have no number).
struct TExternalClockSource {
    TDevHierarchy* Device = nullptr; // not owned
    std::uint16_t InputNumber = 0;
    std::vector<TPrescalerRange> PrescalerRanges;
};

} // namespace ds
