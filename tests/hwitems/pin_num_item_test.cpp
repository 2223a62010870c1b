/*
 * Checks how a pin item turns its selected pin into an index and judges that index against a
 * requested number. For a plain pin the index is the device number; for an A/D type it is the
 * place among the connected converter's channels. Some tests then swap the converter and expect
 * the pin at the index last defined. Order matters there: makeDefines records the index and
 * itemChanged uses it later. The converters are locals linked into an item that the bean keeps, so
 * the tests unlink them before they end.
 */
#include "hwitems/a_d_item.h"
#include "hwitems/hw_item_services.h"
#include "hwitems/hw_pin_rules.h"
#include "hwitems/i_pin_link_items.h"
#include "hwitems/pin_num_item.h"
#include "hwitems/prph_bean_fixture.h"
#include "template/macro_processor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds::test {
namespace {

// A converter whose channels the test chooses.
class TFakeConverter final : public TPrphItem, public IADConverterPinItem {
public:
    explicit TFakeConverter(TInspList* owner) : TPrphItem(owner) {}
    // False tells the caller that there are no channels at all; both flags are ignored, so a test
    // gets exactly the list it set.
    [[nodiscard]] bool GetChannels(bool, bool, std::vector<std::string>& list) const override {
        list = channels;
        return !channels.empty();
    }
    std::vector<std::string> channels;
};

class PinNumItemTest : public TPrphBeanFixture<tCPUUniversal_GDN> {
protected:
    PinNumItemTest() {
        // The rules go in before the bean is made, so they are in place while its items are built;
        // the destructor takes them out again.
        SetPinRules(&HwPinRules());
        bean = AddEnabled("PinNum", "Num");
    }
    ~PinNumItemTest() override { SetPinRules(nullptr); }
    // The lookup goes by symbol on each call, so a test that renames the item must hold a
    // reference from before.
    TPinNumItem& Pin() {
        auto* const item =
            dynamic_cast<TPinNumItem*>(bean->PropertyList()->FindItemBySymbol("Pin"));
        EXPECT_NE(item, nullptr);
        return *item;
    }

    // Null when the bean could not be added. An ASSERT cannot stand in a constructor, so each test
    // asserts this before calling Pin().
    TBean* bean = nullptr;
};

TEST_F(PinNumItemTest, APlainPinHasTheRequestedDeviceNumber) {
    ASSERT_NE(bean, nullptr);
    Pin().setText("PD3");
    Pin().checkIt_Ex();
    EXPECT_FALSE(Pin().hasError()) << Pin().errorText();
    EXPECT_EQ(Pin().GetPinIndex(), 1);
    // The new number is judged at once: index 1 against 2 gives the error without another
    // checkIt_Ex.
    Pin().SetPinNumber(2);
    EXPECT_EQ(Pin().errorText(), "Pin number differs from requested value: 2");
    Pin().SetSettingError("Clock conflict");
    Pin().checkIt_Ex();
    EXPECT_EQ(Pin().errorText(), "Clock conflict, Pin number differs from requested value: 2");
    Pin().SetSettingError("");
    Pin().SetPinNumber(1);
    EXPECT_FALSE(Pin().hasError()) << Pin().errorText();

    TLines saved;
    // The number is the last line of the definition; the range test relies on that when it
    // overwrites back().
    Pin().saveItem(saved);
    EXPECT_EQ(saved.back(), "PinNumber=1");
    // -1 checks nothing.
    Pin().SetPinNumber(-1);
    Pin().setText("PB0");
    Pin().checkIt_Ex();
    EXPECT_FALSE(Pin().hasError()) << Pin().errorText();
}

TEST_F(PinNumItemTest, ARequestedNumberOutsideSixteenBitsIsARangeError) {
    ASSERT_NE(bean, nullptr);
    TLines definition;
    Pin().saveItem(definition);
    // 40000 lies above 32767, the largest signed sixteen-bit value. After the throw the item still
    // holds -1, no request.
    definition.back() = "PinNumber=40000";
    int cursor = 0;
    EXPECT_THROW(Pin().loadItem(definition, cursor), std::runtime_error);
    EXPECT_EQ(Pin().PinNumber(), -1);
}

TEST_F(PinNumItemTest, AnADPinIsCountedAmongItsConverterChannels) {
    ASSERT_NE(bean, nullptr);
    // The chip's converter: PC0 to PC5 are its first channels.
    TA_D_Item converter(bean->PropertyList());
    converter.setText("ADC");
    Pin().SetConnectTo(&converter);
    Pin().SetPortType(TPortType::pt_AD_PIN);
    Pin().setText("PC1");
    // PC1 is the second channel and the count starts at 0, so a request of 1 fits and 0, the place
    // of PC0, does not.
    EXPECT_EQ(Pin().GetPinIndex(), 1);
    Pin().SetPinNumber(1);
    EXPECT_FALSE(Pin().hasError()) << Pin().errorText();
    Pin().SetPinNumber(0);
    EXPECT_EQ(Pin().errorText(),
              "Number of selected A/D pin/channel differs from requested value: 0");
    Pin().SetConnectTo(nullptr);
}

TEST_F(PinNumItemTest, AnADChannelKeepsItsIndexOnANewConverter) {
    ASSERT_NE(bean, nullptr);
    TFakeConverter oldConverter(bean->PropertyList());
    oldConverter.setText("ADC");
    oldConverter.channels = {"PC0", "PC1", "PC2", "PC3"};
    TFakeConverter newConverter(bean->PropertyList());
    newConverter.setText("ADC");
    // Index 3 means PC3 on the old converter and PC1 on this one; PC3 itself is absent here.
    newConverter.channels = {"PC4", "PC5", "PB0", "PC1"};
    Pin().SetPortType(TPortType::pt_AD_Channel);
    Pin().SetConnectTo(&oldConverter);
    Pin().setText("PC3");
    // The index counts only from the first symbol definition on.
    Pin().SetAutoSet(TAutoSet::as_AUTOSET);
    EXPECT_EQ(Pin().LastPinIndex(), -1);
    TMacroProcessor& mp = *env.Status().MacroProcessor;
    mp.SetAllowGlobalDefines(true);
    Pin().makeDefines();
    EXPECT_EQ(mp.SymbolValue("PinPinNum"), "3");
    EXPECT_EQ(Pin().LastPinIndex(), 3);

    Pin().setText("PC3");
    Pin().SetConnectTo(&newConverter);
    Pin().SetAutoSet(TAutoSet::as_ONE_OK);
    Pin().itemChanged(&newConverter);
    EXPECT_EQ(Pin().getText(), "PC1");
    Pin().SetConnectTo(&oldConverter);
    // Other kinds keep the value.
    Pin().setText("PC3");
    Pin().SetConnectTo(&newConverter);
    Pin().SetAutoSet(TAutoSet::as_NEVER);
    Pin().itemChanged(&newConverter);
    EXPECT_EQ(Pin().getText(), "PC3");

    // A value the converter does not know has no index, defined as -1, and keeps the last one.
    // Symbols are defined once: the second definition takes another name.
    TPinNumItem& pin = Pin();
    pin.setSymbol("Other");
    pin.makeDefines();
    EXPECT_EQ(mp.SymbolValue("OtherPinNum"), "-1");
    EXPECT_EQ(pin.LastPinIndex(), 3);
    pin.SetConnectTo(nullptr);
}

// Moving the bean to another pin: the item lets go of pin and index, fits a pin but no port,
// and then requests the new pin's index, or its old index again without a pin.
TEST_F(PinNumItemTest, AMovedPinRequestsTheNewPinsIndex) {
    ASSERT_NE(bean, nullptr);
    TCpu* const cpu = GetItemCpu(Pin());
    ASSERT_NE(cpu, nullptr);
    EXPECT_TRUE(Pin().FitsFeatures(cpu->GetDeviceFeatures("PD2")));
    EXPECT_FALSE(Pin().FitsFeatures(cpu->GetDeviceFeatures("PORTB")));

    Pin().setText("PD3");
    Pin().SetPinNumber(1);
    // The release hands back the requested 1 and leaves -1, so the old request is not held against
    // the next pin.
    const int old = Pin().ReleaseForMove();
    EXPECT_EQ(old, 1);
    EXPECT_EQ(Pin().PinNumber(), -1);
    Pin().setText("PD2");
    Pin().EndMove(old);
    EXPECT_EQ(Pin().PinNumber(), Pin().GetPinIndex());
    EXPECT_GE(Pin().PinNumber(), 0);
    EXPECT_NE(Pin().PinNumber(), 1);

    Pin().SetPinNumber(3);
    const int kept = Pin().ReleaseForMove();
    Pin().setText("");
    Pin().EndMove(kept);
    EXPECT_EQ(Pin().PinNumber(), 3);
}

// A converter without a device does not judge its pins' interconnection, so the index check
// meets pins it does not list.
TEST_F(PinNumItemTest, AnADPinTheConverterDoesNotListIsUnsupported) {
    ASSERT_NE(bean, nullptr);
    TFakeConverter converter(bean->PropertyList());
    converter.channels = {"PC0"};
    Pin().SetConnectTo(&converter);
    Pin().SetPortType(TPortType::pt_AD_PIN);
    Pin().setText("PC1");
    Pin().SetPinNumber(0);
    EXPECT_EQ(Pin().errorText(), "Unsupported A/D pin/channel: PC1");
    // A converter in error is reported in place of the unsupported channel.
    converter.setErrorFlag(true);
    Pin().checkIt_Ex();
    EXPECT_EQ(Pin().errorText(), "Error in settings of A/D convertor");
    Pin().SetConnectTo(nullptr);
}

TEST_F(PinNumItemTest, AFullAutoSetTakesTheChannelOfTheSameIndex) {
    ASSERT_NE(bean, nullptr);
    TFakeConverter oldConverter(bean->PropertyList());
    oldConverter.channels = {"PC0", "PC1", "PC2", "PC3"};
    TFakeConverter newConverter(bean->PropertyList());
    newConverter.channels = {"PC4", "PC5", "PB0", "PC1"};
    TFakeConverter shortConverter(bean->PropertyList());
    shortConverter.channels = {"PC4", "PC5"};
    Pin().SetPortType(TPortType::pt_AD_Channel);
    Pin().SetAutoSet(TAutoSet::as_AUTOSET);
    Pin().SetConnectTo(&oldConverter);
    Pin().setText("PC3");
    env.Status().MacroProcessor->SetAllowGlobalDefines(true);
    // Records index 3, which the rows below reuse; before this call the last index would be -1.
    Pin().makeDefines();
    ASSERT_EQ(Pin().LastPinIndex(), 3);
    struct Row {
        const char* name;
        TFakeConverter* converter;
        bool readOnly;
        const char* expected;
    };
    // Index 3 is PC1 in the new list but lies past the end of the two-entry list, where the value
    // stays, as it does for a read-only item.
    for (const Row& row :
         {Row{"full", &newConverter, false, "PC1"}, Row{"read_only", &newConverter, true, "PC3"},
          Row{"too_few_channels", &shortConverter, false, "PC3"}}) {
        SCOPED_TRACE(row.name);
        // Each row starts again from PC3 on the old converter, because the row before may have
        // changed the value.
        Pin().SetConnectTo(&oldConverter);
        Pin().setText("PC3");
        Pin().setReadOnly(row.readOnly);
        Pin().SetConnectTo(row.converter);
        Pin().itemChanged(row.converter);
        EXPECT_EQ(Pin().getText(), row.expected);
    }
    Pin().setReadOnly(false);
    Pin().SetConnectTo(nullptr);
}

} // namespace
} // namespace ds::test
