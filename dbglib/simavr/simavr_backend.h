#pragma once
// The target backend on libsimavr, in this process: one simulated chip made by its MCU name,
// with simavr's log silenced, its sleep made a no-op (the simulation never waits for the wall
// clock; the target paces a run) and the first USART's console echo off.

#include "i_target_backend.h"

#include <cstdint>
#include <string>
#include <vector>

struct avr_t;

namespace ds {

class TSimavrBackend final : public ITargetBackend {
public:
    // Throws "The simulator does not know the MCU "NAME"" for a name simavr lacks; its names are
    // lower case ("atmega328p").
    TSimavrBackend(const std::string& mcu, std::uint32_t frequencyHz);
    ~TSimavrBackend() override;

    void Reset() override;
    void LoadCode(const std::vector<std::uint8_t>& code, std::uint32_t address) override;
    TCoreState Step(std::uint64_t sleepUntil) override;

    [[nodiscard]] std::uint32_t Pc() const override;
    void SetPc(std::uint32_t pc) override;
    [[nodiscard]] std::uint64_t Cycle() const override;
    [[nodiscard]] std::uint32_t Frequency() const override { return m_frequency; }

    [[nodiscard]] std::uint32_t FlashSize() const override;
    [[nodiscard]] std::uint32_t DataSize() const override;
    [[nodiscard]] std::uint32_t EepromSize() const override;
    [[nodiscard]] std::uint8_t ReadFlash(std::uint32_t address) const override;
    void WriteFlash(std::uint32_t address, std::uint8_t value) override;
    [[nodiscard]] std::uint8_t ReadData(std::uint32_t address) const override;
    void WriteData(std::uint32_t address, std::uint8_t value) override;
    [[nodiscard]] std::uint8_t ReadEeprom(std::uint32_t address) const override;
    void WriteEeprom(std::uint32_t address, std::uint8_t value) override;

private:
    avr_t* m_avr = nullptr;
    std::uint32_t m_frequency = 0;
};

} // namespace ds
