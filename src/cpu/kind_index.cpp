/*
 * Keeps a fixed table that maps sets of device kinds to the groups recorded under them, and
 * answers which groups a query for given kinds has to visit. Entries and their places fill from
 * the front, and zero marks a free place, so a reader can stop at the first free one. A search is
 * a snapshot: StartKindSearch copies the result into a buffer that NextKindGroup walks, so groups
 * added later show up only after a new start.
 */
#include "cpu/kind_index.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace ds {

void TKindIndex::AddKindGroup(const TDeviceFeatureSet& kinds, std::uint16_t group) {
    if (group < 1 || group > 255) {
        throw std::out_of_range("Range check error: kind group " + std::to_string(group));
    }
    // A wider entry takes narrower kinds: with {A,B} stored first, adding {A} files its group
    // under {A,B}, so the order of the calls shapes the table.
    const auto fits = [&kinds](const TEntry& e) {
        return e.Kinds.Empty() || kinds.IsSubsetOf(e.Kinds);
    };
    const auto entry = std::find_if(m_entries.begin(), m_entries.end(), fits);
    if (entry == m_entries.end()) {
        throw std::runtime_error("Out of associative memory");
    }
    if (entry->Kinds.Empty()) {
        entry->Kinds = kinds;
    }
    // A group already present is left alone, so repeated calls use up no places.
    for (std::uint8_t& place : entry->Places) {
        if (place == group) {
            return;
        }
        if (place == 0) {
            place = static_cast<std::uint8_t>(group);
            return;
        }
    }
    throw std::runtime_error("Out of associative memory");
}

std::vector<std::uint16_t> TKindIndex::KindGroups(const TDeviceFeatureSet& kinds) const {
    std::vector<std::uint16_t> groups;
    for (const TEntry& entry : m_entries) {
        if (entry.Kinds.Empty()) {
            break;
        }
        // The test runs opposite to the one in AddKindGroup: an entry {A,B} answers a query for
        // {A,B,C}, but not one for {A}.
        if (!entry.Kinds.IsSubsetOf(kinds)) {
            continue;
        }
        for (const std::uint8_t place : entry.Places) {
            if (place == 0) {
                break;
            }
            // One group may stand under several entries; it is returned once, at its first
            // position.
            if (std::find(groups.begin(), groups.end(), place) != groups.end()) {
                continue;
            }
            if (groups.size() == PlaceCount) {
                throw std::runtime_error("Out of associative memory buffer");
            }
            groups.push_back(place);
        }
    }
    return groups;
}

void TKindIndex::StartKindSearch(const TDeviceFeatureSet& kinds) {
    m_buffer = KindGroups(kinds);
    m_position = 0;
}

int TKindIndex::NextKindGroup() {
    if (m_position == m_buffer.size()) {
        return -1;
    }
    return m_buffer[m_position++];
}

bool TKindIndex::IsGroupOfKind(int group, const TDeviceFeatureSet& kinds) const {
    // Zero has to be refused here, since it would match the free places.
    if (group < 1 || group > 255) {
        return false;
    }
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const TEntry& e) {
        return !e.Kinds.Empty() && e.Kinds == kinds &&
               std::find(e.Places.begin(), e.Places.end(), group) != e.Places.end();
    });
}

void TKindIndex::Clear() {
    m_entries = {};
    m_buffer.clear();
    m_position = 0;
}

} // namespace ds
