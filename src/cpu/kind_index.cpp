#include "cpu/kind_index.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace ds {

void TKindIndex::AddKindGroup(const TDeviceFeatureSet& kinds, std::uint16_t group) {
    if (group < 1 || group > 255) {
        throw std::out_of_range("Range check error: kind group " + std::to_string(group));
    }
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

void TKindIndex::StartKindSearch(const TDeviceFeatureSet& kinds) {
    m_position = 0;
    m_fill = 0;
    for (const TEntry& entry : m_entries) {
        if (entry.Kinds.Empty()) {
            break;
        }
        if (!entry.Kinds.IsSubsetOf(kinds)) {
            continue;
        }
        for (const std::uint8_t place : entry.Places) {
            if (place == 0) {
                break;
            }
            const auto end = m_buffer.begin() + static_cast<std::ptrdiff_t>(m_fill);
            if (std::find(m_buffer.begin(), end, place) != end) {
                continue;
            }
            if (m_fill == PlaceCount) {
                throw std::runtime_error("Out of associative memory buffer");
            }
            m_buffer[m_fill++] = place;
        }
    }
}

int TKindIndex::NextKindGroup() {
    if (m_position == m_fill) {
        return -1;
    }
    return m_buffer[m_position++];
}

bool TKindIndex::IsGroupOfKind(int group, const TDeviceFeatureSet& kinds) const {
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
    m_buffer = {};
    m_position = 0;
    m_fill = 0;
}

} // namespace ds
