/*
 * Describes memory areas and the pieces placed in them: it names their kind, merges neighbouring
 * pieces and adds up usage. Kind names come from one table, reached through the index that
 * GetKindIndex derives from the flag word. AddSubArea keeps the pieces of an area ordered by start
 * address and joins undescribed ones that touch, with GetEnd supplying the exclusive end that such
 * comparisons need. SumUsage then reads the areas and their pieces without changing them.
 */
#include "cpu/memory_def.h"

#include "foundation/ascii.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <iterator>
#include <stdexcept>

namespace ds {

namespace {

constexpr std::uint32_t Gray = 0x808080;

// The position in this table is the kind index, and the two order arrays below refer to it by
// number, so moving a row means changing them as well.
constexpr std::array<TMemoryKindInfo, MemoryKindCount> Kinds{{
    {MemoryKind::Ram, "RAM", "Memory RAM", "Memory Map - RAM", 0x0000FF},
    {MemoryKind::Rom, "ROM", "Memory ROM", "Memory Map - ROM", 0x00FFFF},
    {MemoryKind::Otp, "ROM", "Memory OTP", "Memory Map - OTP", 0x00FFFF},
    {MemoryKind::Flash, "FLASH", "Memory FLASH", "Memory Map - FLASH", 0x008080},
    {MemoryKind::Eeprom, "EEPROM", "Memory EEPROM", "Memory Map - EEPROM", 0x008080},
    {MemoryKind::Io, "I/O", "I/O area", "Memory Map - I/O", 0x000080},
    {MemoryKind::Firmware, "FIRMWARE", "Firmware", "Memory Map - FirmWare", 0x00FFFF},
    {MemoryKind::Code, "CODE", "CODE", "", Gray},
    {MemoryKind::Data, "DATA", "DATA", "", Gray},
    {MemoryKind::Const, "CONST", "CONST", "", Gray},
    {MemoryKind::Stack, "STACK", "STACK", "", Gray},
    {MemoryKind::IntVectors, "INT.VECTORS", "INTTERRUPT VECTORS", "", Gray},
    {MemoryKind::External, "EXTERNAL", "EXTERNAL area", "Memory Map - External Memory", 0x000000},
}};

// Memory bits in the order they are tested: EEPROM before FLASH.
constexpr std::array<int, 7> MemoryBitOrder{0, 1, 2, 4, 3, 5, 6};
// Whole words that name one use, in the order they are compared.
constexpr std::array<int, 6> WholeWordOrder{12, 7, 8, 10, 9, 11};

// Start is left alone, so a caller that joins a piece in front must move it itself.
void Absorb(TMemoryDef& into, TMemoryDef& from) {
    into.Size += from.Size;
    into.AddSection(from.Sections);
    into.Description += from.Description;
}

bool Touching(const TMemoryDef& piece, const TMemoryDef& existing) {
    return piece.GetEnd() == existing.Start || existing.GetEnd() == piece.Start;
}

} // namespace

const TMemoryKindInfo& MemoryKindInfo(int kind) {
    assert(kind >= 0 && kind < MemoryKindCount && "memory kind index out of range");
    return Kinds[static_cast<std::size_t>(kind)];
}

// The end is exclusive, and an empty area counts as one unit long: start 0x100 with size 0 ends at
// 0x101. A sum beyond 64 bits throws instead of wrapping.
std::int64_t TMemoryDef::GetEnd() const {
    std::int64_t end = 0;
    if (__builtin_add_overflow(Start, Size == 0 ? std::int64_t{1} : Size, &end)) {
        throw std::runtime_error("Integer overflow");
    }
    return end;
}

// Memory flags are tested as bits, so a word with several of them gets the first match in the
// order array. The other uses must equal the whole word, and a word matching neither throws.
int TMemoryDef::GetKindIndex() const {
    for (const int k : MemoryBitOrder) {
        if ((Kind & Kinds[static_cast<std::size_t>(k)].Flag) != 0) {
            return k;
        }
    }
    for (const int k : WholeWordOrder) {
        if (Kind == Kinds[static_cast<std::size_t>(k)].Flag) {
            return k;
        }
    }
    throw std::runtime_error("Error in memory type");
}

std::string_view TMemoryDef::GetShortName() const {
    return MemoryKindInfo(GetKindIndex()).ShortName;
}

std::string_view TMemoryDef::GetLongName() const {
    return MemoryKindInfo(GetKindIndex()).LongName;
}

// Joins the piece to the first neighbour it touches when neither has a description; otherwise
// inserts it in address order.
void TMemoryDef::AddSubArea(TMemoryDef piece) {
    for (auto e = SubAreas.begin(); e != SubAreas.end(); ++e) {
        if (!Touching(piece, *e) || !piece.Description.empty() || !e->Description.empty()) {
            continue;
        }
        // A piece in front of the area becomes its new beginning; without this the grown size
        // would reach past the real end.
        if (piece.GetEnd() == e->Start) {
            e->Start = piece.Start;
        }
        Absorb(*e, piece);
        // The piece may have closed a gap: with areas 0-0x10 and 0x20-0x30, adding 0x10-0x20
        // leaves a single area 0-0x30.
        const auto next = std::next(e);
        if (next != SubAreas.end() && e->GetEnd() == next->Start) {
            Absorb(*e, *next);
            SubAreas.erase(next);
        }
        return;
    }
    // Pieces are stored one level deep, so any nested ones are dropped. The binary search relies
    // on the list already being sorted by start.
    piece.SubAreas.clear();
    const auto at = std::lower_bound(
        SubAreas.begin(), SubAreas.end(), piece.Start,
        [](const TMemoryDef& area, std::int64_t start) { return area.Start < start; });
    SubAreas.insert(at, std::move(piece));
}

void TMemoryDef::AddSection(std::string_view name) {
    if (Sections.empty()) {
        Sections = name;
        return;
    }
    if (name.empty() || SameText(Sections, name)) {
        return;
    }
    // The separator and the check behind the match keep names whole: "RAM" is not taken as present
    // in "CODE, RAM2".
    const std::string needle = ", " + std::string(name);
    const std::size_t at = Sections.find(needle);
    if (at != std::string::npos) {
        const std::size_t after = at + needle.size();
        if (after == Sections.size() || Sections[after] == ',') {
            return;
        }
    }
    Sections += needle;
}

// Areas with equal starts keep their relative order.
void SortByStart(std::vector<TMemoryDef>& areas) {
    std::stable_sort(areas.begin(), areas.end(),
                     [](const TMemoryDef& a, const TMemoryDef& b) { return a.Start < b.Start; });
}

// Adds to used and total without resetting them, so the caller sets the starting values and can
// accumulate over several calls. The result tells whether any area has pieces, whatever the mask.
bool SumUsage(const std::vector<TMemoryDef>& areas, std::uint16_t mask, std::int64_t& used,
              std::int64_t& total) {
    bool any = false;
    for (const TMemoryDef& area : areas) {
        any = any || !area.SubAreas.empty();
        if ((area.Kind & mask) == 0) {
            continue;
        }
        total += area.Size;
        // Pieces count only inside an area that matches the mask, and must match it themselves.
        for (const TMemoryDef& piece : area.SubAreas) {
            if ((piece.Kind & mask) != 0) {
                used += piece.Size;
            }
        }
    }
    return any;
}

} // namespace ds
