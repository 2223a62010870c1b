/*
 * Checks how an interrupt source picks one of its registers from the class bits in a query, and
 * how it passes usage on to its external pins. A shared helper fills in the registers, with
 * priority and request optional, so that the fallback between them can be seen. The edge register
 * is left unnamed throughout.
 */
#include "devices/interrupt_device.h"

#include "devices/device_test_support.h"
#include "devices/pin_device.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

// The masks 1, 2 and 4 and the addresses 0x10, 0x20 and 0x30 are distinct, so a reply shows which
// register gave it.
void Name(TInterruptDevice& source, bool withPriority, bool withRequest) {
    source.Features = {35, FeatRISE};
    if (withPriority) {
        source.PriorityRegister = MakeDeviceRegister(0x10, "IPR", 1);
    }
    source.EnableRegister = MakeDeviceRegister(0x20, "IER", 2);
    if (withRequest) {
        source.RequestRegister = MakeDeviceRegister(0x30, "IFR", 4);
    }
}

TEST(InterruptDevice, SelectsRegistersByTheClassBits) {
    TInterruptDevice full;
    Name(full, true, true);
    EXPECT_EQ(full.GetFeatureValue({}), 0x10); // the priority register when named
    EXPECT_EQ(full.GetFeatureValue({FeatClassBit36}), 0x20);
    // Class bit 37 selects the request register, whose mask is 4.
    EXPECT_EQ(full.GetFeatureMask({FeatClassBit37}), 4);
    EXPECT_EQ(full.GetFeatureValue({FeatClassBit39}), 0x10);
    EXPECT_EQ(full.GetFeatureValue({FeatClassBit38}), -1); // no edge register

    TInterruptDevice bare;
    Name(bare, false, false);
    EXPECT_EQ(bare.GetFeatureValue({}), 0x20); // the enable register next
    EXPECT_EQ(bare.GetFeatureValue({FeatClassBit37}), -1);
    EXPECT_EQ(bare.GetFeatureText({FeatClassBit37}), "");
    EXPECT_EQ(bare.GetFeatureText({FeatRISE}), ""); // priority chosen by the set, unnamed
}

TEST(InterruptDevice, UsesAndReleasesItsPins) {
    TInterruptDevice source;
    Name(source, true, true);
    source.SetPosition(5, 1);
    TPinDevice pin1;
    TPinDevice pin2;
    pin1.SetPosition(1, 3);
    pin1.PinNumber = 3;
    pin2.SetPosition(1, 7);
    pin2.PinNumber = 7;
    source.AddExternalPin(&pin1);
    source.AddExternalPin(&pin2);
    // The pin list ends with a 0 entry after the numbers of both pins.
    EXPECT_EQ(PinNumbersOf(source), (std::vector<std::uint16_t>{3, 7, 0}));

    source.Release(0); // free: nothing happens
    EXPECT_EQ(source.GetUsageCount(), 0);
    // One use of the source counts once on itself and once on each linked pin; Release takes the
    // counts back the same way.
    source.Use(0);
    EXPECT_EQ(source.GetUsageCount(), 1);
    EXPECT_EQ(pin1.GetUsageCount(), 1);
    EXPECT_EQ(pin2.GetUsageCount(), 1);
    source.Release(0);
    EXPECT_EQ(pin1.GetUsageCount(), 0);
    EXPECT_FALSE(source.SolveTiming(nullptr, 1, 1, 1));
}

TEST(InterruptDevice, SettingsListNamedRegisters) {
    TInterruptDevice source;
    Name(source, false, true);
    // Settings are written as name=mask in decimal. The unnamed priority register gives no entry,
    // not even an empty one.
    EXPECT_EQ(source.GetSettings(), (std::vector<std::string>{"IER=2", "IFR=4"}));
}

} // namespace
} // namespace ds
