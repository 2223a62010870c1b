// The CPU bean's project services on the sample chip in a project: the beans told of a device that
// changed hands, the marked beans re-checked, and the supply pins in the connection nodes.
#include "cpu/cpu_project_services.h"
#include "cpu/sample_cpu_fixture.h"

#include "cpu/cpu_bean.h"
#include "cpu/cpu_universal.h"
#include "project/bean.h"
#include "project/cpu_items.h"
#include "project/cpu_other_connections.h"

#include "foundation/ks_sts.h"
#include "items/items_test_support.h"
#include "support/list_catalogue.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

// The name in the header matches the "Lamp" passed to the TBean constructor and the
// Beans/Lamp/Lamp.bean path the fixture installs, so rename all of them together.
constexpr std::string_view LampDescription =
    "[Lamp]\nDescription=Lamp\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=1\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Lamp\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// A bean that records the devices it is told of and counts its checks.
class TResourceWatchingLamp final : public TBean {
public:
    // A fatal ASSERT cannot be used in a constructor, so a failed load is only recorded as a test
    // failure and construction goes on.
    explicit TResourceWatchingLamp(TKS_Sts* owner) : TBean("Lamp", owner) {
        EXPECT_TRUE(LoadDescription());
    }
    // Names pile up over several calls, which is why the tests clear the list before each step
    // they want to look at alone.
    void PeripheralsChanged(const std::vector<std::string>& names) override {
        told.insert(told.end(), names.begin(), names.end());
    }
    void Check() override {
        ++checks;
        TBean::Check();
    }
    [[nodiscard]] bool Told(std::string_view name) const {
        return std::find(told.begin(), told.end(), name) != told.end();
    }
    std::vector<std::string> told;
    int checks = 0;
};

class CpuProjectServicesTest : public ::testing::Test {
protected:
    // The description file is written before the lamp is made, because the lamp's constructor
    // loads it.
    CpuProjectServicesTest() {
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
        test::InstallSampleCpu(roots);
        roots.WriteInstalled("Beans/Lamp/Lamp.bean", LampDescription);
        catalogue.beans = {"Lamp"};
        SetCpuProject(&services);
        davez = project.AddSampleCpu();
        auto made = std::make_unique<TResourceWatchingLamp>(&env.Status());
        // The plain pointer has to be taken here, since made is null once the project has been
        // given the bean.
        lamp = made.get();
        (void)project.AddNode(std::move(made));
        lamp->SetEnabled(true);
    }
    // This body runs before the members are destroyed, so the registered pointer is withdrawn
    // while services still exists.
    ~CpuProjectServicesTest() override { SetCpuProject(nullptr); }

    // Sorting a copy lets the tests compare pins without depending on the order in which a node
    // collected them.
    [[nodiscard]] std::vector<std::uint16_t> Pins(int kind) const {
        std::vector<std::uint16_t> pins = env.Status().OtherConnection(kind).Pins();
        std::sort(pins.begin(), pins.end());
        return pins;
    }

    // Declaration order matters: project is built from env's status, so env must come first, and
    // it is then also destroyed last.
    test::TItemsEnv env;
    test::TTestDataRoots roots;
    test::TListCatalogue catalogue;
    TCpuProjectServices services;
    test::TSampleCpuProject project{env.Status()};
    tCPUUniversal_GDN* davez = nullptr;
    TResourceWatchingLamp* lamp = nullptr;
};

TEST_F(CpuProjectServicesTest, ADeviceChangingHandsReachesItsUsers) {
    ASSERT_NE(davez, nullptr);
    // The mark makes the lamp due for a check when the device changes hands. The count of exactly
    // 1 below also shows that setting up the fixture ran none.
    lamp->SetNeedsCheck(true);
    davez->ResourceUse("TC0", lamp);
    EXPECT_TRUE(lamp->Told("TC0"));
    EXPECT_EQ(lamp->checks, 1);

    lamp->told.clear();
    davez->ResourceRelease("TC0");
    EXPECT_TRUE(lamp->Told("TC0"));

    // A CPU bean that is not the project's target CPU tells nobody.
    auto other =
        TCPUUniversal::Create<tCPUUniversal_GDN>(FindCpuModelIndex("Davez"), &env.Status());
    ASSERT_NE(other, nullptr);
    lamp->told.clear();
    other->ResourceRelease("TC0");
    EXPECT_TRUE(lamp->told.empty());
}

TEST_F(CpuProjectServicesTest, ANewSharedDeviceReChecksTheMarkedBeans) {
    ASSERT_NE(davez, nullptr);
    lamp->SetNeedsCheck(true);
    // The count is read after marking, so the one extra check can only come from adding the shared
    // device user.
    const int checks = lamp->checks;
    davez->AddSharedDeviceUser(*lamp);
    EXPECT_EQ(lamp->checks, checks + 1);
}

TEST_F(CpuProjectServicesTest, TheSupplyPinsFillTheConnectionNodes) {
    ASSERT_NE(davez, nullptr);
    // The nodes are read only after this refresh. The third connection node is expected to stay
    // empty.
    project.RefreshOtherConnections(false);
    EXPECT_EQ(Pins(CompKindFirstConnection), (std::vector<std::uint16_t>{4, 6, 18}));
    EXPECT_EQ(Pins(CompKindFirstConnection + 1), (std::vector<std::uint16_t>{3, 5, 21}));
    EXPECT_TRUE(Pins(CompKindFirstConnection + 2).empty());
    EXPECT_EQ(Pins(TCpuOtherConnections::OtherKind), (std::vector<std::uint16_t>{20, 29}));

    // A pin no bean uses names its connection node as its holder.
    for (const auto& [pin, kind] : {std::pair{"GND_21", CompKindFirstConnection + 1},
                                    std::pair{"AREF", TCpuOtherConnections::OtherKind}}) {
        SCOPED_TRACE(pin);
        // Starting from null proves that the call filled in the holder. The return value stays
        // null because no item has the pin; GND_21, for example, leads to the node whose list
        // above contains 21.
        TComp* owner = nullptr;
        EXPECT_EQ(davez->FindPrphItem({pin, "NoSuchPin"}, true, owner, false), nullptr);
        EXPECT_EQ(owner, &env.Status().OtherConnection(kind));
    }
    // Starting from the lamp instead shows that the call clears the holder for a pin that is in no
    // connection node, rather than leaving the old value.
    TComp* owner = lamp;
    EXPECT_EQ(davez->FindPrphItem({"PB0"}, true, owner, false), nullptr);
    EXPECT_EQ(owner, nullptr);
}

} // namespace
} // namespace ds
