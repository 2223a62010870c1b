// The "Table of Beans Settings" in the running program, opened as the user opens it: the table
// button of a group in the bean inspector, on a bean whose description gives the group a table.

#include "projectui/ui/beans_table_wnd.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel_program.h"

#include "foundation/ks_sts.h"
#include "foundation/undo_queue.h"
#include "items/grup_items.h"
#include "items/insp_item.h"
#include "items/inspector_box_model.h"
#include "items/ui/inspector_box.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/i_project_windows.h"
#include "project/project_std.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/program_host.h"

#include "support/ui/program_test_setup.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

class BeansTableProgram : public ::testing::Test {
protected:
    BeansTableProgram() {
        host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
        test::StartProgramWindows(host);
    }
    ~BeansTableProgram() override { test::ReleaseProgramWindows(host); }

    // The shipped tally in the user's data, its "Limits" group giving the table of all tallies:
    // their names and limits.
    void WriteTallyWithTable() {
        std::string text = ReadFileBytes(std::string(DS_FIXTURES_DIR) +
                                         "/../../data/Beans/PulseTally/PulseTally.bean");
        const std::string expanded = "Expanded=Yes\n";
        const std::size_t at = text.find(expanded, text.find("Symbol=Limits"));
        const std::vector<std::string> table = {"[TABLE]",
                                                "HEADER=Tallies",
                                                "COL=Name",
                                                "COL=PulseTally.Limit",
                                                "[LINE]",
                                                "FORBEAN=PulseTally",
                                                "COL=INSTANCE.DeviceName",
                                                "COL=INSTANCE.Limit"};
        std::string field = "BeansTable=" + std::to_string(table.size()) + "\n";
        for (const std::string& line : table) {
            field += "Line=" + line + "\n";
        }
        text.insert(at + expanded.size(), field);
        setUp.folder.Write("Data/dadarev-studio/Beans/PulseTally/PulseTally.bean", text);
    }

    std::vector<TBean*> OpenTallies();
    TBeansTableWnd* ClickTableButton();

    [[nodiscard]] TObjInspWin* Inspector() const {
        return dynamic_cast<TObjInspWin*>(host.InspectorWin());
    }
    [[nodiscard]] static TBeansTableWnd* Table() {
        return dynamic_cast<TBeansTableWnd*>(&BeansTableWindow());
    }

    // The row of the inspector box showing the item of that name (-1: none).
    static int RowOf(TInspectorBox& box, const std::string& name) {
        for (int row = 0; row < box.Model().RowCount(); ++row) {
            if (box.Model().ItemAtRow(row)->itemName() == name) {
                return row;
            }
        }
        return -1;
    }

    // Each further tally is welcome.
    test::TProgramTestSetUp setUp{[](QWidget& modal) {
        for (auto* button : modal.findChildren<QPushButton*>()) {
            if (button->text().contains(QStringLiteral("Yes"))) {
                button->click();
                return;
            }
        }
    }};
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

// The sample with three tallies of limits 100, 20 and 3, the inspector showing the first; the
// tallies in project order.
std::vector<TBean*> BeansTableProgram::OpenTallies() {
    TProjectStd* project = test::LoadSampleCopy(host, setUp);
    std::vector<TBean*> tallies;
    if (project == nullptr) {
        return tallies;
    }
    for (const char* limit : {"100", "20", "3"}) {
        auto* tally = dynamic_cast<TBean*>(project->AddBean("PulseTally", "", true, false, false));
        if (tally == nullptr) {
            ADD_FAILURE() << "no tally added";
            return {};
        }
        tally->FindItem("Limit")->setText(limit);
        tallies.push_back(tally);
    }
    project->ProcessPendingRequests();
    TObjInspWin* inspector = Inspector();
    inspector->show();
    inspector->resize(400, 600);
    inspector->Presenter().SetInspectMode(TInspectMode::Bean);
    inspector->Presenter().InspectComponent(*tallies[0]);
    QApplication::processEvents();
    return tallies;
}

// The table button of the inspected tally's "Limits" group clicked; the table window shown.
TBeansTableWnd* BeansTableProgram::ClickTableButton() {
    auto& box = *dynamic_cast<TInspectorBox*>(Inspector()->Control());
    const int group = RowOf(box, "Limits");
    if (group < 0 || !box.Model().Button2Rect(group).IsValid()) {
        ADD_FAILURE() << "no table button on the group";
        return nullptr;
    }
    const TBoxRect button = box.Model().Button2Rect(group);
    QTest::mouseClick(&box, Qt::LeftButton, {},
                      QPoint((button.left + button.right) / 2, (button.top + button.bottom) / 2));
    QApplication::processEvents();
    TBeansTableWnd* table = Table();
    return table->isVisible() ? table : nullptr;
}

// The texts of the table's column in display order.
std::vector<std::string> ColumnTexts(QTreeWidget& list, int column) {
    std::vector<std::string> texts;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        texts.push_back(list.topLevelItem(row)->text(column).toStdString());
    }
    return texts;
}

// The group's button opens the table of all tallies; widths the user gives the window and a
// column stay while the project changes and the table catches up; the button sets the table's
// own width again.
TEST_F(BeansTableProgram, AChangeOfTheProjectKeepsTheWidthsTheUserGave) {
    WriteTallyWithTable();
    const std::vector<TBean*> tallies = OpenTallies();
    ASSERT_EQ(tallies.size(), 3U);
    TBeansTableWnd* table = ClickTableButton();
    ASSERT_NE(table, nullptr);
    QTreeWidget& list = *table->List();
    EXPECT_EQ(table->windowTitle(), QStringLiteral("Tallies"));
    EXPECT_EQ(list.headerItem()->text(1), QStringLiteral("Limit"));
    EXPECT_EQ(ColumnTexts(list, 1), (std::vector<std::string>{"100", "20", "3"}));
    const int ownWidth = table->width();
    table->resize(ownWidth + 250, table->height());
    list.setColumnWidth(0, 180);
    QApplication::processEvents();

    TProjectStd* project = host.Services().CurrentProject();
    tallies[1]->FindItem("Limit")->setText("50");
    project->Changed("Change property \"Limit\"");
    project->ProcessPendingRequests();
    QApplication::processEvents();
    EXPECT_EQ(ColumnTexts(list, 1), (std::vector<std::string>{"100", "50", "3"}));
    EXPECT_EQ(list.columnWidth(0), 180);
    EXPECT_EQ(table->width(), ownWidth + 250);

    ASSERT_EQ(ClickTableButton(), table);
    EXPECT_EQ(table->width(), 30 + list.columnWidth(0) + list.columnWidth(1));
}

// A double click on a cell shows its tally in the inspector with the cell's item selected, also
// when the group that holds the item was collapsed.
TEST_F(BeansTableProgram, ADoubleClickSelectsTheCellsItemInACollapsedGroup) {
    WriteTallyWithTable();
    const std::vector<TBean*> tallies = OpenTallies();
    ASSERT_EQ(tallies.size(), 3U);
    dynamic_cast<TGrupPrev&>(*tallies[2]->FindItem("Limits")).setExpanded(TExpanded::expNO);
    TBeansTableWnd* table = ClickTableButton();
    ASSERT_NE(table, nullptr);
    QTreeWidget& list = *table->List();
    QTreeWidgetItem* third = list.findItems(QStringLiteral("3"), Qt::MatchExactly, 1).value(0);
    ASSERT_NE(third, nullptr);
    const QPoint at(list.header()->sectionViewportPosition(1) + 5,
                    list.visualItemRect(third).center().y());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_EQ(InspectorWindow().InspectedNode(), tallies[2]);
    EXPECT_EQ(Inspector()->Presenter().TabCaption(), "&Properties");
    const TInspItem* selected = Inspector()->Presenter().SelectedItem();
    EXPECT_EQ(selected, tallies[2]->FindItem("Limit"));
}

// The hint over a cell is its own item's, over each column of a row; the room below the rows
// shows none.
TEST_F(BeansTableProgram, EachCellShowsItsItemsHintAndTheRoomBelowNone) {
    WriteTallyWithTable();
    ASSERT_EQ(OpenTallies().size(), 3U);
    TBeansTableWnd* table = ClickTableButton();
    ASSERT_NE(table, nullptr);
    table->resize(table->width(), 300);
    QApplication::processEvents();
    QTreeWidget& list = *table->List();
    QWidget& viewport = *list.viewport();
    const int y = list.visualItemRect(list.topLevelItem(0)).center().y();
    const QPoint name(5, y);
    const QPoint limit(list.header()->sectionViewportPosition(1) + 5, y);
    const auto hintAt = [&viewport](const QPoint& at) {
        QHelpEvent help(QEvent::ToolTip, at, viewport.mapToGlobal(at));
        QApplication::sendEvent(&viewport, &help);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    QTest::mouseMove(&viewport, name);
    EXPECT_EQ(hintAt(name), "Name of the tally in the generated code.");
    QTest::mouseMove(&viewport, limit);
    EXPECT_EQ(hintAt(limit), "The count at which the tally tells its user.");
    QToolTip::hideText();
    QTest::qWait(500);
    const QPoint below(limit.x(), 250);
    QTest::mouseMove(&viewport, below);
    EXPECT_EQ(hintAt(below), "");
}

// Alt+Backspace pressed in the table takes back the adding of a tally: the table lets go of the
// tally at once (a column click then sorts what is left) and shows the tallies left.
TEST_F(BeansTableProgram, UndoInTheTableLetsGoOfTheBeansItTakesBack) {
    WriteTallyWithTable();
    ASSERT_EQ(OpenTallies().size(), 3U);
    TBeansTableWnd* table = ClickTableButton();
    ASSERT_NE(table, nullptr);
    TProjectStd* project = host.Services().CurrentProject();
    project->Status().UndoQueue->SetDepth(20);
    project->TakeUndoSnapshot();
    ASSERT_NE(project->AddBean("PulseTally", "", true, false, false), nullptr);
    project->ProcessPendingRequests();
    QApplication::processEvents();
    QTreeWidget& list = *table->List();
    ASSERT_EQ(list.topLevelItemCount(), 4);

    host.MainPanel()->show(); // the main window's keys act while it is there
    QApplication::setActiveWindow(table);
    list.setFocus();
    QApplication::processEvents();
    QTest::keyClick(&list, Qt::Key_Backspace, Qt::AltModifier);
    QApplication::processEvents();
    ASSERT_EQ(project->Status().UndoQueue->RedoCaption(), "Add bean to project Tally4:PulseTally");
    QTest::mouseClick(list.header()->viewport(), Qt::LeftButton, {},
                      QPoint(list.header()->sectionViewportPosition(1) + 5, 5));
    project->ProcessPendingRequests();
    QApplication::processEvents();
    EXPECT_EQ(ColumnTexts(list, 0), (std::vector<std::string>{"Tally3", "Tally2", "Tally1"}));
}

// Moved, closed with its close box and opened again by the group's button, the table comes back
// where the user left it; so does the place the desktop keeps.
TEST_F(BeansTableProgram, TheTableReopensWhereTheUserLeftIt) {
    WriteTallyWithTable();
    ASSERT_EQ(OpenTallies().size(), 3U);
    TBeansTableWnd* table = ClickTableButton();
    ASSERT_NE(table, nullptr);
    table->move(300, 200);
    QApplication::processEvents();
    ASSERT_TRUE(table->close());
    QApplication::processEvents();
    ASSERT_EQ(ClickTableButton(), table);
    EXPECT_EQ(table->pos(), QPoint(300, 200));

    TLines desktop;
    table->SaveDesktop(desktop);
    table->move(500, 100);
    QApplication::processEvents();
    int cursor = 0;
    table->LoadDesktop(desktop, cursor);
    QApplication::processEvents();
    EXPECT_EQ(table->pos(), QPoint(300, 200));
}

} // namespace
} // namespace ds
