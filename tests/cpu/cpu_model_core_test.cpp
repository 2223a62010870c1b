#include "cpu/cpu_model_core.h"

#include "devices/i_device_owner.h"
#include "devices/timer_device.h"
#include "devices/universal_model.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// Two groups of names and hints: "Pa" and "pa" differ only in case, "Dup" occurs twice.
const std::vector<std::string> NameLines = {
    "2", "3", "Pa", "hint a", "pa", "hint b", "Dup", "", "2", "Dup", "second", "Tmr", "timer",
};

struct TNamesOnly {
    TNullCpuModelCoreHost host;
    TCpuModelCore core{host};
    TNamesOnly() {
        int cursor = 0;
        EXPECT_TRUE(core.LoadNameTables(NameLines, cursor));
    }
};

TEST(CpuModelCore, FindsNamesWithCaseAndOneOfTwinNames) {
    TNamesOnly t;
    EXPECT_EQ(t.core.FindDeviceName("Pa"), (TDevicePlace{1, 1}));
    EXPECT_EQ(t.core.FindDeviceName("pa"), (TDevicePlace{1, 2}));
    EXPECT_FALSE(t.core.FindDeviceName("PA"));
    EXPECT_FALSE(t.core.LocateDevice(""));
    const auto dup = t.core.FindDeviceName("Dup");
    ASSERT_TRUE(dup);
    EXPECT_TRUE(*dup == (TDevicePlace{1, 3}) || *dup == (TDevicePlace{2, 1}));
    EXPECT_EQ(t.core.GetPinCount(), 3);
    // A names-only model has no device objects.
    EXPECT_EQ(t.core.LocateExistingDevice("Tmr"), nullptr);
    EXPECT_EQ(t.core.FindDeviceByDefaultName("Dup"), (TDevicePlace{1, 3}));
}

TEST(CpuModelCore, RenamesAreFoundAfterTheNextBuild) {
    TNamesOnly t;
    t.core.NameSet("Tmr", "Timer1");
    EXPECT_TRUE(t.core.Changed);
    t.core.NameBuild();
    EXPECT_EQ(t.core.FindDeviceName("Timer1"), (TDevicePlace{2, 2}));
    EXPECT_FALSE(t.core.FindDeviceName("Tmr"));
    EXPECT_EQ(t.core.GetDeviceDefaultName("Timer1"), "Tmr");
    t.core.NameDefault();
    EXPECT_EQ(t.core.FindDeviceName("Tmr"), (TDevicePlace{2, 2}));
}

TEST(CpuModelCore, OnlyANewHintIsMarkedForSaving) {
    TNamesOnly t;
    t.core.HintSet("Pa", "hint a");
    EXPECT_TRUE(t.core.Changed);
    EXPECT_FALSE(t.core.IsHintChanged({1, 1}));
    t.core.HintSet("Pa", "Hint A");
    EXPECT_TRUE(t.core.IsHintChanged({1, 1}));
    EXPECT_EQ(t.core.GetDeviceHint("Pa"), "Hint A");
    t.core.HintSet("nobody", "x"); // ignored
    EXPECT_EQ(t.core.GetDeviceHint("nobody"), "");
}

TEST(CpuModelCore, RefusesBrokenNameTables) {
    TNullCpuModelCoreHost host;
    TCpuModelCore core{host};
    const std::vector<std::string> broken = {"2", "1", "A", "hint", "-1"};
    int cursor = 0;
    EXPECT_FALSE(core.LoadNameTables(broken, cursor));
    EXPECT_FALSE(core.IsLoaded());
    EXPECT_FALSE(core.FindDeviceName("A"));
    EXPECT_EQ(core.GetPinName(1), "");
    EXPECT_EQ(core.GetPinPosition(1), (std::pair<int, int>{-1, -1}));
}

TEST(CpuModelCore, NamesThatOutgrowTheFirstIndexAreAnInternalError) {
    TNamesOnly t;
    t.core.Data().Groups[1].Names.push_back("Extra");
    try {
        t.core.BuildNameIndex();
        FAIL() << "the index grew";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "internal error in allocated binTree size");
    }
}

struct TDavezCore {
    test::TTestDataRoots roots{test::TTestDataRoots::RepositoryData()};
    TNullCpuModelCoreHost host;
    TCpuModelCore core{host};
    TNullCpuModelHost loaderHost{core.Data()};
    TDavezCore() {
        TUniversalModel model(core.Data(), loaderHost);
        model.LoadFullModel("_Davez");
        core.ModelLoaded();
    }
};

TEST(CpuModelCore, FindsDevicesThroughTheKindIndex) {
    TDavezCore t;
    std::vector<std::uint16_t> states;
    const auto pins = t.core.FindDevicesEx({FeatISPIN}, {}, &states, "");
    ASSERT_EQ(pins.size(), 32u);
    EXPECT_EQ(pins.front(), "PD3");
    EXPECT_EQ(states, std::vector<std::uint16_t>(32, 0));
    // An empty query scans every group, so it lists every device object.
    EXPECT_EQ(t.core.FindDevicesEx({}, {}, nullptr, "").size(), 146u);
    EXPECT_EQ(t.core.GetPinName(1), "PD3");
    EXPECT_EQ(t.core.GetPinNumber("PD3"), 1);
    EXPECT_EQ(t.core.GetPinName(33), "");
}

TEST(CpuModelCore, ShowsFreePortPinsAsTheyAreInitialised) {
    TDavezCore t;
    constexpr int FeatPIN = 89;
    constexpr int FeatPOUT = 90;
    const auto pins =
        t.core.FindDevicesEx({FeatPORT, FeatISPIN, FeatPIN, FeatPOUT}, {}, nullptr, "");
    ASSERT_FALSE(pins.empty());
    const std::string& pin = pins.front();
    EXPECT_EQ(t.core.GetDeviceUsageState(pin, TUnusedPinInit::None), 0);
    EXPECT_EQ(t.core.GetDeviceUsageState(pin, TUnusedPinInit::Inputs), 40);
    EXPECT_EQ(t.core.GetDeviceUsageState(pin, TUnusedPinInit::Outputs), 41);
    EXPECT_EQ(t.core.GetDeviceUsageState("GND_3", TUnusedPinInit::Outputs), 0);
    TNullDeviceOwner bean;
    t.core.ResourceUse(pin, &bean);
    EXPECT_EQ(t.core.GetPinSource(t.core.GetPinNumber(pin)), &bean);
    // Used by a bean whose state the null host gives as 0: still no unused pin.
    EXPECT_EQ(t.core.GetDeviceUsageState(pin, TUnusedPinInit::Inputs), 0);
    EXPECT_EQ(t.core.GetDevicePinNumbers("PD4"), (std::vector<std::uint16_t>{2, 0}));
    EXPECT_EQ(t.core.GetDevicePinNumbers("nothing"), std::vector<std::uint16_t>{0});
    EXPECT_FALSE(t.core.GetVisibleDevices().empty());
}

TEST(CpuModelCore, FindsChannelsOfPinsOnCountersAndConverters) {
    TDavezCore t;
    // Timer/Counter0 counts external clocks on T0, pin 2 (PD4).
    EXPECT_GE(t.core.GetTimerChannelIndex("TC0", "PD4"), 0);
    EXPECT_EQ(t.core.GetTimerChannelIndex("TC0", "PD3"), -1);
    EXPECT_EQ(t.core.GetTimerChannelIndex("PD4", "PD4"), -1);
    const int channel = t.core.GetADChannelIndex("ADC_RESULT", t.core.GetPinName(23));
    EXPECT_EQ(channel, 0); // pin 23 is PC0, ADC0
    EXPECT_EQ(t.core.GetADChannelIndex("ADC_RESULT", "PC2"), 2);
    EXPECT_EQ(t.core.GetADChannelIndex("ADC_RESULT", "PD4"), -1);
}

TEST(CpuModelCore, ReportsRegisterAddressesWithTheRegisterBase) {
    TDavezCore t;
    TDeviceFeatureSet part;
    const std::int64_t address = t.core.GetDeviceFeatureValue("PORTD", {FeatPORT}, part);
    ASSERT_NE(address, -1);
    EXPECT_TRUE(part.Contains(FeatPORT));
    t.core.RegBase = 0x20;
    std::int32_t mask = 7;
    EXPECT_EQ(t.core.GetDeviceFeatureAddress("PORTD", {FeatPORT}, mask, part), address + 0x20);
    EXPECT_EQ(t.core.GetDeviceFeatureAddress("nothing", {FeatPORT}, mask, part), -1);
    EXPECT_EQ(mask, 0);
    EXPECT_TRUE(part.Empty());
    EXPECT_EQ(t.core.GetDeviceFeatureText("PD3", {FeatPORT}), "");
}

TEST(CpuModelCore, CarriesNamesAndHintsOverFromAnotherCpu) {
    TDavezCore previous;
    previous.core.NameSet("PD3", "Button");
    previous.core.NameBuild();
    previous.core.HintSet("Button", "the user's button");
    TDavezCore next;
    next.core.CPURename(previous.core);
    next.core.NameBuild();
    EXPECT_EQ(next.core.ResolveDeviceName("PD3"), "Button");
    EXPECT_EQ(next.core.GetDeviceHint("Button"), "pin 1: PD3 / INT1 / OC2B / PCINT19");
    // The hint goes to a name this model knew before the next build; "Button" was new to it.
    next.core.CPURename(previous.core);
    EXPECT_EQ(next.core.GetDeviceHint("Button"), "the user's button");
}

TEST(CpuModelCore, ResolvesDatabaseNamesOutsideInterruptGroups) {
    TDavezCore t;
    t.core.NameSet("PD3", "Button");
    t.core.NameSet("INT0_vect", "OnButton");
    t.core.NameBuild();
    EXPECT_EQ(t.core.ResolveDeviceName("Button"), "Button");
    EXPECT_EQ(t.core.ResolveDeviceName("PD3"), "Button");
    EXPECT_EQ(t.core.ResolveDeviceName("INT0_vect"), "");
    EXPECT_EQ(t.core.ResolveDeviceName("nothing"), "");
}

TEST(CpuModelCore, ReportsOwnersAndSharedUse) {
    TDavezCore t;
    TNullDeviceOwner first;
    TNullDeviceOwner second;
    TDevHierarchy* pin = t.core.LocateExistingDevice("PD4");
    ASSERT_NE(pin, nullptr);
    std::uint16_t state = 99;
    EXPECT_EQ(t.core.GetDeviceOwner("PD4", state), nullptr);
    EXPECT_EQ(state, 0);
    pin->Use(0);
    pin->SetOwner(&first, nullptr);
    EXPECT_EQ(t.core.GetDeviceOwner("PD4", state), &first);
    pin->Use(0);
    pin->SetOwner(&second, nullptr);
    EXPECT_EQ(t.core.GetDeviceOwner("PD4", state), &first);
    EXPECT_EQ(state, TCpuModelCore::SharedState);
}

// Records what the core asks of the CPU bean; the registered user is set by the test.
struct TRecordingHost final : ICpuModelCoreHost {
    IDeviceOwner* RegisteredUser = nullptr;
    TNullDeviceOwner Cpu;
    std::vector<std::pair<IDeviceOwner*, std::string>> Rechecks;
    int Used = 0;
    int Released = 0;
    int AllReleased = 0;
    [[nodiscard]] std::uint16_t OwnerState(IDeviceOwner&) const override { return 2; }
    [[nodiscard]] std::vector<IDeviceOwner*> FindResourceUsers(std::string_view) const override {
        return {};
    }
    [[nodiscard]] IDeviceOwner* FindResourceUser(std::string_view) const override {
        return RegisteredUser;
    }
    void RecheckSettings(IDeviceOwner& owner, std::string_view name) override {
        Rechecks.emplace_back(&owner, std::string(name));
    }
    void NamesRebuilt() override {}
    void ResourceUsed(std::string_view, IDeviceOwner*) override { ++Used; }
    void ResourceReleased(std::string_view) override { ++Released; }
    void AllResourcesReleased() override { ++AllReleased; }
    [[nodiscard]] IDeviceOwner* CpuOwner() override { return &Cpu; }
};

struct TDavezAllocation {
    test::TTestDataRoots roots{test::TTestDataRoots::RepositoryData()};
    TRecordingHost host;
    TCpuModelCore core{host};
    TNullCpuModelHost loaderHost{core.Data()};
    TNullDeviceOwner first;
    TNullDeviceOwner second;
    TDavezAllocation() {
        TUniversalModel model(core.Data(), loaderHost);
        model.LoadFullModel("_Davez");
        core.ModelLoaded();
    }
    [[nodiscard]] const TDevHierarchy& Device(std::string_view name) const {
        return *core.LocateExistingDevice(name);
    }
};

TEST(CpuModelCore, SecondBeanSharesADeviceAndGetsItBackOnRelease) {
    TDavezAllocation t;
    t.core.ResourceUse("TC0_OCA", &t.first);
    EXPECT_TRUE(t.core.Changed);
    t.core.Changed = false;
    t.core.ResourceUse("TC0_OCA", &t.second);
    EXPECT_FALSE(t.core.Changed);
    EXPECT_EQ(t.Device("TC0_OCA").GetUsageCount(), 2);
    EXPECT_EQ(t.Device("TC0_OCA").GetOwner(), &t.first);
    std::uint16_t state = 0;
    EXPECT_EQ(t.core.GetDeviceOwner("TC0_OCA", state), &t.first);
    EXPECT_EQ(state, TCpuModelCore::SharedState);
    EXPECT_TRUE(t.core.IsDeviceShared("TC0_OCA"));
    const std::vector<std::pair<IDeviceOwner*, std::string>> both = {{&t.second, "TC0_OCA"},
                                                                     {&t.first, "TC0_OCA"}};
    EXPECT_EQ(std::vector(t.host.Rechecks.begin(), t.host.Rechecks.begin() + 2), both);
    EXPECT_EQ(t.host.Used, 2);

    t.host.RegisteredUser = &t.second;
    t.core.ResourceRelease("TC0_OCA");
    EXPECT_EQ(t.Device("TC0_OCA").GetUsageCount(), 1);
    EXPECT_EQ(t.Device("TC0_OCA").GetOwner(), &t.second);
    EXPECT_EQ(t.host.Released, 1);
    t.core.ResourceUse("no such device", &t.first); // ignored
    EXPECT_EQ(t.host.Used, 2);
}

TEST(CpuModelCore, DependencyRecordsCountUsesWithoutOwners) {
    TDavezAllocation t;
    const auto oca = *t.core.FindDeviceName("TC0_OCA");
    const auto ocb = *t.core.FindDeviceName("TC0_OCB");
    const auto pin = *t.core.FindDeviceName("PD5");
    t.core.Data().DependencyChain1.push_back(
        {{{oca.Group, oca.Index}}, {{ocb.Group, ocb.Index}, {pin.Group, pin.Index}}});
    EXPECT_EQ(t.core.GetDependentDevices("TC0_OCA"), (std::vector<std::string>{"TC0_OCB", "PD5"}));
    EXPECT_EQ(t.core.GetDependentDevices("PD5"), std::vector<std::string>{"TC0_OCA"});

    t.core.ResourceUse("TC0_OCA", &t.first);
    EXPECT_EQ(t.Device("PD5").GetUsageCount(), 1);
    EXPECT_EQ(t.Device("PD5").GetOwner(), nullptr);
    t.core.ResourceRelease("TC0_OCA");
    EXPECT_TRUE(t.Device("PD5").IsFree());

    t.core.PropagateDependencies = false;
    t.core.ResourceUse("TC0_OCA", &t.first);
    EXPECT_TRUE(t.Device("PD5").IsFree());
}

TEST(CpuModelCore, UsesTheFreeRunningChannelsOfTheCounter) {
    TDavezAllocation t;
    // The sample's counters have no free-running channel; one is given to Timer/Counter0.
    auto* counter = dynamic_cast<TTimerDevice*>(t.core.LocateExistingDevice("TC0"));
    ASSERT_NE(counter, nullptr);
    TDevHierarchy* channel = t.core.LocateExistingDevice("TC2_OCB");
    counter->AddFreeRunChannel(channel);
    t.core.UseCounterChannels("TC0_OCA", &t.first);
    EXPECT_EQ(channel->GetUsageCount(), 1);
    EXPECT_EQ(channel->GetOwner(), &t.first);
    t.core.UseCounterChannels("TC0_OCB", &t.second); // used and owned: a second allocation
    EXPECT_EQ(channel->GetUsageCount(), 2);
    EXPECT_EQ(channel->GetOwner(), &t.first);
    t.core.ReleaseCounterChannels("TC0_OCB");
    t.core.ReleaseCounterChannels("TC0_OCA");
    EXPECT_TRUE(channel->IsFree());
    t.core.UseCounterChannels("PD3", &t.first); // no counter above a pin
    EXPECT_TRUE(channel->IsFree());
}

TEST(CpuModelCore, ReleasingEverythingFreesEveryDevice) {
    TDavezAllocation t;
    t.core.ResourceUse("PD4", &t.first);
    t.core.ResourceUse("PD4", &t.second);
    t.core.ResourceUse("TC0_OCA", &t.first);
    t.core.ResourceAllRelease();
    EXPECT_EQ(t.host.AllReleased, 1);
    EXPECT_TRUE(t.Device("PD4").IsFree());
    EXPECT_EQ(t.Device("PD4").GetOwner(), nullptr);
    EXPECT_TRUE(t.Device("TC0_OCA").IsFree());
}

TEST(CpuModelCore, ChecksThatEachGroupHasAFreeDevice) {
    TDavezAllocation t;
    EXPECT_TRUE(t.core.HasFreeDeviceInEachGroup("PD3,PD4;PD5"));
    t.core.ResourceUse("PD5", &t.first);
    EXPECT_FALSE(t.core.HasFreeDeviceInEachGroup("PD3,PD4;PD5"));
    t.core.ResourceUse("PD3", &t.first);
    EXPECT_TRUE(t.core.HasFreeDeviceInEachGroup("PD3,PD4;PD5,PD6"));
}

} // namespace
} // namespace ds
