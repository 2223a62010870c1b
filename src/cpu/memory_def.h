#pragma once
// A memory area of a CPU: a piece of its address space or memory map with its kinds of memory,
// and the used pieces inside it. Family models hand out their address space and memory map as
// lists of areas in ascending address order; the CPU views draw them, the address checks read
// them, and the debugger gives the application's used memory as such a list.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// One kind of memory as the views name and colour it; the kind index is the position in the
// table of `MemoryKindInfo`.
struct TMemoryKindInfo {
    std::uint16_t Flag;
    std::string_view ShortName;
    std::string_view LongName;
    // The name in the user colour registry; empty for the use kinds, whose grey is fixed.
    std::string_view ColorName;
    std::uint32_t DefaultColor; // 0xRRGGBB
};

inline constexpr int MemoryKindCount = 13;
// The kind with index 0 to 12; asserts the range.
[[nodiscard]] const TMemoryKindInfo& MemoryKindInfo(int kind);

// Where the memory map control last drew an area, in its client coordinates.
struct TMemoryRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
};

struct TMemoryDef {
    TMemoryDef() = default;
    TMemoryDef(std::int64_t start, std::int64_t size, std::uint8_t addressingUnit,
               std::uint16_t kind, std::string description)
        : Start(start), Size(size), AddressingUnit(addressingUnit), Kind(kind),
          Description(std::move(description)) {}

    std::int64_t Start = 0;
    std::int64_t Size = 0;
    // In bits; 8 in the areas of the CPU models; read only from the whole address space.
    std::uint8_t AddressingUnit = 8;
    // The flags word: memory bits, use bits, or a combination (see `GetKindIndex`).
    std::uint16_t Kind = 0;
    // Used pieces inside the area, sorted by start (see `AddSubArea`).
    std::vector<TMemoryDef> SubAreas;
    // Section names separated by ", ".
    std::string Sections;
    // Free text appended verbatim to hints; producers begin it with a line break.
    std::string Description;
    TMemoryRect DrawRect;

    // The first address after the area; an area of size 0 still covers its start address.
    // Throws when the end does not fit 64 bits.
    [[nodiscard]] std::int64_t GetEnd() const;
    // External address space without memory, free for external memory blocks.
    [[nodiscard]] bool IsFreeExternal() const noexcept { return Kind == MemoryKind::External; }

    // Index 0 to 12 into `MemoryKindInfo`: the first memory bit decides (EEPROM before FLASH),
    // else the whole word must be one use kind or external. Throws "Error in memory type".
    [[nodiscard]] int GetKindIndex() const;
    [[nodiscard]] std::string_view GetShortName() const;
    [[nodiscard]] std::string_view GetLongName() const;

    // Adds a used piece. A piece touching an existing one merges with it when neither has a
    // description (a merged piece swallows its successor too when they then touch); pieces
    // with a description (the project's address items) stay apart. The list stays sorted by
    // start, a new piece before those with an equal start.
    void AddSubArea(TMemoryDef piece);
    // Adds a section name unless the list already names it.
    void AddSection(std::string_view name);
};

// Sorts by start; areas with equal starts keep their order.
void SortByStart(std::vector<TMemoryDef>& areas);
// Adds to total the sizes of the areas sharing a bit with mask, and to used the sizes of their
// sub-areas sharing a bit with mask; true when any area has sub-areas, whatever the mask.
bool SumUsage(const std::vector<TMemoryDef>& areas, std::uint16_t mask, std::int64_t& used,
              std::int64_t& total);

} // namespace ds
