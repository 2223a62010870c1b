/*
 * Exercises a group item whose value is an index into an enumeration type and whose children are
 * switched on and off by that value. The fixture registers the type, builds a small tree and gives
 * the group the type's name. The tests then load a matrix from link lines, move the index and look
 * at the children's flags. Others cover marks on single values, the value pop-up and the saved
 * state. Link and state text is read through a cursor that starts at the first line.
 */
#include "items/enum_grup_item.h"

#include "items/i_inspector_box.h"
#include "items/numeric_items.h"

#include "items_test_support.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

using test::Joined;
using test::Lines;
using test::TItemsEnv;

// The list takes ownership through the move, so the plain pointer is fetched before it and stays
// usable for as long as the list keeps the item.
template <class T> T* AddItem(TInspList& list, std::string_view symbol = {}) {
    auto item = std::make_unique<T>(&list);
    item->setSymbol(symbol);
    T* const raw = item.get();
    list.Add(std::move(item));
    return raw;
}

// A box that remembers what the value pop-up was given and chooses a set answer.
class TPopupBox final : public IInspectorBox {
public:
    int answer = -1;
    std::vector<std::uint16_t> icons;
    std::size_t values = 0;
    void InvalidateItem(const TInspItem&) override {}
    [[nodiscard]] int RowIndexOf(const TInspItem&) const override { return 0; }
    void RebuildRows() override {}
    void Repaint() override {}
    void ClearRows() override {}
    [[nodiscard]] TInspList* ShownList() const override { return nullptr; }
    void ForgetList(const TInspList&) override {}
    // Keeps a copy of the icons but just the number of values, which is what the tests compare.
    // The answer goes back unchanged, so a test sets it before calling action.
    [[nodiscard]] int ShowValuePopup(int, const std::vector<std::uint16_t>& shownIcons, bool,
                                     const std::vector<std::string>*,
                                     const std::vector<std::string>& shownValues, int) override {
        icons = shownIcons;
        values = shownValues.size();
        return answer;
    }
    [[nodiscard]] bool ExecuteDateEditor(double&, int, int, double, double) override {
        return false;
    }
    [[nodiscard]] std::pair<int, int> ScreenPoint(int x, int y) const override { return {x, y}; }
};

// An enumeration group "M" over the values m0..m3 with children A, B and a child group G
// holding the grandchild N.
class EnumGrupItemModes : public ::testing::Test {
protected:
    EnumGrupItemModes() {
        test::AddEnumSpec("Modes", {"m0", "m1", "m2", "m3"});
        m_group = AddItem<TEnumGrupItem>(m_list, "M");
        m_group->setTypeSpecName("Modes");
        m_a = AddItem<TIntgItem>(m_group->children(), "A");
        m_b = AddItem<TIntgItem>(m_group->children(), "B");
        m_g = AddItem<TGrupItem>(m_group->children(), "G");
        m_n = AddItem<TIntgItem>(m_g->children(), "N");
    }

    void LoadMatrix(std::string_view text) {
        const TLines lines = Lines(text);
        int cursor = 0;
        m_group->loadLinks(lines, cursor);
    }

    // Declared before the list because members are built in this order and destroyed in reverse:
    // the list is created from this status and must be gone before it.
    TItemsEnv m_env;
    TInspList m_list{&m_env.Status()};
    TEnumGrupItem* m_group = nullptr;
    TIntgItem* m_a = nullptr;
    TIntgItem* m_b = nullptr;
    TGrupItem* m_g = nullptr;
    TIntgItem* m_n = nullptr;
};

TEST_F(EnumGrupItemModes, MatrixSwitchesChildrenAndKeepsTheirVisibleFlag) {
    m_b->setVisible(false);
    m_group->setIndex(2);
    // The entries allow A at 0 and 1, B at 1 and at "x", and G at 3. Index 2 is in none of them,
    // so loading alone must switch the children off, with no further setIndex.
    LoadMatrix("EnblLink=NULL\nEIM_NumRecords=3\nItem2=G\nEnblModes=3\n"
               "Item1=B\nEnblModes=1,x\nItem0=A\nEnblModes=0,1\n");
    ASSERT_EQ(m_group->enabledItemsMatrix().size(), 3U);
    EXPECT_FALSE(m_a->getVisible());
    EXPECT_FALSE(m_a->isEnabled());
    EXPECT_FALSE(m_b->isEnabled());
    m_group->setIndex(1);
    EXPECT_TRUE(m_a->getVisible());
    EXPECT_TRUE(m_a->isEnabled());
    EXPECT_TRUE(m_b->isEnabled());
    EXPECT_FALSE(m_b->getVisible()); // it was hidden when its entry was read
    // "x" counts as value 0.
    m_group->setIndex(0);
    EXPECT_TRUE(m_b->isEnabled());
    // The grandchild follows its group's entry.
    EXPECT_FALSE(m_n->isEnabled());
    m_group->setIndex(3);
    EXPECT_TRUE(m_n->isEnabled());
    std::vector<TInspItem*> enabled;
    // At index 3 just G is allowed, so the result is G followed by its own child N, while A and B
    // are left out.
    m_group->collectChildren(enabled, false);
    EXPECT_EQ(enabled, (std::vector<TInspItem*>{m_g, m_n}));
}

TEST_F(EnumGrupItemModes, MatrixLinksRoundTripAndDropItemsThatDoNotResolve) {
    // Two of the three records name nothing that can be found, "Nobody" and NULL, so one entry
    // remains and it moves up to position 0.
    LoadMatrix("EIM_NumRecords=3\nItem2=Nobody\nEnblModes=1\n"
               "Item1=NULL\nEnblModes=2\nItem0=A\nEnblModes=0,2\n");
    ASSERT_EQ(m_group->enabledItemsMatrix().size(), 1U);
    EXPECT_EQ(m_group->enabledItemsMatrix()[0].Item, m_a);
    std::vector<TEnabledItemInfo> matrix = m_group->enabledItemsMatrix();
    matrix.push_back({m_b, {}, true});
    // Without a symbol the entry for B can't be named, so it is saved as NULL with an empty mode
    // list. Records are written from the highest number down, which puts B's Item1 before A's
    // Item0.
    m_b->setSymbol("");
    m_group->setEnabledItemsMatrix(&matrix);
    TLines saved;
    m_group->saveLinks(saved);
    EXPECT_EQ(Joined(saved), "EnblLink=NULL\nEIM_NumRecords=2\nItem1=NULL\nEnblModes=\n"
                             "Item0=A\nEnblModes=0,2\n");
    const int beeps = test::BeepCount();
    // A null matrix is refused with a beep, and the two entries set before stay in place.
    m_group->setEnabledItemsMatrix(nullptr);
    EXPECT_EQ(test::BeepCount(), beeps + 1);
    EXPECT_EQ(m_group->enabledItemsMatrix().size(), 2U);
}

TEST_F(EnumGrupItemModes, RecordCountBeyondTheTextIsReportedNotLoopedOn) {
    // The count claims two billion records where the text holds one. Reading has to stop at the
    // end of the text instead of trusting the count.
    LoadMatrix("EIM_NumRecords=2000000000\nItem0=A\nEnblModes=1\n");
    EXPECT_LE(m_group->enabledItemsMatrix().size(), 1U);
}

TEST_F(EnumGrupItemModes, ValueMarksClearByKindAndReachTheCheck) {
    m_group->setIndex(3);
    m_group->setIndexWarning(3, "careful");
    m_group->recheck();
    EXPECT_EQ(m_group->errorText(), "Warning: careful");
    // The two kinds clear differently: an empty error text removes even the warning set above,
    // while an empty warning text further down leaves an error standing.
    m_group->setIndexError(3, "");
    EXPECT_EQ(m_group->valueMarks()[3].kind, TValueMark::TKind::None);

    m_group->setIndexError(3, "broken");
    EXPECT_TRUE(m_group->hasError());
    EXPECT_EQ(m_group->errorText(), "broken");
    m_group->setIndexWarning(3, "");
    EXPECT_EQ(m_group->valueMarks()[3].kind, TValueMark::TKind::Error);
    m_group->setIndexError(-1, "ignored");
    EXPECT_EQ(m_group->valueMarks().size(), 4U);
}

TEST_F(EnumGrupItemModes, ShorterTypeClipsTheIndexAndClearsTheMarks) {
    test::AddEnumSpec("Two", {"t0", "t1"});
    // Index 3 doesn't exist in a type of two values, so it must drop to the last one, 1, which
    // reads "t1". The marks belonged to the old values and go with them.
    m_group->setIndex(3);
    m_group->setIndexWarning(0, "w");
    m_group->setTypeSpecName("Two");
    EXPECT_EQ(m_group->index(), 1);
    EXPECT_EQ(m_group->getText(), "t1");
    EXPECT_TRUE(m_group->valueMarks().empty());
}

TEST_F(EnumGrupItemModes, IndexRulesAndCheckTexts) {
    m_group->setIndex(9);
    EXPECT_EQ(m_group->index(), 3);
    const int beeps = test::BeepCount();
    // A negative index is refused with a beep and changes nothing, whereas 9 above was clipped to
    // the last value, 3.
    m_group->setIndex(-1);
    EXPECT_EQ(test::BeepCount(), beeps + 1);
    EXPECT_EQ(m_group->index(), 3);
    m_group->setText("m1");
    EXPECT_EQ(m_group->index(), 1);
    EXPECT_EQ(m_group->getTextValue(), "1");
    m_group->setGetTextValueIndex(false);
    EXPECT_EQ(m_group->getTextValue(), "m1");
    // The index is 1 here, which leaves room for one step to the left: the first call answers 6,
    // the second 0.
    EXPECT_EQ(m_group->action(nullptr, TActionCode::AltLeft, 0, 0), 6);
    EXPECT_EQ(m_group->action(nullptr, TActionCode::AltLeft, 0, 0), 0);

    TInspList other(&m_env.Status());
    TEnumGrupItem* const untyped = AddItem<TEnumGrupItem>(other, "U");
    untyped->check();
    EXPECT_EQ(untyped->errorText(), "No type specified");
}

TEST_F(EnumGrupItemModes, PopupChoosesAValue) {
    TPopupBox box;
    box.answer = 2;
    EXPECT_EQ(m_group->action(&box, TActionCode::Button1, 0, 0), 14);
    EXPECT_EQ(m_group->index(), 2);
    // Choosing the value that is already set gives a different result, 8 instead of 14, so a
    // caller can tell a real change from a repeated choice.
    EXPECT_EQ(m_group->action(&box, TActionCode::Button1, 0, 0), 8);
    EXPECT_TRUE(box.icons.empty());
}

TEST(EnumGrupItem, PopupIconsFitAnyNumberOfValues) {
    TItemsEnv env;
    std::vector<std::string> values;
    for (int i = 0; i < 3000; ++i) {
        values.push_back("v" + std::to_string(i));
    }
    test::AddEnumSpec("Many", values);
    TInspList list(&env.Status());
    TEnumGrupItem* const group = AddItem<TEnumGrupItem>(list, "M");
    group->setTypeSpecName("Many");
    group->setIconPopup(true);
    // Marks show up as icon codes at the position of their value: 1 for an error, 2 for a warning
    // and 0 for none. The icon list must therefore be as long as the value list.
    group->setIndexError(2999, "bad");
    group->setIndexWarning(2500, "odd");
    TPopupBox box;
    (void)group->action(&box, TActionCode::Button1, 0, 0);
    ASSERT_EQ(box.values, 3000U);
    ASSERT_EQ(box.icons.size(), 3000U);
    EXPECT_EQ(box.icons[2999], 1);
    EXPECT_EQ(box.icons[2500], 2);
    EXPECT_EQ(box.icons[0], 0);
}

TEST_F(EnumGrupItemModes, StateRoundTripKeepsTheValueAndChildStates) {
    m_group->setIndex(2);
    m_a->setText("7");
    TLines state;
    m_list.SaveState(state);
    // Both values are changed after saving, so finding 2 and "7" again proves that LoadState
    // restored them.
    m_group->setIndex(0);
    m_a->setText("1");
    int cursor = 0;
    m_list.LoadState(state, cursor);
    EXPECT_EQ(m_group->index(), 2);
    EXPECT_EQ(m_a->getText(), "7");
    EXPECT_NE(Joined(state).find("Index=2\n\n[Childs]\nList=EnmGrpItm\n"), std::string::npos);
}

} // namespace
} // namespace ds
