#pragma once
// A memory area of a CPU: a piece of its address space or memory map with its kinds of memory.
// Family models hand out their address space and memory map as lists of areas in ascending
// address order; the CPU views draw them and the address checks read them.

#include <cstdint>
#include <string>

namespace ds {

// Bits of an area's kind word.
namespace MemoryKind {
inline constexpr std::uint16_t Ram = 0x1;
inline constexpr std::uint16_t Rom = 0x2;
inline constexpr std::uint16_t Otp = 0x4;
inline constexpr std::uint16_t Flash = 0x8;
inline constexpr std::uint16_t Eeprom = 0x10;
inline constexpr std::uint16_t Io = 0x20;
inline constexpr std::uint16_t Firmware = 0x40;
inline constexpr std::uint16_t Code = 0x80;
inline constexpr std::uint16_t Data = 0x100;
inline constexpr std::uint16_t Const = 0x200;
inline constexpr std::uint16_t Stack = 0x400;
inline constexpr std::uint16_t IntVectors = 0x800;
inline constexpr std::uint16_t External = 0x1000;
} // namespace MemoryKind

struct TMemoryDef {
    std::int64_t Start = 0;
    std::int64_t Size = 0;
    // In bits; 8 in the areas of the CPU models.
    std::uint8_t AddressingUnit = 8;
    std::uint16_t Kind = 0;
    std::string Description;

    // An area of size 0 still covers its start address.
    [[nodiscard]] std::int64_t GetEnd() const noexcept {
        return Size == 0 ? Start + 1 : Start + Size;
    }
    // External address space without memory, free for external memory blocks.
    [[nodiscard]] bool IsFreeExternal() const noexcept { return Kind == MemoryKind::External; }
};

} // namespace ds
