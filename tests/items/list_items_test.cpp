/*
 * Drives TListItem and TListItemFromFile through count changes, limits, saved state and element
 * files, and checks the outcome as names, hints, image numbers, beeps and error entries. Each test
 * makes a TItemsEnv before its lists, because that registers the item classes and holds the status
 * record the lists point to. Items mostly enter a list through AddListTestItem, and the element
 * count is mostly changed with setText. The beep counter is shared by the whole program, so a test
 * relies on the reset in the TItemsEnv constructor or takes its own starting value.
 */
#include "items/list_items.h"

#include "items/numeric_items.h"

#include "foundation/xml_storage.h"
#include "template/macro_processor.h"
#include "template/symbol_list.h"

#include "items_test_support.h"
#include "support/recording_item_owner.h"
#include "support/recording_shell.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

using test::Joined;
using test::Lines;
using test::TItemsEnv;

// Counts the change notifications that reach the root list for one item.
class TWatcher final : public TInspItem {
public:
    explicit TWatcher(TInspList* owner) : TInspItem(owner) {}
    // Items are matched by address, so a change of another item, including an element inside the
    // watched list, is not counted. While watched is null nothing is counted.
    void itemChanged(TInspItem* item) override {
        if (item != nullptr && item == watched) {
            ++count;
        }
    }
    TInspItem* watched = nullptr;
    int count = 0;
};

// The list takes ownership, so the returned pointer is borrowed and must not be used after the
// list is gone. The symbol is set before Add, which means the item already carries it when it
// joins the list.
template <class T> T* AddListTestItem(TInspList& list, std::string_view symbol = {}) {
    auto item = std::make_unique<T>(&list);
    item->setSymbol(symbol);
    T* const raw = item.get();
    list.Add(std::move(item));
    return raw;
}

// Joins name and symbol as "P1/S0", so one comparison covers both numberings and the order of the
// elements.
std::vector<std::string> Names(const TListItem& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i) {
        out.push_back(list.children().GetItem(i)->itemName() + "/" +
                      list.children().GetItem(i)->symbol());
    }
    return out;
}

TEST(ListItem, LimitsGiveHintLinesAndButtons) {
    struct Row {
        const char* name;
        int min;
        int max;
        int count;
        const char* hint;
        std::int16_t addImage;
        std::int16_t delImage;
    };
    // A maximum of -1 means no upper limit. The add image changes from 6 to 8 once the count has
    // reached the maximum, and the delete image from 7 to 9 once it is down to the minimum:
    // "range" holds 1 of 1 to 4, so adding is open (6) and deleting is closed (9).
    const Row rows[] = {
        {"defaults", 0, -1, 1, "", 6, 7},
        {"exact", 2, 2, 2, "List must contain just 2 items.", 8, 9},
        {"upper_only", 0, 3, 3, "List cannot contain more than 3 items.", 8, 7},
        {"range", 1, 4, 1, "List allows to set from 1 to 4 items.", 6, 9},
        {"lower_only", 2, -1, 2, "List must contain at least 2 items.", 6, 9},
    };
    TItemsEnv env;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TInspList list(&env.Status());
        TListItem* const items = AddListTestItem<TListItem>(list, "L");
        items->setMaxItems(row.max);
        items->setMinItems(row.min);
        items->setText(std::to_string(row.count));
        EXPECT_EQ(items->count(), row.count);
        bool html = false;
        EXPECT_EQ(items->getShowHint(html), row.hint);
        EXPECT_EQ(items->imageIndex(), row.addImage);
        EXPECT_EQ(items->imageIndex2(), row.delImage);
    }
}

// The limit line is appended to the item's own hint after a full stop. The flag passed in selects
// the separator, "<BR/>" for true and a carriage return for false. A read-only list drops the
// limit line, since its count cannot be edited.
TEST(ListItem, HintLineFollowsTheItemHint) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TListItem* const items = AddListTestItem<TListItem>(list, "L");
    items->setHint("Channels");
    items->setMaxItems(3);
    bool html = true;
    EXPECT_EQ(items->getShowHint(html), "Channels.<BR/>List cannot contain more than 3 items.");
    html = false;
    EXPECT_EQ(items->getShowHint(html), "Channels.\rList cannot contain more than 3 items.");
    items->setReadOnly(true);
    EXPECT_EQ(items->getShowHint(html), "Channels.");
}

// Names count from the configured first index and symbols from 0, so three elements are P1/S0 to
// P3/S2. After the first is deleted, the two survivors move down to P1/S0 and P2/S1 instead of
// keeping their old numbers. An index past the end is refused with false.
TEST(ListItem, DeletingAnElementRenumbersTheRest) {
    TItemsEnv env;
    test::TRecordingItemOwner owner;
    TInspList list(&env.Status());
    TListItem* const items = AddListTestItem<TListItem>(list, "L");
    items->setItemsName("P");
    items->setItemsSymb("S");
    items->setItemsNameFirstIndex(1);
    items->setText("3");
    EXPECT_EQ(Names(*items), (std::vector<std::string>{"P1/S0", "P2/S1", "P3/S2"}));
    EXPECT_TRUE(items->delItem(0));
    EXPECT_EQ(Names(*items), (std::vector<std::string>{"P1/S0", "P2/S1"}));
    EXPECT_EQ(owner.linkRebuilds, 2); // the count change and the deletion
    EXPECT_FALSE(items->delItem(5));
}

TEST(ListItem, CountTextsAreClippedOrRefused) {
    struct Row {
        const char* name;
        const char* text;
        int count;
        int beeps;
    };
    // The list starts with one element and a maximum of 3. A number above the maximum is clipped
    // with a beep, so "#5" gives 3, while a text that is no valid count beeps and leaves the one
    // element in place. The leading "#" is optional.
    const Row rows[] = {
        {"plain", "2", 2, 0},      {"hash", "#1", 1, 0},     {"above_max", "#5", 3, 1},
        {"letters", "#abc", 1, 1}, {"negative", "-2", 1, 1}, {"empty", "", 1, 1},
    };
    TItemsEnv env;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TInspList list(&env.Status());
        TListItem* const items = AddListTestItem<TListItem>(list, "L");
        items->setMaxItems(3);
        items->setText("1");
        // Reset here so that only the text under test is counted, not the set-up or earlier rows.
        test::BeepCount() = 0;
        items->setText(row.text);
        EXPECT_EQ(items->count(), row.count);
        EXPECT_EQ(test::BeepCount(), row.beeps);
    }
}

// With a maximum of 1, the first add succeeds and opens the list, and the second is refused with
// 0. The delete that follows empties the list, so the next delete is refused as well. The order of
// the calls matters, as each result depends on the count left by the one before.
TEST(ListItem, ActionsAddAndDeleteWithinTheLimits) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TListItem* const items = AddListTestItem<TListItem>(list, "L");
    items->setMaxItems(1);
    EXPECT_EQ(items->action(nullptr, TActionCode::Button1, 0, 0), 7);
    EXPECT_EQ(items->expanded(), TExpanded::expYES);
    EXPECT_EQ(items->action(nullptr, TActionCode::AltDown, 0, 0), 0);
    EXPECT_EQ(items->action(nullptr, TActionCode::AltUp, 0, 0), 7);
    EXPECT_EQ(items->action(nullptr, TActionCode::Button2, 0, 0), 0);
    // A refused key is replaced by 0 in the caller's variable, and an accepted one is left as it
    // is.
    char key = 'a';
    items->editKeyPressed("", 0, key);
    EXPECT_EQ(key, 0);
    key = '#';
    items->editKeyPressed("", 0, key);
    EXPECT_EQ(key, '#');
}

TEST(ListItem, CheckKeepsAnExactCount) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TListItem* const items = AddListTestItem<TListItem>(list, "L");
    items->setMaxItems(2);
    items->setMinItems(2);
    // Raising the minimum creates the missing elements at once, without waiting for check().
    EXPECT_EQ(items->count(), 2);
    // deleteElement goes below the minimum without refusing, which leaves one element for check()
    // to bring back to two.
    EXPECT_TRUE(items->deleteElement(1));
    items->check();
    EXPECT_EQ(items->count(), 2);
}

TEST(ListItem, ElementsMadeByTheLimitsShowTheGroupSign) {
    TItemsEnv env;
    const auto list = test::LoadList(
        env.Status(), "PropertyCount=1\n[Property]\nType=TListItem\nSymbol=L\n"
                      "ItemsType=TIntgItem\nMinItems=2\nMaxItems=2\n[EndOfProperty]\n");
    auto* const items = dynamic_cast<TListItem*>(list->GetItem(0));
    ASSERT_NE(items, nullptr);
    // Loading the definition alone leaves the sign at NoChildren despite MinItems=2. The elements
    // are there after CheckItems, and both signs must then change to Collapsed, or the list could
    // not be seen to have children.
    EXPECT_EQ(items->statusSign(), TGroupImage::NoChildren);
    list->CheckItems();
    ASSERT_EQ(items->count(), 2);
    EXPECT_EQ(items->groupSign(), TGroupImage::Collapsed);
    EXPECT_EQ(items->statusSign(), TGroupImage::Collapsed);
}

TEST(ListItem, StateKeepsTheMinimumAndRoundTrips) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TListItem* const items = AddListTestItem<TListItem>(list, "L");
    items->setItemsSymb("E");
    items->setMinItems(1);
    int cursor = 0;
    // The stored count of 0 is below the minimum of 1, so one element remains.
    list.LoadState(Lines("List=Property\n[ItemState]\nItemSymbol=L\nListItemCount=0\n"), cursor);
    EXPECT_EQ(items->count(), 1);

    // Elements are TIntgItem when no element type is set, which the cast below depends on.
    items->setText("3");
    dynamic_cast<TIntgItem*>(items->children().GetItem(2))->setText("9");
    TLines state;
    list.SaveState(state);
    EXPECT_EQ(Joined(state).find("[Childs]"), std::string::npos);
    TInspList other(&env.Status());
    // The copy gets the same symbol and element symbol as the source, and the cursor goes back to
    // 0 so that reading starts at the first saved line.
    TListItem* const copy = AddListTestItem<TListItem>(other, "L");
    copy->setItemsSymb("E");
    cursor = 0;
    other.LoadState(state, cursor);
    EXPECT_EQ(copy->count(), 3);
    EXPECT_EQ(copy->children().GetItem(2)->getText(), "9");
    EXPECT_EQ(copy->expanded(), TExpanded::expYES);
}

TEST(ListItem, StorageFormRoundTrips) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TListItem* const items = AddListTestItem<TListItem>(list, "L");
    items->setItemsSymb("E");
    items->setText("4");
    items->children().GetItem(3)->setText("12");
    TXML_Storage writer(1);
    list.SaveStateToStorage(writer);
    const std::string text = writer.Output();
    TInspList other(&env.Status());
    TListItem* const copy = AddListTestItem<TListItem>(other, "L");
    copy->setItemsSymb("E");
    // Starting with six elements shows that loading also shrinks a list: the stored four replace
    // them. Saving the copy again must give the identical text, so nothing is lost or added on the
    // way.
    copy->setText("6");
    TXML_Storage reader(0);
    reader.SetText(text);
    other.LoadStateFromStorage(reader);
    EXPECT_EQ(copy->count(), 4);
    EXPECT_EQ(copy->children().GetItem(3)->getText(), "12");
    TXML_Storage again(1);
    other.SaveStateToStorage(again);
    EXPECT_EQ(again.Output(), text);
}

// The stored number does not fit in 32 bits, and no maximum is set on the item. The count still
// stops at 65536 and the error list receives an entry, so a damaged state cannot ask for billions
// of elements.
TEST(ListItem, AbsurdStoredCountIsClippedAndReported) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TListItem* const items = AddListTestItem<TListItem>(list, "L");
    int cursor = 0;
    list.LoadState(Lines("List=Property\n[ItemState]\nItemSymbol=L\nListItemCount=99999999999\n"),
                   cursor);
    EXPECT_EQ(items->count(), 65536);
    ASSERT_FALSE(env.Reported().empty());
    EXPECT_NE(env.Reported().back().find("exceeds the limit"), std::string::npos);
}

TEST(ListItem, DefinesCountSymbols) {
    // Declared before env so that it is destroyed after it, because the macro processor in the
    // status record is handed its address.
    TSymbolList symbols;
    TItemsEnv env;
    env.Status().MacroProcessor->SetPrgDefines(&symbols);
    TInspList list(&env.Status());
    TListItem* const items = AddListTestItem<TListItem>(list, "L");
    items->setItemsSymb("E");
    items->setText("2");
    list.MakeDefines();
    std::map<std::string, std::string> out;
    for (int i = 0; i < symbols.Count(); ++i) {
        out.emplace(std::string(symbols.Name(i)), std::string(symbols.Value(i)));
    }
    // Two elements give LNumItems=2 and LMaxItem=1, the highest zero-based index, next to one
    // define for each element.
    EXPECT_EQ(out, (std::map<std::string, std::string>{
                       {"E0", "0"}, {"E1", "0"}, {"LNumItems", "2"}, {"LMaxItem", "1"}}));
}

// --- elements from files ---------------------------------------------------------------------

constexpr std::string_view ElementFile = "[ListItem]\nType=TGrupItem\nName=Channel\nSymbol=Ch\n"
                                         "GrupItemCount=1\n[GrupItem]\nType=TIntgItem\n"
                                         "Symbol=Width\n[EndOfGrupItem]\n";

TEST(ListItemFromFile, FindsItsFileBelowTheCompilerFolder) {
    test::TTestDataRoots roots;
    roots.WriteInstalled("Config/Compiler/Chan.lst", ElementFile);
    TItemsEnv env;
    TInspList list(&env.Status());
    auto* const items = AddListTestItem<TListItemFromFile>(list, "L");
    // The element name is built from this prefix and the index, giving "Ch1" for the second
    // element, and not from Name=Channel in the file.
    items->setItemsName("Ch");
    items->setItemsFile("Chan.lst");
    items->setText("2");
    ASSERT_EQ(items->count(), 2);
    TInspItem* const second = items->children().GetItem(1);
    EXPECT_EQ(second->itemName(), "Ch1");
    EXPECT_EQ(second->symbol(), "Ch1");
    // Numbering reaches into the group as well: Width inside the second element becomes Width1,
    // which keeps symbols distinct between elements.
    EXPECT_NE(list.FindBySymbol("Width1"), nullptr);
}

TEST(ListItemFromFile, BulkCreationNotifiesOnce) {
    test::TTestDataRoots roots;
    roots.WriteInstalled("Chan.lst", ElementFile);
    TItemsEnv env;
    test::TRecordingShell shell;
    TInspList list(&env.Status());
    auto* const watcher = AddListTestItem<TWatcher>(list, "W");
    auto* const items = AddListTestItem<TListItemFromFile>(list, "L");
    items->setItemsFile("Chan.lst");
    // Watching starts after the file is set, so that only the count changes below are counted.
    watcher->watched = items;
    items->setText("3");
    EXPECT_EQ(watcher->count, 4); // one per element, one for the count
    EXPECT_EQ(shell.busyCount, 0);
    watcher->count = 0;
    // Going from 3 to 12 creates nine elements at once. This larger step is handled in bulk, with
    // one notification instead of ten and one busy period, which must be closed again (depth 0).
    items->setText("12");
    EXPECT_EQ(items->count(), 12);
    EXPECT_EQ(watcher->count, 1);
    EXPECT_EQ(shell.busyCount, 1);
    EXPECT_EQ(shell.busyDepth, 0);
}

// Each element would need at least one more element of the same kind, so creation would never end.
// The outer list gets its one element, but the inner stays empty although its minimum is 1.
// Repeated checks must neither retry with a beep nor add a second error entry.
TEST(ListItemFromFile, FileWhoseElementIsAListOfItselfIsRefusedBelowItself) {
    test::TTestDataRoots roots;
    roots.WriteInstalled("Self.lst", "[ListItem]\nType=TListItemFromFile\nName=Inner\n"
                                     "Symbol=In\nItemsType=Self.lst\nMinItems=1\n");
    TItemsEnv env;
    TInspList list(&env.Status());
    auto* const items = AddListTestItem<TListItemFromFile>(list, "L");
    items->setItemsFile("Self.lst");
    items->setMinItems(1);
    ASSERT_EQ(items->count(), 1);
    auto* const inner = dynamic_cast<TListItemFromFile*>(items->children().GetItem(0));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->count(), 0);
    const int beeps = test::BeepCount();
    list.CheckItems();
    list.CheckItems();
    EXPECT_EQ(inner->count(), 0);
    EXPECT_EQ(test::BeepCount(), beeps);
    EXPECT_EQ(env.Reported(), std::vector<std::string>{"Self.lst: ERROR: at line 1: List element "
                                                       "file contains a list of itself"});
}

// A file that cannot be found and one without a [ListItem] section both yield a null element,
// which callers of newItem must expect. ListElementsCreatable is asked without an item, so
// failures here must not leave it false for other lists.
TEST(ListItemFromFile, MissingOrBrokenFilesMakeNoElement) {
    test::TTestDataRoots roots;
    roots.WriteInstalled("Broken.lst", "[Other]\nType=TIntgItem\n");
    TItemsEnv env;
    TInspList list(&env.Status());
    auto* const items = AddListTestItem<TListItemFromFile>(list, "L");
    items->setItemsFile("Missing.lst");
    EXPECT_EQ(items->newItem(), nullptr);
    items->setItemsFile("Broken.lst");
    EXPECT_EQ(items->newItem(), nullptr);
    EXPECT_EQ(items->count(), 0);
    EXPECT_TRUE(ListElementsCreatable());
}

} // namespace
} // namespace ds
