#pragma once
// One bean of a CPU's allocation list ("CPUs\CPU\CPU.cdb"), as the bean manager's update run
// records and writes it and as the list's reader and the CPU bean answer it. It sits at the
// project level because the CPU bean's interface hands entries to the project and its beans.

#include <compare>
#include <string>
#include <string_view>

namespace ds {

// A bean listed under a peripheral. The mode is a readyMODE text as written, which may hold
// ";" and "=", so it is kept apart from the allocation and never packed together with it.
struct TAllocEntry {
    std::string Bean;
    std::string Mode;
    // "property=value" texts joined by ";", or empty.
    std::string Allocation;

    // By bean, then mode, then allocation, comparing bytes.
    auto operator<=>(const TAllocEntry&) const = default;
};

// Whether every group of an allocation holds a device for which isFree answers true. The groups
// are separated by ";"; each is "property=device,device" as the allocation list records it, or a
// bare list of devices. A group that names no device asks for none. The groups and their devices
// are examined from the last to the first.
template <typename TIsFree>
[[nodiscard]] bool EachAllocationGroupHasFree(std::string_view allocation, TIsFree&& isFree) {
    const auto hasFree = [&isFree](std::string_view group) {
        // The property's name is no device: a taken device would otherwise count as free.
        if (const std::size_t eq = group.find('='); eq != std::string_view::npos) {
            group.remove_prefix(eq + 1);
        }
        bool named = false;
        while (!group.empty()) {
            const std::size_t comma = group.rfind(',');
            const std::string_view device =
                comma == std::string_view::npos ? group : group.substr(comma + 1);
            group = comma == std::string_view::npos ? std::string_view() : group.substr(0, comma);
            if (device.empty()) {
                continue;
            }
            named = true;
            if (isFree(device)) {
                return true;
            }
        }
        return !named;
    };
    while (!allocation.empty()) {
        const std::size_t semicolon = allocation.rfind(';');
        const std::string_view group =
            semicolon == std::string_view::npos ? allocation : allocation.substr(semicolon + 1);
        allocation = semicolon == std::string_view::npos ? std::string_view()
                                                         : allocation.substr(0, semicolon);
        if (!hasFree(group)) {
            return false;
        }
    }
    return true;
}

} // namespace ds
