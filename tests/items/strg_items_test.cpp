/*
 * Checks the string, enum, variant and history items of the inspector, without a real window. Each
 * test builds a TItemsEnv first and a TInspList on its status record next, because the items are
 * constructed with a pointer to that list. It then drives an item through its setters, state lines
 * or action codes and reads back the text, index, error text and beep count. Where an action opens
 * a pop-up, the recording box takes the place of the inspector and its preset answer becomes the
 * chosen row.
 */
#include "items/strg_items.h"

#include "items/hist_item.h"
#include "items/i_inspector_box.h"

#include "template/macro_processor.h"
#include "template/symbol_list.h"

#include "items_test_support.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

using test::Lines;
using test::TItemsEnv;

// A box that records the pop-up it was asked to show and answers a scripted choice.
class TRecordingBox final : public IInspectorBox {
public:
    // Apart from ShowValuePopup the overrides store nothing: they do nothing, return a fixed
    // result or, in ScreenPoint, hand the coordinates back unchanged.
    void InvalidateItem(const TInspItem&) override {}
    int RowIndexOf(const TInspItem&) const override { return 0; }
    void RebuildRows() override {}
    void Repaint() override {}
    void ClearRows() override {}
    TInspList* ShownList() const override { return nullptr; }
    void ForgetList(const TInspList&) override {}
    bool ExecuteDateEditor(double&, int, int, double, double) override { return false; }
    [[nodiscard]] std::pair<int, int> ScreenPoint(int x, int y) const override { return {x, y}; }
    // The arguments are copied into the fields, so a test can look at them after the action has
    // returned. The result is taken as a row of the values shown: with x, y, z and an answer of 2
    // the item becomes "z".
    int ShowValuePopup(int, const std::vector<std::uint16_t>& icons, bool iconPopup,
                       const std::vector<std::string>* hints,
                       const std::vector<std::string>& values, int current) override {
        shownIcons = icons;
        shownValues = values;
        shownCurrent = current;
        // Only the presence of hints is noted, not their contents.
        hadHints = hints != nullptr;
        withIcons = iconPopup;
        return answer;
    }
    int answer = -1;
    std::vector<std::uint16_t> shownIcons;
    std::vector<std::string> shownValues;
    // Starts at -2, which is no row, so a pop-up that was never shown cannot pass for one opened
    // on row 0.
    int shownCurrent = -2;
    bool hadHints = false;
    bool withIcons = false;
};

// A variant list computed by the item, as CPU and hardware items do.
class TListedVariant final : public TVrntItem {
public:
    using TVrntItem::TVrntItem;
    // Icons are handed over only while the item has its icon pop-up switched on, so a test that
    // fills the icons must also call setIconPopup(true) or sorting sees none of them.
    TPopupValues getItems() const override {
        TPopupValues result;
        result.values = values;
        if (iconPopup()) {
            result.icons = icons;
        }
        return result;
    }
    std::vector<std::string> values;
    std::vector<std::uint16_t> icons;
};

// Padding "ab" to three characters gives one beep and cutting "abc" to two gives the other, which
// makes the total of 2. That total is absolute, so the count has to stand at zero when the test
// begins.
TEST(StrgItem, LengthLimitsPadOrCutWithABeep) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TStrgItem item(&list);
    item.setMinLength(3);
    item.setText("ab");
    EXPECT_EQ(item.getText(), "ab ");
    item.setMinLength(0);
    item.setMaxLength(2);
    item.setText("abc");
    EXPECT_EQ(item.getText(), "ab");
    EXPECT_EQ(test::BeepCount(), 2);
    char key = 'x';
    // The key is passed by reference, and a refused key comes back as 0. The line already holds
    // its maximum of two characters, so 'x' is refused while the backspace, code 8, passes through
    // unchanged.
    item.editKeyPressed("ab", 0, key);
    EXPECT_EQ(key, 0);
    char backspace = 8;
    item.editKeyPressed("ab", 0, backspace);
    EXPECT_EQ(backspace, 8) << "a full line can still be shortened";
}

// The limits count characters of the UTF-8 text: a character of several bytes is one, a full
// line refuses the next character whole, and a cut ends between two characters.
TEST(StrgItem, LengthLimitsCountCharactersAndNeverCutOneInHalf) {
    // Both limits and the beeps belong to one setText call. A minLength of 0 pads nothing and a
    // maxLength of -1 cuts nothing.
    struct TRow {
        const char* name;
        int minLength;
        int maxLength;
        const char* text;
        const char* stored;
        int beeps;
    };
    // The last row shows that padding comes before cutting: "ab" grows to five characters with one
    // beep, then shrinks to three with a second, leaving "ab" and one space. In the row before it
    // the two-byte character counts as one, so two spaces are added to reach three.
    const TRow rows[] = {
        {"fits_with_a_two_byte_character", 0, 2, "1\xC2\xB5", "1\xC2\xB5", 0},
        {"cut_before_a_two_byte_character", 0, 2, "12\xC2\xB5", "12", 1},
        {"cut_after_a_three_byte_character", 0, 1, "\xE2\x82\xACx", "\xE2\x82\xAC", 1},
        {"padded_to_characters", 3, -1, "\xC2\xB5", "\xC2\xB5  ", 1},
        {"padded_then_cut_to_a_smaller_maximum", 5, 3, "ab", "ab ", 2},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TItemsEnv env;
        TInspList list(&env.Status());
        TStrgItem item(&list);
        item.setMinLength(row.minLength);
        item.setMaxLength(row.maxLength);
        // Read after the limits are set, so the difference below holds only the beeps of setText.
        const int beepsBefore = test::BeepCount();
        item.setText(row.text);
        EXPECT_EQ(item.getText(), row.stored);
        EXPECT_EQ(test::BeepCount() - beepsBefore, row.beeps);
    }
    TItemsEnv env;
    TInspList list(&env.Status());
    TStrgItem item(&list);
    item.setMaxLength(2);
    char key = 'x';
    item.editKeyPressed("1", 0, key);
    EXPECT_EQ(key, 'x');
    // Three bytes but two characters, so the limit of two is reached. With "1" alone one place was
    // still free and the key stayed 'x'.
    item.editKeyPressed("1\xC2\xB5", 0, key);
    EXPECT_EQ(key, 0) << "two characters fill a line of two";
}

// The "…List" symbol walks the value by characters, as the length limits count them.
TEST(StrgItem, CharacterListsKeepEachUtf8CharacterWhole) {
    struct TRow {
        const char* name;
        TStrDefine define;
        const char* text;
        const char* list;
    };
    // The expected lists open with \x01, separate entries with \x03 and close with \x02. The
    // literals are split because a hex escape takes in every hex digit that follows: "\xA9a" would
    // be read as one escape instead of a byte and a letter. In the number rows C3 A9 is code point
    // 233 and E2 82 AC is 8364, while a lone E9 that starts no valid sequence is listed by its
    // byte value, again 233.
    const TRow rows[] = {
        {"chars_two_byte_character", TStrDefine::defValueAndChars,
         "\xC3\xA9"
         "a",
         "\x01\xC3\xA9\x03"
         "a\x02"},
        {"nums_code_points", TStrDefine::defValueAndNums,
         "\xC3\xA9\xE2\x82\xAC"
         "a",
         "\x01"
         "233\x03"
         "8364\x03"
         "97\x02"},
        {"nums_byte_outside_a_sequence", TStrDefine::defValueAndNums,
         "\xE9"
         "a",
         "\x01"
         "233\x03"
         "97\x02"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The record's processor refers to the symbol list, so the list outlives the record.
        TSymbolList symbols;
        TItemsEnv env;
        env.Status().MacroProcessor->SetPrgDefines(&symbols);
        TInspList list(&env.Status());
        TStrgItem item(&list);
        item.setSymbol("Name");
        item.setDefine(row.define);
        item.setText(row.text);
        item.makeDefines();
        // Stays empty when no "NameList" symbol is found, and the comparison then fails because
        // each row expects a non-empty list.
        std::string defined;
        for (int i = 0; i < symbols.Count(); ++i) {
            // The list symbol is the item's symbol "Name" with "List" added. It is looked up by
            // name so that the test does not depend on its position among the defines.
            if (symbols.Name(i) == "NameList") {
                defined = symbols.Value(i);
            }
        }
        EXPECT_EQ(defined, row.list);
    }
}

// 3000000000 is above 2147483647, the largest 32-bit signed value, so it cannot be stored as a
// length. The item is still created with its minimum at 0, and the report names the fifth line of
// the definition, where MinLength stands.
TEST(StrgItem, HugeLengthInADefinitionIsReportedAndIgnored) {
    TItemsEnv env;
    auto list = test::LoadList(env.Status(), "PropertyCount=1\n[Property]\nType=TStrgItem\n"
                                             "Name=Pad\nMinLength=3000000000\n[EndOfProperty]\n");
    auto* item = static_cast<TStrgItem*>(list->GetItem(0));
    EXPECT_EQ(item->minLength(), 0);
    // A fatal check, because the next line reads element 0.
    ASSERT_EQ(env.Reported().size(), 1U);
    EXPECT_EQ(env.Reported()[0],
              "test.bean: ERROR: at line 5: Length out of range in MinLength of item Pad");
}

// The text is set while the edit line is still on. Once it is off, loadState passes over the Value
// line and "loaded" never reaches the item.
TEST(StrgItem, StateAppliesOnlyToItemsWithAnEditLine) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TStrgItem item(&list);
    item.setText("kept");
    item.setEditLine(false);
    int cursor = 0;
    item.loadState(Lines("Value=loaded\n"), cursor);
    EXPECT_EQ(item.getText(), "kept");
}

TEST(StrgItem, LineBreaksInAValueNeitherBreakTheStateNorGetLost) {
    TItemsEnv env;
    // Written out raw, this value would put a line reading "[Evil]" into the state, which a
    // line-based reader could take for a section heading.
    const std::string broken = "x\r\n[Evil]\r\nq";
    TLines text;
    {
        TInspList list(&env.Status());
        for (const char* symbol : {"First", "Second"}) {
            auto item = std::make_unique<TStrgItem>(&list);
            item->setSymbol(symbol);
            list.Add(std::move(item));
        }
        list.GetItem(0)->setText(broken);
        list.GetItem(1)->setText("kept");
        list.SaveState(text);
    }
    TInspList list(&env.Status());
    // The same symbols in the same order give the state items to load into. The second item is
    // there to show that reading continues correctly after the value with the breaks.
    for (const char* symbol : {"First", "Second"}) {
        auto item = std::make_unique<TStrgItem>(&list);
        item->setSymbol(symbol);
        list.Add(std::move(item));
    }
    int cursor = 0;
    list.LoadState(text, cursor);
    EXPECT_EQ(list.GetItem(0)->getText(), broken);
    EXPECT_EQ(list.GetItem(1)->getText(), "kept");
}

// The list has indexes 0 to 2, so a default of 5 is clamped to 2 with one beep. An unknown text
// leaves the index alone. Delete without CanDelete also keeps index 2, yet it answers
// ValueChanged, so that result alone does not prove that the index moved.
TEST(EnumItem, IndexRulesRefuseAndClampWithBeeps) {
    TItemsEnv env;
    test::AddEnumSpec("Three", {"a", "b", "c"});
    TInspList list(&env.Status());
    TEnumItem item(&list);
    item.setTypeSpecName("Three");
    int cursor = 0;
    item.loadItem(Lines("DefaultIndex=5\n"), cursor);
    EXPECT_EQ(item.index(), 2);
    EXPECT_EQ(test::BeepCount(), 1);
    item.setText("nothing");
    EXPECT_EQ(item.index(), 2) << "without CanDelete the value stays";
    EXPECT_EQ(item.action(nullptr, TActionCode::Delete, 0, 0), TActionResult::ValueChanged);
    EXPECT_EQ(item.index(), 2);
    item.setText("A");
    EXPECT_EQ(item.index(), 0) << "texts match ignoring case";
    // Index 0 has no earlier value to step to, so the action answers 0.
    EXPECT_EQ(item.action(nullptr, TActionCode::AltLeft, 0, 0), 0);
}

// The define at the current index wins. A list without defines gives the index as text, unless
// setGetTextValueIndex(false) asks for the value's own text. Index 1 stays valid across the change
// of list because both lists have two values.
TEST(EnumItem, SymbolValueIsTheDefineTheIndexOrTheText) {
    TItemsEnv env;
    test::AddEnumSpec("WithDefines", {"low", "high"}, {"LO", "HI"});
    test::AddEnumSpec("Plain", {"low", "high"});
    TInspList list(&env.Status());
    TEnumItem item(&list);
    item.setTypeSpecName("WithDefines");
    item.setIndex(1);
    EXPECT_EQ(item.getTextValue(), "HI");
    item.setTypeSpecName("Plain");
    EXPECT_EQ(item.getTextValue(), "1");
    item.setGetTextValueIndex(false);
    EXPECT_EQ(item.getTextValue(), "high");
}

TEST(EnumItem, MarksPutTheItemInErrorOrWarning) {
    TItemsEnv env;
    test::AddEnumSpec("Pins", {"A0", "A1", "A2"});
    TInspList list(&env.Status());
    TEnumItem item(&list);
    item.setTypeSpecName("Pins");
    item.setIndex(1);
    item.setValueError(1, "pin in use");
    EXPECT_TRUE(item.hasError());
    EXPECT_EQ(item.errorText(), "pin in use");
    // A text of blanks alone removes the mark from the value.
    item.setValueError(1, "  ");
    EXPECT_FALSE(item.hasError());
    item.setValueWarning(1, "slow pin");
    EXPECT_EQ(item.errorText(), "Warning: slow pin");
    item.setIconPopup(true);
    item.setValueError(2, "taken");
    // One icon per value, in list order: 0 for the unmarked A0, 2 for the warning on A1 and 1 for
    // the error on A2.
    const TPopupValues values = item.getItems();
    EXPECT_EQ(values.icons, (std::vector<std::uint16_t>{0, 2, 1}));
    // An error on the current value lets autoconnect move to the first unmarked value.
    item.setValueError(1, "pin in use");
    EXPECT_FALSE(item.autoconnect(0, 0, 0, 0)) << "the current value carries an error mark";
}

// The first check finds no list and the second finds a list but no value, so naming a type does
// not select an entry. The hint joins the item's own hint and the description stored at the
// current index, here the second one.
TEST(EnumItem, HintDescribesTheCurrentValueAndMissingValueIsAnError) {
    TItemsEnv env;
    test::AddEnumSpec("Described", {"a", "b"}, {}, {"first letter", "second letter"});
    TInspList list(&env.Status());
    TEnumItem item(&list);
    item.check();
    EXPECT_EQ(item.errorText(), "No type specified");
    item.setTypeSpecName("Described");
    item.check();
    EXPECT_EQ(item.errorText(), "No value selected");
    item.setHint("Letter");
    item.setIndex(1);
    bool html = false;
    EXPECT_EQ(item.getShowHint(html), "Letter.\rDescription for the current value: second letter");
}

// Index 3 exists only in the list of four; applied while "Two" was still active it would lie past
// the last index, 1. Reading "d" therefore shows that the list was switched first.
TEST(EnumItem, TypeChangeableStateSwitchesTheListBeforeTheIndex) {
    TItemsEnv env;
    test::AddEnumSpec("Two", {"a", "b"});
    test::AddEnumSpec("Four", {"a", "b", "c", "d"});
    TInspList list(&env.Status());
    TEnumItem item(&list);
    item.setTypeSpecName("Two");
    item.setTypeChangeAble(true);
    int cursor = 0;
    item.loadState(Lines("ReadOnly=No\nTypeSpecNameState=Four\nIndex=3\n"), cursor);
    EXPECT_EQ(item.getText(), "d");
    ASSERT_TRUE(RegisterTypeSpec("Variants", std::make_unique<TVrntSpec>()));
    // The name is registered, but its spec is no enum list. The refusal leaves the previous list
    // and value in place.
    EXPECT_THROW(item.setTypeSpecName("Variants"), std::runtime_error);
    EXPECT_EQ(item.getText(), "d");
}

TEST(EnumItem, PopupOffersTheValuesWithOneIconEach) {
    TItemsEnv env;
    std::vector<std::string> many;
    for (int i = 0; i < 3000; ++i) {
        many.push_back("v" + std::to_string(i));
    }
    test::AddEnumSpec("Many", many);
    TInspList list(&env.Status());
    TEnumItem item(&list);
    item.setTypeSpecName("Many");
    item.setIconPopup(true);
    item.setValueWarning(2999, "last");
    TRecordingBox box;
    // Differs from the marked row 2999, so the index can come only from the box's answer and not
    // from the mark.
    box.answer = 2500;
    EXPECT_EQ(item.action(&box, TActionCode::Button1, 0, 0), 10);
    EXPECT_EQ(box.shownIcons.size(), 3000U) << "more values than any fixed icon buffer";
    EXPECT_EQ(box.shownIcons.back(), 2);
    EXPECT_EQ(item.index(), 2500);
}

// In this data "used" moves only the entry with icon 2, "c", to the end and leaves the rest in
// their order. "eicons" with "alpha" sorts by text but puts "b", which carries PopupIconMark,
// last. The icons travel with their values: 0, 2, mark, 0 becomes 0, 2, 0, mark.
TEST(VrntItem, SortStylesOrderUsedAndMarkedEntriesLast) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TListedVariant item(&list);
    item.values = {"d", "c", "b", "a"};
    item.icons = {0, 2, PopupIconMark, 0};
    item.setIconPopup(true);
    item.setSortStyle(TSortStyle::used);
    EXPECT_EQ(item.getSortedItems(TSortStyle::used).values,
              (std::vector<std::string>{"d", "b", "a", "c"}));
    item.setSortStyle(TSortStyle::eicons | TSortStyle::alpha);
    const TPopupValues sorted = item.getSortedItems(TSortStyle::eicons | TSortStyle::alpha);
    EXPECT_EQ(sorted.values, (std::vector<std::string>{"a", "c", "d", "b"}));
    EXPECT_EQ(sorted.icons, (std::vector<std::uint16_t>{0, 2, 0, PopupIconMark}));
}

TEST(VrntItem, ActionsChooseStepAndDelete) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TListedVariant item(&list);
    item.values = {"x", "y", "z"};
    item.setText("y");
    TRecordingBox box;
    box.answer = 2;
    EXPECT_EQ(item.action(&box, TActionCode::Enter, 0, 0), 10);
    EXPECT_EQ(item.getText(), "z");
    // Row 1 is "y", the value held when the pop-up opened, not the "z" chosen from it.
    EXPECT_EQ(box.shownCurrent, 1);
    // The variant supplies no hints of its own, and the box still receives a hint list.
    EXPECT_TRUE(box.hadHints);
    EXPECT_EQ(item.action(&box, TActionCode::AltRight, 0, 0), 0) << "past the last entry";
    EXPECT_EQ(item.action(&box, TActionCode::AltLeft, 0, 0), TActionResult::ValueChanged);
    EXPECT_EQ(item.getText(), "y");
    // Unlike the enum item above, a variant item without CanDelete answers 0 here. With it the
    // text becomes empty and the action reports a change.
    EXPECT_EQ(item.action(&box, TActionCode::Delete, 0, 0), 0);
    item.setCanDelete(true);
    EXPECT_EQ(item.action(&box, TActionCode::Delete, 0, 0), TActionResult::ValueChanged);
    EXPECT_EQ(item.getText(), "");
    item.values.clear();
    // With no entries the action answers 0, although the box would still reply with row 2.
    EXPECT_EQ(item.action(&box, TActionCode::Enter, 0, 0), 0);
}

// The ids "Paths" and "paths" lead to one history, so the second item offers what the first one
// entered. Values are also compared without regard to case and the first spelling stays, so
// "c:\work" adds nothing after "C:\Work". An item without an id has an empty list, and defining a
// history with an empty id throws.
TEST(HistItem, ItemsOfOneHistoryShareItsValuesOnceEach) {
    TItemsEnv env;
    TInspList list(&env.Status());
    THistItem first(&list);
    THistItem second(&list);
    first.setHistoryId("Paths");
    second.setHistoryId("paths");
    first.setText("C:\\Work");
    first.setText("c:\\work");
    second.setText("D:\\");
    EXPECT_EQ(second.getItems().values, (std::vector<std::string>{"C:\\Work", "D:\\"}));
    THistItem plain(&list);
    EXPECT_TRUE(plain.getItems().values.empty());
    EXPECT_THROW(DefineHistory(env.Status().HistoryLists, "", {}), std::runtime_error);
}

} // namespace
} // namespace ds
