#pragma once
// What the counter and timing items ask of a compare channel item (TCfpiItem): the counter a
// channel device counts on and the mask of its count. The channel item implements it; the others
// reach it only through this interface.

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

class ICounterChannelItem {
public:
    virtual ~ICounterChannelItem();
    // The counter the channel device counts on (a device name, or the shared real-time
    // interrupt's placeholder); empty when the CPU names none.
    [[nodiscard]] virtual std::string GetCounterOf(std::string_view channel) const = 0;
    // The mask of the chosen device's count (all ones for a 64-bit counter).
    [[nodiscard]] virtual std::uint64_t GetCounterMask() const { return 65535; }
};

} // namespace ds
