#pragma once
// A small read cache of target memory for printing one debug value: the value printer enables
// it sized for the value, and the many small reads of its elements and fields are then served
// from one target read for up to a second. Also the typed little-endian accessors.

#include <array>
#include <cstdint>

namespace ds {

class IClock;
class ITargetMemory;

class TTargetMemoryCache final {
public:
    static constexpr std::uint32_t Capacity = 100;
    static constexpr std::int64_t LifeMs = 1000;
    // Reads through the cache are limited by the library's 16-bit count.
    static constexpr std::uint32_t MaxDirectRead = 65535;

    // Both must outlive the cache.
    TTargetMemoryCache(ITargetMemory& memory, IClock& clock) : m_memory(memory), m_clock(clock) {}

    // Marks the buffer stale and grows the size to the request (at most 100; it never shrinks
    // while enabled); true when the size is not 0.
    bool EnableMemoryCache(std::uint32_t size);
    void DisableMemoryCache();
    [[nodiscard]] bool Enabled() const noexcept { return m_enabled; }
    [[nodiscard]] std::uint32_t Size() const noexcept { return m_size; }

    // Served from the buffer when it is fresh and holds the range; refilled from the address
    // when the request fits the size (a fill the memory refuses is cut down to the request, so
    // the last bytes of a memory are read); else read directly, refused from 65,536 bytes on.
    [[nodiscard]] bool ReadTargetMemoryCached(std::uint32_t address, std::uint8_t* destination,
                                              std::uint32_t count);
    // Writes leave the cache alone; a count of 0 succeeds at once.
    [[nodiscard]] bool WriteTargetMemoryChecked(std::uint32_t address, const std::uint8_t* source,
                                                std::uint32_t count);

    // Lowest byte first. A failed read clears ok (never sets it); the value is then 0.
    [[nodiscard]] std::uint32_t ReadTargetByte(std::uint32_t address, bool& ok);
    [[nodiscard]] std::uint32_t ReadTargetWord(std::uint32_t address, bool& ok);
    [[nodiscard]] std::uint32_t ReadTargetWord24(std::uint32_t address, bool& ok);
    [[nodiscard]] std::uint32_t ReadTargetLong(std::uint32_t address, bool& ok);
    [[nodiscard]] bool WriteTargetByte(std::uint32_t address, std::uint32_t value);
    [[nodiscard]] bool WriteTargetWord(std::uint32_t address, std::uint32_t value);
    [[nodiscard]] bool WriteTargetWord24(std::uint32_t address, std::uint32_t value);
    [[nodiscard]] bool WriteTargetLong(std::uint32_t address, std::uint32_t value);

private:
    [[nodiscard]] std::uint32_t ReadValue(std::uint32_t address, std::uint32_t bytes, bool& ok);
    [[nodiscard]] bool WriteValue(std::uint32_t address, std::uint32_t bytes, std::uint32_t value);

    ITargetMemory& m_memory;
    IClock& m_clock;
    bool m_enabled = false;
    bool m_valid = false;
    std::int64_t m_fillTime = 0;
    std::uint64_t m_first = 0;
    std::uint64_t m_last = 0;
    std::uint32_t m_size = 0;
    std::array<std::uint8_t, Capacity> m_buffer{};
};

} // namespace ds
