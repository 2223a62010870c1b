/*
 * Checks address items against the CPU's address space and memory map and against each other, and
 * cuts external memory blocks into a map. A change of the item list runs the own check of the
 * registered items. CheckMemoryItem takes one item from translation through the address space and
 * the map walk to the search for a shared allocation, and the first error stops it. The walk
 * leaves the kinds of memory it met on the item; GetMemoryUsers and FindMemoryUser answer from
 * those kinds, so they depend on an earlier check. Ranges are half-open, and the map must be in
 * ascending order.
 */
#include "cpu/address_checks.h"

#include "cpu/cpu_internal.h"

#include "foundation/number_conv.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <utility>

namespace ds {

namespace {

constexpr std::string_view NoAddressing =
    "Target CPU does not support any addressing in this version";

// True when at least one of the bits is set, not only when all are: Has(types, Internal | Io)
// accepts an item with either bit. A test for all bits has to compare the masked value, as
// Translate does.
bool Has(std::uint16_t set, std::uint16_t bits) noexcept {
    return (set & bits) != 0;
}

// What the item requires, as the tail of the messages about memory it does not accept.
std::string RequiredText(std::uint16_t types) {
    const std::string start = ", but required memory is ";
    std::string r = start;
    const std::uint16_t space = types & (AddrType::External | AddrType::Internal | AddrType::Io);
    if (space == AddrType::External) {
        if ((types & ~AddrType::Allocate) == AddrType::External) {
            r = ", but required is external address space ";
        } else {
            r += "external ";
        }
    } else if (space == AddrType::Internal) {
        r += "internal ";
    }
    const std::pair<std::uint16_t, std::string_view> kinds[] = {
        {AddrType::Ram, "RAM"},       {AddrType::Rom, "ROM"},           {AddrType::Flash, "FLASH"},
        {AddrType::Eeprom, "EEPROM"}, {AddrType::Firmware, "FIRMWARE"}, {AddrType::Io, "IO"},
    };
    for (const auto& [bit, name] : kinds) {
        if (Has(types, bit)) {
            r += std::string(name) + ", ";
        }
    }
    if (r == start) {
        return {};
    }
    if (r.size() >= 2 && r.compare(r.size() - 2, 2, ", ") == 0) {
        r.resize(r.size() - 2);
    }
    return r;
}

std::uint64_t BitMask(const IAddressItem& item) {
    const int bits = std::clamp(item.GetNumOfBits(), 0, 255);
    const int shift = item.GetBitNumber();
    return shift >= 64 ? 0 : LowBitsMask(bits) << shift;
}

} // namespace

IAddressItem::~IAddressItem() = default;
IAddressLayout::~IAddressLayout() = default;

// Keeps an item in the list at most once, since a pointer is appended only when the search did not
// find it. Removing an absent item ends the call even with force set, and adding a present one
// goes on to the check only with force. The list does not own the items, so an item has to be
// removed before it is destroyed.
void TAddressChecks::RegisterAddressItem(IAddressItem* item, bool force, bool add) {
    if (item == nullptr) {
        return;
    }
    const auto it = std::find(m_items.begin(), m_items.end(), item);
    if (!add) {
        if (it == m_items.end()) {
            return;
        }
        m_items.erase(it);
    } else if (it == m_items.end()) {
        m_items.push_back(item);
    } else if (!force) {
        return;
    }
    RecheckAddressItems();
}

void TAddressChecks::RecheckAddressItems() {
    if (m_rechecking || m_layout.IsProjectLoading()) {
        return;
    }
    const TPassGuard guard(m_rechecking);
    // With three items at most four passes run; if the fourth still changed the count, the error
    // is reported. The bound is fixed before the first pass, so checks that keep adding items
    // cannot extend it.
    const std::size_t maxPasses = m_items.size() + 1;
    for (std::size_t pass = 0;; ++pass) {
        if (pass == maxPasses) {
            m_layout.ReportInternalError(
                "internal error: address items keep changing while they are checked");
            return;
        }
        const std::size_t count = m_items.size();
        try {
            // A check may drop items, so the position is checked against the list each time.
            for (std::size_t k = count; k > 0; --k) {
                if (k <= m_items.size()) {
                    m_items[k - 1]->CheckIt();
                }
            }
        } catch (const std::exception&) {
            // Whatever a check raises ends the pass without a report (a range error of a size
            // as much as a refused value); the item shows its own state when it is checked next.
            return;
        }
        if (m_items.size() == count) {
            return;
        }
    }
}

TAddressRange TAddressChecks::GetAddressItemRange(const IAddressItem& item) const {
    return Translate(item.AddrTypes(), item.GetAddress(), item.GetEndAddress());
}

// Moves a range by the CPU's offset and keeps the item's own range beside it for messages and
// lists. With an offset of 0x10000, an item that matches the required and excluded bits and lies
// at 0x100 to 0x200 is checked at 0x10100 to 0x10200.
TAddressRange TAddressChecks::Translate(std::uint16_t types, std::int64_t start,
                                        std::int64_t end) const {
    TAddressRange r{start, end, start, end};
    if (AddrChange.Offset == 0) {
        return r;
    }
    const bool matches =
        (types & AddrChange.Required) == AddrChange.Required && (types & AddrChange.Excluded) == 0;
    // A range whose start already reaches the offset is moved too, whatever its type bits: with an
    // offset of 0x8000, a start of 0x9000 becomes 0x11000.
    if (matches || AddrChange.Offset <= r.OwnStart) {
        r.Start += AddrChange.Offset;
        r.End += AddrChange.Offset;
    }
    return r;
}

// The end comes before the start in the parameters, so a call with swapped arguments still
// compiles. Only the outer limits of the space count here; a gap between its areas passes, and for
// memory items the walk over the memory map decides about it.
bool TAddressChecks::CheckAddress(IAddressItem& item, std::int64_t end, std::int64_t start) {
    const auto space = m_layout.GetAddressSpace();
    if (!space || space->empty()) {
        item.SetError(NoAddressing);
        return false;
    }
    const std::int64_t spaceStart = space->front().Start;
    const std::int64_t spaceEnd = space->back().GetEnd();
    if (start < spaceStart) {
        item.SetError("The address is below the CPU address space");
        return false;
    }
    if (end <= spaceEnd) {
        return true;
    }
    item.SetError(start < spaceEnd ? "The space is over then CPU address space"
                                   : "The address is over the CPU address space");
    return false;
}

void TAddressChecks::CheckMemoryItem(IAddressItem& item) {
    if (item.IsForOtherCpu()) {
        item.SetError("The CPU is not selected as a target");
        return;
    }
    const TAddressRange range = GetAddressItemRange(item);
    // An error already on the item also ends the check, and the found kinds then keep their former
    // value. The item's error has to be cleared before the call, because nothing here clears it.
    if (!CheckAddress(item, range.End, range.Start) || !item.Error().empty()) {
        return;
    }
    const auto map = m_layout.GetMemoryMap();
    if (!map) {
        item.SetError(NoAddressing);
        return;
    }
    std::string_view suffix = ".";
    if (std::any_of(map->begin(), map->end(),
                    [](const TMemoryDef& a) { return Has(a.Kind, MemoryKind::External); })) {
        const std::uint16_t types = item.AddrTypes();
        suffix = Has(types, AddrType::External) && !Has(types, AddrType::Internal)
                     ? ". Check the CPU properties - external memory settings"
                     : ". You can define external memory in CPU properties";
    }
    if (!WalkMemoryMap(item, *map, range, suffix)) {
        return;
    }
    if (Has(item.AddrTypes(), AddrType::Allocate) && !item.IsOwnerDisabled()) {
        CheckAllocation(item, range);
    }
}

// Walks the item's translated range through the map, with ownPosition following in the item's own
// addresses. The areas must ascend: an area that begins past the current position counts as a gap
// and sets an error. An empty range succeeds at once with no found kinds.
bool TAddressChecks::WalkMemoryMap(IAddressItem& item, const std::vector<TMemoryDef>& map,
                                   const TAddressRange& range, std::string_view suffix) {
    item.SetFoundKinds(0);
    std::int64_t position = range.Start;
    std::int64_t ownPosition = range.OwnStart;
    while (position < range.End) {
        bool accepted = false;
        for (const TMemoryDef& area : map) {
            if (area.GetEnd() <= position || area.Start >= range.End) {
                continue;
            }
            accepted =
                CheckMemoryRange(item, position, suffix, area, ownPosition, range.End) || accepted;
            if (!item.Error().empty()) {
                return false;
            }
        }
        if (!accepted) {
            item.SetError("There is no access into memory from 0x" + Hex4(item.GetAddress()) +
                          " to 0x" + Hex4(item.GetEndAddress()));
            return false;
        }
    }
    return true;
}

bool TAddressChecks::CheckMemoryRange(IAddressItem& item, std::int64_t& position,
                                      std::string_view suffix, const TMemoryDef& area,
                                      std::int64_t& ownStart, std::int64_t end) {
    // Turns map addresses back into the item's own for the messages. With position 0x10100 and
    // ownStart 0x100 the difference is 0x10000, so an area starting at 0x10000 is reported as
    // starting at 0.
    const std::int64_t delta = position - ownStart;
    const std::string from =
        "Memory from 0x" + Hex4(area.Start - delta) + " to 0x" + Hex4(area.GetEnd() - 1 - delta);
    const std::uint16_t types = item.AddrTypes();
    const std::string r = RequiredText(types);
    const auto fail = [&item](const std::string& text) {
        item.SetError(text);
        return false;
    };
    if (position < area.Start) {
        return fail("There is no access to memory from 0x" + Hex4(ownStart) + " to 0x" +
                    Hex4(area.Start - 1 - delta));
    }
    std::uint16_t found = item.FoundKinds();
    if (Has(area.Kind, MemoryKind::External)) {
        if (!Has(types, AddrType::External)) {
            return fail(from + " is external" + r);
        }
        found |= AddrType::External;
    } else {
        if (!Has(types, AddrType::Internal | AddrType::Io)) {
            return fail(from + " is internal" + r);
        }
        found |= AddrType::Internal;
    }
    struct TKindRule {
        std::uint16_t AreaKinds;
        std::uint16_t Required;
        std::string_view Name;
        std::uint16_t Others;
    };
    static constexpr TKindRule Rules[] = {
        {MemoryKind::Ram, AddrType::Ram, " is RAM",
         AddrType::Rom | AddrType::Flash | AddrType::Eeprom},
        {MemoryKind::Rom | MemoryKind::Otp, AddrType::Rom, " is ROM",
         AddrType::Ram | AddrType::Flash | AddrType::Eeprom},
        {MemoryKind::Flash, AddrType::Flash, " is FLASH",
         AddrType::Ram | AddrType::Rom | AddrType::Eeprom},
        {MemoryKind::Eeprom, AddrType::Eeprom, " is EEPROM",
         AddrType::Ram | AddrType::Rom | AddrType::Flash},
    };
    const auto rule = std::find_if(std::begin(Rules), std::end(Rules), [&area](const TKindRule& k) {
        return Has(area.Kind, k.AreaKinds);
    });
    const std::string range = Hex4(area.Start - delta) + " to 0x" + Hex4(area.GetEnd() - 1 - delta);
    if (rule != std::end(Rules)) {
        if (!Has(types, rule->Required)) {
            return fail(from + std::string(rule->Name) + r + std::string(suffix));
        }
        // At this point found holds no storage kind of this area yet, only those of earlier ones.
        // An item that allows RAM and FLASH but has OneTypeOnly, and crosses from one into the
        // other, fails at the second area.
        if (Has(types, AddrType::OneTypeOnly) && Has(found, rule->Others)) {
            return fail("Error in memory types");
        }
        found |= rule->Required;
    } else if (Has(area.Kind, MemoryKind::Firmware)) {
        if (!Has(types, AddrType::Firmware)) {
            return fail("There is firmware from 0x" + range + r);
        }
    } else if (Has(area.Kind, MemoryKind::Io)) {
        if (!Has(types, AddrType::Io)) {
            return fail("There is I/O space from 0x" + range + r);
        }
    } else if (area.IsFreeExternal() &&
               Has(types, AddrType::Ram | AddrType::Rom | AddrType::Flash | AddrType::Eeprom)) {
        return fail("There is no memory from 0x" + range + std::string(suffix));
    }
    item.SetFoundKinds(found);
    // Both positions advance by the same step, which keeps delta constant for the next area. From
    // 0x100, with the area ending at 0x200 and the item at 0x180, the step is 0x80.
    const std::int64_t next = std::min(area.GetEnd(), end);
    ownStart += next - position;
    position = next;
    return true;
}

// Only the item being checked gets the error; the other one keeps its state until its own check.
// Translated ranges are compared, and ranges that merely touch, such as 0x10 to 0x12 and 0x12 to
// 0x14, do not collide.
void TAddressChecks::CheckAllocation(IAddressItem& item, const TAddressRange& range) {
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        IAddressItem& other = **it;
        if (&other == &item || !Has(other.AddrTypes(), AddrType::Allocate)) {
            continue;
        }
        const TAddressRange o = GetAddressItemRange(other);
        if (!(o.Start < range.End && range.Start < o.End)) {
            continue;
        }
        // Two bit items may share an address when their masks are disjoint, as 0x18 and 0x07 are.
        // A bit item still collides with an item that has no bit number.
        const bool bitItems = item.GetBitNumber() >= 0 && other.GetBitNumber() >= 0;
        if (bitItems && (BitMask(item) & BitMask(other)) == 0) {
            continue;
        }
        const std::string bean = other.OwnerBeanName();
        const std::string from = bean.empty() ? std::string() : " (from bean " + bean + ")";
        if (item.GetBitNumber() < 0) {
            item.SetError("Memory is already used by another device" + from);
        } else if (other.GetNumOfBits() < 2 || item.GetNumOfBits() < 2) {
            item.SetError("Selected bit is already used by another device" + from);
        } else {
            item.SetError("Selected bits are already used by another device" + from);
        }
        return;
    }
}

std::string PlaceExternalMemoryBlock(std::vector<TMemoryDef>& map, std::int64_t start,
                                     std::int64_t end, bool ram) {
    if (end - start <= 0) {
        return {};
    }
    for (auto it = map.begin(); it != map.end(); ++it) {
        // A copy is needed: the entry is shrunk or overwritten below and the insert may move the
        // storage, while the old end still has to tell whether a free rest remains. A block 0x4000
        // to 0x8000 in a free area 0 to 0x10000 leaves 0 to 0x4000 and 0x8000 to 0x10000 free.
        const TMemoryDef area = *it;
        if (area.IsFreeExternal() && start >= area.Start && end <= area.GetEnd()) {
            TMemoryDef block{start, end - start, 8,
                             static_cast<std::uint16_t>(MemoryKind::External |
                                                        (ram ? MemoryKind::Ram : MemoryKind::Rom)),
                             ""};
            if (area.Start < start) {
                it->Size = start - area.Start;
                it = map.insert(std::next(it), block);
            } else {
                *it = block;
            }
            if (area.GetEnd() > end) {
                map.insert(std::next(it),
                           TMemoryDef{end, area.GetEnd() - end, 8, MemoryKind::External, ""});
            }
            return {};
        }
        if (end > area.Start && area.GetEnd() > start) {
            return area.IsFreeExternal() ? "Memory address range exceeds external memory"
                                         : "Memory address range overlaps with another memory";
        }
    }
    return "Address range is out of external address space";
}

std::uint16_t FoundKindsToAreaKind(std::uint16_t found) noexcept {
    static constexpr std::pair<std::uint16_t, std::uint16_t> Kinds[] = {
        {AddrType::Ram, MemoryKind::Ram},           {AddrType::Rom, MemoryKind::Rom},
        {AddrType::Flash, MemoryKind::Flash},       {AddrType::Eeprom, MemoryKind::Eeprom},
        {AddrType::Firmware, MemoryKind::Firmware}, {AddrType::Io, MemoryKind::Io},
    };
    std::uint16_t kind = 0;
    for (const auto& [bit, area] : Kinds) {
        if (Has(found, bit)) {
            kind = static_cast<std::uint16_t>(kind | area);
        }
    }
    return kind;
}

// Blocks are placed one after another into the same map, so a later block that lies inside an
// earlier one is refused as overlapping. When a size throws, the blocks before it are already in
// the map.
std::vector<std::string>
TAddressChecks::AddExternalMemoryBlocks(std::vector<TMemoryDef>& map,
                                        const std::vector<TExternalMemoryBlock>& blocks) const {
    std::vector<std::string> errors;
    for (const TExternalMemoryBlock& block : blocks) {
        if (block.Size < INT32_MIN || block.Size > INT32_MAX) {
            throw std::out_of_range("Range check error: external memory size " +
                                    std::to_string(block.Size));
        }
        const std::uint16_t types =
            block.Ram ? AddrType::Ram | AddrType::Data : AddrType::Rom | AddrType::Code;
        const TAddressRange r = Translate(types, block.Address, block.Address + block.Size);
        errors.push_back(PlaceExternalMemoryBlock(map, r.Start, r.End, block.Ram));
    }
    return errors;
}

namespace {

std::int64_t Checked32(std::int64_t value) {
    if (value < 0 || value > UINT32_MAX) {
        throw std::out_of_range("Range check error: memory user " + std::to_string(value));
    }
    return value;
}

} // namespace

std::optional<std::vector<TMemoryDef>> TAddressChecks::GetMemoryUsers(bool translated) const {
    std::vector<TMemoryDef> users;
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        const IAddressItem& item = **it;
        const TAddressRange r = GetAddressItemRange(item);
        // Only a move to a higher address counts as translated. The entries carry the item's own
        // start and size, so the caller gets addresses as the item states them.
        if ((r.Start > r.OwnStart) != translated) {
            continue;
        }
        users.push_back(TMemoryDef{Checked32(r.OwnStart), Checked32(r.OwnEnd - r.OwnStart), 1,
                                   FoundKindsToAreaKind(item.FoundKinds()),
                                   "\rUsed by item \"" + item.MemoryUserName() + "\"" +
                                       item.MemoryUserOrigin()});
    }
    if (users.empty()) {
        return std::nullopt;
    }
    return users;
}

IAddressItem* TAddressChecks::FindMemoryUser(std::int64_t address, std::uint16_t kind) const {
    const auto it = std::find_if(m_items.rbegin(), m_items.rend(), [&](const IAddressItem* item) {
        // The kind word has to be equal, not just overlap: an item found on RAM and FLASH is not
        // returned for RAM alone. The address is compared with the item's own range, before
        // translation.
        return item->GetAddress() <= address && address < item->GetEndAddress() &&
               FoundKindsToAreaKind(item->FoundKinds()) == kind;
    });
    return it == m_items.rend() ? nullptr : *it;
}

} // namespace ds
