// The CPU bean's resource bookkeeping on the sample chip: beans allocating and releasing devices
// through it, shared devices, registered resource items, pin services and the calls it makes to
// the windows and the project above it.
#include "cpu/cpu_bean.h"
#include "cpu/sample_cpu_fixture.h"

#include "cpu/cpu_universal.h"
#include "cpu/unsupported_cpu.h"
#include "devices/timer_device.h"
#include "items/hw_item_stand_ins.h"
#include "items/insp_list.h"
#include "project/bean_lists.h"
#include "project/cpu_items.h"

#include "items/items_test_support.h"
#include "support/list_catalogue.h"
#include "support/recording_cpu_services.h"
#include "support/recording_project_windows.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// A bean with a pin item, a counter item and a shared-resource item.
constexpr std::string_view UserBean =
    "[USR]\nDescription=A user bean\n[Options]\n[Properties]\nPropertyCount=4\n"
    "[Property]\nType=TCompNameItem\nName=Bean Name\nSymbol=DeviceName\nDefaultValue=Usr\n"
    "[Property]\nType=TPortItem\nName=Pin\nSymbol=Pin\n"
    "[Property]\nType=TCntrItem\nName=Counter\nSymbol=Counter\n"
    "[Property]\nType=TShrdItem\nName=Shared\nSymbol=Shared\n"
    "[EndOfProperty]\n[_end_]\n";

// Each test gets a sample CPU with its files installed and recorders standing in for the windows,
// the project and its tree. Members are destroyed in reverse order, so cpu, declared last, goes
// first while the recorders it still reports to exist.
class CpuResourcesTest : public ::testing::Test {
protected:
    CpuResourcesTest() {
        // The item classes are registered before a bean or the CPU is created, because the
        // property lists name their items by class, such as TPortItem or TCntrItem.
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
        catalogue.beans = {"Usr"};
        // The sample's files have to be in the data roots before MakeSampleCpu builds the CPU from
        // them.
        test::InstallSampleCpu(roots);
        roots.WriteInstalled("Beans/Usr/Usr.bean", UserBean);
        cpu = test::MakeSampleCpu(env.Status());
    }

    // Every bean is of the one kind "Usr" and differs only in its device name. That name matters
    // beyond messages: shared devices are looked up by it.
    [[nodiscard]] std::unique_ptr<TBean> MakeBean(std::string_view name) const {
        std::unique_ptr<TBean> bean = TBean::Create("Usr", &env.Status());
        EXPECT_NE(bean, nullptr);
        if (bean != nullptr) {
            (void)bean->SetDeviceName(name);
        }
        return bean;
    }
    // The bean's pin item holding the device, registered with the CPU.
    TInspItem& Hold(TBean& bean, std::string_view device, std::string_view symbol = "Pin") {
        TInspItem* const item = bean.PropertyList()->FindItemBySymbol(symbol);
        EXPECT_NE(item, nullptr);
        // The text is set first, so the item already names its device when the CPU registers it.
        // Nothing is allocated here: the usage count changes only through ResourceUse and its
        // relatives, so tests combine both as needed.
        item->setText(device);
        cpu->RegisterResourceItem(item, true);
        return *item;
    }
    // The name must be that of an existing device under its current, built name, since the result
    // is dereferenced at once.
    [[nodiscard]] const TDevHierarchy& Device(std::string_view name) const {
        return *cpu->Core().LocateExistingDevice(name);
    }
    static ISharedResourceItem& SharedItem(TBean& bean) {
        return *dynamic_cast<ISharedResourceItem*>(bean.PropertyList()->FindItemBySymbol("Shared"));
    }

    test::TItemsEnv env;
    test::TTestDataRoots roots;
    test::TListCatalogue catalogue;
    test::TRecordingResponder responder;
    test::TRecordingCpuWindows windows;
    test::TRecordingCpuProject project;
    test::TRecordingProjectTree tree;
    std::unique_ptr<tCPUUniversal_GDN> cpu;
};

TEST_F(CpuResourcesTest, ASecondBeanSharesTheDeviceAndAReleaseHandsItBack) {
    // A fatal assertion cannot be used in a fixture's constructor, so each test checks for itself
    // that the CPU was created before using it.
    ASSERT_NE(cpu, nullptr);
    const auto first = MakeBean("First");
    const auto second = MakeBean("Second");
    const std::string pin = cpu->GetPinName(1);
    // Both beans hold the pin in the registry before either allocates it, so the second can still
    // be found as a holder when the first lets go.
    TInspItem& firstItem = Hold(*first, pin);
    Hold(*second, pin);

    cpu->ResourceUse(pin, first.get());
    std::uint16_t state = 0;
    EXPECT_EQ(cpu->GetDeviceOwner(pin, state), first.get());
    // The state is the owner's icon, not its status sign in the project tree.
    EXPECT_EQ(state, static_cast<std::uint16_t>(first->GetIconIndex()));
    // Allocating may already have marked the first bean and recorded calls. Clearing all three
    // makes the checks below speak only for the second bean's allocation.
    first->SetNeedsCheck(false);
    project.calls.clear();
    tree.calls.clear();

    cpu->ResourceUse(pin, second.get());
    EXPECT_EQ(Device(pin).GetUsageCount(), 2);
    EXPECT_EQ(cpu->GetDeviceOwner(pin, state), first.get());
    // While two beans share the pin, the first remains its owner, but the state is a fixed 6
    // instead of the owner's icon.
    EXPECT_EQ(state, 6);
    EXPECT_TRUE(first->NeedsCheck());
    EXPECT_TRUE(second->NeedsCheck());
    EXPECT_TRUE(cpu->IsDeviceShared(pin));
    EXPECT_EQ(project.calls, std::vector<std::string>{"UpdateResourceUsers"});
    EXPECT_EQ(tree.calls, std::vector<std::string>{"RequestRefresh"});

    // The first bean lets go: its item leaves the registry, then it releases.
    cpu->RegisterResourceItem(&firstItem, false);
    // The call names no bean. With the first item unregistered, the second bean's item is the only
    // one left that holds the pin; the count drops from 2 to 1 and ownership passes to the second
    // bean.
    cpu->ResourceRelease(pin);
    EXPECT_EQ(Device(pin).GetUsageCount(), 1);
    EXPECT_EQ(cpu->GetDeviceOwner(pin, state), second.get());
    EXPECT_EQ(state, static_cast<std::uint16_t>(second->GetIconIndex()));
    EXPECT_FALSE(cpu->IsDeviceShared(pin));
}

TEST_F(CpuResourcesTest, ReleasingEverythingKeepsTheCpuDeviceAndClearsTheBeansTables) {
    ASSERT_NE(cpu, nullptr);
    const auto user = MakeBean("User");
    const auto shared = MakeBean("Rti");
    // TC0 takes the name "CPU", and only after NameBuild can the device be found under it, as
    // ResourceUse needs two lines down.
    cpu->NameSet("TC0", "CPU");
    cpu->NameBuild();
    cpu->ResourceUse("CPU", user.get());
    cpu->ResourceUse(cpu->GetPinName(2), user.get());
    cpu->AddSharedDeviceUser(*shared);
    // "Rti" is a shared bean, not a device of the chip, so the user is noted in that bean's item.
    // This gives the full release a third kind of record to clear, besides the device counts and
    // the foreign clock users.
    cpu->UseCounterChannels("Rti", user.get(), false, false);
    EXPECT_EQ(SharedItem(*shared).SharedNames(), std::vector<std::string>{"User"});
    ASSERT_TRUE(cpu->SetForeignClockUser("TC1", "TC0", nullptr, 0, 3));

    cpu->ResourceAllRelease();
    EXPECT_TRUE(Device(cpu->GetPinName(2)).IsFree());
    // The user bean had taken this device, yet it does not end up free like the pin: it is left
    // with a count of 1 and the CPU bean itself as owner.
    EXPECT_EQ(Device("CPU").GetUsageCount(), 1);
    std::uint16_t state = 0;
    EXPECT_EQ(cpu->GetDeviceOwner("CPU", state), cpu.get());
    EXPECT_TRUE(cpu->ForeignClockUsers().empty());
    EXPECT_TRUE(SharedItem(*shared).SharedNames().empty());
    // The flag hides resource users while it is up, so it has to be down again once the release is
    // done.
    EXPECT_FALSE(env.Status().ReleasingAllResources);
}

TEST_F(CpuResourcesTest, CounterChannelsComeAlongOnlyWhenAsked) {
    ASSERT_NE(cpu, nullptr);
    const auto user = MakeBean("User");
    // The sample's counters have no free-running channel; one is given to Timer/Counter0.
    auto* counter = dynamic_cast<TTimerDevice*>(cpu->Core().LocateExistingDevice("TC0"));
    ASSERT_NE(counter, nullptr);
    TDevHierarchy* channel = cpu->Core().LocateExistingDevice("TC2_OCB");
    counter->AddFreeRunChannel(channel);

    // The last argument decides whether the free-running channel comes along. It is false here, so
    // TC0_OCA is taken and TC2_OCB stays free.
    cpu->UseCounterChannels("TC0_OCA", user.get(), true, false);
    EXPECT_EQ(Device("TC0_OCA").GetUsageCount(), 1);
    EXPECT_TRUE(channel->IsFree());
    cpu->ReleaseCounterChannels("TC0_OCA", user.get(), false);
    EXPECT_TRUE(Device("TC0_OCA").IsFree());

    // Now the channel is asked for and goes to the same bean. Its count is 1 after this call,
    // stays 1 through the next use and release, which leave the channel out, and falls to 0 only
    // with the release that names it again. A use with the channel therefore needs a release with
    // it.
    cpu->UseCounterChannels("TC0_OCA", user.get(), false, true);
    EXPECT_EQ(channel->GetUsageCount(), 1);
    std::uint16_t state = 0;
    EXPECT_EQ(cpu->GetDeviceOwner("TC2_OCB", state), user.get());
    cpu->UseCounterChannels("TC0_OCA", user.get(), false, false);
    cpu->ReleaseCounterChannels("TC0_OCA", user.get(), false);
    EXPECT_EQ(channel->GetUsageCount(), 1);
    cpu->ReleaseCounterChannels("TC0_OCA", user.get(), true);
    EXPECT_TRUE(channel->IsFree());
    EXPECT_TRUE(Device("TC0_OCA").IsFree());
}

TEST_F(CpuResourcesTest, SharedDevicesAreKeptByBeanName) {
    ASSERT_NE(cpu, nullptr);
    const auto rti = MakeBean("Rti");
    const auto alarm = MakeBean("alarm");
    const auto user = MakeBean("User");
    cpu->AddSharedDeviceUser(*rti);
    cpu->AddSharedDeviceUser(*alarm);
    // Adding a bean that is already there changes nothing and sends no notice: three calls, two
    // entries and two "UpdateBeans".
    cpu->AddSharedDeviceUser(*rti);
    EXPECT_EQ(project.calls, (std::vector<std::string>{"UpdateBeans", "UpdateBeans"}));
    EXPECT_EQ(cpu->SharedDeviceCount(), 2u);
    // Sorted without case.
    EXPECT_EQ(cpu->GetSharedDeviceBean(0), alarm.get());
    // Valid indexes run from 0 to the count less one; with two entries, index 2 gives null instead
    // of failing.
    EXPECT_EQ(cpu->GetSharedDeviceBean(1), rti.get());
    EXPECT_EQ(cpu->GetSharedDeviceBean(2), nullptr);
    EXPECT_TRUE(cpu->HasSharedDeviceEntry("RTI"));

    // A shared device records its users in the sharing bean's item, not in the model.
    cpu->UseCounterChannels("Rti", user.get(), false, false);
    // Users are kept as names, not counted: two uses by the same bean leave one entry, and a
    // single release removes it. Devices in the model count their uses instead.
    cpu->UseCounterChannels("Rti", user.get(), false, false);
    EXPECT_EQ(SharedItem(*rti).SharedNames(), std::vector<std::string>{"User"});
    cpu->ReleaseCounterChannels("Rti", user.get(), false);
    EXPECT_TRUE(SharedItem(*rti).SharedNames().empty());

    // A rename moves the entry to the new name and keeps the bean. "Tick" still sorts after
    // "alarm", so the bean stays at index 1.
    cpu->RenameLinkedBean(rti.get(), "Rti", "Tick");
    EXPECT_TRUE(cpu->HasSharedDeviceEntry("Tick"));
    EXPECT_FALSE(cpu->HasSharedDeviceEntry("Rti"));
    EXPECT_EQ(cpu->GetSharedDeviceBean(1), rti.get());
    // An empty new name removes the entry. That takes the count from 2 to 1, which is why removing
    // the other bean below brings it to 0.
    cpu->RenameLinkedBean(rti.get(), "Tick", "");
    EXPECT_FALSE(cpu->HasSharedDeviceEntry("Tick"));

    project.calls.clear();
    cpu->RemoveSharedDeviceUser(*alarm);
    EXPECT_EQ(cpu->SharedDeviceCount(), 0u);
    EXPECT_EQ(project.calls, std::vector<std::string>{"UpdateBeans"});
}

TEST_F(CpuResourcesTest, ResourceUsersAreTheEnabledBeansOfRegisteredItems) {
    ASSERT_NE(cpu, nullptr);
    const auto first = MakeBean("First");
    const auto second = MakeBean("Second");
    const auto off = MakeBean("Off");
    const std::string pin = cpu->GetPinName(3);
    // The registry now fills in the order First's pin, First's counter, Second's pin, Off's pin.
    // Read backwards, Off is dropped as disabled, Second comes next, and First is met twice but
    // listed once.
    TInspItem& firstItem = Hold(*first, pin);
    TInspItem& counter = Hold(*first, pin, "Counter");
    Hold(*second, pin);
    Hold(*off, pin);
    off->SetEnabled(false);

    // Last registered first, each bean once, disabled beans left out.
    EXPECT_EQ(cpu->GetResourceUserBeans(pin, static_cast<const TInspItem*>(nullptr)),
              (std::vector<TComp*>{second.get(), first.get()}));
    // The item passed in is left out of the search, not its bean: First still counts through its
    // pin item. Once the counter is unregistered below, leaving out the pin item removes First
    // from the result as well.
    EXPECT_EQ(cpu->GetResourceUserBeans(pin, &counter),
              (std::vector<TComp*>{second.get(), first.get()}));
    cpu->RegisterResourceItem(&counter, false);
    EXPECT_EQ(cpu->GetResourceUserBeans(pin, &firstItem), std::vector<TComp*>{second.get()});
    EXPECT_EQ(cpu->FindResourceUser(pin, false), second.get());
    EXPECT_EQ(cpu->FindResourceUser("NoSuchDevice", true), nullptr);
    // A null item is ignored. Four items were registered and one was taken out, so three remain.
    cpu->RegisterResourceItem(nullptr, true);
    EXPECT_EQ(cpu->ResourceItems().size(), 3u);

    // Nobody counts as a user while everything is released.
    env.Status().ReleasingAllResources = true;
    EXPECT_EQ(cpu->FindResourceUser(pin, true), nullptr);
    EXPECT_TRUE(cpu->FindResourceUsers(pin).empty());
    env.Status().ReleasingAllResources = false;
}

TEST_F(CpuResourcesTest, FreeDeviceInEachGroup) {
    ASSERT_NE(cpu, nullptr);
    const auto bean = MakeBean("User");
    const std::string a = cpu->GetPinName(1);
    const std::string b = cpu->GetPinName(2);
    const std::string c = cpu->GetPinName(3);
    // A comma separates the devices of a group and a semicolon separates groups. Each group needs
    // one free device: taking c empties the second group and fails the whole, while in "a,b" the
    // loss of a still leaves b.
    const std::string spec = a + "," + b + ";" + c;
    EXPECT_TRUE(cpu->HasFreeDeviceInEachGroup(spec));
    cpu->ResourceUse(c, bean.get());
    EXPECT_FALSE(cpu->HasFreeDeviceInEachGroup(spec));
    cpu->ResourceUse(a, bean.get());
    EXPECT_TRUE(cpu->HasFreeDeviceInEachGroup(a + "," + b));
    // A renamed device is still found by its database name.
    cpu->NameSet(b, "Led");
    cpu->NameBuild();
    // The device is taken under its new name but asked for under the old one. Both names must lead
    // to the same device for the group to count as full.
    cpu->ResourceUse("Led", bean.get());
    EXPECT_FALSE(cpu->HasFreeDeviceInEachGroup(a + "," + b));
}

// Another bean uses a device when it holds one of its members; a device without members, like a
// pin, is never used by another this way, whoever holds it.
TEST_F(CpuResourcesTest, ADeviceIsUsedByAnotherThroughItsMembers) {
    ASSERT_NE(cpu, nullptr);
    const auto first = MakeBean("First");
    const auto second = MakeBean("Second");
    cpu->ResourceUse("PB1", second.get());
    EXPECT_TRUE(cpu->IsDeviceUsedByOther("PORTB", first.get()));
    // The answer depends on who asks: Second is the one holding PB1, so for Second no other bean
    // uses the port.
    EXPECT_FALSE(cpu->IsDeviceUsedByOther("PORTB", second.get()));
    EXPECT_FALSE(cpu->IsDeviceUsedByOther("PB1", first.get()));
}

TEST_F(CpuResourcesTest, NamesAreSetThenBuiltAndResolvedByDatabaseName) {
    ASSERT_NE(cpu, nullptr);
    const std::string pin = cpu->GetPinName(4);
    std::string resolved;
    // NameSet alone changes what GetPinName returns, but lookups by name keep using the old names
    // until NameBuild runs. Code that sets a name must build before searching for it.
    cpu->NameSet(pin, "Button");
    EXPECT_FALSE(cpu->IsDevice("Button"));
    EXPECT_EQ(cpu->GetPinName(4), "Button");
    windows.calls.clear();
    cpu->NameBuild();
    EXPECT_TRUE(cpu->IsDevice("Button"));
    EXPECT_FALSE(cpu->IsDevice(pin));
    // The CPU window refreshes only for an enabled CPU bean.
    EXPECT_TRUE(windows.calls.empty());
    cpu->ResolveDeviceName(pin, resolved);
    EXPECT_EQ(resolved, "Button");
    cpu->ResolveDeviceName("Button", resolved);
    EXPECT_EQ(resolved, "Button");
    // Names are matched with case. The string still holds "Button" from the call before, so the
    // empty result shows that a failed lookup clears it.
    cpu->ResolveDeviceName("button", resolved);
    EXPECT_EQ(resolved, "");
    EXPECT_EQ(cpu->GetDeviceDefaultName("Button"), pin);
    // This overload gives the database name, while the one with an output string gives the current
    // name: for the same pin they return the old name and "Button".
    EXPECT_EQ(*cpu->ResolveDeviceName(std::string_view(pin)), pin);

    cpu->SetEnabled(true);
    ASSERT_TRUE(cpu->GetEnabled());
    windows.calls.clear();
    // Restoring the default names takes effect at once, with no NameBuild call by the caller, and
    // refreshes the panel once because the CPU bean is now enabled.
    cpu->NameDefault();
    EXPECT_TRUE(cpu->IsDevice(pin));
    EXPECT_EQ(windows.calls, std::vector<std::string>{"RefreshCpuPanel"});
    cpu.reset();
    EXPECT_EQ(windows.calls.back(), "CpuBeanDestroyed");
}

TEST_F(CpuResourcesTest, PackageButtonsAreFoundFromTheLast) {
    ASSERT_NE(cpu, nullptr);
    // No buttons have been set up yet, and the answer is 0, the same as for a name that is not
    // found.
    EXPECT_EQ(cpu->GetPackageButtonIndex("Ports"), 0);
    windows.buttons = std::vector<std::string>{"Ports", "Timers", "Ports"};
    struct Row {
        const char* name;
        const char* button;
        std::uint16_t index;
    };
    // Results count from 1, so that 0 can mean "not found". "Ports" stands first and third, and
    // the search from the end gives 3; "ports" gives 0 because case matters.
    for (const Row& row : {Row{"last_of_two", "Ports", 3}, Row{"single", "Timers", 2},
                           Row{"empty_name", "", 0}, Row{"unknown", "ports", 0}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cpu->GetPackageButtonIndex(row.button), row.index);
    }
}

TEST_F(CpuResourcesTest, SupplyPinsGoToTheProjectsConnectionNodes) {
    ASSERT_NE(cpu, nullptr);
    cpu->MarkSupplyPins();
    const auto fromModel = project.pins;
    // An empty list would let the comparison and the loop below pass without checking anything.
    ASSERT_FALSE(fromModel.empty());
    project.pins.clear();
    // The qualified call bypasses virtual dispatch and runs the base class's own version, which
    // must report the same pins in the same order.
    cpu->TCpu::MarkSupplyPins();
    EXPECT_EQ(project.pins, fromModel);
    for (const auto& [kind, pin] : fromModel) {
        TDeviceFeatureSet features;
        cpu->GetDeviceFeatures(cpu->GetPinName(pin), features);
        // The kind's numeric value is the index into this array, so the order of the keywords must
        // follow the order of the enumerators.
        const char* const keyword[] = {"VCC", "GND", "NIC", "OTHER"};
        EXPECT_TRUE(features.Contains(*FindFeatureKeyword(keyword[static_cast<int>(kind)]))) << pin;
    }
    project.pins.clear();
    TUnsupportedCpu null(&env.Status(), "Vostan7X");
    null.MarkSupplyPins();
    EXPECT_TRUE(project.pins.empty());
}

TEST_F(CpuResourcesTest, PinChecksAskTheHardwareItemsRules) {
    ASSERT_NE(cpu, nullptr);
    std::string message;
    // Without rules nothing is supported.
    EXPECT_FALSE(cpu->CheckPullResistor("PB0", 1, message, {}));
    // The recorder is never passed to the CPU; the checks consult it from its construction on. It
    // accepts pull mode 1 and edge kind 0, and the rows ask for one accepted and one refused value
    // of each.
    test::TRecordingPinRules rules;
    rules.pullModes = {1};
    rules.edgeKinds = {0};
    struct Row {
        const char* name;
        bool edge;
        int kind;
        bool supported;
        const char* message;
    };
    // The message is filled in even when the check succeeds, so a caller has to go by the return
    // value and not by whether there is text. For edges the wording depends on the kind asked for:
    // 0 and 2 get different sentences.
    const Row rows[] = {
        {"pull_supported", false, 1, true, "Port/pin does not support selected pull resistor"},
        {"pull_refused", false, 2, false, "Port/pin does not support selected pull resistor"},
        {"any_edge", true, 0, true, "Pin does not support neither rising nor falling edge"},
        {"edge_refused", true, 2, false, "Pin does not support selected edge"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Emptying the string shows that each row's text comes from its own call and not from the
        // row before.
        message.clear();
        const bool supported = row.edge ? cpu->CheckPinEdge("PB0", row.kind, message, {})
                                        : cpu->CheckPullResistor("PB0", row.kind, message, {});
        EXPECT_EQ(supported, row.supported);
        EXPECT_EQ(message, row.message);
    }
}

TEST_F(CpuResourcesTest, SpecialNamesAreCachedPerDevice) {
    ASSERT_NE(cpu, nullptr);
    const std::vector<std::string>& names = cpu->GetDeviceSpecialNames("GlobalInt");
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(std::find(names.begin(), names.end(), "KS_SPEC_MANUAL_VERSION"), names.end());
    // Comparing addresses shows that the second call returns the stored list instead of building
    // another. An unknown device still gets a list to refer to, an empty one.
    EXPECT_EQ(&cpu->GetDeviceSpecialNames("GlobalInt"), &names);
    EXPECT_TRUE(cpu->GetDeviceSpecialNames("NoSuchDevice").empty());
}

} // namespace
} // namespace ds
