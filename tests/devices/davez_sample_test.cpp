// The shipped sample database: the AVR ATmega328P and ATmega168P as the built-in CPU "Davez".
#include "devices/cpu_model_data.h"
#include "devices/prescaler_device.h"
#include "devices/universal_model.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

constexpr int FeatPRIORITY = 74;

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
    EXPECT_EQ(t.data.Values.CpuSpecials,
              (std::vector<std::string>{"SIGNATURE=2004239", "VECTOR_BYTES=4"}));
    ASSERT_NE(t.data.SystemPrescaler, nullptr);
    EXPECT_EQ(t.data.DeviceName(t.data.SystemPrescaler->Group(), t.data.SystemPrescaler->Index()),
              "SysClkDiv");

    int priorities = 0;
    const std::vector<std::uint16_t> counts = {32, 3, 1, 4, 3, 3, 1, 1, 1, 1, 1, 2, 26, 1, 66};
    ASSERT_EQ(t.data.GroupCount(), counts.size());
    for (std::uint16_t g = 1; g <= t.data.GroupCount(); ++g) {
        EXPECT_EQ(t.data.DeviceCount(g), counts[g - 1U]) << g;
        for (const auto& device : t.data.Group(g).Devices) {
            ASSERT_NE(device, nullptr);
            priorities += device->HasFeatures({FeatPRIORITY}) ? 1 : 0;
        }
    }
    EXPECT_EQ(priorities, 1);
}

TEST(DavezSample, SwitchesVariantsAndBack) {
    TDavez t;
    t.model.LoadFullModel("_Davez");
    ASSERT_TRUE(t.model.SelectVariant("_Davez", "ATmega168P"));
    EXPECT_EQ(t.data.Values.Flash, 16384);
    EXPECT_EQ(t.data.Values.Ram, 1024);
    EXPECT_EQ(t.data.Values.CpuSpecials,
              (std::vector<std::string>{"SIGNATURE=2003979", "VECTOR_BYTES=4"}));
    ASSERT_TRUE(t.model.SelectVariant("_Davez", "ATmega328P"));
    EXPECT_EQ(t.data.Values.Flash, 32768);
}

TEST(DavezSample, CreationReadsTheFirstVariant) {
    TDavez t;
    ASSERT_TRUE(t.model.ReadModelInfo("_Davez"));
    EXPECT_EQ(t.data.CurrentVariant, "ATmega328P");
    EXPECT_DOUBLE_EQ(t.data.Xtal, 16.0);
    EXPECT_EQ(t.data.Values.Package.PackageType, 1);
}

} // namespace
} // namespace ds
