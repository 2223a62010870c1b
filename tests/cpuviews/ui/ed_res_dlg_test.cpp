/*
 * Drives the peripheral names dialog with key and mouse events inside a program that has a copy of
 * the sample project loaded, then checks the names the project's CPU holds. RunEditor opens the
 * dialog from the project panel and hands it, through the onModal hook, to the test's own
 * function, which runs while the dialog is up. Checks made after RunEditor returns therefore see
 * what the project applied or undid once the dialog had closed. A recording responder answers the
 * questions meanwhile and keeps their texts.
 */
#include "cpuviews/ui/ed_res_dlg.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/ui/cpu_views_program.h"
#include "foundation/message_box.h"
#include "project/project_std.h"
#include "projectui/project_tree.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/project_panel.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/ui/program_host.h"

#include "support/recording_responder.h"
#include "support/ui/program_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ds {
namespace {

// These are button ids in the dialog's ResType() group; SelectEntry passes them to button(), so
// they must match the ids given there.
constexpr int TimersType = 4;
constexpr int CommunicationType = 7;

// The sample project open in the program; the peripheral names editor runs from the project
// panel's CPU menu, so that the project applies or undoes what the dialog did.
class EdResDlgProgram : public ::testing::Test {
protected:
    EdResDlgProgram() {
        host.SetCpuViewsMaker(MakeProgramCpuViews);
        test::CreateProgramWindows(host);
    }
    // The windows go in the destructor body because host and setUp, being members, are still alive
    // here and are destroyed only afterwards.
    ~EdResDlgProgram() override { test::ReleaseProgramWindows(host); }

    // Runs the editor on the project's CPU; drive sees the dialog once it is shown.
    void RunEditor(TProjectStd& project, std::function<void(TEdResDlg&)> drive) {
        // Set before drive runs, so that events handled inside drive cannot start it a second time
        // on the same dialog; it also proves afterwards that the dialog came up at all.
        bool seen = false;
        onModal = [&](QWidget& modal) {
            auto* dialog = qobject_cast<TEdResDlg*>(&modal);
            if (dialog == nullptr || seen) {
                return;
            }
            seen = true;
            // The dialog must be active, with the activation events handled, before drive sends
            // keys and relies on focus moving between controls.
            dialog->activateWindow();
            QApplication::processEvents();
            drive(*dialog);
        };
        auto* panel = host.MainPanel()->findChild<TProjectPanel*>();
        ASSERT_NE(panel, nullptr);
        TProjectTree& tree = panel->App().Form().Tree();
        // The CPU menu's commands work on the focused tree item, so the CPU node is focused before
        // the menu pops up.
        tree.SetFocusedItem(tree.FindNodeItem(project.TargetCpuBean()));
        panel->PopupMenu(TPanelMenu::Cpu, QPoint(10, 10));
        QAction* names = nullptr;
        // The caption is compared with its "&" shortcut mark, as QAction::text() returns it.
        for (QAction* action : panel->LastMenu()->actions()) {
            if (action->text() == QStringLiteral("CPU &Peripherals Names")) {
                names = action;
            }
        }
        ASSERT_NE(names, nullptr);
        // The dialog runs inside this call: by the time it returns, drive has finished and seen
        // can be checked.
        names->trigger();
        panel->LastMenu()->close();
        // The hook refers to the locals seen and drive, so it is emptied before they go out of
        // scope.
        onModal = {};
        EXPECT_TRUE(seen);
    }
    static void SelectEntry(TEdResDlg& dialog, int type, const char* name) {
        // The click switches the list to the given type, so it has to come before the search. A
        // failed assertion below leaves only this helper; the calling test goes on.
        dialog.ResType().button(type)->click();
        const auto found = dialog.Resources().findItems(QString::fromUtf8(name), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name;
        dialog.Resources().setCurrentItem(found.front());
    }
    // Replaces the name as a user does: focus, select all, type.
    static void TypeName(TEdResDlg& dialog, const char* text) {
        dialog.NewName().setFocus(Qt::OtherFocusReason);
        // With the old text selected, the first typed character replaces it. An empty text types
        // nothing and leaves the old name selected, so the caller has to press Backspace itself.
        QTest::keyClick(&dialog.NewName(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&dialog.NewName(), QString::fromUtf8(text));
    }
    static std::string Entry(TEdResDlg& dialog) {
        const QListWidgetItem* item = dialog.Resources().currentItem();
        return item != nullptr ? item->text().toStdString() : std::string("(no entry)");
    }
    static std::string Name(TEdResDlg& dialog) { return dialog.NewName().text().toStdString(); }
    static QPushButton* CopyDefaultButton(TEdResDlg& dialog) {
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("<-")) {
                return button;
            }
        }
        return nullptr;
    }
    // Casting through a reference-yielding dereference presumes that the project has a target CPU
    // bean and that it is a TCpu.
    TCpu& Cpu(TProjectStd& project) { return *dynamic_cast<TCpu*>(project.TargetCpuBean()); }

    // Declared before setUp, whose callback reads it, and so destroyed after it. For the same
    // reason host comes last: it is built from setUp.roots and goes first.
    std::function<void(QWidget&)> onModal;
    test::TProgramTestSetUp setUp{[this](QWidget& modal) {
        // Calling an empty std::function throws, so modal windows that appear while no hook is set
        // are passed over.
        if (onModal) {
            onModal(modal);
        }
    }};
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

// Cancel, Escape and the close box first set an edited name back, and the list shows the
// names as the CPU holds them; a second Cancel closes, and the project undoes the renames the
// dialog applied meanwhile.
TEST_F(EdResDlgProgram, CancelSetsTheNameBackFirstAndTheProjectUndoesTheRenames) {
    TProjectStd* project = test::LoadSampleCopy(host, setUp);
    ASSERT_NE(project, nullptr);
    test::TRecordingResponder responder(ModalNo);
    RunEditor(*project, [&](TEdResDlg& dialog) {
        // Leaving the edit for another control applies the name at once.
        SelectEntry(dialog, TimersType, "TC0");
        TypeName(dialog, "Ticker");
        QTest::keyClick(&dialog.NewName(), Qt::Key_Tab);
        // Checked while the dialog is still open: the rename has already reached the CPU, which is
        // what gives the project something to undo later.
        EXPECT_TRUE(Cpu(*project).IsDevice("Ticker"));
        // The streamed text is evaluated only when the check fails, that is when texts has a first
        // element.
        EXPECT_TRUE(responder.texts.empty()) << responder.texts.front();

        SelectEntry(dialog, CommunicationType, "USART0");
        TypeName(dialog, "USART0X");
        EXPECT_EQ(Entry(dialog), "USART0X");
        // The name differs from the CPU's at this point, so this first Escape restores it and
        // leaves the dialog up.
        QTest::keyClick(&dialog.NewName(), Qt::Key_Escape);
        ASSERT_TRUE(dialog.isVisible());
        EXPECT_EQ(Name(dialog), "USART0");
        // The restored name is selected whole, so typing again would replace it.
        EXPECT_EQ(dialog.NewName().selectedText().toStdString(), "USART0");
        EXPECT_EQ(Entry(dialog), "USART0");

        // End drops that selection; the Y is then appended, giving USART0Y rather than a bare Y.
        QTest::keyClick(&dialog.NewName(), Qt::Key_End);
        QTest::keyClicks(&dialog.NewName(), QStringLiteral("Y"));
        EXPECT_EQ(Entry(dialog), "USART0Y");
        QPushButton* copy = CopyDefaultButton(dialog);
        ASSERT_NE(copy, nullptr);
        copy->click();
        EXPECT_EQ(Name(dialog), "USART0");
        EXPECT_EQ(Entry(dialog), "USART0");

        TypeName(dialog, "Link");
        dialog.close();
        ASSERT_TRUE(dialog.isVisible()) << "the close box sets the name back first";
        EXPECT_EQ(Name(dialog), "USART0");
        EXPECT_EQ(Entry(dialog), "USART0");
        // Link was typed but the focus stayed in the edit, so the CPU still goes by the old name.
        EXPECT_TRUE(Cpu(*project).IsDevice("USART0"));

        // The edit now equals the CPU's name, so there is nothing to set back and the same key
        // closes the dialog.
        QTest::keyClick(&dialog.NewName(), Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_TRUE(responder.texts.empty()) << responder.texts.front();
    // Ticker had been applied while the dialog was open; its absence here shows that the project
    // reverted it after the cancel.
    EXPECT_TRUE(Cpu(*project).IsDevice("TC0"));
    EXPECT_FALSE(Cpu(*project).IsDevice("Ticker"));
    EXPECT_FALSE(Cpu(*project).IsDevice("Link"));
}

// Return checks the name once, through OK; a name the check refuses keeps the dialog open
// whatever the answer, and Yes to the question puts the database name in.
TEST_F(EdResDlgProgram, ReturnChecksTheNameOnceAndARefusedNameKeepsTheDialogOpen) {
    TProjectStd* project = test::LoadSampleCopy(host, setUp);
    ASSERT_NE(project, nullptr);
    test::TRecordingResponder responder(ModalNo);
    const std::string duplicate =
        "Duplicated name in CPU: \"TC0_OCA\" with another peripheral name. Restore default?";
    RunEditor(*project, [&](TEdResDlg& dialog) {
        SelectEntry(dialog, TimersType, "TC0");
        struct Row {
            const char* name;
            const char* text;
            int answer;
            std::string question;
            const char* nameAfter;
        };
        // The answer decides what the edit holds next: No leaves the refused TC0_OCA for
        // correction, Yes replaces it by TC0, and the empty name gets a plain message and stays
        // empty.
        const Row rows[] = {
            {"duplicate_no", "TC0_OCA", ModalNo, duplicate, "TC0_OCA"},
            {"duplicate_yes", "TC0_OCA", ModalYes, duplicate, "TC0"},
            {"empty", "", ModalOk, "Error in new peripheral name, no identifier defined", ""},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            responder.texts.clear();
            responder.answer = row.answer;
            TypeName(dialog, row.text);
            if (*row.text == '\0') {
                QTest::keyClick(&dialog.NewName(), Qt::Key_Backspace);
            }
            QTest::keyClick(&dialog.NewName(), Qt::Key_Return);
            // Comparing the whole vector also catches a second question, which could come if
            // leaving the edit and pressing OK each ran the check.
            EXPECT_EQ(responder.texts, std::vector<std::string>{row.question});
            ASSERT_TRUE(dialog.isVisible());
            EXPECT_EQ(Name(dialog), row.nameAfter);
            EXPECT_EQ(Entry(dialog), row.nameAfter);
        }
        // OK clicked with the mouse, which takes the focus from the edit, asks once too.
        responder.texts.clear();
        responder.answer = ModalNo;
        TypeName(dialog, "TC0_OCA");
        QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(responder.texts, std::vector<std::string>{duplicate});
        ASSERT_TRUE(dialog.isVisible());

        // The last part uses a free name: it passes without a question and closes the dialog, so
        // the project keeps the rename.
        responder.texts.clear();
        TypeName(dialog, "Ticker");
        QTest::keyClick(&dialog.NewName(), Qt::Key_Return);
        EXPECT_TRUE(responder.texts.empty()) << responder.texts.front();
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_TRUE(Cpu(*project).IsDevice("Ticker"));
    EXPECT_FALSE(Cpu(*project).IsDevice("TC0"));
    // The other peripheral, whose name was refused as a duplicate, still has it.
    EXPECT_TRUE(Cpu(*project).IsDevice("TC0_OCA"));
}

} // namespace
} // namespace ds
