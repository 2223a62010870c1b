// Lists that show themselves anew from inside their own selection handler, driven as a user
// drives them, keys and clicks, in the running program: the Tools Setup's tool list and the
// Timing dialog's units. The selection follows each key and click, and the list stays usable.

#include "shell/ui/program_host.h"

#include "hwitems/ui/timing_editor_dlg.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "project/project_std.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/tools_setup_dlg.h"

#include "support/ui/inspector_steps.h"
#include "support/ui/program_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ds {
namespace {

// Drives the windows of a running program; a test sets onModal before it opens a dialog, and its
// steps then run from inside that dialog.
class ProgramListRebuild : public ::testing::Test {
protected:
    ProgramListRebuild() {
        host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
        test::StartProgramWindows(host);
    }
    // This body runs before any member is destroyed, so host and the modal handler still work
    // here. The modified flag is cleared first, so that CloseQuery meets a project without unsaved
    // changes.
    ~ProgramListRebuild() override {
        if (TProjectStd* project = host.Services().CurrentProject()) {
            project->SetModifiedFlag(false);
        }
        (void)host.MainPanel()->Presenter().CloseQuery();
        test::ReleaseProgramWindows(host);
    }

    // The list focused in its active dialog, as a click on it leaves it.
    static void FocusList(QListWidget& list) {
        // A widget gets keyboard focus only while its window is active, so the window is activated
        // first and the pending events are then processed.
        list.window()->activateWindow();
        list.setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }
    // visualItemRect answers in viewport coordinates, so the click goes to the viewport and not to
    // the list itself. The row must exist, which is why callers check the count first.
    static void ClickRow(QListWidget& list, int row) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualItemRect(list.item(row)).center());
        QApplication::processEvents();
    }

    std::function<void(QWidget&)> onModal;
    // The handler looks onModal up at each call, so a test can set it after construction. The
    // order of members matters: host takes m_setUp.roots and must be declared after m_setUp.
    test::TProgramTestSetUp m_setUp{[this](QWidget& modal) {
        if (onModal) {
            onModal(modal);
        }
    }};
    TProgramHost host{{}, m_setUp.roots, MakeProgramErrorWindow};
};

TEST_F(ProgramListRebuild, TheToolListFollowsKeysAndClicks) {
    bool seen = false;
    onModal = [&](QWidget& modal) {
        auto* dialog = qobject_cast<TToolsSetupDlg*>(&modal);
        if (dialog == nullptr || seen) {
            return;
        }
        // Set before the assertions: a failed ASSERT leaves only this lambda, and the check after
        // the trigger must still tell that the dialog came up.
        seen = true;
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("ToolList"));
        ASSERT_NE(list, nullptr);
        ASSERT_GE(list->count(), 3);
        FocusList(*list);
        ClickRow(*list, 0);
        EXPECT_EQ(dialog->Presenter().Index(), 0);
        // The second key reaches row 2 only if the list kept row 1 current after the first: 0, 1,
        // 2.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(dialog->Presenter().Index(), 2);
        EXPECT_EQ(list->currentRow(), 2);
        ClickRow(*list, 1);
        EXPECT_EQ(dialog->Presenter().Index(), 1);
        QTest::keyClick(list, Qt::Key_Up);
        EXPECT_EQ(dialog->Presenter().Index(), 0);
        EXPECT_EQ(list->currentRow(), 0);
        // A list widget keeps its current row and its selection separately, so both are checked.
        EXPECT_TRUE(list->item(0)->isSelected());
    };
    host.MainPanel()->Action(TMenuItem::ToolsSetup)->trigger();
    QApplication::processEvents();
    // The expectations live in the handler; without this line the test would pass if the dialog
    // never opened.
    EXPECT_TRUE(seen);
}

TEST_F(ProgramListRebuild, TheTimingUnitsFollowKeysAndClicks) {
    ASSERT_TRUE(host.Services().Files().OpenProjectFile(
        m_setUp.SampleCopy("Data/dadarev-studio/Projects/TimerUart/TimerUart.ks")));
    QApplication::processEvents();
    TProjectStd* project = host.Services().CurrentProject();
    ASSERT_NE(project, nullptr);
    TBean* timer = test::BeanOfName(*project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    TInspItem* period = timer->PropertyList()->FindBySymbol("Period");
    ASSERT_NE(period, nullptr);
    bool seen = false;
    onModal = [&](QWidget& modal) {
        auto* dialog = qobject_cast<TTimingEditorDlg*>(&modal);
        if (dialog == nullptr || seen) {
            return;
        }
        seen = true;
        QListWidget* units = nullptr;
        // The list is found through the label it is buddy to; text() keeps the "&" that marks the
        // shortcut letter.
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("&Units:")) {
                units = qobject_cast<QListWidget*>(label->buddy());
            }
        }
        ASSERT_NE(units, nullptr);
        ASSERT_GE(units->count(), 2);
        auto* unit = qobject_cast<QLineEdit*>(dialog->Control(TTimingControl::SelUnit));
        ASSERT_NE(unit, nullptr);
        FocusList(*units);
        ClickRow(*units, 0);
        // The item is fetched anew for each comparison, since a list that refills itself may
        // delete the old items.
        EXPECT_EQ(unit->text(), units->item(0)->text());
        QTest::keyClick(units, Qt::Key_Down);
        EXPECT_EQ(units->currentRow(), 1);
        EXPECT_EQ(unit->text(), units->item(1)->text());
        ClickRow(*units, 0);
        EXPECT_EQ(units->currentRow(), 0);
        EXPECT_EQ(unit->text(), units->item(0)->text());
        // A second step down, after the click back to row 0, shows that the list still takes keys.
        QTest::keyClick(units, Qt::Key_Down);
        EXPECT_EQ(unit->text(), units->item(1)->text());
    };
    test::PressItemButton(host, *timer, *period);
    EXPECT_TRUE(seen);
}

} // namespace
} // namespace ds
