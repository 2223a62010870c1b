// Register-bit answers from the register lists' texts, pin lists by role and a converter's A/D
// channels in result order, on a scripted model of a few made-up devices.
#include "cpu/pin_lists.h"

#include "cpu/cpu_allocation_cpu.h"
#include "cpu/scripted_cpu_model.h"
#include "devices/device_feature_set.h"
#include "items/items_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

constexpr int FeatADC = 24;
using Q = TRegisterQuery;

TEST(PinLists, AnswersRegisterBitQueriesFromTheListTexts) {
    // address, after-reset mask, register mask, usage mask
    constexpr std::string_view Masks = "37,00010000,11110000,00000011";
    // Records are separated by # and hold a bit or a range of bits, a name and a hint. The record
    // whose bit is x cannot be read and is passed over without losing the one after it.
    constexpr std::string_view Bits = "0;EN;Enable#1-3;MODE;Mode select#x;BAD;skipped#5;IE;Int";
    struct Row {
        const char* name;
        std::string_view value;
        Q kind;
        int bit;
        std::string_view field;
        std::string expected;
    };
    // A mask is written with its highest bit first, so bit 4 of the eight characters 00010000 is
    // the fourth one, 1. Inside the range 1-3 a bit is counted from the start: bit 2 is 2 - 1 = 1,
    // hence MODE1, and the size is 3 - 1 + 1 = 3. Width and BitOffset are asked with bit 254,
    // which neither text has, and still answer. When two records give the same bit, the first name
    // wins but the last hint does.
    const Row rows[] = {
        {"reset_bit4_set", Masks, Q::BitReset, 4, "", "1"},
        {"reset_bit0_is_last_character", Masks, Q::BitReset, 0, "", "0"},
        {"access_bit7_is_first_character", Masks, Q::BitAccess, 7, "", "1"},
        {"access_bit3", Masks, Q::BitAccess, 3, "", "0"},
        {"reset_all_bits", Masks, Q::BitReset, AllRegisterBits, "", "00010000"},
        {"access_all_bits", Masks, Q::BitAccess, AllRegisterBits, "", "11110000"},
        {"bit_beyond_width_is_empty", Masks, Q::BitReset, 8, "", ""},
        {"width_from_last_field", Masks, Q::Width, 254, "", "8"},
        {"name_of_single_bit", Bits, Q::BitName, 0, "", "EN"},
        {"name_inside_range", Bits, Q::BitName, 2, "", "MODE1"},
        {"hint_inside_range_keeps_separator", Bits, Q::BitHint, 2, "", ";Mode select, bit 1"},
        {"hint_of_single_bit", Bits, Q::BitHint, 0, "", ";Enable"},
        {"size_of_range_from_its_start", Bits, Q::BitsSize, 1, "", "3"},
        {"size_of_single_bit", Bits, Q::BitsSize, 0, "", "1"},
        {"bits_name_only_from_range_start", Bits, Q::BitsName, 2, "", ""},
        {"bits_name_at_range_start", Bits, Q::BitsName, 1, "", "MODE"},
        {"bits_hint_at_range_start", Bits, Q::BitsHint, 1, "", ";Mode select"},
        {"offset_by_field_name", Bits, Q::BitOffset, 254, "MODE", "1"},
        {"offset_needs_whole_name", Bits, Q::BitOffset, 254, "MOD", ""},
        {"record_after_broken_one", Bits, Q::BitName, 5, "", "IE"},
        {"bit_without_record", Bits, Q::BitName, 4, "", ""},
        {"later_exact_hint_replaces", "1;A;first#1;B;second", Q::BitHint, 1, "", ";second"},
        {"first_exact_name_answers", "1;A;first#1;B;second", Q::BitName, 1, "", "A"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RegisterBitAnswer(row.value, row.kind, row.bit, row.field), row.expected);
    }
}

class PinListsTest : public ::testing::Test {
protected:
    test::TItemsEnv env;
    test::TScriptedCpuModel cpu{&env.Status()};
};

TEST_F(PinListsTest, TheCpuFindsRegistersInItsSortedListsOnceTheyHaveLines) {
    const ITemplateCpu& templ = cpu;
    // Asking before there are any lines gives an empty text, and that answer must not stick: the
    // same query finds the register below.
    EXPECT_EQ(templ.GetRegisterInfo("CTRL", Q::BitReset, 4, ""), "");
    // STAT is given before CTRL on purpose of the search, which works on the sorted list and not
    // on this order. The last mask of CTRL has four characters, so its width is 4 although the
    // other masks have eight.
    cpu.resourceLines = {"STAT=38,00000001,11111111,11111111", "CTRL=37,00010000,11110000,1111"};
    cpu.bitLines = {"CTRL=0;EN;Enable#1-3;MODE;Mode select", "STAT=0;RDY;Ready"};
    EXPECT_EQ(templ.GetRegisterInfo("CTRL", Q::BitReset, 4, ""), "1");
    EXPECT_EQ(templ.GetRegisterInfo("STAT", Q::BitReset, 0, ""), "1");
    EXPECT_EQ(templ.GetRegisterInfo("CTRL", Q::Width, 254, ""), "4");
    EXPECT_EQ(templ.GetRegisterInfo("CTRL", Q::BitOffset, 254, "MODE"), "1");
    EXPECT_EQ(templ.GetRegisterInfo("STAT", Q::BitName, 0, ""), "RDY");
    // A name is matched whole and with case, so neither the beginning of CTRL nor its lower case
    // form finds it.
    EXPECT_EQ(templ.GetRegisterInfo("CTR", Q::BitName, 0, ""), "");
    EXPECT_EQ(templ.GetRegisterInfo("ctrl", Q::BitName, 0, ""), "");
    EXPECT_EQ(cpu.GetSortedResourceList().Count(), 2);
}

TEST_F(PinListsTest, ListsThePinsADeviceNamesForARole) {
    // Pin numbers in the specials count from 1, so 3 means P3.
    cpu.pins = {"P1", "P2", "P3", "P4", "P5"};
    cpu.Add({.Name = "PTA1", .DefaultName = "PA1"});
    struct Row {
        const char* name;
        std::vector<std::string> specials;
        TPinRole role;
        std::vector<std::string> expected;
    };
    // Entries are read in the order of their numbers, and an entry without a number can take the
    // place of the first. A missing number, a text such as two or a value such as 70000 ends the
    // list, so entries after it are lost. Pin 9 is a valid number without a name among the five
    // pins, and is only skipped. With the value 65535 the pin comes from the parentheses: PA1 is
    // found as the default name of PTA1, while an unknown name is kept as written.
    const Row rows[] = {
        {"plain_then_one_without_zero",
         {"Compare(x)=3", "Compare1(x)=5"},
         TPinRole::Compare,
         {"P3", "P5"}},
        {"gap_after_zero_ends", {"Compare0(x)=2", "Compare2(x)=4"}, TPinRole::Compare, {"P2"}},
        {"pin_by_database_name", {"Output(PA1)=65535"}, TPinRole::Output, {"PTA1"}},
        {"unknown_name_kept", {"Output(Elsewhere)=65535"}, TPinRole::Output, {"Elsewhere"}},
        {"not_a_number_ends", {"Mode0(x)=1", "Mode1(x)=two", "Mode2(x)=3"}, TPinRole::Mode, {"P1"}},
        {"out_of_range_ends", {"Mode0(x)=70000", "Mode1(x)=1"}, TPinRole::Mode, {}},
        {"pin_without_name_skipped", {"Counter0(x)=9", "Counter1(x)=4"}, TPinRole::Counter, {"P4"}},
        {"other_role_ignored", {"Compare(x)=3"}, TPinRole::Control, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Keeps PTA1 and drops the TMR of the row before, so that the name TMR finds the device
        // added next.
        cpu.devices.resize(1);
        cpu.Add({.Name = "TMR", .Specials = row.specials});
        EXPECT_EQ(cpu.GetDevicePinList("TMR", row.role), row.expected);
    }
    EXPECT_TRUE(cpu.GetDevicePinList("nothing", TPinRole::Compare).empty());
}

// Builds one converter with two result registers. RES0 is at position 1 of cpu.devices, where the
// tests below change its channel indexes.
class ADChannelOrderTest : public PinListsTest {
protected:
    ADChannelOrderTest() {
        cpu.Add({.Name = "ADC",
                 .Features = {FeatADC},
                 .Members = {"RES0", "RES1", "ADC_INT"},
                 .Cooperatives = std::vector<std::string>{"ADCMODE", "ADC_INT", "AN9"}});
        // No channel has index 1, which leaves a hole between AN0 and AN2.
        cpu.Add({.Name = "RES0",
                 .Features = {FeatADC},
                 .Cooperatives = std::vector<std::string>{"AN0", "AN2", "AN3"},
                 .ChannelIndexes = {{"AN0", 0}, {"AN2", 2}, {"AN3", 3}}});
        // A result register whose cooperative query gives no list stands for itself.
        cpu.Add({.Name = "RES1", .Features = {FeatADC}, .Cooperatives = std::nullopt});
        cpu.Add({.Name = "ADC_INT", .Features = {FeatADC, FeatINTERRUPT}});
        cpu.Add({.Name = "ADCMODE", .Features = {FeatADC}});
        for (const char* pin : {"AN0", "AN2", "AN3", "AN9"}) {
            cpu.Add({.Name = pin, .Features = {FeatADC, FeatISPIN}});
        }
    }
};

TEST_F(ADChannelOrderTest, PlacesChannelsByTheirIndexInTheResultRegister) {
    struct Row {
        const char* name;
        bool withoutOwn;
        bool keepHoles;
        std::vector<std::string> expected;
    };
    // RES0 fills places 0, 2 and 3, and RES1 follows at 4 as its own only channel. Of the
    // converter's own cooperatives only ADCMODE is appended; ADC_INT is marked as an interrupt and
    // AN9 as a pin.
    const Row rows[] = {
        {"holes_kept", true, true, {"AN0", "", "AN2", "AN3", "RES1"}},
        {"holes_removed", true, false, {"AN0", "AN2", "AN3", "RES1"}},
        {"own_cooperatives_appended", false, false, {"AN0", "AN2", "AN3", "RES1", "ADCMODE"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cpu.GetADChannelsInResultOrder("ADC", row.withoutOwn, row.keepHoles),
                  row.expected);
    }
    // An unknown device gives no list, which is not the same as an empty one.
    EXPECT_EQ(cpu.GetADChannelsInResultOrder("nothing", false, false), std::nullopt);
    // The allocation's view takes no flags and answers like the last row: own cooperatives
    // included, holes removed.
    EXPECT_EQ(TCpuAllocationCpu(cpu).GetADChannelsInResultOrder("ADC"),
              (std::vector<std::string>{"AN0", "AN2", "AN3", "RES1", "ADCMODE"}));
}

TEST_F(ADChannelOrderTest, KeepsTheOrderUntilTheNamesAreBuiltAgain) {
    const auto first = cpu.GetADChannelsInResultOrder("ADC", true, true);
    // The new index shows only after NameBuild, because the order worked out by the first call is
    // kept until then. Afterwards AN2 stands at 1 and the hole moves to 2.
    cpu.devices[1].ChannelIndexes["AN2"] = 1;
    EXPECT_EQ(cpu.GetADChannelsInResultOrder("ADC", true, true), first);
    cpu.NameBuild();
    EXPECT_EQ(cpu.GetADChannelsInResultOrder("ADC", true, true),
              (std::vector<std::string>{"AN0", "AN2", "", "AN3", "RES1"}));
}

TEST_F(ADChannelOrderTest, ChannelIndexesGoingBackwardsAreAnError) {
    // AN3 now has index 1 but follows AN2 with index 2. The change is made before the first query,
    // since an order already worked out would be kept.
    cpu.devices[1].ChannelIndexes["AN3"] = 1;
    try {
        (void)cpu.GetADChannelsInResultOrder("ADC", false, false);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The message is compared letter by letter, spelling included.
        EXPECT_EQ(std::string(e.what()),
                  "Error in A/D channels numberring inside A/D result register (CPU=Davez)");
    }
    // The allocation list tries such a converter on no channels.
    EXPECT_THROW((void)TCpuAllocationCpu(cpu).GetADChannelsInResultOrder("ADC"),
                 std::runtime_error);
}

} // namespace
} // namespace ds
