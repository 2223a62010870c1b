// The bean selector's display modes and the Errors window's keys in the running program on a
// copy of the sample project, each step given as the user gives it.

#include "projectui/ui/bean_selector_win.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel.h"
#include "projectui/ui/project_panel_program.h"
#include "projectui/ui/template_dlgs.h"

#include "foundation/ks_sts.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/i_project_windows.h"
#include "project/project_std.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "shell/ui/program_host.h"

#include "support/recording_responder.h"
#include "support/ui/opened_files.h"
#include "support/ui/program_test_setup.h"
#include "support/ui/screen_shot.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

class ProgramSelectorErrors : public ::testing::Test {
protected:
    ProgramSelectorErrors() {
        host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
        test::CreateProgramWindows(host);
    }
    ~ProgramSelectorErrors() override { test::ReleaseProgramWindows(host); }

    TProjectStd* OpenSample() {
        EXPECT_TRUE(
            host.Services().LoadProject(m_setUp.SampleCopy("Projects/TimerUart/TimerUart.ks")));
        QApplication::processEvents();
        return host.Services().CurrentProject();
    }
    [[nodiscard]] static TBeanSelectorWin* Selector() {
        return dynamic_cast<TBeanSelectorWin*>(&BeanSelector());
    }
    [[nodiscard]] TErrorWin* Errors() const { return dynamic_cast<TErrorWin*>(host.ErrorWindow()); }
    // The tab clicked as the user clicks it.
    static void ClickTab(TBeanSelectorWin& selector, int tab) {
        QTabBar* tabs = selector.Tabs();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        QApplication::processEvents();
    }
    // The selector shown in its on-chip mode, its second tab clicked; null without one.
    static TBeanSelectorWin* ShowOnChip() {
        TBeanSelectorWin* selector = Selector();
        if (selector != nullptr) {
            selector->show();
            QApplication::processEvents();
            ClickTab(*selector, 1);
        }
        return selector;
    }

    std::function<void(QWidget&)> onModal;
    test::TProgramTestSetUp m_setUp{[this](QWidget& modal) {
        if (onModal) {
            onModal(modal);
        }
    }};
    test::TOpenedFiles opened;
    TProgramHost host{{}, m_setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

// Settings customized for a template and then the template dialog cancelled: no template is
// written and the bean keeps its settings as they were.
TEST_F(ProgramSelectorErrors, CancelAfterCustomizingLeavesTheBeanAsItWas) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TBean* timer = nullptr;
    for (int i = 0; i < project->GetBeanCount(); ++i) {
        if (project->GetBean(i)->GetDeviceName() == "PTmr1") {
            timer = dynamic_cast<TBean*>(project->GetBean(i));
        }
    }
    ASSERT_NE(timer, nullptr);
    std::vector<TInspItem*> items;
    timer->PropertyList()->CollectItems(items, false);
    TInspItem* fixed = nullptr;
    for (TInspItem* item : items) {
        if (!item->getReadOnly() && item->getVisible() && item->getHasValue()) {
            fixed = item;
            break;
        }
    }
    ASSERT_NE(fixed, nullptr);
    const bool wasModified = project->Modified();
    bool customized = false;
    onModal = [&](QWidget& modal) {
        if (auto* dialog = dynamic_cast<TNewDevDlg*>(&modal)) {
            dialog->CustomizeButton()->click();
            return; // then closed by the set-up: Cancel
        }
        if (dynamic_cast<TObjInspWin*>(&modal) != nullptr) {
            // The user fixes the item in the template editor and confirms.
            fixed->setStatusSign(15);
            for (QPushButton* button : modal.findChildren<QPushButton*>()) {
                if (button->text() == QStringLiteral("OK")) {
                    button->click();
                    customized = true;
                    break;
                }
            }
        }
    };
    std::string file;
    project->SaveBeanAsTemplate("", "", file, timer);
    onModal = nullptr;
    ASSERT_TRUE(customized);
    EXPECT_TRUE(file.empty());
    EXPECT_FALSE(fixed->getReadOnly()) << fixed->itemName();
    EXPECT_EQ(project->Modified(), wasModified);
}

// The project panel's "Add Bean(s) ..." dialog: Enter on a bean adds it and keeps the dialog,
// "Add && Close" adds once more and closes, Escape closes without adding.
TEST_F(ProgramSelectorErrors, ModalSelectorKeysAndButtonsAddOnceEach) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TProjectPanel* panel = nullptr;
    for (QWidget* child : host.MainPanel()->findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<TProjectPanel*>(child)) {
            panel = found;
        }
    }
    ASSERT_NE(panel, nullptr);
    panel->PopupMenu(TPanelMenu::Prj, panel->mapToGlobal(QPoint(10, 10)));
    QAction* add = nullptr;
    for (QAction* action : panel->LastMenu()->actions()) {
        if (action->text() == QStringLiteral("Add Bean(s) ...")) {
            add = action;
        }
    }
    panel->LastMenu()->close();
    ASSERT_NE(add, nullptr);
    const auto timers = [project] {
        int count = 0;
        for (int i = 0; i < project->GetBeanCount(); ++i) {
            count += project->GetBean(i)->GetTypeName() == "PeriodicTimer" ? 1 : 0;
        }
        return count;
    };
    const int before = timers();
    int counted = -1;
    bool stillOpen = false;
    const auto focusTimer = [](TBeanSelectorWin& dialog) {
        TSelectorNode* node = dialog.Presenter().FindByPath("Timers-PeriodicTimer");
        dialog.SelectNode(node);
        dialog.Tree()->setFocus();
        return node != nullptr;
    };
    onModal = [&](QWidget& modal) {
        auto* dialog = dynamic_cast<TBeanSelectorWin*>(&modal);
        if (dialog == nullptr || !focusTimer(*dialog)) {
            return;
        }
        QTest::keyClick(dialog->Tree(), Qt::Key_Return);
        counted = timers();
        stillOpen = dialog->isVisible();
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Add && Close")) {
                button->click();
            }
        }
    };
    add->trigger();
    EXPECT_EQ(counted, before + 1);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(timers(), before + 2);
    bool escaped = false;
    onModal = [&](QWidget& modal) {
        auto* dialog = dynamic_cast<TBeanSelectorWin*>(&modal);
        if (dialog == nullptr || !focusTimer(*dialog)) {
            return;
        }
        QTest::keyClick(dialog->Tree(), Qt::Key_Escape);
        escaped = !dialog->isVisible();
    };
    add->trigger();
    onModal = nullptr;
    EXPECT_TRUE(escaped);
    EXPECT_EQ(timers(), before + 2);
}

// A folder expanded in one mode is expanded again when the user comes back to that mode; the
// "All Chips" folder always comes back collapsed.
TEST_F(ProgramSelectorErrors, TabsBackRestoreTheExpansionSeen) {
    ASSERT_NE(OpenSample(), nullptr);
    TBeanSelectorWin* selector = Selector();
    ASSERT_NE(selector, nullptr);
    selector->show();
    QApplication::processEvents();
    TBeanSelectorPresenter& p = selector->Presenter();
    TSelectorNode* timers = p.FindByPath("Timers");
    ASSERT_NE(timers, nullptr);
    const QModelIndex index =
        dynamic_cast<TSelectorTreeModel*>(selector->Tree()->model())->IndexOf(timers);
    selector->Tree()->expand(index);
    ASSERT_TRUE(timers->expanded);
    ClickTab(*selector, 1);
    ASSERT_EQ(p.Mode(), TSelectorMode::OnChip);
    TSelectorNode* chips = p.FindByPath("All Chips");
    ASSERT_NE(chips, nullptr);
    auto* model = dynamic_cast<TSelectorTreeModel*>(selector->Tree()->model());
    selector->Tree()->expand(model->IndexOf(chips));
    ClickTab(*selector, 0);
    timers = p.FindByPath("Timers");
    ASSERT_NE(timers, nullptr);
    EXPECT_TRUE(timers->expanded);
    EXPECT_TRUE(selector->Tree()->isExpanded(model->IndexOf(timers)));
    ClickTab(*selector, 1);
    chips = p.FindByPath("All Chips");
    ASSERT_NE(chips, nullptr);
    EXPECT_FALSE(selector->Tree()->isExpanded(model->IndexOf(chips)));
}

// In the On-Chip Peripherals mode the target CPU is the first node, filled with its
// peripherals; a CPU under "All Chips" is filled when the user first opens it, with the Right key
// or with a click on its arrow.
TEST_F(ProgramSelectorErrors, OnChipModeFillsTheTargetCpuAndACpuWhenOpened) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TBeanSelectorWin* selector = ShowOnChip();
    ASSERT_NE(selector, nullptr);
    TBeanSelectorPresenter& p = selector->Presenter();
    ASSERT_FALSE(p.Root().children.empty());
    const TSelectorNode& top = *p.Root().children.front();
    EXPECT_EQ(top.text, project->TargetCpuBean()->GetTypeName() + " (selected target CPU)");
    EXPECT_NE(p.FindByPath(project->TargetCpuBean()->GetTypeName() + "-Serial channel: USART0"),
              nullptr);
    TSelectorNode* chips = p.FindByPath("All Chips");
    ASSERT_NE(chips, nullptr);
    auto* model = dynamic_cast<TSelectorTreeModel*>(selector->Tree()->model());
    QTreeView* tree = selector->Tree();
    tree->expand(model->IndexOf(chips));
    TSelectorNode* folder = chips;
    while (!folder->children.empty() && folder->children.front()->kind != TSelectorNodeKind::Cpu) {
        folder = folder->children.front().get();
        tree->expand(model->IndexOf(folder));
    }
    ASSERT_FALSE(folder->children.empty());
    const auto placeholderOnly = [](const TSelectorNode& cpu) {
        return cpu.children.size() == 1 && cpu.children.front()->IsPlaceholder();
    };
    TSelectorNode* first = folder->children.front().get();
    ASSERT_TRUE(placeholderOnly(*first));
    selector->SelectNode(first);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_FALSE(placeholderOnly(*first));
    EXPECT_FALSE(first->children.empty());
    for (const auto& cpu : folder->children) {
        if (cpu.get() == first || !placeholderOnly(*cpu)) {
            continue;
        }
        const QModelIndex at = model->IndexOf(cpu.get());
        tree->scrollTo(at);
        const QRect rect = tree->visualRect(at);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          QPoint(rect.left() - tree->indentation() / 2, rect.center().y()));
        QApplication::processEvents();
        EXPECT_FALSE(placeholderOnly(*cpu)) << cpu->text;
        break;
    }
}

// Found by the exerciser: Add All Beans (Shift+Return) on a folder of "All Chips" takes the
// "Loading, please wait" row of a CPU not yet opened for no bean, and the tree rebuilt after the
// adds keeps its focus on a row that is there.
TEST_F(ProgramSelectorErrors, AddAllBeansOnAnUnopenedCpuTakesItsPlaceholderForNoBean) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TBeanSelectorWin* selector = ShowOnChip();
    ASSERT_NE(selector, nullptr);
    TBeanSelectorPresenter& p = selector->Presenter();
    TSelectorNode* folder = p.FindByPath("All Chips");
    ASSERT_NE(folder, nullptr);
    while (!folder->children.empty() && folder->children.front()->kind != TSelectorNodeKind::Cpu) {
        folder = folder->children.front().get();
    }
    ASSERT_FALSE(folder->children.empty());
    TSelectorNode* cpu = folder->children.front().get();
    ASSERT_EQ(cpu->children.size(), 1U);
    ASSERT_TRUE(cpu->children.front()->IsPlaceholder());
    // The folder of the CPUs: Shift+Return adds all its beans.
    selector->SelectNode(folder);
    QTreeView* tree = selector->Tree();
    tree->setFocus();
    test::TRecordingResponder answers(ModalYes);
    QTest::keyClick(tree, Qt::Key_Return, Qt::ShiftModifier);
    QApplication::processEvents();
    for (const std::string& text : answers.texts) {
        EXPECT_EQ(text.find("Internal error"), std::string::npos) << text;
        EXPECT_EQ(text.find("Loading"), std::string::npos) << text;
    }
    ASSERT_NE(p.Focused(), nullptr);
    EXPECT_FALSE(p.Focused()->IsPlaceholder());
    QTest::keyClick(tree, Qt::Key_Down);
    QApplication::processEvents();
    project->SetModifiedFlag(false);
}

// A bean added from a peripheral of the target CPU takes the peripheral: the refreshed node
// shows it taken.
TEST_F(ProgramSelectorErrors, AnAddedBeanShowsItsPeripheralTaken) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TBeanSelectorWin* selector = ShowOnChip();
    ASSERT_NE(selector, nullptr);
    TBeanSelectorPresenter& p = selector->Presenter();
    const std::string cpu = project->TargetCpuBean()->GetTypeName();
    TSelectorNode* pin = p.FindByPath(cpu + "-Pin: PB0");
    ASSERT_NE(pin, nullptr);
    TSelectorNode* bean = pin;
    while (!bean->children.empty() && bean->kind != TSelectorNodeKind::Bean) {
        bean = bean->children.front().get();
    }
    ASSERT_EQ(bean->kind, TSelectorNodeKind::Bean);
    const int before = project->GetBeanCount();
    selector->SelectNode(bean);
    selector->Tree()->setFocus();
    QTest::keyClick(selector->Tree(), Qt::Key_Return);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(project->GetBeanCount(), before + 1);
    // The pin is taken: its only bean cannot have it and shows greyed, and no mode is left.
    pin = p.FindByPath(cpu + "-Pin: PB0");
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->image, SelectorPrphFullImage);
    TSelectorNode* digital = p.FindByPath(cpu + "-Pin: PB0-DigitalPin");
    ASSERT_NE(digital, nullptr);
    EXPECT_FALSE(digital->imageEnabled);
    // A free pin's bean stays as it was.
    TSelectorNode* free = p.FindByPath(cpu + "-Pin: PB1-DigitalPin");
    ASSERT_NE(free, nullptr);
    EXPECT_TRUE(free->imageEnabled);
    EXPECT_EQ(free->parent->image, SelectorFolderImage);
    // The greyed bean and the taken pin beside a free one, to look at.
    auto* model = dynamic_cast<TSelectorTreeModel*>(selector->Tree()->model());
    selector->Tree()->expand(model->IndexOf(pin));
    selector->Tree()->expand(model->IndexOf(free->parent));
    selector->Tree()->scrollTo(model->IndexOf(digital));
    test::ShootScreenIfAsked("selector_taken_pin.png");
}

// The tabs answer their accelerator keys pressed with the focus in the tree.
TEST_F(ProgramSelectorErrors, TabAcceleratorsSwitchTheMode) {
    ASSERT_NE(OpenSample(), nullptr);
    TBeanSelectorWin* selector = Selector();
    ASSERT_NE(selector, nullptr);
    selector->show();
    selector->activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(selector->isActiveWindow());
    ASSERT_EQ(selector->Tabs()->count(), 4);
    struct TRow {
        Qt::Key key;
        TSelectorMode mode;
    };
    for (const TRow& row :
         {TRow{Qt::Key_A, TSelectorMode::Alphabet}, TRow{Qt::Key_P, TSelectorMode::OnChip},
          TRow{Qt::Key_K, TSelectorMode::Keywords}, TRow{Qt::Key_C, TSelectorMode::Categories}}) {
        SCOPED_TRACE(static_cast<int>(row.key));
        selector->Tree()->setFocus();
        QTest::keyClick(selector->Tree(), row.key, Qt::AltModifier);
        QApplication::processEvents();
        EXPECT_EQ(selector->Presenter().Mode(), row.mode);
        EXPECT_EQ(selector->Tabs()->currentIndex(), static_cast<int>(row.mode));
    }
}

// The Errors window's own keys work with the focus in its list: Ctrl+C copies the listing, F1
// shows the window's help page.
TEST_F(ProgramSelectorErrors, ErrorsWindowKeysWorkWithTheFocusInTheList) {
    TErrorWin* errors = Errors();
    ASSERT_NE(errors, nullptr);
    GlobalStatus()->ErrorReport().AddGroupMessage(mfError, "Checked by the test", "broken");
    QApplication::processEvents();
    errors->show();
    errors->activateWindow();
    errors->Tree()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(errors->isActiveWindow());
    QApplication::clipboard()->clear();
    QTest::keyClick(errors->Tree(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_NE(QApplication::clipboard()->text().toStdString().find("+Checked by the test"),
              std::string::npos);
    opened.files.clear();
    QTest::keyClick(errors->Tree(), Qt::Key_F1);
    QApplication::processEvents();
    ASSERT_EQ(opened.files.size(), 1U);
    EXPECT_NE(ReadFileBytes(opened.files.front()).find("ErrorWindow"), std::string::npos);
}

} // namespace
} // namespace ds
