// The shipped sample database: the AVR ATmega328P and ATmega168P as the built-in CPU "Davez".
#include "devices/ccf_device.h"
#include "devices/cpu_model_data.h"
#include "devices/device_test_support.h"
#include "devices/prescaler_device.h"
#include "devices/serial_device.h"
#include "devices/timer_device.h"
#include "devices/universal_model.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

constexpr int FeatPRIORITY = 74;

// Members are constructed in the order declared and destroyed in reverse. The data roots must be
// in place before anything is loaded, and data must exist before host and model, which are built
// from it, so keep this order.
struct TDavez {
    test::TTestDataRoots roots{test::TTestDataRoots::RepositoryData()};
    TCpuModelData data;
    TNullCpuModelHost host{data};
    TUniversalModel model{data, host};
};

TEST(DavezSample, LoadsWithBothVariants) {
    TDavez t;
    t.model.LoadFullModel("_Davez");
    EXPECT_EQ(t.data.Variants, (std::vector<std::string>{"ATmega328P", "ATmega168P"}));
    EXPECT_EQ(t.data.CurrentVariant, "ATmega328P");
    EXPECT_EQ(t.data.Values.Family, "AVR");
    EXPECT_EQ(t.data.Values.Flash, 32768);
    // The signature is written in decimal: 2004239 is 1E950FH, the three signature bytes of the
    // ATmega328P.
    EXPECT_EQ(t.data.Values.CpuSpecials,
              (std::vector<std::string>{"SIGNATURE=2004239", "VECTOR_BYTES=4"}));
    ASSERT_NE(t.data.SystemPrescaler, nullptr);
    EXPECT_EQ(t.data.DeviceName(t.data.SystemPrescaler->Group(), t.data.SystemPrescaler->Index()),
              "SysClkDiv");

    int priorities = 0;
    // Expected devices per group. Groups are numbered from 1, so group g is checked against
    // counts[g - 1]. A device added to the database or taken from it has to be matched here.
    const std::vector<std::uint16_t> counts = {32, 3, 1, 4, 3, 3, 1, 1, 1, 1, 1, 2, 26, 1, 68};
    ASSERT_EQ(t.data.GroupCount(), counts.size());
    for (std::uint16_t g = 1; g <= t.data.GroupCount(); ++g) {
        EXPECT_EQ(t.data.DeviceCount(g), counts[g - 1U]) << g;
        for (const auto& device : t.data.Group(g).Devices) {
            ASSERT_NE(device, nullptr);
            priorities += device->HasFeatures({FeatPRIORITY}) ? 1 : 0;
        }
    }
    // The feature has to appear on exactly one device of the whole database, whichever group holds
    // it.
    EXPECT_EQ(priorities, 1);
}

TEST(DavezSample, SwitchesVariantsAndBack) {
    TDavez t;
    t.model.LoadFullModel("_Davez");
    // The memory map follows the variant: its flash, SRAM (at 100H of the data space) and
    // EEPROM in the linear addresses of avr-gcc.
    const auto areas = [&t] {
        std::vector<std::string> lines;
        // The areas are read anew at each call, so the lambda shows the variant selected at that
        // moment. Each line reads kind@start+size.
        for (const TMemoryAreaValues& area : t.data.Values.Memory.value().Areas) {
            lines.push_back(std::to_string(area.Kind) + "@" + std::to_string(area.Start) + "+" +
                            std::to_string(area.Size));
        }
        return lines;
    };
    // The data space begins at 8388608 = 800000H. Its first two areas take 32 + 224 = 256 bytes,
    // which puts the SRAM at 8388864 = 800100H, and the EEPROM begins at 8454144 = 810000H. A
    // change of variant alters only the sizes of flash, SRAM and EEPROM, never a start.
    EXPECT_EQ(areas(), (std::vector<std::string>{"8@0+32768", "32@8388608+32", "32@8388640+224",
                                                 "1@8388864+2048", "16@8454144+1024"}));
    ASSERT_TRUE(t.model.SelectVariant("_Davez", "ATmega168P"));
    EXPECT_EQ(t.data.Values.Flash, 16384);
    EXPECT_EQ(t.data.Values.Ram, 1024);
    EXPECT_EQ(areas(), (std::vector<std::string>{"8@0+16384", "32@8388608+32", "32@8388640+224",
                                                 "1@8388864+1024", "16@8454144+512"}));
    EXPECT_EQ(t.data.Values.CpuSpecials,
              (std::vector<std::string>{"SIGNATURE=2003979", "VECTOR_BYTES=4"}));
    // Going back must bring the larger flash again, so a selection may not leave values of the
    // previous variant behind.
    ASSERT_TRUE(t.model.SelectVariant("_Davez", "ATmega328P"));
    EXPECT_EQ(t.data.Values.Flash, 32768);
}

TEST(DavezSample, CreationReadsTheFirstVariant) {
    TDavez t;
    // ReadModelInfo alone, without LoadFullModel, already has to supply the variant, the clock and
    // the package.
    ASSERT_TRUE(t.model.ReadModelInfo("_Davez"));
    EXPECT_EQ(t.data.CurrentVariant, "ATmega328P");
    EXPECT_DOUBLE_EQ(t.data.Xtal, 16.0);
    EXPECT_EQ(t.data.Values.Package.PackageType, 0);
}

// The sample loaded, with the devices of a test bean and the timing build as the CPU model runs
// it: the root's solution cleared, the fixed chains marked, the system prescaler solved at the
// CPU clock with ratio 1 and stage 1.
struct TDavezTiming : TDavez {
    test::TRecordingOwner bean{"Bean"};

    TDavezTiming() { model.LoadFullModel("_Davez"); }
    // Looks a device up by its name in the database, with groups and indices both counted from 1.
    // The result is a reference and cannot express "not found", so an unknown name throws and ends
    // the test with that name in the message.
    template <class T> T& Device(const std::string& name) {
        for (std::uint16_t g = 1; g <= data.GroupCount(); ++g) {
            for (std::uint16_t i = 1; i <= data.DeviceCount(g); ++i) {
                if (data.DeviceName(g, i) == name) {
                    auto* device = dynamic_cast<T*>(data.Device(g, i));
                    EXPECT_NE(device, nullptr) << name;
                    return *device;
                }
            }
        }
        throw std::runtime_error("no device " + name);
    }
    // Makes the device belong to the test bean and counts one use of it, the state in which the
    // tests below fill in its request.
    template <class T> T& Take(const std::string& name) {
        T& device = Device<T>(name);
        device.SetOwner(&bean, nullptr);
        device.Use(0);
        return device;
    }
    bool Build() {
        TPrescalerDevice& root = *data.SystemPrescaler;
        root.ClearSolution();
        root.SetTimingMode(1);
        // Xtal is in MHz, so 16.0 becomes 16e6 Hz. The figures requested below are ticks of this
        // clock: 16000 ticks are one millisecond.
        return root.SolveTiming(&root, data.Xtal * 1e6L, 1, 1);
    }
};

void RequireOne(TTimingRequest& request, std::uint8_t kind, TExtended wanted, TExtended low,
                TExtended high) {
    request.TimingMode = kind;
    request.RequirementCount = 1;
    // Requirements are numbered from 1. The whole entry is assigned, so fields not named here,
    // such as Count and Satisfied, go back to their defaults and cannot carry over an earlier
    // result.
    request.At(1) = {.Wanted = wanted, .Low = low, .High = high};
}

TEST(DavezTiming, CompareChannelPeriodOfOneMillisecond) {
    TDavezTiming t;
    auto& channel = t.Take<TCCFDevice>("TC0_OCA");
    channel.RequestedParts = CcfComparePart;
    // Low and High equal Wanted, so only an exact period will do. Prescaler 64 gives 16000 / 64 =
    // 250 counts, which fit into eight bits. Prescaler 8 would need 2000 counts, and 256 would
    // give 62.5, which is no whole number.
    RequireOne(channel.Request, 2, 16000, 16000, 16000);
    ASSERT_TRUE(t.Build());
    EXPECT_EQ(t.Device<TTimerDevice>("TC0").ChosenPrescaler, 64);
    EXPECT_EQ(channel.Request.At(1).Count, 250);
    EXPECT_TRUE(channel.Request.At(1).Satisfied);
    EXPECT_EQ(t.data.SystemPrescaler->Divider, 1);
}

TEST(DavezTiming, AChannelKeepsItsPeriodWhenAnotherBeanReturnsTheCounter) {
    TDavezTiming t;
    auto& channel = t.Take<TCCFDevice>("TC0_OCA");
    channel.RequestedParts = CcfComparePart;
    RequireOne(channel.Request, 2, 16000, 16000, 16000);
    // A second bean takes the whole counter with its channels and gives it back.
    auto& counter = t.Device<TTimerDevice>("TC0");
    counter.Use(0);
    counter.Release(0);
    // Uses are counted, so giving the counter back takes away only what the second bean added. If
    // the channel became free here, the build would no longer solve its period.
    EXPECT_FALSE(channel.IsFree());
    ASSERT_TRUE(t.Build());
    EXPECT_EQ(counter.ChosenPrescaler, 64);
    EXPECT_EQ(channel.Request.At(1).Count, 250);
}

TEST(DavezTiming, ACounterSharedWithAPeriodChannelSolvesAgain) {
    TDavezTiming t;
    // The period channel meets 1000 ticks at prescaler 1 and one second at 256; the interval
    // channel keeps a solution for each and must find them again in the next build.
    auto& period = t.Take<TCCFDevice>("TC1_OCA");
    period.RequestedParts = CcfComparePart;
    period.Request.TimingMode = 2;
    period.Request.RequirementCount = 2;
    period.Request.At(1) = {.Wanted = 1000, .Low = 1000, .High = 1000};
    // At prescaler 256 one second takes 16e6 / 256 = 62500 counts, within the 65536 of a 16-bit
    // counter; at 64 it would take 250000. The counter therefore has to serve two prescalers, 1
    // and 256.
    period.Request.At(2) = {.Wanted = 16e6L, .Low = 16e6L, .High = 16e6L};
    auto& interval = t.Take<TCCFDevice>("TC1_OCB");
    interval.RequestedParts = CcfComparePart;
    interval.Request.TimingMode = 3;
    interval.Request.RequirementCount = 3;
    interval.Request.Resolution = 1e9L;
    for (int i = 1; i <= 3; ++i) {
        interval.Request.At(i) = {.Wanted = 25600, .Low = 25600, .High = 25600};
    }
    // The request is not filled in again between the builds. The second one starts with the four
    // entries the first left behind and must end with four again, without appending the extra
    // solution once more.
    for (int build = 1; build <= 2; ++build) {
        SCOPED_TRACE(build);
        ASSERT_TRUE(t.Build());
        EXPECT_EQ(t.Device<TTimerDevice>("TC1").ChosenPrescaler, 256);
        ASSERT_EQ(interval.Request.RequirementCount, 4);
        // 25600 / 256 = 100 counts at the chosen prescaler. The solution for prescaler 1 stands in
        // entry 4, behind the three that were requested, and needs the full 25600 counts.
        EXPECT_EQ(interval.Request.At(1).Count, 100);
        EXPECT_EQ(interval.Request.At(4).Prescaler, 1);
        EXPECT_EQ(interval.Request.At(4).Count, 25600);
    }
}

TEST(DavezTiming, BaudRateOf9600) {
    TDavezTiming t;
    auto& serial = t.Take<TSerialDevice>("USART0");
    // 16 MHz / 9600 baud ticks per bit, over the asynchronous divisor 16; 2 % either way.
    const TExtended wanted = 16e6L / 9600 / 16;
    // Wanted is about 104.17, and the limits are 102.08 and 106.25. The whole divisors 103 to 106
    // would all pass, so the test also fixes that the nearest one, 104, is taken.
    RequireOne(serial.Request, 7, wanted, wanted * 0.98L, wanted * 1.02L);
    ASSERT_TRUE(t.Build());
    EXPECT_EQ(serial.Request.At(1).Prescaler, 104); // UBRR0 = 103
    // Converts the achieved divisor back to a rate: 16e6 / (16 * 104) = 9615.38 baud, 0.16 % above
    // 9600.
    EXPECT_NEAR(static_cast<double>(16e6L / (16 * serial.Request.At(1).Achieved)), 9615.38, 0.01);
}

TEST(DavezTiming, OneSecondInAnEightBitChannelFails) {
    TDavezTiming t;
    auto& channel = t.Take<TCCFDevice>("TC0_OCA");
    channel.RequestedParts = CcfComparePart;
    // Even the largest prescaler of this timer, 1024, leaves 16e6 / 1024 = 15625 counts, far more
    // than the 256 of the channel.
    RequireOne(channel.Request, 2, 16e6L, 16e6L, 16e6L);
    ASSERT_FALSE(t.Build());
    std::vector<std::string> lines;
    t.data.SystemPrescaler->CollectTiming(t.data, lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "TC0_OCA=it is impossible to set the following items: [1]");
    // The bracket names the requirement by its number, counted from 1. The same complaint may
    // appear only once in the collected lines.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), lines.front()), 1);
}

} // namespace
} // namespace ds
