// An exception that escapes a window's handler in the running program, offscreen: a dialog's, a
// tool window's, the editor's, a debug window's key handler and a tree's change signal each
// throw once. The program shows the box a user would see (a plain error's text as an Error,
// anything else as an Internal Error), goes on with the next key, and the project's unsaved
// change is still there.

#include "shell/ui/program_host.h"

#include "debugger/ui/program_debugger_window.h"
#include "debugger/ui/watch_win.h"
#include "debugger/watches.h"
#include "editor/ui/editor_win.h"
#include "editor/ui/source_editor_window.h"
#include "environment/palette_pages.h"
#include "environment/ui/palette_editor_dlg.h"
#include "items/i_shell.h"
#include "items/i_source_editor.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/ui/inspector_box.h"
#include "project/bean.h"
#include "project/i_debugger.h"
#include "project/project_std.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel.h"
#include "projectui/ui/project_panel_program.h"
#include "projectui/ui/project_tree_widget.h"
#include "shell/ui/ks_main_panel.h"

#include "support/recording_responder.h"
#include "support/ui/inspector_steps.h"
#include "support/ui/program_test_setup.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// A key no window of the program holds.
constexpr Qt::Key EscapingKey = Qt::Key_F20;

// Raises from inside the watched widget's handling of the escaping key, as a fault in its key
// handler would.
class TRaisingKeyFilter final : public QObject {
public:
    TRaisingKeyFilter(QObject& watched, std::function<void()> raise)
        : QObject(&watched), m_raise(std::move(raise)) {
        watched.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == EscapingKey) {
            m_raise();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_raise;
};

class ProgramEscapedException : public ::testing::Test {
protected:
    ProgramEscapedException() {
        m_setUp.WriteFakeDebugger(m_setUp.folder.File("fake.script"));
        m_setUp.folder.Write("fake.script", "status=2\nmodules=Events.c\n");
        host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
        host.SetSourceEditorMaker(MakeProgramSourceEditor);
        host.SetDebuggerMaker(MakeProgramDebugger);
        test::CreateProgramWindows(host);
        host.MainPanel()->FirstActivation();
        EXPECT_TRUE(host.Services().Files().OpenProjectFile(m_setUp.SampleCopyWithDebugger(
            "Data/dadarev-studio/Projects/TimerUart/TimerUart.ks", "Fake debugger")));
        host.MainPanel()->show();
        QApplication::processEvents();
        boxes.emplace();
    }
    ~ProgramEscapedException() override {
        boxes.reset();
        if (TProjectStd* project = Project()) {
            project->SetModifiedFlag(false);
        }
        (void)host.MainPanel()->Presenter().CloseQuery();
        test::ReleaseProgramWindows(host);
    }

    [[nodiscard]] TProjectStd* Project() { return host.Services().CurrentProject(); }

    // The window active and the widget focused, as a click on the widget leaves them.
    static void Focus(QWidget& widget) {
        QWidget* window = widget.window();
        window->show();
        window->activateWindow();
        QApplication::processEvents();
        widget.setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }
    // The escaping key pressed on the focused widget.
    static void PressEscapingKey(QWidget& widget) {
        Focus(widget);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, EscapingKey);
        QApplication::processEvents();
    }
    // The unsaved change of the project: the timer's period.
    TInspItem* ChangePeriod() {
        TBean* timer = test::BeanOfName(*Project(), "PTmr1");
        EXPECT_NE(timer, nullptr);
        TInspItem* period =
            timer == nullptr ? nullptr : timer->PropertyList()->FindBySymbol("Period");
        EXPECT_NE(period, nullptr);
        if (period != nullptr) {
            period->setText("2 ms");
            Project()->Changed("Change property \"" + period->itemName() + "\" from bean PTmr1");
            EXPECT_EQ(period->getText(), "2 ms");
        }
        EXPECT_TRUE(Project()->Modified());
        return period;
    }
    void ExpectOneBox(TMsgKind kind, const std::string& text) {
        EXPECT_EQ(boxes->texts, std::vector<std::string>{text});
        EXPECT_EQ(boxes->kinds, std::vector<TMsgKind>{kind});
        boxes->texts.clear();
        boxes->kinds.clear();
    }

    std::function<void(QWidget&)> onModal;
    test::TProgramTestSetUp m_setUp{[this](QWidget& modal) {
        if (onModal) {
            onModal(modal);
        }
    }};
    TProgramHost host{{}, m_setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
    // What the message box service was asked, from the windows' creation on.
    std::optional<test::TRecordingResponder> boxes;
};

TEST_F(ProgramEscapedException, EachWindowsHandlerShowsItsErrorAndTheProgramGoesOn) {
    ASSERT_NE(Project(), nullptr);
    TProjectStd* const project = Project();
    TInspItem* period = ChangePeriod();
    ASSERT_NE(period, nullptr);

    // A dialog (the palette editor): its edit line throws, then takes the next keys.
    bool dialogWentOn = false;
    onModal = [&](QWidget& modal) {
        auto* dialog = qobject_cast<TPagesEditorDlg*>(&modal);
        if (dialog == nullptr) {
            return;
        }
        onModal = {};
        QLineEdit& name = *dialog->NewPageName();
        new TRaisingKeyFilter(name, [] { throw std::runtime_error("Palette file is locked"); });
        PressEscapingKey(name);
        ExpectOneBox(TMsgKind::Error, "Palette file is locked");
        EXPECT_TRUE(dialog->isVisible());
        QTest::keyClicks(&name, "Ab");
        dialogWentOn = name.text() == "Ab" && dialog->Button("Create")->isEnabled();
    };
    host.MainPanel()->Action(TMenuItem::PaletteEditor)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(dialogWentOn);

    // A tool window (the bean inspector): an internal fault, then its own key still works.
    auto* inspector = dynamic_cast<TObjInspWin*>(host.InspectorWin());
    ASSERT_NE(inspector, nullptr);
    inspector->Presenter().Inspect(test::BeanOfName(*project, "PTmr1"));
    auto* box = dynamic_cast<TInspectorBox*>(inspector->Control());
    ASSERT_NE(box, nullptr);
    new TRaisingKeyFilter(*box, [] { throw std::out_of_range("vector::at"); });
    PressEscapingKey(*box);
    ExpectOneBox(TMsgKind::InternalError, "Internal error: vector::at");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_2, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(inspector->Presenter().Status().level, 1);

    // The editor: its text control throws, then types.
    const std::string file = m_setUp.folder.File("work/Notes.c");
    m_setUp.folder.Write("work/Notes.c", "int x;\n");
    ASSERT_TRUE(SourceEditor().OpenFileInEditor(file));
    TEditorWin* editor = SourceEditorWindow(host.SourceEditor());
    ASSERT_NE(editor, nullptr);
    new TRaisingKeyFilter(*editor->Control(),
                          [] { throw std::runtime_error("Cannot read file Notes.c"); });
    PressEscapingKey(*editor->Control());
    ExpectOneBox(TMsgKind::Error, "Cannot read file Notes.c");
    editor->Control()->setCursorPosition(0, 0);
    QTest::keyClicks(editor->Control(), "y");
    EXPECT_EQ(editor->Control()->text().toStdString(), "yint x;\n");

    // A debug window (the watches): a throw of no exception class, then the next row.
    Shell().GenerateCode();
    QApplication::processEvents();
    project->SetBuildState(true);
    host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
    QApplication::processEvents();
    ASSERT_NE(Debugger().GetDebugState(), DebugStateNone);
    host.MainPanel()->Action(TMenuItem::ViewWatches)->trigger();
    TWatchWin* watches = ProgramWatchWindow(host.DebuggerFrontEnd());
    ASSERT_NE(watches, nullptr);
    watches->Presenter().AddWatch(TWatch{.Expression = "calls"});
    watches->Presenter().AddWatch(TWatch{.Expression = "ticks"});
    QListWidget* list = watches->List();
    list->setCurrentRow(0);
    new TRaisingKeyFilter(*list, [] { throw 42; });
    boxes->texts.clear(); // what the debug session's start said
    boxes->kinds.clear();
    PressEscapingKey(*list);
    ExpectOneBox(TMsgKind::InternalError,
                 "Internal error: An exception of an unknown type was raised.");
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);

    // A tree's change signal (the project panel's current node), once; the next key moves on.
    auto* panel = host.MainPanel()->findChild<TProjectPanel*>();
    ASSERT_NE(panel, nullptr);
    QTreeView* tree = panel->TreeWidget();
    Focus(*tree);
    tree->setCurrentIndex(tree->model()->index(0, 0));
    bool raised = false;
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, tree, [&] {
        if (!raised) {
            raised = true;
            throw std::runtime_error("The bean's driver is missing");
        }
    });
    const QModelIndex first = tree->currentIndex();
    QTest::keyClick(tree, Qt::Key_Down);
    ExpectOneBox(TMsgKind::Error, "The bean's driver is missing");
    const QModelIndex second = tree->currentIndex();
    EXPECT_NE(second, first);
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_NE(tree->currentIndex(), second);

    // The unsaved change is still there, in the same project.
    EXPECT_EQ(Project(), project);
    EXPECT_TRUE(project->Modified());
    EXPECT_EQ(period->getText(), "2 ms");
}

// A fault of the program looks the same whether a command's own edge caught it or the program's
// edge did: the palette editor's page delete, whose question fails, from its button and from the
// pages tree's Delete key. The failed deletes and the cancelled dialog leave the pages as they
// were.
TEST_F(ProgramEscapedException, ACommandsEdgeShowsAFaultAsTheProgramsEdgeDoes) {
    struct TFailingQuestion final : IMessageResponder {
        std::vector<std::string> texts;
        std::vector<TMsgKind> kinds;
        TMessageAnswer Respond(const TMessageRequest& request) override {
            if (request.text.starts_with("Do you really want to remove page")) {
                throw std::out_of_range("vector::at");
            }
            texts.push_back(request.text);
            kinds.push_back(request.kind);
            return {ModalOk, false};
        }
    } failing;
    ASSERT_GE(PalettePages().pages.size(), 2U);
    std::vector<std::string> before;
    for (const TPalettePage& page : PalettePages().pages) {
        before.push_back(page.name);
    }
    bool steps = false;
    onModal = [&](QWidget& modal) {
        auto* dialog = qobject_cast<TPagesEditorDlg*>(&modal);
        if (dialog == nullptr || steps) {
            return;
        }
        QTreeWidget& pages = *dialog->PagesTree();
        const int shown = static_cast<int>(before.size()) + 1;
        // A page of its own to delete, so that the Delete button is offered.
        QLineEdit& name = *dialog->NewPageName();
        Focus(name);
        QTest::keyClicks(&name, "Extra");
        QTest::keyClick(&name, Qt::Key_Return);
        ASSERT_EQ(pages.topLevelItemCount(), shown);
        QPushButton* deletePage = dialog->Button("Delete selected page");
        ASSERT_TRUE(deletePage->isEnabled());
        TMessageResponderScope scope(failing);
        // The button's command catches at its own edge; the tree's Delete key leaves the same
        // command's failure to the program's edge.
        QTest::mouseClick(deletePage, Qt::LeftButton);
        Focus(pages);
        QTest::keyClick(&pages, Qt::Key_Delete);
        QApplication::processEvents();
        EXPECT_EQ(failing.texts, (std::vector<std::string>{"Internal error: vector::at",
                                                           "Internal error: vector::at"}));
        EXPECT_EQ(failing.kinds,
                  (std::vector<TMsgKind>{TMsgKind::InternalError, TMsgKind::InternalError}));
        EXPECT_EQ(pages.topLevelItemCount(), shown);
        EXPECT_TRUE(dialog->isVisible());
        steps = true;
    };
    host.MainPanel()->Action(TMenuItem::PaletteEditor)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(steps);
    std::vector<std::string> after;
    for (const TPalettePage& page : PalettePages().pages) {
        after.push_back(page.name);
    }
    EXPECT_EQ(after, before);
    EXPECT_FALSE(PalettePages().changed);
}

// While the box of one escaped exception is open, the same event again (delivered by the box's
// own loop) opens no box over it; once it is closed, the next one is shown.
TEST_F(ProgramEscapedException, ABoxIsNotOpenedOverAnotherOne) {
    auto* inspector = dynamic_cast<TObjInspWin*>(host.InspectorWin());
    ASSERT_NE(inspector, nullptr);
    QWidget& box = *inspector->Control();
    int raised = 0;
    new TRaisingKeyFilter(box, [&] {
        ++raised;
        throw std::runtime_error("Error " + std::to_string(raised));
    });
    int depth = 0;
    int deepest = 0;
    struct TNestingResponder final : IMessageResponder {
        std::function<void()> whileShown;
        std::vector<std::string> texts;
        TMessageAnswer Respond(const TMessageRequest& request) override {
            texts.push_back(request.text);
            whileShown();
            return {ModalOk, false};
        }
    } nesting;
    nesting.whileShown = [&] {
        deepest = std::max(deepest, ++depth);
        while (raised < 3) {
            QTest::keyClick(&box, EscapingKey);
        }
        --depth;
    };
    TMessageResponderScope scope(nesting);
    PressEscapingKey(box);
    EXPECT_EQ(raised, 3);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(nesting.texts, std::vector<std::string>{"Error 1"});
    PressEscapingKey(box);
    EXPECT_EQ(nesting.texts, (std::vector<std::string>{"Error 1", "Error 4"}));
}

// A window whose close fails before it decided stays open: closing it half done could drop what
// its close was to ask about.
TEST_F(ProgramEscapedException, AFailedCloseLeavesTheWindowOpen) {
    auto* inspector = dynamic_cast<TObjInspWin*>(host.InspectorWin());
    ASSERT_NE(inspector, nullptr);
    Focus(*inspector);
    ASSERT_TRUE(inspector->isVisible());
    struct TRaisingCloseFilter final : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Close) {
                throw std::runtime_error("Cannot write the window's settings");
            }
            return QObject::eventFilter(watched, event);
        }
    } raising;
    inspector->installEventFilter(&raising);
    EXPECT_FALSE(inspector->close());
    QApplication::processEvents();
    ExpectOneBox(TMsgKind::Error, "Cannot write the window's settings");
    EXPECT_TRUE(inspector->isVisible());
    inspector->removeEventFilter(&raising);
    EXPECT_TRUE(inspector->close());
}

} // namespace
} // namespace ds
