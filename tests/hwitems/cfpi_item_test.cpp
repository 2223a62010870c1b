// The compare, overflow-test and capture items on the sample chip: the kind table and the width
// it keeps, the effective maximum count and the counter mask up to 64 bits, the definition keys,
// the candidate rules, the checks, the shared real-time interrupt, the symbols of a system
// compare item, a capture cleared by its input pin and a cleared capture giving back the devices
// of the items that follow it.
#include "hwitems/cfpi_item.h"

#include "hwitems/cntr_item.h"
#include "hwitems/intr_item.h"
#include "hwitems/port_item.h"
#include "hwitems/prio_item.h"
#include "hwitems/prph_bean_fixture.h"
#include "hwitems/shrd_item.h"

#include "items/bool_date_items.h"
#include "items/item_class_registry.h"

#include "foundation/ks_sts.h"
#include "foundation/sectioned_text.h"
#include "project/program_options.h"
#include "template/macro_processor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ds {
namespace {

// A counter with a system compare item and its interrupt with a priority, a second compare paired
// with it, an overflow test of the first, and a capture with its input pin and a counter the user
// cannot set.
constexpr std::string_view CmpDescription =
    "[Cmp]\nDescription=Compare\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=12\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Cmp\n"
    "[Property]\nType=TBoolItem\nName=Entire timer\nSymbol=Entire\nTypeSpec=typeYesNo\n"
    "DefaultValue=no\n"
    "[Property]\nType=TCntrItem\nName=Counter\nSymbol=Tmr\nAllocate=no\n"
    "[Property]\nType=TPrioItem\nName=Interrupt priority\nSymbol=Priority\n"
    "[Property]\nType=TIntrItem\nName=Interrupt\nSymbol=Intr\nAllocate=no\nPrioLink=Priority\n"
    "[Property]\nType=TCfpiItem\nName=Compare\nSymbol=_Cmp1\nAllocate=no\nCfpiType=compare\n"
    "CompWidth=all\nCntrLink=Tmr\nIntrLink=Intr\nEntrLink=Entire\n"
    "[Property]\nType=TPortItem\nName=Output pin\nSymbol=OutPin\nAllocate=no\nPortType=pin\n"
    "[Property]\nType=TCfpiItem\nName=Second\nSymbol=Second\nAllocate=no\nScndLink=_Cmp1\n"
    "OutPLink=OutPin\n"
    "[Property]\nType=TOverFlowTestItem\nName=Overflow\nSymbol=Ovf\nAllocate=no\n"
    "CompLink=_Cmp1\n"
    "[Property]\nType=TPortItem\nName=Input pin\nSymbol=InPin\nAllocate=no\nPortType=pin\n"
    "[Property]\nType=TCntrItem\nName=Capture counter\nSymbol=CapTmr\nAllocate=no\n"
    "[Property]\nType=TCaptItem\nName=Capture\nSymbol=Cap\nAllocate=no\nInvoke=no\n"
    "InpPLink=InPin\nCntrLink=CapTmr\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// A capture whose counter and interrupt take the timer and the vector for the bean; the tests make
// both items ones the user cannot set.
constexpr std::string_view CaptDescription =
    "[Capt]\nDescription=Capture\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=5\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Capt\n"
    "[Property]\nType=TPortItem\nName=Input pin\nSymbol=CapPin\nAllocate=no\nPortType=capture\n"
    "[Property]\nType=TCntrItem\nName=Counter\nSymbol=CapTmr\nAllocate=yes\n"
    "[Property]\nType=TIntrItem\nName=Interrupt\nSymbol=CapInt\nAllocate=yes\n"
    "[Property]\nType=TCaptItem\nName=Capture\nSymbol=Cap\nAllocate=no\nInvoke=no\n"
    "InpPLink=CapPin\nIntrLink=CapInt\nCntrLink=CapTmr\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// Besides its name the bean holds one shared item, so what it offers to other beans depends on no
// channel, counter or pin of its own. The test of the shared interrupt creates it under the name
// "Rti" and reads the offered entry back from the chip.
constexpr std::string_view SharingDescription =
    "[Sharing]\nDescription=Sharing\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=2\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Rti\n"
    "[Property]\nType=TShrdItem\nName=Shared\nSymbol=Shared\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// The sample chip with features added to or taken from devices.
class TChannelCpu final : public tCPUUniversal_GDN {
public:
    TChannelCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    // The chip's own features come first, then the additions, then the removals. A feature named
    // in both maps for one device therefore ends up absent, whatever the chip says. A device in
    // neither map keeps the features of the sample chip.
    void GetDeviceFeatures(std::string_view name, TDeviceFeatureSet& features) const override {
        tCPUUniversal_GDN::GetDeviceFeatures(name, features);
        if (const auto at = added.find(std::string(name)); at != added.end()) {
            features += at->second;
        }
        if (const auto at = removed.find(std::string(name)); at != removed.end()) {
            features -= at->second;
        }
    }
    // A counter listed here has no timing source.
    void GetDeviceClockSource(std::string_view name, std::string& source,
                              bool& shared) const override {
        // The base call fills both results first. For a listed counter just the source text is
        // then emptied, so the shared flag keeps the chip's answer.
        tCPUUniversal_GDN::GetDeviceClockSource(name, source, shared);
        if (unclocked.count(std::string(name)) != 0) {
            source.clear();
        }
    }
    void ResourceUseEx(TComp* bean, std::string_view name, int first, int kind,
                       int third) override {
        // The use is noted before it is passed on, so the record holds what was asked for whatever
        // the chip does with it. Name and kind are joined by a colon: kind 5 for TC1_IC is kept as
        // "TC1_IC:5". The list grows over the whole test.
        kinds.push_back(std::string(name) + ":" + std::to_string(kind));
        tCPUUniversal_GDN::ResourceUseEx(bean, name, first, kind, third);
    }
    // The keys are exact device names such as "TC1_OCA" or "TC1"; a counter and its channel are
    // separate entries. Tests change these maps while items are alive, and an item that has
    // already listed its candidates is told through DropCandidates.
    std::map<std::string, TDeviceFeatureSet> added;
    std::map<std::string, TDeviceFeatureSet> removed;
    std::set<std::string> unclocked;
    std::vector<std::string> kinds;
};

class CfpiItemTest : public test::TPrphBeanFixture<TChannelCpu> {
protected:
    // The three definitions are written and entered in the catalogue before the Cmp bean is
    // created, since its items come from the definition text. The other two beans are added by the
    // tests that need them.
    CfpiItemTest() {
        roots.WriteInstalled("Beans/Cmp/Cmp.bean", CmpDescription);
        roots.WriteInstalled("Beans/Sharing/Sharing.bean", SharingDescription);
        roots.WriteInstalled("Beans/Capt/Capt.bean", CaptDescription);
        catalogue.beans.emplace("Cmp");
        catalogue.beans.emplace("Sharing");
        catalogue.beans.emplace("Capt");
        // Set before the bean is made; the tests below compare device names such as "TC0_OCA"
        // literally.
        ProgramOptions().RenamePeripheries = false;
        bean = AddEnabled("Cmp", "Cmp");
    }
    // T selects the item class expected behind the symbol. Changing the Type of a property in
    // CmpDescription makes the cast fail here, and the message names the symbol that was asked
    // for.
    template <class T> T& Get(std::string_view symbol) {
        auto* const item = dynamic_cast<T*>(bean->PropertyList()->FindItemBySymbol(symbol));
        EXPECT_NE(item, nullptr) << symbol;
        return *item;
    }
    TCfpiItem& Compare() { return Get<TCfpiItem>("_Cmp1"); }
    TCfpiItem& Second() { return Get<TCfpiItem>("Second"); }
    // Hands out the one processor of the test environment after a reset, so a second call also
    // affects a reference obtained earlier. Call it before makeDefines: a reset afterwards would
    // discard the symbols the test wants to read.
    TMacroProcessor& Symbols() {
        TMacroProcessor& mp = *env.Status().MacroProcessor;
        mp.ResetAll();
        mp.SetAllowGlobalDefines(true);
        return mp;
    }

    // Filled by the constructor. Get searches this bean's properties, and the allocation tests
    // compare the owner of a device with it.
    TBean* bean = nullptr;
};

TEST(CfpiType, TextsRoundTripAndAnUnknownTextIsACompare) {
    // The order is that of the enumerators, because the loop casts the index to TCfpiType. A kind
    // inserted in the middle of the enumeration needs its text at the same position here, and the
    // indexes 5 and 7 below, the two shared kinds, may have to move with it.
    const std::vector<std::string_view> texts = {"compare",
                                                 "compare-reset",
                                                 "compare/free",
                                                 "free running",
                                                 "compare/timer overflow/RTI",
                                                 "compare/timer overflow/RTI/shared RTI",
                                                 "RTI",
                                                 "shared RTI",
                                                 "PWM",
                                                 "PWM/PPG",
                                                 "PPG period",
                                                 "PPG duty",
                                                 "PPG special"};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto type = static_cast<TCfpiType>(i);
        EXPECT_EQ(CfpiTypeText(type), texts[i]);
        EXPECT_EQ(CfpiTypeFromText(texts[i]), type);
        // Sharing belongs to the texts that end in "shared RTI", at 5 and 7. The plain "RTI" at 6
        // lies between them, so a simple range of kinds would not do.
        EXPECT_EQ(IsSharedCfpiType(type), i == 5 || i == 7) << texts[i];
    }
    // Both texts give the first kind. The empty one matches no entry and falls back to it;
    // "Compare" arrives there whether or not letter case counts, so this line does not settle that
    // question.
    EXPECT_EQ(CfpiTypeFromText("Compare"), TCfpiType::ct_COMPARE);
    EXPECT_EQ(CfpiTypeFromText(""), TCfpiType::ct_COMPARE);
}

// A width of w bits gives 2^w - 1, for example 8 gives 255. At 64 the plain formula fails, because
// shifting a 64-bit value by 64 is undefined in C++, so the top width is checked by itself. Zero
// and negative widths give an empty mask.
TEST(CfpiType, TheMaskHasNoOverflowAtSixtyFourBits) {
    EXPECT_EQ(CounterMaskOfWidth(0), 0U);
    EXPECT_EQ(CounterMaskOfWidth(-1), 0U);
    EXPECT_EQ(CounterMaskOfWidth(8), 255U);
    EXPECT_EQ(CounterMaskOfWidth(16), 65535U);
    EXPECT_EQ(CounterMaskOfWidth(48), 0xFFFFFFFFFFFFULL);
    EXPECT_EQ(CounterMaskOfWidth(64), std::numeric_limits<std::uint64_t>::max());
}

// One item runs through the rows, so a change of kind has to replace the three sets and not add to
// them: COM_RESET, required by the second row, must be gone in the third. The alternative set is a
// second way to qualify; PWM/PPG accepts a channel with PWM or one with PERIOD. PG is forbidden to
// the plain compares but required by the special kind.
TEST_F(CfpiItemTest, EachKindTakesItsFeatureSets) {
    TCfpiItem& item = Compare();
    struct TRow {
        TCfpiType type;
        std::string_view required;
        std::string_view alternative;
        std::string_view forbidden;
    };
    const std::vector<TRow> rows = {
        {TCfpiType::ct_COMPARE, "TIMER", "", "INTERRUPT PG ISPIN"},
        {TCfpiType::ct_COMP_RESET, "TIMER COM_RESET", "", "INTERRUPT PG ISPIN"},
        {TCfpiType::ct_COMP_S_RTI, "TIMER", "T_FREE", "INTERRUPT PG ISPIN"},
        {TCfpiType::ct_SWRTI, "", "", ""},
        {TCfpiType::ct_PWM_PPG, "TIMER PWM", "TIMER PERIOD", "INTERRUPT PG ISPIN"},
        {TCfpiType::ct_PPGduty, "TIMER DUTY", "", "INTERRUPT ISPIN"},
        {TCfpiType::ct_PPG_special, "TIMER PG", "", "PERIOD DUTY INTERRUPT ISPIN"},
    };
    for (const TRow& row : rows) {
        item.SetCfpiType(row.type);
        EXPECT_EQ(item.RequiredFeatures(), test::Features(row.required)) << row.required;
        EXPECT_EQ(item.AlternativeFeatures(), test::Features(row.alternative)) << row.required;
        EXPECT_EQ(item.ForbiddenFeatures(), test::Features(row.forbidden)) << row.required;
    }
}

// The width is part of the required features: 16 bits on a PWM item adds BITS16 to TIMER PWM. It
// survives the change from compare to PWM, but the change to free running resets it to all widths
// and takes BITS16 out again.
TEST_F(CfpiItemTest, TheWidthFollowsACountingKindAndIsRefusedOnAnother) {
    TCfpiItem& item = Compare();
    item.SetCompWidth(TTimerWidth::twidth_16);
    item.SetCfpiType(TCfpiType::ct_PWM);
    EXPECT_EQ(item.RequiredFeatures(), test::Features("TIMER PWM BITS16"));
    EXPECT_EQ(item.GetCompWidth(), TTimerWidth::twidth_16);
    item.SetCfpiType(TCfpiType::ct_FREERUN);
    EXPECT_EQ(item.RequiredFeatures(), test::Features("T_FREE"));
    EXPECT_EQ(item.GetCompWidth(), TTimerWidth::twidth_ALL);
    // A width on a kind that does not count is refused with the item's beep.
    BeginNoBeep(&env.Status());
    item.SetCompWidth(TTimerWidth::twidth_8);
    // The flag is read between BeginNoBeep and EndNoBeep, while the beep is still held back. The
    // refusal leaves the required features as they were, which is checked after the section has
    // ended.
    EXPECT_TRUE(env.Status().BeepPending);
    EndNoBeep(&env.Status());
    EXPECT_EQ(item.RequiredFeatures(), test::Features("T_FREE"));
}

TEST_F(CfpiItemTest, TheDefinitionKeysReadAndWriteTheEffectiveMaximum) {
    // The item has no owner and no device is chosen, so the values read back come from the
    // definition lines and the item's defaults.
    TCfpiItem item(nullptr);
    // A minimum count of -1 stands until a MinCount key is read, which keeps it apart from a
    // defined minimum of 0.
    EXPECT_EQ(item.GetMinCount(), -1);
    const TLines lines = {"CfpiType=PWM", "NotRequestedInterrupt=yes", "CompWidth=16", "MinCount=5",
                          "MaxCount=100000"};
    int cursor = 0;
    item.loadItem(lines, cursor);
    EXPECT_EQ(item.GetCfpiType(), TCfpiType::ct_PWM);
    EXPECT_EQ(item.GetCompWidth(), TTimerWidth::twidth_16);
    EXPECT_EQ(item.GetMinCount(), 5);
    TLines saved;
    item.saveItem(saved);
    // Compares whole lines, so both the key and the written value must match. The stored maximum
    // of 100000 exceeds the 16-bit mask and is therefore saved as 65535, not as it was read.
    const auto has = [&](std::string_view line) {
        return std::find(saved.begin(), saved.end(), line) != saved.end();
    };
    EXPECT_TRUE(has("CfpiType=PWM"));
    EXPECT_TRUE(has("CompWidth=16"));
    // Without a device the mask is that of 16 bits.
    EXPECT_TRUE(has("MaxCount=65535"));
    // This search looks at the start of the line, so the key is found with whatever value it might
    // carry. The key is accepted on loading but not written back.
    EXPECT_FALSE(std::any_of(saved.begin(), saved.end(), [](const std::string& line) {
        return line.rfind("NotRequestedInterrupt", 0) == 0;
    }));
    // An unknown kind is a compare; an unknown width keeps the width.
    TCfpiItem other(nullptr);
    const TLines odd = {"CfpiType=sometimes", "CompWidth=12"};
    // loadItem takes the cursor by reference, so it is set to the first line again before the
    // second list is read.
    cursor = 0;
    other.loadItem(odd, cursor);
    EXPECT_EQ(other.GetCfpiType(), TCfpiType::ct_COMPARE);
    EXPECT_EQ(other.GetCompWidth(), TTimerWidth::twidth_ALL);
}

// The effective maximum is the stored value when it is positive and fits the channel's mask, and
// the mask itself otherwise. With TC1_OCA, 1000 stays 1000 while 0, -5 and 100000 all give 65535.
// TC0_OCA has 8 bits, so the same 1000 becomes 255. Without a device the 16-bit mask applies.
TEST_F(CfpiItemTest, TheMaximumCountIsTheStoredValueBelowTheMask) {
    TCfpiItem& item = Compare();
    struct TRow {
        std::string_view device;
        std::int64_t stored;
        std::int64_t effective;
    };
    const std::vector<TRow> rows = {
        {"", 0, 65535},          {"TC1_OCA", 0, 65535},
        {"TC1_OCA", 1000, 1000}, {"TC1_OCA", 100000, 65535},
        {"TC1_OCA", -5, 65535},  {"TC0_OCA", 1000, 255},
    };
    for (const TRow& row : rows) {
        item.setText(row.device);
        item.SetMaxCount(row.stored);
        EXPECT_EQ(item.GetMaxCount(), row.effective) << row.device << " " << row.stored;
    }
}

TEST_F(CfpiItemTest, ASixtyFourBitChannelKeepsItsFullMask) {
    // TChannelCpu subtracts after it adds, so BITS16 drops out although it is listed in both maps,
    // and the 64-bit width remains. Leaving BITS16 in place would give the channel two widths at
    // once.
    davez->added["TC1_OCA"] = test::Features("BITS16");
    davez->added["TC1_OCA"].Include(FeatWidth64);
    davez->removed["TC1_OCA"] = test::Features("BITS16");
    TCfpiItem& item = Compare();
    item.setText("TC1_OCA");
    EXPECT_EQ(item.GetCounterMask(), std::numeric_limits<std::uint64_t>::max());
    // As a signed count the mask is the largest one, never 0.
    EXPECT_EQ(item.GetMaxCount(), std::numeric_limits<std::int64_t>::max());
    item.SetMaxCount(1000);
    EXPECT_EQ(item.GetMaxCount(), 1000);
    TMacroProcessor& mp = Symbols();
    item.makeDefines();
    // The symbol is written from the unsigned mask, 2^64 - 1. Neither the maximum count of 1000
    // set just above nor the limit of a signed count shows in it.
    EXPECT_EQ(mp.SymbolValue("CmpMask_1"), "18446744073709551615");
}

// An item whose symbol is _Cmp1 defines names that carry the suffix _1, while an ordinary symbol
// such as Second is put in front of the name. Templates depend on both forms, so a change to how
// either is built breaks the text that reads them.
TEST_F(CfpiItemTest, ASystemCompareDefinesItsRegisterSymbols) {
    TCfpiItem& item = Compare();
    item.setText("TC0_OCA");
    TMacroProcessor& mp = Symbols();
    item.makeDefines();
    EXPECT_EQ(mp.SymbolValue("CompareName_1"), davez->GetDeviceDefaultName("TC0_OCA"));
    EXPECT_EQ(mp.SymbolValue("Compare_1Reg"), "OCR0A");
    // Addresses reach the templates as decimal text: 0x47 is defined as "71" and 0x44 as "68".
    EXPECT_EQ(mp.SymbolValue("Compare_1Addr"), std::to_string(0x47));
    EXPECT_EQ(mp.SymbolValue("FFMode_1Reg"), "TCCR0A");
    EXPECT_EQ(mp.SymbolValue("FFMode_1Addr"), std::to_string(0x44));
    EXPECT_EQ(mp.SymbolValue("CmpMask_1"), "255");
    // Another item names its symbols after its own.
    Second().setText("TC0_OCB");
    TMacroProcessor& again = Symbols();
    Second().makeDefines();
    EXPECT_EQ(again.SymbolValue("SecondComp"
                                "Reg"),
              "OCR0B");
    // Both channels of the timer have their own compare register, OCR0A and OCR0B, but share the
    // mode register TCCR0A.
    EXPECT_EQ(again.SymbolValue("SecondFlFlReg"), "TCCR0A");
    EXPECT_EQ(again.SymbolValue("SecondMask"), "255");
}

TEST_F(CfpiItemTest, PairedComparesOnOneDeviceBothReportDuplicateUsage) {
    // ScndLink is written in the definition of Second alone, yet the pairing holds in both
    // directions. This is what lets a choice in either item clear the other.
    ASSERT_EQ(Second().SecondCompare(), &Compare());
    ASSERT_EQ(Compare().SecondCompare(), &Second());
    Compare().setText("TC0_OCA");
    // Choosing the other's device clears the other unless it is being edited.
    Second().setText("TC0_OCA");
    EXPECT_EQ(Compare().getText(), "");
    Compare().setText("TC0_OCA");
    EXPECT_EQ(Second().getText(), "");
    // Marks the first item as being edited, so the choice in the second does not empty it. That is
    // how both come to hold TC0_OCA here; the mark is taken off before the checks run.
    Compare().setSettingText(true);
    Second().setText("TC0_OCA");
    Compare().setSettingText(false);
    ASSERT_EQ(Compare().getText(), "TC0_OCA");
    // Both items are checked after both have their device, because the finding depends on the
    // partner's text as well as on the item's own.
    Compare().recheck();
    Second().recheck();
    EXPECT_NE(Compare().errorText().find("Duplicate usage"), std::string::npos)
        << Compare().errorText();
    EXPECT_NE(Second().errorText().find("Duplicate usage"), std::string::npos)
        << Second().errorText();
}

TEST_F(CfpiItemTest, CandidateRulesKeepNamesAndStatesParallel) {
    TCfpiItem& item = Second();
    // Asks the item afresh and returns a copy of the names, so the list held in the test does not
    // change when the candidates are rebuilt.
    const auto names = [&] { return item.getItems().values; };
    const std::vector<std::string> all = names();
    EXPECT_TRUE(std::find(all.begin(), all.end(), "TC0_OCA") != all.end());
    // The watchdog's channel is never offered.
    EXPECT_TRUE(std::find(all.begin(), all.end(), "WDT") == all.end());
    // A counter of a real-time interrupt keeps only the kinds that may use one.
    davez->added["TC0"] = TDeviceFeatureSet{FeatPinMark};
    // The item keeps the list it has built and does not notice that the chip's features changed.
    // The list is dropped after the change and before the next getItems, or the old candidates
    // would still be offered.
    item.DropCandidates();
    const TPopupValues compare = item.getItems();
    // Name and icon belong together by index. A rule that removes a name without its icon would
    // shift the states of the names after it.
    EXPECT_EQ(compare.values.size(), compare.icons.size());
    EXPECT_TRUE(std::find(compare.values.begin(), compare.values.end(), "TC0_OCA") ==
                compare.values.end());
    EXPECT_TRUE(std::find(compare.values.begin(), compare.values.end(), "TC1_OCA") !=
                compare.values.end());
    // A change of kind renews the list without a call to DropCandidates. TC0 still carries its
    // mark, but this kind may use such a counter, so TC0_OCA is offered again.
    item.SetCfpiType(TCfpiType::ct_COMP_RTI);
    const TPopupValues rti = item.getItems();
    EXPECT_EQ(rti.values.size(), rti.icons.size());
    EXPECT_TRUE(std::find(rti.values.begin(), rti.values.end(), "TC0_OCA") != rti.values.end());
    // A value the list no longer offers is an error.
    item.SetCfpiType(TCfpiType::ct_COMPARE);
    // TC0_OCB also belongs to the marked TC0, so the compare kind does not offer it. The text is
    // accepted when set, and the error appears at the check.
    item.setText("TC0_OCB");
    item.recheck();
    EXPECT_TRUE(item.hasError());
}

// The compare finds its counter through CntrLink. Each side reports the mismatch in its own words:
// the channel says it is not from TC1, and the counter says it does not contain TC0_OCA.
TEST_F(CfpiItemTest, ACounterOfAnotherTimerIsReported) {
    auto& counter = Get<TCntrItem>("Tmr");
    counter.setText("TC1");
    Compare().setText("TC0_OCA");
    Compare().recheck();
    EXPECT_NE(
        Compare().errorText().find("Peripheral \"TC0_OCA\" is not from the timer counter: \"TC1\""),
        std::string::npos)
        << Compare().errorText();
    // The counter learns the channel's counter through the channel item.
    counter.recheck();
    EXPECT_NE(counter.errorText().find("The timer does not contain compare register: TC0_OCA"),
              std::string::npos)
        << counter.errorText();
    // TC1_OCA is a channel of the counter already chosen, so the finding goes away without a
    // change to the counter.
    Compare().setText("TC1_OCA");
    Compare().recheck();
    EXPECT_FALSE(Compare().hasError()) << Compare().errorText();
}

// A channel whose counter the model gives no clock is neither offered to nor accepted by an item
// that allocates it; one that does not allocate may name it.
TEST_F(CfpiItemTest, ACounterWithoutTimingSourceServesNoAllocatingItem) {
    auto& counter = Get<TCntrItem>("Tmr");
    counter.setText("TC1");
    TCfpiItem& item = Compare();
    item.setText("TC1_OCA");
    davez->unclocked.insert("TC1");
    // The counter has lost its clock, but the compare is defined with Allocate=no, so naming the
    // channel is still accepted.
    item.recheck();
    EXPECT_FALSE(item.hasError()) << item.errorText();
    item.SetAllocate(true);
    item.recheck();
    EXPECT_EQ(item.errorText(), "No timing information for this device");
    // With the entire timer the counter item holds the timer: the channel allocates nothing.
    auto& entire = Get<TBoolItem>("Entire");
    entire.setValue(true);
    // GetAllocate gives the effective answer, not the request made by SetAllocate(true). The
    // request survives the entire-timer setting: when that is switched back to no, the item
    // allocates again and the error returns.
    ASSERT_FALSE(item.GetAllocate());
    item.recheck();
    EXPECT_FALSE(item.hasError()) << item.errorText();
    entire.setValue(false);
    item.recheck();
    EXPECT_EQ(item.errorText(), "No timing information for this device");
    item.DropCandidates();
    const std::vector<std::string> offered = item.getItems().values;
    EXPECT_TRUE(std::find(offered.begin(), offered.end(), "TC1_OCA") == offered.end());
    EXPECT_TRUE(std::find(offered.begin(), offered.end(), "TC0_OCA") != offered.end());
    // The clock is given back and the candidates are dropped before the check, so the result does
    // not rest on the list built while TC1 was unclocked.
    davez->unclocked.clear();
    item.DropCandidates();
    item.recheck();
    EXPECT_FALSE(item.hasError()) << item.errorText();
}

TEST_F(CfpiItemTest, TheOutputPinMustBeAPinOfTheChannel) {
    auto& pin = Get<TPortItem>("OutPin");
    TCfpiItem& item = Second();
    ASSERT_EQ(item.OutputPin(), &pin);
    // PD6 is an output of TC0_OCA but not of TC0_OCB. The two channels belong to the same timer,
    // so the check has to look at the pin of the channel and not at the counter.
    pin.setText("PD6");
    item.setText("TC0_OCB");
    item.recheck();
    EXPECT_NE(item.errorText().find("Peripheral \"TC0_OCB\" has not output into pin \"PD6\""),
              std::string::npos)
        << item.errorText();
    item.setText("TC0_OCA");
    item.recheck();
    EXPECT_FALSE(item.hasError()) << item.errorText();
    // A pin the channel cannot drive any longer gives the channel up.
    pin.setText("PD5");
    // The change of the pin reaches the channel item by itself, with no recheck in between. The
    // test demands that the old channel is gone and leaves open what the text is afterwards.
    EXPECT_NE(item.getText(), "TC0_OCA");
}

TEST_F(CfpiItemTest, AnUnknownNameIsReported) {
    // Setting an unknown name does not fail by itself; the finding is made by the check that
    // follows.
    Compare().setText("OCR9");
    Compare().recheck();
    EXPECT_NE(Compare().errorText().find("Unknown peripheral name: \"OCR9\""), std::string::npos)
        << Compare().errorText();
}

TEST_F(CfpiItemTest, TheSharedInterruptIsOfferedAndNamesItsUsers) {
    TBean* const offering = AddEnabled("Sharing", "Rti");
    auto* const shared =
        dynamic_cast<TShrdItem*>(offering->PropertyList()->FindItemBySymbol("Shared"));
    ASSERT_NE(shared, nullptr);
    // The offer is entered again under the bean's unique name.
    offering->SetEnabled(false);
    // Called by hand after each change of the enabled state so that the shared item looks at its
    // bean again: first to withdraw the old offer, then to enter the new one.
    shared->itemChanged(nullptr);
    offering->SetEnabled(true);
    shared->itemChanged(nullptr);
    // The entry is looked up under the name the bean really has, not under the "Rti" it was asked
    // to take.
    const std::string entry = offering->GetDeviceName();
    ASSERT_TRUE(davez->HasSharedDeviceEntry(entry));
    TCfpiItem& item = Second();
    item.SetCfpiType(TCfpiType::ct_SWRTI);
    item.SetAllocate(true);
    // The list must equal this single entry: the software kind offers shared interrupts and no
    // compare channel of the chip.
    EXPECT_EQ(item.getItems().values, std::vector<std::string>{entry});
    item.setText(entry);
    item.recheck();
    EXPECT_FALSE(item.hasError()) << item.errorText();
    // A shared entry has no timer of the chip behind it, so a fixed marker is returned in place of
    // a counter name.
    EXPECT_EQ(item.GetCounterOf(entry), TCntrItem::SharedRtiCounter);
    // The user is recorded by the name of its bean, not by the symbol of the item that chose the
    // entry.
    EXPECT_EQ(shared->Users(), std::vector<std::string>{bean->GetDeviceName()});
    TMacroProcessor& mp = Symbols();
    item.makeDefines();
    EXPECT_EQ(mp.SymbolValue("SecondSharedRTI"), "yes");
    EXPECT_EQ(mp.SymbolValue("SecondName"), entry);
    // The kind with compare channels offers the devices and the shared entries.
    item.SetCfpiType(TCfpiType::ct_COMP_S_RTI);
    const std::vector<std::string> both = item.getItems().values;
    ASSERT_FALSE(both.empty());
    // In the mixed list the shared entries follow the devices of the chip, so the one entry stands
    // last.
    EXPECT_EQ(both.back(), entry);
    EXPECT_TRUE(std::find(both.begin(), both.end(), "TC0_OCA") != both.end());
}

TEST_F(CfpiItemTest, ACaptureLosingItsInputPinClearsItselfAndItsCounter) {
    auto& capture = Get<TCaptItem>("Cap");
    auto& counter = Get<TCntrItem>("CapTmr");
    auto& pin = Get<TPortItem>("InPin");
    // Being read-only makes the counter follow the capture: choosing TC1_IC fills in TC1, and
    // clearing the capture empties it again.
    counter.setReadOnly(true);
    capture.setText("TC1_IC");
    EXPECT_EQ(counter.getText(), "TC1");
    // PB0 is the capture input of TC1_IC, so the channel stays. PB1 is not, and the pin change
    // alone clears the capture and then its counter.
    pin.setText("PB0");
    EXPECT_EQ(capture.getText(), "TC1_IC");
    pin.setText("PB1");
    EXPECT_EQ(capture.getText(), "");
    EXPECT_EQ(counter.getText(), "");
}

// A capture emptied, set to a name that is no channel or cleared because its input pin is no
// capture input of it leaves the interrupt and the counter it set, which the user cannot change,
// empty too, and the bean gives all three devices back.
TEST_F(CfpiItemTest, AClearedCaptureClearsAndReleasesItsInterruptAndCounter) {
    // A row either sets a new text on the capture or, when value is null, moves the input pin. An
    // empty text is a value of its own and must not be mistaken for null.
    struct Row {
        const char* name;
        const char* value;
        bool interruptFollowsCapture;
        // The default lets rows leave the last initializer out; just the row in which the capture
        // allocates its channel itself gives it.
        bool captureAllocates = false;
    };
    const std::vector<Row> rows = {
        {"emptied", "", false},
        {"unknown_name", "NOPE", false},
        {"emptied_with_a_following_interrupt", "", true},
        {"unknown_name_with_a_following_interrupt", "NOPE", true},
        {"emptied_when_the_capture_allocates_itself", "", false, true},
        // A null value: the input pin moves from the capture's input to another pin.
        {"input_pin_no_capture_input", nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TBean* const capt = AddEnabled("Capt", "Capt");
        auto& capture = dynamic_cast<TCaptItem&>(Item(capt, "Cap"));
        auto& counter = dynamic_cast<TCntrItem&>(Item(capt, "CapTmr"));
        auto& interrupt = dynamic_cast<TIntrItem&>(Item(capt, "CapInt"));
        // Counter and interrupt are made unchangeable for the user before the capture gets its
        // channel. Items the user can set are left alone, so without this there would be nothing
        // for the capture to fill in and later clear.
        counter.setReadOnly(true);
        interrupt.setDefinedReadOnly(true);
        interrupt.setReadOnly(true);
        if (row.interruptFollowsCapture) {
            // A link reaches only items loaded before it: the interrupt is told its source here.
            interrupt.SetIntSrcPeriphery(&capture);
        }
        capture.SetAllocate(row.captureAllocates);
        capture.setText("TC1_IC");
        // The vector's name is kept now because the interrupt's text is empty by the time its
        // release is checked.
        const std::string vector = interrupt.getText();
        ASSERT_FALSE(vector.empty());
        EXPECT_EQ(counter.getText(), "TC1");
        // The bean holds the channel in the rows where the capture does not allocate, too. Its
        // counter and interrupt are both defined with Allocate=yes.
        EXPECT_EQ(Owner("TC1_IC"), capt);
        EXPECT_EQ(Owner("TC1"), capt);
        EXPECT_EQ(Owner(vector), capt);

        if (row.value != nullptr) {
            capture.setText(row.value);
        } else {
            auto& pin = dynamic_cast<TPortItem&>(Item(capt, "CapPin"));
            pin.setText("PB0");
            // PB0 has to keep the channel first. Otherwise the empty text after the move to PD6
            // could come from the first pin change and prove nothing about the second.
            ASSERT_EQ(capture.getText(), "TC1_IC");
            pin.setText("PD6");
            EXPECT_EQ(capture.getText(), "");
        }
        EXPECT_EQ(interrupt.getText(), "");
        EXPECT_EQ(counter.getText(), "");
        EXPECT_EQ(Owner("TC1_IC"), nullptr);
        EXPECT_EQ(Owner("TC1"), nullptr);
        EXPECT_EQ(Owner(vector), nullptr);
        // The timer is free for another bean.
        TPrphItem& other = Item(first, "Counter");
        other.SetAllocate(true);
        other.setText("TC1");
        other.recheck();
        EXPECT_FALSE(other.hasError()) << other.errorText();
        EXPECT_EQ(Owner("TC1"), first);
        // Taking the timer may give its channel to the new owner as well, so the test demands just
        // that the capture's bean no longer holds it.
        EXPECT_NE(Owner("TC1_IC"), capt);
        // The borrowed timer is given back and the capture's bean is disabled before the next row,
        // which adds a new Capt bean and needs TC1 and its vector free again.
        other.setText("");
        other.SetAllocate(false);
        capt->SetEnabled(false);
    }
}

TEST_F(CfpiItemTest, ACaptureChecksItsPinAndDefinesItsSymbols) {
    auto& capture = Get<TCaptItem>("Cap");
    EXPECT_EQ(capture.RequiredFeatures(), TDeviceFeatureSet{FeatT_CAP});
    capture.SetInvokeRequired(true);
    EXPECT_EQ(capture.RequiredFeatures(), test::Features("T_CAP CAP_INVOKE"));
    // Taken back so that the check and the symbols below are tested with T_CAP as the one required
    // feature.
    capture.SetInvokeRequired(false);
    capture.setText("TC1_IC");
    capture.recheck();
    EXPECT_FALSE(capture.hasError()) << capture.errorText();
    TMacroProcessor& mp = Symbols();
    capture.makeDefines();
    EXPECT_EQ(mp.SymbolValue("CapName"), davez->GetDeviceDefaultName("TC1_IC"));
    EXPECT_EQ(mp.SymbolValue("CapCaptureReg"), "ICR1");
}

TEST_F(CfpiItemTest, TheOverflowTestHoldsItsDeviceOnlyWhenItDiffers) {
    auto& overflow = Get<TOverFlowTestItem>("Ovf");
    EXPECT_EQ(overflow.MainCompare(), &Compare());
    EXPECT_EQ(overflow.GetCfpiType(), TCfpiType::ct_COMPARE);
    overflow.SetAllocate(true);
    Compare().setText("TC1_OCA");
    overflow.setText("TC1_OCA");
    // GetAllocated tells whether the device is held, in contrast to the request made by
    // SetAllocate. The main compare already names TC1_OCA, so the overflow test does not take it a
    // second time; TC1_OCB differs and is taken.
    EXPECT_FALSE(overflow.GetAllocated());
    overflow.setText("TC1_OCB");
    EXPECT_TRUE(overflow.GetAllocated());
    Compare().setText("TC1_OCB");
    // The main compare has moved to TC1_OCB, the device the overflow test holds. The overflow test
    // is notified here and gives up its own hold.
    overflow.itemChanged(&Compare());
    EXPECT_FALSE(overflow.GetAllocated());
}

TEST_F(CfpiItemTest, TheClassesReplaceTheirStandInsByName) {
    const auto compare = CreateItemByClassName("TCfpiItem", nullptr);
    const auto overflow = CreateItemByClassName("TOverFlowTestItem", nullptr);
    const auto capture = CreateItemByClassName("TCaptItem", nullptr);
    // These checks are fatal because className is called through one of the pointers right after
    // them.
    ASSERT_NE(compare, nullptr);
    ASSERT_NE(overflow, nullptr);
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(overflow->className(), "TOverFlowTestItem");
    EXPECT_NE(dynamic_cast<TCfpiItem*>(compare.get()), nullptr);
    EXPECT_NE(dynamic_cast<TOverFlowTestItem*>(overflow.get()), nullptr);
    EXPECT_NE(dynamic_cast<TCaptItem*>(capture.get()), nullptr);
    // The bean's change scripts read the counts of both compare classes.
    EXPECT_NE(dynamic_cast<ICountItem*>(compare.get()), nullptr);
    EXPECT_NE(dynamic_cast<ICountItem*>(overflow.get()), nullptr);
}

TEST_F(CfpiItemTest, TheFlagsAndTheAllocationFollowKindAndTimer) {
    TCfpiItem& item = Compare();
    auto& entire = Get<TBoolItem>("Entire");
    // The first four fields set up the row: type is the kind, added the features given to TC1_OCA,
    // entireTimer the linked switch and reload the RELOAD feature of TC1. The flags pwm, ppg and
    // allocate are the expected answers.
    struct TRow {
        std::string_view name;
        TCfpiType type;
        std::string_view added;
        bool entireTimer;
        bool reload;
        bool pwm;
        bool ppg;
        bool allocate;
    };
    using T = TCfpiType;
    // The flags depend on kind and channel together: PWM/PPG on a PWM channel sets both, on a
    // PERIOD channel neither, while the PPG period kind sets ppg on the same PERIOD channel. The
    // allocation falls away for an entire timer or a reloading counter without touching the flags,
    // as the whole-timer duty row shows with ppg true and allocate false.
    const std::vector<TRow> rows = {
        {"compare", T::ct_COMPARE, "", false, false, false, false, true},
        {"pwm", T::ct_PWM, "", false, false, true, false, true},
        {"pwm_ppg_with_pwm", T::ct_PWM_PPG, "PWM", false, false, true, true, true},
        {"pwm_ppg_period", T::ct_PWM_PPG, "PERIOD", false, false, false, false, true},
        {"ppg_period", T::ct_PPGperiod, "PERIOD", false, false, false, true, true},
        {"ppg_duty", T::ct_PPGduty, "DUTY", false, false, false, true, true},
        {"whole_timer_compare", T::ct_COMPARE, "", true, false, false, false, false},
        {"whole_timer_duty_counts_on_its_feed", T::ct_PPGduty, "DUTY", true, false, false, true,
         false},
        {"reloading_counter", T::ct_COMPARE, "", false, true, false, false, false},
    };
    // Allocation is requested once for all rows, so the false answers come from the entire timer
    // or from RELOAD and not from a missing request.
    item.SetAllocate(true);
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Both entries are assigned anew for every row, so no feature of the row before is left
        // over. An empty set for TC1 takes RELOAD away again.
        davez->added["TC1_OCA"] = test::Features(row.added);
        davez->added["TC1"] = row.reload ? test::Features("RELOAD") : TDeviceFeatureSet{};
        entire.setText(row.entireTimer ? "yes" : "no");
        item.SetCfpiType(row.type);
        item.setText("TC1_OCA");
        EXPECT_EQ(item.PwmFlag("TC1_OCA"), row.pwm);
        EXPECT_EQ(item.PpgFlag("TC1_OCA"), row.ppg);
        EXPECT_EQ(item.GetAllocate(), row.allocate);
    }
}

TEST_F(CfpiItemTest, AllocatingTakesTheChannelForTheBean) {
    TCfpiItem& item = Compare();
    item.SetAllocate(true);
    item.setText("TC1_OCA");
    EXPECT_TRUE(item.GetAllocated());
    EXPECT_EQ(Owner("TC1_OCA"), bean);
    item.setText("TC1_OCB");
    // Moving to another channel releases the old one in the same step; a bean that kept both would
    // block TC1_OCA for others.
    EXPECT_EQ(Owner("TC1_OCA"), nullptr);
    EXPECT_EQ(Owner("TC1_OCB"), bean);
}

// A capture channel is taken as a use of its own kind.
TEST_F(CfpiItemTest, AllocatingACaptureTakesItsKindOfUse) {
    auto& capture = Get<TCaptItem>("Cap");
    capture.SetAllocate(true);
    capture.setText("TC1_IC");
    EXPECT_TRUE(capture.GetAllocated());
    EXPECT_EQ(Owner("TC1_IC"), bean);
    // The list must hold exactly this one use, so neither creating the bean nor choosing the
    // channel may take anything else. It is compared before the capture is emptied, while the
    // record covers just the taking.
    EXPECT_EQ(davez->kinds, std::vector<std::string>{"TC1_IC:5"});
    capture.setText("");
    EXPECT_EQ(Owner("TC1_IC"), nullptr);
}

TEST_F(CfpiItemTest, AnInterruptTheUserCannotSetFollowsTheChannel) {
    auto& interrupt = Get<TIntrItem>("Intr");
    auto& priority = Get<TPrioItem>("Priority");
    // IntrLink in the definition gives the compare its interrupt. The way back, from the interrupt
    // to its source, is set by hand below.
    ASSERT_EQ(Compare().Interrupt(), &interrupt);
    // A link reaches only items loaded before it: the interrupt is told its source here.
    interrupt.SetIntSrcPeriphery(&Compare());
    interrupt.setDefinedReadOnly(true);
    interrupt.setReadOnly(true);
    // With the interrupt closed to the user, choosing the channel is enough to fill in the vector
    // of TC0_OCA.
    Compare().setText("TC0_OCA");
    EXPECT_EQ(interrupt.getText(), "TIMER0_COMPA_vect");
    // The priority's check gives an emptied interrupt the channel's vector again.
    priority.setText("high priority");
    // Empties the interrupt without the channel filling it in at once, so the vector that returns
    // is the work of the priority's check.
    interrupt.ClearValueQuietly();
    priority.check();
    EXPECT_EQ(interrupt.getText(), "TIMER0_COMPA_vect");
    // An interrupt the user sets is left alone.
    interrupt.setReadOnly(false);
    interrupt.ClearValueQuietly();
    // Even a direct request to follow the channel leaves the text empty, because the interrupt is
    // open to the user again and an empty choice is then the user's own.
    Compare().SyncInterrupt();
    EXPECT_EQ(interrupt.getText(), "");
}

} // namespace
} // namespace ds
