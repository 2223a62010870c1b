// The comparator, universal module, CAN and placeholder items on the sample chip, and the
// classes of this family and its neighbours replacing their stand-ins by name. The chip has
// neither comparator nor CAN channel, so a fixture CPU lends the counter TC2 the comparator's
// feature, pins, capture entries and parameters the test sets.
#include "hwitems/small_prph_items.h"

#include "hwitems/a_d_item.h"
#include "hwitems/addr_item.h"
#include "hwitems/port_item.h"
#include "hwitems/prph_bean_fixture.h"
#include "hwitems/shrd_item.h"
#include "hwitems/wdog_item.h"

#include "items/item_class_registry.h"
#include "items/numeric_items.h"
#include "template/macro_processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds::test {
namespace {

// PropertyCount has to agree with the ten [Property] blocks. Links name another property by its
// Symbol: Pin1Link=In1 is what makes Pin1() return the first port item, and CnctLink=Partner does
// the same for ConnectTo(). Renaming a symbol here means changing the links and the lookups in the
// tests as well.
constexpr std::string_view SmallDescription =
    "[Small]\nDescription=Small items\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=10\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Small\n"
    "[Property]\nType=TPortItem\nName=Input 1\nSymbol=In1\nAllocate=no\nPortType=CMP_POS_INP\n"
    "[Property]\nType=TPortItem\nName=Input 2\nSymbol=In2\nAllocate=no\nPortType=CMP_NEG_INP\n"
    "[Property]\nType=TAnlgCompItem\nName=Comparator\nSymbol=Comp\nAllocate=no\n"
    "Pin1Link=In1\nPin2Link=In2\n"
    "[Property]\nType=TPrphItem\nName=Partner\nSymbol=Partner\nAllocate=no\n"
    "[Property]\nType=TTimeUniversalItem\nName=Module\nSymbol=Module\nAllocate=no\n"
    "UniversalType=Universal\nCnctLink=Partner\n"
    "[Property]\nType=TIntgItem\nName=Segment 1\nSymbol=Seg1\n"
    "[Property]\nType=TIntgItem\nName=Segment 2\nSymbol=Seg2\n"
    "[Property]\nType=TCAN_Item\nName=CAN\nSymbol=Can\nAllocate=no\n"
    "TimeSeg1Link=Seg1\nTimeSeg2Link=Seg2\n"
    "[Property]\nType=TDummyItem\nName=Resource\nSymbol=Res\nAllocate=no\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

constexpr std::string_view Comparator = "TC2";

// Answers for the comparator from public members and passes other requests to the sample chip,
// except for parameters, which are the same for each device. The members are read at every call,
// so a test can change them through davez between two steps without building the CPU again.
class TComparatorCpu final : public tCPUUniversal_GDN {
public:
    TComparatorCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    void GetDeviceFeatures(std::string_view name, TDeviceFeatureSet& features) const override {
        // The chip's own features are filled in first and the comparator feature is added to them,
        // so TC2 remains a counter as well.
        tCPUUniversal_GDN::GetDeviceFeatures(name, features);
        if (name == Comparator) {
            features.Include(FindFeatureKeyword("ACOMP").value_or(-1));
        }
    }
    [[nodiscard]] TNewList FindDevices(const TDeviceFeatureSet& required,
                                       const TDeviceFeatureSet& forbidden,
                                       std::vector<std::uint16_t>* states) const override {
        // A request that also asks for pins is about the pins of a comparator, not the comparator
        // itself, so it goes on to the sample chip.
        if (required.Contains(FindFeatureKeyword("ACOMP").value_or(-1)) &&
            !required.Contains(FeatISPIN)) {
            if (states != nullptr) {
                // The states run parallel to the returned names, so one name needs exactly one
                // state. A caller that passes null does not want them.
                states->assign(1, 0);
            }
            return std::vector<std::string>{std::string(Comparator)};
        }
        // The whole set must be equal, not just contain the feature. A request for "MODULE VIS"
        // therefore does not get the placeholder's devices but is answered by the sample chip.
        if (required == placeholderKind) {
            if (states != nullptr) {
                states->assign(placeholders.size(), 0);
            }
            return placeholders;
        }
        return tCPUUniversal_GDN::FindDevices(required, forbidden, states);
    }
    [[nodiscard]] TNewList GetDeviceMembers(std::string_view name,
                                            const TDeviceFeatureSet& required,
                                            std::vector<std::uint16_t>* states,
                                            const TDeviceFeatureSet& forbidden) const override {
        // Only a request for pins and nothing else gets the test's inputs; a narrower request for
        // TC2 is answered from the chip's data.
        if (name == Comparator && required == TDeviceFeatureSet{FeatISPIN}) {
            return inputs;
        }
        return tCPUUniversal_GDN::GetDeviceMembers(name, required, states, forbidden);
    }
    [[nodiscard]] TNewList GetDeviceSpecials(std::string_view name) const override {
        if (name == Comparator) {
            return specials;
        }
        return tCPUUniversal_GDN::GetDeviceSpecials(name);
    }
    // The device name is ignored on purpose of the shared list: the comparator on TC2, the module
    // on TC0_OCA and the placeholder on TC0_OCB all see the same parameters.
    [[nodiscard]] std::optional<std::vector<TDeviceParameter>>
    GetDeviceParameters(std::string_view) const override {
        return parameters;
    }
    std::vector<std::string> inputs = {"PD6", "PD7"};
    // The number after the equals sign of an input entry is a pin number, which GetPinName turns
    // into a name. A capture entry instead carries the device it is about in the parentheses.
    std::vector<std::string> specials = {"PosInput()=12", "NegInput()=13", "Capture0(TC1_IC)=1"};
    // Starts without a value, which tells the items that a device has no parameter list; a test
    // assigns one when it needs symbols from it.
    std::optional<std::vector<TDeviceParameter>> parameters;
    // The sample has no device that is only visible; the placeholder finds these.
    TDeviceFeatureSet placeholderKind = Features("VIS");
    std::vector<std::string> placeholders = {"TC0_OCB"};
};

// The template argument makes davez a TComparatorCpu, which is how the tests reach its inputs,
// specials and parameters.
class SmallPrphItemsTest : public TPrphBeanFixture<TComparatorCpu> {
protected:
    // The description and the catalogue entry are put in place before AddEnabled, which creates
    // the bean from them.
    SmallPrphItemsTest() {
        roots.WriteInstalled("Beans/Small/Small.bean", SmallDescription);
        catalogue.beans.insert("Small");
        bean = AddEnabled("Small", "Small");
    }
    // A wrong symbol and a wrong class both give null from the cast, and the failure message then
    // names the symbol that was asked for.
    template <class T> T& Of(std::string_view symbol) {
        auto* const item = dynamic_cast<T*>(bean->PropertyList()->FindItemBySymbol(symbol));
        EXPECT_NE(item, nullptr) << symbol;
        return *item;
    }
    TBean* bean = nullptr;
};

TEST_F(SmallPrphItemsTest, ComparatorPlacesItsTwoInputsAndClearsThemOtherwise) {
    auto& comparator = Of<TAnlgCompItem>("Comp");
    auto& in1 = Of<TPortItem>("In1");
    auto& in2 = Of<TPortItem>("In2");
    ASSERT_EQ(comparator.Pin1(), &in1);
    comparator.setText(std::string(Comparator));
    // The comparator places its pins while it handles a change. With exactly two inputs, PD6 goes
    // to the first linked port item and PD7 to the second.
    comparator.itemChanged(&comparator);
    EXPECT_EQ(in1.getText(), "PD6");
    EXPECT_EQ(in2.getText(), "PD7");
    // Three inputs leave the placing to the user.
    davez->inputs = {"PD5", "PD6", "PD7"};
    // The earlier pair must not survive: with three inputs both items are emptied, so no pin
    // remains that the user did not choose.
    comparator.itemChanged(&comparator);
    EXPECT_EQ(in1.getText(), "");
    EXPECT_EQ(in2.getText(), "");
    // A pin item that chooses by itself is left alone.
    davez->inputs = {"PD6", "PD7"};
    in1.SetAutoSet(TAutoSet::as_AUTOSET);
    // Each pin item is decided for itself. The first keeps the empty text of the previous step,
    // while the second is filled again. A change without a sender is handled as well.
    comparator.itemChanged(nullptr);
    EXPECT_EQ(in1.getText(), "");
    EXPECT_EQ(in2.getText(), "PD7");
}

TEST_F(SmallPrphItemsTest, ComparatorPinsByType) {
    auto& comparator = Of<TAnlgCompItem>("Comp");
    comparator.setText(std::string(Comparator));
    // The numbers are those of the PosInput and NegInput entries, so the expected names come from
    // the same chip table that the item uses.
    const std::string pd6 = davez->GetPinName(12);
    const std::string pd7 = davez->GetPinName(13);
    EXPECT_EQ(comparator.ComparatorPins(TPortType::pt_CMP_POS_INP, false),
              std::vector<std::string>{pd6});
    EXPECT_EQ(comparator.ComparatorPins(TPortType::pt_CMP_NEG_INP, true),
              std::vector<std::string>{pd7});
    // An output is a valid comparator pin type, but the entries name none for TC2, so the answer
    // is an empty list and not an exception.
    EXPECT_TRUE(comparator.ComparatorPins(TPortType::pt_CMP_OUT, false).empty());
    EXPECT_TRUE(comparator.CheckPinOfType(TPortType::pt_CMP_POS_INP, pd6));
    // PD7 does belong to this comparator, but as the negative input, so it fails the check for the
    // positive one.
    EXPECT_FALSE(comparator.CheckPinOfType(TPortType::pt_CMP_POS_INP, pd7));
    // The exception is caught by hand because its message is compared too. ADD_FAILURE is reached
    // only if nothing was thrown.
    try {
        (void)comparator.ComparatorPins(TPortType::pt_IO_PIN, false);
        ADD_FAILURE() << "no error for a pin type of no comparator";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "AnalogComp: uncorrect pin type");
    }
}

TEST_F(SmallPrphItemsTest, CaptureEntriesStopAtTheFirstMissingNumberAboveZero) {
    auto& comparator = Of<TAnlgCompItem>("Comp");
    auto& capture = Of<TPrphItem>("Partner");
    capture.setText("TC1_IC");
    // Without a comparator device any capture will do.
    EXPECT_TRUE(comparator.CanUseCapture(capture));
    comparator.setText(std::string(Comparator));
    struct Row {
        const char* name;
        std::vector<std::string> specials;
        bool usable;
    };
    // The entry without a number and those numbered from 0 are both accepted. In "after_one",
    // number 0 names another device and the search goes on to 1, which matches. In "gap_at_one",
    // number 1 is missing, so the search ends there and the matching entry 2 is not reached.
    const Row rows[] = {
        {"plain_entry", {"Capture(TC1_IC)=1"}, true},
        {"numbered_from_zero", {"Capture0(TC1_IC)=1"}, true},
        {"after_one", {"Capture0(TC1_OCA)=1", "Capture1(TC1_IC)=1"}, true},
        {"gap_at_one", {"Capture0(TC1_OCA)=1", "Capture2(TC1_IC)=1"}, false},
        {"none", {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        davez->specials = row.specials;
        EXPECT_EQ(comparator.CanUseCapture(capture), row.usable);
    }
    // Once a comparator is chosen, a capture item without a device is refused, even though the
    // entries would allow TC1_IC.
    capture.setText("");
    davez->specials = {"Capture(TC1_IC)=1"};
    EXPECT_FALSE(comparator.CanUseCapture(capture));
}

TEST_F(SmallPrphItemsTest, ParametersBecomeSymbols) {
    davez->parameters = std::vector<TDeviceParameter>{{"Hyst", 5}, {"Bias", -2}};
    auto& comparator = Of<TAnlgCompItem>("Comp");
    comparator.setText(std::string(Comparator));
    // Symbol names are built from the item's symbol and the parameter's name: "Comp" and "Hyst"
    // give "CompHyst". The placeholder puts an underscore between them, as in "Res_Bias", and the
    // module also writes its device as "ModuleName".
    comparator.makeDefines();
    auto& module = Of<TTimeUniversalItem>("Module");
    module.setText("TC0_OCA");
    module.makeDefines();
    auto& resource = Of<TDummyItem>("Res");
    resource.setText("TC0_OCB");
    resource.makeDefines();
    TMacroProcessor& mp = *env.Status().MacroProcessor;
    EXPECT_EQ(mp.SymbolValue("CompHyst"), "5");
    EXPECT_EQ(mp.SymbolValue("CompBias"), "-2");
    EXPECT_EQ(mp.SymbolValue("ModuleName"), "TC0_OCA");
    EXPECT_EQ(mp.SymbolValue("ModuleHyst"), "5");
    EXPECT_EQ(mp.SymbolValue("Res_Bias"), "-2");
    // A module with 64 parameters describes them in its own templates.
    davez->parameters = std::vector<TDeviceParameter>(64, TDeviceParameter{"Many", 1});
    module.makeDefines();
    // A symbol that was not defined has no value at all, which differs from one defined with an
    // empty text.
    EXPECT_FALSE(mp.SymbolValue("ModuleMany").has_value());
}

TEST_F(SmallPrphItemsTest, UniversalTypeFromTheDefinition) {
    auto& module = Of<TTimeUniversalItem>("Module");
    EXPECT_EQ(module.UniversalType(), TUniversalType::uitUNIVERSAL);
    EXPECT_EQ(module.ConnectTo(), &Of<TPrphItem>("Partner"));
    struct Row {
        const char* name;
        TLines lines;
        TUniversalType type;
        const char* required;
    };
    // A new item is timed. Timed=NO makes it a plain universal one without required features. A
    // known UniversalType overrides Timed, so "Module" wins over the NO before it, and an unknown
    // type leaves the result of Timed as it was.
    const Row rows[] = {
        {"new", {}, TUniversalType::uitUNIVERSAL_TIMED, "TIMEDUNIVERSAL"},
        {"timed_no", {"Timed=NO"}, TUniversalType::uitUNIVERSAL, ""},
        {"timed_yes", {"Timed=yes"}, TUniversalType::uitUNIVERSAL_TIMED, "TIMEDUNIVERSAL"},
        {"module", {"Timed=NO", "UniversalType=Module"}, TUniversalType::uitMODULE, "MODULE VIS"},
        {"unknown_type_keeps_timed",
         {"Timed=NO", "UniversalType=Other"},
         TUniversalType::uitUNIVERSAL,
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTimeUniversalItem item(nullptr);
        // The first row has no lines and skips loading, so it shows what the constructor sets. The
        // others start with a name and a symbol, as a property in a description does.
        if (!row.lines.empty()) {
            TLines lines = {"Name=Module", "Symbol=Module"};
            lines.insert(lines.end(), row.lines.begin(), row.lines.end());
            int cursor = 0;
            item.loadItem(lines, cursor);
        }
        EXPECT_EQ(item.UniversalType(), row.type);
        EXPECT_EQ(item.RequiredFeatures(), Features(row.required));
    }
    TLines saved;
    // Saving writes the type in the UniversalType form only; Timed=NO is understood when loading
    // but is not written back.
    module.saveItem(saved);
    EXPECT_NE(std::find(saved.begin(), saved.end(), "UniversalType=Universal"), saved.end());
    EXPECT_EQ(std::find(saved.begin(), saved.end(), "Timed=NO"), saved.end());
}

TEST_F(SmallPrphItemsTest, CanDivisorFromTheTimeSegments) {
    auto& can = Of<TCAN_Item>("Can");
    auto& segment1 = Of<TIntgItem>("Seg1");
    auto& segment2 = Of<TIntgItem>("Seg2");
    segment1.setValue(4);
    segment2.setValue(3);
    // The divisor is not the plain sum of 7: with both segments linked, 4 and 3 give 10.
    EXPECT_EQ(can.getDivisorValue(), 10);
    // This is the largest 32-bit signed value, so adding the first segment's 4 passes the range.
    // The item throws instead of returning a wrapped, negative divisor.
    segment2.setValue(0x7FFFFFFF);
    EXPECT_THROW((void)can.getDivisorValue(), std::range_error);
    // The first segment still holds 4, and alone it counts as just that. With no segment at all
    // the divisor is 1, which leaves a value divided by it unchanged.
    can.SetTimeSegments(&segment1, nullptr);
    EXPECT_EQ(can.getDivisorValue(), 4);
    can.SetTimeSegments(nullptr, nullptr);
    EXPECT_EQ(can.getDivisorValue(), 1);
}

TEST_F(SmallPrphItemsTest, ChecksNameTheirKind) {
    auto& resource = Of<TDummyItem>("Res");
    EXPECT_TRUE(resource.getReadOnly());
    EXPECT_TRUE(resource.getDefinedReadOnly());
    EXPECT_TRUE(resource.GetPrphRequired());
    EXPECT_FALSE(resource.CacheCandidates());
    // Being read-only does not stop code from setting the text, and the check still runs on it.
    resource.setText("NoSuchResource");
    resource.recheck();
    EXPECT_EQ(resource.errorText(), "Requested resource is not on target CPU");
    auto& comparator = Of<TAnlgCompItem>("Comp");
    comparator.setText("NoSuchComparator");
    comparator.recheck();
    EXPECT_EQ(comparator.errorText(), "Unknown analog comparator name: \"NoSuchComparator\"");
    // A valid name and another recheck on the same item must clear the error left by the unknown
    // one.
    comparator.setText(std::string(Comparator));
    comparator.recheck();
    EXPECT_FALSE(comparator.hasError()) << comparator.errorText();
    auto& can = Of<TCAN_Item>("Can");
    // The sample chip has no CAN channel, so another device's name cannot pass. Only the presence
    // of an error is checked here, not its wording.
    can.setText("USART0");
    can.recheck();
    EXPECT_TRUE(can.hasError());
}

TEST_F(SmallPrphItemsTest, ModuleMustCooperateWithItsPartner) {
    auto& module = Of<TTimeUniversalItem>("Module");
    auto& partner = Of<TPrphItem>("Partner");
    module.setText("TC0_OCA");
    partner.setText("USART0");
    module.recheck();
    EXPECT_EQ(module.errorText(), "Selected perioheral is not interconnected with \"USART0\"");
    // Without a device in the partner there is nothing to be connected with, so the same module
    // passes.
    partner.setText("");
    module.recheck();
    EXPECT_FALSE(module.hasError()) << module.errorText();
    // The partner is still empty, so this error cannot come from the connection. It comes from the
    // type, which now requires module features that TC0_OCA does not offer.
    module.SetUniversalType(TUniversalType::uitMODULE);
    module.recheck();
    EXPECT_TRUE(module.hasError());
}

TEST_F(SmallPrphItemsTest, ReplaceTheStandInsByName) {
    using TIsReal = bool (*)(const TInspItem*);
    // The lambdas in the table capture nothing, so they convert to this plain function pointer,
    // and each row can carry its own cast.
    struct Row {
        const char* name;
        TIsReal isReal;
    };
    const Row rows[] = {
        {"TWdogItem",
         [](const TInspItem* i) { return dynamic_cast<const TWdogItem*>(i) != nullptr; }},
        {"TWdogActnItem",
         [](const TInspItem* i) { return dynamic_cast<const TWdogActnItem*>(i) != nullptr; }},
        {"TA_D_Item",
         [](const TInspItem* i) { return dynamic_cast<const TA_D_Item*>(i) != nullptr; }},
        {"TAnlgCompItem",
         [](const TInspItem* i) { return dynamic_cast<const TAnlgCompItem*>(i) != nullptr; }},
        {"TPrscPrphItem",
         [](const TInspItem* i) { return dynamic_cast<const TPrscPrphItem*>(i) != nullptr; }},
        {"TTimeUniversalItem",
         [](const TInspItem* i) { return dynamic_cast<const TTimeUniversalItem*>(i) != nullptr; }},
        {"TCAN_Item",
         [](const TInspItem* i) { return dynamic_cast<const TCAN_Item*>(i) != nullptr; }},
        {"TDummyItem",
         [](const TInspItem* i) { return dynamic_cast<const TDummyItem*>(i) != nullptr; }},
        {"TShrdItem",
         [](const TInspItem* i) { return dynamic_cast<const TShrdItem*>(i) != nullptr; }},
        {"TAddrItem",
         [](const TInspItem* i) { return dynamic_cast<const TAddrItem*>(i) != nullptr; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // No list is needed to create an item by its class name. The reported name alone would not
        // prove which C++ class was built, so the row's cast checks that as well.
        const auto made = CreateItemByClassName(row.name, nullptr);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->className(), row.name);
        EXPECT_TRUE(row.isReal(made.get()));
    }
}

} // namespace
} // namespace ds::test
