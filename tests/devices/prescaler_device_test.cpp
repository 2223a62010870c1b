/*
 * Checks how TPrescalerDevice behaves outside of timing solving: as a hidden device, as a link in
 * a prescaler chain, as the holder of a register and as one side of a comparison. The tests fill
 * its public fields directly and link devices with AddConnected, then read the answers back. The
 * comparison test also fixes the order and the exact wording of the difference lines.
 */
#include "devices/prescaler_device.h"

#include "devices/device_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

TEST(PrescalerDevice, IsHiddenFromBeans) {
    TPrescalerDevice presc;
    presc.SetPosition(4, 2);
    EXPECT_THROW(presc.Use(0), std::runtime_error);
    EXPECT_THROW(presc.Release(0), std::runtime_error);
    std::uint16_t group = 0;
    std::uint16_t index = 0;
    // Starts at 9 so that the 0 expected below proves FindSource wrote it. The position is filled
    // in even though the returned pointer is null.
    int length = 9;
    EXPECT_EQ(presc.FindSource(0, group, length, index), nullptr);
    EXPECT_EQ(group, 4);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(length, 0);
}

TEST(PrescalerDevice, FixedChainFollowsConnectedPrescalers) {
    TPrescalerDevice root;
    TPrescalerDevice next;
    test::TPlainDevice counter;
    // A range with one value leaves root nothing to choose, while next can take any value from 1
    // to 8 and so breaks the chain once it is connected.
    root.Values = {{4, 4}};
    next.Values = {{1, 8}};
    root.AddConnected(&counter);
    EXPECT_TRUE(root.IsFixedPrescalerChain()); // other devices do not count
    root.AddConnected(&next);
    EXPECT_FALSE(root.IsFixedPrescalerChain());
    next.Features.Include(FeatJOIN);
    EXPECT_TRUE(root.IsFixedPrescalerChain());
    EXPECT_EQ(counter.SystemPredecessor(), &root);
}

TEST(PrescalerDevice, RegisterAnswersOnlyWhenNamed) {
    TPrescalerDevice presc;
    presc.Features = {FeatPRESC};
    EXPECT_EQ(presc.GetFeatureValue({FeatPRESC}), -1);
    // Until the register has a name the query answers -1, the same as for a feature the device
    // lacks.
    presc.Register = MakeDeviceRegister(0x61, "CLKPR", 0x0F);
    EXPECT_EQ(presc.GetFeatureValue({FeatPRESC}), 0x61);
    EXPECT_EQ(presc.GetFeatureMask({FeatPRESC}), 0x0F);
    EXPECT_EQ(presc.GetFeatureValue({FeatTIMER}), -1);
}

TEST(PrescalerDevice, HiddenDeviceMessages) {
    TPrescalerDevice presc;
    // Gives back the text of the exception, or an empty string when nothing is thrown, so a
    // missing throw shows up as a text mismatch.
    const auto message = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(message([&] { presc.Use(0); }), "Usage of hidden devices not possible");
    EXPECT_EQ(message([&] { presc.Release(0); }), "Release of hidden devices not possible");
}

TEST(PrescalerDevice, ComparisonLines) {
    TPrescalerDevice mine;
    TPrescalerDevice other;
    test::TPlainDevice fed({}, 3, 1);
    test::TPlainDevice otherFed({}, 3, 2);
    mine.Register = {0x61, "CLKPR", 0xFF};
    other.Register = {0x62, "CLKPS", 0x0F};
    mine.Divider = 2;
    other.Divider = 4;
    mine.MinOutputClock = 1000;
    other.MinOutputClock = 2500;
    // The same ranges in another order give no line; the changed one does.
    mine.Values = {{1, 1}, {2, 8}, {16, 16}};
    other.Values = {{2, 8}, {1, 1}, {32, 32}};
    mine.AddConnected(&fed);
    other.AddConnected(&otherFed);
    mine.Features = {FeatBOTH};
    // The value of mine comes first and that of other follows in parentheses, with addresses and
    // masks in decimal: 0x61 and 0x62 read 97 (98).
    EXPECT_EQ(mine.CompareWith(other, test::SamePlace),
              (std::vector<std::string>{
                  "Prescaler register address differs 97 (98)",
                  "Prescaler register validity mask differs 255 (15)",
                  "Prescaler name differs CLKPR (CLKPS)",
                  "Presc val. differs 2 (4)",
                  "Min. output clock constant differs 1000 (2500)",
                  "Prescaler added/changed: 16 - 16",
                  "Next presc. device [3,1] is not connected on other side",
                  "Feature more: BOTH",
              }));
    // Leaves two ranges against three, and the next line makes two connected devices against one,
    // so both count lines must appear among the others.
    other.Values.pop_back();
    other.AddConnected(&fed);
    const std::vector<std::string> counts = mine.CompareWith(other, test::SamePlace);
    EXPECT_NE(std::find(counts.begin(), counts.end(), "Number of prescalers differs 3 (2)"),
              counts.end());
    EXPECT_NE(std::find(counts.begin(), counts.end(), "Number of connected devices differs 1 (2)"),
              counts.end());
}

} // namespace
} // namespace ds
