// The timer counter item on the sample chip: its width, readability and external-clock filters,
// its definition and links, the checks of its channels and clock, the whole-timer allocation,
// the counter's vectors registered while it is held, and its symbols.
#include "hwitems/cntr_item.h"

#include "hwitems/cfpi_item.h"
#include "hwitems/i_counter_channel_item.h"
#include "hwitems/port_item.h"
#include "hwitems/prph_bean_fixture.h"

#include "items/bool_date_items.h"
#include "items/item_class_registry.h"

#include "foundation/sectioned_text.h"
#include "project/program_options.h"
#include "template/macro_processor.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ds {
namespace {

// A counter bean: the whole-timer switch, a clock pin, a compare channel, a capture-like channel
// and the counter, which links none of them (the tests link what they need).
constexpr std::string_view CntrDescription =
    "[Cntr]\nDescription=Counter\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=6\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Cntr\n"
    "[Property]\nType=TBoolItem\nName=Entire timer\nSymbol=Entire\nTypeSpec=typeYesNo\n"
    "DefaultValue=no\n"
    "[Property]\nType=TPortItem\nName=Clock pin\nSymbol=Clock\nAllocate=no\nPortType=pin\n"
    "[Property]\nType=TCfpiItem\nName=Compare\nSymbol=Compare\nAllocate=no\n"
    "[Property]\nType=TPrphItem\nName=Capture\nSymbol=Capture\nAllocate=no\n"
    "[Property]\nType=TCntrItem\nName=Counter\nSymbol=Tmr\nAllocate=yes\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// The same bean with the counter linking everything and asking for a readable 16-bit counter.
constexpr std::string_view LinkedDescription =
    "[Linked]\nDescription=Counter\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=5\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Lnk\n"
    "[Property]\nType=TBoolItem\nName=Entire timer\nSymbol=Entire\nTypeSpec=typeYesNo\n"
    "DefaultValue=no\n"
    "[Property]\nType=TPortItem\nName=Clock pin\nSymbol=Clock\nAllocate=no\nPortType=pin\n"
    "[Property]\nType=TCfpiItem\nName=Compare\nSymbol=Compare\nAllocate=no\n"
    "[Property]\nType=TCntrItem\nName=Counter\nSymbol=Tmr\nAllocate=no\nCounterReadable=yes\n"
    "CounterWidth=16\nClckLink=Clock\nEntrLink=Entire\nCfpiLink=Compare\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// A compare item naming the counter its device counts on (the CPU's by default).
class TFakeCfpi final : public TCfpiItem {
public:
    // The fake stays a user that takes no device, so its value can name a channel without
    // competing for it. The feature filter asks for a timer device and refuses pins and counters,
    // so TC1_OCA fits where TC1 itself does not.
    explicit TFakeCfpi(TInspList* owner) : TCfpiItem(owner) {
        SetAllocate(false);
        RequiredFeatures() = test::Features("TIMER");
        ForbiddenFeatures() = test::Features("ISPIN TCOUNTER");
    }
    // A forced name wins; otherwise the CPU is asked for the device above the channel that has the
    // TCOUNTER feature, which for TC0_OCB is TC0. Without a CPU the answer is empty.
    [[nodiscard]] std::string GetCounterOf(std::string_view channel) const override {
        if (!counter.empty()) {
            return counter;
        }
        std::string father;
        if (const TCpu* const cpu = Cpu()) {
            cpu->GetDeviceFather(channel, test::Features("TCOUNTER"), father);
        }
        return father;
    }
    // Empty means the CPU decides. A test that wants a mismatch writes a name here, such as "TC0"
    // while the channel is TC1_OCA.
    std::string counter;
};

// The sample chip with features added to or taken from devices, and counters whose counter
// register the software cannot read.
class TCounterCpu final : public tCPUUniversal_GDN {
public:
    TCounterCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    // The chip's own features come first, then the additions, then the removals, so a feature
    // listed in both maps for one device ends up removed. The lookups build a std::string because
    // the maps are keyed by it and take no string_view.
    void GetDeviceFeatures(std::string_view name, TDeviceFeatureSet& features) const override {
        tCPUUniversal_GDN::GetDeviceFeatures(name, features);
        if (const auto at = added.find(std::string(name)); at != added.end()) {
            features += at->second;
        }
        if (const auto at = removed.find(std::string(name)); at != removed.end()) {
            features -= at->second;
        }
    }
    // A listed counter answers -1 just when the query is exactly the TCOUNTER set, and `part` is
    // then left as the caller passed it. Queries with other features still reach the chip's table,
    // so the rest of the device's data stays usable.
    [[nodiscard]] std::int64_t GetDeviceFeatureValue(std::string_view name,
                                                     const TDeviceFeatureSet& query,
                                                     TDeviceFeatureSet& part) const override {
        if (unreadable.count(std::string(name)) != 0 && query == test::Features("TCOUNTER")) {
            return -1;
        }
        return tCPUUniversal_GDN::GetDeviceFeatureValue(name, query, part);
    }
    // Keyed by device name and read afresh on each feature query, so a test can change a device
    // while beans are using it. Entries last until they are overwritten or cleared; a test that
    // goes on with other checks has to reset them first.
    std::map<std::string, TDeviceFeatureSet> added;
    std::map<std::string, TDeviceFeatureSet> removed;
    std::set<std::string> unreadable;
};

// The counter counting its re-checks.
class TCountingCntr final : public TCntrItem {
public:
    explicit TCountingCntr(TInspList* owner) : TCntrItem(owner) {}
    // The count goes up before the real check runs, so it tells how often a check was asked for,
    // whatever its outcome.
    void checkIt_Ex() override {
        ++checks;
        TCntrItem::checkIt_Ex();
    }
    int checks = 0;
};

class CntrItemTest : public test::TPrphBeanFixture<TCounterCpu> {
protected:
    // The order matters. The fake must be registered under the name "TCfpiItem" before a bean is
    // built, because the descriptions create their Compare item by that name and the tests cast it
    // to TFakeCfpi. The description files and catalogue entries must likewise be there before
    // AddEnabled. The Linked bean is just made available here; the test that needs it adds it.
    CntrItemTest() {
        RegisterItemClass("TCfpiItem", MakeItemOfClass<TFakeCfpi>);
        roots.WriteInstalled("Beans/Cntr/Cntr.bean", CntrDescription);
        roots.WriteInstalled("Beans/Linked/Linked.bean", LinkedDescription);
        catalogue.beans.emplace("Cntr");
        catalogue.beans.emplace("Linked");
        // No rename offers while values move between devices and placeholders.
        ProgramOptions().RenamePeripheries = false;
        bean = AddEnabled("Cntr", "Cntr");
    }
    // Without an argument this is the counter of the fixture's Cntr bean. The chosen bean must
    // exist, which is why the tests assert it before they call this.
    TCntrItem& Counter(TBean* of = nullptr) {
        auto* const item = dynamic_cast<TCntrItem*>(&Item(of != nullptr ? of : bean, "Tmr"));
        EXPECT_NE(item, nullptr);
        return *item;
    }
    // The cast is part of the check: asking for TFakeCfpi also proves that the registration in the
    // constructor took effect. As in Counter, a null argument means the fixture's own bean.
    template <class T> T& Linked(std::string_view symbol, TBean* of = nullptr) {
        auto* const item =
            dynamic_cast<T*>((of != nullptr ? of : bean)->PropertyList()->FindItemBySymbol(symbol));
        EXPECT_NE(item, nullptr) << symbol;
        return *item;
    }
    // The message of checking the value as a candidate of a read-only counter: the checks that
    // the candidate list does not already answer.
    static std::string CandidateMessage(TCntrItem& counter, std::string_view value) {
        // The old text and error flag are cleared first, so what is returned comes from this one
        // checkValue call. Both switches are set back to false afterwards rather than to their
        // earlier state, so the counter passed in should not be read-only already. Without a check
        // error the result is the empty string.
        counter.setDefinedReadOnly(true);
        counter.setErrorText("");
        counter.SetCheckError(false);
        counter.setPrphFlag(TPrphFlag::CheckingCandidate, true);
        counter.checkValue(value);
        counter.setPrphFlag(TPrphFlag::CheckingCandidate, false);
        counter.setDefinedReadOnly(false);
        return counter.HasCheckError() ? counter.errorText() : std::string();
    }
    // The item's symbols alone in the macro processor.
    void Define(TCntrItem& counter) {
        // The reset drops the symbols of the previous run. The tests rely on this when they read a
        // missing value as "this run did not define it", for example after the counter's symbol or
        // device has changed.
        TMacroProcessor& mp = *env.Status().MacroProcessor;
        mp.ResetAll();
        mp.SetAllowGlobalDefines(true);
        counter.makeDefines();
    }
    [[nodiscard]] bool HasUsers(std::string_view vector) const {
        return davez->PriorityUsers().HasPriorityUsers(vector);
    }

    TBean* bean = nullptr;
};

// A width pairs a text with a feature number. twidth_ALL has a text but no feature, and -1 says
// so; a caller must test for it before putting the number into a feature set.
TEST(TimerWidth, TextsAndFeaturesFollowTheTable) {
    EXPECT_EQ(TimerWidthText(TTimerWidth::twidth_8), "8");
    EXPECT_EQ(TimerWidthText(TTimerWidth::twidth_48), "48");
    EXPECT_EQ(TimerWidthText(TTimerWidth::twidth_ALL), "all");
    EXPECT_EQ(TimerWidthFeature(TTimerWidth::twidth_16), FeatBITS16);
    EXPECT_EQ(TimerWidthFeature(TTimerWidth::twidth_32), 119);
    EXPECT_EQ(TimerWidthFeature(TTimerWidth::twidth_64), 121);
    EXPECT_EQ(TimerWidthFeature(TTimerWidth::twidth_ALL), -1);
}

// Both items are built straight on the property list with no definition loaded, so the values seen
// are those the constructors set, not ones read from a bean description.
TEST_F(CntrItemTest, DefaultsOfTheCounterAndThePatternGenerator) {
    ASSERT_NE(bean, nullptr);
    TCntrItem counter(bean->PropertyList());
    EXPECT_EQ(counter.className(), "TCntrItem");
    EXPECT_FALSE(counter.GetAllocate());
    EXPECT_EQ(counter.RequiredFeatures(), test::Features("TCOUNTER"));
    EXPECT_EQ(counter.ForbiddenFeatures(), test::Features("WATCHDOG INTERRUPT ISPIN"));
    EXPECT_EQ(counter.GetCounterWidth(), TTimerWidth::twidth_ALL);
    EXPECT_FALSE(counter.GetCounterReadable());
    // The watchdog's counter is no candidate.
    EXPECT_EQ(counter.getItems().values, (std::vector<std::string>{"TC0", "TC2", "TC1"}));

    TPtrnGnrtItem generator(bean->PropertyList());
    EXPECT_EQ(generator.className(), "TPtrnGnrtItem");
    EXPECT_FALSE(generator.GetAllocate());
    EXPECT_EQ(generator.RequiredFeatures(), test::Features("PG"));
    EXPECT_EQ(generator.ForbiddenFeatures(), test::Features("INTERRUPT ISPIN"));
    EXPECT_TRUE(generator.getItems().values.empty()) << "the sample chip has no generator";
}

// A new width replaces the feature of the old one instead of joining it. After 16 and then 32 the
// set holds TCOUNTER and 119 but no BITS16; had both stayed, a counter would need two widths at
// once. Going to twidth_ALL takes the width feature out and adds none, so the three counters are
// candidates again.
TEST_F(CntrItemTest, TheWidthExchangesItsFeatureAndChecksOnlyOnAChange) {
    ASSERT_NE(bean, nullptr);
    TCountingCntr counter(bean->PropertyList());
    counter.SetCounterWidth(TTimerWidth::twidth_16);
    EXPECT_EQ(counter.RequiredFeatures(), test::Features("TCOUNTER BITS16"));
    EXPECT_EQ(counter.getItems().values, (std::vector<std::string>{"TC1"}));
    counter.SetCounterWidth(TTimerWidth::twidth_32);
    EXPECT_EQ(counter.RequiredFeatures(), (TDeviceFeatureSet{FeatTCOUNTER, 119}));
    EXPECT_TRUE(counter.getItems().values.empty());
    // Two real changes so far, to 16 and to 32, give two checks. Setting 32 a second time must
    // leave the count at 2.
    EXPECT_EQ(counter.checks, 2);
    counter.SetCounterWidth(TTimerWidth::twidth_32);
    EXPECT_EQ(counter.checks, 2) << "the same width is not checked again";
    counter.SetCounterWidth(TTimerWidth::twidth_ALL);
    EXPECT_EQ(counter.RequiredFeatures(), test::Features("TCOUNTER"));
    EXPECT_EQ(counter.getItems().values.size(), 3U);
}

// Texts are matched exactly: neither capitals nor a leading blank is forgiven.
TEST_F(CntrItemTest, AWidthTextOutsideTheTableKeepsTheWidth) {
    ASSERT_NE(bean, nullptr);
    struct Row {
        const char* name;
        const char* text;
        TTimerWidth expected;
    };
    const Row rows[] = {
        {"sixteen", "16", TTimerWidth::twidth_16}, {"all", "all", TTimerWidth::twidth_ALL},
        {"twelve", "12", TTimerWidth::twidth_24},  {"capitals", "ALL", TTimerWidth::twidth_24},
        {"padded", " 8", TTimerWidth::twidth_24},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TCntrItem counter(bean->PropertyList());
        // The starting width is one that no row names, so a kept width cannot be mistaken for a
        // loaded one. "12" leaves 24 in place, while "16" moves it to 16.
        counter.SetCounterWidth(TTimerWidth::twidth_24);
        const TLines lines = {"Allocate=no", std::string("CounterWidth=") + row.text};
        int cursor = 0;
        counter.loadItem(lines, cursor);
        // The same comparison then tells whether a report is due: a row expecting twidth_24 is a
        // refused text. "16" and "all" must load without a report.
        EXPECT_EQ(counter.GetCounterWidth(), row.expected);
        // A text that names no width is reported with its line.
        EXPECT_EQ(WasReported("Bad value \"" + std::string(row.text) + "\" in CounterWidth"),
                  row.expected == TTimerWidth::twidth_24);
        TLines saved;
        // Saving writes the width in effect, not the text that was read, so a refused "12" is
        // saved as the text of twidth_24.
        counter.saveItem(saved);
        EXPECT_NE(std::find(saved.begin(), saved.end(),
                            "CounterWidth=" + std::string(TimerWidthText(row.expected))),
                  saved.end());
    }
}

// The keys and the links are written by two calls, saveItem and saveLinks, collected here in one
// list. A definition saved with just the first would lose the clock, whole-timer and compare
// links. The flag read as "yes" is written back as "Yes".
TEST_F(CntrItemTest, TheDefinitionReadsItsKeysAndLinksAndWritesThemBack) {
    TBean* const linked = AddEnabled("Linked", "Lnk");
    ASSERT_NE(linked, nullptr);
    TCntrItem& counter = Counter(linked);
    EXPECT_TRUE(counter.GetCounterReadable());
    EXPECT_EQ(counter.GetCounterWidth(), TTimerWidth::twidth_16);
    EXPECT_EQ(counter.RequiredFeatures(), test::Features("TCOUNTER BITS16"));
    EXPECT_EQ(counter.ExternClock(), &Linked<TPortItem>("Clock", linked));
    EXPECT_EQ(counter.EntireTimer(), &Linked<TBoolItem>("Entire", linked));
    EXPECT_EQ(counter.CfpiItem(), &Linked<TFakeCfpi>("Compare", linked));
    TLines saved;
    counter.saveItem(saved);
    counter.saveLinks(saved);
    const auto holds = [&](std::string_view line) {
        return std::find(saved.begin(), saved.end(), line) != saved.end();
    };
    EXPECT_TRUE(holds("CounterReadable=Yes"));
    EXPECT_TRUE(holds("CounterWidth=16"));
    EXPECT_TRUE(holds("ClckLink=Clock"));
    EXPECT_TRUE(holds("EntrLink=Entire"));
    EXPECT_TRUE(holds("CfpiLink=Compare"));
    // An empty link is written as "NULL".
    TCntrItem& plain = Counter();
    TLines links;
    plain.saveLinks(links);
    EXPECT_NE(std::find(links.begin(), links.end(), "CfpiLink=NULL"), links.end());
}

TEST_F(CntrItemTest, ALinkToAnItemOfAnotherClassIsReportedAndDropped) {
    ASSERT_NE(bean, nullptr);
    TCntrItem& counter = Counter();
    // Each name exists in the bean but belongs to an item of the wrong class: Capture is a plain
    // peripheral item, neither a pin nor a compare item, and Clock is a pin rather than a Boolean.
    // The refusals therefore come from the class, not from a failed lookup.
    const TLines links = {"FthrLink=NULL", "ClckLink=Capture", "EntrLink=Clock",
                          "CfpiLink=Capture"};
    int cursor = 0;
    counter.loadLinks(links, cursor);
    // Refused links are still consumed. The cursor ends behind all four lines, so a reader of what
    // follows would not stumble over a leftover link.
    EXPECT_EQ(cursor, 4);
    EXPECT_EQ(counter.ExternClock(), nullptr);
    EXPECT_EQ(counter.EntireTimer(), nullptr);
    EXPECT_EQ(counter.CfpiItem(), nullptr);
    std::string reported;
    for (const std::string& line : env.Reported()) {
        reported += line + "\n";
    }
    EXPECT_NE(reported.find("ClckLink must name a pin item"), std::string::npos) << reported;
    EXPECT_NE(reported.find("EntrLink must name a Boolean item"), std::string::npos);
    EXPECT_NE(reported.find("CfpiLink must name an item of TCfpiItem"), std::string::npos);
}

TEST_F(CntrItemTest, FiltersKeepNamesAndStatesParallel) {
    ASSERT_NE(bean, nullptr);
    // TC2 between the others is taken by another bean, so its state is its owner's image.
    Item(first, "Counter").setText("TC1");
    // TC1 is the last of the three candidates, so dropping TC2 or TC0 ahead of it moves it to a
    // lower index. If the filter shortened the names but not the states, the owner's state would
    // land on the wrong name or the sizes would differ.
    const int ownerState = StateOf(Counter(), "TC1");
    ASSERT_GT(ownerState, 1);
    struct Row {
        const char* name;
        bool clock;
        bool readable;
        std::set<std::string> unreadable;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"no_filter", false, false, {}, {"TC0", "TC2", "TC1"}},
        {"clock_drops_the_counter_without_a_clock_pin", true, false, {}, {"TC0", "TC1"}},
        {"readable_drops_the_unreadable", false, true, {"TC0"}, {"TC2", "TC1"}},
        {"both", true, true, {"TC0"}, {"TC1"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        davez->unreadable = row.unreadable;
        TCntrItem& counter = Counter();
        counter.SetExternClock(row.clock ? &Linked<TPortItem>("Clock") : nullptr);
        counter.SetCounterReadable(row.readable);
        const TPopupValues list = counter.getItems();
        EXPECT_EQ(list.values, row.expected);
        ASSERT_EQ(list.icons.size(), list.values.size());
        for (std::size_t i = 0; i < list.values.size(); ++i) {
            // The comparison works both ways: TC1 must carry the owner's state and the other
            // counters must not. In the row with both filters the list is down to TC1 alone, at
            // index 0.
            EXPECT_EQ(list.icons[i] == ownerState, list.values[i] == "TC1") << list.values[i];
        }
    }
}

TEST_F(CntrItemTest, ACaptureThatInvokesMakesACounterReadable) {
    ASSERT_NE(bean, nullptr);
    TCntrItem& counter = Counter();
    counter.SetCounterReadable(true);
    davez->unreadable = {"TC0", "TC1"};
    EXPECT_EQ(counter.getItems().values, (std::vector<std::string>{"TC2"}));
    // TC0 and TC1 are both unreadable, but a capture channel with CAP_INVOKE offers another way to
    // get at the count. Giving it to TC1_IC brings TC1 back, while TC0 has no such channel and
    // stays out. The check of a single candidate must agree with the list.
    davez->added["TC1_IC"] = test::Features("CAP_INVOKE");
    counter.SetCounterReadable(true);
    EXPECT_EQ(counter.getItems().values, (std::vector<std::string>{"TC2", "TC1"}));
    EXPECT_EQ(CandidateMessage(counter, "TC1"), "");
    EXPECT_EQ(CandidateMessage(counter, "TC0"), "Counter is not readable");
}

TEST_F(CntrItemTest, EachCheckGivesItsMessage) {
    ASSERT_NE(bean, nullptr);
    TCntrItem& counter = Counter();
    TPortItem& clock = Linked<TPortItem>("Clock");
    auto& compare = Linked<TFakeCfpi>("Compare");
    TPrphItem& capture = Linked<TPrphItem>("Capture");
    struct Row {
        const char* name;
        const char* value;
        TTimerWidth width;
        bool withClock;
        const char* message;
    };
    // The rows separate refusals that look alike. TC0 is a counter but lacks the BITS16 that a
    // 16-bit width requires. WDTC fails on a forbidden feature and gets the general message
    // without a reason. TC2 passes the filter and then fails on its missing width or missing clock
    // input.
    const Row rows[] = {
        {"unknown", "TC9", TTimerWidth::twidth_ALL, false, "Unknown timer counter: \"TC9\""},
        {"not_a_counter", "USART0", TTimerWidth::twidth_ALL, false,
         "Error in timer counter setting: \"USART0\" - is not a counter"},
        {"wrong_width", "TC0", TTimerWidth::twidth_16, false,
         "Error in timer counter setting: \"TC0\" - incorrect timer width"},
        {"forbidden_kind", "WDTC", TTimerWidth::twidth_ALL, false,
         "Error in timer counter setting: \"WDTC\""},
        {"no_width_feature", "TC2", TTimerWidth::twidth_ALL, false,
         "Internal error: unknown width"},
        {"no_clock_pin", "TC2", TTimerWidth::twidth_ALL, true,
         "Timer counter has no external input"},
        {"fitting", "TC1", TTimerWidth::twidth_16, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The removal applies to one row and is overwritten with an empty set in the others;
        // otherwise the next row, also on TC2, would report the unknown width instead of the
        // missing clock input. The name is compared as a string_view because comparing two char
        // pointers would compare addresses.
        davez->removed["TC2"] = std::string_view(row.name) == "no_width_feature"
                                    ? test::Features("BITS8")
                                    : TDeviceFeatureSet{};
        counter.SetCounterWidth(row.width);
        counter.SetExternClock(row.withClock ? &clock : nullptr);
        EXPECT_EQ(CandidateMessage(counter, row.value), row.message);
    }
    davez->removed.clear();
    counter.SetCounterWidth(TTimerWidth::twidth_ALL);

    // The checks of the item's own value, after the peripheral item's.
    counter.setText("TC0");
    counter.SetExternClock(&clock);
    // PD5 is refused as the clock of TC0 and PD4, set further down, is accepted. The pin is judged
    // against the counter currently selected, so the same pin can be right for one timer and wrong
    // for another.
    clock.setText("PD5");
    counter.checkIt_Ex();
    EXPECT_EQ(counter.errorText(), "Pin \"PD5\" is not external clock of timer \"TC0\"");
    // A clock pin defined read-only is not compared.
    clock.setDefinedReadOnly(true);
    counter.checkIt_Ex();
    EXPECT_FALSE(counter.hasError()) << counter.errorText();
    clock.setDefinedReadOnly(false);
    clock.setText("PD4");
    counter.checkIt_Ex();
    EXPECT_FALSE(counter.hasError()) << counter.errorText();
    // The clock is unlinked before the channel checks. Later the counter moves to TC1, and a clock
    // pin still set to PD4 could add a message of its own.
    counter.SetExternClock(nullptr);

    // Both channels belong to TC1 while the counter is TC0, so each gives a message. Adding the
    // capture twice leaves one entry, hence a size of 2 and one mention of TC1_IC. The wording
    // depends on the item's class, and the messages are joined with a comma. Selecting TC1 settles
    // both.
    compare.setText("TC1_OCA");
    capture.setText("TC1_IC");
    counter.AddCompareItem(&compare);
    counter.AddCompareItem(&capture);
    counter.AddCompareItem(&capture);
    EXPECT_EQ(counter.CompareItems().size(), 2U);
    counter.checkIt_Ex();
    EXPECT_EQ(counter.errorText(), "The timer does not contain peripheral: TC1_IC, The timer does "
                                   "not contain compare register: TC1_OCA");
    counter.setText("TC1");
    counter.checkIt_Ex();
    EXPECT_FALSE(counter.hasError()) << counter.errorText();
    counter.RemoveCompareItem(&capture);
    // Removing a null item is allowed and leaves the list alone.
    counter.RemoveCompareItem(nullptr);
    EXPECT_EQ(counter.CompareItems(), (std::vector<TInspItem*>{&compare}));

    // The compare item is now both in the list and linked as the CfpiItem. Its forced counter TC0
    // differs from the selected TC1, so both checks speak up, each with its own text, even though
    // the channel's name has not changed.
    counter.SetCfpiItem(&compare);
    compare.counter = "TC0";
    counter.checkIt_Ex();
    EXPECT_EQ(counter.errorText(), "The timer does not contain compare register: TC1_OCA, "
                                   "Selected counter may not be used with the following device: "
                                   "TC1_OCA");
    // A compare channel showing its own error is not judged.
    counter.RemoveCompareItem(&compare);
    // The forced counter is still TC0, so the mismatch behind the link remains. The error flag on
    // the channel is what keeps the counter quiet.
    compare.setErrorFlag(true);
    counter.checkIt_Ex();
    EXPECT_FALSE(counter.hasError()) << counter.errorText();
}

TEST_F(CntrItemTest, AChangedChannelChecksTheCounter) {
    ASSERT_NE(bean, nullptr);
    TCntrItem& counter = Counter();
    auto& compare = Linked<TFakeCfpi>("Compare");
    counter.setText("TC0");
    counter.AddCompareItem(&compare);
    compare.setText("TC1_OCA");
    // The counter does its check in answer to the notice about its channel. TC1_OCA counts on TC1,
    // not TC0, so an error appears; TC0_OCB counts on TC0, so the next notice removes it.
    counter.itemChanged(&compare);
    EXPECT_EQ(counter.errorText(), "The timer does not contain compare register: TC1_OCA");
    compare.setText("TC0_OCB");
    counter.itemChanged(&compare);
    EXPECT_FALSE(counter.hasError()) << counter.errorText();
}

TEST_F(CntrItemTest, VectorsAreRegisteredExactlyWhileTheCounterIsHeld) {
    ASSERT_NE(bean, nullptr);
    TCntrItem& counter = Counter();
    // The list is compared with its order: the overflow vector first, then the compare vectors B
    // and A.
    const std::vector<std::string> tc0 = {"TIMER0_OVF_vect", "TIMER0_COMPB_vect",
                                          "TIMER0_COMPA_vect"};
    counter.setText("TC0");
    ASSERT_TRUE(counter.GetAllocated());
    EXPECT_EQ(counter.RegisteredVectors(), tc0);
    for (const std::string& vector : tc0) {
        EXPECT_TRUE(HasUsers(vector)) << vector;
    }
    // As a counter without a level of its own: it asks for no priority.
    std::string message;
    EXPECT_TRUE(davez->CheckInterruptPriority(&counter, "TIMER0_OVF_vect", message));
    EXPECT_EQ(counter.OwnerBean(), davez->OwnerOf(bean));

    // A change of device must release the old vectors as well as register the new ones, or TC0's
    // interrupts would still seem to be in use by this bean.
    counter.setText("TC1");
    EXPECT_FALSE(HasUsers("TIMER0_OVF_vect"));
    EXPECT_TRUE(HasUsers("TIMER1_CAPT_vect"));
    EXPECT_TRUE(HasUsers("TIMER1_OVF_vect"));

    counter.SetAllocate(false);
    EXPECT_FALSE(counter.GetAllocated());
    EXPECT_FALSE(HasUsers("TIMER1_OVF_vect"));
    EXPECT_TRUE(counter.RegisteredVectors().empty());
    counter.SetAllocate(true);
    EXPECT_TRUE(HasUsers("TIMER1_OVF_vect"));

    // Disabling the bean releases the counter without touching its value or Allocate flag, so
    // enabling it again is enough to take TC1 and its vectors back.
    bean->SetEnabled(false);
    EXPECT_FALSE(counter.GetAllocated());
    EXPECT_FALSE(HasUsers("TIMER1_OVF_vect"));
    bean->SetEnabled(true);
    EXPECT_TRUE(HasUsers("TIMER1_OVF_vect"));
}

TEST_F(CntrItemTest, ADestroyedCounterLeavesNoVectorBehind) {
    ASSERT_NE(bean, nullptr);
    {
        TCntrItem counter(bean->PropertyList());
        // A counter takes no device by default, so it must be told to allocate before the text is
        // set, or there would be no vectors to leave behind. The inner block ends its life while
        // the CPU, which keeps the users of each vector, lives on.
        counter.SetAllocate(true);
        counter.setText("TC2");
        ASSERT_TRUE(counter.GetAllocated());
        EXPECT_TRUE(HasUsers("TIMER2_OVF_vect"));
    }
    EXPECT_FALSE(HasUsers("TIMER2_OVF_vect"));
    for (const std::string vector : {"TIMER2_COMPA_vect", "TIMER2_COMPB_vect"}) {
        EXPECT_FALSE(HasUsers(vector)) << vector;
    }
}

TEST_F(CntrItemTest, TheWholeTimerDecidesTheAllocation) {
    ASSERT_NE(bean, nullptr);
    TCntrItem& counter = Counter();
    auto& entire = Linked<TBoolItem>("Entire");
    // With the item's own flag off, a true GetAllocate below can come just from the linked switch
    // or the device.
    counter.SetAllocate(false);
    counter.setText("TC0");
    counter.SetEntireTimer(&entire);
    struct Row {
        const char* name;
        bool whole;
        const char* value;
        bool reload;
        bool allocate;
    };
    // The whole-timer switch decides first. A counter with the RELOAD feature is allocated even
    // when the switch is off, as TC0 shows in the third row. The shared RTI counter is not
    // allocated even when the switch is on.
    const Row rows[] = {
        {"whole", true, "TC0", false, true},
        {"not_whole", false, "TC0", false, false},
        {"not_whole_reloading", false, "TC0", true, true},
        {"whole_shared_rti", true, "Shared RTI counter", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        entire.setValue(row.whole);
        davez->added["TC0"] = row.reload ? test::Features("RELOAD") : TDeviceFeatureSet{};
        counter.setText(row.value);
        EXPECT_EQ(counter.GetAllocate(), row.allocate);
    }
    davez->added.clear();
    counter.setText("TC0");
    entire.setValue(false);
    counter.SetEntireTimer(nullptr);
    EXPECT_FALSE(counter.GetAllocate()) << "without the link the Allocate flag decides";
}

TEST_F(CntrItemTest, SwitchingTheWholeTimerOnTakesTheCounterAndNamesAMemberOfAnotherBean) {
    ASSERT_NE(bean, nullptr);
    TCntrItem& counter = Counter();
    auto& entire = Linked<TBoolItem>("Entire");
    counter.SetAllocate(false);
    counter.setText("TC0");
    counter.SetEntireTimer(&entire);
    ASSERT_FALSE(counter.GetAllocated());
    // Another bean holds TC0_OCA, a member of TC0, while TC0 itself is still free. This lets the
    // counter be taken and still find a conflict inside the timer.
    TPrphItem& channel = Item(first, "Channel");
    channel.SetAllocate(true);
    channel.setText("TC0_OCA");
    ASSERT_EQ(Owner("TC0_OCA"), first);

    entire.setValue(true);
    // The notice makes the counter take TC0 and register its vectors. The foreign member does not
    // prevent that; it is named in the error text together with the bean that holds it.
    counter.itemChanged(&entire);
    EXPECT_TRUE(counter.GetAllocated());
    EXPECT_EQ(Owner("TC0"), bean);
    EXPECT_TRUE(HasUsers("TIMER0_OVF_vect"));
    const std::string used =
        "Peripheral \"TC0_OCA\" is already used by the bean " + first->GetDeviceName();
    EXPECT_NE(counter.errorText().find(used), std::string::npos) << counter.errorText();
    // Repeated checks must not pile up the same message. The first and last positions of the text
    // agree when it appears once.
    for (int run = 0; run < 3; ++run) {
        counter.check();
    }
    const std::string& text = counter.errorText();
    EXPECT_EQ(text.find(used), text.rfind(used)) << text;

    entire.setValue(false);
    counter.itemChanged(&entire);
    EXPECT_FALSE(counter.GetAllocated());
    EXPECT_NE(Owner("TC0"), bean);
    EXPECT_FALSE(HasUsers("TIMER0_OVF_vect"));
    // The text is read after a fresh check, since the conflict over the member counts just while
    // the whole timer is wanted.
    counter.checkIt_Ex();
    EXPECT_EQ(counter.errorText().find(used), std::string::npos) << counter.errorText();
}

TEST_F(CntrItemTest, SymbolsOfTheCounter) {
    ASSERT_NE(bean, nullptr);
    TMacroProcessor& mp = *env.Status().MacroProcessor;
    TCntrItem& counter = Counter();
    counter.setText("TC1");
    Define(counter);
    EXPECT_EQ(mp.SymbolValue("Tmr"), "TC1");
    EXPECT_EQ(mp.SymbolValue("Tmr_Name"), "TC1");
    EXPECT_EQ(mp.SymbolValue("TmrName"), "TC1");
    EXPECT_EQ(mp.SymbolValue("TmrWidth"), "16");
    EXPECT_EQ(mp.SymbolValue("TmrCntrReg"), "TCNT1");
    EXPECT_EQ(mp.SymbolValue("TmrCntrAddr"), "132");
    EXPECT_EQ(mp.SymbolValue("TmrModeReg"), "TCCR1A");
    EXPECT_EQ(mp.SymbolValue("TmrRunReg"), "TCCR1B");
    EXPECT_EQ(mp.SymbolValue("TmrPrsclReg"), "TCCR1B");
    EXPECT_EQ(mp.SymbolValue("TmrCounterShared"), "no");
    EXPECT_EQ(mp.SymbolValue("CounterShared"), "no");

    // A member held by another bean makes the counter shared.
    TPrphItem& channel = Item(first, "Channel");
    channel.SetAllocate(true);
    channel.setText("TC1_OCB");
    // The two changes are independent: the channel held by the first bean turns the shared symbol
    // to "yes", and without its width feature TC1 reports a width of -1 instead of 16.
    davez->removed["TC1"] = test::Features("BITS16");
    Define(counter);
    EXPECT_EQ(mp.SymbolValue("TmrCounterShared"), "yes");
    EXPECT_EQ(mp.SymbolValue("TmrWidth"), "-1");
    davez->removed.clear();

    struct Row {
        const char* name;
        const char* symbol;
        bool plain;
        const char* prefixed;
    };
    // The unprefixed CounterShared is defined for an empty symbol and for "Tmr" and "Cntr";
    // another symbol such as "Cx" gets the prefixed form alone. For the empty symbol the two names
    // would be the same, so no prefixed name is given. The value stays "yes" because TC1_OCB is
    // still held by the other bean.
    const Row rows[] = {
        {"empty", "", true, nullptr},
        {"tmr", "Tmr", true, "TmrCounterShared"},
        {"cntr", "Cntr", true, "CntrCounterShared"},
        {"other", "Cx", false, "CxCounterShared"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        counter.setSymbol(row.symbol);
        Define(counter);
        EXPECT_EQ(mp.SymbolValue("CounterShared").has_value(), row.plain);
        if (row.prefixed != nullptr) {
            EXPECT_EQ(mp.SymbolValue(row.prefixed), "yes");
        }
    }
    counter.setSymbol("Tmr");

    // The shared real-time interrupt's counter defines nothing at all.
    counter.setText(TCntrItem::SharedRtiCounter);
    Define(counter);
    EXPECT_FALSE(mp.SymbolValue("Tmr").has_value());
    EXPECT_FALSE(mp.SymbolValue("Tmr_Name").has_value());
    EXPECT_FALSE(mp.SymbolValue("CounterShared").has_value());
}

} // namespace
} // namespace ds
