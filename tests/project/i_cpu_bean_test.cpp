/*
 * Checks two simple CPU beans: one that refuses requests because there is no CPU, and a fake model
 * that tracks the users of its devices, picks clock factors and switches speed modes.
 */
#include "project/i_cpu_bean.h"

#include "project/prj_node.h"

#include "foundation/ks_sts.h"

#include "support/fake_cpu_model.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(CpuBean, NullBeanStandsForNoCpu) {
    TNullCpuBean cpu;
    std::string reason;
    EXPECT_FALSE(cpu.InitModel(reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(cpu.SetSpeedMode(TSpeedMode::High));
    EXPECT_EQ(cpu.GetPinNumber("PTA0"), 0);
    // Starts at 1 so that the zero below proves the call sets it even when there is no owner.
    int kind = 1;
    EXPECT_EQ(cpu.GetDeviceOwner("PTA", kind), nullptr);
    EXPECT_EQ(kind, 0);
}

TEST(CpuBean, FakeModelAllocatesAndSharesDevices) {
    const auto status = NewStatusRecord();
    test::TFakeCpuModel cpu(status.get());
    TPrjNamedNodeNoId first(status.get());
    TPrjNamedNodeNoId second(status.get());
    cpu.ResourceUse("ADC_CH0", first);
    EXPECT_EQ(cpu.GetPinSource(3), &first);
    EXPECT_EQ(cpu.GetDevicePinList("ADC"), (std::vector<int>{3, 4}));
    cpu.ResourceUse("ADC_CH1", second);
    // Each channel has one user, but the two users differ, so the ADC as a whole is shared.
    EXPECT_EQ(cpu.GetDeviceUsageState("ADC"), DeviceSharedKind);
    // Both timers are fed by the bus clock: sharing it shares them.
    cpu.ResourceUse("BUSCLK", first);
    cpu.ResourceUse("BUSCLK", second);
    EXPECT_TRUE(cpu.IsDeviceShared("TMR0"));
    // This leaves BUSCLK with one user, which ends the sharing of the timer it feeds.
    cpu.RemoveSharedDeviceUser(second);
    EXPECT_FALSE(cpu.IsDeviceShared("TMR0"));
    TDeviceFeatures timers;
    timers.set(test::TFakeCpuModel::TimerFeature);
    EXPECT_EQ(cpu.FindDevices(timers, {}, 0), (std::vector<std::string>{"TMR0", "TMR1"}));
    EXPECT_EQ(cpu.GetDeviceFather("TMR0"), "BUSCLK");
}

TEST(CpuBean, FakeModelChoosesPllAndSpeedModes) {
    const auto status = NewStatusRecord();
    test::TFakeCpuModel cpu(status.get());
    EXPECT_TRUE(cpu.ClockPLLSet(20, 100));
    EXPECT_DOUBLE_EQ(cpu.GetSystemClock(), 48);
    // The arguments are the lowest and highest clock allowed; 48 is above 30, so new factors must
    // be found.
    EXPECT_TRUE(cpu.ClockPLLSet(20, 30));
    EXPECT_LE(cpu.GetSystemClock(), 30);
    EXPECT_FALSE(cpu.ClockPLLSet(47.9, 47.95)); // no factors give a clock in between
    cpu.ClockMainSet(0);
    EXPECT_FALSE(cpu.ClockPLLSet(1, 10));
    // The preset 255 shows that a refused mode leaves the index untouched.
    status->SpeedModeIndex = 255;
    EXPECT_FALSE(cpu.SetSpeedMode(TSpeedMode::Slow));
    EXPECT_EQ(status->SpeedModeIndex, 255);
    EXPECT_TRUE(cpu.SetSpeedMode(TSpeedMode::Low));
    EXPECT_EQ(status->SpeedModeIndex, 1);
}

} // namespace
} // namespace ds
