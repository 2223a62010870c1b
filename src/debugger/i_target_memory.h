#pragma once
// Reading and writing the target's memory through the debug session's library, as the memory
// cache and the debugger windows use it. The session implements it while a run is initialized.

#include <cstdint>

namespace ds {

class ITargetMemory {
public:
    virtual ~ITargetMemory();
    // Reads with the breakpoints hidden; false on failure or when no run is initialized.
    [[nodiscard]] virtual bool ReadTargetMemory(std::uint32_t address, std::uint8_t* destination,
                                                std::uint32_t count) = 0;
    [[nodiscard]] virtual bool WriteTargetMemory(std::uint32_t address, const std::uint8_t* source,
                                                 std::uint32_t count) = 0;
};

// Without a run: every access fails.
class TNullTargetMemory final : public ITargetMemory {
public:
    [[nodiscard]] bool ReadTargetMemory(std::uint32_t, std::uint8_t*, std::uint32_t) override {
        return false;
    }
    [[nodiscard]] bool WriteTargetMemory(std::uint32_t, const std::uint8_t*,
                                         std::uint32_t) override {
        return false;
    }
};

} // namespace ds
