/*
 * Builds tables of beans from short textual descriptions and compares what a user would see with
 * expected rows. A description goes through Show to the presenter, which resolves beans in the
 * fixture's project and peripherals through the users map; Shown then reads captions, order and
 * cells back as plain text. The recording view sees only the calls the presenter makes back to its
 * window. Tests that change or delete the lamp call InvalidateTable and then BuildTable, in that
 * order, before looking at the result.
 */
#include "projectui/beans_table_presenter.h"

#include "projectui/project_tree_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace ds::test {
namespace {

// Draws nothing and counts the presenter's calls, so a test can tell a full showing from a change
// of order or a request to close.
class TRecordingTableView final : public IBeansTableView {
public:
    void ShowTable() override { ++tables; }
    void ShowOrder() override { ++orders; }
    void CloseWindow() override { ++closes; }
    int tables = 0;
    int orders = 0;
    int closes = 0;
};

// The sample beans of the tree fixture: lamps "Lamp", "Kernel" and the disabled "Spare", the
// tally "Tally". TPM1 is used by "Lamp", TPM2 by "Tally".
class BeansTable : public ::testing::Test {
protected:
    // Build comes first because the map below copies the lamp and tally pointers as they stand
    // after it. The lookup reads the map only when called, so installing it before the entries
    // exist is fine.
    BeansTable() {
        fixture.Build();
        table.SetResourceLookup([this](std::string_view name) -> TComp* {
            const auto found = users.find(std::string(name));
            // An unknown name gives null, meaning that nobody uses the peripheral.
            return found == users.end() ? nullptr : found->second;
        });
        users["TPM1"] = fixture.lamp;
        users["TPM2"] = fixture.tally;
    }
    // The shown texts, row by row in display order, cells joined by "|".
    std::vector<std::string> Shown() const {
        std::vector<std::string> out;
        // At least one column is read, so a table without captions still gives one cell per row.
        // An index column adds one: two captions and an index make three cells, as in "1|Lamp|".
        const auto columns =
            std::max<std::size_t>(table.Captions().size(), 1) + (table.Indexed() ? 1U : 0U);
        // Order() holds indices into Rows(), so the result follows the current sorting.
        for (int index : table.Order()) {
            const auto& row = table.Rows()[static_cast<std::size_t>(index)];
            std::string line;
            for (std::size_t c = 0; c < columns; ++c) {
                line += (c == 0 ? "" : "|") + table.CellText(row, static_cast<int>(c));
            }
            out.push_back(line);
        }
        return out;
    }
    void Show(TLines description) {
        // FORBEAN=SELF resolves to the bean of this id. The lamp is dereferenced here, so Show
        // cannot be used once a test has set it to null.
        table.ShowTable(description, fixture.lamp->GetId(), &fixture.project);
    }

    // Members are destroyed in reverse order, so the presenter goes before the view it refers to
    // and the project it was given.
    TTreeFixture fixture;
    TRecordingTableView view;
    TBeansTablePresenter table{view};
    std::map<std::string, TComp*> users;
};

TEST_F(BeansTable, IndexedPeripheralsGiveOneLineEach) {
    // INDEX=0..3 includes both ends, so %INDEX turns PRPH into TPM0, TPM1, TPM2 and TPM3, one line
    // each.
    Show({"[TABLE]", "HEADER=Timers", "COL=NoticeLamp.LitAtStart", "COL=\"Other\".X",
          "SHOW_ICON=no", "[LINE]", "INDEX=0..3", "FORBEAN=NoticeLamp", "PRPH=TPM%INDEX",
          "COL=INSTANCE.DeviceName", "COL=INSTANCE.LitAtStart"});
    EXPECT_EQ(table.Caption(), "Timers");
    EXPECT_EQ(table.Captions(), (std::vector<std::string>{"Lit at start", "Other.X"}));
    // TPM2 is used by a bean of another type, TPM0 and TPM3 by nobody.
    const std::vector<std::string> expected = {"|", "|", "|", "Lamp|no"};
    // TPM1 is the second line, yet the lamp is displayed last: the table starts sorted by column
    // 0, where empty texts come before "Lamp".
    EXPECT_EQ(Shown(), expected);
    EXPECT_FALSE(table.ShowIcon());
    EXPECT_EQ(view.tables, 1);
    EXPECT_TRUE(table.BuildProblem().empty());
}

TEST_F(BeansTable, FillersUpToTheFirstLine) {
    Show({"[TABLE]", "COL=A", "[LINE]", "LINE=5", "FORBEAN=SELF", "COL=value"});
    EXPECT_EQ(Shown(), (std::vector<std::string>{"-", "-", "-", "-", "-", "value"}));
    Show({"[TABLE]", "COL=A", "INDEXED=yes", "[LINE]", "LINE=5", "FORBEAN=SELF", "COL=value"});
    // With the index column the number marks a filler, and its own cell is empty instead of "-".
    EXPECT_EQ(Shown(), (std::vector<std::string>{"0|", "1|", "2|", "3|", "4|", "5|value"}));
}

TEST_F(BeansTable, MissingMustExistCellDropsItsLineButKeepsItsNumber) {
    // The first section uses up numbers 0 to 2 although only TPM1 yields a lamp, so the second
    // starts at 3. The disabled "Spare" gets no line and no number.
    Show({"[TABLE]", "COL=Name", "COL=Owner", "INDEXED=yes", "[LINE]", "INDEX=0..2",
          "FORBEAN=NoticeLamp", "PRPH=TPM%INDEX", "COL=INSTANCE.DeviceName", "MUSTEXIST=yes",
          "[LINE]", "FORBEAN=NoticeLamp", "COL=INSTANCE.DeviceName", "COL=CHILD.DeviceName"});
    // Enabled lamps in project order, the one embedded in the tally included; 0 and 2 are gone.
    EXPECT_EQ(Shown(),
              (std::vector<std::string>{"1|Lamp|", "3|Lamp|", "4|Inhr1|Tally", "5|Kernel|"}));
}

TEST_F(BeansTable, SortsNumbersNumericallyAndItemsByValue) {
    Show({"[TABLE]", "COL=N", "[LINE]", "INDEX=0..10", "FORBEAN=SELF", "COL=%INDEX"});
    // Compared as text, "10" would stand between "1" and "2" and the last row would be "9".
    EXPECT_EQ(Shown().back(), "10");
    EXPECT_EQ(table.SortColumn(), 0);
    EXPECT_EQ(table.SortBitmap(), "SORT_DOWN");
    // A click on the column already sorted reverses it; SORT_DOWN goes with ascending order,
    // SORT_UP with descending.
    table.ColumnClick(0);
    EXPECT_EQ(table.SortBitmap(), "SORT_UP");
    EXPECT_EQ(Shown().front(), "10");
    EXPECT_EQ(Shown()[1], "9");
    table.ColumnClick(0);
    EXPECT_EQ(Shown().back(), "10");

    auto& second = fixture.AddBean("PulseTally", "Tally2");
    auto* first = dynamic_cast<TBean*>(fixture.tally)->FindItem("Limit");
    auto* other = dynamic_cast<TBean&>(second).FindItem("Limit");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(other, nullptr);
    // As text "100" sorts before "20", and by name "Tally" comes before "Tally2". Only a
    // comparison by value puts Tally2 first.
    first->setText("100");
    other->setText("20");
    Show({"[TABLE]", "COL=Name", "COL=Limit", "[LINE]", "FORBEAN=PulseTally",
          "COL=INSTANCE.DeviceName", "COL=INSTANCE.Limit"});
    table.ColumnClick(1);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Tally2|20", "Tally|100"}));
}

TEST_F(BeansTable, HugeIndexStopsWithAMessage) {
    TScriptedResponder& answers = fixture.responder;
    // Emptied so that the size checked below counts the messages of this build alone.
    answers.texts.clear();
    Show({"[TABLE]", "COL=Name", "[LINE]", "INDEX=0..2000000000", "FORBEAN=NoticeLamp",
          "PRPH=X%INDEX", "COL=INSTANCE.DeviceName"});
    EXPECT_EQ(table.Rows().size(), static_cast<std::size_t>(MaxTableLines));
    ASSERT_EQ(answers.texts.size(), 1U);
    EXPECT_NE(answers.texts[0].find("\"NoticeLamp\""), std::string::npos);
    EXPECT_NE(answers.texts[0].find("65536"), std::string::npos);
    // A build that stops early must still leave the building state.
    EXPECT_FALSE(table.Building());
    // Fillers count too.
    Show({"[TABLE]", "COL=Name", "[LINE]", "LINE=2000000000", "FORBEAN=SELF", "COL=x"});
    EXPECT_EQ(table.Rows().size(), static_cast<std::size_t>(MaxTableLines));
}

TEST_F(BeansTable, BadLineNumberKeepsTheLinesBuiltAndTheTableAlive) {
    TScriptedResponder& answers = fixture.responder;
    answers.texts.clear();
    // The bad section follows a good one, which shows that lines finished before the failure
    // survive it.
    Show({"[TABLE]", "COL=N", "[LINE]", "INDEX=0..1", "FORBEAN=SELF", "COL=%INDEX", "[LINE]",
          "LINE=abc", "FORBEAN=SELF", "COL=never"});
    ASSERT_EQ(answers.texts.size(), 1U);
    EXPECT_EQ(answers.texts[0], "'abc' is not a valid integer value");
    EXPECT_FALSE(table.Building());
    EXPECT_EQ(Shown(), (std::vector<std::string>{"0", "1"}));
    // Sorting still works on the two lines that were kept.
    table.ColumnClick(0);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"1", "0"}));
}

TEST_F(BeansTable, DeletedSelfBeanClosesTheWindow) {
    Show({"[TABLE]", "COL=N", "[LINE]", "FORBEAN=SELF", "COL=INSTANCE.DeviceName"});
    EXPECT_EQ(Shown(), std::vector<std::string>{"Lamp"});
    EXPECT_TRUE(table.OpenCell(0, 0));
    EXPECT_EQ(fixture.inspector.node, fixture.lamp);
    const auto& calls = fixture.inspector.calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SelectTab &Properties"), calls.end());
    table.BuildTable();
    // With the bean alive, showing, opening a cell and building again add up to one ShowOrder.
    EXPECT_EQ(view.orders, 1);
    (void)fixture.project.DeleteItem(fixture.lamp);
    // DeleteItem leaves this pointer dangling, so the fixture must not keep it.
    fixture.lamp = nullptr;
    table.InvalidateTable();
    table.BuildTable();
    EXPECT_EQ(view.closes, 1);
}

// The table follows its bean by its node: a renamed bean keeps the window open under its new
// name; only a deleted one closes it.
TEST_F(BeansTable, RenamedSelfBeanKeepsTheWindowOpen) {
    Show({"[TABLE]", "COL=N", "[LINE]", "FORBEAN=SELF", "COL=INSTANCE.DeviceName"});
    ASSERT_EQ(Shown(), std::vector<std::string>{"Lamp"});
    fixture.lamp->SetDeviceName("Beacon");
    table.InvalidateTable();
    table.BuildTable();
    // Checked before the deletion too, so the final count of 1 can come only from the deletion.
    EXPECT_EQ(view.closes, 0);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Beacon"});
    (void)fixture.project.DeleteItem(fixture.lamp);
    fixture.lamp = nullptr;
    table.InvalidateTable();
    table.BuildTable();
    EXPECT_EQ(view.closes, 1);
}

TEST_F(BeansTable, NoTableSectionGivesNoColumns) {
    Show({"[LINE]", "FORBEAN=SELF", "COL=x"});
    EXPECT_TRUE(table.Captions().empty());
    // Without a [TABLE] section the caption falls back to a fixed name, while the line is still
    // built.
    EXPECT_EQ(table.Caption(), "BeansTableWnd");
    EXPECT_EQ(table.Rows().size(), 1U);
}

TEST_F(BeansTable, DesktopKeepsThePlacement) {
    table.SetPlacement({10, 20, 310, 220});
    TLines lines;
    table.SaveDesktop(lines);
    // The rectangle holds edges but is saved as position and size: 310 - 10 = 300 wide, 220 - 20 =
    // 200 high. Loading has to add them up again.
    EXPECT_EQ(lines, TLines{"Rect=[10|20|300|200]"});
    TBeansTablePresenter other(view);
    int cursor = 0;
    other.LoadDesktop(lines, cursor, {1280, 800});
    EXPECT_EQ(other.Placement(), (TRect{10, 20, 310, 220}));
}

} // namespace
} // namespace ds::test
