/*
 * Feeds a small bean list to the CPU bean cache and checks what can then be looked up by CPU name
 * and device name. Each test writes the list into its own data roots as CPUs/Davez/Davez.cdb and
 * starts with a fresh cache, so its first lookup has to go to the file. Lookups hand back pointers
 * to lists the cache keeps, and null when the device or the file is not there. The device name "*"
 * asks for the beans of all devices together.
 */
#include "cpu/cdb_cache.h"

#include "support/alloc_entry_print.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

constexpr std::string_view Davez = "[Davez]\r\n"
                                   ";- Cpu-Prph-Bean-Alloc database V1.002\r\n"
                                   "\r\n[Device]\r\nDevice=#~none~#\r\nBean=Init\r\nAllocate=\r\n"
                                   "\r\n[Device]\r\nDevice=TC0\r\nBean=TimerInt\r\nMode=Fast\r\n"
                                   "Allocate=Period=1;Mode=2\r\nBean=PWM\r\nAllocate=\r\n"
                                   "\r\n[Device]\r\nDevice=`WDT\r\nBean=WatchDog\r\nAllocate=On\r\n"
                                   "\r\n[Device]\r\nDevice=UART\r\nBean=Gauge\r\n"
                                   "Mode=Fast; baud=9600\r\nAllocate=Chan=UART;Pin=PD0\r\n"
                                   "\r\n[Device]\r\nDevice=\r\nBean=Lost\r\nAllocate=\r\n"
                                   "\r\n[_end_]\r\n";

TEST(CdbCache, ReadsBeansModesAndAllocations) {
    test::TTestDataRoots roots;
    roots.WriteInstalled("CPUs/Davez/Davez.cdb", Davez);
    TCdbCache cache;
    // The list spells the device TC0, so this lookup also shows that case does not matter in
    // device names.
    const TCdbBeanList* tc0 = cache.GetCdbDeviceBeans("Davez", "tc0");
    ASSERT_NE(tc0, nullptr);
    // An entry without "Mode" has an empty mode.
    EXPECT_EQ(*tc0, (TCdbBeanList{{"TimerInt", "Fast", "Period=1;Mode=2"}, {"PWM", "", ""}}));
    // A mode that holds ";" and "=" stays whole, apart from the allocation.
    const TCdbBeanList* uart = cache.GetCdbDeviceBeans("Davez", "UART");
    ASSERT_NE(uart, nullptr);
    EXPECT_EQ(*uart, (TCdbBeanList{{"Gauge", "Fast; baud=9600", "Chan=UART;Pin=PD0"}}));
    // A hidden device is found by its plain name.
    ASSERT_NE(cache.GetCdbDeviceBeans("Davez", "WDT"), nullptr);
    EXPECT_EQ(cache.GetCdbDeviceBeans("Davez", "WDT")->front(),
              (TAllocEntry{"WatchDog", "", "On"}));
    EXPECT_EQ(cache.GetCdbDeviceBeans("Davez", "PORTB"), nullptr);
    EXPECT_EQ(cache.GetCdbDeviceTable("Davez")->Devices.size(), 4u); // the nameless one skipped
}

TEST(CdbCache, KeepsTheUnionOfBeansAsADevice) {
    test::TTestDataRoots roots;
    roots.WriteInstalled("CPUs/Davez/Davez.cdb", Davez);
    TCdbCache cache;
    // The walk is not simply the file backwards: UART follows WDT in the list, yet WatchDog is
    // expected before Gauge. The order fits the plain names sorted as #~none~#, TC0, UART, WDT and
    // taken from the end.
    const TCdbBeanList* all = cache.GetCdbDeviceBeans("Davez", "*");
    ASSERT_NE(all, nullptr);
    // Bean names only, walking the devices and their entries from the last.
    EXPECT_EQ(*all, (TCdbBeanList{{"WatchDog", "", ""},
                                  {"Gauge", "", ""},
                                  {"PWM", "", ""},
                                  {"TimerInt", "", ""},
                                  {"Init", "", ""}}));
    // Four devices came from the list; asking for "*" stored the union beside them, which makes
    // five.
    EXPECT_EQ(cache.GetCdbDeviceTable("Davez")->Devices.size(), 5u);
    EXPECT_EQ(cache.GetCdbDeviceBeans("Davez", "*"), all);
}

TEST(CdbCache, ReadsAMissingListAgainLater) {
    test::TTestDataRoots roots;
    TCdbCache cache;
    // A failed read must not be remembered, or the list written next would stay invisible to this
    // cache.
    EXPECT_EQ(cache.GetCdbDeviceBeans("Davez", "TC0"), nullptr);
    roots.WriteInstalled("CPUs/Davez/Davez.cdb", Davez);
    EXPECT_NE(cache.GetCdbDeviceBeans("Davez", "TC0"), nullptr);
    // A list without the CPU's section gives an empty table.
    roots.WriteInstalled("CPUs/Other/Other.cdb", Davez);
    ASSERT_NE(cache.GetCdbDeviceTable("Other"), nullptr);
    EXPECT_TRUE(cache.GetCdbDeviceTable("Other")->Devices.empty());
}

} // namespace
} // namespace ds
