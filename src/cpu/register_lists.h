#pragma once
// The text lists the data-driven model gives of its control registers (addresses, widths,
// after-reset values, bit masks and bit hints) and the information lines of its serial channels.
// Code generation, the CPU bean's symbols and the CPU views read them; each answer is a new list.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TCpuModelCore;

// Which of the five register lists; every list is sorted ignoring case, duplicate lines dropped.
enum class TRegisterListKind {
    // Name=address,width,after-reset,bit mask
    Register,
    // The same with the after-reset value behind its prefix.
    RegisterEx,
    // Name=address,after-reset mask,register mask,usage mask
    Resource,
    // Name=address,after-reset with prefix,after-reset mask,register mask,usage mask
    ResourceEx,
    // Name=bit hints joined by "#"
    RegisterBits,
};

// Empty when the model is not loaded or has no register group.
[[nodiscard]] std::vector<std::string> ModelRegisterList(const TCpuModelCore& core,
                                                         TRegisterListKind kind);

// One line per key, in the keys' order; an unknown key or a device that is no visible serial
// channel gives its error line in place. nullopt for no keys or no such device. Throws
// std::out_of_range for a register address that does not fit 32 bits.
[[nodiscard]] std::optional<std::vector<std::string>>
ModelDeviceInfo(const TCpuModelCore& core, std::string_view name,
                const std::vector<std::string>& keys);

} // namespace ds
