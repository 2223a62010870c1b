#pragma once
// The simulated chip as the target sees it: reset, code loading, one step of the core, and the
// flash, data and EEPROM spaces with the status register. The target's run control is written
// against this, so it is tested on a chip that needs no simulator.

#include <cstdint>
#include <vector>

namespace ds {

// What the core does after a step: goes on, sleeps until an interrupt, has ended (sleep with
// interrupts off) or has crashed.
enum class TCoreState : std::uint8_t { Running, Sleeping, Done, Crashed };

class ITargetBackend {
public:
    virtual ~ITargetBackend();
    ITargetBackend() = default;
    ITargetBackend(const ITargetBackend&) = delete;
    ITargetBackend& operator=(const ITargetBackend&) = delete;

    virtual void Reset() = 0;
    // Places code in flash at the byte address; the caller keeps it inside the flash.
    virtual void LoadCode(const std::vector<std::uint8_t>& code, std::uint32_t address) = 0;
    // One instruction, an interrupt entry that follows it included, or one wait while sleeping,
    // which ends at the cycle sleepUntil at the latest (earlier when an interrupt wakes the core).
    virtual TCoreState Step(std::uint64_t sleepUntil) = 0;

    [[nodiscard]] virtual std::uint32_t Pc() const = 0; // a byte address
    virtual void SetPc(std::uint32_t pc) = 0;
    [[nodiscard]] virtual std::uint64_t Cycle() const = 0;
    // The chip's clock in hertz; 0 when it has none.
    [[nodiscard]] virtual std::uint32_t Frequency() const = 0;

    [[nodiscard]] virtual std::uint32_t FlashSize() const = 0;
    [[nodiscard]] virtual std::uint32_t DataSize() const = 0; // registers, I/O and SRAM
    [[nodiscard]] virtual std::uint32_t EepromSize() const = 0;
    [[nodiscard]] virtual std::uint8_t ReadFlash(std::uint32_t address) const = 0;
    virtual void WriteFlash(std::uint32_t address, std::uint8_t value) = 0;
    // Data space as the program sees it, SREG (0x5F) included.
    [[nodiscard]] virtual std::uint8_t ReadData(std::uint32_t address) const = 0;
    virtual void WriteData(std::uint32_t address, std::uint8_t value) = 0;
    [[nodiscard]] virtual std::uint8_t ReadEeprom(std::uint32_t address) const = 0;
    virtual void WriteEeprom(std::uint32_t address, std::uint8_t value) = 0;
};

} // namespace ds
