// The A/D converter items on the sample chip: the converter's control, result and channel
// symbols, its checks against another bean's use, and the prescaler item whose values per speed
// mode a CPU bean that computes them hands back.
#include "hwitems/a_d_item.h"

#include "hwitems/i_pin_link_items.h"
#include "hwitems/prph_bean_fixture.h"
#include "hwitems/tmng_item.h"

#include "devices/timing_request.h"
#include "template/macro_processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ds::test {
namespace {

// Symbols named here are how the tests find the items again. Conv and Presc carry Allocate=no, so
// they refer to a device without claiming it, while Owned carries Allocate=yes and is the item
// that makes a bean the owner of a converter. PropertyCount matches the four [Property] blocks
// that follow.
constexpr std::string_view AdcDescription =
    "[Adc]\nDescription=Converter\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=4\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Adc\n"
    "[Property]\nType=TA_D_Item\nName=Converter\nSymbol=Conv\nAllocate=no\n"
    "[Property]\nType=TPrscPrphItem\nName=Prescaler\nSymbol=Presc\nAllocate=no\n"
    "PrscPrphType=AD\n"
    "[Property]\nType=TA_D_Item\nName=Owned converter\nSymbol=Owned\nAllocate=yes\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// Builds the text form of a macro list as the processor stores it: \x01 opens, \x03 separates and
// \x02 closes. Items 7, undef, undef become \x01 7 \x03 undef \x03 undef \x02 without the blanks;
// no items give just the opening and closing marks.
std::string PackList(const std::vector<std::string>& items) {
    std::string text = "\x01";
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : "\x03") + items[i];
    }
    return text + "\x02";
}

// Computes the A/D prescaler: its values are those the test sets, with the clock source the
// item names recorded.
class TPrescalingCpu final : public tCPUUniversal_GDN {
public:
    TPrescalingCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    // The two values are written even when the answer is false, so a test of the refusal shows
    // that the item goes by the returned result and not by the numbers left in low and high.
    bool SetADPrescaler(TComp*, std::string_view clockSource, std::uint32_t& low,
                        std::uint32_t& high, const TTimingRequest&) override {
        source = clockSource;
        low = 7;
        high = 9;
        return answer;
    }
    // Records each notice as device:prescaler:bean, for example ADC_MODE:0:Tad for a bean named
    // Tad. Without a bean the last part and its colon are left out.
    bool NotifyADRequest(std::string_view device, TComp* bean, int prescaler) override {
        notices.push_back(std::string(device) + ":" + std::to_string(prescaler) +
                          (bean != nullptr ? ":" + bean->GetName() : std::string()));
        return false;
    }
    std::string source;
    bool answer = true;
    // Grows over the whole test, in call order; a test that compares it whole has to clear it
    // first.
    std::vector<std::string> notices;
};

// The CPU model is a parameter so that the same bean can run on the plain data-driven model or on
// one that overrides single answers. Members of the base need this-> here because the base depends
// on the template parameter.
template <class TCpuType> class TAdcFixture : public TPrphBeanFixture<TCpuType> {
protected:
    TAdcFixture() {
        // The description is installed and its name entered in the catalogue before a bean of that
        // type is added.
        this->roots.WriteInstalled("Beans/Adc/Adc.bean", AdcDescription);
        this->catalogue.beans.insert("Adc");
        bean = this->AddEnabled("Adc", "Adc");
    }
    template <class T> T& Of(TBean* owner, std::string_view symbol) {
        auto* const item = dynamic_cast<T*>(owner->PropertyList()->FindItemBySymbol(symbol));
        EXPECT_NE(item, nullptr) << symbol;
        return *item;
    }
    TBean* bean = nullptr;
};

using ADItemTest = TAdcFixture<tCPUUniversal_GDN>;

TEST_F(ADItemTest, DefinesControlResultAndChannelSymbols) {
    auto& converter = Of<TA_D_Item>(bean, "Conv");
    EXPECT_EQ(converter.getResourceKindText(), "A/D converter");
    EXPECT_FALSE(converter.GetAllocate());
    converter.setText("ADC");
    // Writes the symbols for the converter chosen just above; the checks below read them back from
    // the macro processor.
    converter.makeDefines();
    TMacroProcessor& mp = *this->env.Status().MacroProcessor;
    // One control register and one result register give 0, the channel list its count.
    EXPECT_EQ(mp.SymbolValue("ConvCtrlNum"), "0");
    EXPECT_EQ(mp.SymbolValue("ConvCtrl0Reg"), "ADCSRA");
    EXPECT_EQ(mp.SymbolValue("ConvResultNum"), "0");
    EXPECT_EQ(mp.SymbolValue("ConvResult0Reg"), "ADC");
    EXPECT_EQ(mp.SymbolValue("ConvResult0Dev"), "ADC_RESULT");
    std::vector<std::string> channels;
    ASSERT_TRUE(converter.GetChannels(false, false, channels));
    // Stops the test here because front() on an empty list is undefined.
    ASSERT_FALSE(channels.empty());
    EXPECT_EQ(mp.SymbolValue("ConvChannelNum"), std::to_string(channels.size()));
    EXPECT_EQ(mp.SymbolValue("ConvChannel0"), channels.front());
    // The pin items reach the channels through their interface.
    const auto* const asPinLink = dynamic_cast<const IADConverterPinItem*>(&converter);
    ASSERT_NE(asPinLink, nullptr);
    std::vector<std::string> pins;
    EXPECT_TRUE(asPinLink->GetChannels(true, false, pins));
    // With no converter chosen there is nothing to list, and the call reports that by its result.
    converter.setText("");
    EXPECT_FALSE(converter.GetChannels(false, false, channels));
}

TEST_F(ADItemTest, ChecksNameKindAndAnotherBeansUse) {
    auto& converter = Of<TA_D_Item>(bean, "Conv");
    converter.setDefinedReadOnly(false);
    TBean* const other = AddEnabled("Adc", "Adc");
    auto& owned = Of<TA_D_Item>(other, "Owned");
    owned.setText("ADC");
    // The first row below only means something once the other bean really holds the converter, so
    // this ends the test if the claim did not take.
    ASSERT_EQ(Owner("ADC"), other);
    struct Row {
        const char* name;
        const char* value;
        // A std::string, unlike its neighbours, because the first row joins in the other bean's
        // device name at run time.
        std::string error;
    };
    const Row rows[] = {
        {"used_by_another_bean", "ADC",
         "A/D converter is already used by the bean: " + other->GetDeviceName()},
        {"unknown", "NoSuchConverter", "Unknown A/D converter name: \"NoSuchConverter\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        converter.setText(row.value);
        converter.recheck();
        EXPECT_TRUE(converter.hasError());
        EXPECT_EQ(converter.errorText(), row.error);
    }
    // Emptying the owner's item gives the converter up, so the very name refused in the first row
    // is now accepted.
    owned.setText("");
    converter.setText("ADC");
    converter.recheck();
    EXPECT_FALSE(converter.hasError()) << converter.errorText();
    // A father not chosen yet judges nothing.
    auto& father = Of<TPrphItem>(bean, "Presc");
    father.setText("");
    converter.SetFather(&father);
    converter.recheck();
    EXPECT_FALSE(converter.hasError()) << converter.errorText();
    // Takes the link off again before the fixture and its items go away.
    converter.SetFather(nullptr);
}

TEST_F(ADItemTest, PrescalerKeepsItsTypeAndTheDataDrivenModelComputesNothing) {
    auto& prescaler = Of<TPrscPrphItem>(bean, "Presc");
    EXPECT_EQ(prescaler.PrescalerPeripheryType(), TPrscPrphType::pptAD);
    TLines lines;
    prescaler.saveItem(lines);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PrscPrphType=AD"), lines.end());
    // Read-only by definition, it takes the chip's only A/D prescaler.
    prescaler.setDefinedReadOnly(true);
    prescaler.itemChanged(nullptr);
    EXPECT_EQ(prescaler.getText(), "ADC_MODE");
    prescaler.SetConversionTiming(TTimingRequest{});
    EXPECT_FALSE(prescaler.IsValid());
    prescaler.makeDefines();
    // No symbol at all is expected, not one with an empty value.
    EXPECT_FALSE(env.Status().MacroProcessor->SymbolValue("PrescPrescLo").has_value());
}

using PrescalingTest = TAdcFixture<TPrescalingCpu>;

// The sample's converter with three result registers.
class TThreeResultsCpu final : public tCPUUniversal_GDN {
public:
    TThreeResultsCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    [[nodiscard]] TNewList GetDeviceMembers(std::string_view name,
                                            const TDeviceFeatureSet& required,
                                            std::vector<std::uint16_t>* states,
                                            const TDeviceFeatureSet& forbidden) const override {
        // Only the query for the converter's result registers is answered here; every other one
        // goes to the sample chip, so the control register and channels stay as they were.
        if (name == "ADC" && required == Features("ADC")) {
            return std::vector<std::string>{"ADC_RESULT", "RES_B", "RES_C"};
        }
        return tCPUUniversal_GDN::GetDeviceMembers(name, required, states, forbidden);
    }
};

using ThreeResultsTest = TAdcFixture<TThreeResultsCpu>;

TEST_F(ThreeResultsTest, ResultNumIsTheLastIndexAndChannelNumTheCount) {
    auto& converter = Of<TA_D_Item>(bean, "Conv");
    converter.setText("ADC");
    converter.makeDefines();
    TMacroProcessor& mp = *this->env.Status().MacroProcessor;
    // Three registers are numbered 0 to 2, hence 2; the single register of the plain sample gives
    // 0.
    EXPECT_EQ(mp.SymbolValue("ConvResultNum"), "2");
    EXPECT_EQ(mp.SymbolValue("ConvResult2Dev"), "RES_C");
    std::vector<std::string> channels;
    ASSERT_TRUE(converter.GetChannels(false, false, channels));
    EXPECT_EQ(mp.SymbolValue("ConvChannelNum"), std::to_string(channels.size()));
}

TEST_F(PrescalingTest, ListsTheValueForActiveModesAndUndefForTheOthers) {
    auto& prescaler = Of<TPrscPrphItem>(bean, "Presc");
    prescaler.setText("ADC_MODE");
    prescaler.SetConversionTiming(TTimingRequest{});
    EXPECT_TRUE(prescaler.IsValid());
    // Without a father the clock source is the converter the prescaler feeds.
    EXPECT_EQ(davez->source, "ADC");
    EXPECT_EQ(prescaler.PrescLo(0), 7U);
    // These three fix the expected lists: only mode 0 is active, so the computed value stands
    // first and undef fills the other two places.
    ASSERT_TRUE(bean->IsActiveInSpeedMode(0));
    ASSERT_FALSE(bean->IsActiveInSpeedMode(1));
    ASSERT_FALSE(bean->IsActiveInSpeedMode(2));
    prescaler.makeDefines();
    TMacroProcessor& mp = *this->env.Status().MacroProcessor;
    EXPECT_EQ(mp.SymbolValue("PrescPrescLo"), PackList({"7", "undef", "undef"}));
    EXPECT_EQ(mp.SymbolValue("PrescPrescHi"), PackList({"9", "undef", "undef"}));
    // The model still hands back 7 and 9, yet the item must become invalid.
    davez->answer = false;
    prescaler.SetConversionTiming(TTimingRequest{});
    EXPECT_FALSE(prescaler.IsValid());
}

// PrphLink=Presc ties the conversion time to the prescaler item by its symbol, so the time's
// request follows whatever prescaler is selected there.
constexpr std::string_view TimedAdcDescription =
    "[AdcTime]\nDescription=Timed converter\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=3\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Tad\n"
    "[Property]\nType=TPrscPrphItem\nName=Prescaler\nSymbol=Presc\nAllocate=no\n"
    "PrscPrphType=AD\n"
    "[Property]\nType=TTmngItem\nName=Conversion time\nSymbol=Time\nTimingType=convtime\n"
    "TimingInfo=AD\nDefaultUnit=us\nUnitTypes=time,\nPrphLink=Presc\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// The conversion time goes to the converter's request store with the number of the selected
// prescaler, the model being told first; a new prescaler selection takes the request back, so the
// next timing pass gathers the requests again.
TEST_F(PrescalingTest, AConversionTimeIsStoredAndGatheredAgainOnANewSelection) {
    roots.WriteInstalled("Beans/AdcTime/AdcTime.bean", TimedAdcDescription);
    catalogue.beans.insert("AdcTime");
    TBean* const timed = AddEnabled("AdcTime", "Tad");
    ASSERT_NE(timed, nullptr);
    auto& prescaler = Of<TPrscPrphItem>(timed, "Presc");
    auto& time = Of<TTmngItem>(timed, "Time");
    prescaler.setText("ADC_MODE");
    time.setText("104 us");
    // Drops notices caused by the setup, leaving only those of the setTiming call.
    davez->notices.clear();
    time.setTiming();
    EXPECT_EQ(davez->notices, std::vector<std::string>{"ADC_MODE:0:" + timed->GetName()});
    // Tells two cases apart: -1 means that no request store is named ADC_MODE, while 0 means that
    // the store exists but does not hold this item. Positions of held requesters start at 1.
    const auto requesterIndex = [this, &time]() {
        for (const auto& [name, ad] : davez->TimingState().ADRequests) {
            if (name == "ADC_MODE") {
                return ad->RequesterIndex(&time);
            }
        }
        return -1;
    };
    EXPECT_EQ(requesterIndex(), 1);
    prescaler.setText("");
    // Expecting 0 and not -1 shows that the request was withdrawn while its store stayed.
    EXPECT_EQ(requesterIndex(), 0);
}

} // namespace
} // namespace ds::test
