// The pin and port item on the sample chip: its port types, definition and links, candidates,
// interconnection with its peripheral, checks, allocation with its linked settings, the
// same-index chain and the external interrupt vector of a pin.
#include "hwitems/port_item.h"

#include "hwitems/a_d_item.h"
#include "hwitems/cfpi_item.h"
#include "hwitems/hw_pin_rules.h"
#include "hwitems/hw_setting_texts.h"
#include "hwitems/i_pin_link_items.h"
#include "hwitems/prph_bean_fixture.h"

#include "cpu/scripted_cpu_model.h"

#include "items/item_class_registry.h"

#include "foundation/sectioned_text.h"
#include "support/recording_responder.h"
#include "template/macro_processor.h"
#include "template/macro_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace ds {
namespace {

// The pull item as the pin sees it: a selection index and the pull mode it resolves to.
class TFakePull final : public TVrntItem, public IPullSettingItem {
public:
    explicit TFakePull(TInspList* owner) : TVrntItem(owner) {}
    // The name must equal the one the fixture registers this class under: a pull link to an item
    // of another class is refused with a message naming TPullItem.
    [[nodiscard]] std::string_view className() const override { return "TPullItem"; }
    [[nodiscard]] int GetPullIndex() const override { return index; }
    [[nodiscard]] int GetResolvedPull() const override { return resolved; }
    // Selection and resolved mode are separate fields, so a test can change one and leave the
    // other. 5 passes the checks on PD3, as does 1, while 2 is refused there.
    int index = 5;
    int resolved = 1;
};

class TFakeDirection final : public TVrntItem, public IDirectionSettingItem {
public:
    explicit TFakeDirection(TInspList* owner) : TVrntItem(owner) {}
    [[nodiscard]] std::string_view className() const override { return "TDrctItem"; }
    [[nodiscard]] int GetDirectionIndex() const override { return index; }
    // 1 selects output, which the direction check and the allocated-pin filter both show; a pin
    // with only the input feature passes with 0.
    int index = 0;
};

class TFakeDrain final : public TVrntItem, public IOpenDrainSettingItem {
public:
    explicit TFakeDrain(TInspList* owner) : TVrntItem(owner) {}
    [[nodiscard]] std::string_view className() const override { return "T_ODEItem"; }
    [[nodiscard]] int GetOpenDrainIndex() const override { return index; }
    [[nodiscard]] int GetResolvedOpenDrain() const override { return resolved; }
    // -1 goes together with the resolved mode 3 below: this pair is the row called none in the
    // open-drain symbol test.
    int index = -1;
    int resolved = 3;
};

// A watchdog whose output is one pin.
class TFakeWatchdog final : public TPrphItem, public IWatchdogPinItem {
public:
    // The fake does not take the device it names, so its value cannot compete with the beans for a
    // CPU resource.
    explicit TFakeWatchdog(TInspList* owner) : TPrphItem(owner) { SetAllocate(false); }
    [[nodiscard]] std::string GetOutputPin() const override { return "PD4"; }
};

// A comparator whose positive input is a pin or a special input that is no device.
class TFakeComparator final : public TPrphItem, public IComparatorPinItem {
public:
    explicit TFakeComparator(TInspList* owner) : TPrphItem(owner) { SetAllocate(false); }
    void GetComparatorPins(TPortType, bool, std::vector<std::string>& pins,
                           std::vector<std::uint16_t>& states) const override {
        // The answer is the same for every port type. Both vectors have one entry per pin and must
        // keep equal length.
        pins = {"PD6", "PD7"};
        states = {0, 0};
    }
    [[nodiscard]] bool CheckPinOfType(TPortType type, std::string_view name) const override {
        // PD7 is offered in the list above but refused here, so a test can choose a listed pin
        // that the comparator does not accept. BANDGAP is the reverse: accepted, but not listed.
        return type == TPortType::pt_CMP_POS_INP && (name == "PD6" || name == "BANDGAP");
    }
};

// A compare channel whose PPG register drives only the pins the test names; its second compare
// channel stands in when its own value is no device.
class TFakePpg final : public TPrphItem, public ICompareOutputItem {
public:
    explicit TFakePpg(TInspList* owner) : TPrphItem(owner) { SetAllocate(false); }
    [[nodiscard]] std::vector<std::string> GetPPGOutputPins(std::string_view) const override {
        // The register name passed in is ignored; the test decides through the outputs field which
        // pins count as driven.
        return outputs;
    }
    [[nodiscard]] TInspItem* SecondCompare() const override { return second; }
    std::vector<std::string> outputs;
    // Null stands for a compare item without a second channel, which is the normal case here.
    TInspItem* second = nullptr;
};

// The sample chip's CPU bean recording the pins taken and given back.
class TPinWatchedCpu final : public tCPUUniversal_GDN {
public:
    TPinWatchedCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    // The call is recorded and then passed on to the real CPU bean, so ownership changes as usual
    // while the order of calls can be compared.
    void UseBeanResource(TInspItem* item, std::string_view name) override {
        events.push_back("use " + std::string(name));
        tCPUUniversal_GDN::UseBeanResource(item, name);
    }
    void ReleaseBeanResource(std::string_view name, bool flag) override {
        events.push_back("release " + std::string(name));
        tCPUUniversal_GDN::ReleaseBeanResource(name, flag);
    }
    // Grows with each call, including those made while the beans are built, so a test clears it
    // right before the step it wants to watch.
    std::vector<std::string> events;
};

// The flag is handed to the base fixture and tells the ordinary tests from the one about shared
// pins. Because the base depends on it, inherited members need this-> in the template.
template <bool sharing>
class TPortItemFixture : public test::TPrphBeanFixture<TPinWatchedCpu, sharing> {
protected:
    TPortItemFixture() {
        // Both classes and the pin rules must be known before AddPins, since the bean creates its
        // items from the registered class names. Registered later, the fakes would not be the
        // items behind Pull and Dir.
        RegisterItemClass("TPullItem", MakeItemOfClass<TFakePull>);
        RegisterItemClass("TDrctItem", MakeItemOfClass<TFakeDirection>);
        SetPinRules(&HwPinRules());
        pins = this->AddPins();
    }
    ~TPortItemFixture() override { SetPinRules(nullptr); }
    // Finds the item by its present symbol, so a test that calls setSymbol has to keep the
    // reference it got before.
    TPortItem& Port(std::string_view symbol) {
        auto* const item = dynamic_cast<TPortItem*>(&this->Item(pins, symbol));
        EXPECT_NE(item, nullptr) << symbol;
        return *item;
    }
    // The cast to the fake's type also proves that the registration took effect: an item of
    // another class under that symbol fails the expectation.
    template <class T> T& Linked(std::string_view symbol) {
        auto* const item = dynamic_cast<T*>(pins->PropertyList()->FindItemBySymbol(symbol));
        EXPECT_NE(item, nullptr) << symbol;
        return *item;
    }

    // Null when the bean could not be added, so each test asserts it before looking up items.
    TBean* pins = nullptr;
};

using PortItemTest = TPortItemFixture<false>;
using SharedPortItemTest = TPortItemFixture<true>;

TEST(PortTypes, RowsGiveTextsAndFeatureSets) {
    EXPECT_EQ(PortTypeOfDefinitionText("pin"), TPortType::pt_IO_PIN);
    EXPECT_EQ(PortTypeOfDefinitionText("generalpin"), TPortType::pt_PIN);
    EXPECT_EQ(PortTypeOfDefinitionText("Pin"), std::nullopt) << "definition texts keep case";
    // Goes through every enumerator and back, so two types that share a definition text, or a type
    // without one, would show up here.
    for (int i = 0; i < PortTypeCount; ++i) {
        const auto type = static_cast<TPortType>(i);
        EXPECT_EQ(PortTypeOfDefinitionText(PortTypeDefinitionText(type)), type) << i;
    }
    EXPECT_EQ(PortTypeDisplayText(TPortType::pt_CMP_POS_INP),
              "analog comparator positive input device");
    EXPECT_EQ(PortTypeDisplayText(TPortType::pt_SlaveRxD), "RxD pin");

    // A type is described by three sets: the features a device needs, another set that may stand
    // in for them, and the features it must not have.
    struct TRow {
        const char* name;
        TPortType type;
        const char* required;
        const char* alternative;
        const char* forbidden;
    };
    const TRow rows[] = {
        {"io_pin", TPortType::pt_IO_PIN, "PORT ISPIN", "", ""},
        {"port1_16", TPortType::pt_PORT_1_16, "PORT D_X16", "PORT BITS16", "ISPIN"},
        {"cts", TPortType::pt_CTS, "ISPIN CTS", "PORT INTERRUPT ISPIN PIN", ""},
        {"master_rxd", TPortType::pt_MasterRxD, "ISPIN MISO", "ISPIN RXD", ""},
        {"general_pin", TPortType::pt_PIN, "ISPIN", "", ""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const TPortTypeFeatures features = PortTypeFeatures(row.type);
        EXPECT_EQ(features.required, test::Features(row.required));
        EXPECT_EQ(features.alternative, test::Features(row.alternative));
        EXPECT_EQ(features.forbidden, test::Features(row.forbidden));
    }
    // Bits without a keyword are named by number.
    EXPECT_TRUE(PortTypeFeatures(TPortType::pt_PORT_32).required.Contains(119));
    EXPECT_TRUE(PortTypeFeatures(TPortType::pt_PORT_1_64).alternative.Contains(121));
    EXPECT_TRUE(PortTypeFeatures(TPortType::pt_RTS).required.Contains(154));
}

// Follows one definition from the loaded bean into the saved text, then feeds a single bad line
// back in.
TEST_F(PortItemTest, DefinitionSetsTypeFlagsAndLinks) {
    ASSERT_NE(pins, nullptr);
    TPortItem& pin = Port("Pin");
    EXPECT_EQ(pin.GetPortType(), TPortType::pt_IO_PIN);
    EXPECT_EQ(pin.RequiredFeatures(), test::Features("PORT ISPIN"));
    // Links are stored as symbols in the definition and must end as pointers to the items of the
    // same bean, hence the comparison by address.
    EXPECT_EQ(pin.PullResistor(), &Linked<TFakePull>("Pull"));
    EXPECT_EQ(pin.Direction(), &Linked<TFakeDirection>("Dir"));
    EXPECT_EQ(Port("Port").ForbiddenFeatures(), test::Features("ISPIN"));
    TPortItem& rxd = Port("RxD");
    EXPECT_EQ(rxd.GetPortType(), TPortType::pt_RxD);
    EXPECT_TRUE(rxd.GetHideNotConnected());
    EXPECT_FALSE(rxd.CacheCandidates());
    EXPECT_EQ(rxd.ConnectTo(), &Item(pins, "Serial"));
    EXPECT_EQ(Port("Twin").SameValueIndexAsPin(), &pin);

    TLines saved;
    rxd.saveItem(saved);
    const std::vector<std::string> lines(saved.begin(), saved.end());
    // Gives the position of a line, or the number of lines when it is absent.
    const auto at = [&](std::string_view line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    EXPECT_LT(at("HideNotConnected=Yes"), at("PortType=RxD"));
    // Needed beside the order check above: an absent PortType would count as lying after
    // everything and pass that check unnoticed.
    EXPECT_NE(at("PortType=RxD"), static_cast<std::ptrdiff_t>(lines.size()));
    saved.clear();
    pin.saveItem(saved);
    // The type is written exactly once, and the flag line is left out for an item that does not
    // hide unconnected pins.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), "PortType=pin"), 1);
    EXPECT_EQ(std::count_if(saved.begin(), saved.end(),
                            [](const std::string& l) { return l.starts_with("HideNot"); }),
              0);

    saved.clear();
    rxd.saveLinks(saved);
    // The link is saved under the symbol of its target, the same form in which loadLinks reads it.
    EXPECT_NE(std::find(saved.begin(), saved.end(), "CnctLink=Serial"), saved.end());

    // An unknown type text keeps the type the item has.
    TLines definition = {"PortType=portX"};
    int cursor = 0;
    // The type is first moved away from the one the bean defined. Only so can the test tell
    // keeping the present type from falling back to pt_IO_PIN.
    pin.SetPortType(TPortType::pt_EXTINT);
    pin.loadItem(definition, cursor);
    EXPECT_EQ(pin.GetPortType(), TPortType::pt_EXTINT);
    EXPECT_TRUE(WasReported("Bad value \"portX\" in PortType of item"));
}

TEST_F(PortItemTest, ALinkToAnItemOfAnotherClassIsReportedAndDropped) {
    ASSERT_NE(pins, nullptr);
    TPortItem& pin = Port("Pin");
    // The six lines stand in the order in which the item reads them, and NULL means no link. Three
    // name an existing item of the wrong class, and Dir is the valid one.
    const TLines links = {"FthrLink=NULL", "PullLink=Serial", "ODE_Link=NULL",
                          "DrctLink=Dir",  "CnctLink=Pull",   "SameIndxLink=Serial"};
    int cursor = 0;
    pin.loadLinks(links, cursor);
    // All six lines are consumed although three were refused; otherwise whatever follows in the
    // definition would be read from the wrong place.
    EXPECT_EQ(cursor, 6);
    EXPECT_EQ(pin.PullResistor(), nullptr);
    // The one valid link survives, so a refused neighbour does not undo the others.
    EXPECT_NE(pin.Direction(), nullptr);
    EXPECT_EQ(pin.ConnectTo(), nullptr);
    EXPECT_EQ(pin.SameValueIndexAsPin(), nullptr);
    std::string reported;
    // The reports are joined into one text, so the searches below do not depend on which entry
    // holds a message, and a failure prints them together.
    for (const std::string& line : env.Reported()) {
        reported += line + "\n";
    }
    EXPECT_NE(reported.find("PullLink must name an item of TPullItem"), std::string::npos)
        << reported;
    EXPECT_NE(reported.find("CnctLink must name a peripheral item"), std::string::npos);
    EXPECT_NE(reported.find("SameIndxLink must name a pin item"), std::string::npos);
}

TEST_F(PortItemTest, CandidatesFollowTheTypeAndTheConnectedPeripheral) {
    ASSERT_NE(pins, nullptr);
    const std::vector<std::string> ports = {"PORTB", "PORTC", "PORTD"};
    // Compared as a whole, so the order of the ports counts too and no pin may slip in.
    EXPECT_EQ(Port("Port").getItems().values, ports);
    const std::vector<std::string> pinList = Port("Pin").getItems().values;
    // The 22 pins of the sample chip, with no port among them although ports also carry the PORT
    // feature.
    EXPECT_EQ(pinList.size(), 22U);
    EXPECT_EQ(std::count(pinList.begin(), pinList.end(), "PORTB"), 0);

    // Hidden unconnected pins: only the channel's pins once the channel is chosen, and the
    // list follows a new connection at once (nothing cached).
    TPortItem& rxd = Port("RxD");
    // The general pin type asks only for a pin, so without a channel the list is long. The
    // narrowing below therefore comes from the connection and not from the type.
    rxd.SetPortType(TPortType::pt_PIN);
    EXPECT_GT(rxd.getItems().values.size(), 2U);
    Item(pins, "Serial").setText("USART0");
    const std::vector<std::string> channelPins = {"PD0", "PD1"};
    EXPECT_EQ(rxd.getItems().values, channelPins);
    // Clearing the channel brings the long list back. A list remembered from the USART0 step would
    // still have two entries.
    Item(pins, "Serial").setText("");
    EXPECT_GT(rxd.getItems().values.size(), 2U);
}

TEST_F(PortItemTest, InterconnectionNamesWhatDoesNotBelong) {
    ASSERT_NE(pins, nullptr);
    TPortItem& rxd = Port("RxD");
    Item(pins, "Serial").setText("USART0");
    std::string message;
    EXPECT_TRUE(rxd.IsInterconnected("PD0", message));
    // PD1 belongs to USART0 as well, but it is not the receiving pin, so belonging to the channel
    // is not enough for an RxD type.
    EXPECT_FALSE(rxd.IsInterconnected("PD1", message));
    EXPECT_EQ(message, "RxD pin is not interconnected with \"USART0\" peripheral");

    // A port connected to a pin must contain that pin.
    TPortItem& port = Port("Port");
    TPortItem& pin = Port("Pin");
    pin.setText("PD3");
    // The link may also lead from a port to a pin; the question then becomes whether the candidate
    // port holds the pin selected there, here PD3.
    port.SetConnectTo(&pin);
    EXPECT_TRUE(port.IsInterconnected("PORTD", message));
    EXPECT_FALSE(port.IsInterconnected("PORTB", message));
    EXPECT_EQ(message, "Port PORTB does not contain pin \"PD3\"");

    // Without a connected device everything is connected.
    port.SetConnectTo(nullptr);
    EXPECT_TRUE(port.IsInterconnected("PORTB", message));
}

TEST_F(PortItemTest, ChecksReportEachSettingThatDoesNotFit) {
    ASSERT_NE(pins, nullptr);
    TPortItem& pin = Port("Pin");
    TFakePull& pull = Linked<TFakePull>("Pull");
    // Each row is one selection with one pull index and the text expected from the check; the row
    // without a text must leave no error.
    struct TRow {
        const char* name;
        const char* value;
        int pullIndex;
        const char* message;
    };
    // PX9 is no device at all, while PORTB is a device of the wrong kind, and the two get
    // different messages. On PD3 index 2 is refused and index 1 accepted, as the chip's pins offer
    // a pull-up but no pull-down.
    const TRow rows[] = {
        {"fits", "PD3", 5, ""},
        {"unknown", "PX9", 5, "Unknown I/O pin name: \"PX9\""},
        {"port_for_pin", "PORTB", 5, "Error in I/O pin setting: \"PORTB\""},
        {"pull_down_on_pull_up_pin", "PD3", 2, "Port/pin does not support selected pull resistor"},
        {"pull_up", "PD3", 1, ""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Both the pull index and the text are set in each row before the check, so no row depends
        // on the one before.
        pull.index = row.pullIndex;
        pin.setText(row.value);
        pin.checkIt_Ex();
        // The text is read only while the error flag is set, because errorText can also hold a
        // hint when there is no error.
        EXPECT_EQ(pin.hasError() ? pin.errorText() : std::string(), row.message);
    }
    pull.index = 5;

    // The pin receiving from its own channel is held through the channel.
    TPortItem& rxd = Port("RxD");
    rxd.setText("PD0");
    // Without a channel the pin takes PD0 itself; the same item stops doing so as soon as the
    // serial item has its channel.
    EXPECT_TRUE(rxd.GetAllocate());
    EXPECT_TRUE(rxd.GetAllocated());
    Item(pins, "Serial").setText("USART0");
    EXPECT_FALSE(rxd.GetAllocate());
}

TEST_F(PortItemTest, OpenDrainAndReadOnlySerialPins) {
    ASSERT_NE(pins, nullptr);
    TPortItem& pin = Port("Pin");
    // This drain item is a local and not part of the bean's definition, so it is linked by hand
    // and must be unlinked before it goes out of scope.
    TFakeDrain drain(pins->PropertyList());
    pin.SetDrainOpen(&drain);
    pin.setText("PD3");
    // Selection 0 asks nothing of the pin that PD3 lacks, so the check passes; selection 1 needs
    // the missing mode.
    drain.index = 0;
    pin.checkIt_Ex();
    EXPECT_FALSE(pin.hasError()) << pin.errorText();
    // The sample chip's pins have no open-drain mode.
    drain.index = 1;
    pin.checkIt_Ex();
    EXPECT_EQ(pin.errorText(), "I/O pin does not support selected open drain");
    pin.SetDrainOpen(nullptr);

    // A serial pin the bean fixes reports only a value that is no device.
    TPortItem& rxd = Port("RxD");
    // With no value yet the check reports an unassigned peripheral, and PX1 is reported as
    // unknown. PD1 passes although it is not the receiving pin, since the name of a known device
    // is enough here.
    rxd.setDefinedReadOnly(true);
    rxd.checkIt_Ex();
    EXPECT_EQ(rxd.errorText(), "Unassigned peripheral");
    rxd.setText("PX1");
    rxd.checkIt_Ex();
    EXPECT_EQ(rxd.errorText(), "Unknown peripheral: PX1");
    rxd.setText("PD1");
    rxd.checkIt_Ex();
    EXPECT_FALSE(rxd.hasError()) << rxd.errorText();
}

TEST_F(PortItemTest, SameIndexNamesTheOtherPinAndItsProperty) {
    ASSERT_NE(pins, nullptr);
    TPortItem& pin = Port("Pin");
    TPortItem& twin = Port("Twin");
    // Twin is linked to Pin by its definition, so equal pins have equal indexes and pass.
    pin.setText("PD3");
    twin.setText("PD3");
    twin.checkIt_Ex();
    EXPECT_FALSE(twin.hasError()) << twin.errorText();
    // PD4 has another index than PD3. The message gives the value of the other pin and the name of
    // its property, so the user can find both sides.
    twin.setText("PD4");
    twin.checkIt_Ex();
    EXPECT_EQ(twin.errorText(),
              "Pin index from CPU database is not same as index of pin \"PD3\" in property Pin");
}

TEST_F(PortItemTest, ALinkedSettingChangeTakesThePinAgain) {
    ASSERT_NE(pins, nullptr);
    TPortItem& pin = Port("Pin");
    pin.setText("PD3");
    // Makes sure the pin is held first; without that there would be nothing to release below.
    ASSERT_TRUE(pin.GetAllocated());
    EXPECT_EQ(Owner("PD3"), pins);
    // Drops the calls made by setText, leaving only those caused by the notice.
    davez->events.clear();
    TFakeDirection& direction = Linked<TFakeDirection>("Dir");
    direction.index = 1;
    // The fake's field is set directly and sends no notice, so the test sends it, naming the
    // changed item.
    pin.itemChanged(&direction);
    // The release has to come before the new use; the other way round the pin would end up free
    // instead of owned.
    const std::vector<std::string> again = {"release PD3", "use PD3"};
    EXPECT_EQ(davez->events, again);
    EXPECT_EQ(Owner("PD3"), pins);

    // A change of an item it is not linked to leaves the pin alone.
    davez->events.clear();
    pin.itemChanged(&Port("Port"));
    EXPECT_TRUE(davez->events.empty());

    // An empty value gives the pin back, and the owner record is cleared with it.
    pin.setText("");
    EXPECT_EQ(Owner("PD3"), nullptr);
}

// A general notice is no change of a link the item lacks: a port without pull or direction
// items keeps its device and its recorded owner.
TEST_F(PortItemTest, AGeneralNoticeLeavesAPortWithoutLinksHeld) {
    ASSERT_NE(pins, nullptr);
    TPortItem& port = Port("Port");
    port.setText("PORTC");
    ASSERT_TRUE(port.GetAllocated());
    davez->events.clear();
    // Null is the general notice. The links of this port are null too, so a plain comparison of
    // pointers would take the notice for a change of its pull or direction.
    port.itemChanged(nullptr);
    EXPECT_EQ(davez->events, std::vector<std::string>{});
    EXPECT_EQ(Owner("PORTC"), pins);
}

// Compare outputs: the real compare item answers the pin's questions, so a flip-flop output
// offers only the pins of the compare channels of the chosen timer.
TEST_F(PortItemTest, AFlipFlopPinOffersTheOutputsOfTheRealCompareItemsTimer) {
    ASSERT_NE(pins, nullptr);
    TPortItem& pin = Port("Pin");
    // The compare item is created here and not by a definition, so the test supplies what a
    // definition would: initialisation, feature sets and the father.
    TCfpiItem compare(pins->PropertyList());
    compare.init();
    compare.SetAllocate(false);
    compare.RequiredFeatures() = test::Features("TIMER");
    compare.ForbiddenFeatures() = test::Features("ISPIN TCOUNTER");
    // The father is the Counter item of the other bean. Its timer, chosen on the next line,
    // decides which compare channels are considered.
    compare.SetFather(&Item(first, "Counter"));
    Item(first, "Counter").setText("TC0");
    pin.SetPortType(TPortType::pt_FLIPFLOP);
    pin.SetConnectTo(&compare);
    std::vector<std::string> offered = pin.getItems().values;
    // Sorted because the test is about which pins are offered, not about their order.
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (std::vector<std::string>{"PD5", "PD6"}));
    pin.SetConnectTo(nullptr);
}

TEST_F(PortItemTest, AllocatedPinsFollowTheDirectionFilter) {
    ASSERT_NE(pins, nullptr);
    TPortItem& pin = Port("Pin");
    TPortItem& port = Port("Port");
    pin.setText("PD3");
    port.setText("PORTC");
    Linked<TFakeDirection>("Dir").index = 1;
    // Collects the names given for one kind of filter. The 7 is an arbitrary icon that must come
    // back unchanged with each name.
    const auto collect = [](TPortItem& item, int kind) {
        std::vector<std::string> names;
        item.getAllAllocatedPins(kind, 7, [&](std::string_view name, int icon) {
            EXPECT_EQ(icon, 7);
            names.emplace_back(name);
        });
        return names;
    };
    // With output selected, kind 0 and kind 2 both give PD3 and kind 1 gives nothing, so 0 does
    // not filter by direction and 2 includes outputs.
    EXPECT_EQ(collect(pin, 0), std::vector<std::string>{"PD3"});
    EXPECT_EQ(collect(pin, 2), std::vector<std::string>{"PD3"});
    EXPECT_TRUE(collect(pin, 1).empty());
    // A port without a direction item counts as input/output and gives its pins last first.
    const std::vector<std::string> portPins = {"PC5", "PC4", "PC3", "PC2", "PC1", "PC0"};
    // Kind 3 reaches the port and kind 1 does not, so a port without a direction item is not
    // treated as a plain input.
    EXPECT_EQ(collect(port, 3), portPins);
    EXPECT_TRUE(collect(port, 1).empty());

    std::vector<std::string> prphs;
    const auto into = [&](std::string_view name, int) { prphs.emplace_back(name); };
    // Devices are split between the two calls: a port names itself here, while a selected pin adds
    // nothing and appears only in the pin list.
    pin.getAllAllocatedPrphs(0, 0, into);
    port.getAllAllocatedPrphs(0, 0, into);
    EXPECT_EQ(prphs, std::vector<std::string>{"PORTC"});
}

TEST_F(PortItemTest, ASameIndexChainThatNeverClosesStopsWithOneMessage) {
    ASSERT_NE(pins, nullptr);
    // Collects the messages shown to the user, so the test can count them.
    test::TRecordingResponder responder;
    TPortItem& pin = Port("Pin");
    TPortItem& port = Port("Port");
    // Pin and Port now point at each other. Twin leads to Pin by its definition, so a walk from
    // Twin enters the ring Pin, Port, Pin and does not come back to Twin.
    pin.SetSameValueIndexAsPin(&port);
    port.SetSameValueIndexAsPin(&pin);
    Port("Twin").changed();
    // Exactly one message: the walk has to stop by itself and must not report again on each round.
    ASSERT_EQ(responder.texts.size(), 1U);
    EXPECT_NE(
        responder.texts.front().find("Feature SameValueIndex is cycling for item: Twin pin/Twin"),
        std::string::npos);
    // A chain closing on the item itself is no fault.
    responder.texts.clear();
    // From Pin the chain goes to Port and back to Pin, where it started, so this walk ends without
    // a message on the same links.
    pin.changed();
    EXPECT_TRUE(responder.texts.empty());
}

TEST_F(PortItemTest, LaterItemsAnswerThroughTheirInterfaces) {
    ASSERT_NE(pins, nullptr);
    TPortItem& pin = Port("Pin");
    std::string message;

    // The watchdog, unlike the converter further down, is a fake that supports one pin; the pin
    // item reaches both through the interface they implement.
    TFakeWatchdog watchdog(pins->PropertyList());
    watchdog.setText("WDT");
    pin.SetPortType(TPortType::pt_WDTOUT);
    pin.SetConnectTo(&watchdog);
    EXPECT_TRUE(pin.IsInterconnected("PD4", message));
    // PD3 is a valid pin of the chip, so the refusal comes from the watchdog item's answer and not
    // from an unknown name.
    EXPECT_FALSE(pin.IsInterconnected("PD3", message));
    EXPECT_EQ(message, "Pin \"PD3\" is not supported as watchdog output");

    // The converter's channel pins come from the chip's result register.
    TA_D_Item converter(pins->PropertyList());
    converter.setText("ADC");
    pin.SetPortType(TPortType::pt_AD_PIN);
    // Connecting the converter replaces the link to the watchdog, so a single unlinking at the end
    // covers both locals.
    pin.SetConnectTo(&converter);
    EXPECT_TRUE(pin.IsInterconnected("PC1", message));
    EXPECT_TRUE(pin.IsInterconnected("PC5", message));
    EXPECT_FALSE(pin.IsInterconnected("PD3", message));
    EXPECT_EQ(message, "A/D channel pin is not interconnected with \"ADC\" peripheral");
    // The converter's fault shows on its pin.
    pin.setText("PC0");
    converter.setErrorText("Error in settings of A/D convertor");
    converter.setErrorFlag(true);
    pin.checkIt_Ex();
    EXPECT_EQ(pin.errorText(), "Error in settings of A/D convertor");
    pin.SetConnectTo(nullptr);
}

TEST_F(PortItemTest, ComparatorAndComparePinsComeFromTheirItems) {
    ASSERT_NE(pins, nullptr);
    TPortItem& pin = Port("Pin");
    TFakeComparator comparator(pins->PropertyList());
    // The sample chip has no comparator device; any device stands for it.
    comparator.setText("ADC");
    pin.SetPortType(TPortType::pt_CMP_POS_INP);
    pin.SetConnectTo(&comparator);
    // The candidates are taken over from the comparator in the order it gives them; PD7 is offered
    // here although it is refused further down.
    EXPECT_EQ(pin.getItems().values, (std::vector<std::string>{"PD6", "PD7"}));
    // A special input the comparator accepts is no device and no fault.
    pin.setText("BANDGAP");
    pin.checkIt_Ex();
    EXPECT_FALSE(pin.hasError()) << pin.errorText();
    // After clearing, the text names the special input although there is no error, so a caller has
    // to ask hasError and not test the text.
    pin.doClearError();
    EXPECT_EQ(pin.errorText(), "special analog comparator positive input device");
    pin.setText("PD7");
    pin.checkIt_Ex();
    // A pin without the comparator feature fails on its kind before the comparator is asked.
    EXPECT_EQ(pin.errorText(), "Error in analog comparator positive input device setting: \"PD7\"");
    std::string message;
    // Asked directly, the item does reach the comparator, which accepts PD6 but not PD7; that is
    // why this message differs from the one of the check.
    EXPECT_FALSE(pin.IsInterconnected("PD7", message));
    EXPECT_EQ(message, "Pin \"PD7\" is not supported as analog comparator positive input device");
    pin.setText("");
    pin.SetConnectTo(nullptr);
}

TEST_F(SharedPortItemTest, ASharedPinMustResolveThePullAsItsOwner) {
    ASSERT_NE(pins, nullptr);
    TBean* const user = AddPins();
    ASSERT_NE(user, nullptr);
    // The first bean takes PD3 and becomes its owner before the second one selects it. The order
    // decides whose settings the shared pin is compared with.
    Port("Pin").setText("PD3");
    ASSERT_EQ(Owner("PD3"), pins);
    auto& shared = dynamic_cast<TPortItem&>(Item(user, "Pin"));
    // Sharing is first allowed and then switched on; the assertion below makes sure that the item
    // really is in shared mode before it selects the taken pin.
    shared.SetAllowSharing(true);
    shared.ToggleSharedMode();
    ASSERT_TRUE(shared.IsSharedMode());
    shared.setText("PD3");
    shared.checkIt_Ex();
    // Both pull fakes still resolve to 1, so the settings agree.
    EXPECT_FALSE(shared.hasError()) << shared.errorText();
    // Only the resolved mode of the second bean changes, to 0; the selection index is 5 in both.
    // So it is the resolved modes that are compared.
    dynamic_cast<TFakePull*>(shared.PullResistor())->resolved = 0;
    shared.checkIt_Ex();
    EXPECT_EQ(shared.errorText(), "Settings of pull resistor does not match.");
}

TEST_F(PortItemTest, ExternalInterruptVectorOfAPin) {
    ASSERT_NE(pins, nullptr);
    const TPortItem& pin = Port("Pin");
    EXPECT_EQ(GetExternalInterruptVector(pin, "PD2"), "INT0_vect");
    EXPECT_EQ(GetExternalInterruptVector(pin, "PD3"), "INT1_vect");
    // PD4 is a valid pin without an external interrupt. The function then returns a text starting
    // with an exclamation mark where a vector name is expected, so callers have to tell the two
    // apart.
    EXPECT_EQ(GetExternalInterruptVector(pin, "PD4"),
              "!Selected pin does not support any external interrupt");
}

// --- symbols -------------------------------------------------------------------------------------

TEST(PortSymbolNaming, PrefixSuffixAndIndexComeFromTheSymbol) {
    struct Row {
        const char* name;
        const char* symbol;
        const char* prefix;
        const char* suffix;
        int index;
    };
    // An ordinary symbol becomes the prefix. An underscore with a digit from 1 to 9 becomes a
    // suffix of just these two characters, so _9x gives _9 and index 9 and loses the x. Other
    // symbols starting with an underscore give neither part.
    const Row rows[] = {
        {"plain", "Led", "Led", "", 0},
        {"underscore_digit", "_2", "", "_2", 2},
        {"underscore_nine", "_9x", "", "_9", 9},
        {"underscore_zero", "_0", "", "", 0},
        {"underscore_letter", "_A", "", "", 0},
        {"underscore_alone", "_", "", "", 0},
        {"empty", "", "", "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TPortSymbolNaming naming = NamePortSymbols(row.symbol);
        EXPECT_EQ(naming.prefix, row.prefix);
        EXPECT_EQ(naming.suffix, row.suffix);
        EXPECT_EQ(naming.index, row.index);
    }
}

// A packed list symbol of the items.
std::string Packed(const std::vector<std::string>& items) {
    std::string text(1, PackOpen);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The separator goes before each item except the first, so there is none at the end; an
        // empty list gives just the opening and closing marks.
        text += (i == 0 ? "" : std::string(1, PackSep)) + items[i];
    }
    return text + PackClose;
}

TEST_F(PortItemTest, APinDefinesItsNumbersAndItsPortButNotThePortsPins) {
    ASSERT_NE(pins, nullptr);
    const TMacroProcessor& mp = *env.Status().MacroProcessor;
    TPortItem& pin = Port("Pin");
    pin.setText("PD3");
    // Comes before makeDefines in the tests that run on the sample chip, so the symbols are then
    // defined for this item's bean.
    test::SelectBeanSymbols(pin);
    pin.makeDefines();
    // The bit in the port, not the package number 1 that GetDeviceNumber answers for a pin.
    EXPECT_EQ(mp.SymbolValue("PinPinName"), "PD3");
    EXPECT_EQ(mp.SymbolValue("PinBitNum"), "3");
    // PD3 is bit 3 of its port, and 1 shifted left by 3 is 8.
    EXPECT_EQ(mp.SymbolValue("PinBitMask"), "8");
    EXPECT_EQ(mp.SymbolValue("PinPinNumber"), "1");
    EXPECT_EQ(mp.SymbolValue("PinPortName"), "PORTD");
    EXPECT_EQ(mp.SymbolValue("PinPortReg"), "PORTD");
    EXPECT_TRUE(mp.SymbolValue("PinPortAddr").has_value());
    EXPECT_EQ(mp.SymbolValue("PinPullOption"), "up");
    EXPECT_EQ(mp.SymbolValue("PinPullVariants"), "2"); // a pull-up, or none
    // Lists and the port-wide mask belong to port items. The Init form of the pull names is used
    // when the symbol gives no prefix, so it must be missing here.
    EXPECT_FALSE(mp.SymbolValue("PinPinNumbers").has_value());
    EXPECT_FALSE(mp.SymbolValue("PinBitsMask").has_value());
    EXPECT_FALSE(mp.SymbolValue("InitPullOption").has_value());
}

// The open-drain item resolves one mode for all the pins it sets; each pin names that mode, also
// where the pin alone could take the selection.
TEST_F(PortItemTest, TheOpenDrainSymbolIsTheModeTheOpenDrainItemResolved) {
    ASSERT_NE(pins, nullptr);
    const TMacroProcessor& mp = *env.Status().MacroProcessor;
    TFakeDrain drain(pins->PropertyList());
    TPortItem& pin = Port("Pin");
    pin.SetDrainOpen(&drain);
    pin.setText("PD3");
    // The index is what the user selected and the mode what the drain item resolved; the symbol
    // has to follow the mode.
    struct Row {
        const char* name;
        int index;
        int mode;
    };
    TDeviceFeatureSet features;
    davez->GetDeviceFeatures("PD3", features);
    // Shows that PD3 on its own would resolve selection 0 to mode 0. Without this the second row,
    // selection 0 with mode 3, could not prove that the item's answer is used.
    ASSERT_EQ(ResolveOpenDrainMode(0, features), 0);
    for (const Row& row :
         {Row{"off", 0, 0}, Row{"shared_with_a_pin_lacking_it", 0, 3}, Row{"none", -1, 3}}) {
        SCOPED_TRACE(row.name);
        drain.index = row.index;
        drain.resolved = row.mode;
        // Symbols are defined once: each row names its own.
        pin.setSymbol(row.name);
        test::SelectBeanSymbols(pin);
        pin.makeDefines();
        EXPECT_EQ(mp.SymbolValue(std::string(row.name) + "OpenDrain"),
                  OpenDrainModeToSymbol(row.mode));
    }
    pin.SetDrainOpen(nullptr);
}

TEST_F(PortItemTest, ASymbolOfUnderscoreAndDigitNamesWithoutPrefixAndWithSuffix) {
    ASSERT_NE(pins, nullptr);
    const TMacroProcessor& mp = *env.Status().MacroProcessor;
    TPortItem& pin = Port("Pin");
    // The symbol has no prefix part and gives the suffix _2, so BitNum becomes BitNum_2, and the
    // pull names take Init in front.
    pin.setSymbol("_2");
    pin.setText("PD3");
    test::SelectBeanSymbols(pin);
    pin.makeDefines();
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"PinName_2", "PD3"},
                                                          {"BitNum_2", "3"},
                                                          {"BitMask_2", "8"},
                                                          {"PinNumber_2", "1"},
                                                          {"PortName_2", "PORTD"},
                                                          {"PortReg_2", "PORTD"},
                                                          {"InitPullOption_2", "up"},
                                                          {"InitPullVariants_2", "2"}}) {
        EXPECT_EQ(mp.SymbolValue(name), value) << name;
    }
    EXPECT_TRUE(mp.SymbolValue("PortAddr_2").has_value());
    // Neither the bare name nor the symbol used as a prefix may appear; both would mean that the
    // symbol was split wrongly.
    EXPECT_FALSE(mp.SymbolValue("PinName").has_value());
    EXPECT_FALSE(mp.SymbolValue("_2PinName").has_value());
}

TEST_F(PortItemTest, AnEmptySymbolNamesWithoutPrefixAndSuffix) {
    ASSERT_NE(pins, nullptr);
    const TMacroProcessor& mp = *env.Status().MacroProcessor;
    TPortItem& pin = Port("Pin");
    // With neither prefix nor suffix the plain names remain. For PB5 the bit is 5 and the mask 1
    // shifted by 5, which is 32.
    pin.setSymbol("");
    pin.setText("PB5");
    test::SelectBeanSymbols(pin);
    pin.makeDefines();
    EXPECT_EQ(mp.SymbolValue("PinName"), "PB5");
    EXPECT_EQ(mp.SymbolValue("BitNum"), "5");
    EXPECT_EQ(mp.SymbolValue("BitMask"), "32");
    EXPECT_EQ(mp.SymbolValue("PortName"), "PORTB");
    EXPECT_EQ(mp.SymbolValue("InitPullOption"), "up");
}

TEST_F(PortItemTest, APortDefinesItsPinsMaskAndRegisters) {
    ASSERT_NE(pins, nullptr);
    const TMacroProcessor& mp = *env.Status().MacroProcessor;
    TPortItem& port = Port("Port");
    // The port has no pull link of its own, so it borrows the pin's pull item; this link is to an
    // item of the same bean and needs no unlinking.
    port.SetPullResistor(&Linked<TFakePull>("Pull"));
    port.setText("PORTB");
    test::SelectBeanSymbols(port);
    port.makeDefines();
    EXPECT_EQ(mp.SymbolValue("PortPortName"), "PORTB");
    EXPECT_EQ(mp.SymbolValue("PortPortReg"), "PORTB");
    EXPECT_EQ(mp.SymbolValue("PortPinNames"),
              Packed({"PB0", "PB1", "PB2", "PB3", "PB4", "PB5", "PB6", "PB7"}));
    // The numbers follow the order of the pin names above and are not sorted: PB6 and PB7 are
    // package pins 7 and 8 and still come last.
    EXPECT_EQ(mp.SymbolValue("PortPinNumbers"),
              Packed({"12", "13", "14", "15", "16", "17", "7", "8"}));
    // The mask takes the bits in the port, not the package numbers.
    EXPECT_EQ(mp.SymbolValue("PortBitsMask"), "255");
    // Direction has its own register, while the pull-ups of this chip are switched through the
    // port register itself. The chip has no open-drain register, so that symbol stays undefined.
    EXPECT_EQ(mp.SymbolValue("PortPortCntrReg"), "DDRB");
    EXPECT_EQ(mp.SymbolValue("PortPortPullReg"), "PORTB");
    EXPECT_FALSE(mp.SymbolValue("PortPortODEReg").has_value());
    // The port itself has no pull options.
    EXPECT_EQ(mp.SymbolValue("PortPullVariants"), "0");
    EXPECT_FALSE(mp.SymbolValue("PortTrue16Port").has_value());
}

TEST_F(PortItemTest, ADPinsNameTheirResultRegisterAndClockPinsTheirChannel) {
    ASSERT_NE(pins, nullptr);
    const TMacroProcessor& mp = *env.Status().MacroProcessor;
    TPortItem& pin = Port("Pin");
    TA_D_Item converter(pins->PropertyList());
    converter.setText("ADC");
    pin.SetConnectTo(&converter);
    struct Row {
        const char* name;
        TPortType type;
        const char* value;
        // Name endings and their values; the row's name is put in front, as it is also the symbol
        // of the item.
        std::vector<std::pair<std::string, std::string>> defined;
        std::vector<std::string> undefined;
    };
    // The result register is looked up for both A/D types, whether the value is a pin or the
    // register device. The last row keeps the converter connected but has another type, so the
    // type decides whether the register is named.
    const Row rows[] = {
        {"port_pin",
         TPortType::pt_AD_PIN,
         "PC1",
         {{"ADresultReg", "ADC"},
          {"ADresultAddr", "120"},
          {"ADresultDev", "ADC_RESULT"},
          {"BitNum", "1"},
          {"PortName", "PORTC"}},
         {}},
        // A pin outside every port has no bit and no port.
        {"pin_without_port",
         TPortType::pt_AD_Channel,
         "ADC6",
         {{"PinName", "ADC6"}, {"ADresultDev", "ADC_RESULT"}, {"ADresultAddr", "120"}},
         {"BitNum", "PortName", "PortReg"}},
        // A channel that is the result register itself names it.
        {"channel_device",
         TPortType::pt_AD_Channel,
         "ADC_RESULT",
         {{"PinName", "ADC_RESULT"}, {"ADresultReg", "ADC"}, {"ADresultAddr", "120"}},
         {"ADresultDev", "PinNumber"}},
        {"other_type", TPortType::pt_IO_PIN, "PC2", {{"BitNum", "2"}}, {"ADresultReg"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Symbols are defined once: each row names its own.
        pin.setSymbol(row.name);
        pin.SetPortType(row.type);
        pin.setText(row.value);
        test::SelectBeanSymbols(pin);
        pin.makeDefines();
        for (const auto& [name, value] : row.defined) {
            EXPECT_EQ(mp.SymbolValue(row.name + name), value) << name;
        }
        // Absent is not the same as empty here: a template can ask whether a symbol is defined.
        for (const std::string& name : row.undefined) {
            EXPECT_FALSE(mp.SymbolValue(row.name + name).has_value()) << name;
        }
    }
    pin.SetConnectTo(nullptr);

    // The timer clock pin's channel inside the counter, named by the Symbol itself.
    Item(first, "Counter").setText("TC1");
    pin.SetConnectTo(&Item(first, "Counter"));
    // From here on the pin is the clock input of TC1, a timer chosen in the other bean's Counter
    // item.
    pin.SetPortType(TPortType::pt_TMRCLK);
    pin.setSymbol("_3");
    pin.setText("PD5");
    test::SelectBeanSymbols(pin);
    pin.makeDefines();
    // The expected bit is asked from the CPU instead of written as a number. This symbol puts _3
    // in front as it stands, while PinName takes it as a suffix.
    EXPECT_EQ(mp.SymbolValue("_3ExtClkBit"),
              std::to_string(davez->GetTimerChannelIndex("TC1", "PD5")));
    EXPECT_EQ(mp.SymbolValue("PinName_3"), "PD5");
    EXPECT_FALSE(mp.SymbolValue("ExtClkBit_3").has_value());
    pin.SetConnectTo(nullptr);
}

// Ports the sample chip lacks, on a CPU model answering from a table: a 16-bit port of two 8-bit
// ports numbered 5 and 4, 32-bit ports of four and of five 8-bit parts and of two 16-bit halves,
// and a 64-bit port with pins on bits 31, 40 and 63.
class ScriptedPortsTest : public PortItemTest {
protected:
    ScriptedPortsTest() {
        // The parts are listed with the higher number first, so a test sees whether the item sorts
        // them or just copies the list.
        AddPort("PORT BITS16", -1, {"P5", "P4"}, "PW16");
        for (const auto& [name, number, pin, bit] :
             std::vector<std::tuple<std::string, int, std::string, int>>{{"P5", 5, "P5_2", 2},
                                                                         {"P4", 4, "P4_1", 1}}) {
            // The returned device is completed at once with the name of the word port that
            // contains it, before another device is added.
            AddPort("PORT BITS8", number, {pin}, name).Port16 = "PW16";
            // The package number is ten times the port number, 50 and 40, so it cannot be mistaken
            // for the bit.
            AddPin(pin, bit, number * 10, name);
        }
        // The width is added as a feature bit, not through the keyword text. The members are again
        // out of order on purpose: Q0 to Q3 get the numbers 10 to 13 below.
        AddPort("PORT", -1, {"Q3", "Q1", "Q2", "Q0"}, "PW32").Features.Include(FeatWidth32);
        AddPort("PORT", -1, {"Q3", "Q1", "Q4", "Q2", "Q0"}, "PW32X5").Features.Include(FeatWidth32);
        AddPort("PORT", -1, {"Q0", "H1", "Q1", "H0"}, "PW32H").Features.Include(FeatWidth32);
        for (int i = 0; i < 5; ++i) {
            AddPort("PORT BITS8", 10 + i, {}, "Q" + std::to_string(i));
        }
        // The numbers run against the names, H1 is 20 and H0 is 21, so sorting by name would give
        // another result than sorting by number.
        AddPort("PORT BITS16", 21, {}, "H0");
        AddPort("PORT BITS16", 20, {}, "H1");
        AddPort("PORT", 7, {"X31", "X40", "X63"}, "PORTX").Features.Include(FeatWidth64);
        // Has neither a number nor a width nor members, for the case in which almost nothing can
        // be defined.
        AddPort("PORT", -1, {}, "PLAIN");
        for (const int bit : {31, 40, 63}) {
            // Package numbers well below the bits: the masks must take the bits.
            AddPin("X" + std::to_string(bit), bit, bit / 5, "PORTX");
        }
        // Found before the tests rename them.
        m_pin = &Port("Pin");
        m_port = &Port("Port");
        // The model is swapped only now, after the base fixture has built its beans on the sample
        // chip, and the old pointer is kept for the way back.
        m_saved = env.Status().Cpu;
        env.Status().Cpu = &scripted;
    }
    // Runs before the members and the base fixture are destroyed, so the status no longer points
    // at the scripted model when the beans are taken down.
    ~ScriptedPortsTest() override { env.Status().Cpu = m_saved; }
    // The item takes no pin: the table's devices are no resources of the CPU bean.
    TPortItem& Take(std::string_view symbol, TPortType type, std::string_view value) {
        // Uses the pin item for an I/O pin and the port item for every other type, so two calls
        // with port types change the same item and the later one wins.
        TPortItem& item = type == TPortType::pt_IO_PIN ? *m_pin : *m_port;
        item.SetAllocate(false);
        item.setSymbol(symbol);
        item.SetPortType(type);
        item.setText(value);
        return item;
    }

    test::TScriptedCpuModel scripted{&env.Status()};

private:
    // Adds a port device and returns it for further settings. A number of -1 marks a port without
    // a number of its own, such as the combined ones.
    test::TScriptedDevice& AddPort(std::string_view features, std::int64_t number,
                                   std::vector<std::string> members, std::string name) {
        return scripted.Add({.Name = name,
                             .Features = test::Features(features),
                             .Members = std::move(members),
                             .DefaultName = name,
                             .Number = number});
    }
    // The father entry pairs the PORT feature with the port's name, which is how the pin leads to
    // its port when the port symbols are defined.
    void AddPin(const std::string& name, int bit, int package, const std::string& port) {
        scripted.Add({.Name = name,
                      .Features = test::Features("PORT ISPIN"),
                      .DefaultName = name,
                      .PortBit = bit,
                      .PinNumber = package,
                      .Fathers = {{test::Features("PORT"), port}}});
    }

    TPortItem* m_pin = nullptr;
    TPortItem* m_port = nullptr;
    TCpu* m_saved = nullptr;
};

TEST_F(ScriptedPortsTest, ACombinedWordPortNamesItsPartsInTheOrderOfTheirNumbers) {
    ASSERT_NE(pins, nullptr);
    const TMacroProcessor& mp = *env.Status().MacroProcessor;
    // P4 has the lower number, so it comes first and its names have no suffix, while P5 gets _1.
    // The pins give the masks: bit 1 is 2 and bit 2 is 4. The port is built from two parts, so
    // True16Port is no.
    Take("W", TPortType::pt_PORT_16, "PW16").makeDefines();
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"WPortName", "P4"},
                                                          {"WPortAddr", "4"},
                                                          {"WPortName_1", "P5"},
                                                          {"WPortAddr_1", "5"},
                                                          {"WPartOf16Port", ""},
                                                          {"WPartOf16Port_1", ""},
                                                          {"WPinNames", Packed({"P4_1"})},
                                                          {"WPinNames_1", Packed({"P5_2"})},
                                                          {"WPinNumbers", Packed({"40"})},
                                                          {"WBitsMask", "2"},
                                                          {"WBitsMask_1", "4"},
                                                          {"WTrue16Port", "no"},
                                                          {"WCombinedName", "PW16"}}) {
        EXPECT_EQ(mp.SymbolValue(name), value) << name;
    }
    // An item for 8-bit ports leaves a 16-bit combined port alone.
    Take("B", TPortType::pt_PORT_8, "PW16").makeDefines();
    EXPECT_FALSE(mp.SymbolValue("BPortName").has_value());
    EXPECT_FALSE(mp.SymbolValue("BTrue16Port").has_value());
    EXPECT_FALSE(mp.SymbolValue("BCombinedName").has_value());
}

TEST_F(ScriptedPortsTest, ACombinedLongPortTakesAtMostFourParts) {
    ASSERT_NE(pins, nullptr);
    const TMacroProcessor& mp = *env.Status().MacroProcessor;
    struct Row {
        const char* name;
        const char* port;
        std::vector<std::string> parts;
    };
    const Row rows[] = {
        {"L", "PW32", {"Q0", "Q1", "Q2", "Q3"}},
        // Halves that are no 8-bit ports come before the 8-bit ones.
        {"H", "PW32H", {"H1", "H0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Take(row.name, TPortType::pt_PORT_32, row.port).makeDefines();
        for (std::size_t i = 0; i < row.parts.size(); ++i) {
            // The first part has no suffix, the second has _1, and so on up to _3.
            const std::string t = i == 0 ? "" : "_" + std::to_string(i);
            EXPECT_EQ(mp.SymbolValue(row.name + std::string("PortName") + t), row.parts[i]);
        }
        // The name after the last expected part must be undefined. For PW32H this means that Q0
        // and Q1 get no names once the two halves are taken.
        EXPECT_FALSE(
            mp.SymbolValue(row.name + std::string("PortName_") + std::to_string(row.parts.size()))
                .has_value());
        EXPECT_EQ(mp.SymbolValue(row.name + std::string("True32Port")), "no");
        EXPECT_EQ(mp.SymbolValue(row.name + std::string("CombinedName")), row.port);
    }
    TPortItem& five = Take("F", TPortType::pt_PORT_32, "PW32X5");
    // Five parts are one too many, and the call throws. The fifth name and the width symbol are
    // not defined by then, but earlier parts may be, so the test does not claim that nothing was
    // defined.
    EXPECT_THROW(five.makeDefines(), std::runtime_error);
    EXPECT_FALSE(mp.SymbolValue("FPortName_4").has_value());
    EXPECT_FALSE(mp.SymbolValue("FTrue32Port").has_value());
}

TEST_F(ScriptedPortsTest, MasksOfHighBitsAreUnsignedSixtyFourBit) {
    ASSERT_NE(pins, nullptr);
    const TMacroProcessor& mp = *env.Status().MacroProcessor;
    struct Row {
        const char* name;
        const char* pin;
        const char* mask;
    };
    // Bit 31 would be negative in a signed 32-bit number, bit 40 does not fit 32 bits, and bit 63
    // is larger than the greatest signed 64-bit value.
    for (const Row& row : {Row{"B31", "X31", "2147483648"}, Row{"B40", "X40", "1099511627776"},
                           Row{"B63", "X63", "9223372036854775808"}}) {
        SCOPED_TRACE(row.name);
        Take(row.name, TPortType::pt_IO_PIN, row.pin).makeDefines();
        EXPECT_EQ(mp.SymbolValue(row.name + std::string("BitMask")), row.mask);
        EXPECT_EQ(mp.SymbolValue(row.name + std::string("PortName")), "PORTX");
    }
    Take("X", TPortType::pt_PORT_64, "PORTX").makeDefines();
    // The three bits are computed in an unsigned 64-bit type here too, as a shift of a plain int
    // by 40 would be undefined.
    EXPECT_EQ(mp.SymbolValue("XBitsMask"),
              std::to_string((std::uint64_t{1} << 31) | (std::uint64_t{1} << 40) |
                             (std::uint64_t{1} << 63)));
    // Bit divided by 5 without remainder: 31, 40 and 63 give 6, 8 and 12. The port has the full
    // width itself, hence yes below.
    EXPECT_EQ(mp.SymbolValue("XPinNumbers"), Packed({"6", "8", "12"}));
    EXPECT_EQ(mp.SymbolValue("XTrue64Port"), "yes");
}

TEST_F(ScriptedPortsTest, AnUnnumberedPlainPortDefinesOnlyItsOpenDrain) {
    ASSERT_NE(pins, nullptr);
    const TMacroProcessor& mp = *env.Status().MacroProcessor;
    TFakeDrain drain(pins->PropertyList());
    drain.index = 0;
    drain.resolved = 0;
    TPortItem& port = Take("U", TPortType::pt_PORT, "PLAIN");
    // The pull item is linked on purpose: the missing pull symbol then comes from the port and not
    // from a missing link.
    port.SetPullResistor(&Linked<TFakePull>("Pull"));
    port.SetDrainOpen(&drain);
    port.makeDefines();
    EXPECT_EQ(mp.SymbolValue("UOpenDrain"), OpenDrainModeToSymbol(0));
    EXPECT_FALSE(mp.SymbolValue("UPortName").has_value());
    EXPECT_FALSE(mp.SymbolValue("UPullOption").has_value());
    // The drain is a local and must be unlinked before it goes; the pull link is removed as well,
    // which leaves the port as it was defined.
    port.SetPullResistor(nullptr);
    port.SetDrainOpen(nullptr);
}

TEST_F(ScriptedPortsTest, SerialAndPpgPinsBelongToTheirChannel) {
    ASSERT_NE(pins, nullptr);
    // Adds a device that is a pin with the given features but belongs to no port.
    const auto pin = [&](std::string name, std::string_view features) {
        scripted.Add({.Name = name, .Features = test::Features(features), .DefaultName = name});
    };
    pin("MI", "ISPIN MISO");
    pin("MO", "ISPIN MOSI");
    pin("RX", "ISPIN RXD");
    pin("O1", "ISPIN T_FF");
    pin("O2", "ISPIN T_FF");
    pin("O3", "ISPIN T_FF");
    // A channel can know its pins in two ways, as members or as cooperatives. Each channel below
    // fills just one of them, so a row shows which one answered.
    const auto channel = [&](std::string name, std::vector<std::string> members,
                             std::vector<std::string> cooperatives) {
        scripted.Add({.Name = name,
                      .Features = test::Features("SERIAL"),
                      .Members = std::move(members),
                      .Cooperatives = std::move(cooperatives)});
    };
    channel("MISO_MEMBERS", {"MI", "RX"}, {});
    channel("RXD_MEMBERS", {"RX"}, {});
    channel("BOTH_WAYS", {}, {"MI", "MO", "RX"});
    channel("RXD_ONLY", {}, {"RX"});
    scripted.Add(
        {.Name = "PPG0", .Features = test::Features("TIMER PERIOD"), .Members = {"O1", "O2"}});
    // A plain peripheral item that takes nothing; its text changes from row to row to stand for
    // the different channels.
    TPrphItem connected(pins->PropertyList());
    connected.SetAllocate(false);
    TPortItem& item = Take("S", TPortType::pt_MasterRxD, "");
    item.SetConnectTo(&connected);
    struct Row {
        const char* name;
        TPortType type;
        const char* channel;
        const char* pin;
        const char* message; // empty: connected
    };
    // In both groups MISO and MOSI win over RXD: where the channel has them, RX is refused, and RX
    // is accepted only on a channel that has nothing else.
    const Row rows[] = {
        {"miso_member", TPortType::pt_MasterRxD, "MISO_MEMBERS", "MI", ""},
        // With MISO members the RxD members are not asked.
        {"rxd_beside_miso_members", TPortType::pt_MasterRxD, "MISO_MEMBERS", "RX",
         "RxD pin is not interconnected with \"MISO_MEMBERS\" peripheral"},
        {"rxd_member", TPortType::pt_MasterRxD, "RXD_MEMBERS", "RX", ""},
        {"miso_cooperative", TPortType::pt_MasterRxD, "BOTH_WAYS", "MI", ""},
        {"slave_on_mosi", TPortType::pt_SlaveRxD, "BOTH_WAYS", "MO", ""},
        {"rxd_beside_both_ways", TPortType::pt_MasterRxD, "BOTH_WAYS", "RX",
         "RxD pin is not interconnected with \"BOTH_WAYS\" peripheral"},
        {"rxd_cooperative", TPortType::pt_MasterRxD, "RXD_ONLY", "RX", ""},
        {"ppg_output", TPortType::pt_PWM_PPG, "PPG0", "O1", ""},
        {"ppg_channel_pin_not_driven", TPortType::pt_PWM_PPG, "PPG0", "O2",
         "PWM/PPG output pin cannot be used with PPG register \"PPG0\""},
        {"ppg_foreign_pin", TPortType::pt_PWM_PPG, "PPG0", "O3",
         "PWM/PPG output pin is not interconnected with \"PPG0\" peripheral"},
    };
    TFakePpg ppg(pins->PropertyList());
    // PPG0 has O1 and O2 as members but drives only O1, so O2 fails on the register and O3, no
    // member at all, on the interconnection. The two messages differ.
    ppg.outputs = {"O1"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        connected.setText(row.channel);
        ppg.setText(row.channel);
        item.SetPortType(row.type);
        // The cast gives both branches of the condition the same pointer type; the compiler would
        // not find a common one for the two item classes by itself.
        item.SetConnectTo(row.type == TPortType::pt_PWM_PPG ? static_cast<TPrphItem*>(&ppg)
                                                            : &connected);
        std::string message;
        EXPECT_EQ(item.IsInterconnected(row.pin, message), row.message[0] == '\0');
        // The message is compared only for a refused pin; for an accepted one its content does not
        // matter.
        EXPECT_EQ(row.message[0] == '\0' ? std::string() : message, row.message);
    }
    // Without a register of its own the second compare channel's register decides.
    TFakePpg noRegister(pins->PropertyList());
    noRegister.outputs = {"O1"};
    // This item has no value, so its own register cannot answer. The question goes on to ppg,
    // which still holds PPG0 from the last row.
    noRegister.second = &ppg;
    item.SetConnectTo(&noRegister);
    std::string message;
    EXPECT_TRUE(item.IsInterconnected("O1", message));
    EXPECT_FALSE(item.IsInterconnected("O2", message));
    EXPECT_EQ(message, "PWM/PPG output pin cannot be used with PPG register \"PPG0\"");
    item.SetConnectTo(nullptr);
}

TEST_F(ScriptedPortsTest, APinMustHaveTheDirectionItsItemSelects) {
    ASSERT_NE(pins, nullptr);
    // The device has the input feature PIN and no output feature, so the outcome depends on the
    // selected direction alone.
    scripted.Add({.Name = "IN", .Features = test::Features("PORT ISPIN PIN"), .DefaultName = "IN"});
    TPortItem& pin = Take("D", TPortType::pt_IO_PIN, "IN");
    // No pull resistor to judge.
    Linked<TFakePull>("Pull").index = 0;
    TFakeDirection& direction = Linked<TFakeDirection>("Dir");
    // Text and index are separate in the fake, so both are set to describe the same choice.
    direction.setText("Output");
    direction.index = 1;
    pin.checkIt_Ex();
    EXPECT_EQ(pin.errorText(), "I/O pin does not support output direction");
    // A setting error the bean put on the item leaves the pin's own checks running.
    pin.SetSettingError("Clock conflict");
    pin.checkIt_Ex();
    EXPECT_EQ(pin.errorText(), "Clock conflict, I/O pin does not support output direction");
    pin.SetSettingError("");
    // Back to input, which the device has; with the setting error removed above, nothing is left
    // to report.
    direction.index = 0;
    pin.checkIt_Ex();
    EXPECT_FALSE(pin.hasError()) << pin.errorText();
}

TEST_F(ScriptedPortsTest, PartialAndWholeWordPortsAreListedOnce) {
    ASSERT_NE(pins, nullptr);
    scripted.Add({.Name = "PART", .Features = test::Features("PORT D_X16"), .Number = 30});
    // Fits both the D_X16 set and the BITS16 set of the type, so it would appear twice if the two
    // results were simply joined.
    scripted.Add({.Name = "BOTH", .Features = test::Features("PORT D_X16 BITS16"), .Number = 31});
    const std::vector<std::string> values =
        Take("C", TPortType::pt_PORT_1_16, "").getItems().values;
    for (const char* name : {"PW16", "H0", "H1", "PART", "BOTH"}) {
        EXPECT_EQ(std::count(values.begin(), values.end(), name), 1) << name;
    }
    // P4 is a port with 8 bits and fits neither set, although it is a part of PW16.
    EXPECT_EQ(std::count(values.begin(), values.end(), "P4"), 0);
}

} // namespace
} // namespace ds
