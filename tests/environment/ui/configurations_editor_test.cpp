#include "environment/ui/configurations_editor.h"

#include "project/bean.h"
#include "project/configuration.h"
#include "project/item_bool_list.h"

#include "project/project_test_support.h"

#include <QAction>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(ConfigurationsEditorWidget, GridEventsReachThePresenter) {
    test::TProjectEnv env;
    test::TTestProject project;
    auto& cpu = dynamic_cast<TComp&>(
        *project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())));
    cpu.SetDeviceName("Cpu1");
    auto bean = TBean::Create("PulseTally", &project.Status());
    bean->SetEnabled(true);
    auto& added = dynamic_cast<TBean&>(*project.AddNode(std::move(bean)));
    added.SetDeviceName("Lamp");
    TConfiguration* config = project.CreateConfiguration();

    TConfigurationsEditor editor(project);
    editor.popupMenus = false;
    QTableWidget* grid = editor.Grid();
    ASSERT_EQ(grid->rowCount(), 2);
    ASSERT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->item(0, 1)->text(), "Target CPU");
    EXPECT_EQ(grid->item(1, 1)->text(), "Cpu1");
    EXPECT_EQ(grid->item(1, 2)->text(), "Y");
    emit grid->cellDoubleClicked(1, 2);
    EXPECT_EQ(grid->item(1, 2)->text(), "N");
    grid->setCurrentCell(1, 2);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(grid->item(1, 2)->text(), "Y");
    editor.show();
    const QRect cell = grid->visualItemRect(grid->item(1, 1));
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, cell.center());
    ASSERT_NE(editor.CpuMenu(), nullptr);
    ASSERT_EQ(editor.CpuMenu()->actions().size(), 1);
    EXPECT_TRUE(editor.CpuMenu()->actions()[0]->isChecked());
    emit grid->cellDoubleClicked(1, 2);
    editor.Presenter().Apply();
    EXPECT_FALSE(config->GetBoolList(4)->GetValue(added.GetId()));
    EXPECT_FALSE(added.GetEnabled());
}

} // namespace
} // namespace ds
