// The address item: its address types in definitions and in the templates' text, its size, end
// address, bit number and bit count, its registration with the sample chip's memory map while
// its bean is enabled, the memory check's findings and its symbols.
#include "hwitems/addr_item.h"

#include "hwitems/prph_bean_fixture.h"

#include "cpu/memory_def.h"

#include "items/item_class_registry.h"
#include "template/macro_processor.h"

#include "support/recording_project_windows.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds::test {
namespace {

constexpr std::string_view MemDescription =
    "[Mem]\nDescription=Memory\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=4\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Mem\n"
    "[Property]\nType=TIntgItem\nName=Size\nSymbol=Size\n"
    "[Property]\nType=TIntgItem\nName=Bits\nSymbol=Bits\n"
    "[Property]\nType=TAddrItem\nName=Buffer\nSymbol=Buf\nSize=0\nAddrType=internal,RAM,allocate,\n"
    "NumBitsLink=Bits\nSizeLink=Size\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// The sample chip with an address space of 64 KiB: I/O below 0x100, RAM from 0x100 to 0x8FF.
class TMemoryCpu final : public tCPUUniversal_GDN {
public:
    TMemoryCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    [[nodiscard]] std::optional<std::vector<TMemoryDef>> GetAddressSpace() const override {
        return std::vector<TMemoryDef>{{0, 0x10000, 8, 0, ""}};
    }
    [[nodiscard]] std::optional<std::vector<TMemoryDef>> GetMemoryMap() const override {
        return std::vector<TMemoryDef>{{0, 0x100, 8, MemoryKind::Io, ""},
                                       {0x100, 0x800, 8, MemoryKind::Ram, ""}};
    }
};

class AddrItemTest : public TPrphBeanFixture<TMemoryCpu> {
protected:
    AddrItemTest() {
        roots.WriteInstalled("Beans/Mem/Mem.bean", MemDescription);
        catalogue.beans.insert("Mem");
    }
    static TAddrItem& Buffer(TBean* bean) {
        auto* const item = dynamic_cast<TAddrItem*>(bean->PropertyList()->FindItemBySymbol("Buf"));
        EXPECT_NE(item, nullptr);
        return *item;
    }
    static TIntgItem& Intg(TBean* bean, std::string_view symbol) {
        auto* const item = dynamic_cast<TIntgItem*>(bean->PropertyList()->FindItemBySymbol(symbol));
        EXPECT_NE(item, nullptr) << symbol;
        return *item;
    }
    [[nodiscard]] std::size_t MemoryUsers() const {
        const auto users = davez->GetMemoryUsers(false);
        return users.has_value() ? users->size() : 0;
    }
};

TEST(AddrTypes, ReadWrittenAndShownToTemplates) {
    using namespace AddrType;
    struct Row {
        const char* name;
        const char* text;
        std::uint16_t types;
    };
    const Row rows[] = {
        {"bracketed_with_blank", "[RAM, allocate]", Ram | Allocate},
        {"plain", "RAM,allocate", Ram | Allocate},
        {"final_comma", "external,RAM,", External | Ram},
        {"unknown_name_ignored", "RAM,nonsense", Ram},
        {"empty", "", 0},
        {"all_bits", "multi_bits,one_bit,code,data,IO,FIRMWARE",
         MultiBits | OneBit | Code | Data | Io | Firmware},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AddrTypesFromText(row.text), row.types);
    }
    EXPECT_EQ(AddrTypesToText(Ram | Allocate), "[RAM]");
    EXPECT_EQ(AddrTypesToText(External | Ram | OneTypeOnly), "[external,RAM]");
    EXPECT_EQ(AddrTypesToText(Allocate), "[]");
}

TEST_F(AddrItemTest, DefinitionKeepsTheTypesWithAFinalComma) {
    TBean* const bean = AddEnabled("Mem", "Mem");
    TAddrItem& item = Buffer(bean);
    EXPECT_EQ(item.AddrTypes(), AddrType::Internal | AddrType::Ram | AddrType::Allocate);
    EXPECT_EQ(item.SizeOrBitNum(), &Intg(bean, "Size"));
    EXPECT_EQ(item.NumOfBits(), &Intg(bean, "Bits"));
    TLines lines;
    item.saveItem(lines);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "AddrType=internal,RAM,allocate,"),
              lines.end());
    // The templates set the kinds; the item keeps its own allocation flag.
    item.SetAddrTypeText("[external,ROM,one_type_only]");
    EXPECT_EQ(item.AddrTypes(), AddrType::External | AddrType::Rom | AddrType::Allocate);
    // Without the key the set stays; a size beyond 32 bits is refused.
    TAddrItem loose(nullptr);
    int cursor = 0;
    const TLines plain = {"Name=Loose", "Symbol=Loose"};
    loose.loadItem(plain, cursor);
    EXPECT_EQ(loose.AddrTypes(), AddrType::External);
    cursor = 0;
    const TLines huge = {"Name=Huge", "Symbol=Huge", "Size=4294967296"};
    EXPECT_THROW(loose.loadItem(huge, cursor), std::range_error);
}

TEST_F(AddrItemTest, SizesEndAddressesAndBits) {
    TBean* const bean = AddEnabled("Mem", "Mem");
    TAddrItem& item = Buffer(bean);
    struct Row {
        const char* name;
        std::uint16_t types;
        std::int64_t address;
        std::int64_t size; // the size (or bit number) item's value
        std::int64_t bits;
        std::uint32_t expectedSize;
        std::int64_t end;
        int bitNumber;
        int bitCount;
    };
    using namespace AddrType;
    const Row rows[] = {
        {"block", Ram, 0x100, 16, 0, 16, 0x110, -1, 1},
        {"size_zero_ends_one_further", Ram, 0x100, 0, 0, 0, 0x101, -1, 1},
        {"bit_at_the_top_overflows", OneBit, 0xFFFFFFFF, 3, 0, 1, 0xFFFFFFFF, 3, 1},
        {"bit_group", MultiBits, 0x20, 2, 4, 1, 0x21, 2, 4},
        {"size_beyond_32_bits", Ram, 0x100, 0x100000000LL, 0, 0xFFFFFFFFU, 0xFFFFFFFF, -1, 1},
        {"address_beyond_32_bits", Ram, 0x100000000LL, 1, 0, 1, 0xFFFFFFFF, -1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        item.SetAddrType(row.types);
        item.setValue(row.address);
        Intg(bean, "Size").setValue(row.size);
        Intg(bean, "Bits").setValue(row.bits);
        EXPECT_EQ(item.GetSize(), row.expectedSize);
        EXPECT_EQ(item.GetEndAddress(), row.end);
        EXPECT_EQ(item.GetBitNumber(), row.bitNumber);
        EXPECT_EQ(item.GetNumOfBits(), row.bitCount);
    }
    item.SetAddrType(Ram);
    Intg(bean, "Size").setMinValue(-10);
    Intg(bean, "Size").setValue(-1);
    EXPECT_THROW((void)item.GetSize(), std::range_error);
    // Without a size item the fixed size counts.
    item.SetSizeOrBitNum(nullptr);
    item.SetFixedSize(8);
    EXPECT_EQ(item.GetSize(), 8U);
}

TEST_F(AddrItemTest, RegistersWhileItsBeanIsEnabledAndReportsOverlaps) {
    TBean* const one = AddEnabled("Mem", "Mem");
    TAddrItem& item = Buffer(one);
    item.setValue(0x100);
    Intg(one, "Size").setValue(16);
    item.recheck();
    EXPECT_TRUE(item.IsRegistered());
    EXPECT_TRUE(item.IsMemoryAllocated());
    EXPECT_FALSE(item.hasError()) << item.errorText();
    EXPECT_EQ(MemoryUsers(), 1U);
    item.makeDefines();
    TMacroProcessor& mp = *env.Status().MacroProcessor;
    EXPECT_EQ(mp.SymbolValue("Buf_Internal"), "yes");
    EXPECT_EQ(mp.SymbolValue("Buf_RAM"), "yes");
    EXPECT_EQ(mp.SymbolValue("Buf_External"), "no");
    EXPECT_EQ(mp.SymbolValue("Buf_ROM"), "no");
    // A two bean's buffer overlapping the one.
    TBean* const two = AddEnabled("Mem", "Mem");
    TAddrItem& other = Buffer(two);
    other.setValue(0x108);
    Intg(two, "Size").setValue(4);
    other.recheck();
    EXPECT_EQ(MemoryUsers(), 2U);
    EXPECT_EQ(other.errorText(),
              "Memory is already used by another device (from bean " + one->GetDeviceName() + ")");
    // Disabling the one bean takes its buffer out of the map at its next check.
    one->SetEnabled(false);
    item.recheck();
    EXPECT_FALSE(item.IsRegistered());
    EXPECT_EQ(MemoryUsers(), 1U);
    other.recheck();
    EXPECT_FALSE(other.hasError()) << other.errorText();
    // Destruction leaves the map too: the list prepares its items before it destroys them.
    other.prepare_destroy();
    EXPECT_FALSE(other.IsRegistered());
    (void)two->PropertyList()->Delete(two->PropertyList()->IndexOf(&other));
    EXPECT_EQ(MemoryUsers(), 0U);
}

// A buffer that does not hold its memory, of a disabled bean or disabled itself, is still
// checked against the memory map: its error shows and the templates get what it now points at.
TEST_F(AddrItemTest, ABufferOutOfTheMapIsCheckedAgainstTheMemory) {
    TBean* const bean = AddEnabled("Mem", "Mem");
    TAddrItem& item = Buffer(bean);
    Intg(bean, "Size").setValue(16);
    item.setValue(0x100);
    item.recheck();
    ASSERT_TRUE(item.IsRegistered());

    bean->SetEnabled(false);
    item.setValue(0x9000);
    item.recheck();
    EXPECT_FALSE(item.IsRegistered());
    EXPECT_EQ(item.errorText(), "There is no access into memory from 0x9000 to 0x9010");

    bean->SetEnabled(true);
    item.setValue(0x100);
    item.recheck();
    ASSERT_TRUE(item.IsRegistered());
    item.setDisabled(true);
    item.setValue(0x10);
    item.recheck();
    EXPECT_FALSE(item.IsRegistered());
    EXPECT_EQ(item.errorText(),
              "There is I/O space from 0x0000 to 0x00FF, but required memory is internal RAM");
    SelectBeanSymbols(item);
    item.makeDefines();
    EXPECT_EQ(env.Status().MacroProcessor->SymbolValue("Buf_RAM"), "no");
}

// The memory map's jump to a user: a bean's item is shown on the bean's properties, an item of
// the CPU bean's compiler properties (a list that names no owner bean) on its build options.
TEST_F(AddrItemTest, AMemoryUserIsShownOnItsOwnTab) {
    TBean* const mem = AddEnabled("Mem", "Mem");
    TAddrItem& buffer = Buffer(mem);
    buffer.setValue(0x100);
    buffer.recheck();
    auto options = std::make_unique<TInspList>(&env.Status());
    int cursor = 0;
    options->LoadItems(Lines("PropertyCount=1\n[Property]\nType=TAddrItem\nName=Stack\n"
                             "Symbol=Stack\nSize=16\nAddrType=internal,RAM,allocate,\n"
                             "[EndOfProperty]\n"),
                       cursor);
    auto* const stack = dynamic_cast<TAddrItem*>(options->GetItem(0));
    ASSERT_NE(stack, nullptr);
    davez->SetToolPropertyLists(std::move(options), nullptr);
    stack->setValue(0x400);
    stack->recheck();
    ASSERT_FALSE(stack->hasError()) << stack->errorText();
    const auto users = davez->GetMemoryUsers(false);
    ASSERT_TRUE(users.has_value());
    ASSERT_EQ(users->size(), 2U);
    EXPECT_EQ(users->front().Description, "\rUsed by item \"Stack\" from Build Options of the Cpu "
                                          "bean " +
                                              davez->GetDeviceName() + ":" +
                                              davez->GetBaseTypeName() + ".");
    struct TRow {
        std::string name;
        std::int64_t address;
        TComp* owner;
        std::string tab;
        std::string item;
    };
    const std::vector<TRow> rows = {
        {"bean_property", 0x100, mem, "SelectTab &Properties", "SelectItem Buf"},
        {"build_option", 0x40F, davez, "SelectTab &Build options", "SelectItem Stack"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TRecordingInspectorWindow inspector;
        davez->ShowMemoryUser(row.address, MemoryKind::Ram);
        EXPECT_EQ(inspector.node, row.owner);
        EXPECT_EQ(inspector.calls, (std::vector<std::string>{row.tab, row.item}));
    }
    // An address nobody uses shows nothing.
    TRecordingInspectorWindow inspector;
    davez->ShowMemoryUser(0x600, MemoryKind::Ram);
    EXPECT_EQ(inspector.node, nullptr);
    EXPECT_TRUE(inspector.calls.empty());
    davez->SetToolPropertyLists(nullptr, nullptr);
}

TEST_F(AddrItemTest, ReplacesTheStandInByName) {
    const auto made = CreateItemByClassName("TAddrItem", nullptr);
    EXPECT_NE(dynamic_cast<TAddrItem*>(made.get()), nullptr);
}

} // namespace
} // namespace ds::test
