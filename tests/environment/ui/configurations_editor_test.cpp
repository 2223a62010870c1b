/*
 * Drives the configurations editor through its grid and checks both the cells and what the
 * presenter writes to the project. A row is a configuration, the columns start out as the target
 * CPU followed by the beans, and a bean's cell shows Y or N. The project gets its nodes and
 * configurations before the editor is made, since the grid is filled from them. A toggle shows in
 * the cell at once, and the tests call Apply before they read the configurations' lists.
 */
#include "environment/ui/configurations_editor.h"

#include "foundation/ui/qt_text.h"
#include "project/bean.h"
#include "project/configuration.h"
#include "project/item_bool_list.h"

#include "project/project_test_support.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace ds {
namespace {

TEST(ConfigurationsEditorWidget, GridEventsReachThePresenter) {
    test::TProjectEnv env;
    test::TTestProject project;
    // The cast is to a reference, so a node of another type throws std::bad_cast and fails the
    // test here instead of yielding a null pointer.
    auto& cpu = dynamic_cast<TComp&>(
        *project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())));
    cpu.SetDeviceName("Cpu1");
    auto bean = TBean::Create("PulseTally", &project.Status());
    bean->SetEnabled(true);
    // The project takes over the bean, so from here on it is reached through the node that AddNode
    // gives back.
    auto& added = dynamic_cast<TBean&>(*project.AddNode(std::move(bean)));
    added.SetDeviceName("Lamp");
    TConfiguration* config = project.CreateConfiguration();

    TConfigurationsEditor editor(project);
    // With popups off, the right click further down still fills the CPU menu, which the test then
    // reads through CpuMenu().
    editor.popupMenus = false;
    QTableWidget* grid = editor.Grid();
    ASSERT_EQ(grid->rowCount(), 1);
    ASSERT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "Target CPU");
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "Lamp");
    EXPECT_EQ(grid->verticalHeaderItem(0)->text(), ToQString(config->GetName()));
    EXPECT_EQ(grid->item(0, 0)->text(), "Cpu1");
    EXPECT_EQ(grid->item(0, 1)->text(), "Y");
    emit grid->cellDoubleClicked(0, 1);
    EXPECT_EQ(grid->item(0, 1)->text(), "N");
    grid->setCurrentCell(0, 1);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(grid->item(0, 1)->text(), "Y");
    // A header counts as visible only when the widgets around it are shown too, so the editor has
    // to be shown before these checks.
    editor.show();
    EXPECT_TRUE(grid->horizontalHeader()->isVisible());
    EXPECT_TRUE(grid->verticalHeader()->isVisible());
    const QRect cell = grid->visualItemRect(grid->item(0, 0));
    // The cell's rectangle is in viewport coordinates, so the click goes to the viewport and not
    // to the grid itself.
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, cell.center());
    ASSERT_NE(editor.CpuMenu(), nullptr);
    ASSERT_EQ(editor.CpuMenu()->actions().size(), 1);
    EXPECT_TRUE(editor.CpuMenu()->actions()[0]->isChecked());
    // The first double-click made the cell N and Space made it Y again. This one leaves it at N,
    // so Apply has a change to write, both to the configuration's list and to the bean's own
    // enabled state.
    emit grid->cellDoubleClicked(0, 1);
    editor.Presenter().Apply();
    EXPECT_FALSE(config->GetBoolList(4)->GetValue(added.GetId()));
    EXPECT_FALSE(added.GetEnabled());
}

// Dragging a header moves the presenter's column or row; the cells keep their beans, so what OK
// writes follows the bean, not the place.
TEST(ConfigurationsEditorWidget, DraggedHeadersMoveColumnsAndRows) {
    test::TProjectEnv env;
    test::TTestProject project;
    auto& cpu = dynamic_cast<TComp&>(
        *project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())));
    cpu.SetDeviceName("Cpu1");
    std::vector<TBean*> beans;
    for (const char* name : {"Lamp", "Horn"}) {
        auto bean = TBean::Create("PulseTally", &project.Status());
        bean->SetEnabled(true);
        beans.push_back(&dynamic_cast<TBean&>(*project.AddNode(std::move(bean))));
        beans.back()->SetDeviceName(name);
    }
    TConfiguration* first = project.CreateConfiguration();
    TConfiguration* second = project.CreateConfiguration();

    TConfigurationsEditor editor(project);
    QTableWidget* grid = editor.Grid();
    ASSERT_EQ(grid->columnCount(), 3);
    // An unusual width marks the column, so the test can tell that the width moved with it from
    // index 2 to index 0.
    grid->setColumnWidth(2, 77);
    grid->horizontalHeader()->moveSection(2, 0); // "Horn" before "Target CPU"
    EXPECT_EQ(grid->columnWidth(0), 77);         // its width came along
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "Horn");
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "Target CPU");
    EXPECT_EQ(grid->horizontalHeader()->logicalIndex(0), 0); // the model moved, not the view
    grid->verticalHeader()->moveSection(1, 0);
    EXPECT_EQ(grid->verticalHeaderItem(0)->text(), ToQString(second->GetName()));
    emit grid->cellDoubleClicked(0, 0); // "Horn" in the second configuration
    EXPECT_EQ(grid->item(0, 0)->text(), "N");
    ASSERT_TRUE(editor.Presenter().Apply());
    // Row 0 is now the second configuration and beans[1] is "Horn", so only that pair has turned
    // false. "Lamp" in the second configuration and "Horn" in the first keep their true.
    EXPECT_FALSE(second->GetBoolList(4)->GetValue(beans[1]->GetId()));
    EXPECT_TRUE(second->GetBoolList(4)->GetValue(beans[0]->GetId()));
    EXPECT_TRUE(first->GetBoolList(4)->GetValue(beans[1]->GetId()));
}

// A double-click toggles a bean with the left button only; the other buttons' double-clicks,
// which Qt reports as well, leave the cell as it was.
TEST(ConfigurationsEditorWidget, OnlyALeftDoubleClickTogglesABean) {
    test::TProjectEnv env;
    test::TTestProject project;
    auto& cpu = dynamic_cast<TComp&>(
        *project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())));
    cpu.SetDeviceName("Cpu1");
    auto bean = TBean::Create("PulseTally", &project.Status());
    bean->SetEnabled(true);
    dynamic_cast<TBean&>(*project.AddNode(std::move(bean))).SetDeviceName("Lamp");
    (void)project.CreateConfiguration();

    TConfigurationsEditor editor(project);
    // Right clicks are sent below as well, so popup menus are turned off.
    editor.popupMenus = false;
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    QTableWidget* grid = editor.Grid();
    const QPoint at = grid->visualItemRect(grid->item(0, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at); // the user picked the cell
    struct Row {
        std::string name;
        Qt::MouseButton button;
        QString after;
    };
    // The rows share one cell and build on each other: right and middle must leave the Y, and left
    // comes last because it changes the cell to N.
    for (const Row& row : std::vector<Row>{{"right", Qt::RightButton, "Y"},
                                           {"middle", Qt::MiddleButton, "Y"},
                                           {"left", Qt::LeftButton, "N"}}) {
        SCOPED_TRACE(row.name);
        // As the mouse delivers it: press, release, double-click, release.
        QTest::mousePress(grid->viewport(), row.button, {}, at);
        QTest::mouseRelease(grid->viewport(), row.button, {}, at);
        QTest::mouseDClick(grid->viewport(), row.button, {}, at);
        QTest::mouseRelease(grid->viewport(), row.button, {}, at);
        EXPECT_EQ(grid->item(0, 1)->text(), row.after);
    }
}

// Every column gets its widest text and 5 pixels more, the configuration names 15 more.
TEST(ConfigurationsEditorWidget, TheNamesColumnHasRoomBeyondItsWidestName) {
    test::TProjectEnv env;
    test::TTestProject project;
    auto bean = TBean::Create("PulseTally", &project.Status());
    dynamic_cast<TBean&>(*project.AddNode(std::move(bean))).SetDeviceName("Lamp");
    // A name wider than the column's first 128 pixels.
    project.CreateConfiguration()->SetName("A configuration with a rather long name");

    TConfigurationsEditor editor(project);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    const QHeaderView* names = editor.Grid()->verticalHeader();
    // The header's size hint stands for its widest name. The margin is the 5 pixels of every
    // column plus the 15 for names, 20 in all, and a wider header passes as well.
    EXPECT_GE(names->width(), names->sizeHint().width() + 20);
}

} // namespace
} // namespace ds
