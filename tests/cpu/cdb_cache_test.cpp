#include "cpu/cdb_cache.h"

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
                                   "\r\n[Device]\r\nDevice=\r\nBean=Lost\r\nAllocate=\r\n"
                                   "\r\n[_end_]\r\n";

TEST(CdbCache, ReadsBeansModesAndAllocations) {
    test::TTestDataRoots roots;
    roots.WriteInstalled("CPUs/Davez/Davez.cdb", Davez);
    TCdbCache cache;
    const TCdbBeanList* tc0 = cache.GetCdbDeviceBeans("Davez", "tc0");
    ASSERT_NE(tc0, nullptr);
    EXPECT_EQ(*tc0, (TCdbBeanList{"TimerInt=Fast;Period=1;Mode=2", "PWM=;"}));
    EXPECT_EQ(CdbEntryMode("Fast;Period=1;Mode=2"), "Fast");
    EXPECT_EQ(CdbEntryAllocation("Fast;Period=1;Mode=2"), "Period=1;Mode=2");
    EXPECT_EQ(CdbEntryMode(";"), "");
    // A hidden device is found by its plain name.
    ASSERT_NE(cache.GetCdbDeviceBeans("Davez", "WDT"), nullptr);
    EXPECT_EQ(cache.GetCdbDeviceBeans("Davez", "WDT")->front(), "WatchDog=;On");
    EXPECT_EQ(cache.GetCdbDeviceBeans("Davez", "PORTB"), nullptr);
    EXPECT_EQ(cache.GetCdbDeviceTable("Davez")->Devices.size(), 3u); // the nameless one skipped
}

TEST(CdbCache, KeepsTheUnionOfBeansAsADevice) {
    test::TTestDataRoots roots;
    roots.WriteInstalled("CPUs/Davez/Davez.cdb", Davez);
    TCdbCache cache;
    const TCdbBeanList* all = cache.GetCdbDeviceBeans("Davez", "*");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(*all, (TCdbBeanList{"WatchDog", "PWM", "TimerInt", "Init"}));
    EXPECT_EQ(cache.GetCdbDeviceTable("Davez")->Devices.size(), 4u);
    EXPECT_EQ(cache.GetCdbDeviceBeans("Davez", "*"), all);
}

TEST(CdbCache, ReadsAMissingListAgainLater) {
    test::TTestDataRoots roots;
    TCdbCache cache;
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
