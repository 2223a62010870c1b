#include "devices/prescaler_device.h"

#include "devices/device_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ds {
namespace {

TEST(PrescalerDevice, IsHiddenFromBeans) {
    TPrescalerDevice presc;
    presc.SetPosition(4, 2);
    EXPECT_THROW(presc.Use(0), std::runtime_error);
    EXPECT_THROW(presc.Release(0), std::runtime_error);
    std::uint16_t group = 0;
    std::uint16_t index = 0;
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
    presc.Register = MakeDeviceRegister(0x61, "CLKPR", 0x0F);
    EXPECT_EQ(presc.GetFeatureValue({FeatPRESC}), 0x61);
    EXPECT_EQ(presc.GetFeatureMask({FeatPRESC}), 0x0F);
    EXPECT_EQ(presc.GetFeatureValue({FeatTIMER}), -1);
}

} // namespace
} // namespace ds
