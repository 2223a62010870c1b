/*
 * Checks how setting items such as stop bits, parity, drain, edge and pull resistor judge their
 * selected value against the features of the device their linked peripheral item names. A test
 * names the device, sets an index and rechecks the setting, then reads the error flag, the message
 * and the resolved text; listing the drop-down values judges them too, but must leave that result
 * alone. Where the sample chip cannot show a case, a derived CPU bean changes the features or the
 * answers, or a scripted model takes the chip's place. Pin rules are installed globally, so
 * whoever sets them resets them to null.
 */
#include "hwitems/prph_ctrl.h"

#include "hwitems/hw_pin_rules.h"
#include "hwitems/hw_setting_texts.h"
#include "hwitems/port_item.h"
#include "hwitems/prph_bean_fixture.h"

#include "cpu/scripted_cpu_model.h"

#include "items/type_spec.h"
#include "template/macro_processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ds::test {
namespace {

// The position of a string is the index the tests select and the one Failing returns. The caller
// must keep the returned spec alive while an item uses it, because setTypeSpec is given a bare
// pointer.
std::unique_ptr<TEnumSpec> Spec(std::vector<std::string> items) {
    auto spec = std::make_unique<TEnumSpec>();
    spec->Items = std::move(items);
    return spec;
}

// One Ctrl bean with a value list on each of its seven setting items. The base fixture has already
// built the project and target CPU when this constructor runs, which AddCtrl needs.
class PrphCtrlTest : public TPrphBeanFixture<tCPUUniversal_GDN> {
protected:
    PrphCtrlTest() {
        // The pin rules are set outside the fixture object and would outlive it, so the destructor
        // takes them back.
        SetPinRules(&HwPinRules());
        bean = AddCtrl();
        // Indexes count from 0: stop index 1 is "1.5", width index 4 is "8 bits", resolution index
        // 3 is "12".
        stop = Spec({"1", "1.5", "2"});
        width = Spec({"4 bits", "5 bits", "6 bits", "7 bits", "8 bits", "9 bits"});
        parity = Spec(
            {"none", "odd", "even", "odd sw", "even sw", "wake-up", "wake-up hw", "wake-up addr"});
        resolution = Spec({"automatic", "8", "10", "12", "14", "16"});
        direction = Spec({"input", "output", "input/output"});
        drain = Spec({"off", "on", "on with pull-up"});
        edge = Spec({"auto", "rising", "falling", "both", "high", "low"});
        Ctrl("Drain").setTypeSpec(drain.get());
        Ctrl("Edge").setTypeSpec(edge.get());
        Ctrl("Stop").setTypeSpec(stop.get());
        Ctrl("Width").setTypeSpec(width.get());
        Ctrl("Parity").setTypeSpec(parity.get());
        Ctrl("Resolution").setTypeSpec(resolution.get());
        Ctrl("Dir").setTypeSpec(direction.get());
    }
    ~PrphCtrlTest() override { SetPinRules(nullptr); }
    TPrphCtrl& Ctrl(std::string_view symbol) {
        auto* const item = dynamic_cast<TPrphCtrl*>(bean->PropertyList()->FindItemBySymbol(symbol));
        EXPECT_NE(item, nullptr) << symbol;
        return *item;
    }
    // Rechecks just the item it sets. A test with two items that judge each other has to select or
    // notify the other one as well to see its new verdict.
    void Select(std::string_view symbol, int index) {
        Ctrl(symbol).setIndex(index);
        Ctrl(symbol).recheck();
    }
    // The index of every value marked failing in the drop-down list.
    std::vector<int> Failing(std::string_view symbol) {
        // Icon 1 marks a value the device does not support. An unjudged list has no icons, so it
        // gives the same empty result as a list in which all values pass.
        const TPopupValues list = Ctrl(symbol).getItems();
        std::vector<int> failing;
        for (std::size_t i = 0; i < list.icons.size(); ++i) {
            if (list.icons[i] == 1) {
                failing.push_back(static_cast<int>(i));
            }
        }
        return failing;
    }

    // The project owns the bean; this pointer is just for lookups.
    TBean* bean = nullptr;
    std::unique_ptr<TEnumSpec> stop, width, parity, resolution, direction, drain, edge;
};

// Dir carries both PrphLink and InitDirLink to the same pin in the bean description, yet its saved
// links must hold the first alone.
TEST_F(PrphCtrlTest, LinksFollowTheirPeripheralAndSurviveSaving) {
    EXPECT_EQ(Ctrl("Stop").Periphery(), &Item(bean, "Serial"));
    EXPECT_EQ(Ctrl("Dir").Periphery(), &Item(bean, "Pin"));
    TLines lines;
    Ctrl("Dir").saveLinks(lines);
    std::string joined;
    for (const auto& line : lines) {
        joined += std::string(line) + "\n";
    }
    EXPECT_NE(joined.find("PrphLink=Pin"), std::string::npos);
    EXPECT_EQ(joined.find("InitDirLink"), std::string::npos);
}

TEST_F(PrphCtrlTest, StopBitsMarkWhatTheChannelLacksAndKeepTheSelection) {
    Item(bean, "Serial").setText("USART0");
    Select("Stop", 2);
    EXPECT_FALSE(Ctrl("Stop").hasError());
    // USART0 takes 1 and 2 stop bits, so index 1, "1.5", is the single marked entry, whatever is
    // selected at the time.
    EXPECT_EQ(Failing("Stop"), std::vector<int>{1});
    // The listing leaves index, error flag and message as they were.
    EXPECT_EQ(Ctrl("Stop").index(), 2);
    EXPECT_FALSE(Ctrl("Stop").hasError());
    // An accepted value leaves its own text in errorText, so a non-empty text is no sign of an
    // error; hasError tells the two apart.
    EXPECT_EQ(Ctrl("Stop").errorText(), "2");

    Select("Stop", 1);
    EXPECT_TRUE(Ctrl("Stop").hasError());
    const std::string message = "Serial channel \"USART0\" does not support selected stop bit";
    EXPECT_EQ(Ctrl("Stop").errorText(), message);
    EXPECT_EQ(Failing("Stop"), std::vector<int>{1});
    EXPECT_EQ(Ctrl("Stop").index(), 1);
    EXPECT_TRUE(Ctrl("Stop").hasError());
    EXPECT_EQ(Ctrl("Stop").errorText(), message);

    // Index -1 means that nothing is selected. It gets a message of its own, while the list still
    // marks what the channel lacks.
    Ctrl("Stop").setCanDelete(true);
    Select("Stop", -1);
    EXPECT_EQ(Ctrl("Stop").errorText(), "Unassigned stop bit");
    EXPECT_EQ(Failing("Stop"), std::vector<int>{1});
    EXPECT_EQ(Ctrl("Stop").index(), -1);
}

TEST_F(PrphCtrlTest, WithoutAChannelEveryValuePassesUnjudged) {
    Select("Stop", 1);
    EXPECT_FALSE(Ctrl("Stop").hasError());
    EXPECT_EQ(Ctrl("Stop").errorText(), "1.5");
    Item(bean, "Serial").setText("NoSuchDevice");
    // The icons are read directly because Failing could not tell an unjudged list from one where
    // every value passes.
    EXPECT_TRUE(Ctrl("Stop").getItems().icons.empty());
}

// A channel name the CPU does not know leaves the drop-down lists unjudged, but the selected
// setting is one the channel cannot be said to support.
TEST_F(PrphCtrlTest, AnUnknownChannelSupportsNoSerialSetting) {
    Item(bean, "Serial").setText("NoSuchDevice");
    const std::string channel = "Serial channel \"NoSuchDevice\" does not support selected ";
    struct Row {
        const char* symbol;
        int index;
        std::string error;
    };
    // Even settings the sample's real channel accepts, such as 8 bits (index 4) or no parity
    // (index 0), are refused once the channel name is unknown.
    const std::vector<Row> rows = {
        {"Stop", 0, channel + "stop bit"},
        {"Width", 4, channel + "word width"},
        {"Parity", 0, channel + "parity"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.symbol);
        Select(row.symbol, row.index);
        EXPECT_TRUE(Ctrl(row.symbol).hasError());
        EXPECT_EQ(Ctrl(row.symbol).errorText(), row.error);
    }
}

TEST_F(PrphCtrlTest, AutomaticChoiceTakesTheFirstPassingValue) {
    Item(bean, "Serial").setText("USART0");
    Select("Width", -1);
    // The result equals the index chosen: from -1 the search passes over index 0, "4 bits", and
    // stops at 1.
    EXPECT_EQ(Ctrl("Width").autoconnect(0, 1, 0, 0), 1);
    // 4 bits has no feature on the channel; 5 bits is the first that passes.
    EXPECT_EQ(Ctrl("Width").index(), 1);
    EXPECT_FALSE(Ctrl("Width").hasError());
    // The text value is the bare number, not the list's "5 bits".
    EXPECT_EQ(Ctrl("Width").getTextValue(), "5");
}

TEST_F(PrphCtrlTest, ResolutionResolvesAutomaticToTheWidestTheConverterLists) {
    Item(bean, "Converter").setText("ADC");
    Select("Resolution", 0);
    EXPECT_FALSE(Ctrl("Resolution").hasError());
    EXPECT_EQ(Ctrl("Resolution").DefinedValue(), "10");
    EXPECT_EQ(Ctrl("Resolution").getTextValue(), "10");
    EXPECT_EQ(Ctrl("Resolution").errorText(), "10 bits");
    // The converter lists 8 and 10 bits, so 12, 14 and 16 at indexes 3 to 5 are marked. Index 0,
    // automatic, is not, since it resolves to 10.
    EXPECT_EQ(Failing("Resolution"), (std::vector<int>{3, 4, 5}));

    Select("Resolution", 3);
    EXPECT_EQ(Ctrl("Resolution").errorText(),
              "Selected resolution is not supported by A/D converter");
    // A refused resolution defines an empty value instead of falling back to one the converter
    // has.
    EXPECT_EQ(Ctrl("Resolution").DefinedValue(), "");
    Select("Resolution", 1);
    EXPECT_EQ(Ctrl("Resolution").getTextValue(), "8");
}

TEST_F(PrphCtrlTest, DirectionNeedsEveryFeatureOfTheSelection) {
    Item(bean, "Pin").setText("PB6");
    // Index 2 is input/output, which needs both direction features of the pin; PB6 has them.
    Select("Dir", 2);
    EXPECT_FALSE(Ctrl("Dir").hasError());
    EXPECT_EQ(Ctrl("Dir").errorText(), "input/output");
    EXPECT_TRUE(Failing("Dir").empty());
    EXPECT_EQ(dynamic_cast<IDirectionSettingItem&>(Ctrl("Dir")).GetDirectionIndex(), 2);
    // A channel is no pin: neither direction is there.
    Item(bean, "Pin").setText("USART0");
    EXPECT_EQ(Failing("Dir"), (std::vector<int>{0, 1, 2}));
    // No recheck is called after the pin's text changed, so the change itself must have led the
    // direction to be judged again.
    EXPECT_EQ(Ctrl("Dir").errorText(), "Port does not support selected direction");
}

TEST(WidthSupportsParity, MatrixOfWidthsAndParities) {
    // The first argument is the width index (0 is 4 bits, 5 is 9 bits) and the second the parity
    // index: 0 none, 1 and 2 hardware odd and even, 3 and 4 the same in software. The first set
    // has hardware parity for 5 and 8 bits alone.
    const TDeviceFeatureSet with = Features("ASYNCHRO BITS5 BITS6 BITS7 BITS8 PARITY5 PARITY8");
    const TDeviceFeatureSet without = Features("ASYNCHRO BITS5 BITS6 BITS7 BITS8");
    // Hardware parity needs the width's parity feature.
    EXPECT_TRUE(WidthSupportsParity(1, 1, with));
    // Width 2 is 6 bits: the set has BITS6 but no PARITY6, so hardware even parity fails.
    EXPECT_FALSE(WidthSupportsParity(2, 2, with));
    EXPECT_FALSE(WidthSupportsParity(1, 1, without));
    // Software parity takes the width and the next wider one instead.
    EXPECT_TRUE(WidthSupportsParity(1, 4, without));
    // Software odd on 6 bits passes without PARITY6, because BITS6 and the next wider BITS7 are
    // both there.
    EXPECT_TRUE(WidthSupportsParity(2, 3, with));
    EXPECT_FALSE(WidthSupportsParity(4, 3, without)); // no 9 bits beside 8
    EXPECT_FALSE(WidthSupportsParity(5, 3, with));    // 9 bits has no parity feature
    EXPECT_FALSE(WidthSupportsParity(0, 4, with));    // neither has 4 bits
    // With no parity the width alone decides: 7 bits is in the set, 9 bits is not.
    EXPECT_TRUE(WidthSupportsParity(3, 0, without));
    EXPECT_FALSE(WidthSupportsParity(5, 0, without));
}

TEST_F(PrphCtrlTest, ParityAndWordWidthJudgeEachOther) {
    Item(bean, "Serial").setText("USART0");
    auto& widthItem = dynamic_cast<TWordWdthItem&>(Ctrl("Width"));
    auto& parityItem = dynamic_cast<TPariItem&>(Ctrl("Parity"));
    // The link is needed in both directions, since each item reads the other's selection when it
    // is judged.
    widthItem.SetPartner(&parityItem);
    parityItem.SetPartner(&widthItem);

    // Wake-up on an 8-bit word.
    Select("Parity", 5);
    // Index 4 is 8 bits. The width is rechecked last here, so it is the width item that reports
    // the clash with the wake-up selected before.
    Select("Width", 4);
    EXPECT_EQ(widthItem.errorText(),
              "Wake-up function is supported only with 9-bit communications");
    Select("Width", 5);
    EXPECT_FALSE(widthItem.hasError());
    EXPECT_EQ(widthItem.DefinedValue(), "9");
    // The parity was last selected beside the old width. Selecting the same index again rechecks
    // it against 9 bits.
    Select("Parity", 5);
    EXPECT_EQ(parityItem.getTextValue(), "software wake-up");
    // Index 6 asks for wake-up in hardware, which USART0 lacks; index 5 passed because software
    // can do it on 9 bits.
    Select("Parity", 6);
    EXPECT_EQ(parityItem.errorText(), "Serial channel \"USART0\" does not support selected parity");

    // Hardware parity on 8 bits; software parity reads "even" while the hardware has it.
    Select("Width", 4);
    Select("Parity", 2);
    EXPECT_FALSE(parityItem.hasError());
    EXPECT_EQ(parityItem.getTextValue(), "even");
    Select("Parity", 4);
    EXPECT_EQ(parityItem.getTextValue(), "even");
    // 9 bits has no parity at all.
    Select("Width", 5);
    // Selecting the width rechecked the width item; this notice makes the parity, still at index
    // 4, judge itself against 9 bits.
    parityItem.itemChanged(&widthItem);
    EXPECT_EQ(parityItem.errorText(),
              "Serial channel \"USART0\" does not support selected word width with parity");
    // At 9 bits the four parity kinds fail for want of a parity feature or a tenth bit, and index
    // 6 for want of hardware wake-up. None (0) and the other two wake-up entries (5 and 7) pass.
    EXPECT_EQ(Failing("Parity"), (std::vector<int>{1, 2, 3, 4, 6}));
}

TEST_F(PrphCtrlTest, OpenDrainAndEdgeFollowThePinFeatures) {
    Item(bean, "Pin").setText("PB6");
    Select("Drain", 0);
    EXPECT_FALSE(Ctrl("Drain").hasError());
    // The text value is the symbol for the mode, not the list's "off".
    EXPECT_EQ(Ctrl("Drain").getTextValue(), "ODE_OFF");
    EXPECT_EQ(Failing("Drain"), (std::vector<int>{1, 2}));
    Select("Drain", 1);
    EXPECT_EQ(Ctrl("Drain").errorText(), "Port does not support selected open drain");
    Item(bean, "Pin").setText("NoSuchPin");
    Ctrl("Drain").recheck();
    // Index 1 is still selected, but a pin the CPU does not know gives this message instead of the
    // one about the unsupported mode.
    EXPECT_EQ(Ctrl("Drain").errorText(), "Invalid pin/port");

    // A pin without edge features resolves nothing.
    Item(bean, "Pin").setText("PB6");
    // Index 0 is automatic. With neither edge to choose from it ends in an error and the text
    // "undef", not in a default edge.
    Select("Edge", 0);
    EXPECT_EQ(Ctrl("Edge").errorText(), "Pin does not support neither rising nor falling edge");
    EXPECT_EQ(Ctrl("Edge").getTextValue(), "undef");
    Select("Edge", 1);
    EXPECT_EQ(Ctrl("Edge").errorText(), "Pin does not support selected edge");
    // A capture input has both edges.
    Item(bean, "Pin").setText("TC1_IC");
    // Edge still stands at index 1, rising, which PB6 refused; a recheck alone turns that into a
    // pass on the new device.
    Ctrl("Edge").recheck();
    EXPECT_FALSE(Ctrl("Edge").hasError());
    EXPECT_EQ(Ctrl("Edge").getTextValue(), "rising");
    // Having rising and falling does not give index 3, "both": it is judged as a mode of its own
    // and fails along with the two levels.
    EXPECT_EQ(Failing("Edge"), (std::vector<int>{3, 4, 5}));
}

// Gives every pin a switchable resistor and answers pull-up for every pin but PD7, which can only
// go without one.
class TPullByPinCpu final : public tCPUUniversal_GDN {
public:
    TPullByPinCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    void GetDeviceFeatures(std::string_view name, TDeviceFeatureSet& features) const override {
        tCPUUniversal_GDN::GetDeviceFeatures(name, features);
        // The off mode is added just where a pull-up exists, so devices without one keep their
        // features.
        if (features.Contains(FeatPUP)) {
            features.Include(FeatPOFF);
        }
    }
    [[nodiscard]] bool CheckPullResistor(std::string_view pin, int pullKind, std::string& message,
                                         const TDeviceFeatureSet& features) const override {
        // Kind 0, no resistor, is let through to the usual check even for PD7. That leaves off as
        // a mode PD7 can share with the other pins.
        if (pin == "PD7" && pullKind != 0) {
            message = "PD7 has no pull-up";
            return false;
        }
        return tCPUUniversal_GDN::CheckPullResistor(pin, pullKind, message, features);
    }
};

// A Pins bean whose pull item serves the pin PB6. Twin has no link to the pull item in the bean
// description, so a test that wants two pins on one resistor adds it.
class SharedPullTest : public TPrphBeanFixture<TPullByPinCpu> {
protected:
    SharedPullTest() {
        SetPinRules(&HwPinRules());
        pins = AddPins();
        pull = dynamic_cast<TPullItem*>(pins->PropertyList()->FindItemBySymbol("Pull"));
        spec = Spec({"off", "up", "down", "up or none", "down or none", "auto"});
        pull->setTypeSpec(spec.get());
        // The pin is bound to the pull item by its PullLink, so naming it here gives the resistor
        // its first device to be judged on.
        Item(pins, "Pin").setText("PB6");
    }
    ~SharedPullTest() override { SetPinRules(nullptr); }
    void Select(int index) {
        pull->setIndex(index);
        pull->recheck();
    }
    TBean* pins = nullptr;
    TPullItem* pull = nullptr;
    std::unique_ptr<TEnumSpec> spec;
};

TEST_F(SharedPullTest, OnePinResolvesThroughTheCpuBean) {
    ASSERT_NE(pull, nullptr);
    Select(1);
    EXPECT_FALSE(pull->hasError());
    EXPECT_EQ(pull->GetResolvedPull(), 1);
    EXPECT_EQ(pull->getTextValue(), "up");
    // The sample's pins have a pull-up only.
    Select(2);
    EXPECT_EQ(pull->errorText(), "Port/pin does not support selected pull resistor");
    // Index 2 is down, which PB6 lacks. A refused mode resolves to 5, and the pin item below must
    // report the same number as the pull item.
    EXPECT_EQ(pull->GetResolvedPull(), 5);
    EXPECT_EQ(dynamic_cast<TPortItem&>(Item(pins, "Pin")).ResolvedPull(), 5);
}

TEST_F(SharedPullTest, PinsThatDisagreeFallBackToAModeTheyShare) {
    ASSERT_NE(pull, nullptr);
    auto& twin = dynamic_cast<TPortItem&>(Item(pins, "Twin"));
    // Joins the second pin to the same resistor, so that a mode now has to suit both PB6 and PD7.
    twin.SetPullResistor(pull);
    twin.setText("PD7");
    // Up differs between the pins; off is the first mode both give alike.
    Select(1);
    EXPECT_FALSE(pull->hasError());
    // Up (1) is accepted by PB6 and refused by PD7, so the search goes on to off (0), which both
    // accept. The selection stays at 1 and no error is raised; just the resolved mode differs.
    EXPECT_EQ(pull->GetResolvedPull(), 0);
    EXPECT_EQ(pull->getTextValue(), PullModeToSymbol(0));
    // The list marks up: while listing, the first disagreement decides.
    const TPopupValues list = pull->getItems();
    ASSERT_GE(list.icons.size(), 2U);
    EXPECT_EQ(list.icons[1], 1);
    // Marking up as failing in the list must not disturb the selected index or the successful
    // fallback.
    EXPECT_EQ(pull->index(), 1);
    EXPECT_FALSE(pull->hasError());
}

TEST_F(SharedPullTest, APinOfItsOwnDefinesTheOtherModeAsVariant) {
    ASSERT_NE(pull, nullptr);
    // Ties the resistor directly to one pin item, the case in which a variant symbol is defined
    // besides the main one.
    pull->SetPeriphery(&Item(pins, "Pin"));
    Select(1);
    EXPECT_EQ(pull->getTextValue(), "up");
    test::SelectBeanSymbols(*pull);
    pull->makeDefines();
    TMacroProcessor& mp = *env.Status().MacroProcessor;
    EXPECT_EQ(mp.SymbolValue("Pull"), "up");
    // With up selected and resolved, the variant carries the symbol of mode 0, the alternative to
    // it.
    EXPECT_EQ(mp.SymbolValue("PullVariant"), PullModeToSymbol(0));
}

// The channel lacks the hardware parity of 5-bit words.
class TNoParity5Cpu final : public tCPUUniversal_GDN {
public:
    TNoParity5Cpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    void GetDeviceFeatures(std::string_view name, TDeviceFeatureSet& features) const override {
        tCPUUniversal_GDN::GetDeviceFeatures(name, features);
        // The lookup yields an optional, so the feature is taken out only if the keyword is known.
        // PARITY6 and the wider ones stay, which leaves the channel with hardware parity in
        // general.
        if (const auto bit = FindFeatureKeyword("PARITY5"); bit.has_value()) {
            features.Exclude(*bit);
        }
    }
};

class SoftwareParityTest : public TPrphBeanFixture<TNoParity5Cpu> {};

TEST_F(SoftwareParityTest, EvenParityInSoftwareOnAFiveBitWord) {
    TBean* const bean = AddCtrl();
    auto* const widthItem =
        dynamic_cast<TWordWdthItem*>(bean->PropertyList()->FindItemBySymbol("Width"));
    auto* const parityItem =
        dynamic_cast<TPariItem*>(bean->PropertyList()->FindItemBySymbol("Parity"));
    ASSERT_NE(widthItem, nullptr);
    ASSERT_NE(parityItem, nullptr);
    // These labels differ from the texts expected below, such as "software even", which shows that
    // the item words its result itself and does not copy the list entry.
    const auto widths = Spec({"4", "5", "6", "7", "8", "9"});
    const auto parities = Spec({"none", "odd", "even", "odd sw", "even sw", "w1", "w2", "w3"});
    widthItem->setTypeSpec(widths.get());
    parityItem->setTypeSpec(parities.get());
    widthItem->SetPartner(parityItem);
    parityItem->SetPartner(widthItem);
    Item(bean, "Serial").setText("USART0");
    // Both indexes are set before either recheck, since each verdict depends on the partner's
    // selection: parity 4 is software even, width 1 is 5 bits.
    parityItem->setIndex(4);
    widthItem->setIndex(1);
    widthItem->recheck();
    parityItem->recheck();
    EXPECT_FALSE(widthItem->hasError());
    EXPECT_FALSE(parityItem->hasError());
    // Without PARITY5 the parity is done in software, using the next wider 6-bit word to carry the
    // extra bit.
    EXPECT_EQ(parityItem->errorText(), "software even");
    EXPECT_EQ(parityItem->DefinedValue(), "software even");
    // Hardware parity has nothing to work with on 5 bits.
    parityItem->setIndex(2);
    parityItem->recheck();
    EXPECT_EQ(parityItem->errorText(),
              "Serial channel \"USART0\" does not support selected word width with parity");
}

// PB2 has open drain that cannot be switched off; so has PD2, an interrupt pin.
class TFixedDrainCpu final : public tCPUUniversal_GDN {
public:
    TFixedDrainCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    void GetDeviceFeatures(std::string_view name, TDeviceFeatureSet& features) const override {
        tCPUUniversal_GDN::GetDeviceFeatures(name, features);
        // The open drain is added without the feature to switch it, so "off" cannot be had on
        // these two pins.
        if (name == "PB2" || name == "PD2") {
            features.Include(FeatODE);
        }
    }
};

class FixedDrainTest : public TPrphBeanFixture<TFixedDrainCpu> {};

TEST_F(FixedDrainTest, AWholePortWarnsOfAPinThatCannotTakeTheOpenDrain) {
    TBean* const bean = AddCtrl();
    ASSERT_NE(bean, nullptr);
    // Installed after the check of the bean, so that a return from that check leaves no rules
    // behind; this fixture's own destructor does not reset them.
    SetPinRules(&HwPinRules());
    auto& drain = dynamic_cast<T_ODEItem&>(*bean->PropertyList()->FindItemBySymbol("Drain"));
    const auto spec = Spec({"off", "on", "on with pull-up"});
    drain.setTypeSpec(spec.get());
    struct Row {
        const char* name;
        const char* port;
        const char* message;
    };
    // PORTB warns because of PB2. PORTD holds PD2 with the same fixed drain, but an interrupt pin
    // is left out of the count, and PORTC has no such pin.
    const Row rows[] = {
        {"pin_without_switch", "PORTB",
         "Warning: Selected open drain is not supported for all pins of the port PORTB"},
        {"interrupt_pin_not_counted", "PORTD", "off"},
        {"all_pins_off", "PORTC", "off"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Item(bean, "Pin").setText(row.port);
        drain.setIndex(0);
        drain.recheck();
        // The warning travels in errorText alone: the setting stays accepted and still gives its
        // symbol.
        EXPECT_FALSE(drain.hasError());
        EXPECT_EQ(drain.errorText(), row.message);
        EXPECT_EQ(drain.getTextValue(), "ODE_OFF");
        // The list judges the mode, not the port's pins.
        EXPECT_EQ(drain.getItems().icons.at(0), 0);
    }
    SetPinRules(nullptr);
}

// The serial channel's features as the test sets them, on top of the sample's USART0 (5 to 9 bits,
// parity on 5 to 8 bits, no wake-up of its own, no address master).
class TSerialFeaturesCpu final : public tCPUUniversal_GDN {
public:
    TSerialFeaturesCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    void GetDeviceFeatures(std::string_view name, TDeviceFeatureSet& features) const override {
        tCPUUniversal_GDN::GetDeviceFeatures(name, features);
        if (name == "USART0") {
            // Removal comes second, so a feature named in both sets ends up missing. The sets are
            // read at each query, which lets a test change the channel between rechecks without a
            // new CPU bean.
            features += added;
            features -= removed;
        }
    }
    TDeviceFeatureSet added, removed;
};

class SerialMatrixTest : public TPrphBeanFixture<TSerialFeaturesCpu> {};

TEST_F(SerialMatrixTest, WordWidthAndParityOnChannelsOfEachKind) {
    TBean* const bean = AddCtrl();
    ASSERT_NE(bean, nullptr);
    auto& width = dynamic_cast<TWordWdthItem&>(*bean->PropertyList()->FindItemBySymbol("Width"));
    auto& parity = dynamic_cast<TPariItem&>(*bean->PropertyList()->FindItemBySymbol("Parity"));
    const auto widths = Spec({"4", "5", "6", "7", "8", "9"});
    const auto parities = Spec({"none", "odd", "even", "odd sw", "even sw", "w1", "w2", "w3"});
    width.setTypeSpec(widths.get());
    parity.setTypeSpec(parities.get());
    width.SetPartner(&parity);
    parity.SetPartner(&width);
    Item(bean, "Serial").setText("USART0");
    const std::string withParity =
        "Serial channel \"USART0\" does not support selected word width with parity";
    const std::string wakeUp = "Wake-up function is supported only with 9-bit communications";
    // An empty widthError means the width is accepted. parityMessage holds either the error or,
    // when accepted, the text that is also the defined value.
    struct Row {
        const char* name;
        const char* added;
        const char* removed;
        int width;
        int parity;
        std::string widthError; // empty: accepted
        std::string parityMessage;
    };
    // For example, without PARITY8 hardware odd on 8 bits fails in both items, while software odd
    // passes by using 9 bits; taking BITS9 away fails that too. The two items need not agree:
    // address wake-up on 9 bits without AMASTER is refused by the width alone, and on 8 bits with
    // neither AMASTER nor BITS9 by the parity alone.
    const Row rows[] = {
        {"hardware_odd", "", "", 4, 1, "", "odd"},
        {"odd_without_parity8", "", "PARITY8", 4, 1, withParity, withParity},
        {"software_odd_on_nine_bits", "", "PARITY8", 4, 3, "", "software odd"},
        {"software_odd_without_nine_bits", "", "PARITY8 BITS9", 4, 3, withParity, withParity},
        {"no_hardware_parity_at_all", "", "PARITY5 PARITY6 PARITY7 PARITY8", 4, 1, withParity,
         "Serial channel \"USART0\" does not support selected parity"},
        {"wakeup_hardware", "WAKEUP", "", 5, 6, "", "hardware wake-up"},
        {"wakeup_in_software", "", "", 5, 5, "", "software wake-up"},
        {"wakeup_hardware_with_WAKEUP", "WAKEUP", "", 5, 5, "", "hardware wake-up"},
        {"address_wakeup_without_AMASTER", "", "", 5, 7, wakeUp, "software wake-up"},
        {"address_wakeup_with_AMASTER", "AMASTER", "", 5, 7, "", "software wake-up"},
        {"address_wakeup_without_BITS9", "AMASTER", "BITS9", 4, 7, "", "software wake-up"},
        {"address_wakeup_neither", "", "BITS9", 4, 7, "",
         "Serial channel \"USART0\" does not support selected parity"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both sets are assigned anew for each row, even when empty, so no feature change carries
        // over from the row before.
        davez->added = Features(row.added);
        davez->removed = Features(row.removed);
        width.setIndex(row.width);
        parity.setIndex(row.parity);
        width.recheck();
        parity.recheck();
        // The width's text is compared only on an error, since otherwise it describes the accepted
        // value and would not be empty.
        EXPECT_EQ(width.hasError() ? width.errorText() : std::string(), row.widthError);
        EXPECT_EQ(parity.errorText(), row.parityMessage);
        if (!parity.hasError()) {
            EXPECT_EQ(parity.DefinedValue(), row.parityMessage);
        }
    }
}

// PB6 and PD7 both have every resistor, but PB6 takes only off and up, PD7 only down.
class TPullNowhereCpu final : public tCPUUniversal_GDN {
public:
    TPullNowhereCpu(int kindIndex, TKS_Sts* owner)
        : tCPUUniversal_GDN(kindIndex, owner), m_owner(owner) {}
    void GetDeviceFeatures(std::string_view name, TDeviceFeatureSet& features) const override {
        tCPUUniversal_GDN::GetDeviceFeatures(name, features);
        if (name == "PB6" || name == "PD7") {
            // Giving both pins all three features means that the answers of CheckPullResistor, not
            // missing features, make them disagree.
            features += Features("PUP PDOWN POFF");
        }
    }
    [[nodiscard]] bool CheckPullResistor(std::string_view pin, int pullKind, std::string& message,
                                         const TDeviceFeatureSet&) const override {
        // The message is filled in even when the answer is yes, so a caller has to go by the
        // returned value.
        message = "Port/pin does not support selected pull resistor";
        // Notes the flag at the moment of the question, because it is gone again once the listing
        // ends.
        evaluating.push_back(m_owner->EvaluatingValues);
        return pin == "PD7" ? pullKind == 2 : pullKind != 2;
    }
    // Whether the status record said values were being evaluated, per question.
    mutable std::vector<bool> evaluating;

private:
    TKS_Sts* m_owner;
};

class PullNowhereTest : public TPrphBeanFixture<TPullNowhereCpu> {};

TEST_F(PullNowhereTest, PinsThatShareNoModeReportIt) {
    SetPinRules(&HwPinRules());
    TBean* const pins = AddPins();
    ASSERT_NE(pins, nullptr);
    auto& pull = dynamic_cast<TPullItem&>(*pins->PropertyList()->FindItemBySymbol("Pull"));
    const auto spec = Spec({"off", "up", "down", "up or none", "down or none", "auto"});
    pull.setTypeSpec(spec.get());
    Item(pins, "Pin").setText("PB6");
    auto& twin = dynamic_cast<TPortItem&>(Item(pins, "Twin"));
    twin.SetPullResistor(&pull);
    twin.setText("PD7");
    pull.setIndex(1);
    pull.recheck();
    EXPECT_EQ(pull.errorText(), "Pull resistor for each peripheral is different");
    // Off and up suit PB6 but not PD7, and down suits PD7 but not PB6, so no mode is left to fall
    // back to and the result is 5.
    EXPECT_EQ(pull.GetResolvedPull(), 5);
    EXPECT_EQ(std::count(davez->evaluating.begin(), davez->evaluating.end(), true), 0);

    // Listing the values judges each in turn under the status record's flag, which goes
    // with the listing.
    davez->evaluating.clear();
    (void)pull.getItems();
    // Without this check the count below would pass even if the listing had asked the CPU nothing.
    EXPECT_FALSE(davez->evaluating.empty());
    EXPECT_EQ(std::count(davez->evaluating.begin(), davez->evaluating.end(), false), 0);
    EXPECT_FALSE(env.Status().EvaluatingValues);
    EXPECT_EQ(pull.errorText(), "Pull resistor for each peripheral is different");
    SetPinRules(nullptr);
}

// Converters and a pin the sample chip lacks, on a CPU model answering from a table.
class ScriptedCtrlTest : public PrphCtrlTest {
protected:
    ScriptedCtrlTest() {
        m_saved = env.Status().Cpu;
        // The base fixture has built its bean on the sample chip by now; from here on the status
        // record leads lookups to the scripted model. The destructor puts the old pointer back
        // before the model, a member of this class, is destroyed.
        env.Status().Cpu = &scripted;
    }
    ~ScriptedCtrlTest() override { env.Status().Cpu = m_saved; }

    TScriptedCpuModel scripted{&env.Status()};

private:
    TCpu* m_saved = nullptr;
};

TEST_F(ScriptedCtrlTest, AutomaticResolutionIsTheWidestListed) {
    struct Row {
        const char* name;
        std::vector<std::string> specials;
        const char* bits;
        std::vector<int> failing;
    };
    // With 8 and 12 listed, automatic gives 12 and marks 10, 14 and 16 at indexes 2, 4 and 5. When
    // nothing is listed automatic resolves to "0" and is still no error, though all fixed values
    // are marked.
    const Row rows[] = {
        {"eight_and_twelve", {"w8=1", "w12=1"}, "12", {2, 4, 5}},
        {"fourteen", {"w14=1"}, "14", {1, 2, 3, 5}},
        {"sixteen_and_ten", {"w10=1", "w16=1"}, "16", {1, 3, 4}},
        {"none_listed", {}, "0", {1, 2, 3, 4, 5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        scripted.Add({.Name = row.name, .Features = Features("ADC"), .Specials = row.specials});
        Item(bean, "Converter").setText(row.name);
        Select("Resolution", 0);
        EXPECT_FALSE(Ctrl("Resolution").hasError());
        EXPECT_EQ(Ctrl("Resolution").DefinedValue(), row.bits);
        EXPECT_EQ(Ctrl("Resolution").errorText(), row.bits + std::string(" bits"));
        EXPECT_EQ(Failing("Resolution"), row.failing);
    }
}

TEST_F(ScriptedCtrlTest, AnInputOnlyPinMarksOutputAndBothWays) {
    scripted.Add({.Name = "IN", .Features = Features("PORT ISPIN PIN")});
    Item(bean, "Pin").setText("IN");
    Select("Dir", 0);
    EXPECT_FALSE(Ctrl("Dir").hasError());
    // Input at index 0 passes. Both ways at index 2 fails with output, because it needs the two
    // features together.
    EXPECT_EQ(Failing("Dir"), (std::vector<int>{1, 2}));
}

// Records the pin of every edge judgement; answers rising for any pin.
class TEdgeRecordingCpu final : public tCPUUniversal_GDN {
public:
    TEdgeRecordingCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    [[nodiscard]] bool CheckPinEdge(std::string_view pin, int /*edgeKind*/,
                                    std::string& /*message*/,
                                    const TDeviceFeatureSet& /*features*/) const override {
        // Kept from a const method, hence the mutable list. The answer is yes whatever the
        // features say, so the test depends on which name was asked about and not on what the pin
        // can do.
        judgedPins.emplace_back(pin);
        return true;
    }
    mutable std::vector<std::string> judgedPins;
};

// An edge item set on an interrupt whose source is a pin.
constexpr std::string_view IntrEdgeDescription =
    "[IntrEdge]\nDescription=Interrupt edge\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=4\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=IE\n"
    "[Property]\nType=TPrphItem\nName=Pin\nSymbol=Pin\nAllocate=no\n"
    "[Property]\nType=TIntrItem\nName=Interrupt\nSymbol=Int\nAllocate=no\nPrphLink=Pin\n"
    "[Property]\nType=TEdgeItem\nName=Edge\nSymbol=Edge\nPrphLink=Int\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

class InterruptEdgeTest : public TPrphBeanFixture<TEdgeRecordingCpu> {};

TEST_F(InterruptEdgeTest, TheEdgeOfAnInterruptIsJudgedOnItsSourcePin) {
    // The description must be installed and its name entered in the catalogue before the bean is
    // created from it, as the fixture's constructor did for its own beans.
    roots.WriteInstalled("Beans/IntrEdge/IntrEdge.bean", IntrEdgeDescription);
    catalogue.beans.emplace("IntrEdge");
    TBean* const bean = AddEnabled("IntrEdge", "IE");
    ASSERT_NE(bean, nullptr);
    // The edge reaches its pin in two steps: its PrphLink names the interrupt item, whose own
    // PrphLink names the pin item.
    auto& edge = dynamic_cast<TPrphCtrl&>(*bean->PropertyList()->FindItemBySymbol("Edge"));
    const auto spec = Spec({"auto", "rising", "falling", "both", "high", "low"});
    edge.setTypeSpec(spec.get());
    Item(bean, "Pin").setText("PD2");
    Item(bean, "Int").setText("INT0_vect");
    // Drops the judgements made while the pin and the interrupt were being set, so that what
    // follows comes from the edge selection.
    davez->judgedPins.clear();
    edge.setIndex(1);
    edge.recheck();
    EXPECT_FALSE(edge.hasError()) << edge.errorText();
    EXPECT_EQ(edge.getTextValue(), "rising");
    // The pin is told of the new edge and may have it judged again: always on the pin.
    ASSERT_FALSE(davez->judgedPins.empty());
    for (const std::string& pin : davez->judgedPins) {
        EXPECT_EQ(pin, "PD2");
    }
}

} // namespace
} // namespace ds::test
