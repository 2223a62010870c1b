// The signal-name item on the sample chip: names of a pin's or port's bits, their registration
// in the status record as values, beans and imports change, and its checks.
#include "hwitems/sign_name.h"

#include "hwitems/port_item.h"
#include "hwitems/prph_bean_fixture.h"

#include "cpu/cpu_universal.h"

#include "foundation/name_registry.h"
#include "items/grup_items.h"
#include "items/insp_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ds {
namespace {

using SignNameTest = test::TPrphBeanFixture<tCPUUniversal_GDN>;

// The symbol is looked up in the bean's property list, and the cast accepts the item only if it
// really is a TSignName. The reference points into that list, so it must not outlive the bean.
TSignName& Signals(TBean* bean, std::string_view symbol) {
    auto* const item = dynamic_cast<TSignName*>(bean->PropertyList()->FindItemBySymbol(symbol));
    EXPECT_NE(item, nullptr) << symbol;
    return *item;
}

// errorText gives back the result of an earlier check, so the check has to run first. Tests that
// want to see an error put there by another item's check read errorText directly instead.
std::string CheckedError(TSignName& item) {
    item.checkIt_Ex();
    return item.errorText();
}

TEST_F(SignNameTest, NamesTheBitsOfAPinOrAPort) {
    TBean* const bean = AddSignals();
    TSignName& port = Signals(bean, "PortSignals");
    TSignName& pin = Signals(bean, "PinSignal");
    ASSERT_NE(port.Pin(), nullptr);
    EXPECT_EQ(port.Pin()->GetPortType(), TPortType::pt_PORT);
    EXPECT_EQ(pin.Pin()->GetPortType(), TPortType::pt_IO_PIN);

    port.setText("Data");
    // The count is the number of names written, not of bits named. A single name on a port serves
    // as a stem, and the bit number is appended to it: bit 3 of "Data" is "Data3".
    EXPECT_EQ(port.GetSignalCount(), 1);
    EXPECT_EQ(port.GetSignalName(3), "Data3");
    port.setText("Data, Clock");
    // With a second name the stem rule ends and each name belongs to the bit at its position:
    // "Data" to bit 0 and "Clock" to bit 1. Bit 3 has no entry, so its name is empty. The blank
    // after the comma is not part of the name.
    EXPECT_EQ(port.GetSignalCount(), 2);
    EXPECT_EQ(port.GetSignalName(1), "Clock");
    EXPECT_EQ(port.GetSignalName(3), "");

    // A pin's single name is its own.
    pin.Pin()->setText("PD4");
    pin.setText("Led");
    // A pin does not get the bit number appended, so the result is "Led" and not "Led0". The pin
    // text is that of the linked port item.
    EXPECT_EQ(pin.GetSignalName(0), "Led");
    EXPECT_EQ(pin.GetSignalPinText(), "PD4");
}

TEST_F(SignNameTest, RegistrationFollowsTheValue) {
    TSignName& port = Signals(AddSignals(), "PortSignals");
    TKS_Sts* const sts = &env.Status();
    port.setText("Data,Clock");
    EXPECT_EQ(CountSignalName(sts, "Data"), 1);
    EXPECT_EQ(CountSignalName(sts, "Clock"), 1);

    // Only the letter case changes: the registration keeps its spelling.
    port.setText("DATA,Clock");
    EXPECT_EQ(port.getText(), "DATA,Clock");
    // The count must stay at 2: a third entry would mean that "DATA" had been registered beside
    // "Data". The lookup ignores case, so it finds the old entry under the new spelling.
    ASSERT_EQ(sts->SignalNames.Count(), 2);
    const int at = sts->SignalNames.IndexOf("DATA");
    ASSERT_GE(at, 0);
    EXPECT_EQ(std::string(sts->SignalNames[at]), "Data");

    // None of the old names is in the new text, so both registrations go and only "Strobe"
    // remains. An empty text then withdraws that one too and leaves the list empty.
    port.setText("Strobe");
    EXPECT_EQ(CountSignalName(sts, "Data"), 0);
    EXPECT_EQ(CountSignalName(sts, "Clock"), 0);
    EXPECT_EQ(CountSignalName(sts, "Strobe"), 1);
    port.setText("");
    EXPECT_EQ(sts->SignalNames.Count(), 0);
}

// An import that would give a signal the imported component's name leaves value and
// registration as they were, whichever position names it.
TEST_F(SignNameTest, AStoppedImportChangesNoRegistration) {
    TBean* const bean = AddSignals();
    TInspList* const list = bean->PropertyList();
    // The list takes over the group, so a plain pointer is kept for later use. The group joins the
    // bean's list and the signal joins the group's children, which gives GetItemBean a way from
    // the nested item up to the bean.
    auto made = std::make_unique<TGrupItem>(list);
    TGrupItem* const group = made.get();
    group->setSymbol("Out");
    list->Add(std::move(made));
    auto signal = std::make_unique<TSignName>(&group->children());
    TSignName& item = *signal;
    group->children().Add(std::move(signal));
    ASSERT_EQ(TBean::GetItemBean(&item), bean);

    TKS_Sts* const sts = &env.Status();
    // This value is set before the import begins, so it is registered in the normal way and gives
    // the stopped import something to preserve.
    item.setText("Data,Clock");
    ASSERT_EQ(CountSignalName(sts, "Clock"), 1);
    sts->LoadingComponent = true;
    sts->ImportedName = "Sig2";
    // "Sig2Out" is the imported name "Sig2" followed by the group's symbol "Out". That one match
    // refuses the whole text, so "Strobe" is not registered either, although nothing is wrong with
    // it.
    item.setText("Sig2Out,Strobe");
    EXPECT_EQ(item.getText(), "Data,Clock");
    EXPECT_EQ(CountSignalName(sts, "Data"), 1);
    EXPECT_EQ(CountSignalName(sts, "Clock"), 1);
    EXPECT_EQ(CountSignalName(sts, "Strobe"), 0);
    EXPECT_EQ(CountSignalName(sts, "Sig2Out"), 0);

    // "Sig3Out" does not begin with the imported name, so the same import state lets this text
    // through and the registrations change as usual.
    item.setText("Sig3Out,Strobe");
    EXPECT_EQ(CountSignalName(sts, "Clock"), 0);
    EXPECT_EQ(CountSignalName(sts, "Strobe"), 1);
    // The import state is kept in the status record and not in the item, so it would go on
    // affecting later value changes if it were left set.
    sts->LoadingComponent = false;
    sts->ImportedName.clear();
}

TEST_F(SignNameTest, ChecksReportTheFirstFault) {
    TBean* const bean = AddSignals();
    TSignName& pin = Signals(bean, "PinSignal");
    TSignName& port = Signals(bean, "PortSignals");
    struct Row {
        const char* name;
        TSignName* item;
        const char* value;
        const char* error;
    };
    // A pin takes one name and a port eight. The number of names is judged before repeats are, so
    // "Led,Led" on a pin reports too many signals. For a repeat, the message quotes the later
    // spelling: "Data,DATA" names "DATA".
    const Row rows[] = {
        {"pin_one_name", &pin, "Led", ""},
        {"pin_two_names", &pin, "Led,Key", "Too many signals defined for the pin/port"},
        {"port_eight_names", &port, "A,B,C,D,E,F,G,H", ""},
        {"port_nine_names", &port, "A,B,C,D,E,F,G,H,I",
         "Too many signals defined for the pin/port"},
        {"empty_name", &port, "A,,B", "No identifier defined"},
        // One item cannot give two bits the same name either.
        {"repeated_name", &port, "Data,Clock,Data", "Signal name is duplicated: Data"},
        {"repeated_in_another_case", &port, "Data,DATA", "Signal name is duplicated: DATA"},
        {"repeated_pin_name", &pin, "Led,Led", "Too many signals defined for the pin/port"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.item->setText(row.value);
        EXPECT_EQ(CheckedError(*row.item), row.error);
    }
}

TEST_F(SignNameTest, DuplicatesCountWhileTheBeanIsEnabled) {
    TSignName& one = Signals(AddSignals(), "PortSignals");
    TBean* const other = AddSignals();
    TSignName& two = Signals(other, "PortSignals");
    TKS_Sts* const sts = &env.Status();
    one.setText("Data");
    two.setText("Data");
    // A name is registered once for each item that holds it, so a count above 1 is what marks a
    // clash between beans.
    EXPECT_EQ(CountSignalName(sts, "Data"), 2);
    EXPECT_EQ(CheckedError(two), "Signal name is duplicated: Data");
    // The other holder was told of the clash.
    EXPECT_EQ(one.errorText(), "Signal name is duplicated: Data");

    // Disabling the bean takes its registration back, from 2 to 1, while the item keeps its text.
    // Both items then pass, because the remaining entry belongs to the first one alone.
    other->SetEnabled(false);
    EXPECT_EQ(CountSignalName(sts, "Data"), 1);
    EXPECT_EQ(CheckedError(two), "");
    EXPECT_EQ(CheckedError(one), "");

    // No text is set again here: enabling the bean registers the name the item still holds.
    other->SetEnabled(true);
    EXPECT_EQ(CountSignalName(sts, "Data"), 2);
    EXPECT_EQ(CheckedError(two), "Signal name is duplicated: Data");
}

// Names that only change places stay registered, so another bean's use of one is a duplicate.
TEST_F(SignNameTest, ExchangedNamesStayRegistered) {
    TSignName& one = Signals(AddSignals(), "PortSignals");
    TSignName& two = Signals(AddSignals(), "PortSignals");
    TKS_Sts* const sts = &env.Status();
    one.setText("Alpha,Beta");
    // Both names are old and new at once, only in other positions. If old names were released one
    // position at a time after new ones were entered, a name still in use could be lost, and the
    // clash with the second bean would go unnoticed.
    one.setText("Beta,Alpha");
    EXPECT_EQ(CountSignalName(sts, "Alpha"), 1);
    EXPECT_EQ(CountSignalName(sts, "Beta"), 1);
    two.setText("Alpha");
    EXPECT_EQ(CheckedError(two), "Signal name is duplicated: Alpha");
    (void)project.RecheckAll();
    // Rechecking the whole project must leave the error on both holders, whichever of them is
    // checked last.
    EXPECT_EQ(two.errorText(), "Signal name is duplicated: Alpha");
    EXPECT_EQ(one.errorText(), "Signal name is duplicated: Alpha");
}

// The project's signal list: a whole port's pins in turn, a pin with its name, and a pin or
// signal listed by an earlier pair left out unless all are kept for a chosen pin.
TEST_F(SignNameTest, CollectsThePinsOfTheSignals) {
    TBean* const bean = AddSignals();
    TSignName& port = Signals(bean, "PortSignals");
    TSignName& pin = Signals(bean, "PinSignal");
    port.Pin()->setText("PORTB");
    port.setText("Data");
    pin.Pin()->setText("PD4");
    pin.setText("Led");
    std::vector<std::string> pinToSignal;
    std::vector<std::string> signalToPin;
    bean->CollectSignalPins(false, pinToSignal, signalToPin);
    // One pair comes from the single pin and eight from PORTB, where the stem "Data" names PB0 to
    // PB7. The second list holds the same pairs turned round.
    ASSERT_EQ(pinToSignal.size(), 9U);
    EXPECT_EQ(pinToSignal.front(), "PD4=Led");
    EXPECT_EQ(pinToSignal[1], "PB0=Data0");
    EXPECT_EQ(pinToSignal.back(), "PB7=Data7");
    EXPECT_EQ(signalToPin.back(), "Data7=PB7");

    port.setText("Clock,Strobe");
    TBean* const other = AddSignals();
    Signals(other, "PinSignal").Pin()->setText("PD4");
    Signals(other, "PinSignal").setText("Lamp");
    // Collecting appends to the lists it is given, so the results of the first part have to be
    // removed before counting again.
    pinToSignal.clear();
    signalToPin.clear();
    bean->CollectSignalPins(false, pinToSignal, signalToPin);
    other->CollectSignalPins(false, pinToSignal, signalToPin);
    // Two names cover only PB0 and PB1 of the port. The second bean's PD4 is left out because the
    // first call already listed that pin in the same lists.
    EXPECT_EQ(pinToSignal, (std::vector<std::string>{"PD4=Led", "PB0=Clock", "PB1=Strobe"}));
    // With true the pair is appended although PD4 is already there, so "Lamp" ends up last in both
    // lists.
    other->CollectSignalPins(true, pinToSignal, signalToPin);
    EXPECT_EQ(pinToSignal.back(), "PD4=Lamp");
    EXPECT_EQ(signalToPin.back(), "Lamp=PD4");
}

} // namespace
} // namespace ds
