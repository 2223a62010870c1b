#pragma once
// The CPU model's kind index: which device groups hold devices of which kinds, so that device
// queries scan only the groups that can match. It keeps 20 kind sets with 50 group places each,
// the shape the device queries and their order of visiting groups rely on.

#include "devices/device_feature_set.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ds {

class TKindIndex {
public:
    static constexpr std::size_t EntryCount = 20;
    static constexpr std::size_t PlaceCount = 50;

    // Records the group under the first entry that is free or whose kind set contains kinds.
    // Throws "Out of associative memory" when no entry fits or the fitting one is full, and a
    // range error for a group outside 1 to 255 (a place holds one byte).
    void AddKindGroup(const TDeviceFeatureSet& kinds, std::uint16_t group);
    // Collects, in entry order, the groups of every entry whose kind set lies within kinds.
    // Throws "Out of associative memory buffer" beyond 50 groups.
    void StartKindSearch(const TDeviceFeatureSet& kinds);
    // The groups StartKindSearch collects, without keeping them.
    [[nodiscard]] std::vector<std::uint16_t> KindGroups(const TDeviceFeatureSet& kinds) const;
    // The next group of the last search; -1 at its end.
    [[nodiscard]] int NextKindGroup();
    // True when an entry of exactly these kinds holds the group. Every group a place can hold
    // (1 to 255) is answered, not only the first 20.
    [[nodiscard]] bool IsGroupOfKind(int group, const TDeviceFeatureSet& kinds) const;
    void Clear();

private:
    struct TEntry {
        TDeviceFeatureSet Kinds;
        std::array<std::uint8_t, PlaceCount> Places{};
    };
    std::array<TEntry, EntryCount> m_entries{};
    std::vector<std::uint16_t> m_buffer;
    std::size_t m_position = 0;
};

} // namespace ds
