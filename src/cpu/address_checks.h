#pragma once
// The CPU bean's address items and their memory checks: each registered item is checked against
// the CPU's address space and memory map, and allocating items against each other. The CPU bean
// owns one and answers its address space and memory map through IAddressLayout; problems are
// reported on the items themselves.

#include "cpu/i_address_item.h"
#include "cpu/memory_def.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// What the checks ask of the CPU bean.
class IAddressLayout {
public:
    virtual ~IAddressLayout();
    // Areas in ascending order; nullopt for a CPU that knows no addressing.
    [[nodiscard]] virtual std::optional<std::vector<TMemoryDef>> GetAddressSpace() const = 0;
    [[nodiscard]] virtual std::optional<std::vector<TMemoryDef>> GetMemoryMap() const = 0;
    // Items are not checked while the project loads; they are all checked after it.
    [[nodiscard]] virtual bool IsProjectLoading() const = 0;
    // A fault of the program itself, shown to the user without a question.
    virtual void ReportInternalError(std::string_view text) = 0;
};

// How the CPU translates the addresses of some items (an offset of 0: none).
struct TAddrChangeDef {
    std::uint16_t Required = 0;
    std::uint16_t Excluded = 0;
    std::int32_t Offset = 0;
};

// An item's translated and own range.
struct TAddressRange {
    std::int64_t Start = 0;
    std::int64_t End = 0;
    std::int64_t OwnStart = 0;
    std::int64_t OwnEnd = 0;
};

// An external memory block of the CPU bean's properties: its address, size and kind.
struct TExternalMemoryBlock {
    std::int64_t Address = 0;
    std::int64_t Size = 0;
    bool Ram = false;
};

// The area kind word of what the checks found under an item (RAM, ROM, FLASH, EEPROM, FIRMWARE
// and I/O; the other bits are dropped).
[[nodiscard]] std::uint16_t FoundKindsToAreaKind(std::uint16_t found) noexcept;

// Places an external memory block [start, end) of the CPU bean's properties into a memory map:
// into the free external area that holds it, cut around it. Returns the error for the block's
// group item, empty when placed; a block of no positive size is passed over.
[[nodiscard]] std::string PlaceExternalMemoryBlock(std::vector<TMemoryDef>& map, std::int64_t start,
                                                   std::int64_t end, bool ram);

class TAddressChecks final {
public:
    explicit TAddressChecks(IAddressLayout& layout) : m_layout(layout) {}

    void ClearAddressItems() noexcept { m_items.clear(); }
    // Adds (when absent) or removes the item; a change or a forced call checks every item again.
    void RegisterAddressItem(IAddressItem* item, bool force, bool add);
    // Runs every item's own check once, last registered first. Checks that register or drop
    // items make the pass run again, at most one time more than there are items; a pass that
    // still changes the list then is reported as an internal error and stops.
    void RecheckAddressItems();
    void CheckMemoryItem(IAddressItem& item);
    // Checks the range against the address space; false with the item's error set otherwise.
    bool CheckAddress(IAddressItem& item, std::int64_t end, std::int64_t start);
    [[nodiscard]] TAddressRange GetAddressItemRange(const IAddressItem& item) const;
    // Checks the part of the item's range [position, end) that the area covers; true when the
    // area accepts it, position and ownStart then advanced to the end of the covered part.
    bool CheckMemoryRange(IAddressItem& item, std::int64_t& position, std::string_view suffix,
                          const TMemoryDef& area, std::int64_t& ownStart, std::int64_t end);
    // Places the blocks into the map a family model builds, each at its translated range; the
    // answer holds one error text per block, empty for a block placed or of no size. Throws a
    // range error for a size outside 32-bit signed numbers.
    [[nodiscard]] std::vector<std::string>
    AddExternalMemoryBlocks(std::vector<TMemoryDef>& map,
                            const std::vector<TExternalMemoryBlock>& blocks) const;
    // The memory the registered items use, last registered first: with translated set the items
    // whose addresses the CPU moves, else the others. nullopt when there are none. Throws a
    // range error for an item whose start or size does not fit 32 bits.
    [[nodiscard]] std::optional<std::vector<TMemoryDef>> GetMemoryUsers(bool translated) const;
    // The last registered item whose own range holds the address and whose found memory is of
    // that area kind; nullptr when none. The memory map window shows it in the inspector.
    [[nodiscard]] IAddressItem* FindMemoryUser(std::int64_t address, std::uint16_t kind) const;
    [[nodiscard]] const std::vector<IAddressItem*>& Items() const noexcept { return m_items; }

    TAddrChangeDef AddrChange;

private:
    [[nodiscard]] TAddressRange Translate(std::uint16_t types, std::int64_t start,
                                          std::int64_t end) const;
    [[nodiscard]] bool WalkMemoryMap(IAddressItem& item, const std::vector<TMemoryDef>& map,
                                     const TAddressRange& range, std::string_view suffix);
    void CheckAllocation(IAddressItem& item, const TAddressRange& range);

    IAddressLayout& m_layout;
    // Not owned: items add and remove themselves.
    std::vector<IAddressItem*> m_items;
    // Set while the items are checked again, so a check that registers items does not recurse.
    bool m_rechecking = false;
};

} // namespace ds
