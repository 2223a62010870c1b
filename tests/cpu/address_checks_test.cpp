/*
 * Exercises the checks that decide whether items fit into a CPU's memory and whether they collide.
 * A fake layout supplies the address space and memory map, fake items state what they need, and
 * TAddressChecks writes an error text and the found memory kinds back into the item. Registering
 * an item also starts a pass that calls CheckIt on registered items, last registered first; the
 * Check hook uses this to provoke re-entry and exceptions. Items are registered by pointer, so
 * they must stay at their address while the checks use them. External blocks are placed by editing
 * a map vector directly.
 */
#include "cpu/address_checks.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// An item whose answers are plain fields, so a test can set up a case and read the outcome without
// any accessor. The defaults describe one whole byte at address 0 with no memory types.
struct TFakeItem final : IAddressItem {
    std::uint16_t Types = 0;
    std::int64_t Address = 0;
    std::int64_t Size = 1;
    int Bit = -1;
    int Bits = 1;
    std::uint16_t Found = 0;
    std::string ErrorText;
    std::string Bean;
    std::function<void()> Check;
    [[nodiscard]] std::uint16_t AddrTypes() const override { return Types; }
    [[nodiscard]] std::int64_t GetAddress() const override { return Address; }
    // The end is exclusive and a size of 0 counts as one byte: address 0x8FF with size 0 ends at
    // 0x900, which still fits RAM ending there.
    [[nodiscard]] std::int64_t GetEndAddress() const override {
        return Address + std::max<std::int64_t>(Size, 1);
    }
    [[nodiscard]] int GetBitNumber() const override { return Bit; }
    [[nodiscard]] int GetNumOfBits() const override { return Bits; }
    [[nodiscard]] std::uint16_t FoundKinds() const override { return Found; }
    void SetFoundKinds(std::uint16_t kinds) override { Found = kinds; }
    [[nodiscard]] std::string Error() const override { return ErrorText; }
    void SetError(std::string_view text) override { ErrorText = std::string(text); }
    [[nodiscard]] std::string OwnerBeanName() const override { return Bean; }
    [[nodiscard]] bool IsOwnerDisabled() const override { return false; }
    [[nodiscard]] bool IsForOtherCpu() const override { return false; }
    // Without a hook the call does nothing, so a registration pass leaves such an item alone and
    // the tests call CheckMemoryItem themselves.
    void CheckIt() override {
        if (Check) {
            Check();
        }
    }
    [[nodiscard]] std::string MemoryUserName() const override { return "Buffer"; }
    // Supplies the closing full stop in both forms, because the user description is built as name
    // plus origin.
    [[nodiscard]] std::string MemoryUserOrigin() const override {
        return Bean.empty() ? "." : " from bean " + Bean + ":Type.";
    }
};

// Both lists start as nullopt, which stands for a CPU without addressing. Internal errors are
// collected instead of shown, so a test can count them.
struct TFakeLayout final : IAddressLayout {
    std::optional<std::vector<TMemoryDef>> Space;
    std::optional<std::vector<TMemoryDef>> Map;
    std::vector<std::string> InternalErrors;
    [[nodiscard]] std::optional<std::vector<TMemoryDef>> GetAddressSpace() const override {
        return Space;
    }
    [[nodiscard]] std::optional<std::vector<TMemoryDef>> GetMemoryMap() const override {
        return Map;
    }
    [[nodiscard]] bool IsProjectLoading() const override { return false; }
    void ReportInternalError(std::string_view text) override { InternalErrors.emplace_back(text); }
};

// I/O 0x0000-0x00FF, RAM 0x0100-0x08FF, a gap, ROM 0x1000-0x1FFF, external RAM 0x8000-0x8FFF;
// the address space ends at 0xFFFF.
TFakeLayout SampleLayout() {
    TFakeLayout layout;
    layout.Space = std::vector<TMemoryDef>{{0, 0x10000, 8, MemoryKind::Ram, ""}};
    // The second number is a size, not an end: RAM at 0x0100 with 0x800 bytes ends before 0x0900.
    // The hole up to 0x1000 is left out on purpose for the tests of unmapped memory.
    layout.Map = std::vector<TMemoryDef>{
        {0x0000, 0x100, 8, MemoryKind::Io, ""},
        {0x0100, 0x800, 8, MemoryKind::Ram, ""},
        {0x1000, 0x1000, 8, MemoryKind::Rom, ""},
        {0x8000, 0x1000, 8, MemoryKind::External | MemoryKind::Ram, ""},
    };
    return layout;
}

struct TCheckRow {
    const char* name;
    std::uint16_t types;
    std::int64_t address;
    std::int64_t size;
    const char* error;
};

TEST(AddressChecks, ChecksItemsAgainstSpaceAndMap) {
    using namespace AddrType;
    // An empty error means the item is accepted. Space limits are told apart by where the item
    // starts: 0xFFF0 plus 0x20 starts inside and runs past 0x10000, while 0x10000 is already
    // outside. In ram_and_rom_one_type the item covers 0x800 to 0x10FF, and the hole is reported,
    // not the mix of types.
    const TCheckRow rows[] = {
        {"internal_ram", Internal | Ram, 0x200, 16, ""},
        {"size_zero_is_one_byte", Internal | Ram, 0x8FF, 0, ""},
        {"over_the_space_end", Internal | Ram, 0xFFF0, 0x20,
         "The space is over then CPU address space"},
        {"beyond_the_space", Internal | Ram, 0x10000, 4,
         "The address is over the CPU address space"},
        {"below_the_space", Internal | Ram, -4, 2, "The address is below the CPU address space"},
        {"ram_and_rom_one_type", Internal | Ram | Rom | OneTypeOnly, 0x800, 0x900,
         "There is no access to memory from 0x0900 to 0x0FFF"},
        {"ram_wanted_in_rom", Internal | Ram, 0x1000, 4,
         "Memory from 0x1000 to 0x1FFF is ROM, but required memory is internal RAM. You can define "
         "external memory in CPU properties"},
        {"internal_ram_in_external", Internal | Ram, 0x8000, 4,
         "Memory from 0x8000 to 0x8FFF is external, but required memory is internal RAM"},
        {"io_wanted", Internal | Ram, 0x10, 1,
         "There is I/O space from 0x0000 to 0x00FF, but required memory is internal RAM"},
        {"unmapped", Internal | Ram, 0x9000, 4,
         "There is no access into memory from 0x9000 to 0x9004"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TFakeLayout layout = SampleLayout();
        // The layout is declared first because the checks go on using it after construction and so
        // must not outlive it.
        TAddressChecks checks(layout);
        TFakeItem item;
        item.Types = row.types;
        item.Address = row.address;
        item.Size = row.size;
        checks.CheckMemoryItem(item);
        EXPECT_EQ(item.ErrorText, row.error);
    }
}

TEST(AddressChecks, RefusesTwoMemoryTypesForOneTypeItems) {
    TFakeLayout layout = SampleLayout();
    // RAM ends at 0x900, so the hole is closed. The item from 0x800 to 0x9FF then has 0x100 bytes
    // in RAM and 0x100 in ROM, and only the mix of types is left to complain about.
    layout.Map->at(2).Start = 0x900; // ROM right after RAM
    TAddressChecks checks(layout);
    TFakeItem item;
    item.Types = AddrType::Internal | AddrType::Ram | AddrType::Rom | AddrType::OneTypeOnly;
    item.Address = 0x800;
    item.Size = 0x200;
    checks.CheckMemoryItem(item);
    EXPECT_EQ(item.ErrorText, "Error in memory types");
    // Cleared so that the next expectation depends on the second check alone.
    item.ErrorText.clear();
    item.Types &= ~AddrType::OneTypeOnly;
    checks.CheckMemoryItem(item);
    EXPECT_EQ(item.ErrorText, "");
    // Without OneTypeOnly both kinds that the item touches are collected in the result.
    EXPECT_EQ(item.Found, AddrType::Internal | AddrType::Ram | AddrType::Rom);
}

TEST(AddressChecks, ReportsWithoutAddressing) {
    TFakeLayout layout;
    TAddressChecks checks(layout);
    TFakeItem item;
    checks.CheckMemoryItem(item);
    EXPECT_EQ(item.ErrorText, "Target CPU does not support any addressing in this version");
}

TEST(AddressChecks, FindsBitsAlreadyAllocated) {
    struct TBitRow {
        const char* name;
        int bit;
        int bits;
        const char* error;
    };
    // The other item holds bits 0 and 1. Bits 2 and 3 are therefore free, while bit 1 alone or
    // bits 1 and 2 collide. Singular or plural follows the number of bits of the checked item, and
    // bit -1 stands for the whole byte, which collides with any held bit.
    const TBitRow rows[] = {
        {"other_bits", 2, 2, ""},
        {"one_shared_bit", 1, 1, "Selected bit is already used by another device (from bean Led)"},
        {"shared_bits", 1, 2, "Selected bits are already used by another device (from bean Led)"},
        {"whole_byte", -1, 1, "Memory is already used by another device (from bean Led)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TFakeLayout layout = SampleLayout();
        TAddressChecks checks(layout);
        TFakeItem held;
        held.Types = AddrType::Internal | AddrType::Ram | AddrType::Allocate;
        held.Address = 0x300;
        held.Bit = 0;
        held.Bits = 2;
        held.Bean = "Led";
        // The copy keeps address 0x300 and the memory types, so only the bits decide. Its bean
        // name is cleared so that "from bean Led" in the message must mean the other item.
        TFakeItem item = held;
        item.Bean.clear();
        item.Bit = row.bit;
        item.Bits = row.bits;
        checks.RegisterAddressItem(&held, false, true);
        checks.RegisterAddressItem(&item, false, true);
        checks.CheckMemoryItem(item);
        EXPECT_EQ(item.ErrorText, row.error);
    }
}

TEST(AddressChecks, PlacesExternalMemoryBlocksInFreeExternalSpace) {
    // Placing a block changes the vector it is given, so each case starts from a new one.
    const auto freeSpace = [] {
        return std::vector<TMemoryDef>{{0x0000, 0x1000, 8, MemoryKind::Ram, ""},
                                       {0x8000, 0x8000, 8, MemoryKind::External, ""}};
    };
    std::vector<TMemoryDef> whole = freeSpace();
    // The range, with its exclusive end, fills the free block exactly. The entry then just changes
    // its kind and no new one is added; the last argument chooses RAM for true and ROM for false.
    EXPECT_EQ(PlaceExternalMemoryBlock(whole, 0x8000, 0x10000, true), "");
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[1].Kind, MemoryKind::External | MemoryKind::Ram);

    std::vector<TMemoryDef> middle = freeSpace();
    // A block in the middle splits the free entry into three: free 0x8000 to 0x9000, the ROM
    // block, and free 0xA000 to 0x10000. Together with internal RAM that makes four entries.
    EXPECT_EQ(PlaceExternalMemoryBlock(middle, 0x9000, 0xA000, false), "");
    ASSERT_EQ(middle.size(), 4u);
    EXPECT_EQ(middle[1].GetEnd(), 0x9000);
    EXPECT_EQ(middle[2].Kind, MemoryKind::External | MemoryKind::Rom);
    EXPECT_EQ(middle[3].Start, 0xA000);
    EXPECT_EQ(middle[3].GetEnd(), 0x10000);
    EXPECT_TRUE(middle[3].IsFreeExternal());

    struct TRow {
        const char* name;
        std::int64_t start;
        std::int64_t end;
        const char* error;
    };
    // The texts depend on what the range meets: it starts in free space and runs out of it, it
    // shares bytes with used memory, or it meets nothing. 0x7000 to 0x8000 only touches the free
    // block, since the end is exclusive. Equal start and end means no block and no error.
    const TRow rows[] = {
        {"beyond_free_space", 0xF000, 0x11000, "Memory address range exceeds external memory"},
        {"over_internal_ram", 0x0800, 0x1800, "Memory address range overlaps with another memory"},
        {"gap_touching_free_space", 0x7000, 0x8000,
         "Address range is out of external address space"},
        {"no_size", 0x9000, 0x9000, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<TMemoryDef> map = freeSpace();
        EXPECT_EQ(PlaceExternalMemoryBlock(map, row.start, row.end, true), row.error);
    }
}

// A check that registers a new item on every pass would make the passes go on for ever.
TEST(AddressChecks, StopsRecheckingItemsThatKeepRegisteringItems) {
    TFakeLayout layout = SampleLayout();
    TAddressChecks checks(layout);
    // A deque keeps the addresses of its elements when it grows at the end. The registered
    // pointers would dangle with a vector.
    std::deque<TFakeItem> spawned;
    TFakeItem item;
    int checked = 0;
    item.Check = [&] {
        ++checked;
        checks.RegisterAddressItem(&spawned.emplace_back(), false, true);
    };
    checks.RegisterAddressItem(&item, false, true);
    EXPECT_EQ(layout.InternalErrors,
              std::vector<std::string>{
                  "internal error: address items keep changing while they are checked"});
    // The limit on repeated passes has to stop the loop early, and it must report the problem
    // once, not on every pass.
    EXPECT_LE(checked, 3);

    TFakeLayout quiet = SampleLayout();
    TAddressChecks settled(quiet);
    TFakeItem a;
    TFakeItem b;
    int passes = 0;
    a.Check = [&] { ++passes; };
    settled.RegisterAddressItem(&a, false, true);
    settled.RegisterAddressItem(&b, false, true);
    settled.RegisterAddressItem(&a, true, true);
    // Both new registrations and the repeated one for the known item run the check of the first
    // item, three times in all. Ordinary repeated changes must not be mistaken for items that
    // never settle.
    EXPECT_EQ(passes, 3);
    EXPECT_TRUE(quiet.InternalErrors.empty());
}

// Any exception of a check ends the pass quietly, and the next change checks again.
TEST(AddressChecks, ACheckThatRaisesEndsThePassQuietly) {
    TFakeLayout layout = SampleLayout();
    TAddressChecks checks(layout);
    TFakeItem calm;
    TFakeItem failing;
    int calmChecks = 0;
    calm.Check = [&] { ++calmChecks; };
    failing.Check = [] { throw std::out_of_range("size out of range"); };
    checks.RegisterAddressItem(&calm, false, true);
    ASSERT_EQ(calmChecks, 1);
    // The last registered is checked first: its failure leaves the other unchecked.
    EXPECT_NO_THROW(checks.RegisterAddressItem(&failing, false, true));
    EXPECT_EQ(calmChecks, 1);
    EXPECT_TRUE(layout.InternalErrors.empty());
    // Assigning {} empties the hook, so the item no longer throws. The next pass can then reach
    // the calm item again and raise its count from 1 to 2.
    failing.Check = {};
    checks.RegisterAddressItem(&failing, true, true);
    EXPECT_EQ(calmChecks, 2) << "the guard was released";
}

TEST(AddressChecks, PlacesTranslatedExternalBlocksAndReportsEach) {
    // The empty layout is enough here, because the blocks are placed into the map passed to the
    // call.
    TFakeLayout layout;
    TAddressChecks checks(layout);
    std::vector<TMemoryDef> map{{0x0000, 0x1000, 8, MemoryKind::Ram, ""},
                                {0x8000, 0x8000, 8, MemoryKind::External, ""}};
    // Data items are moved up by 0x8000; code items are not.
    checks.AddrChange = {AddrType::Data, 0, 0x8000};
    // Each block is address, size and whether it is data. The first moves to 0x9000 and fits, the
    // second stays at 0x0000 and hits internal RAM, and the third has no size. The errors come
    // back in the order of the blocks, and a failed block does not stop the ones after it.
    const std::vector<std::string> errors = checks.AddExternalMemoryBlocks(
        map, {{0x1000, 0x1000, true}, {0x0000, 0x0800, false}, {0x2000, 0, true}});
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "", "Memory address range overlaps with another memory", ""}));
    // Only the first block changed the map, splitting the free entry around 0x9000 to 0xA000.
    ASSERT_EQ(map.size(), 4u);
    EXPECT_EQ(map[2].Start, 0x9000);
    EXPECT_EQ(map[2].Kind, MemoryKind::External | MemoryKind::Ram);
    // A size of 0x80000000, one more than a signed 32-bit number can hold, throws instead of
    // giving an error text.
    EXPECT_THROW((void)checks.AddExternalMemoryBlocks(map, {{0x9000, 0x80000000LL, true}}),
                 std::out_of_range);
}

TEST(AddressChecks, ReportsTheMemoryUsersOfRegisteredItems) {
    TFakeLayout layout = SampleLayout();
    TAddressChecks checks(layout);
    EXPECT_EQ(checks.GetMemoryUsers(false), std::nullopt);
    TFakeItem buffer;
    buffer.Types = AddrType::Internal | AddrType::Ram | AddrType::Data;
    buffer.Address = 0x200;
    buffer.Size = 0x10;
    buffer.Bean = "Buf1";
    TFakeItem flag;
    flag.Types = AddrType::Internal | AddrType::Ram;
    flag.Address = 0x204;
    flag.Size = 0;
    checks.RegisterAddressItem(&buffer, false, true);
    checks.RegisterAddressItem(&flag, false, true);
    // Found starts at 0, so both items are checked before their memory kinds are asked for.
    checks.CheckMemoryItem(buffer);
    checks.CheckMemoryItem(flag);
    const auto users = checks.GetMemoryUsers(false);
    ASSERT_TRUE(users);
    ASSERT_EQ(users->size(), 2u);
    EXPECT_EQ(users->front().Start, 0x204); // last registered first
    EXPECT_EQ(users->front().Size, 1);
    EXPECT_EQ(users->front().Kind, MemoryKind::Ram);
    EXPECT_EQ(users->front().AddressingUnit, 1);
    EXPECT_EQ(users->front().Description, "\rUsed by item \"Buffer\".");
    EXPECT_EQ(users->back().Description, "\rUsed by item \"Buffer\" from bean Buf1:Type.");
    EXPECT_EQ(checks.GetMemoryUsers(true), std::nullopt);
    // Both items cover 0x204, and the one registered last wins. The buffer runs from 0x200 to
    // 0x20F, so 0x210 already has no user. The kind has to match too: the same address asked for
    // as ROM finds nothing.
    EXPECT_EQ(checks.FindMemoryUser(0x204, MemoryKind::Ram), &flag);
    EXPECT_EQ(checks.FindMemoryUser(0x20F, MemoryKind::Ram), &buffer);
    EXPECT_EQ(checks.FindMemoryUser(0x210, MemoryKind::Ram), nullptr);
    EXPECT_EQ(checks.FindMemoryUser(0x204, MemoryKind::Rom), nullptr);

    // With true, only items of a translated type are listed: the buffer is a data item, the flag
    // is not. Before this assignment nothing was translated, so the same call gave nullopt.
    checks.AddrChange = {AddrType::Data, 0, 0x1000};
    const auto moved = checks.GetMemoryUsers(true);
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->size(), 1u);
    EXPECT_EQ(moved->front().Start, 0x200); // own addresses
}

} // namespace
} // namespace ds
