// The services every hardware item asks: its CPU bean, the speed mode, and who else uses a
// device, on the sample chip.
#include "hwitems/hw_item_services.h"
#include "hwitems/prph_bean_fixture.h"

#include "cpu/cpu_universal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ds {
namespace {

using HwItemServicesTest = test::TPrphBeanFixture<tCPUUniversal_GDN>;

TEST_F(HwItemServicesTest, TheCpuBeansOwnItemsHaveNoCpuWhileItsModelLoads) {
    ASSERT_NE(davez, nullptr);
    EXPECT_EQ(GetItemCpu(Item(first, "Counter")), davez);
    auto other =
        TCPUUniversal::Create<tCPUUniversal_GDN>(FindCpuModelIndex("Davez"), &env.Status());
    ASSERT_NE(other, nullptr);
    TInspItem* const own = other->PropertyList()->GetItem(0);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(GetItemCpu(*own), nullptr) << "the record's CPU is not this bean's model";
    std::string reason;
    ASSERT_TRUE(other->InitModel(reason)) << reason;
    EXPECT_EQ(GetItemCpu(*own), other.get());
    EXPECT_EQ(GetItemSpeedModeName(*own), "high");
}

TEST_F(HwItemServicesTest, TheUserTextNamesTheBeanOrConnectionNode) {
    ASSERT_NE(davez, nullptr);
    TPrphItem& counter = Item(first, "Counter");
    Item(second, "Counter").setText("TC0");
    counter.setText("TC2");
    EXPECT_EQ(GetResourceUserText(counter, "TC2", false), " by this bean");
    EXPECT_EQ(GetResourceUserText(counter, "TC0", false),
              " by the bean " + second->GetDeviceName());
    // A compare channel of that counter: its user is found only through its closure.
    EXPECT_EQ(GetResourceUserText(counter, "TC0_OCA", false), "");
    EXPECT_EQ(GetResourceUserText(counter, "TC0_OCA", true),
              " by the bean " + second->GetDeviceName());
    // A supply pin belongs to the power connection node.
    project.RefreshOtherConnections(true);
    std::uint16_t state = 0;
    const TComp* const holder = davez->GetDeviceOwner("VCC_4", state);

    ASSERT_NE(holder, nullptr);
    const std::string supply = GetResourceUserText(counter, "VCC_4", true);
    EXPECT_EQ(supply, " by the device VCC (Power supply or reference voltage)");
    EXPECT_EQ(holder->GetTypeName(), "VCC");
}

} // namespace
} // namespace ds
