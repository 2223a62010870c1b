/*
 * Checks a single pin: turning ball names of a grid package into coordinates, answering register
 * queries through the port it is linked to, and listing differences from another pin. A pin holds
 * no register address of its own, so the query test first builds a port with two registers and
 * links the pin to it.
 */
#include "devices/pin_device.h"

#include "devices/device_test_support.h"
#include "devices/port_devices.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ds {
namespace {

TEST(PinDevice, BGACoordToPoint) {
    struct Row {
        const char* name;
        const char* text;
        std::optional<TBallPoint> point;
    };
    // Letters give the first coordinate and the number minus one the second, both counted from 0:
    // A12 is {0, 11}, and AA follows Z as 26. Text shorter than two characters gives {0, 0}, the
    // same as A1, while longer malformed text gives nullopt.
    const std::vector<Row> rows = {
        {"first_ball", "A1", TBallPoint{0, 0}}, {"two_digits", "A12", TBallPoint{0, 11}},
        {"lower_case", "c3", TBallPoint{2, 2}}, {"two_letters", "AA1", TBallPoint{26, 0}},
        {"short", "A", TBallPoint{0, 0}},       {"empty", "", TBallPoint{0, 0}},
        {"no_letters", "12", std::nullopt},     {"no_number", "AB", std::nullopt},
        {"row_zero", "A0", std::nullopt},       {"trailing", "A1x", std::nullopt},
        {"huge_row", "A99999", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BGACoordToPoint(row.text), row.point);
    }
}

TEST(PinDevice, FeatureValueComesFromThePortRegister) {
    TPortLikeDevice port;
    port.SetWidth(8);
    port.AddRegister({1, 0x25, {FeatPORT, FeatR, FeatW, FeatBITS8}, "PORTB", 0xFF});
    port.AddRegister({2, 0x24, {FeatD_X, FeatBITS8}, "DDRB", 0x3F});
    TPinDevice pin;
    pin.Features = {FeatPORT, FeatD_X, FeatISPIN};
    pin.PinNumber = 17;
    // An ASSERT, because the queries below depend on this link.
    ASSERT_TRUE(port.LinkPin(1, &pin));
    // The reply comes from the register that holds FeatD_X, so it is 0x24 and not the 0x25 of the
    // first register.
    EXPECT_EQ(pin.GetFeatureValue({FeatD_X}), 0x24);
    EXPECT_EQ(pin.GetFeatureMask({FeatD_X}), 0x3F);
    EXPECT_EQ(pin.GetFeatureValue({*FindFeatureKeyword("PUP")}), -1);
    // Text is not passed on from the port: the register is named DDRB, yet the pin answers with an
    // empty string.
    EXPECT_EQ(pin.GetFeatureText({FeatD_X}), "");
    EXPECT_EQ(PinNumbersOf(pin), (std::vector<std::uint16_t>{17, 0}));
    EXPECT_TRUE(pin.GetMembers({}).empty());
    EXPECT_FALSE(pin.SolveTiming(nullptr, 1, 1, 1));
}

TEST(PinDevice, CompareWithListsPinFields) {
    TPinDevice mine;
    mine.Features = {FeatPORT, FeatISPIN, FeatTIMER};
    mine.PortNumber = 1;
    mine.PortBit = 3;
    mine.PinNumber = 7;
    TPinDevice other;
    other.Features = {FeatPORT, FeatISPIN};
    other.PortNumber = 1;
    other.PortBit = 3;
    other.PinNumber = 7;
    EXPECT_EQ(mine.CompareWith(other, test::SamePlace),
              (std::vector<std::string>{"Feature more: TIMER"}));
    other.PortNumber = 2;
    other.PortBit = 4;
    other.PinNumber = 8;
    // With equal features the remaining lines come from the three number fields alone, in the
    // order port, bit, pin.
    other.Features = mine.Features;
    EXPECT_EQ(mine.CompareWith(other, test::SamePlace),
              (std::vector<std::string>{"Number of port differs 1 (2)",
                                        "Number of port-bit differs 3 (4)",
                                        "Number of pin differs 7 (8)"}));
}

} // namespace
} // namespace ds
