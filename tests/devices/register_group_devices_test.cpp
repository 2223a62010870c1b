/*
 * Checks devices that group registers or other devices: which features they report, how use
 * spreads through them, and how two groups are compared. Plain test devices stand in as fathers
 * and members, so a usage count shows exactly how often a call arrived. Comparisons yield text
 * lines, and the tests pin their wording.
 */
#include "devices/register_group_devices.h"

#include "devices/device_test_support.h"
#include "devices/pin_device.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(RegisterGroupDevices, ModuleBitCountsAsPresent) {
    TBunchRegDevice group;
    EXPECT_TRUE(group.HasFeatures({FeatModuleDevice}));
    EXPECT_FALSE(group.HasFeatures({FeatTIMER}));
    EXPECT_FALSE(group.LacksFeatures({FeatModuleDevice}));
    // A feature can be present and still have no value; -1 is the answer for that.
    EXPECT_EQ(group.GetFeatureValue({}), -1);
    EXPECT_EQ(group.GetFeatureValue({FeatModuleDevice}), -1);
    EXPECT_EQ(PinNumbersOf(group), (std::vector<std::uint16_t>{0}));
}

TEST(RegisterGroupDevices, UniversalUseReachesChildrenAndFathersOnce) {
    TUniversalDevice device;
    test::TPlainDevice father;
    test::TPlainDevice child1({}, 3, 1);
    test::TPlainDevice child2({}, 3, 2);
    device.AddFather(&father);
    device.AddMember(&child1);
    device.AddMember(&child2);
    device.Use(0);
    EXPECT_EQ(device.GetUsageCount(), 1);
    EXPECT_EQ(father.GetUsageCount(), 1);
    EXPECT_EQ(child1.GetUsageCount(), 1);
    EXPECT_EQ(child2.GetUsageCount(), 1);
    // A child's use coming up does not go back down to its siblings.
    child1.Use(0);
    EXPECT_EQ(child2.GetUsageCount(), 1);
    // One use came from the direct call and one came up from child1.
    EXPECT_EQ(device.GetUsageCount(), 2);
}

TEST(RegisterGroupDevices, ComparesRegistersByNameAddressAndMask) {
    TBunchRegDevice mine;
    TBunchRegDevice other;
    mine.AddRegister(MakeDeviceRegister(0x10, "A", 1));
    mine.AddRegister(MakeDeviceRegister(0x11, "B", 1));
    other.AddRegister(MakeDeviceRegister(0x10, "A", 1));
    other.AddRegister(MakeDeviceRegister(0x11, "B", 3));
    // The line shows the address in decimal (0x11 is 17) and the mask of the calling side.
    // Register A is equal on both sides and gives no line.
    EXPECT_EQ(mine.CompareWith(other, test::SamePlace),
              (std::vector<std::string>{"Register added/changed: B - 17 : 1"}));
}

TEST(RegisterGroupDevices, ComparatorComparesItsPins) {
    TACompareDevice mine;
    TACompareDevice other;
    test::TPlainDevice pin({}, 1, 4);
    mine.AddMember(&pin);
    EXPECT_EQ(mine.CompareWith(other, test::SamePlace),
              (std::vector<std::string>{"Number of pins differs 1 (0)"}));
    // A member is listed as two texts, here the 1 and 4 the pin was built with.
    EXPECT_EQ(mine.GetMembers({}), (TDeviceLines{"1", "4"}));
}

} // namespace
} // namespace ds
