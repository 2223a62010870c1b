/*
 * Exercises plain groups, boolean groups and the debug variant as small trees of items. A group's
 * children live in a list of their own, so a tree is built by adding items to that inner list. The
 * tests cover how the sign and the expansion follow children, errors and user actions, and how
 * definitions and states survive being written and read, as lines or as XML. For boolean groups
 * they also cover how the value switches the children and the symbols these define. The
 * environment is created before the list in the tests, because the list is built on its status.
 */
#include "items/grup_items.h"

#include "items/bool_date_items.h"
#include "items/numeric_items.h"

#include "foundation/xml_storage.h"

#include "template/macro_processor.h"
#include "template/symbol_list.h"

#include "items_test_support.h"
#include "support/recording_item_owner.h"

#include <gtest/gtest.h>

#include <map>

namespace ds {
namespace {

using test::Joined;
using test::Lines;
using test::TItemsEnv;

// The item is constructed with the list it will join, so passing a group's child list makes it a
// child of that group. The list owns it; the returned pointer serves for further calls and lasts
// as long as the item stays there.
template <class T> T* AddGroupTestItem(TInspList& list, std::string_view symbol = {}) {
    auto item = std::make_unique<T>(&list);
    item->setSymbol(symbol);
    T* const raw = item.get();
    list.Add(std::move(item));
    return raw;
}

TEST(GrupItem, GroupSignFollowsDisplayableChildrenAndExpansion) {
    struct Row {
        const char* name;
        bool child;
        TItemLevel childLevel;
        TExpanded expanded;
        // Expected from both groupSign and statusSign, which agree as long as the group has no
        // error.
        std::int16_t sign;
    };
    // Sign 33 covers three situations: no child, a hidden child alone, and a group that is always
    // open. With a child that can be shown, 27 means collapsed and 26 expanded, and a group that
    // never opens has 34.
    const Row rows[] = {
        {"no_child_collapsed", false, TItemLevel::itlBASIC, TExpanded::expNO, 33},
        {"no_child_expanded", false, TItemLevel::itlBASIC, TExpanded::expYES, 33},
        {"hidden_child_only", true, TItemLevel::itlHIDDEN, TExpanded::expNO, 33},
        {"collapsed", true, TItemLevel::itlBASIC, TExpanded::expNO, 27},
        {"expanded", true, TItemLevel::itlEXPERT, TExpanded::expYES, 26},
        {"always", true, TItemLevel::itlBASIC, TExpanded::expALWAYS, 33},
        {"never", true, TItemLevel::itlBASIC, TExpanded::expNEVER, 34},
    };
    TItemsEnv env;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new list for each row keeps the child of one row from counting in the next.
        TInspList list(&env.Status());
        TGrupItem* const group = AddGroupTestItem<TGrupItem>(list, "G");
        if (row.child) {
            AddGroupTestItem<TIntgItem>(group->children(), "C")->setItemLevel(row.childLevel);
        }
        group->setExpanded(row.expanded);
        EXPECT_EQ(group->groupSign(), row.sign);
        EXPECT_EQ(group->statusSign(), row.sign);
    }
}

TEST(GrupItem, OnlyAGroupWithoutValueHoldsItsChildrenForTemplates) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TGrupItem* const group = AddGroupTestItem<TGrupItem>(list, "G");
    TGrupItem* const inner = AddGroupTestItem<TGrupItem>(group->children(), "Inner");
    AddGroupTestItem<TIntgItem>(inner->children(), "Deep");
    TBoolGrupItem* const switched = AddGroupTestItem<TBoolGrupItem>(list, "B");
    AddGroupTestItem<TIntgItem>(switched->children(), "C");
    // The search goes below the direct children, as "Deep" sits inside "Inner". It compares letter
    // case and doesn't count the group itself. A boolean group has a value of its own, so it
    // answers false even for a direct child.
    EXPECT_TRUE(group->IsValuelessGroupHolding("Deep"));
    EXPECT_FALSE(group->IsValuelessGroupHolding("deep"));
    EXPECT_FALSE(group->IsValuelessGroupHolding("G"));
    EXPECT_FALSE(switched->IsValuelessGroupHolding("C"));
    EXPECT_FALSE(list.GetItem(0)->IsInheritedOrLink());
    EXPECT_EQ(list.GetItem(0)->SourceBean(), nullptr);
}

TEST(GrupItem, ErroneousChildTurnsGroupRedAndExpandsIt) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TGrupItem* const group = AddGroupTestItem<TGrupItem>(list, "G");
    auto* const child =
        AddGroupTestItem<TEnumItem>(group->children(), "C"); // no type: "No type specified"
    // Closed on purpose, so that the expansion seen after the check can come from nothing but the
    // child's error.
    group->setExpanded(TExpanded::expNO);
    group->check();
    EXPECT_TRUE(child->hasError());
    EXPECT_EQ(group->statusSign(), TStatusSign::Error);
    EXPECT_EQ(group->expanded(), TExpanded::expYES);
    // Clearing brings back the group image, not the plain OK sign.
    group->clearError();
    // The group stays open after its error is cleared, hence the expanded image and not the
    // collapsed one.
    EXPECT_EQ(group->statusSign(), TGroupImage::Expanded);
}

TEST(GrupItem, NoExpansionForErrorsWhileTheProjectLoads) {
    TItemsEnv env;
    test::TRecordingItemOwner owner;
    // This flag is what differs from the test before: the error sign still appears, but the group
    // keeps the expansion it had.
    owner.projectLoading = true;
    TInspList list(&env.Status());
    TGrupItem* const group = AddGroupTestItem<TGrupItem>(list, "G");
    AddGroupTestItem<TEnumItem>(group->children(), "C");
    group->setExpanded(TExpanded::expNO);
    group->check();
    EXPECT_EQ(group->statusSign(), TStatusSign::Error);
    EXPECT_EQ(group->expanded(), TExpanded::expNO);
}

TEST(GrupItem, SecondButtonOpensTheBeansTable) {
    TItemsEnv env;
    test::TRecordingItemOwner owner;
    TInspList list(&env.Status());
    TGrupItem* const group = AddGroupTestItem<TGrupItem>(list, "G");
    // Without a table there is nothing to open, and 0 reports that nothing happened. Once a table
    // is set, the same button passes its lines to the owner.
    EXPECT_EQ(group->action(nullptr, TActionCode::Button2, 0, 0), 0);
    group->setBeansTable({"Col=Name"});
    EXPECT_EQ(group->action(nullptr, TActionCode::Button2, 0, 0), TActionResult::OtherWindow);
    ASSERT_EQ(owner.tablesShown.size(), 1U);
    EXPECT_EQ(owner.tablesShown[0], TLines{"Col=Name"});
}

TEST(GrupItem, ExpansionActionsLeaveAlwaysAndNeverAlone) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TGrupItem* const group = AddGroupTestItem<TGrupItem>(list, "G");
    AddGroupTestItem<TIntgItem>(group->children(), "C");
    group->setExpanded(TExpanded::expNO);
    // Result 5 stands for a changed expansion and 0 for no effect. The double click opens the
    // closed group, so the AltDown that follows finds it open already and returns 0.
    EXPECT_EQ(group->action(nullptr, TActionCode::ValueDoubleClick, 0, 0), 5);
    EXPECT_EQ(group->expanded(), TExpanded::expYES);
    EXPECT_EQ(group->action(nullptr, TActionCode::AltDown, 0, 0), 0);
    // Collapsing works through action_RO as well, with the same result 5 as through action.
    EXPECT_EQ(group->action_RO(nullptr, TActionCode::AltUp, 0, 0), 5);
    EXPECT_EQ(group->expanded(), TExpanded::expNO);
    // With these two settings the expansion is fixed, so the codes tried must return 0 and leave
    // it as it was.
    for (const TExpanded fixed : {TExpanded::expALWAYS, TExpanded::expNEVER}) {
        group->setExpanded(fixed);
        for (const int code : {0, 2, 3, 6, 9, 10}) {
            EXPECT_EQ(group->action(nullptr, code, 0, 0), 0);
            EXPECT_EQ(group->expanded(), fixed);
        }
    }
}

TEST(GrupItem, ExpandedInTheDefinitionIsMatchedExactly) {
    TItemsEnv env;
    // Two groups that differ in the letter case of one word: "Never" is recognised, while "never"
    // is not and falls back to expYES without stopping the load. A's Description line becomes its
    // text.
    const auto list = test::LoadList(env.Status(), "PropertyCount=2\n"
                                                   "[Property]\nType=TGrupItem\nSymbol=A\n"
                                                   "Description=First\nExpanded=Never\n"
                                                   "GrupItemCount=0\n[EndOfGrupItem]\n"
                                                   "[Property]\nType=TGrupItem\nSymbol=B\n"
                                                   "Expanded=never\n"
                                                   "GrupItemCount=0\n[EndOfGrupItem]\n"
                                                   "[EndOfProperty]\n");
    auto* const a = dynamic_cast<TGrupItem*>(list->FindBySymbol("A"));
    auto* const b = dynamic_cast<TGrupItem*>(list->FindBySymbol("B"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->expanded(), TExpanded::expNEVER);
    EXPECT_EQ(a->getText(), "First");
    EXPECT_EQ(b->expanded(), TExpanded::expYES);
}

TEST(GrupItem, DefinitionAndStateRoundTrip) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TGrupItem* const group = AddGroupTestItem<TGrupItem>(list, "G");
    group->setItemName("Settings");
    group->setText("Some settings");
    group->setBeansTable({"col1", "col2"});
    AddGroupTestItem<TIntgItem>(group->children(), "N")->setText("5");
    TLines definition;
    list.SaveItems(definition);
    const auto copy = test::LoadList(env.Status(), Joined(definition));
    TLines again;
    copy->SaveItems(again);
    // Comparing the second writing with the first covers the whole definition at once: a line that
    // is written but not read back would be missing here.
    EXPECT_EQ(Joined(again), Joined(definition));
    auto* const loaded = dynamic_cast<TGrupItem*>(copy->FindBySymbol("G"));
    ASSERT_NE(loaded, nullptr);
    // The table image shows that the table lines survived the round trip and not just the group
    // itself.
    EXPECT_EQ(loaded->imageIndex2(), TGroupImage::Table);
    EXPECT_EQ(loaded->children().GetCount(), 1);

    TLines state;
    list.SaveState(state);
    // The group's own values come first, then an empty line, then the children's records inside a
    // [Childs] section. The reader relies on this nesting.
    EXPECT_NE(Joined(state).find("Expanded=Yes\n\n[Childs]\nList=GrupItem\n[ItemState]\n"
                                 "ItemSymbol=N\n"),
              std::string::npos);
    EXPECT_NE(Joined(state).find("\n\n[EndOfChilds]\n"), std::string::npos);
}

TEST(GrupItem, ChildStateReachesAChildThatMovedToAnotherGroup) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TGrupItem* const first = AddGroupTestItem<TGrupItem>(list, "G1");
    TGrupItem* const second = AddGroupTestItem<TGrupItem>(list, "G2");
    AddGroupTestItem<TIntgItem>(first->children(), "Keep");
    TIntgItem* const moved = AddGroupTestItem<TIntgItem>(second->children(), "Moved");
    // The stored state still holds "Moved" inside the first group and an unknown symbol.
    const TLines state = Lines("List=Property\n[ItemState]\nItemSymbol=G1\nExpanded=Yes\n\n"
                               "[Childs]\nList=GrupItem\n[ItemState]\nItemSymbol=Keep\nValue=1\n"
                               "[ItemState]\nItemSymbol=Moved\nValue=42\n"
                               "[ItemState]\nItemSymbol=Gone\nValue=7\n"
                               "\n[EndOfChilds]\n"
                               "[ItemState]\nItemSymbol=G2\nExpanded=No\n\n[Childs]\n"
                               "List=GrupItem\n\n[EndOfChilds]\n");
    // LoadState advances this cursor. Ending exactly at the size of the text shows that the record
    // of the unknown "Gone" was skipped in full, so reading could go on with G2 behind it.
    int cursor = 0;
    list.LoadState(state, cursor);
    // The value arrives although the record stood under G1 and the item lives in G2: the symbol
    // decides, not the place. G2's own empty child section, read later, doesn't undo it.
    EXPECT_EQ(moved->getText(), "42");
    EXPECT_EQ(second->expanded(), TExpanded::expNO);
    EXPECT_EQ(cursor, static_cast<int>(state.size()));
}

TEST(GrupItem, StorageFormReachesMovedChildrenToo) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TGrupItem* const first = AddGroupTestItem<TGrupItem>(list, "G1");
    TBoolGrupItem* const second = AddGroupTestItem<TBoolGrupItem>(list, "G2");
    TIntgItem* const stays = AddGroupTestItem<TIntgItem>(first->children(), "Stays");
    TIntgItem* const moves = AddGroupTestItem<TIntgItem>(first->children(), "Moves");
    stays->setText("4");
    moves->setText("5");
    // A new boolean group starts as TRUE, so saving FALSE is what makes the last check meaningful:
    // the target group can get it just from the stored state.
    second->setValue(false);
    TXML_Storage writer(1);
    list.SaveStateToStorage(writer);
    const std::string text = writer.Output();

    // The same items, but "Moves" now lives in the boolean group.
    TInspList other(&env.Status());
    TGrupItem* const otherFirst = AddGroupTestItem<TGrupItem>(other, "G1");
    TBoolGrupItem* const otherSecond = AddGroupTestItem<TBoolGrupItem>(other, "G2");
    TIntgItem* const otherStays = AddGroupTestItem<TIntgItem>(otherFirst->children(), "Stays");
    TIntgItem* const otherMoves = AddGroupTestItem<TIntgItem>(otherSecond->children(), "Moves");
    // The storage is created with 1 where the tests write and with 0 where they read; the text to
    // read is set before loading.
    TXML_Storage reader(0);
    reader.SetText(text);
    other.LoadStateFromStorage(reader);
    EXPECT_EQ(otherStays->getText(), "4");
    // The child gets its value even though the group it now belongs to is loaded as FALSE, so
    // switched-off children still receive their state.
    EXPECT_EQ(otherMoves->getText(), "5");
    EXPECT_FALSE(otherSecond->value());
}

TEST(GrupItem, SimpleStateNamesGroupsAndValues) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TGrupItem* const group = AddGroupTestItem<TGrupItem>(list, "G");
    group->setItemName("A \"quoted\" group");
    TBoolGrupItem* const off = AddGroupTestItem<TBoolGrupItem>(group->children(), "B");
    off->setItemName("Off");
    off->setValue(false);
    TXML_Storage writer(1);
    list.SaveSimpleState(writer);
    // Quotes inside a name become &#34; so that they don't end the attribute, and lines end in a
    // carriage return alone. The plain group encloses its children, while the boolean group has
    // none and closes itself, carrying its value as an attribute.
    EXPECT_EQ(writer.Output(), "<group name=\"A &#34;quoted&#34; group\">\r"
                               "<boolgroup name=\"Off\" value=\"FALSE\" />\r"
                               "</group>\r");
}

// --- boolean groups --------------------------------------------------------------------------

class TGroupSymbolsEnv {
public:
    // Makes the macro processor write program symbols into this list, so what MakeDefines produces
    // can be read back from here.
    TGroupSymbolsEnv() { m_env.Status().MacroProcessor->SetPrgDefines(&m_symbols); }
    [[nodiscard]] TKS_Sts& Status() const { return m_env.Status(); }
    // The names and values are copied into a map, which makes the comparison independent of the
    // order of definition. Should a name occur twice, emplace keeps the first value.
    [[nodiscard]] std::map<std::string, std::string> Symbols() const {
        std::map<std::string, std::string> out;
        for (int i = 0; i < m_symbols.Count(); ++i) {
            out.emplace(std::string(m_symbols.Name(i)), std::string(m_symbols.Value(i)));
        }
        return out;
    }

private:
    // Declared before the environment and so destroyed after it, because the macro processor in
    // there has been given this list's address.
    TSymbolList m_symbols;
    TItemsEnv m_env;
};

TEST(BoolGrupItem, DefaultsTextAndExpansionFollowTheValue) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TBoolGrupItem* const group = AddGroupTestItem<TBoolGrupItem>(list, "B");
    // A group made in code starts as TRUE and defines yes/no. One read from a definition that
    // doesn't mention the latter starts without it, as a later test shows.
    EXPECT_TRUE(group->value());
    EXPECT_EQ(group->getText(), "TRUE");
    EXPECT_TRUE(group->defineYesNo());
    EXPECT_EQ(group->imageIndex(), 10);
    group->setValue(false);
    EXPECT_EQ(group->getText(), "FALSE");
    // Switching the value off also closes the group and makes its children inactive; no separate
    // call is needed.
    EXPECT_EQ(group->expanded(), TExpanded::expNO);
    EXPECT_FALSE(group->childrenActive());

    // A value change replaces Never but keeps Always.
    group->setExpanded(TExpanded::expNEVER);
    group->setValue(true);
    EXPECT_EQ(group->expanded(), TExpanded::expYES);
    group->setExpanded(TExpanded::expALWAYS);
    group->setValue(false);
    EXPECT_EQ(group->expanded(), TExpanded::expALWAYS);
}

TEST(BoolGrupItem, TwoItemTypeMapsTextsToTheValue) {
    TItemsEnv env;
    test::AddEnumSpec("AB", {"A", "B"});
    TInspList list(&env.Status());
    TBoolGrupItem* const group = AddGroupTestItem<TBoolGrupItem>(list, "B");
    group->setTypeSpecName("AB");
    // With a type of two names the first stands for TRUE and the second for FALSE, so "B" switches
    // the group off and "A" switches it on.
    group->setText("B");
    EXPECT_FALSE(group->value());
    group->setText("A");
    EXPECT_TRUE(group->value());
    const int beeps = test::BeepCount();
    // "C" is neither name: the text is refused with a beep, and both the value and the shown text
    // stay at "A".
    group->setText("C");
    EXPECT_EQ(test::BeepCount(), beeps + 1);
    EXPECT_TRUE(group->value());
    EXPECT_EQ(group->getText(), "A");
}

TEST(BoolGrupItem, DefinitionDefaultsAndUnknownIfDisabled) {
    TItemsEnv env;
    const auto list =
        test::LoadList(env.Status(), "PropertyCount=1\n[Property]\nType=TBoolGrupItem\n"
                                     "Symbol=B\nDefaultValue=No\nIfDisabled=whatever\n"
                                     "GrupItemCount=1\n[GrupItem]\nType=TIntgItem\nSymbol=N\n"
                                     "[EndOfGrupItem]\n[EndOfProperty]\n");
    auto* const group = dynamic_cast<TBoolGrupItem*>(list->FindBySymbol("B"));
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->value());
    EXPECT_FALSE(group->defineYesNo()); // "No" when the definition does not say
    // An unknown word for IfDisabled doesn't stop the load but is read as setFALSE.
    EXPECT_EQ(group->ifDisabled(), TIfDisabled::setFALSE);
    // The definition says nothing about expansion, so the closed state follows from the default
    // value No. The child is loaded all the same.
    EXPECT_EQ(group->expanded(), TExpanded::expNO);
    EXPECT_EQ(group->children().GetCount(), 1);
}

TEST(BoolGrupItem, SymbolsByDefineYesNoAndValue) {
    struct Row {
        const char* name;
        bool defineYesNo;
        bool value;
        std::map<std::string, std::string> symbols;
    };
    // With yes/no the symbol B exists in both states and carries the answer. Without it, B is
    // defined as empty when on and is absent when off, so its mere presence is the answer. The
    // child's N appears in the two rows with the value on, since the children of a switched-off
    // group define nothing.
    const Row rows[] = {
        {"yesno_yes", true, true, {{"B", "yes"}, {"N", "3"}}},
        {"yesno_no", true, false, {{"B", "no"}}},
        {"plain_yes", false, true, {{"B", ""}, {"N", "3"}}},
        {"plain_no", false, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, as a symbol defined by the row before would otherwise still be
        // in the list.
        TGroupSymbolsEnv env;
        TInspList list(&env.Status());
        TBoolGrupItem* const group = AddGroupTestItem<TBoolGrupItem>(list, "B");
        AddGroupTestItem<TIntgItem>(group->children(), "N")->setText("3");
        group->setDefineYesNo(row.defineYesNo);
        group->setValue(row.value);
        list.MakeDefines();
        EXPECT_EQ(env.Symbols(), row.symbols);
    }
}

TEST(BoolGrupItem, InactiveChildrenNoLongerTurnTheGroupRed) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TBoolGrupItem* const group = AddGroupTestItem<TBoolGrupItem>(list, "B");
    AddGroupTestItem<TEnumItem>(group->children(), "E");
    group->check();
    EXPECT_EQ(group->statusSign(), TStatusSign::Error);
    group->setValue(false);
    // Removes the red sign left by the first check, so the sign seen afterwards is due to the
    // second check alone, which must pass over the faulty child.
    group->clearError();
    group->check();
    EXPECT_NE(group->statusSign(), TStatusSign::Error);
}

TEST(BoolGrupItem, IfDisabledAppliesWhenItsEnablerSwitchesOff) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TBoolGrupItem* const enabler = AddGroupTestItem<TBoolGrupItem>(list, "E");
    TBoolGrupItem* const follower = AddGroupTestItem<TBoolGrupItem>(list, "F");
    follower->setEnableItem(enabler);
    follower->setIfDisabled(TIfDisabled::setFALSE);
    // The follower starts as TRUE and isn't touched directly, so its FALSE shows that the
    // enabler's change reached it.
    enabler->setValue(false);
    EXPECT_FALSE(follower->value());
    follower->setIfDisabled(TIfDisabled::setTRUE);
    // Called by hand because the enabler is off already and won't change again; a new IfDisabled
    // setting is applied when the enabler's state is looked at.
    follower->itemChanged(enabler);
    EXPECT_TRUE(follower->value());
}

TEST(BoolGrupItem, ActionsSetTheValue) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TBoolGrupItem* const group = AddGroupTestItem<TBoolGrupItem>(list, "B");
    // Result 6 reports a changed value. The button turns the initial TRUE into FALSE, so AltUp,
    // which also means off, has nothing left to do and returns 0, while AltDown switches it on
    // again.
    EXPECT_EQ(group->action(nullptr, TActionCode::Button1, 0, 0), 6);
    EXPECT_FALSE(group->value());
    EXPECT_EQ(group->action(nullptr, TActionCode::AltUp, 0, 0), 0);
    EXPECT_EQ(group->action(nullptr, TActionCode::AltDown, 0, 0), 6);
    EXPECT_TRUE(group->value());
}

TEST(DebugBoolGrupItem, DropsItsChildrenAndWritesNothing) {
    TItemsEnv env;
    const auto list =
        test::LoadList(env.Status(), "PropertyCount=1\n[Property]\nType=TDebugBoolGrupItem\n"
                                     "Symbol=D\nDefaultValue=Yes\n"
                                     "GrupItemCount=1\n[GrupItem]\nType=TIntgItem\nSymbol=N\n"
                                     "[EndOfGrupItem]\n[EndOfProperty]\n");
    auto* const group = dynamic_cast<TDebugBoolGrupItem*>(list->FindBySymbol("D"));
    ASSERT_NE(group, nullptr);
    // The definition above asks for one child and the value Yes, and neither is taken over: the
    // item ends up childless, FALSE, hidden and read-only.
    EXPECT_EQ(group->children().GetCount(), 0);
    EXPECT_FALSE(group->value());
    EXPECT_FALSE(group->getVisible());
    EXPECT_TRUE(group->getReadOnly());
    // Both writers append to the same lines, so one check for emptiness covers the definition and
    // the state.
    TLines saved;
    group->saveItem(saved);
    group->saveState(saved);
    EXPECT_TRUE(saved.empty());
}

TEST(GrupItem, CountDescendantsSkipsCollapsedGroupsWhenAsked) {
    TItemsEnv env;
    TInspList list(&env.Status());
    TGrupItem* const outer = AddGroupTestItem<TGrupItem>(list, "O");
    TGrupItem* const inner = AddGroupTestItem<TGrupItem>(outer->children(), "I");
    AddGroupTestItem<TIntgItem>(inner->children(), "A");
    AddGroupTestItem<TIntgItem>(inner->children(), "B");
    inner->setExpanded(TExpanded::expNO);
    EXPECT_EQ(CountDescendants(*outer, false), 3);
    EXPECT_EQ(CountDescendants(*outer, true), 1);
}

} // namespace
} // namespace ds
