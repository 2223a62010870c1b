// The Help Menu Editor and the Configurations Editor in the running program, offscreen, opened
// as a user opens them (the main menu, Ctrl+I in the project panel) and used with keys and the
// mouse: OK reaches the Help menu, its file and the project, Cancel leaves them as they were.

#include "shell/ui/program_host.h"

#include "environment/help_menu.h"
#include "environment/ui/configurations_editor.h"
#include "environment/ui/help_menu_qt.h"
#include "platform/file_system.h"
#include "project/comp.h"
#include "project/project_std.h"
#include "projectui/project_tree.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/project_panel.h"
#include "projectui/ui/project_panel_program.h"
#include "projectui/ui/project_tree_widget.h"
#include "shell/ui/ks_main_panel.h"

#include "support/scripted_responder.h"
#include "support/ui/program_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ds {
namespace {

class ProgramOptionEditors : public ::testing::Test {
protected:
    ProgramOptionEditors() {
        test::StartProgramWindows(host);
        host.MainPanel()->show();
        QApplication::processEvents();
    }
    ~ProgramOptionEditors() override {
        if (TProjectStd* project = host.Services().CurrentProject()) {
            project->SetModifiedFlag(false);
        }
        {
            // Only for the close: the windows' release puts back the responder before them.
            test::TScriptedResponder discard(ModalNo);
            (void)host.MainPanel()->Presenter().CloseQuery();
        }
        test::ReleaseProgramWindows(host);
    }

    // Runs start; steps run in the first modal window of type T, which is closed without a
    // choice afterwards unless a step closed it. False when no such window opened.
    template <typename T>
    bool RunModal(const std::function<void()>& start, const std::function<void(T&)>& steps) {
        bool opened = false;
        m_onModal = [&](QWidget& modal) {
            auto* dialog = qobject_cast<T*>(&modal);
            if (dialog != nullptr && !opened) {
                opened = true;
                dialog->activateWindow();
                QApplication::processEvents();
                steps(*dialog);
            }
        };
        start();
        QApplication::processEvents();
        m_onModal = {};
        return opened;
    }
    void OpenFromMainMenu(TMenuItem item) { host.MainPanel()->Action(item)->trigger(); }
    [[nodiscard]] QMenu* HelpMenu() const {
        for (QAction* action : host.MainPanel()->menuBar()->actions()) {
            if (action->text() == "&Help") {
                return action->menu();
            }
        }
        return nullptr;
    }
    static void Ok(QDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    }
    // A double-click as the mouse delivers it: press, release, double-click, release.
    static void DoubleClick(QTableWidget& grid, int row, int column) {
        const QPoint at = grid.visualRect(grid.model()->index(row, column)).center();
        QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, at);
    }
    static void Replace(QLineEdit& edit, const char* typed) {
        edit.setFocus();
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&edit, typed);
    }

    std::function<void(QWidget&)> m_onModal;
    test::TProgramTestSetUp m_setUp{[this](QWidget& modal) {
        if (m_onModal) {
            m_onModal(modal);
        }
    }};
    TProgramHost host{{}, m_setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

// An entry added with its name and document typed in: OK puts it into the Help menu after the
// seven entries of the program and writes the file; Delete then Cancel leaves both.
TEST_F(ProgramOptionEditors, HelpMenuEditorsEntryReachesTheHelpMenu) {
    QMenu* help = HelpMenu();
    ASSERT_NE(help, nullptr);
    const int before = static_cast<int>(help->actions().size());
    test::TScriptedResponder answers(ModalYes);
    ASSERT_TRUE(RunModal<TMenuEditor>(
        [&] { OpenFromMainMenu(TMenuItem::HelpMenuSetup); },
        [&](TMenuEditor& editor) {
            EXPECT_FALSE(editor.NameEdit()->isEnabled());
            QTest::mouseClick(editor.Button("Add &Item"), Qt::LeftButton);
            ASSERT_TRUE(editor.NameEdit()->isEnabled());
            EXPECT_EQ(editor.CommandEdit()->text(), "(filename)");
            Replace(*editor.NameEdit(), "Manual");
            EXPECT_EQ(editor.Tree()->currentItem()->text(0), "Manual");
            Replace(*editor.CommandEdit(), "/doc/manual.pdf");
            // Keys typed into a field stay in the field.
            QTest::keyClick(editor.NameEdit(), Qt::Key_Insert);
            EXPECT_EQ(editor.Tree()->topLevelItemCount(), 1);
            // A hot key pressed and OK clicked at once: leaving the
            // control stores it.
            editor.HotKeyEdit()->setFocus();
            QApplication::processEvents();
            QTest::keyClick(editor.HotKeyEdit(), Qt::Key_F5, Qt::ShiftModifier);
            Ok(editor);
        }));
    ASSERT_EQ(static_cast<int>(help->actions().size()), before + 1);
    QAction* added = help->actions()[HelpMenuFirstUserIndex];
    EXPECT_EQ(added->text(), "Manual");
    EXPECT_EQ(added->toolTip(), "/doc/manual.pdf");
    EXPECT_EQ(added->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F5));
    const std::string file = m_setUp.folder.File("Data/dadarev-studio/Config/KS/KS_Help.mnu");
    ASSERT_TRUE(FileExists(file));
    const std::string saved = ReadFileBytes(file);
    EXPECT_NE(saved.find("MenuItemName=Manual"), std::string::npos);

    ASSERT_TRUE(RunModal<TMenuEditor>([&] { OpenFromMainMenu(TMenuItem::HelpMenuSetup); },
                                      [&](TMenuEditor& editor) {
                                          QTreeWidget& tree = *editor.Tree();
                                          tree.setFocus();
                                          tree.setCurrentItem(tree.topLevelItem(0));
                                          QTest::keyClick(&tree, Qt::Key_Insert);
                                          ASSERT_EQ(tree.topLevelItemCount(), 2);
                                          QTest::keyClick(&tree, Qt::Key_Delete);
                                          ASSERT_EQ(tree.topLevelItemCount(), 1);
                                          tree.setCurrentItem(tree.topLevelItem(0));
                                          QTest::keyClick(&tree, Qt::Key_Delete);
                                          EXPECT_EQ(tree.topLevelItemCount(), 0);
                                          QTest::keyClick(&editor, Qt::Key_Escape);
                                      }));
    EXPECT_EQ(static_cast<int>(help->actions().size()), before + 1);
    EXPECT_EQ(help->actions()[HelpMenuFirstUserIndex]->text(), "Manual");
    EXPECT_EQ(ReadFileBytes(file), saved);
}

// Ctrl+I on the configurations folder: a double-click and Space toggle two beans of the active
// configuration and the target CPU is chosen from the right button's popup; OK writes them and
// the project's beans follow, Cancel leaves all as it was.
TEST_F(ProgramOptionEditors, ConfigurationsEditorWritesTheGridOnOkOnly) {
    ASSERT_TRUE(host.Services().LoadProject(m_setUp.SampleCopy("Projects/T/TimerUart.ks")));
    QApplication::processEvents();
    TProjectStd* project = host.Services().CurrentProject();
    ASSERT_NE(project, nullptr);
    ASSERT_GT(project->GetBeanCount(), 1);
    auto* panel = host.MainPanel()->findChild<TProjectPanel*>();
    ASSERT_NE(panel, nullptr);
    TProjectTree& tree = panel->TreeWidget()->Tree();
    TPrjNode* folder = nullptr;
    for (TTreeItem* item : tree.AllItems()) {
        if (item->node != nullptr && TreeNodeKind(*item->node) == 0 &&
            item->node->FolderType() == 0) {
            folder = item->node;
        }
    }
    ASSERT_NE(folder, nullptr);
    const auto pressCtrlI = [&] {
        ASSERT_TRUE(tree.SelectNode(*folder));
        panel->show();
        panel->activateWindow();
        panel->TreeWidget()->setFocus();
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::ControlModifier);
    };
    // The grid's column of a bean (the row of the active configuration).
    const auto beanColumn = [](QTableWidget& grid, const std::string& name) {
        for (int c = 0; c < grid.columnCount(); ++c) {
            if (grid.horizontalHeaderItem(c)->text().toStdString() == name) {
                return c;
            }
        }
        return -1;
    };
    TComp* first = project->GetBean(0);
    TComp* second = project->GetBean(1);
    const bool firstOn = first->GetEnabled();
    const bool secondOn = second->GetEnabled();
    // The sample has no configuration yet: the user adds one (Insert on the folder).
    pressCtrlI();
    EXPECT_EQ(project->GetConfigurationCount(), 0);
    ASSERT_TRUE(tree.SelectNode(*folder));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    QApplication::processEvents();
    ASSERT_EQ(project->GetConfigurationCount(), 1);
    ASSERT_EQ(project->ActiveConfiguration(), project->GetConfiguration(0));
    project->SetModifiedFlag(false);

    // Cancel: nothing changes.
    ASSERT_TRUE(RunModal<TConfigurationsEditor>(pressCtrlI, [&](TConfigurationsEditor& editor) {
        QTableWidget& grid = *editor.Grid();
        const int column = beanColumn(grid, first->GetName());
        ASSERT_GE(column, 0);
        DoubleClick(grid, 0, column);
        EXPECT_NE(grid.item(0, column)->text(), firstOn ? "Y" : "N");
        QTest::keyClick(&editor, Qt::Key_Escape);
    }));
    EXPECT_EQ(first->GetEnabled(), firstOn);
    EXPECT_FALSE(project->Modified());

    ASSERT_TRUE(RunModal<TConfigurationsEditor>(pressCtrlI, [&](TConfigurationsEditor& editor) {
        QTableWidget& grid = *editor.Grid();
        EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), "Target CPU");
        const int column = beanColumn(grid, first->GetName());
        const int next = beanColumn(grid, second->GetName());
        ASSERT_GE(column, 0);
        ASSERT_GE(next, 0);
        DoubleClick(grid, 0, column);
        grid.setFocus();
        grid.setCurrentCell(0, next);
        QTest::keyClick(&grid, Qt::Key_Space);
        EXPECT_EQ(grid.item(0, next)->text(), secondOn ? "N" : "Y");
        // A double-click on the target CPU column changes nothing.
        const QString cpu = grid.item(0, 0)->text();
        DoubleClick(grid, 0, 0);
        EXPECT_EQ(grid.item(0, 0)->text(), cpu);
        QTest::mouseClick(grid.viewport(), Qt::RightButton, {},
                          grid.visualRect(grid.model()->index(0, 0)).center());
        ASSERT_NE(editor.CpuMenu(), nullptr);
        ASSERT_EQ(editor.CpuMenu()->actions().size(), project->GetCpuCount());
        editor.CpuMenu()->actions()[0]->trigger();
        editor.CpuMenu()->close();
        EXPECT_EQ(grid.item(0, 0)->text().toStdString(), project->GetCpu(0)->GetName());
        Ok(editor);
    }));
    EXPECT_EQ(first->GetEnabled(), !firstOn);
    EXPECT_EQ(second->GetEnabled(), !secondOn);
    EXPECT_TRUE(project->Modified());
}

} // namespace
} // namespace ds
