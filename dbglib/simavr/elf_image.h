#pragma once
// An AVR executable read whole into memory through libelf: its sections, its symbol table,
// the chip's memory sizes and the bytes the file places at an address. Every size is checked
// against the file, so a damaged file is refused rather than read past its end.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Elf;

namespace ds {

// Addresses are the ELF's: code from 0, data from 0x800000, EEPROM from 0x810000.
constexpr std::uint32_t DataBase = 0x800000;
constexpr std::uint32_t EepromBase = 0x810000;

struct TElfSection {
    std::string name;
    std::uint32_t type = 0;
    std::uint64_t flags = 0;
    std::uint32_t address = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

struct TElfSymbol {
    std::string name;
    std::uint32_t value = 0;
    std::uint32_t size = 0;
    std::uint8_t type = 0; // STT_*
    std::uint8_t binding = 0;
};

// The chip's memories; the device note of avr-gcc's start-up gives them, the ATmega328P's
// otherwise.
struct TDeviceFacts {
    std::uint32_t flashSize = 0x8000;
    std::uint32_t sramStart = 0x100;
    std::uint32_t sramSize = 0x800;
    std::uint32_t eepromSize = 0x400;
};

class TElfImage final {
public:
    // Throws the analyzer's errors: "Object file isn't in absolut format" for a file that is
    // not an AVR executable, "Invalid length of block in file" for a section or segment past the
    // end of the file.
    explicit TElfImage(std::vector<std::uint8_t> bytes);
    ~TElfImage();
    TElfImage(const TElfImage&) = delete;
    TElfImage& operator=(const TElfImage&) = delete;

    [[nodiscard]] Elf* Handle() const noexcept { return m_elf; }
    [[nodiscard]] const std::vector<TElfSection>& Sections() const noexcept { return m_sections; }
    [[nodiscard]] const std::vector<TElfSymbol>& Symbols() const noexcept { return m_symbols; }
    [[nodiscard]] const TElfSection* FindSection(const std::string& name) const;
    [[nodiscard]] const TDeviceFacts& Device() const noexcept { return m_device; }
    // Copies the bytes the file places at [address, address + count): section contents at
    // their addresses and loadable segments at their load addresses (the flash copy of the
    // initialised data). False when any byte lies outside them.
    [[nodiscard]] bool InitBytes(std::uint32_t address, std::uint8_t* destination,
                                 std::uint32_t count) const;

    // The bytes the file places in [base, limit), from base up to its last placed byte, with
    // 0 in the gaps: avr-objcopy -O binary's image of that memory.
    [[nodiscard]] std::vector<std::uint8_t> MemoryImage(std::uint32_t base,
                                                        std::uint32_t limit) const;

private:
    struct TRange {
        std::uint32_t address;
        std::uint32_t size;
        std::uint32_t offset;
    };
    void ReadSections();
    void ReadSegments();
    void ReadSymbols();
    void ReadDeviceNote();

    std::vector<std::uint8_t> m_bytes;
    Elf* m_elf = nullptr;
    std::vector<TElfSection> m_sections;
    std::vector<TElfSymbol> m_symbols;
    std::vector<TRange> m_ranges;
    TDeviceFacts m_device;
};

} // namespace ds
