// The watchdog items on the sample chip: the watchdog takes the chip's only watchdog, names no
// output pin without the counter's entry, defines its register symbols, and the action item
// judges each action on the features of the watchdog's counter and chooses one by itself.
#include "hwitems/wdog_item.h"

#include "hwitems/prph_bean_fixture.h"

#include "items/type_spec.h"
#include "template/macro_processor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ds::test {
namespace {

// Runs a watchdog item and its action item inside a bean built from an in-memory description, on a
// CPU whose counter features and entries each test can change. The fixture installs the
// description, enables the bean and fetches both items by symbol. Tests that need a device then
// call itemChanged(nullptr), which makes the watchdog item take one. State is changed first, on
// the CPU or the item, and read only after a call such as changed or recheck.
constexpr std::string_view WdogDescription =
    "[Wdog]\nDescription=Watchdog\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=3\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Wdog\n"
    "[Property]\nType=TWdogItem\nName=Watchdog\nSymbol=WDog\nAllocate=yes\n"
    "[Property]\nType=TWdogActnItem\nName=Action\nSymbol=Action\nWDogLink=WDog\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// The sample's watchdog counter with the reset and NMI features as the test sets them.
class TWatchdogCpu final : public tCPUUniversal_GDN {
public:
    TWatchdogCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    void GetDeviceFeatures(std::string_view name, TDeviceFeatureSet& features) const override {
        tCPUUniversal_GDN::GetDeviceFeatures(name, features);
        if (name != "WDTC") {
            return;
        }
        // Both directions are needed: the base call has already filled the set, so a flag that is
        // false has to take its feature out.
        const auto set = [&](std::string_view keyword, bool on) {
            const int bit = FindFeatureKeyword(keyword).value_or(-1);
            on ? features.Include(bit) : features.Exclude(bit);
        };
        set("WRES", reset);
        set("WNMI", nmi);
    }
    [[nodiscard]] TNewList GetDeviceSpecials(std::string_view name) const override {
        TNewList specials = tCPUUniversal_GDN::GetDeviceSpecials(name);
        if (name == "WDTC" && !output.empty()) {
            // The base may return no list at all; an empty one takes its place so that push_back
            // has a vector to work on.
            specials = specials.value_or(std::vector<std::string>{});
            // With output "12" the added entry reads "WATCHDOGoutput()=12".
            specials->push_back("WATCHDOGoutput()=" + output);
        }
        return specials;
    }
    bool reset = true;
    bool nmi = false;
    // Empty means that no entry is added and the base's list is returned unchanged.
    std::string output;
};

class WdogItemTest : public TPrphBeanFixture<TWatchdogCpu> {
protected:
    WdogItemTest() {
        roots.WriteInstalled("Beans/Wdog/Wdog.bean", WdogDescription);
        catalogue.beans.insert("Wdog");
        bean = AddEnabled("Wdog", "Wdog");
        // The casts give null when the symbol is missing or belongs to another item type, so the
        // tests assert the pointers before using them.
        watchdog = dynamic_cast<TWdogItem*>(bean->PropertyList()->FindItemBySymbol("WDog"));
        action = dynamic_cast<TWdogActnItem*>(bean->PropertyList()->FindItemBySymbol("Action"));
        // The order fixes the action indexes used below: 0 is reset, 1 is NMI, 2 is pin.
        spec->Items = {"reset", "NMI", "pin"};
        if (action != nullptr) {
            action->setTypeSpec(spec.get());
        }
    }
    void Features(bool reset, bool nmi) {
        davez->reset = reset;
        davez->nmi = nmi;
    }
    TBean* bean = nullptr;
    TWdogItem* watchdog = nullptr;
    TWdogActnItem* action = nullptr;
    // The fixture owns the spec; the action item is handed only the raw pointer.
    std::unique_ptr<TEnumSpec> spec = std::make_unique<TEnumSpec>();
};

TEST_F(WdogItemTest, TakesTheOnlyWatchdogAndNamesNoPinWithoutTheEntry) {
    ASSERT_NE(watchdog, nullptr);
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(watchdog->isEditable());
    watchdog->itemChanged(nullptr);
    EXPECT_EQ(watchdog->getText(), "WDT");
    EXPECT_EQ(WatchdogCounter(*davez, "WDT"), "WDTC");
    // The sample's counter has no "WATCHDOGoutput" entry.
    EXPECT_EQ(watchdog->OutputPinName(), "");
    EXPECT_EQ(watchdog->GetOutputPin(), "");
    watchdog->recheck();
    EXPECT_FALSE(watchdog->hasError()) << watchdog->errorText();
    EXPECT_EQ(action->WatchDog(), watchdog);
    // An entry names the output by its package pin; one that is no pin number names none.
    struct Row {
        const char* name;
        std::string entry;
        std::string pin;
    };
    const Row rows[] = {
        {"pin_number", "12", davez->GetPinName(12)},
        {"not_a_number", "PD4", ""},
        {"beyond_16_bits", "65536", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        davez->output = row.entry;
        watchdog->changed();
        EXPECT_EQ(watchdog->GetOutputPin(), row.pin);
    }
    // Guards the first row, which would also pass with no pin named if pin 12 had an empty name.
    EXPECT_FALSE(davez->GetPinName(12).empty());
}

TEST_F(WdogItemTest, DefinesTheRegisterSymbolsOfTheWatchdogAndItsCounter) {
    ASSERT_NE(watchdog, nullptr);
    watchdog->itemChanged(nullptr);
    test::SelectBeanSymbols(*watchdog);
    watchdog->makeDefines();
    TMacroProcessor& mp = *env.Status().MacroProcessor;
    EXPECT_EQ(mp.SymbolValue("WDogCntrReg"), "WDTCSR");
    EXPECT_EQ(mp.SymbolValue("WDogOneSetup"), "no");
}

TEST_F(WdogItemTest, AnEditableItemNamesAnUnknownWatchdog) {
    ASSERT_NE(watchdog, nullptr);
    EXPECT_TRUE(watchdog->getDefinedReadOnly());
    // The item starts out defined as read-only, so both flags are cleared before the text is
    // replaced.
    watchdog->setReadOnly(false);
    watchdog->setDefinedReadOnly(false);
    watchdog->setText("TC0");
    watchdog->recheck();
    EXPECT_NE(watchdog->errorText().find("Unknown watchdog name: \"TC0\""), std::string::npos)
        << watchdog->errorText();
}

TEST_F(WdogItemTest, ActionsFollowTheCountersResetAndNmiFeatures) {
    ASSERT_NE(watchdog, nullptr);
    ASSERT_NE(action, nullptr);
    watchdog->itemChanged(nullptr);
    struct Row {
        const char* name;
        bool reset;
        bool nmi;
        std::vector<std::string> errors; // per action index, empty when it passes
        // The lowest index whose error is empty.
        int chosen;
    };
    // The output entry stays empty here, so the features alone decide. The pin action passes only
    // when the counter has neither reset nor NMI.
    const Row rows[] = {
        {"reset_only",
         true,
         false,
         {"", "Watchdog does not support generating of NMI",
          "Watchdog does not support output to pin"},
         0},
        {"reset_and_nmi", true, true, {"", "", "Watchdog does not support output to pin"}, 0},
        {"nmi_only",
         false,
         true,
         {"Watchdog does not support reseting of CPU", "",
          "Watchdog does not support output to pin"},
         1},
        {"neither",
         false,
         false,
         {"Watchdog does not support reseting of CPU",
          "Watchdog does not support generating of NMI", ""},
         2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Features(row.reset, row.nmi);
        // One mark per action, 1 for a failing one: reset_only gives 0, 1, 1.
        std::vector<std::uint16_t> failing;
        for (int i = 0; i < 3; ++i) {
            action->setIndex(i);
            action->recheck();
            const std::string& expected = row.errors[static_cast<std::size_t>(i)];
            EXPECT_EQ(action->hasError(), !expected.empty()) << i;
            // For an action that passes, errorText returns the item's own text, not an empty
            // string.
            EXPECT_EQ(action->errorText(), expected.empty() ? action->getText() : expected) << i;
            failing.push_back(expected.empty() ? 0 : 1);
        }
        // The list marks the failing actions and leaves the selection as it was.
        const TPopupValues list = action->getItems();
        EXPECT_EQ(list.icons, failing);
        // The loop above ended on index 2.
        EXPECT_EQ(action->index(), 2);
        // The automatic choice takes the first action the counter supports.
        action->setIndex(row.chosen == 2 ? 0 : 2);
        // The index just set is one that fails in this row, 0 when pin is expected and 2
        // otherwise, so autoconnect has to move the selection.
        action->recheck();
        EXPECT_EQ(action->autoconnect(0, 0, 0, 0), 1);
        EXPECT_EQ(action->index(), row.chosen);
        // No recheck follows autoconnect, so it must have cleared the error itself.
        EXPECT_FALSE(action->hasError());
    }
}

TEST_F(WdogItemTest, NoSelectedActionOrNoWatchdogValue) {
    ASSERT_NE(watchdog, nullptr);
    ASSERT_NE(action, nullptr);
    watchdog->itemChanged(nullptr);
    action->setCanDelete(true);
    action->setIndex(-1);
    action->recheck();
    EXPECT_EQ(action->errorText(), "Watchdog action is not selected");
    watchdog->setText("");
    // NMI would fail under the default flags, but without a watchdog name no such error is
    // reported. The text is empty, unlike the action's own text that a passing action gives.
    action->setIndex(1);
    action->recheck();
    EXPECT_EQ(action->errorText(), "");
}

} // namespace
} // namespace ds::test
