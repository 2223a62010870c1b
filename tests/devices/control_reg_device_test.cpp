/*
 * Checks a TControlRegDevice as a plain data holder: what it answers about its address and name,
 * how it accepts bit information, how it looks for an owner among its fathers and which
 * differences it lists against another register. FillRegister gives the tests a common starting
 * state without bit information, so that SetBitInformation can be added where a test needs it.
 */
#include "devices/control_reg_device.h"

#include "devices/device_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

void FillRegister(TControlRegDevice& r) {
    r.SetPosition(15, 1);
    r.Name = "TCCR0A";
    r.Address = 0x44;
    r.BitMask = 0xF3;
    r.AfterResetKind = 0;
    r.Width = 8;
}

TEST(ControlRegDevice, AnswersItsAddressAndName) {
    TControlRegDevice r;
    FillRegister(r);
    EXPECT_EQ(r.GetFeatureValue({FeatREGISTER}), 0x44);
    EXPECT_EQ(r.GetFeatureText({}), "TCCR0A");
    EXPECT_EQ(r.GetFeatureMask({FeatREGISTER}), -1);
    EXPECT_EQ(r.GetFeatureValue({FeatPORT}), -1);
    EXPECT_EQ(r.GetFeatureText({FeatPORT}), "");
    EXPECT_TRUE(r.GetMembers({}).empty());
    // The register is no pin, but the list of pin numbers still has one entry, 0.
    EXPECT_EQ(PinNumbersOf(r), std::vector<std::uint16_t>{0});
    ASSERT_TRUE(r.SetBitInformation("00000000", "rrrrrrrr", "uu--uuuu", {"COM0A1", "COM0A0"}));
    EXPECT_EQ(r.GetSettings(), std::vector<std::string>{"TCCR0A="});
    // Seven characters do not fit a Width of 8. The call refuses the whole set and leaves the
    // earlier mask in place, as the next check shows.
    EXPECT_FALSE(r.SetBitInformation("0000000", "rrrrrrrr", "uuuuuuuu", {}));
    EXPECT_EQ(r.AfterResetMask, "00000000");
    // An unnamed register gives an empty list rather than a lone "=".
    EXPECT_EQ(TControlRegDevice().GetSettings(), std::vector<std::string>());
}

TEST(ControlRegDevice, FindSourceTakesTheFirstFathersOwner) {
    TControlRegDevice r;
    test::TPlainDevice first({}, 1, 1);
    test::TPlainDevice firstUp({}, 1, 2);
    test::TPlainDevice second({}, 1, 3);
    test::TRecordingOwner far("Far");
    test::TRecordingOwner near("Near");
    r.AddFather(&first);
    r.AddFather(&second);
    first.AddFather(&firstUp);
    firstUp.SetOwner(&far, nullptr);
    second.SetOwner(&near, nullptr);
    std::uint16_t g = 0;
    std::uint16_t i = 0;
    int length = 0;
    // The path through the first father is followed to its end before the second father is tried,
    // so Far at two steps wins over Near at one.
    EXPECT_EQ(r.FindSource(0, g, length, i), &far); // first hit, not nearest
    EXPECT_EQ(length, 2);
}

TEST(ControlRegDevice, CompareWith) {
    TControlRegDevice plain;
    FillRegister(plain);
    TControlRegDevice alsoPlain;
    FillRegister(alsoPlain);
    EXPECT_TRUE(plain.CompareWith(alsoPlain, test::SamePlace).empty());

    TControlRegDevice mine;
    FillRegister(mine);
    ASSERT_TRUE(mine.SetBitInformation("00000000", "rrrrrrrr", "uuuuuuuu", {"A", "B"}));
    TControlRegDevice other;
    FillRegister(other);
    other.Prefix = "IO_";
    other.AfterResetKind = 2;
    ASSERT_TRUE(other.SetBitInformation("00000000", "rrrrrrrr", "uuuuuuuu", {"X", "B"}));
    // Lines give this side's value first and the other side's in brackets. Hints are compared by
    // position, so the equal "B" at index 1 adds no line.
    EXPECT_EQ(mine.CompareWith(other, test::SamePlace),
              (std::vector<std::string>{"Control register prefix differs  (IO_)",
                                        "Control register after-reset type differs",
                                        "Control register bit-hint 0 differs: A (X)"}));
    // The plain register never received bit information, so its masks print as empty brackets.
    // With two hints against none only the number is reported, and no hint is compared singly.
    EXPECT_EQ(
        mine.CompareWith(plain, test::SamePlace),
        (std::vector<std::string>{"Control register after-reset mask differs: 00000000 ()",
                                  "Control register register mask differs: rrrrrrrr ()",
                                  "Control register usage mask differs: uuuuuuuu ()",
                                  "Control register bit-hints have different number of items"}));
}

} // namespace
} // namespace ds
