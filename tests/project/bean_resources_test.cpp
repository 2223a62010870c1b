// A bean's hardware scans over its peripheral items: taking and giving back their devices, the
// routing of the CPU model's messages, renamed devices, the devices the bean uses, the re-check
// of the users of changed devices and the CPU properties it shows.
#include "project/bean.h"

#include "project/bean_lists.h"
#include "project/i_project_environment.h"
#include "project/inhr_item.h"
#include "project/interface_registry.h"

#include "items/hw_item_stand_ins.h"
#include "items/insp_list.h"
#include "items/item_class_registry.h"
#include "items/strg_items.h"

#include "foundation/ks_sts.h"
#include "items/items_test_support.h"
#include "support/fake_cpu_model.h"
#include "support/list_catalogue.h"
#include "support/recording_bean_project.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// What the recording items were asked, in order; set by the fixture for its life.
std::vector<std::string>* s_log = nullptr;

// A peripheral item that records what its bean asks of it. Its "timing" fields make it answer
// as a timing item of those peripherals.
class TRecordingPrphItem final : public TPrphStandIn {
public:
    explicit TRecordingPrphItem(TInspList* owner) : TPrphStandIn(owner) {}
    [[nodiscard]] std::string_view className() const override { return "TRecordingPrphItem"; }
    void DoAlloc(bool) override {
        if (!allocated) {
            Log("alloc");
            allocated = true;
        }
    }
    void DoDealloc(bool) override {
        if (allocated) {
            Log("dealloc");
            allocated = false;
        }
    }
    [[nodiscard]] bool IsAllocated() const override { return allocated; }
    void SetSettingError(std::string_view message) override { pending = message; }
    void check() override {
        TPrphStandIn::check();
        ++checks;
        if (!pending.empty()) {
            setError(pending);
        }
    }
    void setText(std::string_view text) override {
        questionOnSet = ProjectEnvironment().RenamePeripheries();
        TPrphStandIn::setText(text);
    }
    [[nodiscard]] std::string TimingPeripheral() const override { return timing; }
    [[nodiscard]] std::vector<std::string> TimingPeripheralList() const override {
        return timingList;
    }
    void SetMutuallyBlockedError(std::string_view text) override { blocked = text; }

    bool allocated = false;
    std::string pending;
    int checks = 0;
    bool questionOnSet = true;
    std::string timing;
    std::vector<std::string> timingList;
    std::string blocked;

private:
    void Log(std::string_view what) const {
        if (s_log != nullptr) {
            const TKS_Sts* const sts = status();
            s_log->push_back(std::string(what) + " " + symbol() +
                             (sts != nullptr && sts->ReallocGuard ? " guarded" : ""));
        }
    }
};

// A timing item whose request and check fail when told to; its request may throw as a
// peripheral that cannot serve the timing kind does.
class TRecordingTimingItem final : public TPrphStandIn, public ITimingItem {
public:
    explicit TRecordingTimingItem(TInspList* owner) : TPrphStandIn(owner) {}
    [[nodiscard]] std::string_view className() const override { return "TRecordingTimingItem"; }
    [[nodiscard]] bool HasTimingError() const override { return failed; }
    void SetTiming() override {
        ++requests;
        if (throws) {
            throw std::runtime_error("no such timing");
        }
    }
    bool CheckTiming(bool) override { return !failed; }
    void ClearTimingError() override {}
    bool ShowTimingError() override { return failed; }
    void ShowAdjustedTiming() override {}
    void DisableTiming() override {}

    bool failed = false;
    bool throws = false;
    int requests = 0;
};

// An inherited bean with one peripheral item and a timing item, reached through the interface
// "Lit".
constexpr const char* ResourceLampBean =
    "[Lamp]\n[Properties]\nPropertyCount=3\n"
    "[Property]\nType=TCompNameItem\nName=N\nSymbol=DeviceName\n"
    "DefaultValue=Lamp\n"
    "[Property]\nType=TRecordingPrphItem\nName=Pin\nSymbol=LPin\n"
    "[Property]\nType=TRecordingTimingItem\nName=Blink\nSymbol=LBlink\n"
    "[EndOfProperty]\n[_end_]\n";
constexpr const char* ResourceLitInterface = "[Lit]\nDescription=Shows a state\n[Registration]\n"
                                             "TemplateCount=1\nTemplate=Lamp\n[_end_]\n";

// The bean under test: two peripheral items among its properties, one in a group, the lamp, a
// group showing the CPU's crystal, and a peripheral item in each of the method and event lists.
constexpr const char* TimerBean =
    "[TimerInt]\n[Properties]\nPropertyCount=5\n"
    "[Property]\nType=TCompNameItem\nName=N\nSymbol=DeviceName\nDefaultValue=Ti\n"
    "[Property]\nType=TRecordingPrphItem\nName=Channel\nSymbol=Chan\n"
    "[Property]\nType=TGrupItem\nName=Pins\nSymbol=Pins\nExpanded=Always\nGrupItemCount=1\n"
    "[GrupItem]\nType=TRecordingPrphItem\nName=Pin\nSymbol=Pin\n[EndOfGrupItem]\n"
    "[Property]\nType=TInhrItem\nName=Lamp\nSymbol=Lamp\nTypeSpec=Lit\nDefaultValue=Lamp\n"
    "[Property]\nType=TImportPropFromCpu\nName=Cpu\nSymbol=Cpu\nImportSymbols=1\nLine=Xtal\n"
    "[EndOfProperty]\n"
    "[Methods]\nMethodCount=1\n"
    "[Method]\nType=TRecordingPrphItem\nName=Method pin\nSymbol=MPin\n"
    "[EndOfMethod]\n"
    "[Events]\nEventCount=1\n"
    "[Event]\nType=TRecordingPrphItem\nName=Vector\nSymbol=Vector\n"
    "[EndOfEvent]\n[_end_]\n";

class BeanResourcesTest : public ::testing::Test {
protected:
    BeanResourcesTest() {
        s_log = &log;
        ClearInterfaces();
        RegisterBeanItemClasses();
        RegisterInheritanceItemClasses();
        RegisterItemClass("TRecordingPrphItem", MakeItemOfClass<TRecordingPrphItem>);
        RegisterItemClass("TRecordingTimingItem", MakeItemOfClass<TRecordingTimingItem>);
        SetProjectEnvironment(&environment);
        catalogue.beans = {"TimerInt", "Lamp"};
        project.beanTypes["Lamp"] = {};
        project.beanFactory = [this](const std::string& type) -> std::unique_ptr<TComp> {
            return TBean::Create(type, &env.Status());
        };
        roots.WriteInstalled("Beans/Lamp/Lamp.bean", ResourceLampBean);
        roots.WriteInstalled("Beans/Lit.int", ResourceLitInterface);
        roots.WriteInstalled("Beans/TimerInt/TimerInt.bean", TimerBean);
        bean = TBean::Create("TimerInt", &env.Status());
        if (bean != nullptr && !bean->InheritedBeans().empty()) {
            lamp = bean->InheritedBeans().front();
        }
    }
    ~BeanResourcesTest() override {
        bean.reset();
        SetProjectEnvironment(nullptr);
        ClearInterfaces();
        s_log = nullptr;
    }

    [[nodiscard]] static TRecordingPrphItem& Item(const TBean* owner, std::string_view symbol) {
        auto* const item = dynamic_cast<TRecordingPrphItem*>(owner->FindItem(symbol));
        EXPECT_NE(item, nullptr) << symbol;
        return *item;
    }
    [[nodiscard]] std::vector<TRecordingPrphItem*> AllItems() const {
        return {&Item(bean.get(), "Chan"), &Item(bean.get(), "Pin"), &Item(lamp, "LPin"),
                &Item(bean.get(), "MPin"), &Item(bean.get(), "Vector")};
    }

    std::vector<std::string> log;
    test::TItemsEnv env;
    test::TTestDataRoots roots;
    test::TListCatalogue catalogue;
    test::TRecordingBeanProject project;
    test::TRecordingResponder responder;
    test::TFakeCpuModel cpu{&env.Status()};
    TStandInProjectEnvironment environment;
    std::unique_ptr<TBean> bean;
    TBean* lamp = nullptr;
};

TEST_F(BeanResourcesTest, EnablingTakesAndDisablingGivesBackEveryDevice) {
    ASSERT_NE(bean, nullptr);
    ASSERT_NE(lamp, nullptr);
    // Without a target CPU there is nothing to take.
    bean->OnEnable();
    EXPECT_TRUE(log.empty());

    project.cpu = &cpu;
    bean->OnEnable();
    EXPECT_EQ(log, (std::vector<std::string>{"alloc Chan guarded", "alloc Pin guarded",
                                             "alloc LPin guarded", "alloc MPin guarded",
                                             "alloc Vector guarded"}));
    EXPECT_FALSE(env.Status().ReallocGuard);

    log.clear();
    project.calls.clear();
    bean->OnDisable();
    EXPECT_EQ(log, (std::vector<std::string>{"dealloc Chan guarded", "dealloc Pin guarded",
                                             "dealloc LPin guarded", "dealloc MPin guarded",
                                             "dealloc Vector guarded"}));
    // The freed devices reach the project once the items are done.
    ASSERT_FALSE(project.calls.empty());
    EXPECT_EQ(project.calls.back(), "ProcessChangedItems");
    EXPECT_FALSE(env.Status().ReallocGuard);

    // Disabling and enabling the bean does the same.
    bean->SetEnabled(false);
    bean->SetEnabled(true);
    for (const TRecordingPrphItem* item : AllItems()) {
        EXPECT_TRUE(item->allocated) << item->symbol();
    }
    bean->SetEnabled(false);
    for (const TRecordingPrphItem* item : AllItems()) {
        EXPECT_FALSE(item->allocated) << item->symbol();
    }
}

TEST_F(BeanResourcesTest, ARenamedDeviceFollowsWithoutTheQuestion) {
    ASSERT_NE(bean, nullptr);
    Item(bean.get(), "Chan").setText("TMR0");
    Item(bean.get(), "Pin").setText("tmr0");
    Item(bean.get(), "MPin").setText("TMR0");
    bean->RenamePeripheral("TMR0", "Ticker");
    EXPECT_EQ(Item(bean.get(), "Chan").getText(), "Ticker");
    EXPECT_EQ(Item(bean.get(), "Pin").getText(), "Ticker");
    EXPECT_FALSE(Item(bean.get(), "Chan").questionOnSet);
    EXPECT_TRUE(environment.RenamePeripheries()) << "the option is back";
    // Only the property items follow.
    EXPECT_EQ(Item(bean.get(), "MPin").getText(), "TMR0");

    // An empty old name leaves the empty items alone.
    bean->RenamePeripheral("", "Ticker");
    EXPECT_EQ(Item(bean.get(), "Vector").getText(), "");
    EXPECT_EQ(Item(lamp, "LPin").getText(), "");
}

TEST_F(BeanResourcesTest, TheCpuModelsMessagesReachTheItemsThatUseTheResource) {
    ASSERT_NE(bean, nullptr);
    project.cpu = &cpu;
    TRecordingPrphItem& chan = Item(bean.get(), "Chan");
    TRecordingPrphItem& pin = Item(bean.get(), "Pin");
    chan.timing = "TMR0";
    pin.timingList = {"BUSCLK", "TMR1"};
    pin.setText("PTA");
    struct Row {
        const char* name;
        int kind;
        const char* resource;
        bool answer;
        TRecordingPrphItem* item; // the item that gets the message, nullptr: none
        bool beanError;           // the bean lists the message as its own error
        std::uint8_t timingFlag;  // the bean's timing bit afterwards
    };
    const Row rows[] = {
        {"timing_of_the_peripheral", 6, "TMR0", true, &chan, false, 0},
        {"timing_of_the_list", 6, "tmr1", true, &pin, false, 0},
        {"timing_without_an_item", 6, "ADC", true, nullptr, true, TBeanError::Timing},
        {"blocked_timing", 7, "TMR0", true, &chan, false, 0},
        {"blocked_without_an_item", 7, "ADC", false, nullptr, false, 0},
        {"pending_message", 9, "PTA", true, &pin, false, 0},
        {"pending_without_an_item", 9, "ADC", true, nullptr, true, 0},
        {"other_kind", 3, "TMR0", true, nullptr, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (TRecordingPrphItem* item : {&chan, &pin}) {
            item->clearError();
            item->blocked.clear();
            item->pending.clear();
        }
        bean->ClearErrorFlags(0xFF);
        const std::string text = std::string("late: ") + row.name;
        std::string extra;
        EXPECT_EQ(bean->ReportResourceMessage(row.kind, row.resource, extra, text), row.answer);
        for (TRecordingPrphItem* item : {&chan, &pin}) {
            const bool reached = item == row.item;
            const bool shown = row.kind == 7 ? item->blocked == text
                                             : item->hasError() && item->errorText() == text;
            EXPECT_EQ(shown, reached) << item->symbol();
            EXPECT_EQ(item->pending == text, reached && row.kind == 9) << item->symbol();
        }
        const std::vector<std::string> reported = env.Reported();
        const bool listed = std::any_of(reported.begin(), reported.end(), [&](const auto& entry) {
            return entry.find(text) != std::string::npos;
        });
        EXPECT_EQ(listed, row.beanError);
        EXPECT_EQ(bean->ErrorFlags() & TBeanError::Timing, row.timingFlag);
    }
}

TEST_F(BeanResourcesTest, AReallocatedDeviceChecksTheBeanInTheCallersSpeedMode) {
    ASSERT_NE(bean, nullptr);
    project.cpu = &cpu;
    TRecordingPrphItem& chan = Item(bean.get(), "Chan");
    TRecordingPrphItem& pin = Item(bean.get(), "Pin");
    chan.setText("TMR0");
    pin.setText("PTA");
    std::string extra;

    // While the bean checks, only the items of the device check again.
    bean->SetChecking(true);
    const int chanChecks = chan.checks;
    const int pinChecks = pin.checks;
    EXPECT_TRUE(bean->ReportResourceMessage(8, "TMR0", extra, {}));
    EXPECT_EQ(chan.checks, chanChecks + 1);
    EXPECT_EQ(pin.checks, pinChecks);
    bean->SetChecking(false);

    // Otherwise the bean is checked, in the high speed mode, and the low one comes back.
    env.Status().SpeedModeIndex = 1;
    EXPECT_TRUE(bean->ReportResourceMessage(8, "TMR0", extra, {}));
    EXPECT_GT(pin.checks, pinChecks);
    EXPECT_EQ(env.Status().SpeedModeIndex, 1);
}

TEST_F(BeanResourcesTest, TheDevicesInUseAsTheAllocationListsNameThem) {
    ASSERT_NE(bean, nullptr);
    TRecordingPrphItem& chan = Item(bean.get(), "Chan");
    TRecordingPrphItem& pin = Item(bean.get(), "Pin");
    TRecordingPrphItem& method = Item(bean.get(), "MPin");
    chan.setText("TMR0");
    pin.setText("ADC_CH0");
    EXPECT_TRUE(bean->GetUsedPeripherals().empty()) << "no target CPU";
    EXPECT_TRUE(bean->HasUsedPeripheral());
    EXPECT_EQ(bean->FindPrphItemByName("tmr0"), &chan);
    EXPECT_EQ(bean->FindPrphItemByName("TMR1"), nullptr);
    // The inherited bean answers for its devices, where its inheritance item stands: after the
    // property items above it.
    TRecordingPrphItem& lampPin = Item(lamp, "LPin");
    for (const char* device : {"TMR2", "TMR0"}) {
        SCOPED_TRACE(device);
        lampPin.setText(device);
        TComp* holder = nullptr;
        EXPECT_EQ(bean->FindPrphItem({device}, false, holder, false), &lampPin);
        EXPECT_EQ(holder, lamp);
        // Also where none of the bean's own items holds the device.
        EXPECT_EQ(bean->FindPrphItemByName(device), &lampPin);
    }
    lampPin.setText("");

    project.cpu = &cpu;
    bean->OnEnable();
    // TMR0's list names this type's mode; the channel goes by its register group; an item not
    // holding its device, a name the CPU lacks and a second use of a device add nothing.
    method.setText("TMR0");
    Item(lamp, "LPin").setText("XYZ");
    Item(bean.get(), "Vector").setText("TMR1");
    Item(bean.get(), "Vector").allocated = false;
    EXPECT_EQ(bean->GetUsedPeripherals(), (std::vector<std::string>{"TMR0-0", "ADC-ADC_CH0"}));
    // A device whose features name a feed source goes by that source; a CPU without an allocation
    // list names the devices as they are, with no register group searched.
    struct TRow {
        std::string name;
        std::map<std::string, std::string> feedSources;
        bool listed;
        std::vector<std::string> used;
    };
    const std::vector<TRow> rows = {
        {"feed_source_takes_the_mode_of_its_list",
         {{"ADC_CH0", "TMR1"}},
         true,
         {"TMR0-0", "TMR1-0"}},
        {"without_allocation_list", {}, false, {"TMR0", "ADC_CH0"}},
        {"feed_source_without_allocation_list", {{"ADC_CH0", "TMR1"}}, false, {"TMR0", "TMR1"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        cpu.namedFeedSources = row.feedSources;
        cpu.hasAllocationList = row.listed;
        EXPECT_EQ(bean->GetUsedPeripherals(), row.used);
    }
    cpu.namedFeedSources.clear();
    cpu.hasAllocationList = true;

    // Only visible items that are not read-only by definition count as used.
    chan.setDefinedReadOnly(true);
    pin.setVisible(false);
    EXPECT_FALSE(bean->HasUsedPeripheral());
}

TEST_F(BeanResourcesTest, UsersOfChangedDevicesCheckAgain) {
    ASSERT_NE(bean, nullptr);
    TRecordingPrphItem& chan = Item(bean.get(), "Chan");
    TRecordingPrphItem& pin = Item(bean.get(), "Pin");
    TRecordingPrphItem& inherited = Item(lamp, "LPin");
    chan.setText("TMR0");
    pin.setText("PTA");
    inherited.setText("tmr0");
    const int before[] = {chan.checks, pin.checks, inherited.checks};
    bean->RecheckPeripheralUsers({"TMR0", "ADC"});
    EXPECT_EQ(chan.checks, before[0] + 1);
    EXPECT_EQ(pin.checks, before[1]);
    EXPECT_EQ(inherited.checks, before[2] + 1);

    // A disabled bean takes no notice.
    bean->SetEnabled(false);
    const int disabled = chan.checks;
    bean->RecheckPeripheralUsers({"TMR0"});
    EXPECT_EQ(chan.checks, disabled);
}

TEST_F(BeanResourcesTest, AnInheritedBeansFailedTimingIsTheOwnersError) {
    ASSERT_NE(bean, nullptr);
    ASSERT_NE(lamp, nullptr);
    auto* const blink = dynamic_cast<TRecordingTimingItem*>(lamp->FindItem("LBlink"));
    ASSERT_NE(blink, nullptr);
    auto* const lampItem = bean->FindItem("Lamp");
    auto* const list = dynamic_cast<TNodeList*>(bean->PropertyList());
    ASSERT_NE(lampItem, nullptr);
    ASSERT_NE(list, nullptr);

    EXPECT_TRUE(bean->CheckInheritedTiming(true));
    EXPECT_FALSE(lampItem->hasError());
    EXPECT_FALSE(list->HasErrors());

    blink->failed = true;
    EXPECT_FALSE(bean->CheckInheritedTiming(true));
    EXPECT_EQ(lamp->ErrorFlags() & TBeanError::Timing, TBeanError::Timing);
    EXPECT_EQ(bean->ErrorFlags() & TBeanError::Timing, TBeanError::Timing);
    ASSERT_TRUE(lampItem->hasError());
    EXPECT_EQ(lampItem->errorText(), "Error in inherited bean timing");
    EXPECT_TRUE(list->HasErrors()) << "the list shows the item's error";
}

TEST_F(BeanResourcesTest, TimingRequestsMarkTheBeansWhoseRequestFailed) {
    ASSERT_NE(bean, nullptr);
    ASSERT_NE(lamp, nullptr);
    auto* const blink = dynamic_cast<TRecordingTimingItem*>(lamp->FindItem("LBlink"));
    ASSERT_NE(blink, nullptr);

    bean->RequestTimings();
    EXPECT_EQ(blink->requests, 1);
    EXPECT_EQ(bean->ErrorFlags() & TBeanError::Timing, 0);

    // A request that throws is swallowed; the failed item marks its bean and the owner.
    blink->failed = true;
    blink->throws = true;
    EXPECT_NO_THROW(bean->RequestTimings());
    EXPECT_EQ(blink->requests, 2);
    EXPECT_EQ(lamp->ErrorFlags() & TBeanError::Timing, TBeanError::Timing);
    EXPECT_EQ(bean->ErrorFlags() & TBeanError::Timing, TBeanError::Timing);
}

TEST_F(BeanResourcesTest, ACpuPropertyIsUsedWhereAGroupShowsIt) {
    ASSERT_NE(bean, nullptr);
    TInspList cpuList(&env.Status());
    TStrgItem xtal(&cpuList);
    xtal.setSymbol("Xtal");
    TStrgItem other(&cpuList);
    other.setSymbol("Other");
    EXPECT_TRUE(bean->UsesCpuProperty(xtal));
    EXPECT_FALSE(bean->UsesCpuProperty(other));

    // A CPU bean shows its own properties.
    catalogue.cpus = {"TimerInt"};
    TBean cpuBean("TimerInt", &env.Status(), 11);
    ASSERT_TRUE(cpuBean.LoadDescription());
    ASSERT_NE(cpuBean.FindItem("Cpu"), nullptr);
    EXPECT_FALSE(cpuBean.UsesCpuProperty(xtal));
}

} // namespace
} // namespace ds
