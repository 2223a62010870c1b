/*
 * Checks ports made of registers and pins, and wider ports made of such ports. Usage, member
 * queries and source searches pass from a port down to its pins and from a pin up to its fathers,
 * so the tests look at counts on both sides to see that nothing is counted twice. Port8 and Port16
 * build the linked structures. The comparison tests change one side and read the resulting lines.
 */
#include "devices/port_devices.h"

#include "devices/device_test_support.h"
#include "devices/pin_device.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// Dereferenced without a check, so PUP has to be in the keyword table.
const int PUP = *FindFeatureKeyword("PUP");

// An 8-bit port (group 2) with all slots set to pins 1..8 (group 1) and two registers.
struct Port8 {
    // The links point at the pins in this object, so a Port8 has to stay where it was built. A
    // copy would still refer to the pins of the original.
    TPortLikeDevice port;
    std::array<TPinDevice, 8> pins;
    // firstPin shifts both the index and the pin number, so two ports can have distinct pins: 9
    // gives pins 9 to 16.
    explicit Port8(std::uint16_t index = 1, std::uint16_t firstPin = 1) {
        port.SetPosition(2, index);
        port.SetWidth(8);
        port.AddRegister({1, 0x25, {FeatPORT, FeatR, FeatW, FeatBITS8}, "PORTB", 0xFF});
        port.AddRegister({2, 0x24, {FeatD_X, FeatBITS8}, "DDRB", 0});
        for (int k = 0; k < 8; ++k) {
            auto& pin = pins[static_cast<std::size_t>(k)];
            pin.SetPosition(1, static_cast<std::uint16_t>(firstPin + k));
            pin.PinNumber = static_cast<std::uint16_t>(firstPin + k);
            pin.Features = {FeatPORT, FeatISPIN};
            // Slots count from 1 while the array counts from 0. EXPECT is used because the ASSERT
            // macros cannot be used in a constructor.
            EXPECT_TRUE(port.LinkPin(k + 1, &pin));
        }
    }
};

TEST(PortLikeDevice, AnswersPerRegister) {
    Port8 p;
    EXPECT_TRUE(p.port.HasFeatures({FeatD_X}));
    // One register must hold the whole query. FeatD_X is in the second and FeatR in the first, so
    // together they do not count.
    EXPECT_FALSE(p.port.HasFeatures({FeatD_X, FeatR}));
    EXPECT_EQ(p.port.GetFeatureValue({FeatD_X}), 0x24);
    // An empty query is answered by the first register.
    EXPECT_EQ(p.port.GetFeatureValue({}), 0x25);
    EXPECT_EQ(p.port.GetFeatureValue({PUP}), -1);
    EXPECT_EQ(p.port.GetFeatureMask({PUP}), -1);
    EXPECT_EQ(p.port.GetFeatureText({FeatD_X}), "DDRB");
    EXPECT_EQ(p.port.GetFeaturesOf({FeatD_X}), (TDeviceFeatureSet{FeatD_X, FeatBITS8}));
    EXPECT_TRUE(p.port.LacksFeatures({FeatR})); // the second register has no R
    EXPECT_TRUE(p.port.MatchFeatures({FeatD_X}, {FeatR}));
    // With nothing required, the second register does not rescue the match, although it has
    // neither of the excluded features.
    EXPECT_FALSE(p.port.MatchFeatures({}, {FeatPORT, FeatSERIAL}));
    EXPECT_EQ(p.port.GetSettings(), (std::vector<std::string>{"PORTB=255", "DDRB=0"}));
    // A register slot that was not filled reads as the unread address with a mask of 0.
    EXPECT_EQ(p.port.Register(3).Address, UnreadRegisterAddress);
    EXPECT_EQ(p.port.Register(3).ValidityMask, 0);
    // The port is 8 wide, so slot 9 does not exist and the link is refused.
    EXPECT_FALSE(p.port.LinkPin(9, &p.pins[0]));
}

TEST(PortLikeDevice, RegistersAreLimitedAndUnnamedOnesHaveNoAddress) {
    TPortLikeDevice port;
    // Without registers there is nothing to ask, so even the empty query fails.
    EXPECT_FALSE(port.HasFeatures({}));
    for (int k = 0; k < 8; ++k) {
        EXPECT_TRUE(port.AddRegister({1, 0x10, {FeatPORT}, "", 0}));
    }
    // Eight registers are the limit. The ninth is refused through the return value, not by an
    // exception.
    EXPECT_FALSE(port.AddRegister({1, 0x10, {FeatPORT}, "R9", 0}));
    EXPECT_EQ(port.Register(1).Address, -1);
}

TEST(PortLikeDevice, FeaturesAddOpenDrainEnableOfAnyRegister) {
    TPortLikeDevice port;
    port.AddRegister({1, 1, {FeatPORT}, "P", 0});
    port.AddRegister({2, 2, {FeatODEENABLE}, "ODE", 0});
    EXPECT_EQ(port.GetFeatures(), (TDeviceFeatureSet{FeatPORT, FeatODEENABLE}));
    // The same two registers, but the first now also has FeatISPIN, and that keeps FeatODEENABLE
    // of the second from being added.
    TPortLikeDevice pinPort;
    pinPort.AddRegister({1, 1, {FeatPORT, FeatISPIN}, "P", 0});
    pinPort.AddRegister({2, 2, {FeatODEENABLE}, "ODE", 0});
    EXPECT_EQ(pinPort.GetFeatures(), (TDeviceFeatureSet{FeatPORT, FeatISPIN}));
}

TEST(PortLikeDevice, UsePassesToEachPinOnce) {
    Port8 p;
    test::TPlainDevice pinFather({}, 5, 1); // another father of pin 3, such as a serial channel
    p.pins[2].AddFather(&pinFather);
    // Usage travels from the port to its pins and from pin 3 on to its other father. The port is a
    // father of those pins as well, yet its own count stays 1.
    p.port.Use(0);
    EXPECT_EQ(p.port.GetUsageCount(), 1);
    for (const TPinDevice& pin : p.pins) {
        EXPECT_EQ(pin.GetUsageCount(), 1);
    }
    EXPECT_EQ(pinFather.GetUsageCount(), 1);
    p.port.Release(0);
    EXPECT_TRUE(p.port.IsFree());
    EXPECT_TRUE(p.pins[0].IsFree());
    EXPECT_TRUE(pinFather.IsFree());
    p.port.Release(0); // free: nothing changes
    EXPECT_TRUE(p.pins[0].IsFree());
    // A pin used on its own counts its port once.
    p.pins[4].Use(0);
    EXPECT_EQ(p.port.GetUsageCount(), 1);
    // Going up from pin 5 stops at the port and is not passed down again to the neighbouring pins.
    EXPECT_EQ(p.pins[3].GetUsageCount(), 0);
}

TEST(PortLikeDevice, FindSourceAsksPinsFirst) {
    Port8 p;
    test::TRecordingOwner pinOwner("Pin");
    test::TRecordingOwner fatherOwner("Father");
    test::TPlainDevice father({}, 7, 1);
    father.SetOwner(&fatherOwner, nullptr);
    p.port.AddFather(&father);
    p.pins[2].SetOwner(&pinOwner, nullptr);
    std::uint16_t g = 0;
    std::uint16_t i = 0;
    int length = 0;
    // Both a pin and the father have an owner. With direction 0 the pins are searched first, so
    // the father is not reached.
    EXPECT_EQ(p.port.FindSource(0, g, length, i), &pinOwner);
    EXPECT_EQ(length, 1);
    // Asked from a pin (direction -1) the port looks only up.
    length = 0;
    EXPECT_EQ(p.port.FindSource(-1, g, length, i), &fatherOwner);
    EXPECT_EQ(length, 1);
}

TEST(PortLikeDevice, MembersAndPinNumbers) {
    Port8 p;
    // pins[1] is the pin with index 2, so the member pair expected below is group 1, index 2.
    p.pins[1].Features.Include(FeatTIMER);
    EXPECT_EQ(p.port.GetMembers({FeatTIMER}), (TDeviceLines{"1", "2"}));
    EXPECT_EQ(PinNumbersOf(p.port), (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6, 7, 8, 0}));
    TPortLikeDevice empty;
    EXPECT_EQ(PinNumbersOf(empty), (std::vector<std::uint16_t>{0}));
}

TEST(PortLikeDevice, CompareWithListsPinsAndRegisters) {
    Port8 mine;
    Port8 other;
    // Other: its DDRB at another address and order, with PUP; PORTB renamed.
    TPortLikeDevice changed;
    changed.SetPosition(2, 1);
    changed.SetWidth(8);
    changed.AddRegister({1, 0x25, {FeatPORT, FeatR, FeatW, FeatBITS8}, "PORTX", 0xFF});
    changed.AddRegister({3, 0x34, {FeatD_X, FeatBITS8, PUP}, "DDRB", 0});
    // Slot 8 is left without a pin, which produces the line about pin [1,8] below. The map lists
    // that pin too, so the missing link is the cause and not a missing mapping.
    for (int k = 0; k < 7; ++k) {
        changed.LinkPin(k + 1, &other.pins[static_cast<std::size_t>(k)]);
    }
    const auto lines = mine.port.CompareWith(changed, test::MapOnly({{{1, 1}, {1, 1}},
                                                                     {{1, 2}, {1, 2}},
                                                                     {{1, 3}, {1, 3}},
                                                                     {{1, 4}, {1, 4}},
                                                                     {{1, 5}, {1, 5}},
                                                                     {{1, 6}, {1, 6}},
                                                                     {{1, 7}, {1, 7}},
                                                                     {{1, 8}, {1, 8}}}));
    // Registers are matched by name, so renaming PORTB makes it not found, and PORTX on the other
    // side gets no line. DDRB is found and compared field by field: 0x24 and 0x34 print as 36
    // (52), and its feature differences follow their own heading.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Port pin [1,8] is not connected on other side",
                         "Port register PORTB not found",
                         "Port register DDRB order differs 2 (3)",
                         "Port register DDRB address differs 36 (52)",
                         "Port register DDRB properties differ:",
                         "Lacking feature: PUP",
                     }));
    TPortLikeDevice narrow;
    narrow.SetWidth(4);
    // When width and register count differ, these two lines are the whole result; no single pin or
    // register is listed.
    EXPECT_EQ(mine.port.CompareWith(narrow, test::SamePlace),
              (std::vector<std::string>{"Bit width of port differs 8 (4)",
                                        "Number of port registers differs 2 (0)"}));
}

// A 16-bit port made of two 8-bit ports.
struct Port16 {
    // The parts differ in index, 1 and 2, and in pins, 1 to 8 and 9 to 16, so the replies show
    // which part they came from.
    Port8 low{1, 1};
    Port8 high{2, 9};
    THierarchyPortDevice port;
    Port16() {
        port.SetPosition(3, 1);
        port.Width = 16;
        port.Features = {FeatPORT, FeatBITS16, FeatHierarchyPort};
        port.AddPart(&low.port);
        port.AddPart(&high.port);
    }
};

TEST(HierarchyPortDevice, PassesCallsToItsParts) {
    Port16 p;
    p.port.Use(0);
    EXPECT_EQ(p.low.port.GetUsageCount(), 1);
    EXPECT_EQ(p.high.pins[7].GetUsageCount(), 1);
    p.port.Release(0);
    EXPECT_TRUE(p.high.pins[7].IsFree());
    EXPECT_EQ(p.port.GetMembers({FeatD_X}), (TDeviceLines{"2", "1", "2", "2"}));
    // 16 pins with two strings each, group and index, make 32. The pin number list below has 16
    // numbers and the closing 0, so 17.
    EXPECT_EQ(p.port.GetMembers({FeatISPIN}).size(), 32u);
    EXPECT_EQ(PinNumbersOf(p.port).size(), 17u);
    // FeatBITS16 belongs to the wide port itself, while the value comes from the first register of
    // the first part.
    EXPECT_EQ(p.port.GetFeatureValue({FeatBITS16}), 0x25);
    EXPECT_EQ(p.port.GetFeatureText({FeatBITS16}), "PORTB");
    // FeatD_X is held by the parts but not by the wide port's own features, so it is answered with
    // -1, although GetMembers above did find it in the parts.
    EXPECT_EQ(p.port.GetFeatureValue({FeatD_X}), -1);
    EXPECT_EQ(p.port.GetSettings(), (std::vector<std::string>{"PORTB=255", "DDRB=0"}));
    // Settings come from a part, so without parts there are none: nullopt, not an empty list.
    EXPECT_EQ(THierarchyPortDevice().GetSettings(), std::nullopt);
    test::TRecordingOwner owner("Owner");
    p.high.pins[0].SetOwner(&owner, nullptr);
    std::uint16_t g = 0;
    std::uint16_t i = 0;
    int length = 0;
    EXPECT_EQ(p.port.FindSource(0, g, length, i), &owner);
    // Two steps, from the wide port to its part and from there to the pin.
    EXPECT_EQ(length, 2);
}

TEST(HierarchyPortDevice, RefusesAPartThatLeadsBack) {
    THierarchyPortDevice a;
    THierarchyPortDevice b;
    b.AddPart(&a);
    // b already contains a, so adding b to a would close a loop, and calls handed from part to
    // part would go round it without end. The next line is the shortest such loop.
    EXPECT_THROW(a.AddPart(&b), std::runtime_error);
    EXPECT_THROW(a.AddPart(&a), std::runtime_error);
    TPinDevice pin;
    EXPECT_THROW(a.AddPart(&pin), std::runtime_error);
    // A refused part leaves no trace: neither the list of parts nor the pin's list of fathers has
    // changed.
    EXPECT_TRUE(a.Parts().empty());
    EXPECT_TRUE(pin.Fathers().empty());
}

TEST(HierarchyPortDevice, CompareWith) {
    Port16 mine;
    Port16 other;
    other.port.Width = 12;
    other.port.Features.Exclude(FeatBITS16);
    // The map knows only [2,1], so the second part has no counterpart. Width is reported first,
    // then parts, then features.
    EXPECT_EQ(mine.port.CompareWith(other.port, test::MapOnly({{{2, 1}, {2, 1}}})),
              (std::vector<std::string>{"Bit width of hierarchy port differs 16 (12)",
                                        "Port part [2,2] does not exist on other side",
                                        "Feature more: BITS16"}));
}

} // namespace
} // namespace ds
