/*
 * Exercises the base property item and its ties to a list: definitions, states and links, then
 * errors, warnings, hints and visibility. Tests that need an item build a TItemsEnv first, then a
 * list over its status record, then the item. Text goes in as lines with a cursor and comes out as
 * lines that are joined for comparison. An item also depends on its list and its enabling item, so
 * several tests change one of these and look at the other.
 */
#include "items/insp_item.h"

#include "items/bool_date_items.h"
#include "items/grup_items.h"
#include "items/hist_item.h"
#include "items/i_catalogue_services.h"
#include "items/list_items.h"
#include "items/numeric_items.h"
#include "items/strg_items.h"

#include "foundation/headless_responder.h"
#include "foundation/message_box.h"

#include "items_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace ds {
namespace {

using test::Joined;
using test::Lines;
using test::TItemsEnv;

TEST(ItemLevel, TextsRoundTripAndUnknownTextsAreRefused) {
    EXPECT_EQ(ItemLevelText(TItemLevel::itlBASIC), "BASIC");
    EXPECT_EQ(ItemLevelText(TItemLevel::itlADVANCED), "ADVANCED");
    EXPECT_EQ(ItemLevelText(TItemLevel::itlEXPERT), "EXPERT");
    EXPECT_EQ(ItemLevelText(TItemLevel::itlHIDDEN), "@ HIDDEN @");
    EXPECT_EQ(ItemLevelFromText("@ HIDDEN @"), TItemLevel::itlHIDDEN);
    EXPECT_FALSE(ItemLevelFromText("basic").has_value());
}

TEST(InspItem, FreshItemHasInitialFlagsAndWritesOnlyTheBaseKeys) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TInspItem item(&list);
    EXPECT_EQ(item.flags(), 0x30051U);
    EXPECT_EQ(item.statusSign(), -1);
    EXPECT_EQ(item.typeSpec(), nullptr);
    EXPECT_EQ(item.htmlDocumentationHint(), "%hint");
    TLines lines;
    item.saveItem(lines);
    // No ReadOnly line appears for a fresh item, while ItemLevel and EditLine are written even at
    // their initial values.
    EXPECT_EQ(Joined(lines), "Type=TInspItem\nName=\nSymbol=\nTypeSpec=\nHint=\n"
                             "ItemLevel=BASIC\nEditLine=Yes\n");
}

TEST(InspItem, DefinitionReadsLevelsFlagsAndHint) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TInspItem item(&list);
    // In the definition text the hint's line break is two backslashes and an n, doubled again here
    // by C++ escaping; loading turns it into a carriage return and a line feed.
    const TLines lines = Lines("Name=Clock\nSymbol=Clk\nHint=first\\\\nsecond\nItemLevel=EXPERT\n"
                               "IsInStandAlone=No\nVisible=No\nReadOnly=Yes\nBoldName=Yes\n"
                               "EditLine=No\nHtmlDocumentation_Visible=No\n");
    int cursor = 0;
    item.loadItem(lines, cursor);
    EXPECT_EQ(item.itemName(), "Clock");
    EXPECT_EQ(item.symbol(), "Clk");
    // "IsInStandAlone" with No hides the item whatever "ItemLevel" said before it.
    EXPECT_EQ(item.itemLevel(), TItemLevel::itlHIDDEN);
    EXPECT_EQ(item.definedItemLevel(), TItemLevel::itlHIDDEN);
    EXPECT_FALSE(item.getVisible());
    EXPECT_TRUE(item.getDefinedReadOnly());
    EXPECT_TRUE(item.getBoldName());
    EXPECT_FALSE(item.getEditLine());
    EXPECT_FALSE(item.htmlDocumentationVisible());
    EXPECT_EQ(item.storedHint(), "first\r\nsecond");
}

TEST(InspItem, StateNeverClearsADefinedOrUserReadOnly) {
    TItemsEnv env;
    env.Status().LoadUserReadOnlyState = true;
    TInspList list(&env.Status());
    TInspItem item(&list);
    // All three marks are set before loading, so the two No lines have something to clear. They
    // must lose: a state can't lift a read-only mark that the definition or the user put there.
    item.setReadOnly(true);
    item.setDefinedReadOnly(true);
    item.setUserReadOnly(true);
    const TLines lines = Lines("ReadOnly=No\nUserReadOnly=No\n");
    int cursor = 0;
    item.loadState(lines, cursor);
    EXPECT_TRUE(item.getReadOnly());
    EXPECT_TRUE(item.getUserReadOnly());
}

TEST(InspItem, LevelIsSavedOnlyWhenItDiffersFromTheDefinition) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TInspItem item(&list);
    TLines same;
    item.saveState(same);
    EXPECT_EQ(Joined(same), "ReadOnly=No\n");
    // Only the current level moves here, the defined one stays BASIC, and that difference is what
    // brings the BasAdvHid line into the state.
    item.setItemLevel(TItemLevel::itlEXPERT);
    TLines changed;
    item.saveState(changed);
    EXPECT_EQ(Joined(changed), "ReadOnly=No\nBasAdvHid=EXPERT\n");
    // A state without the key keeps the current level.
    int cursor = 0;
    item.loadState(Lines("ReadOnly=No\n"), cursor);
    EXPECT_EQ(item.itemLevel(), TItemLevel::itlEXPERT);
}

TEST(InspItem, EnableLinkFollowsNullUnknownAndMissingLines) {
    TItemsEnv env;
    TInspList list(&env.Status());
    // Add takes ownership and returns the index, so the raw pointer is fetched back from the list
    // and is valid as long as the list keeps the item.
    auto* enabler =
        static_cast<TBoolItem*>(list.GetItem(list.Add(std::make_unique<TBoolItem>(&list))));
    enabler->setSymbol("On");
    auto* item = list.GetItem(list.Add(std::make_unique<TIntgItem>(&list)));
    int cursor = 0;
    item->loadLinks(Lines("EnblLink=On\n"), cursor);
    EXPECT_EQ(item->enableItem(), enabler);
    cursor = 0;
    item->loadLinks(Lines("Other=1\n"), cursor);
    EXPECT_EQ(item->enableItem(), enabler) << "a missing line keeps the link";
    cursor = 0;
    item->loadLinks(Lines("EnblLink=Nowhere\n"), cursor);
    EXPECT_EQ(item->enableItem(), nullptr);
    // An integer item can't enable anything, so the call throws. The link was already null from
    // the unknown name and is saved as the word NULL.
    EXPECT_THROW(item->setEnableItem(item), std::runtime_error);
    TLines written;
    item->saveLinks(written);
    EXPECT_EQ(Joined(written), "EnblLink=NULL\n");
}

TEST(InspItem, DisabledByItsBooleanAndReadOnlyThroughIt) {
    TItemsEnv env;
    TInspList list(&env.Status());
    auto* enabler =
        static_cast<TBoolItem*>(list.GetItem(list.Add(std::make_unique<TBoolItem>(&list))));
    auto* item = list.GetItem(list.Add(std::make_unique<TIntgItem>(&list)));
    item->setEnableItem(enabler);
    enabler->setDefaultValue(false);
    EXPECT_TRUE(item->isDisabled());
    EXPECT_TRUE(item->getReadOnly());
    TLines lines;
    // The qualified call saves the base part only, without the integer keys. A fresh item writes
    // no ReadOnly line, so this one appears because getReadOnly is true, while its value comes
    // from the item's own mark, which was never set.
    item->TInspItem::saveItem(lines);
    // Read-only only through being disabled writes "No".
    EXPECT_NE(Joined(lines).find("ReadOnly=No\n"), std::string::npos);
}

TEST(InspItem, StickyErrorSurvivesRecheckUntilCleared) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TInspItem item(&list);
    item.setStickyError("bad pin");
    item.setErrorText("");
    item.recheck();
    EXPECT_TRUE(item.hasError());
    EXPECT_EQ(item.errorText(), "bad pin");
    item.clearError();
    EXPECT_FALSE(item.hasError());
    EXPECT_EQ(item.errorText(), "");
}

TEST(InspItem, WarningsWaitForErrorsToClear) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TInspItem item(&list);
    item.setError("broken");
    item.addWarning("ignored");
    EXPECT_EQ(item.errorText(), "broken");
    item.setWarning("check the clock");
    EXPECT_EQ(item.errorText(), "broken");
    item.setStickyError("sticky");
    item.doClearError();
    item.setWarning("check the clock");
    // The call returns false although a message remains: what is left is the warning, which now
    // becomes the item's text with "Warning: " put in front, and which counts as a shown message.
    EXPECT_FALSE(item.clearError_KeepChgTs2());
    EXPECT_EQ(item.errorText(), "Warning: check the clock");
    EXPECT_TRUE(item.isMessageShown());
}

TEST(InspItem, StatusSignsOfRuntimePropertiesAndClearedErrors) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TInspItem item(&list);
    item.setRuntimeProperty(true);
    EXPECT_EQ(item.statusSign(), 21);
    item.setRuntimeProperty(false);
    EXPECT_EQ(item.statusSign(), -1);
    item.setStatusSign(20);
    item.setError("x");
    item.doClearError();
    EXPECT_EQ(item.statusSign(), 17);
}

TEST(InspItem, DisplayFilterShowsItemsInErrorAboveTheLevel) {
    TItemsEnv env;
    TInspList list(&env.Status());
    // All checks use one item, and its marks pile up. The error brings an expert item into view at
    // display level 0, a defined read-only mark hides it again unless the flag admits it, and
    // being disabled wins over that flag. The error and the read-only mark still stand in the last
    // three checks, yet level 3 shows the hidden item with no flags at all.
    TInspItem item(&list);
    item.setItemLevel(TItemLevel::itlEXPERT);
    EXPECT_FALSE(item.isVisibleForDisplay(0, 0));
    item.setError("bad");
    EXPECT_TRUE(item.isVisibleForDisplay(0, 0));
    item.setDefinedReadOnly(true);
    EXPECT_FALSE(item.isVisibleForDisplay(0, 0));
    EXPECT_TRUE(item.isVisibleForDisplay(0, TDisplayFlag::IncludeDefinedReadOnly));
    item.setDisabled(true);
    EXPECT_FALSE(item.isVisibleForDisplay(0, TDisplayFlag::IncludeDefinedReadOnly));
    item.setItemLevel(TItemLevel::itlHIDDEN);
    item.setDisabled(false);
    EXPECT_FALSE(item.isVisibleForDisplay(2, 0));
    EXPECT_TRUE(item.isVisibleForDisplay(2, TDisplayFlag::HiddenAtExpert));
    EXPECT_TRUE(item.isVisibleForDisplay(3, 0));
}

TEST(InspItem, HintReplacesImagesByTheirAltTextAndEndsWithAPeriod) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TInspItem item(&list);
    // Image tags are matched in upper and lower case. As HTML the first image gives way to
    // "diagram" and the second, having no alt text, to nothing, which leaves the blank before the
    // period. As plain text both images vanish with their alt texts, the bold tags become brackets
    // and the spare blanks are removed.
    item.setHint("See <b>pin</b> <IMG SRC=\"a.bmp\" alt=\"diagram\"> and <img src=\"b.bmp\">");
    bool html = true;
    EXPECT_EQ(item.getShowHint(html), "See <b>pin</b> diagram and .");
    html = false;
    EXPECT_EQ(item.getShowHint(html), "See [pin] and.");
    item.setError("wrong");
    html = false;
    EXPECT_EQ(item.getFullHint(html), "See [pin] and.\rERROR: wrong");
}

TEST(InspItem, RefusedOperationsRaiseTheirTexts) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TInspList other(&env.Status());
    TIntgItem number(&list);
    TTimeItem time(&list);
    struct TRow {
        std::string name;
        std::function<void()> run;
        std::string message;
    };
    // The rows share the list and the items and run in order; the clearing row comes last because
    // it leaves the list holding an item that claims another owner.
    const std::vector<TRow> rows = {
        {"enable_item_not_boolean", [&] { number.setEnableItem(&time); },
         "Unknown type of enable_item"},
        {"history_without_name", [&] { DefineHistory(env.Status().HistoryLists, "", {}); },
         "Cannot define history without name"},
        {"radix_letter_not_known", [&] { (void)ParseIntgText(number, "Q:1"); },
         "Unsupported number format"},
        {"time_format_outside_table",
         [&] {
             time.setTimeFormat(static_cast<TTimeFormat>(7));
             (void)time.getText();
         },
         "Internal error: Unknown time format"},
        {"clear_with_a_foreign_item",
         [&] {
             list.Add(std::make_unique<TStrgItem>(&list));
             list.GetItem(0)->setList(&other);
             list.Clear();
         },
         "Item not in list"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.run();
            ADD_FAILURE() << "nothing raised";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), row.message);
        }
    }
    // Index 0 is the string item, as number and time were never added to the list. It gets its
    // owner back here so that the list can delete it when it is destroyed.
    list.GetItem(0)->setList(&list);
}

TEST(InspItem, FullHintOfAMirrorNamesTheCpuBeanProperty) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TInspItem item(&list);
    item.setHint("Clock source");
    item.setCpuMirror(true);
    bool html = false;
    EXPECT_EQ(item.getFullHint(html), "Clock source.\rVersion specific item: This property is "
                                      "mirror of target CPU bean property");
    html = true;
    item.setWarning("check it");
    EXPECT_EQ(item.getFullHint(html),
              "Clock source.<BR/><FONT COLOR=\"#505050\">Version specific item: This property is "
              "mirror of target CPU bean property</FONT><BR/><FONT COLOR=\"#3020E0\">Warning: "
              "check it</FONT>");
}

class TRenamingCatalogue final : public ICatalogueServices {
public:
    // name is both input and output: a known old name is replaced in place, and the result tells
    // whether the name is known at all. The rename applies to kind 2 alone; "TimerInt" is accepted
    // for whatever kind.
    bool ResolveRenamedBean(int kind, std::string& name) const override {
        if (kind == 2 && name == "OldTimer") {
            name = "TimerInt";
            return true;
        }
        return name == "TimerInt";
    }
    bool IsAppTerminating() const override { return false; }
};

TEST(InspItem, TypeSpecOfARenamedBeanTypeIsFoundUnderItsNewName) {
    TItemsEnv env;
    TRenamingCatalogue catalogue;
    SetCatalogueServices(&catalogue);
    test::AddEnumSpec("TimerInt@Mode", {"a", "b"});
    TInspList list(&env.Status());
    TEnumItem item(&list);
    item.setTypeSpecName("OldTimer@Mode");
    EXPECT_EQ(item.typeSpecName(), "TimerInt@Mode");
    // Takes the message that the failing lookup raises, so that it can be checked as a request.
    // Message and exception carry different texts: the first starts with "Error: ", the second
    // adds the item.
    THeadlessResponder responder([](std::string_view) {});
    const TMessageResponderScope scope(responder);
    try {
        item.setTypeSpecName("TimerInt@Missing");
        ADD_FAILURE() << "an unknown name must raise";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unknown type info: TimerInt@Missing, item: /");
    }
    ASSERT_EQ(responder.Requests().size(), 1U);
    EXPECT_EQ(responder.Requests()[0].text, "Error: Unknown type info: TimerInt@Missing");
    // The catalogue is a local object registered by address, so it is withdrawn before it goes out
    // of scope.
    SetCatalogueServices(nullptr);
}

// The property list of a bean "Tally1" of type PulseTally.
class TTallyBeanList final : public TInspList {
public:
    using TInspList::TInspList;
    // Completes short specification names: "typeTallyMode" is looked up as
    // "PulseTally@typeTallyMode".
    [[nodiscard]] std::string GetTypeSpecPrefix() const override { return "PulseTally@"; }
    [[nodiscard]] std::string OwnerBeanName() const override { return "Tally1"; }
};

TEST(InspItem, ItemsAtEveryDepthFindTheBeanTypesOwnSpecifications) {
    TItemsEnv env;
    test::AddEnumSpec("PulseTally@typeTallyMode", {"up", "down"});
    THeadlessResponder responder([](std::string_view) {});
    const TMessageResponderScope scope(responder);
    TTallyBeanList list(&env.Status());
    const TLines lines = test::Lines(
        "PropertyCount=3\n[Property]\nType=TEnumItem\nSymbol=Top\nTypeSpec=typeTallyMode\n"
        "[Property]\nType=TGrupItem\nSymbol=G\nGrupItemCount=1\n[GrupItem]\nType=TEnumItem\n"
        "Symbol=Inner\nTypeSpec=typeTallyMode\n[EndOfGrupItem]\n"
        "[Property]\nType=TListItem\nSymbol=L\nItemsType=TEnumItem\n"
        "ItemsTypeSpec=typeTallyMode\nMinItems=2\nMaxItems=4\n[EndOfProperty]\n");
    int cursor = 0;
    list.LoadItems(lines, cursor, "tally.bean");
    auto* const group = dynamic_cast<TGrupItem*>(list.FindBySymbol("G"));
    auto* const elements = dynamic_cast<TListItem*>(list.FindBySymbol("L"));
    ASSERT_NE(group, nullptr);
    ASSERT_NE(elements, nullptr);
    TInspItem* const inner = group->children().FindBySymbol("Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(list.FindBySymbol("Top")->typeSpecName(), "PulseTally@typeTallyMode");
    EXPECT_EQ(inner->typeSpecName(), "PulseTally@typeTallyMode");
    // With MinItems at 2, check brings the list up to two elements. They sit one list deeper than
    // the bean's own list, yet must get the same full specification name.
    elements->check();
    ASSERT_EQ(elements->count(), 2) << "new elements take the bean's specification";
    EXPECT_EQ(elements->children().GetItem(1)->typeSpecName(), "PulseTally@typeTallyMode");
    EXPECT_TRUE(responder.Requests().empty());

    // The failed name is reported as it was given, without the prefix, and the bean name comes
    // from OwnerBeanName of the outer list although inner lives in the group's list.
    EXPECT_THROW(inner->setTypeSpecName("typeMissing"), std::runtime_error);
    ASSERT_EQ(responder.Requests().size(), 1U);
    EXPECT_EQ(responder.Requests()[0].text,
              "Error: Unknown type info: typeMissing (in bean: Tally1)");
}

TEST(InspItem, CompareWithoutSecondItemNamesTheItem) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TStrgItem item(&list);
    item.setItemName("Name");
    try {
        (void)item.compareValue(nullptr);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Can't compare item: Name, second item is not defined");
    }
}

TEST(InspItem, ChangesNotifyItemsThatFollowTheirEnabler) {
    TItemsEnv env;
    TInspList list(&env.Status());
    auto* enabler =
        static_cast<TBoolItem*>(list.GetItem(list.Add(std::make_unique<TBoolItem>(&list))));
    auto* item = list.GetItem(list.Add(std::make_unique<TStrgItem>(&list)));
    item->setEnableItem(enabler);
    // Linking may itself mark the item, so the mark is cleared; what is seen afterwards comes from
    // the enabler's change.
    item->setModified(false);
    enabler->setValue(false);
    EXPECT_TRUE(enabler->isModified());
    EXPECT_TRUE(item->isModified()) << "the enabled item ran changed as well";
}

TEST(ItemBeep, IsOnlyRecordedWhileBeepsAreSuppressed) {
    TItemsEnv env;
    BeginNoBeep(&env.Status());
    ItemBeep(&env.Status());
    EXPECT_EQ(test::BeepCount(), 0);
    EXPECT_TRUE(env.Status().BeepPending);
    EndNoBeep(&env.Status());
    // The extra call checks that the counter stops at zero. The suppressed beep is not made up for
    // later: the next ItemBeep gives a count of 1, not 2.
    EndNoBeep(&env.Status());
    EXPECT_EQ(env.Status().NoBeepCount, 0);
    ItemBeep(&env.Status());
    EXPECT_EQ(test::BeepCount(), 1);
}

} // namespace
} // namespace ds
