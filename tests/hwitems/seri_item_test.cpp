// The serial channel items on the sample chip: the asynchronous channel takes USART0, judges its
// pins, word width, stop bits and parity on the channel's features and defines its register
// symbols; the synchronous channel chooses pins by role and turns a bit order round that no
// candidate supports; the handshake pin follows the channel only with hardware support.
#include "hwitems/seri_item.h"

#include "hwitems/prph_bean_fixture.h"

#include "items/bool_date_items.h"
#include "items/type_spec.h"
#include "template/macro_processor.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ds::test {
namespace {

// Drives the serial items of one bean, built from the description text below, against a chip whose
// answers the tests can replace. The fixture installs the description, adds the bean, fills the
// enumeration lists and links the settings to the asynchronous channel. The tests then choose
// texts or indexes, set the override fields through davez, and read back messages, pins or macro
// symbols. Items refer to each other by the symbols in the Link keys, so those symbols and the
// ones passed to Linked have to agree. PropertyCount equals the number of [Property] sections.
constexpr std::string_view SerDescription =
    "[Ser]\nDescription=Serial\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=12\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Ser\n"
    "[Property]\nType=TPortItem\nName=RxD\nSymbol=RxD\nAllocate=no\nPortType=pin\n"
    "[Property]\nType=TPortItem\nName=TxD\nSymbol=TxD\nAllocate=no\nPortType=pin\n"
    "[Property]\nType=TWordWdthItem\nName=Width\nSymbol=Width\n"
    "[Property]\nType=TStopBitsItem\nName=Stop bits\nSymbol=Stop\n"
    "[Property]\nType=TPariItem\nName=Parity\nSymbol=Parity\n"
    "[Property]\nType=TASerItem\nName=Channel\nSymbol=Serial\nAllocate=yes\n"
    "InputPinLink=RxD\nOutputPinLink=TxD\nWordWdthLink=Width\nStopBitsLink=Stop\n"
    "ParityLink=Parity\n"
    "[Property]\nType=TBoolItem\nName=MSB first\nSymbol=Msb\nTypeSpec=typeYesNo\n"
    "DefaultValue=yes\n"
    "[Property]\nType=TSSerItem\nName=Sync\nSymbol=Sync\nAllocate=no\nSlave=yes\n"
    "AsynchroClocked=no\nMSBfirstLink=Msb\n"
    "[Property]\nType=TBoolItem\nName=Hardware\nSymbol=Hard\nTypeSpec=typeYesNo\n"
    "DefaultValue=no\n"
    "[Property]\nType=THandShakItem\nName=CTS\nSymbol=Cts\nAllocate=no\nPortType=pin\n"
    "RTS_elseCTS=no\nChnlLink=Serial\nHardLink=Hard\n"
    "[Property]\nType=TPortItem\nName=Spare\nSymbol=Spare\nAllocate=no\nPortType=pin\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// The sample chip with the features, pins and entries of USART0, PD2 and INT0_vect the test sets.
class TSerialCpu final : public tCPUUniversal_GDN {
public:
    TSerialCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    // The base class answers first, then an override replaces the whole set rather than adding to
    // it. A test that sets usart must therefore name each feature it relies on, SERIAL and VIS
    // included.
    void GetDeviceFeatures(std::string_view name, TDeviceFeatureSet& features) const override {
        tCPUUniversal_GDN::GetDeviceFeatures(name, features);
        if (name == "USART0" && usart.has_value()) {
            features = *usart;
        } else if (name == "PD2" && pd2.has_value()) {
            features = *pd2;
        } else if (name == "INT0_vect" && int0.has_value()) {
            features = *int0;
        }
    }
    [[nodiscard]] TNewList GetDeviceSpecials(std::string_view name) const override {
        TNewList specials = tCPUUniversal_GDN::GetDeviceSpecials(name);
        if (name == "USART0" && !divisor.empty()) {
            // The base may return no list at all, so an empty one is made before the entry is
            // appended. Dereferencing the empty optional would be undefined.
            specials = specials.value_or(std::vector<std::string>{});
            specials->push_back(divisor);
        }
        return specials;
    }
    // With roles set, the required feature decides the pin: MOSI gives PB3, MISO gives PB4 and
    // SCLK gives PB5, whatever is forbidden. Other requests, such as the one for the plain receive
    // pin, still reach the base class.
    [[nodiscard]] TNewList GetRelatedDevices(std::string_view device,
                                             const TDeviceFeatureSet& required,
                                             const TDeviceFeatureSet& forbidden) const override {
        if (device == "USART0" && roles) {
            if (required.Contains(FindFeatureKeyword("MOSI").value_or(-1))) {
                return std::vector<std::string>{"PB3"};
            }
            if (required.Contains(FindFeatureKeyword("MISO").value_or(-1))) {
                return std::vector<std::string>{"PB4"};
            }
            if (required.Contains(FindFeatureKeyword("SCLK").value_or(-1))) {
                return std::vector<std::string>{"PB5"};
            }
        }
        return tCPUUniversal_GDN::GetRelatedDevices(device, required, forbidden);
    }
    // An unset optional leaves the base answer alone, while a set but empty one would take all
    // features away. That difference is why these are not plain sets.
    std::optional<TDeviceFeatureSet> usart;
    std::optional<TDeviceFeatureSet> pd2;
    std::optional<TDeviceFeatureSet> int0;
    std::string divisor;
    // Off at the start, so that one test can see the fallback pins first and the role pins
    // afterwards.
    bool roles = false;
};

class SeriItemTest : public TPrphBeanFixture<TSerialCpu> {
protected:
    SeriItemTest() {
        // The description and the catalogue entry have to be in place before AddEnabled asks for
        // the bean by this name.
        roots.WriteInstalled("Beans/Ser/Ser.bean", SerDescription);
        catalogue.beans.insert("Ser");
        // The chip's only channel stays free for this bean.
        Item(first, "Serial").setText("");
        Item(second, "Serial").setText("");
        bean = AddEnabled("Ser", "Ser");
        // The positions matter because the tests select by index, and the messages quote the text:
        // index 3 is reported as "7 bits", 4 as "8 bits".
        width->Items = {"4 bits", "5 bits", "6 bits", "7 bits", "8 bits", "9 bits"};
        stop->Items = {"1", "1.5", "2"};
        // The last three entries share one text and can be told apart only by index. The width
        // table below shows that they behave differently: 6 is refused on a channel without
        // WAKEUP, 7 is accepted on one with AMASTER.
        parity->Items = {"none",    "odd",     "even",   "odd in software", "even in software",
                         "wake-up", "wake-up", "wake-up"};
        // The items receive plain pointers; the lists stay owned by the unique_ptr members of this
        // fixture.
        Linked<TWordWdthItem>("Width").setTypeSpec(width.get());
        Linked<TStopBitsItem>("Stop").setTypeSpec(stop.get());
        Linked<TPariItem>("Parity").setTypeSpec(parity.get());
        // The channel comes after its settings in the bean, so they are linked to it here.
        Linked<TWordWdthItem>("Width").SetPeriphery(&Async());
        Linked<TStopBitsItem>("Stop").SetPeriphery(&Async());
        Linked<TPariItem>("Parity").SetPeriphery(&Async());
    }
    // A missing symbol and an item of another type both make the cast null, and the failure then
    // prints the symbol.
    template <class T> T& Linked(std::string_view symbol) {
        auto* const item = dynamic_cast<T*>(bean->PropertyList()->FindItemBySymbol(symbol));
        EXPECT_NE(item, nullptr) << symbol;
        return *item;
    }
    TASerItem& Async() { return Linked<TASerItem>("Serial"); }
    TSSerItem& Sync() { return Linked<TSSerItem>("Sync"); }
    THandShakItem& Cts() { return Linked<THandShakItem>("Cts"); }
    // The item's message after a check of its own value.
    static std::string Checked(TPrphItem& item) {
        // Text and flag are both cleared so that nothing left by an earlier check or by a setter
        // can pass for the result of this one. The text counts only when the flag is set again by
        // checkValue.
        item.setErrorText("");
        item.SetCheckError(false);
        item.checkValue(item.getText());
        return item.HasCheckError() ? item.errorText() : std::string();
    }
    void Define(TInspItem& item) {
        TMacroProcessor& mp = *env.Status().MacroProcessor;
        // Symbols of an earlier call must go, or a test could not show that an item leaves one
        // undefined. The last handshake test defines CtsEdge as "low" and later expects it to be
        // absent.
        mp.ResetAll();
        mp.SetAllowGlobalDefines(true);
        item.makeDefines();
    }
    [[nodiscard]] std::string Symbol(std::string_view name) const {
        // The marker keeps an undefined symbol apart from one defined with an empty value.
        return env.Status().MacroProcessor->SymbolValue(name).value_or("<none>");
    }

    // Not owned here. The tests assert it is set before they use any item.
    TBean* bean = nullptr;
    std::unique_ptr<TEnumSpec> width = std::make_unique<TEnumSpec>();
    std::unique_ptr<TEnumSpec> stop = std::make_unique<TEnumSpec>();
    std::unique_ptr<TEnumSpec> parity = std::make_unique<TEnumSpec>();
};

TEST_F(SeriItemTest, TakesTheChannelWithItsPinsDivisorAndSymbols) {
    ASSERT_NE(bean, nullptr);
    TASerItem& channel = Async();
    EXPECT_EQ(channel.getItems().values, (std::vector<std::string>{"USART0"}));
    channel.setText("USART0");
    EXPECT_TRUE(channel.GetAllocated());
    EXPECT_EQ(channel.getInputPins("USART0"), (std::vector<std::string>{"PD0"}));
    EXPECT_EQ(channel.getOutputPins("USART0"), (std::vector<std::string>{"PD1"}));
    // A pin name is not a channel, so the query gives an empty list instead of failing.
    EXPECT_TRUE(channel.getInputPins("PD0").empty());
    // These are the values used when the chip has no divisor entry: 16 for the asynchronous item
    // and 1 for the synchronous one.
    EXPECT_EQ(channel.getDivisorValue(), 16);
    EXPECT_EQ(Sync().getDivisorValue(), 1);
    EXPECT_EQ(channel.ParityItem(), &Linked<TPariItem>("Parity"));
    EXPECT_EQ(channel.WordWidthItem(), &Linked<TWordWdthItem>("Width"));

    Define(channel);
    // Both spellings are defined with the same value. The prefix is the item's own symbol, Serial.
    EXPECT_EQ(Symbol("SerialChanel"), "USART0");
    EXPECT_EQ(Symbol("SerialChannel"), "USART0");
    // USART0 has one data register for both directions, so the input and output symbols name the
    // same one.
    EXPECT_EQ(Symbol("SerialBufferInReg"), "UDR0");
    EXPECT_EQ(Symbol("SerialBufferOutReg"), "UDR0");
    EXPECT_EQ(Symbol("SerialControlReg"), "UCSR0B");
    EXPECT_EQ(Symbol("SerialModeReg"), "UCSR0C");
    EXPECT_EQ(Symbol("SerialBaudReg"), "UBRR0");
    // The channel has no fraction and no special register.
    EXPECT_EQ(Symbol("SerialFracReg"), "<none>");
    EXPECT_EQ(Symbol("SerialSpecReg"), "<none>");
}

TEST_F(SeriItemTest, DivisorEntries) {
    ASSERT_NE(bean, nullptr);
    struct TRow {
        const char* name;
        std::string entry;
        int async;
        int sync;
    };
    // An entry changes only the mode it names. With the asynchronous entry at 8 the results are 8
    // and 1; with the synchronous entry at 2 they are 16 and 2.
    const std::vector<TRow> rows = {
        {"asynchronous_zero_counts_as_one", "SerialAsynchronousModeDivisor(Divisor)=0", 1, 1},
        {"asynchronous_eight", "SerialAsynchronousModeDivisor(Divisor)=8", 8, 1},
        {"synchronous_zero_counts_as_one", "SerialSynchronousModeDivisor(Divisor)=0", 16, 1},
        {"synchronous_two", "SerialSynchronousModeDivisor(Divisor)=2", 16, 2},
    };
    Async().setText("USART0");
    Sync().setText("USART0");
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The divisor is read from the chip on each query, so the channels need not be selected
        // again for a new row.
        davez->divisor = row.entry;
        EXPECT_EQ(Async().getDivisorValue(), row.async);
        EXPECT_EQ(Sync().getDivisorValue(), row.sync);
    }
    Async().setText("");
    EXPECT_EQ(Async().getDivisorValue(), 16);
}

TEST_F(SeriItemTest, EditablePinsMustBeTheChannels) {
    ASSERT_NE(bean, nullptr);
    TASerItem& channel = Async();
    channel.setText("USART0");
    auto& rxd = Linked<TPortItem>("RxD");
    auto& txd = Linked<TPortItem>("TxD");
    rxd.setText("PD0");
    txd.setText("PD1");
    EXPECT_EQ(Checked(channel), "");

    // The pins are crossed over, so both directions fail in a single check. The two messages are
    // joined by a comma, the receiving pin first.
    rxd.setText("PD1");
    txd.setText("PD0");
    EXPECT_EQ(Checked(channel), "Serial channel cannot receive from pin \"PD1\", "
                                "Serial channel cannot transmit into pin \"PD0\"");

    // Pins the user cannot change are not judged by the channel.
    rxd.setReadOnly(true);
    txd.setReadOnly(true);
    EXPECT_EQ(Checked(channel), "");
}

TEST_F(SeriItemTest, WordWidthStopBitsAndParityAgainstTheChannel) {
    ASSERT_NE(bean, nullptr);
    // The three numbers are positions in the fixture's lists. For example 4, 0, 1 means 8 bits, 1
    // stop bit and odd parity.
    struct TRow {
        const char* name;
        const char* features;
        int width;
        int stop;
        int parity;
        const char* message;
    };
    // Parity in software takes one more data bit: 8 bits with index 4 passes when BITS9 is present
    // and fails without it. Hardware parity needs the feature for its own width, so PARITY7 does
    // not help 8 bits. Index 7 with 9 bits passes without BITS9 because AMASTER is there, while
    // index 6 fails despite BITS9 because WAKEUP is not.
    const std::vector<TRow> rows = {
        {"sample_channel_8n1", "SERIAL ASYNCHRO VIS BITS8 STOP1 PARITY8", 4, 0, 0, ""},
        {"software_parity_on_the_next_width", "SERIAL ASYNCHRO VIS BITS8 BITS9 STOP1", 4, 0, 4, ""},
        {"software_parity_without_BITS9", "SERIAL ASYNCHRO VIS BITS8 STOP1", 4, 0, 4,
         "The serial channel does not support 8 bits word width with parity"},
        {"hardware_parity_missing", "SERIAL ASYNCHRO VIS BITS8 STOP1 PARITY7", 4, 0, 1,
         "The serial channel does not support 8 bits word width with parity"},
        {"width_missing", "SERIAL ASYNCHRO VIS BITS8 STOP1", 3, 0, 0,
         "The serial channel does not support 7 bits word width"},
        {"address_mark_without_BITS9", "SERIAL ASYNCHRO VIS BITS8 STOP1 AMASTER", 5, 0, 7, ""},
        {"STOP2_missing", "SERIAL ASYNCHRO VIS BITS8 STOP1", 4, 2, 0,
         "The serial channel does not support 2 stop bit"},
        {"wake_up_without_WAKEUP", "SERIAL ASYNCHRO VIS BITS9 STOP1", 5, 0, 6,
         "The serial channel does not support wake-up parity"},
    };
    TASerItem& channel = Async();
    channel.setText("USART0");
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The features are replaced before the indexes change, and Checked clears whatever the
        // setters reported, so a row depends only on its own values.
        davez->usart = Features(row.features);
        Linked<TWordWdthItem>("Width").setIndex(row.width);
        Linked<TStopBitsItem>("Stop").setIndex(row.stop);
        Linked<TPariItem>("Parity").setIndex(row.parity);
        EXPECT_EQ(Checked(channel), row.message);
    }
}

TEST_F(SeriItemTest, SettingsFindTheirPartnersThroughTheChannel) {
    ASSERT_NE(bean, nullptr);
    Async().setText("USART0");
    auto& widthItem = Linked<TWordWdthItem>("Width");
    auto& parityItem = Linked<TPariItem>("Parity");
    parityItem.setIndex(5);
    widthItem.setIndex(4);
    // Wake-up parity is already chosen when the 8-bit width is rechecked, so the conflict is
    // visible and is reported on the width item. The width reaches the parity item through the
    // channel given to it by SetPeriphery.
    widthItem.recheck();
    EXPECT_EQ(widthItem.Periphery(), &Async());
    EXPECT_EQ(widthItem.Partner(), &parityItem);
    EXPECT_EQ(widthItem.errorText(),
              "Wake-up function is supported only with 9-bit communications");
    parityItem.recheck();
    EXPECT_EQ(parityItem.Partner(), &widthItem);
}

TEST_F(SeriItemTest, UnknownNamesAndSettingsOfAReadOnlyChannelJudgedAsCandidates) {
    ASSERT_NE(bean, nullptr);
    TASerItem& channel = Async();
    channel.setDefinedReadOnly(true);
    // Same steps as Checked, but with the candidate flag raised around the check. The flag has to
    // be lowered again, since the last check of this test expects the read-only channel to be
    // passed over.
    const auto candidate = [&](std::string_view value) {
        channel.setErrorText("");
        channel.SetCheckError(false);
        channel.setPrphFlag(TPrphFlag::CheckingCandidate, true);
        channel.checkValue(value);
        channel.setPrphFlag(TPrphFlag::CheckingCandidate, false);
        return channel.HasCheckError() ? channel.errorText() : std::string();
    };
    EXPECT_EQ(candidate("NOSUCH"), "Unknown serial channel name: \"NOSUCH\"");
    // A channel not of the kind has its settings judged all the same.
    davez->usart = Features("SERIAL VIS BITS8 STOP1");
    Linked<TWordWdthItem>("Width").setIndex(4);
    Linked<TStopBitsItem>("Stop").setIndex(0);
    Linked<TPariItem>("Parity").setIndex(0);
    // For a candidate the setting's message follows a prefix naming the channel; an ordinary check
    // gives the bare message.
    EXPECT_EQ(candidate("USART0"), "Error in serial channel setting: \"USART0\", "
                                   "The serial channel does not support none parity");
    // Not as a candidate, a read-only channel is not judged.
    EXPECT_EQ(Checked(channel), "");
    channel.setDefinedReadOnly(false);
}

TEST_F(SeriItemTest, SynchronousPinsFollowTheRole) {
    ASSERT_NE(bean, nullptr);
    TSSerItem& sync = Sync();
    EXPECT_TRUE(sync.Slave());
    EXPECT_FALSE(sync.AsynchronousClocked());
    // Without MOSI and MISO pins the channel's RxD and TxD pins serve.
    EXPECT_EQ(sync.getInputPins("USART0"), (std::vector<std::string>{"PD0"}));
    EXPECT_EQ(sync.getOutputPins("USART0"), (std::vector<std::string>{"PD1"}));
    davez->roles = true;
    // A slave receives on the MOSI pin and sends on the MISO pin, hence PB3 in and PB4 out.
    EXPECT_EQ(sync.getInputPins("USART0"), (std::vector<std::string>{"PB3"}));
    EXPECT_EQ(sync.getOutputPins("USART0"), (std::vector<std::string>{"PB4"}));
    // As master the directions swap: input comes from MISO on PB4 and output goes to MOSI on PB3.
    sync.SetSlave(false);
    EXPECT_EQ(sync.getInputPins("USART0"), (std::vector<std::string>{"PB4"}));
    EXPECT_EQ(sync.getOutputPins("USART0"), (std::vector<std::string>{"PB3"}));
    EXPECT_EQ(sync.GetClockPins("USART0"), (std::vector<std::string>{"PB5"}));
}

TEST_F(SeriItemTest, SynchronousDefinitionKeysAndClockedKind) {
    ASSERT_NE(bean, nullptr);
    TSSerItem& sync = Sync();
    EXPECT_EQ(sync.MSBFirst(), &Linked<TBoolItem>("Msb"));
    sync.SetAsynchronousClocked(true);
    EXPECT_TRUE(sync.AsynchronousClocked());
    // The clocked setting shows up as a required feature, which narrows the channels that fit the
    // item.
    EXPECT_TRUE(sync.RequiredFeatures().Contains(FindFeatureKeyword("CLOCKED_A").value_or(-1)));
    TLines lines;
    sync.saveItem(lines);
    sync.saveLinks(lines);
    // Gives the position of a line, or the number of lines when it is missing.
    const auto at = [&](std::string_view line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    EXPECT_LT(at("Slave=Yes"), at("AsynchroClocked=Yes"));
    EXPECT_LT(at("AsynchroClocked=Yes"), at("MSBfirstLink=Msb"));
    // A missing last line would be placed at the end and still satisfy the comparison above, so
    // its presence is tested separately.
    EXPECT_NE(at("MSBfirstLink=Msb"), static_cast<std::ptrdiff_t>(lines.size()));
    sync.SetAsynchronousClocked(false);
    EXPECT_FALSE(sync.AsynchronousClocked());
}

TEST_F(SeriItemTest, BitOrderIsJudgedAndTurnedRoundByTheAutomaticChoice) {
    ASSERT_NE(bean, nullptr);
    TSSerItem& sync = Sync();
    auto& msb = Linked<TBoolItem>("Msb");
    // The sample's channel as a candidate: it sends its least significant bit first.
    sync.RequiredFeatures() = Features("SERIAL VIS");
    // The candidates have to be dropped after the required features are changed through the
    // reference, or the choice could still rest on the old set.
    sync.DropCandidates();
    msb.setValue(true);
    sync.setText("USART0");
    EXPECT_EQ(Checked(sync), "The serial channel does not support MSB bit as the first");
    // The same message is put on the linked Boolean item, so the user sees it at the setting that
    // causes it as well.
    EXPECT_EQ(msb.errorText(), "The serial channel does not support MSB bit as the first");

    (void)sync.autoSelectValue(nullptr, false);
    EXPECT_FALSE(msb.getValue());
    EXPECT_EQ(Checked(sync), "");
    // The order a candidate supports stays.
    (void)sync.autoSelectValue(nullptr, false);
    EXPECT_FALSE(msb.getValue());
}

TEST_F(SeriItemTest, HandshakePinFollowsTheChannelOnlyWithHardwareSupport) {
    ASSERT_NE(bean, nullptr);
    THandShakItem& cts = Cts();
    auto& hardware = Linked<TBoolItem>("Hard");
    EXPECT_FALSE(cts.RTS());
    EXPECT_EQ(cts.Channel(), &Async());
    // The link to the channel exists from the description on, but the pin is not connected while
    // the hardware setting is off.
    EXPECT_EQ(cts.ConnectTo(), nullptr);
    hardware.setValue(true);
    // The test passes the change on by hand; the item then works out its connection anew from the
    // hardware setting.
    cts.itemChanged(&hardware);
    EXPECT_EQ(cts.ConnectTo(), &Async());
    hardware.setValue(false);
    cts.itemChanged(&hardware);
    EXPECT_EQ(cts.ConnectTo(), nullptr);
}

TEST_F(SeriItemTest, HandshakeInterruptEdgeAndHardwareFeature) {
    ASSERT_NE(bean, nullptr);
    THandShakItem& cts = Cts();
    Async().setText("USART0");
    cts.setText("PD2");
    // The sample's INT0 falls: the software handshake waits for the falling edge.
    EXPECT_EQ(Checked(cts), "");
    Define(cts);
    EXPECT_EQ(Symbol("CtsHardware"), "no");
    EXPECT_EQ(Symbol("CtsEdge"), "falling");

    // INT0 now offers only the rising edge. The check reports this, yet the definitions still get
    // a value, "low" in place of "falling".
    davez->int0 = Features("INTERRUPT RISE");
    EXPECT_EQ(Checked(cts), THandShakItem::NoFallingInterrupt);
    Define(cts);
    EXPECT_EQ(Symbol("CtsEdge"), "low");

    // Hardware handshake on a pin without the CTS feature.
    auto& hardware = Linked<TBoolItem>("Hard");
    hardware.setValue(true);
    cts.itemChanged(&hardware);
    // Searches within the message, as other complaints may stand beside this one.
    EXPECT_NE(Checked(cts).find(THandShakItem::NoHardwareHandshake), std::string::npos);

    TDeviceFeatureSet pin;
    // Read before pd2 is set, so the set starts with the chip's own features for the pin and CTS
    // is added to them.
    davez->GetDeviceFeatures("PD2", pin);
    pin.Include(FindFeatureKeyword("CTS").value_or(-1));
    davez->pd2 = pin;
    EXPECT_TRUE(cts.HasHandshakeFeature(pin));
    // An RTS line has its own pin feature, which has no keyword.
    cts.SetRTS(true);
    // The direction decides which feature counts: CTS on the pin is no use to an RTS line.
    EXPECT_FALSE(cts.HasHandshakeFeature(pin));
    pin.Include(154);
    EXPECT_TRUE(cts.HasHandshakeFeature(pin));
    // Back to CTS, which the overridden PD2 supports, before the symbols are defined. With
    // hardware handshake no interrupt edge is involved, so CtsEdge stays undefined.
    cts.SetRTS(false);
    Define(cts);
    EXPECT_EQ(Symbol("CtsHardware"), "yes");
    EXPECT_EQ(Symbol("CtsEdge"), "<none>");
}

} // namespace
} // namespace ds::test
