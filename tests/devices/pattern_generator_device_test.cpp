/*
 * Checks a pattern generator, which answers feature queries from its own control register while
 * its generating registers matter when two generators are compared. Pins are linked by pointer,
 * and usage and source searches pass through them. FillGenerator gives the tests a common starting
 * point, and the comparison test then varies registers, width and features around it.
 */
#include "devices/pattern_generator_device.h"

#include "devices/device_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

using test::TPlainDevice;

void FillGenerator(TPatternGeneratorDevice& g) {
    g.SetPosition(8, 1);
    g.BitWidth = 8;
    g.Features = {FeatPG, FeatBITS8};
    // Address 0x50 and mask 0x0F are what the queries return. The two generating registers below
    // do not appear in the settings.
    g.Register = MakeDeviceRegister(0x50, "PPGC", 0x0F);
    g.AddGeneratingRegister(MakeDeviceRegister(0x51, "PPG0", 0xFF));
    g.AddGeneratingRegister(MakeDeviceRegister(0x52, "PPG1", 0xFF));
}

TEST(PatternGeneratorDevice, AnswersItsOwnRegisterOnly) {
    TPatternGeneratorDevice g;
    FillGenerator(g);
    EXPECT_EQ(g.GetFeatureValue({FeatPG}), 0x50);
    // An empty query asks for nothing in particular and is answered, whereas FeatTIMER, which the
    // generator lacks, gives -1 or an empty text.
    EXPECT_EQ(g.GetFeatureMask({}), 0x0F);
    EXPECT_EQ(g.GetFeatureText({FeatPG}), "PPGC");
    EXPECT_EQ(g.GetFeatureValue({FeatTIMER}), -1);
    EXPECT_EQ(g.GetFeatureMask({FeatTIMER}), -1);
    EXPECT_EQ(g.GetFeatureText({FeatTIMER}), "");
    EXPECT_EQ(g.GetSettings(), std::vector<std::string>{"PPGC=15"});
    EXPECT_FALSE(g.SolveTiming(nullptr, 1, 1, 1));
}

TEST(PatternGeneratorDevice, PinsAreMembersOncePerOccurrence) {
    TPatternGeneratorDevice g;
    FillGenerator(g);
    TPlainDevice a({FeatISPIN, FeatPORT}, 1, 4);
    TPlainDevice b({FeatISPIN}, 1, 5);
    g.AddPin(&a);
    g.AddPin(&b);
    // Adding a again is not filtered out: it is listed twice as a member and counted twice when
    // the generator is used.
    g.AddPin(&a);
    // Members come as pairs of group and index in text form. b lacks FeatPORT and is left out.
    EXPECT_EQ(g.GetMembers({FeatPORT}), (TDeviceLines{"1", "4", "1", "4"}));
    EXPECT_EQ(PinNumbersOf(g), std::vector<std::uint16_t>{0}); // plain devices have no numbers
    g.Use(0);
    EXPECT_EQ(a.GetUsageCount(), 2);
    EXPECT_EQ(b.GetUsageCount(), 1);
    g.Release(0);
    EXPECT_TRUE(a.IsFree());
    test::TRecordingOwner owner("PPG1");
    b.SetOwner(&owner, nullptr);
    std::uint16_t group = 0;
    std::uint16_t index = 0;
    int length = 0;
    // a is linked first but has no owner, so the search goes on to b. A length of 1 is the single
    // step from generator to pin.
    EXPECT_EQ(g.FindSource(0, group, length, index), &owner);
    EXPECT_EQ(length, 1);
}

TEST(PatternGeneratorDevice, CompareWithLooksUpGeneratingRegistersByName) {
    TPatternGeneratorDevice mine;
    FillGenerator(mine);
    TPatternGeneratorDevice reordered;
    reordered.SetPosition(8, 1);
    reordered.BitWidth = 8;
    reordered.Features = mine.Features;
    reordered.Register = mine.Register;
    reordered.AddGeneratingRegister(MakeDeviceRegister(0x52, "PPG1", 0xFF));
    reordered.AddGeneratingRegister(MakeDeviceRegister(0x51, "PPG0", 0xFF));
    // The same registers in another order give no difference, since they are matched by name and
    // not by place.
    EXPECT_TRUE(mine.CompareWith(reordered, test::SamePlace).empty());

    TPatternGeneratorDevice other;
    other.BitWidth = 16;
    other.Features = {FeatPG};
    other.Register = MakeDeviceRegister(0x60, "PPGC", 0x0F);
    other.AddGeneratingRegister(MakeDeviceRegister(0x61, "PPG0", 0x7F));
    other.AddGeneratingRegister(MakeDeviceRegister(0x52, "PPG9", 0xFF));
    // Numbers are printed in decimal, this side first and the other in brackets: 0x50 and 0x60
    // become 80 (96). PPG9 has the address of PPG1 but another name, so PPG1 counts as not found,
    // and PPG9 itself is not reported.
    EXPECT_EQ(mine.CompareWith(other, test::SamePlace),
              (std::vector<std::string>{
                  "Bit width pattern generator differs 8 (16)",
                  "Register address differs 80 (96)",
                  "PPG register PPG0 address differs: 81 (97)",
                  "PPG register PPG0 validity mask differs: 255 (127)",
                  "PPG register not found: PPG1",
                  "Feature more: BITS8",
              }));
}

} // namespace
} // namespace ds
