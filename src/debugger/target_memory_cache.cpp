/*
 * Serves small reads from one buffered block of target memory and turns 1- to 4-byte values into
 * little-endian bytes and back. The typed reads go through ReadValue to ReadTargetMemoryCached,
 * which answers from the buffer, refills it, or bypasses it when the cache is off or the request
 * is larger than the enabled size. The typed writes go through WriteValue straight to the memory
 * and do not touch the buffer.
 */
#include "debugger/target_memory_cache.h"

#include "debugger/i_target_memory.h"

#include "platform/clock.h"

#include <algorithm>
#include <cstring>

namespace ds {

ITargetMemory::~ITargetMemory() = default;

bool TTargetMemoryCache::EnableMemoryCache(std::uint32_t size) {
    m_valid = false;
    // Requests of 40 and then 20 leave the size at 40; a request of 300 gives 100, which keeps
    // each fill within m_buffer.
    m_size = std::max(m_size, std::min(size, Capacity));
    m_enabled = m_size != 0;
    return m_enabled;
}

void TTargetMemoryCache::DisableMemoryCache() {
    m_enabled = false;
    m_valid = false;
    // The size only grows in EnableMemoryCache, so it must be reset here for the next use to start
    // from its own request.
    m_size = 0;
}

bool TTargetMemoryCache::ReadTargetMemoryCached(std::uint32_t address, std::uint8_t* destination,
                                                std::uint32_t count) {
    if (count == 0) {
        return true;
    }
    if (!m_enabled || count > m_size) {
        // The library counts in 16 bits: a larger read must fail rather than come back short.
        return count <= MaxDirectRead && m_memory.ReadTargetMemory(address, destination, count);
    }
    const std::int64_t now = m_clock.NowMs();
    // A hit does not renew the fill time: a block filled at 5000 is served up to 6000 and dropped
    // at 6001.
    if (m_valid && now > m_fillTime + LifeMs) {
        m_valid = false;
    }
    // Worked out in 64 bits so that a range at the top of the address space does not wrap:
    // 0xFFFFFFFE with 4 bytes ends at 0x100000001.
    const std::uint64_t last = std::uint64_t{address} + count - 1;
    if (m_valid && address >= m_first && last <= m_last) {
        std::memcpy(destination, m_buffer.data() + (address - m_first), count);
        return true;
    }
    // The attempts below read into the buffer itself, so the old block must not count as valid if
    // they all fail.
    m_valid = false;
    // A fill that would run past the end of the memory is cut, halving down to the request: a
    // value in the memory's last bytes is printed, not refused for its neighbours' sake.
    std::uint32_t fill = m_size;
    while (!m_memory.ReadTargetMemory(address, m_buffer.data(), fill)) {
        if (fill == count) {
            return false;
        }
        // For 4 bytes with a size of 100 the attempts are 100, 50, 25, 12, 6 and 4; a refusal at 4
        // ends the loop.
        fill = std::max(count, fill / 2);
    }
    m_first = address;
    m_last = std::uint64_t{address} + fill - 1;
    m_fillTime = now;
    m_valid = true;
    std::memcpy(destination, m_buffer.data(), count);
    return true;
}

bool TTargetMemoryCache::WriteTargetMemoryChecked(std::uint32_t address, const std::uint8_t* source,
                                                  std::uint32_t count) {
    return count == 0 ||
           (count <= MaxDirectRead && m_memory.WriteTargetMemory(address, source, count));
}

std::uint32_t TTargetMemoryCache::ReadValue(std::uint32_t address, std::uint32_t bytes, bool& ok) {
    std::array<std::uint8_t, 4> raw{};
    if (!ReadTargetMemoryCached(address, raw.data(), bytes)) {
        ok = false;
        return 0;
    }
    std::uint32_t value = 0;
    // Goes from the highest byte down: 56 34 12 in memory becomes 0x123456. The raw array limits
    // bytes to 4.
    for (std::uint32_t i = bytes; i > 0; --i) {
        value = (value << 8) | raw[i - 1];
    }
    return value;
}

bool TTargetMemoryCache::WriteValue(std::uint32_t address, std::uint32_t bytes,
                                    std::uint32_t value) {
    std::array<std::uint8_t, 4> raw{};
    for (std::uint32_t i = 0; i < bytes; ++i) {
        // Bits above the written width are dropped: 0x12345 written as a word stores 45 23.
        raw[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return WriteTargetMemoryChecked(address, raw.data(), bytes);
}

std::uint32_t TTargetMemoryCache::ReadTargetByte(std::uint32_t address, bool& ok) {
    return ReadValue(address, 1, ok);
}
std::uint32_t TTargetMemoryCache::ReadTargetWord(std::uint32_t address, bool& ok) {
    return ReadValue(address, 2, ok);
}
std::uint32_t TTargetMemoryCache::ReadTargetWord24(std::uint32_t address, bool& ok) {
    return ReadValue(address, 3, ok);
}
std::uint32_t TTargetMemoryCache::ReadTargetLong(std::uint32_t address, bool& ok) {
    return ReadValue(address, 4, ok);
}
bool TTargetMemoryCache::WriteTargetByte(std::uint32_t address, std::uint32_t value) {
    return WriteValue(address, 1, value);
}
bool TTargetMemoryCache::WriteTargetWord(std::uint32_t address, std::uint32_t value) {
    return WriteValue(address, 2, value);
}
bool TTargetMemoryCache::WriteTargetWord24(std::uint32_t address, std::uint32_t value) {
    return WriteValue(address, 3, value);
}
bool TTargetMemoryCache::WriteTargetLong(std::uint32_t address, std::uint32_t value) {
    return WriteValue(address, 4, value);
}

} // namespace ds
