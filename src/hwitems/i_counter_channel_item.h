#pragma once
// What the counter item asks of a compare channel item (TCfpiItem): the counter a channel device
// counts on. The channel item implements it; the counter reaches it only through this interface.

#include <string>
#include <string_view>

namespace ds {

class ICounterChannelItem {
public:
    virtual ~ICounterChannelItem();
    // The counter the channel device counts on (a device name, or the shared real-time
    // interrupt's placeholder); empty when the CPU names none.
    [[nodiscard]] virtual std::string GetCounterOf(std::string_view channel) const = 0;
};

} // namespace ds
