/*
 * Runs the configurations editor's presenter over a small real project and compares what it shows
 * with what it writes. Every test but the last builds a presenter on the fixture's project and
 * grid and calls Fill before any edit. Clicks, keys and moves change the presenter and the
 * recording grid at once, while the configurations get the new values from Apply. A failed Apply
 * must leave configurations, beans and the modified flag as they were.
 */
#include "environment/configurations_editor_presenter.h"

#include "project/bean.h"
#include "project/configuration.h"
#include "project/item_bool_list.h"

#include "project/project_test_support.h"
#include "support/recording_responder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// Keeps the last state it was told to show, so a test can compare it with the presenter's own
// text.
class TRecordingGrid final : public IConfigurationsEditorView {
public:
    void ShowGrid(const std::vector<std::vector<std::string>>& shown) override { cells = shown; }
    void ShowCell(int row, int column, std::string_view text) override {
        // at() throws for a cell outside the grid last passed to ShowGrid, so an update before
        // Fill or at a wrong position fails the test instead of writing past the vectors.
        cells.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column)) = text;
    }
    void PopupCpuMenu(const std::vector<std::string>& names, int checkedIndex) override {
        popup = names;
        checked = checkedIndex;
    }

    std::vector<std::vector<std::string>> cells;
    std::vector<std::string> popup;
    // -2 means that no popup has come yet; -1 is a real answer, a popup with no entry checked.
    int checked = -2;
};

// Two CPUs, beans A (on) and B (off), configurations C1 (active, CPU 1) and C2 (no CPU).
class ConfigurationsEditor : public ::testing::Test {
protected:
    ConfigurationsEditor() {
        cpu1 = &AddCpu("Cpu1");
        cpu2 = &AddCpu("Cpu2");
        beanA = &AddBean("BeanA", true);
        beanB = &AddBean("BeanB", false);
        // The beans are there before the configurations are created, and both configurations start
        // with A on and B off.
        first = project.CreateConfiguration();
        second = project.CreateConfiguration();
        second->SetTargetCPU(0);
    }
    TBean& AddBean(std::string_view name, bool enabled) {
        auto bean = TBean::Create("PulseTally", &project.Status());
        bean->SetEnabled(enabled);
        // The bean is moved into the project, so only a reference to the added node is kept. The
        // cast throws std::bad_cast if the node has another type.
        auto& added = dynamic_cast<TBean&>(*project.AddNode(std::move(bean)));
        added.SetDeviceName(std::string(name));
        return added;
    }
    TComp& AddCpu(std::string_view name) {
        auto& cpu = dynamic_cast<TComp&>(
            *project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())));
        cpu.SetDeviceName(std::string(name));
        return cpu;
    }
    // Reads the stored value by the bean's id, past the presenter, so edits not yet applied do not
    // show here.
    [[nodiscard]] bool Enabled(const TConfiguration& c, const TComp& bean) const {
        return c.GetBoolList(4)->GetValue(bean.GetId());
    }

    // Declared before the project, so it is constructed first and destroyed last.
    test::TProjectEnv env;
    test::TTestProject project;
    TComp* cpu1 = nullptr;
    TComp* cpu2 = nullptr;
    TBean* beanA = nullptr;
    TBean* beanB = nullptr;
    TConfiguration* first = nullptr;
    TConfiguration* second = nullptr;
    TRecordingGrid grid;
};

TEST_F(ConfigurationsEditor, FillsTheGridBeansByConfigurations) {
    TConfigurationsEditorPresenter presenter(project, grid);
    presenter.Fill();
    // Row 0 holds the headings and column 0 the configuration names. Beans start at column 2, so
    // BeanA is column 2 and BeanB column 3 until a column is moved.
    const std::vector<std::vector<std::string>> expected = {
        {"", "Target CPU", "BeanA", "BeanB"},
        {first->GetName(), "Cpu1", "Y", "N"},
        {second->GetName(), "no CPU selected", "Y", "N"},
    };
    EXPECT_EQ(grid.cells, expected);
}

TEST_F(ConfigurationsEditor, TogglesOnlyBeanCells) {
    TConfigurationsEditorPresenter presenter(project, grid);
    presenter.Fill();
    struct TRow {
        std::string name;
        bool space;
        int row, column;
        std::string cell; // expected text of the cell afterwards
    };
    // The rows share one presenter, so a toggle lasts and each row uses a cell of its own.
    const TRow rows[] = {
        {"double_click_bean", false, 1, 2, "N"},
        {"space_bean", true, 2, 3, "Y"},
        {"double_click_cpu_column", false, 1, 1, "Cpu1"},
        {"double_click_configuration_name", false, 1, 0, first->GetName()},
        {"double_click_header", false, 0, 2, "BeanA"},
        {"space_cpu_column", true, 2, 1, "no CPU selected"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.space) {
            presenter.SpaceKey(row.row, row.column);
        } else {
            presenter.DoubleClick(row.row, row.column);
        }
        EXPECT_EQ(presenter.Text(row.row, row.column), row.cell);
        EXPECT_EQ(
            grid.cells[static_cast<std::size_t>(row.row)][static_cast<std::size_t>(row.column)],
            row.cell);
    }
}

TEST_F(ConfigurationsEditor, RightClickOffersTheCpusAndWritesTheChoice) {
    TConfigurationsEditorPresenter presenter(project, grid);
    presenter.Fill();
    presenter.RightClick(1, 2); // a bean column: no popup
    EXPECT_TRUE(grid.popup.empty());
    presenter.RightClick(1, 1);
    EXPECT_EQ(grid.popup, (std::vector<std::string>{"Cpu1", "Cpu2"}));
    EXPECT_EQ(grid.checked, 0);
    presenter.RightClick(2, 1);
    EXPECT_EQ(grid.checked, -1); // no CPU selected
    // ChooseCpu takes no cell: it acts on the one last right-clicked, (2, 1). 1 is the index in
    // the popup's names, hence Cpu2.
    presenter.ChooseCpu(1);
    EXPECT_EQ(grid.cells[2][1], "Cpu2");
    presenter.RightClick(2, 1);
    EXPECT_EQ(grid.checked, 1); // the attached CPU now
    ASSERT_TRUE(presenter.Apply());
    EXPECT_EQ(second->TargetCPU(), cpu2->GetId());
    EXPECT_EQ(first->TargetCPU(), cpu1->GetId()); // untouched
    EXPECT_TRUE(project.Modified());
}

TEST_F(ConfigurationsEditor, MovedColumnsAndRowsAreWrittenByTheirObjects) {
    TConfigurationsEditorPresenter presenter(project, grid);
    presenter.Fill();
    presenter.MoveColumn(3, 1); // BeanB before the target CPU column
    presenter.MoveRow(2, 1);    // the second configuration first
    EXPECT_EQ(grid.cells[0], (std::vector<std::string>{"", "BeanB", "Target CPU", "BeanA"}));
    // After the moves this cell goes from N to Y, and (1, 3) goes from Y to N. Positions no longer
    // match the project's order, so Apply must find its targets by object.
    presenter.DoubleClick(2, 1); // BeanB in the first configuration
    presenter.DoubleClick(1, 3); // BeanA in the second configuration
    ASSERT_TRUE(presenter.Apply());
    EXPECT_TRUE(Enabled(*first, *beanB));
    EXPECT_TRUE(Enabled(*first, *beanA));
    EXPECT_FALSE(Enabled(*second, *beanA));
    EXPECT_FALSE(Enabled(*second, *beanB));
}

TEST_F(ConfigurationsEditor, TheProjectsBeansFollowTheActiveConfiguration) {
    ASSERT_EQ(project.ActiveConfiguration(), first);
    TConfigurationsEditorPresenter presenter(project, grid);
    presenter.Fill();
    presenter.DoubleClick(1, 2); // BeanA off in the active one
    presenter.DoubleClick(2, 3); // BeanB on in the other one only
    ASSERT_TRUE(presenter.Apply());
    EXPECT_FALSE(beanA->GetEnabled());
    // The beans take the active configuration's values: B stays off though the second
    // configuration now has it on.
    EXPECT_FALSE(beanB->GetEnabled());
    EXPECT_EQ(project.TargetCpuBean(), cpu1);
}

TEST_F(ConfigurationsEditor, AMissingEntryChangesNothing) {
    TConfigurationsEditorPresenter presenter(project, grid);
    presenter.Fill();
    presenter.DoubleClick(2, 2); // second configuration would be written first
    presenter.DoubleClick(1, 2);
    // Removed after Fill, so Apply meets the gap with a changed BeanA cell pending in both
    // configurations.
    first->GetBoolList(4)->Remove(beanB->GetId());
    // Cleared after the setup, so that the last check measures Apply alone.
    project.SetModifiedFlag(false);
    test::TRecordingResponder responder;
    EXPECT_FALSE(presenter.Apply());
    EXPECT_EQ(responder.texts,
              (std::vector<std::string>{"Internal error in TItemBoolList: Item not found"}));
    EXPECT_TRUE(Enabled(*second, *beanA));
    EXPECT_TRUE(Enabled(*first, *beanA));
    EXPECT_TRUE(beanA->GetEnabled());
    EXPECT_FALSE(project.Modified());
}

TEST_F(ConfigurationsEditor, OpensOnlyWithConfigurationsAndBeans) {
    EXPECT_FALSE(TConfigurationsEditorPresenter::CanEdit(nullptr));
    EXPECT_TRUE(TConfigurationsEditorPresenter::CanEdit(&project));
    test::TTestProject empty;
    EXPECT_FALSE(TConfigurationsEditorPresenter::CanEdit(&empty));
}

} // namespace
} // namespace ds
