/*
 * Drives the items of a CPU bean's property list and checks both sides of each: the text, value
 * and status that the item shows, and what reaches the CPU model behind it. The fixture writes the
 * text of a bean into the user data folder, and the first call of Cpu() creates that bean and adds
 * it to the project, so a test sets an item found by symbol and then reads the model. Items that
 * need no CPU are tried on a bare list with an environment of their own. errorText() carries the
 * normal status as well as errors, so the tests pair it with hasError() where the difference
 * matters. Beeps are counted through one global handler.
 */
#include "project/cpu_items.h"

#include "project/bean.h"

#include "template/macro_processor.h"
#include "template/symbol_list.h"

#include "foundation/ks_sts.h"

#include "items/items_test_support.h"
#include "project/project_test_support.h"
#include "support/recording_project_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// A CPU bean with a crystal of 1 to 16 MHz, a sub clock, a PLL output of the low speed mode and
// the clock sources of the high and low speed modes.
constexpr std::string_view ClockedCpu =
    "[Davez]\nDescription=The CPU of the tests\nVersion=01.00\n[Options]\n"
    "[Properties]\nPropertyCount=6\n"
    "[Property]\nType=TCompNameItem\nName=CPU Name\nSymbol=DeviceName\nDefaultValue=Cpu\n"
    "[Property]\nType=TCpuFreqItem\nName=Crystal\nSymbol=Xtal\nDefaultValue=8\nMinValue=1\n"
    "MaxValue=16\nClockType=XTAL\n"
    "[Property]\nType=TCpuFreqItem\nName=Sub clock\nSymbol=SubXtal\nMinValue=0\nMaxValue=40\n"
    "ClockType=LowXTAL\n"
    "[Property]\nType=TCpuFreqItem\nName=PLL clock\nSymbol=PllLow\nDefaultValue=8\nMinValue=0\n"
    "MaxValue=100\nClockType=pll\n"
    "[Property]\nType=TCpuSpeedModeItem\nName=High clock\nSymbol=HighSpeedClock\n"
    "DefaultValue=Main clock frequency / \n"
    "[Property]\nType=TCpuSpeedModeItem\nName=Low clock\nSymbol=LowSpeedClock\n"
    "DefaultValue=Main clock frequency / \n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// The members are built before the constructor body runs, so env and project already exist when
// the bean file is written. The file in turn has to be there before the first Cpu() call, which is
// why the bean is created on demand and not as a member.
class CpuItemsTest : public ::testing::Test {
protected:
    // The beep count is shared by all tests of the program, so it starts from zero here; a test of
    // this fixture can then compare it with an absolute number.
    CpuItemsTest() {
        RegisterCpuItemClasses();
        test::BeepCount() = 0;
        SetWarningBeepHandler(&test::CountBeep);
        WriteFileAtomic(JoinPath(DataFiles().UserRoot(), "CPUs/Davez/Davez.bean"), ClockedCpu);
    }
    // The handler is global state and would otherwise go on counting for tests that run later.
    ~CpuItemsTest() override { SetWarningBeepHandler(nullptr); }

    // Builds the bean once and returns the same one afterwards, so the items a test has fetched
    // and the model it reads belong to one CPU.
    test::TTestCpuBean& Cpu() {
        if (m_cpu == nullptr) {
            m_cpu = dynamic_cast<test::TTestCpuBean*>(project.AddNode(
                CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())));
        }
        return *m_cpu;
    }
    // The symbol is one of the Symbol entries of ClockedCpu, and T has to fit the class that its
    // Type line names, because the cast is checked at run time.
    template <class T> T& Item(std::string_view symbol) {
        auto* const item = dynamic_cast<T*>(Cpu().PropertyList()->FindItemBySymbol(symbol));
        EXPECT_NE(item, nullptr) << symbol;
        return *item;
    }

    test::TProjectEnv env;
    test::TTestProject project;

private:
    // Borrowed: the bean itself is handed to the project. Null until the first call of Cpu().
    test::TTestCpuBean* m_cpu = nullptr;
};

TEST(IntgEnumItem, NameThenNumberAndAShorterList) {
    test::TItemsEnv env;
    TSymbolList symbols;
    // Makes the defines of the item land in the local table, where the lambda below can look them
    // up.
    env.Status().MacroProcessor->SetPrgDefines(&symbols);
    TInspList list(&env.Status());
    auto* item =
        static_cast<TIntgEnumItem*>(list.GetItem(list.Add(std::make_unique<TIntgEnumItem>(&list))));
    item->setSymbol("Speed");
    item->setMaxValue(100);
    item->setTypeSpec(test::AddEnumSpec("typeSpeed", {"Fast", "Slow"}));
    EXPECT_EQ(item->imageIndex(), 0); // one radix: the list button first

    // The name is matched without regard to case, and the item then reads back in the spelling of
    // the list.
    item->setText("slow");
    EXPECT_EQ(item->GetEnumIndex(), 1);
    EXPECT_EQ(item->getText(), "Slow");
    // 12 is no name of the list, so it is taken as a number: the index becomes -1 and the text is
    // the number itself.
    item->setText("12");
    EXPECT_EQ(item->GetEnumIndex(), -1);
    EXPECT_EQ(item->value(), 12);
    EXPECT_EQ(item->getText(), "12");
    item->makeDefines();
    // Returns a marker for a symbol that was not defined at all, so that case cannot be confused
    // with one defined as empty text.
    const auto value = [&symbols](std::string_view name) {
        for (int i = 0; i < symbols.Count(); ++i) {
            if (symbols.Name(i) == name) {
                return std::string(symbols.Value(i));
            }
        }
        return std::string("(none)");
    };
    // makeDefines writes two symbols: the item's own symbol holds the number, and the same symbol
    // with Index added holds the position in the list.
    EXPECT_EQ(value("SpeedIndex"), "-1");
    EXPECT_EQ(value("Speed"), "12");

    item->SetEnumIndex(1);
    EXPECT_EQ(item->getText(), "Slow");
    // Index 1 was chosen in the list of two names. The new list has only index 0, so the choice
    // moves there instead of pointing past the end.
    item->setTypeSpec(test::AddEnumSpec("typeOne", {"Only"}));
    EXPECT_EQ(item->GetEnumIndex(), 0);
    EXPECT_EQ(item->getText(), "Only");
    // This test does not use the fixture that zeroes the count, so it compares with the count
    // taken just before.
    const int beeps = test::BeepCount();
    item->SetEnumIndex(3);
    EXPECT_EQ(test::BeepCount(), beeps + 1);
    // The symbol table was declared after env and is destroyed before it, so the processor is
    // detached while the table still exists.
    env.Status().MacroProcessor->SetPrgDefines(nullptr);
}

TEST(IntgEnumItem, AStoredIndexBeyondTheListReadsAsANumber) {
    test::TItemsEnv env;
    TInspList list(&env.Status());
    TIntgEnumItem item(&list);
    item.setMaxValue(100);
    item.setTypeSpec(test::AddEnumSpec("typeSpeed", {"Fast", "Slow"}));
    int cursor = 0;
    // The list has the indexes 0 and 1, so the stored 5 names nothing. The item falls back to the
    // number stored beside it, 7.
    item.loadState(test::Lines("Value=7\nIndex=5\n"), cursor);
    EXPECT_EQ(item.GetEnumIndex(), -1);
    EXPECT_EQ(item.getText(), "7");
    TLines saved;
    item.saveState(saved);
    // The corrected index is what gets saved, so the bad 5 does not survive a load and save.
    EXPECT_NE(std::find(saved.begin(), saved.end(), "Index=-1"), saved.end());
}

// A recommended limit counts only above 0, also where the range itself starts below it.
TEST(CpuFreqItem, HintNamesARecommendedLimitOnlyWhenOneIsSet) {
    struct TRow {
        std::string name;
        double warnIfGtr;
        std::string hint;
    };
    // The limit of -1 lies inside the range of -5 to 10, so a test against the range alone would
    // name it in the hint; the sign has to be looked at too.
    const std::vector<TRow> rows = {
        {"no_limit", -1, "Frequency in range from -5.0 to 10.0MHz"},
        {"zero_limit", 0, "Frequency in range from -5.0 to 10.0MHz"},
        {"limit_inside", 4,
         "Frequency in range from -5.0 to 10.0MHz, but producer recommends frequency under "
         "4.0MHz."},
    };
    test::TItemsEnv env;
    TInspList list(&env.Status());
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TCpuFreqItem item(&list);
        item.setMinValue(-5.0);
        item.setMaxValue(10.0);
        item.SetWarnIfGtr(row.warnIfGtr);
        bool html = false;
        EXPECT_EQ(item.getShowHint(html), row.hint);
    }
}

TEST_F(CpuItemsTest, CrystalIsKeptInRangeAndPassedToTheCpu) {
    auto& xtal = Item<TCpuFreqItem>("Xtal");
    EXPECT_EQ(xtal.ClockType(), TClckType::clkXTAL);
    // 20 is above the MaxValue of 16. The item takes 16, beeps once, and passes the limited value
    // to the model, not the typed one.
    xtal.setTextFromEditor("20");
    // The qualified call goes straight to the version of the base class, past any override in
    // TCpuFreqItem.
    EXPECT_EQ(xtal.TRealItem::getValue(), 16);
    EXPECT_EQ(Cpu().Model().GetXtal(), 16);
    EXPECT_EQ(xtal.getText(), "16.0");
    EXPECT_EQ(test::BeepCount(), 1);

    // A disabled crystal still keeps the value set on it, 12, but the model is told 0, so the two
    // sides differ on purpose here.
    xtal.setDisabled(true);
    xtal.setValue(12);
    EXPECT_EQ(xtal.TRealItem::getValue(), 12);
    EXPECT_EQ(Cpu().Model().GetXtal(), 0);
}

TEST_F(CpuItemsTest, TypedCrystalShowsTheNewValueAtOnce) {
    auto& xtal = Item<TCpuFreqItem>("Xtal");
    // The value comes from DefaultValue in the bean text. Asserting it first makes sure that
    // typing 12 really is a change.
    ASSERT_EQ(xtal.getValue(), 8);
    xtal.setTextFromEditor("12");
    EXPECT_EQ(Cpu().Model().GetXtal(), 12);
    // No recheck() is called in between: the edit itself has to refresh the status text.
    EXPECT_EQ(xtal.errorText(), "12.0 MHz");
}

TEST_F(CpuItemsTest, PllOfTheLowModeIsSetInThatModeAndTheModeComesBack) {
    auto& pll = Item<TCpuFreqItem>("PllLow");
    EXPECT_EQ(pll.ClockType(), TClckType::clkPLL); // any other text than the three
    std::string reason;
    ASSERT_TRUE(Cpu().Model().InitModel(reason));
    // Mode 0 is the mode that has to come back. PllLow belongs to mode 1, so setting it means a
    // switch there and a return.
    project.Status().SpeedModeIndex = 0;
    pll.setValue(24);
    // Without this check the loop below would pass on an empty record, when the PLL had not been
    // set at all.
    ASSERT_FALSE(Cpu().Model().pllSpeedModes.empty());
    for (const int mode : Cpu().Model().pllSpeedModes) {
        EXPECT_EQ(mode, 1);
    }
    EXPECT_EQ(project.Status().SpeedModeIndex, 0);
    EXPECT_EQ(pll.TRealItem::getValue(), 24);
    // The 8 is the default of the crystal in ClockedCpu. A multiplier of 3 and a divider of 1
    // would fit, as 3 * 8 / 1 = 24; the test leaves the choice of the pair open.
    EXPECT_EQ(pll.PllMultiplier() * 8 / pll.PllDivider(), 24);

    pll.recheck();
    EXPECT_FALSE(pll.hasError()) << pll.errorText();
    EXPECT_EQ(pll.errorText(), "Xtal * " + std::to_string(pll.PllMultiplier()) + " / " +
                                   std::to_string(pll.PllDivider()));
    // recheck() is held to the same rule as setValue(): the current mode is unchanged afterwards.
    EXPECT_EQ(project.Status().SpeedModeIndex, 0);
}

TEST_F(CpuItemsTest, SubClockOfZeroMeansNone) {
    auto& sub = Item<TCpuFreqItem>("SubXtal");
    sub.recheck();
    EXPECT_FALSE(sub.hasError());
    EXPECT_EQ(sub.errorText(), "no sub clock XTAL");
    bool html = false;
    const std::string hint = sub.getShowHint(html);
    // The bean text allows 0 to 40, yet the hint starts at 32.0. The lower bound shown is
    // therefore not the MinValue of the property, which is 0 only so that "none" can be entered.
    EXPECT_NE(hint.find("Frequency in range from 32.0 to 40.0kHz"), std::string::npos) << hint;
    EXPECT_TRUE(hint.ends_with(" Zero value means no sub XTAL.")) << hint;

    // 20 lies within the 0 to 40 of the bean text, so it is stored and reaches the model
    // unchanged. Only recheck() reports that it is under the limit of 32.
    sub.setValue(20);
    EXPECT_EQ(Cpu().Model().GetLowClock(), 20);
    sub.recheck();
    EXPECT_EQ(sub.errorText(), "Frequency is below the limit 32.0kHz");
    sub.setValue(36);
    sub.recheck();
    EXPECT_FALSE(sub.hasError());
    EXPECT_EQ(sub.errorText(), "36.0 kHz");
}

TEST_F(CpuItemsTest, SlowerModeMayNotRunFaster) {
    auto& high = Item<TCpuSpeedModeItem>("HighSpeedClock");
    auto& low = Item<TCpuSpeedModeItem>("LowSpeedClock");
    // The high mode is set first, so that the 8 MHz of the low mode have 4 MHz to be compared
    // with. The slower mode carries the error; the high one stays without.
    high.SetFrequency(4);
    low.SetFrequency(8);
    EXPECT_TRUE(low.hasError());
    EXPECT_EQ(low.errorText(), "CPU in this mode is faster than in high speed mode");
    EXPECT_FALSE(high.hasError()) << high.errorText();
    EXPECT_EQ(high.errorText(), "4.0 MHz");

    // Switching the check off removes the error but not the value: the status goes back to the
    // plain frequency.
    low.SetDisableChecking(true);
    low.recheck();
    EXPECT_FALSE(low.hasError());
    EXPECT_EQ(low.errorText(), "8.0 MHz");

    // The check between the modes is still off here, so the messages for an unknown text and for
    // an empty one do not depend on it.
    low.setText("Nothing of the CPU");
    low.recheck();
    EXPECT_EQ(low.errorText(), "Error in selected value");
    low.setText("");
    low.recheck();
    EXPECT_EQ(low.errorText(), "Unassigned speed mode");
}

TEST_F(CpuItemsTest, VariantIsTheCpusAndARefusedOneChangesNothing) {
    TInspList& list = *Cpu().PropertyList();
    // The item goes into the list of the CPU bean itself, through which it reaches the variants of
    // that CPU.
    auto* item = static_cast<TCpuVariantItem*>(
        list.GetItem(list.Add(std::make_unique<TCpuVariantItem>(&list))));
    EXPECT_EQ(item->getText(), "64-pin");
    EXPECT_EQ(item->getItems().values, (std::vector<std::string>{"64-pin", "48-pin"}));
    item->setText("100-pin");
    EXPECT_EQ(item->getText(), "64-pin");
    // A name the CPU does not list is kept as the CPU's missing variant until one is chosen.
    EXPECT_EQ(Cpu().Model().MissingVariant(), "100-pin");
    // A listed name is accepted and also clears the missing variant that the refused name left
    // behind.
    item->setText("48-pin");
    EXPECT_EQ(item->getText(), "48-pin");
    EXPECT_EQ(Cpu().Model().MissingVariant(), "");
}

TEST_F(CpuItemsTest, UsedPeripheralTellsWhoUsesIt) {
    test::TRecordingInspectorWindow window;
    auto& model = Cpu().Model();
    TInspList list(&project.Status());
    auto* used = static_cast<TCpuUsedPrphItem*>(
        list.GetItem(list.Add(std::make_unique<TCpuUsedPrphItem>(&list))));
    used->setTypeSpec(test::AddEnumSpec("typeUsed", {"yes", "no"}));
    // The item name is the name of the peripheral looked up in the CPU, here the same PTA that is
    // reserved below.
    used->setItemName("PTA");
    used->recheck();
    EXPECT_EQ(used->errorText(), "CPU is disabled"); // the inspector shows another node

    // The state is read only while the inspector shows the CPU node; with any other node the item
    // reports the CPU as disabled.
    window.node = &Cpu();
    used->recheck();
    EXPECT_EQ(used->errorText(), "");
    auto tally = TBean::Create("PulseTally", &project.Status());
    ASSERT_NE(tally, nullptr);
    tally->SetName("Tally1");
    model.ResourceUse("PTA", *tally);
    used->recheck();
    EXPECT_EQ(used->errorText(), "Used by the bean \"Tally1\"");

    auto second = TBean::Create("PulseTally", &project.Status());
    model.ResourceUse("PTA", *second);
    // With two users the text is the same for both settings, but only index 0, "yes", turns it
    // into an error.
    used->setIndex(1);
    used->recheck();
    EXPECT_FALSE(used->hasError());
    EXPECT_EQ(used->errorText(), "Used by more beans");
    used->setIndex(0);
    used->recheck();
    EXPECT_TRUE(used->hasError());
    // The reservations refer to tally and second, which end with this test, while the model lives
    // on in the fixture's project.
    model.ResourceAllRelease();
}

TEST_F(CpuItemsTest, ProjectNodeItemListsEnabledBeansAndOptionallyTheCpu) {
    Cpu().SetName("Cpu");
    TInspList list(&project.Status());
    auto* item =
        static_cast<TProjNodeItem*>(list.GetItem(list.Add(std::make_unique<TProjNodeItem>(&list))));
    EXPECT_TRUE(item->ShowBeans());
    // Beans are shown by default, but the project holds only the CPU, which is left out until it
    // is asked for.
    EXPECT_TRUE(item->getItems().values.empty());
    item->SetShowTargetCpu(true);
    EXPECT_EQ(item->getItems().values, std::vector<std::string>{"Cpu"});
    // The name is compared without regard to case, so "cpu" finds the bean "Cpu".
    item->setText("cpu");
    item->recheck();
    EXPECT_FALSE(item->hasError());
    item->setText("Other");
    item->recheck();
    EXPECT_EQ(item->errorText(), "Unknown name");
    item->SetShowBeans(false);
    // Inherited beans are a refinement of showing beans: with ShowBeans off, the request to show
    // them has no effect.
    item->SetShowInhrBeans(true);
    EXPECT_FALSE(item->ShowInhrBeans());
}

} // namespace
} // namespace ds
