#pragma once
// Registers, prescaler ranges and clock inputs as the CPU database gives them for counters,
// capture/compare channels, pattern generators and serial channels.

#include <cstdint>
#include <string>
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

// The registers of a capture/compare channel have the same three fields.
using TCCFRegister = TDeviceRegister;

// One run of consecutive divider values; Low equals High for a single fixed divider.
struct TPrescalerRange {
    std::int64_t Low = 0;
    std::int64_t High = 0;

    friend bool operator==(const TPrescalerRange&, const TPrescalerRange&) = default;
};

// The most prescaler ranges, clock inputs or overrun limits a device holds.
inline constexpr std::size_t MaxRangeEntries = 500;
// The most channels of one kind, or pins, a device holds.
inline constexpr std::size_t MaxDeviceLinks = 4096;

// One clock input of a counter or serial channel (a serial channel's inputs have no number).
struct TExternalClockSource {
    TDevHierarchy* Device = nullptr; // not owned
    std::uint16_t InputNumber = 0;
    std::vector<TPrescalerRange> PrescalerRanges;
};

} // namespace ds
