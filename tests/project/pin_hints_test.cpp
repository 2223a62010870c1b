/*
 * Checks the texts that describe CPU pins and resources, with the beans that use them, and the
 * renaming of CPU peripherals. The fixture installs scripted CPU views, puts a CPU bean into a
 * test project and creates lamp beans that can be nested through inheritance. Tests claim
 * resources for those beans in the CPU model, then query the project by pin number or resource
 * name. Claims are released before the beans, which are locals of the test, are destroyed.
 */
#include "project/pin_hints.h"

#include "project/bean.h"
#include "project/i_cpu_views.h"

#include "items/i_signal_name_item.h"
#include "items/items_test_support.h"
#include "items/strg_items.h"
#include "project/project_test_support.h"
#include "support/scripted_cpu_views.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

// A signal-name item as beans see it: its value names the signal of one pin.
class TFakeSignals final : public TStrgPrev, public ISignalNameItem {
public:
    TFakeSignals(TInspList* owner, std::string_view pin) : TStrgPrev(owner), m_pin(pin) {}
    [[nodiscard]] int GetSignalCount() const override { return 1; }
    // The index is ignored because the item reports exactly one signal. The signal's name is the
    // item's text, so a test sets it with setText.
    [[nodiscard]] std::string GetSignalName(int) const override { return getText(); }
    [[nodiscard]] std::string GetSignalPinText() const override { return m_pin; }
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> GetSignalPins() const override {
        return {{m_pin, getText()}};
    }

private:
    std::string m_pin;
};

class PinHintsTest : public ::testing::Test {
protected:
    // The views are installed before the CPU bean is created. The cast yields null if the node is
    // not the test CPU, which is why tests assert the pointer before using it.
    PinHintsTest() {
        SetCpuViews(&views);
        cpu = dynamic_cast<test::TTestCpuBean*>(
            project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())));
    }
    // The views are registered globally but owned by the fixture. This body runs before the
    // members are destroyed, so no pointer to them is left behind.
    ~PinHintsTest() override { SetCpuViews(nullptr); }

    std::unique_ptr<TBean> Lamp(std::string_view name) {
        auto bean = TBean::Create("NoticeLamp", &project.Status());
        EXPECT_TRUE(bean->SetDeviceName(name));
        return bean;
    }
    // inner is an inherited bean of the bean that owns the item.
    static void Inherit(TBean& inner, TBean& outer) {
        // The link goes through an item of the outer bean, which is how the inner bean's owner can
        // be found. The kind flag marks the inner bean as inherited.
        inner.SetInheritItem(outer.FindItem("LitAtStart"));
        inner.SetKindFlag(true);
    }

    test::TProjectEnv env;
    test::TTestProject project;
    test::TScriptedCpuViews views;
    test::TTestCpuBean* cpu = nullptr;
};

TEST_F(PinHintsTest, InheritedUserIsNamedWithItsOwningBeans) {
    ASSERT_NE(cpu, nullptr);
    auto outer = Lamp("Outer");
    auto middle = Lamp("Middle");
    auto inner = Lamp("Inner");
    // Outer owns Middle and Middle owns Inner. Only Inner claims the port, yet the user text names
    // the whole chain, outermost first.
    Inherit(*middle, *outer);
    Inherit(*inner, *middle);
    cpu->Model().ResourceUse("PTA", *inner);
    TResourceInfo info;
    ASSERT_TRUE(GetResourceInfo(project, "PTA", info));
    EXPECT_EQ(info.users, "Outer - Middle - Inner");
    EXPECT_EQ(info.hint, "Port A");
    TPinHint hint;
    ASSERT_TRUE(GetPinHint(project, 1, hint));
    EXPECT_EQ(hint.name, "Inner");
    EXPECT_NE(hint.text.find("\r\nHierarchy: Outer - Middle - Inner."), std::string::npos);
    EXPECT_FALSE(hint.isConnection);
    // A resource without a user is still a valid query: it succeeds and says "(none)".
    EXPECT_TRUE(GetResourceInfo(project, "TMR0", info));
    EXPECT_EQ(info.users, "(none)");
    // Released while Inner still exists, since the lamps go at the end of the test but the CPU
    // model lives on in the fixture.
    cpu->Model().ResourceRelease("PTA");
}

TEST_F(PinHintsTest, TheOwningBeanNamesTheSignalOfThePin) {
    ASSERT_NE(cpu, nullptr);
    auto outer = Lamp("Outer");
    auto inner = Lamp("Inner");
    Inherit(*inner, *outer);
    cpu->Model().ResourceUse("PTA", *inner);
    TPinInfo pin;
    ASSERT_TRUE(GetPinInfo(project, 1, pin));
    ASSERT_FALSE(pin.pinName.empty());
    EXPECT_EQ(pin.hint.find("Signal name"), std::string::npos);
    TInspList* const list = outer->PropertyList();
    // Added before the matching item, so the lookup has to compare pin names and cannot just take
    // the first signal item.
    auto other = std::make_unique<TFakeSignals>(list, "PTB");
    other->setText("Clock");
    list->Add(std::move(other));
    auto signals = std::make_unique<TFakeSignals>(list, pin.pinName);
    signals->setText("Led");
    list->Add(std::move(signals));
    EXPECT_EQ(outer->GetSignalOfPin("PTB"), "Clock");
    // A pin that no item names gives an empty text, not an error.
    EXPECT_EQ(outer->GetSignalOfPin("PTC"), "");

    ASSERT_TRUE(GetPinInfo(project, 1, pin));
    EXPECT_NE(pin.hint.find("\rSignal name: Led."), std::string::npos);
    TPinHint hint;
    ASSERT_TRUE(GetPinHint(project, 1, hint));
    // The signal belongs to Outer although Inner uses the pin. This text separates its lines with
    // a carriage return and line feed, the pin information above with a carriage return alone.
    EXPECT_NE(hint.text.find("Outer - Inner.\r\nSignal name: Led."), std::string::npos);
    cpu->Model().ResourceRelease("PTA");
}

TEST_F(PinHintsTest, SharedDeviceListsItsUsersAndUnconnectedMembers) {
    auto first = Lamp("First");
    auto second = Lamp("Second");
    test::TFakeCpuModel& model = cpu->Model();
    model.ResourceUse("ADC", *first);
    model.ResourceUse("ADC", *second);
    model.ResourceRelease("ADC_CH0");
    model.ResourceRelease("ADC_CH1");
    // Both beans claimed the device, but now only Second holds a channel, so First is missing from
    // the list and ADC_CH1 counts as unconnected. Once First takes that channel, both are listed
    // and nothing is left over.
    model.ResourceUse("ADC_CH0", *second);
    TPinHint hint;
    // With pin number 0 the device is found by the name passed in the hint, so this field is input
    // as well as output.
    hint.name = "ADC";
    ASSERT_TRUE(GetPinHint(project, 0, hint));
    EXPECT_EQ(hint.text, "Used by more beans: Second; Unconnected: ADC_CH1");
    EXPECT_EQ(hint.kind, "...");
    model.ResourceUse("ADC_CH1", *first);
    ASSERT_TRUE(GetPinHint(project, 0, hint));
    EXPECT_EQ(hint.text, "Used by more beans: First, Second; Unconnected: none");
    model.ResourceAllRelease();
}

TEST_F(PinHintsTest, QueriesWithoutTargetCpuAnswerFalse) {
    project.SetTargetCpu(nullptr);
    TPinInfo pin;
    TResourceInfo resource;
    TPinHint hint;
    EXPECT_FALSE(GetPinInfo(project, 1, pin));
    EXPECT_FALSE(GetResourceInfo(project, "PTA", resource));
    EXPECT_FALSE(GetPinHint(project, 1, hint));
    EXPECT_FALSE(RenameCpuPeripheral(project, "TMR0"));
}

TEST_F(PinHintsTest, RenameRefusesDuplicatesAndAcceptsTheOwnDefaultName) {
    struct TRow {
        std::string name;
        std::string device;
        std::vector<std::string> entered;
        bool renamed;
        std::string message;
    };
    // The rows run in order on one CPU. The second renames TMR0 to Clock, so the third is refused
    // because "tmr0" is still Clock's default name, and the fourth may give Clock that name back.
    // Names are compared without regard to case.
    const std::vector<TRow> rows = {
        {"other_device_in_other_case",
         "TMR0",
         {"tmr1"},
         false,
         "New name is duplicated with another peripheral name"},
        {"free_name", "TMR0", {"Clock"}, true, ""},
        {"default_name_of_another",
         "TMR1",
         {"tmr0"},
         false,
         "New name is duplicated with default name of another peripheral"},
        {"own_default_name_in_other_case", "Clock", {"tmr0"}, true, ""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        env.responder.texts.clear();
        views.dialogNames = row.entered;
        views.namesScripted = false;
        EXPECT_EQ(RenameCpuPeripheral(project, row.device), row.renamed);
        if (!row.message.empty()) {
            ASSERT_FALSE(env.responder.texts.empty());
            EXPECT_EQ(env.responder.texts.front(), row.message);
        }
    }
    EXPECT_TRUE(cpu->Model().IsDevice("tmr0"));
    EXPECT_TRUE(cpu->Model().IsDevice("TMR1"));
}

TEST_F(PinHintsTest, RenameKeepsTheHintTypedInTheDialog) {
    views.dialogName = "Clock";
    views.dialogHint = "Counts the ticks";
    ASSERT_TRUE(RenameCpuPeripheral(project, "TMR0"));
    // The hint is found under the new name, so it was stored for the renamed device.
    EXPECT_EQ(cpu->Model().GetDeviceHint("Clock"), "Counts the ticks");
}

} // namespace
} // namespace ds
