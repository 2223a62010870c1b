// The Watch List's and the Memory Dump's commands pressed as keys after their state changed,
// driven through the program host.

#include "shell/ui/program_host.h"

#include "debugger/memory_dump.h"
#include "debugger/program_debugger.h"
#include "debugger/ui/dump_win.h"
#include "debugger/ui/program_debugger_window.h"
#include "debugger/ui/watch_win.h"
#include "debugger/watches.h"
#include "editor/ui/source_editor_window.h"
#include "project/i_debugger.h"
#include "project/project_std.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/main_menu_presenter.h"
#include "shell/ui/ks_main_panel.h"

#include "support/ui/program_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ds {
namespace {

// Each test gets a full program host with a sample project open on a scripted fake debugger. The
// tests put a window's commands into a disabled state, change what those commands depend on, then
// press the keys and check that they act. Members are built in declaration order: the modal
// callback, then the set-up, then the host that reads the set-up's roots.
class DebugWindowCommandsProgram : public ::testing::Test {
protected:
    DebugWindowCommandsProgram() {
        m_setUp.WriteFakeDebugger(m_setUp.folder.File("fake.script"));
        m_setUp.folder.Write("fake.script",
                             "status=2\nmodules=Events.c\n"
                             "registers=PC:16=7;CCR:8(V:1,R:2,H:1,I:1,N:1,Z:1,C:1!)=200;\n");
        host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
        host.SetSourceEditorMaker(MakeProgramSourceEditor);
        host.SetDebuggerMaker(MakeProgramDebugger);
        test::CreateProgramWindows(host);
        host.MainPanel()->FirstActivation();
        // A constructor can't use ASSERT_ macros, which return a value-less result, so a failed
        // open is recorded here and the test body still runs.
        EXPECT_TRUE(host.Services().Files().OpenProjectFile(m_setUp.SampleCopyWithDebugger(
            "Data/dadarev-studio/Projects/TimerUart/TimerUart.ks", "Fake debugger")));
        host.MainPanel()->show();
        QApplication::processEvents();
    }
    ~DebugWindowCommandsProgram() override {
        (void)host.MainPanel()->Presenter().CloseQuery();
        test::ReleaseProgramWindows(host);
    }
    // Qt gives keyboard focus only within the active window, so the window is shown and activated,
    // and those events handled, before the widget asks for focus.
    static void FocusOn(QWidget& widget) {
        widget.window()->show();
        widget.window()->activateWindow();
        QApplication::processEvents();
        widget.setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }
    // Generates code, marks the project as built, then triggers the start command. The closing
    // ASSERT_NE returns from this helper only, so a test carries on after a failed start.
    void StartDebug() {
        Shell().GenerateCode();
        QApplication::processEvents();
        host.Services().CurrentProject()->SetBuildState(true);
        host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
        QApplication::processEvents();
        ASSERT_NE(Debugger().GetDebugState(), DebugStateNone);
    }
    // Answers each modal window before the set-up closes it.
    std::function<void(QWidget&)> m_onModal;
    // The callback is looked up at the time a modal window appears, so a test can set or clear
    // m_onModal long after the set-up was built. While it is empty, nothing is done here.
    test::TProgramTestSetUp m_setUp{[this](QWidget& modal) {
        if (m_onModal) {
            m_onModal(modal);
        }
    }};
    // Must stay below m_setUp: the host takes its roots from it, and reverse destruction takes the
    // host down first.
    TProgramHost host{{}, m_setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

// A right click on the empty list once left Enter and Delete disabled after watches came.
TEST_F(DebugWindowCommandsProgram, WatchKeysFollowTheListAfterTheMenuOpened) {
    StartDebug();
    host.MainPanel()->Action(TMenuItem::ViewWatches)->trigger();
    TWatchWin* watches = ProgramWatchWindow(host.DebuggerFrontEnd());
    ASSERT_NE(watches, nullptr);
    int edits = 0;
    // Stands in for the edit dialog: it counts the calls and returns false, leaving the watch as
    // it was.
    watches->editWatch = [&](TWatch&) {
        ++edits;
        return false;
    };
    // Emitting the signal runs the menu's enabling code without opening a popup. With no watches
    // yet, Edit goes disabled, which is the state the later keys must get past.
    emit watches->LocalMenu()->aboutToShow();
    EXPECT_FALSE(watches->editAction->isEnabled());
    watches->Presenter().AddWatch(TWatch{.Expression = "calls"});
    watches->Presenter().AddWatch(TWatch{.Expression = "other"});
    QApplication::processEvents();
    FocusOn(*watches->List());
    // The test selects no line itself, so adding the watches must have done it; Enter and Delete
    // need a selected line.
    ASSERT_GE(watches->Presenter().Selection(), 0);
    QTest::keyClick(watches->List(), Qt::Key_Return);
    EXPECT_EQ(edits, 1);
    QTest::keyClick(watches->List(), Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(watches->Presenter().Lines().size(), 1U);
    // Nothing is selected again between the two deletions, so the line left after the first must
    // have become the selection. The count goes 2, 1, 0.
    QTest::keyClick(watches->List(), Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_TRUE(watches->Presenter().Lines().empty());
    // With no line left the keys have nothing to act on.
    EXPECT_FALSE(watches->editAction->isEnabled());
    EXPECT_FALSE(watches->deleteAction->isEnabled());
    QTest::keyClick(watches->List(), Qt::Key_Return);
    EXPECT_EQ(edits, 1);
}

// The list's menu opened before the session left Ctrl+F4 and Ctrl+U dead once the target halted.
TEST_F(DebugWindowCommandsProgram, WatchRunKeysFollowTheSession) {
    auto& front = *ProgramDebugger(host.DebuggerFrontEnd());
    front.ShowWatchWindow();
    TWatchWin* watches = ProgramWatchWindow(host.DebuggerFrontEnd());
    ASSERT_NE(watches, nullptr);
    watches->Presenter().AddWatch(TWatch{.Expression = "calls", .UpdateMode = 1});
    // With a line selected, the disabled commands below can be put down to the missing session and
    // not to an empty selection.
    watches->Presenter().Select(0);
    emit watches->LocalMenu()->aboutToShow();
    EXPECT_FALSE(watches->evaluateAction->isEnabled());
    EXPECT_FALSE(watches->updateAction->isEnabled());
    StartDebug();
    // The pointer taken before the session is used again below, so the window must be the same
    // object after the start.
    ASSERT_EQ(ProgramWatchWindow(host.DebuggerFrontEnd()), watches);
    int edits = 0;
    watches->editWatch = [&](TWatch&) {
        ++edits;
        return false;
    };
    FocusOn(*watches->List());
    // Ctrl+F4 goes through evaluateAction and arrives at the editWatch hook, so one press gives a
    // count of 1.
    QTest::keyClick(watches->List(), Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(edits, 1);
    EXPECT_TRUE(watches->updateAction->isEnabled());
}

// The dump's menu opened before the session left Space dead once the target halted.
TEST_F(DebugWindowCommandsProgram, DumpSpaceEditsOnceTheTargetHalts) {
    auto& front = *ProgramDebugger(host.DebuggerFrontEnd());
    front.ShowDumpWindow();
    TDumpWin* dump = ProgramDumpWindow(host.DebuggerFrontEnd());
    ASSERT_NE(dump, nullptr);
    emit dump->LocalMenu()->aboutToShow();
    EXPECT_FALSE(dump->editAction->isEnabled());
    StartDebug();
    // The window is looked up again, so the test doesn't depend on the session start keeping the
    // earlier object.
    dump = ProgramDumpWindow(host.DebuggerFrontEnd());
    ASSERT_NE(dump, nullptr);
    std::string edited;
    dump->onEdit = [&](const std::string& e, bool) { edited = e; };
    FocusOn(*dump->Grid());
    // The grid takes row 1, column 2, while EditExpression below takes the column first: (2, 1) is
    // the same cell.
    dump->Grid()->setCurrentCell(1, 2);
    QTest::keyClick(dump->Grid(), Qt::Key_Space);
    // The cell's address follows the row's length, which the window's width gives.
    EXPECT_EQ(edited, dump->Presenter().EditExpression(2, 1));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It also fails on an empty string, which is what remains if Space did nothing.
    EXPECT_EQ(edited.rfind("@B0x", 0), 0U) << edited;
}

// Enter in the expression box is "&Update": each press fills in the value and the form stays
// open for the next expression.
TEST_F(DebugWindowCommandsProgram, EnterInEvaluateModifyUpdatesAndKeepsTheFormOpen) {
    StartDebug();
    struct TPress {
        QString typed;
        Qt::Key key;
    };
    // The two expressions alternate so that each press must change the value; a stale result would
    // show up as a repeat. The third press uses the keypad's Enter.
    const std::vector<TPress> presses = {{QStringLiteral("@W0x100"), Qt::Key_Return},
                                         {QStringLiteral("@B0x6"), Qt::Key_Return},
                                         {QStringLiteral("@W0x100"), Qt::Key_Enter},
                                         {QStringLiteral("@B0x6"), Qt::Key_Return}};
    std::vector<std::string> values;
    bool stayedOpen = true;
    bool seen = false;
    // The lambda holds references to this test's locals, and the return and ASSERT_TRUE inside it
    // leave only the lambda.
    m_onModal = [&](QWidget& modal) {
        auto* dialog = qobject_cast<TWatchDialog*>(&modal);
        if (dialog == nullptr) {
            return;
        }
        seen = true;
        QLineEdit* typing = dialog->ExpressionBox()->lineEdit();
        FocusOn(*typing);
        // The combo box hands its keys to its line edit: either may hold the focus.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused == typing || focused == dialog->ExpressionBox());
        for (const TPress& press : presses) {
            // Typing replaces the selected text. Without this the second entry would become
            // "@W0x100@B0x6".
            typing->selectAll();
            QTest::keyClicks(QApplication::focusWidget(), press.typed);
            QTest::keyClick(QApplication::focusWidget(), press.key,
                            press.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            QApplication::processEvents();
            // The value is stored before the form is checked, so a press that closes it still
            // leaves its result for the final comparison.
            values.push_back(dialog->CurrentValueBox()->text().toStdString());
            if (!dialog->isVisible() || QApplication::focusWidget() == nullptr) {
                stayedOpen = false;
                return;
            }
        }
    };
    host.MainPanel()->Action(TMenuItem::EvaluateModify)->trigger();
    QApplication::processEvents();
    // Cleared while the captured locals still exist, since the fixture's CloseQuery may bring up
    // another modal window.
    m_onModal = {};
    // Without this, a dialog that never appeared would leave stayedOpen at its initial true.
    ASSERT_TRUE(seen);
    EXPECT_TRUE(stayedOpen);
    // The expected values are the typed addresses in decimal: 0x100 is 256 and 0x6 is 6. Comparing
    // whole vectors also checks that all four presses were made.
    EXPECT_EQ(values, (std::vector<std::string>{"256", "6", "256", "6"}));
}

} // namespace
} // namespace ds
