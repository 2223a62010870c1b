// The main menu's keys pressed as keys in the program's other windows, offscreen on the shipped
// sample: a key the window does not hold itself runs the main menu's command, with the focus
// left on the window's focused widget; a key the window holds runs the window's own command.

#include "shell/ui/program_host.h"

#include "cpuviews/ui/cpu_views_program.h"
#include "editor/ui/editor_win.h"
#include "editor/ui/source_editor_window.h"
#include "foundation/path_utils.h"
#include "items/i_shell.h"
#include "items/i_source_editor.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/project_std.h"
#include "projectui/ui/obj_insp_win.h"
#include "shell/ui/ks_main_panel.h"

#include "support/ui/inspector_steps.h"
#include "support/ui/program_test_setup.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace ds {
namespace {

class ProgramMainMenuKeys : public ::testing::Test {
protected:
    ProgramMainMenuKeys() {
        host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
        host.SetSourceEditorMaker(MakeProgramSourceEditor);
        test::CreateProgramWindows(host);
        host.MainPanel()->FirstActivation();
        host.MainPanel()->show();
        QApplication::processEvents();
    }
    ~ProgramMainMenuKeys() override {
        (void)host.MainPanel()->Presenter().CloseQuery();
        test::ReleaseProgramWindows(host);
    }

    [[nodiscard]] TProjectStd* Project() { return host.Services().CurrentProject(); }
    [[nodiscard]] QAction* Action(TMenuItem item) const { return host.MainPanel()->Action(item); }

    // The window active and the widget focused (or its focus proxy), as a click on the widget
    // leaves them; answers the widget focused, null with a failure when the focus went elsewhere.
    static QWidget* Focus(QWidget& widget) {
        QWidget* window = widget.window();
        window->show();
        window->activateWindow();
        QApplication::processEvents();
        widget.setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        if (QApplication::activeWindow() != window || focus == nullptr ||
            (focus != &widget && !widget.isAncestorOf(focus))) {
            ADD_FAILURE() << "The focus is not on " << widget.metaObject()->className();
            return nullptr;
        }
        return focus;
    }

    // The sample generated and its Events.c shown in the editor, the caret in its text.
    TEditorWin* EventsInEditor() {
        EXPECT_TRUE(host.Services().Files().OpenProjectFile(
            m_setUp.SampleCopy("Data/dadarev-studio/Projects/TimerUart/TimerUart.ks")));
        QApplication::processEvents();
        TProjectStd* project = Project();
        if (project == nullptr) {
            return nullptr;
        }
        Shell().GenerateCode();
        QApplication::processEvents();
        const std::string events = NormalizedPath(
            JoinPath(project->Status().GenerationInfo.LastGenEventsDir, "Events.c"));
        TEditorWin* editor = SourceEditorWindow(host.SourceEditor());
        if (!FileExists(events) || editor == nullptr || !SourceEditor().OpenFileAtLine(events, 1)) {
            ADD_FAILURE() << "Events.c does not open: " << events;
            return nullptr;
        }
        return editor;
    }

    test::TProgramTestSetUp m_setUp;
    TProgramHost host{{}, m_setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

TEST_F(ProgramMainMenuKeys, F9MakesFromTheEditorsTextAndTheInspector) {
    TEditorWin* editor = EventsInEditor();
    ASSERT_NE(editor, nullptr);
    QAction* make = Action(TMenuItem::Make);
    emit host.MainPanel()->Menu(TMenu::Tools)->aboutToShow();
    ASSERT_TRUE(make->isEnabled());
    QSignalSpy made(make, &QAction::triggered);

    QWidget* text = Focus(*editor->Control());
    ASSERT_NE(text, nullptr);
    Project()->SetBuildState(false);
    QTest::keyClick(text, Qt::Key_F9);
    QApplication::processEvents();
    EXPECT_EQ(made.count(), 1) << "F9 in the editor's text";
    EXPECT_TRUE(Project()->BuildState()) << "the make ran";

    auto* inspector = dynamic_cast<TObjInspWin*>(host.InspectorWin());
    ASSERT_NE(inspector, nullptr);
    TBean* timer = test::BeanOfName(*Project(), "PTmr1");
    ASSERT_NE(timer, nullptr);
    inspector->Presenter().Inspect(timer);
    QWidget* names = Focus(*inspector->Control());
    ASSERT_NE(names, nullptr);
    Project()->SetBuildState(false);
    QTest::keyClick(names, Qt::Key_F9);
    QApplication::processEvents();
    EXPECT_EQ(made.count(), 2) << "F9 on the inspector's property names";
    EXPECT_TRUE(Project()->BuildState()) << "the make ran";
}

} // namespace
} // namespace ds
