// The main menu's keys pressed as keys in the program's other windows, offscreen on the shipped
// sample: a key the window does not hold itself runs the main menu's command, with the focus
// left on the window's focused widget; a key the window holds runs the window's own command.
// F1 in a dialog shows what its Help button shows, or without one the page of its opener.

#include "shell/ui/program_host.h"

#include "codegen/i_check_list_dialog.h"
#include "cpuviews/ui/cpu_panel_win.h"
#include "cpuviews/ui/cpu_views_program.h"
#include "cpuviews/ui/memory_map_program.h"
#include "cpuviews/ui/memory_map_win.h"
#include "cpuviews/ui/prph_insp_win.h"
#include "cpuviews/ui/registers_control_widget.h"
#include "debugger/program_debugger.h"
#include "debugger/ui/breaks_win.h"
#include "debugger/ui/dump_win.h"
#include "debugger/ui/program_debugger_window.h"
#include "debugger/ui/registers_win.h"
#include "debugger/ui/watch_win.h"
#include "debugger/watches.h"
#include "editor/ui/editor_win.h"
#include "editor/ui/source_editor_window.h"
#include "foundation/path_utils.h"
#include "items/i_shell.h"
#include "items/i_source_editor.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/ui/inspector_box.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/i_debugger.h"
#include "project/i_project_windows.h"
#include "project/project_std.h"
#include "projectui/project_tree.h"
#include "projectui/ui/bean_selector_win.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel.h"
#include "projectui/ui/project_panel_program.h"
#include "projectui/ui/project_tree_widget.h"
#include "shell/start_panel.h"
#include "shell/ui/dialog_help_key.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/start_panel.h"
#include "shell/ui/tool_window_keys.h"

#include "support/ui/inspector_steps.h"
#include "support/ui/program_test_setup.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QKeySequence>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {
namespace {

// Records the pages the desktop would open instead of starting a browser.
class TMainKeysPages final : public QObject {
    Q_OBJECT

public:
    TMainKeysPages() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~TMainKeysPages() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    TMainKeysPages(const TMainKeysPages&) = delete;
    TMainKeysPages& operator=(const TMainKeysPages&) = delete;
    std::vector<std::string> files;

public slots:
    void Open(const QUrl& url) { files.push_back(url.toLocalFile().toStdString()); }
};

// A window of the table: the widget a click leaves focused, and the keys of the main menu its
// focused widget runs itself (a panel's node menu) rather than as actions of the window.
struct TKeysWindow {
    const char* name;
    std::function<QWidget*()> widget;
    std::vector<QKeySequence> claimed;
};

class ProgramMainMenuKeys : public ::testing::Test {
protected:
    // allWindows: the debugger and the CPU views made too.
    explicit ProgramMainMenuKeys(bool allWindows = true) {
        m_setUp.WriteFakeDebugger(m_setUp.folder.File("fake.script"));
        WriteFakeScript("");
        host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
        host.SetSourceEditorMaker(MakeProgramSourceEditor);
        if (allWindows) {
            host.SetDebuggerMaker(MakeProgramDebugger);
            host.SetCpuViewsMaker(MakeProgramCpuViews);
        }
        test::CreateProgramWindows(host);
        host.MainPanel()->FirstActivation();
        host.MainPanel()->show();
        QApplication::processEvents();
    }
    ~ProgramMainMenuKeys() override {
        (void)host.MainPanel()->Presenter().CloseQuery();
        test::ReleaseProgramWindows(host);
    }

    // The fake library's answers, with more lines after the standard ones.
    void WriteFakeScript(const std::string& more) {
        m_setUp.folder.Write("fake.script",
                             "status=2\nmodules=Events.c\n"
                             "registers=PC:16=7;CCR:8(V:1,R:2,H:1,I:1,N:1,Z:1,C:1!)=200;\n" +
                                 more);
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
        // A window none of whose widgets takes the focus gets the keys itself.
        QWidget* focus =
            QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window;
        if (QApplication::activeWindow() != window ||
            (focus != &widget && !widget.isAncestorOf(focus))) {
            ADD_FAILURE() << "The focus is not on " << widget.metaObject()->className();
            return nullptr;
        }
        return focus;
    }

    // The sample (with the fake debugger chosen, when asked) generated and its Events.c shown in
    // the editor.
    TEditorWin* EventsInEditor(bool fakeDebugger) {
        const std::string file = "Data/dadarev-studio/Projects/TimerUart/TimerUart.ks";
        EXPECT_TRUE(host.Services().Files().OpenProjectFile(
            fakeDebugger ? m_setUp.SampleCopyWithDebugger(file, "Fake debugger")
                         : m_setUp.SampleCopy(file)));
        QApplication::processEvents();
        TProjectStd* project = Project();
        if (project == nullptr) {
            return nullptr;
        }
        Shell().GenerateCode();
        QApplication::processEvents();
        const std::string events =
            NormalizedPath(JoinPath(project->Status().GenerationInfo.LastGenEventsDir, "Events.c"));
        TEditorWin* editor = SourceEditorWindow(host.SourceEditor());
        if (!FileExists(events) || editor == nullptr || !SourceEditor().OpenFileAtLine(events, 1)) {
            ADD_FAILURE() << "Events.c does not open: " << events;
            return nullptr;
        }
        return editor;
    }

    // The main menu's items with a key, but for Exit (which ends the run) and the Edit menu's
    // (which run the active window's own edit commands by design).
    [[nodiscard]] std::vector<QAction*> MainKeyActions() const {
        std::vector<QAction*> found;
        for (const TMenu menu : {TMenu::File, TMenu::View, TMenu::Code, TMenu::Tools, TMenu::Debug,
                                 TMenu::Options, TMenu::Window, TMenu::Help}) {
            for (QAction* action : host.MainPanel()->Menu(menu)->actions()) {
                if (!action->shortcut().isEmpty() && action->isVisible() &&
                    action != Action(TMenuItem::Exit)) {
                    found.push_back(action);
                }
            }
        }
        return found;
    }
    // Every menu opens, so its items take their states.
    void RefreshMenus() const {
        for (const TMenu menu : {TMenu::File, TMenu::View, TMenu::Code, TMenu::Tools, TMenu::Debug,
                                 TMenu::Options, TMenu::Window, TMenu::Help}) {
            emit host.MainPanel()->Menu(menu)->aboutToShow();
        }
    }
    // Each main menu key pressed on the window's focused widget: the window's own action runs
    // where it holds the key, nothing of the main menu where its widget claims the key, and the
    // main menu's command everywhere else.
    void PressMainKeys(const TKeysWindow& row) {
        SCOPED_TRACE(row.name);
        for (QAction* mainAction : MainKeyActions()) {
            const QKeySequence key = mainAction->shortcut();
            SCOPED_TRACE(key.toString().toStdString());
            QWidget* target = row.widget();
            ASSERT_NE(target, nullptr);
            // A window grey while the target runs leaves the keys to its window.
            if (!target->isEnabled()) {
                target = target->window();
            }
            QWidget* focused = Focus(*target);
            ASSERT_NE(focused, nullptr);
            RefreshMenus();
            QAction* own = TToolWindowKeys::OwnAction(*focused->window(), key);
            const bool claimed =
                std::find(row.claimed.begin(), row.claimed.end(), key) != row.claimed.end();
            const bool mainEnabled = mainAction->isEnabled();
            QSignalSpy mainRan(mainAction, &QAction::triggered);
            std::optional<QSignalSpy> ownRan;
            if (own != nullptr) {
                ownRan.emplace(own, &QAction::triggered);
            }
            const bool ownEnabled = own != nullptr && own->isEnabled();
            QTest::keyClick(focused, key[0].key(), key[0].keyboardModifiers());
            QApplication::processEvents();
            if (own != nullptr || claimed) {
                EXPECT_EQ(mainRan.count(), 0) << "the window holds the key";
                if (ownEnabled) {
                    EXPECT_GE(ownRan->count(), 1) << "the window's own command";
                }
                continue;
            }
            EXPECT_EQ(mainRan.count(), mainEnabled ? 1 : 0) << "the main menu's command";
        }
    }
    // The sample generated and taken as compiled, its run started on the fake library.
    void StartDebug() {
        Project()->SetBuildState(true);
        if (Debugger().GetDebugState() == DebugStateNone) {
            Action(TMenuItem::StartEndDebug)->trigger();
            QApplication::processEvents();
        }
        ASSERT_NE(Debugger().GetDebugState(), DebugStateNone);
        SetProgramWatchDialog(host.DebuggerFrontEnd(),
                              [](TWatchDialogPresenter&) { return false; });
    }

    // Sees each modal window before the set-up closes it.
    std::function<void(QWidget&)> onModal;
    test::TProgramTestSetUp m_setUp{[this](QWidget& modal) {
        if (onModal) {
            onModal(modal);
        }
    }};
    TMainKeysPages pages;
    TProgramHost host{{}, m_setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

// The program with the editor and the inspector, whose make alone changes the build state.
class ProgramMakeKey : public ProgramMainMenuKeys {
protected:
    ProgramMakeKey() : ProgramMainMenuKeys(false) {}
};

TEST_F(ProgramMakeKey, F9MakesFromTheEditorsTextAndTheInspector) {
    TEditorWin* editor = EventsInEditor(false);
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

TEST_F(ProgramMainMenuKeys, TheMainMenusKeysActFromTheToolWindows) {
    TEditorWin* editor = EventsInEditor(true);
    ASSERT_NE(editor, nullptr);
    TBean* timer = test::BeanOfName(*Project(), "PTmr1");
    ASSERT_NE(timer, nullptr);
    auto* inspector = dynamic_cast<TObjInspWin*>(host.InspectorWin());
    ASSERT_NE(inspector, nullptr);
    inspector->Presenter().Inspect(timer);
    TProjectPanel* panel = host.MainPanel()->findChild<TProjectPanel*>();
    ASSERT_NE(panel, nullptr);
    auto* errors = dynamic_cast<TErrorWin*>(host.ErrorWindow());
    ASSERT_NE(errors, nullptr);
    auto* selector = dynamic_cast<TBeanSelectorWin*>(&BeanSelector());
    ASSERT_NE(selector, nullptr);
    selector->Presenter().RebuildTree();
    const QKeySequence f1(Qt::Key_F1);
    const std::vector<TKeysWindow> rows = {
        {"editor", [&] { return static_cast<QWidget*>(editor->Control()); }, {}},
        {"inspector", [&] { return inspector->Control(); }, {}},
        {"project panel",
         [&]() -> QWidget* {
             (void)panel->TreeWidget()->Tree().SelectNode(*timer);
             return panel->TreeWidget();
         },
         // The bean's menu: help, Bean Enabled, its template and its events' code.
         {f1, QKeySequence(Qt::CTRL | Qt::Key_E), QKeySequence(Qt::CTRL | Qt::Key_T),
          QKeySequence(Qt::Key_F4)}},
        {"Errors window", [&] { return static_cast<QWidget*>(errors->Tree()); }, {}},
        {"Bean Selector",
         [&]() -> QWidget* {
             // The tree is built anew as the project changes.
             TSelectorNode* timers = selector->Presenter().FindByPath("Timers-PeriodicTimer");
             if (timers == nullptr) {
                 return nullptr;
             }
             selector->SelectNode(timers);
             return selector->Tree();
         },
         // The bean's help and the window's Update.
         {f1, QKeySequence(Qt::CTRL | Qt::Key_R)}},
        {"Target CPU", [&]() -> QWidget* { return CpuPanelWindow(host.CpuViews()); }, {}},
        {"Memory Map",
         [&]() -> QWidget* {
             TMemoryMapProgram* map = MemoryMapProgram(host.CpuViews());
             if (map == nullptr) {
                 return nullptr;
             }
             map->ShowWindow();
             return map->Window();
         },
         {}},
        {"Resource Meter", [&] { return host.CpuViews().resourceMeter; }, {}},
    };
    for (const TKeysWindow& row : rows) {
        PressMainKeys(row);
    }
    EXPECT_FALSE(pages.files.empty()) << "F1 showed a page";
}

TEST_F(ProgramMainMenuKeys, TheMainMenusKeysActFromTheDebugWindows) {
    ASSERT_NE(EventsInEditor(true), nullptr);
    StartDebug();
    const std::vector<TKeysWindow> rows = {
        {"CPU Registers",
         [&]() -> QWidget* {
             StartDebug();
             host.MainPanel()->Action(TMenuItem::ViewRegisters)->trigger();
             TRegistersWin* registers = ProgramRegistersWindow(host.DebuggerFrontEnd());
             return registers != nullptr ? &registers->ControlWidget() : nullptr;
         },
         {}},
        {"Memory Dump",
         [&]() -> QWidget* {
             StartDebug();
             ProgramDebugger(host.DebuggerFrontEnd())->ShowDumpWindow();
             TDumpWin* dump = ProgramDumpWindow(host.DebuggerFrontEnd());
             if (dump == nullptr) {
                 return nullptr;
             }
             dump->askAddress = [](std::uint32_t, std::uint32_t) {
                 return std::optional<std::uint32_t>();
             };
             return dump->Grid();
         },
         {}},
        {"Watch List",
         [&]() -> QWidget* {
             StartDebug();
             host.MainPanel()->Action(TMenuItem::ViewWatches)->trigger();
             TWatchWin* watches = ProgramWatchWindow(host.DebuggerFrontEnd());
             return watches != nullptr ? watches->List() : nullptr;
         },
         {}},
        {"Breakpoints",
         [&]() -> QWidget* {
             StartDebug();
             host.MainPanel()->Action(TMenuItem::ViewBreakpoints)->trigger();
             TBreaksWin* breaks = ProgramBreaksWindow(host.DebuggerFrontEnd());
             return breaks != nullptr ? breaks->BreakList() : nullptr;
         },
         {}},
    };
    for (const TKeysWindow& row : rows) {
        PressMainKeys(row);
    }
}

// The Debug menu last seen in another state than the debugger's: a run started from the menu is
// stopped by Ctrl+F10 in CPU Registers, and a run stopped there goes on by Ctrl+F9, though the
// menu never opened in between.
TEST_F(ProgramMainMenuKeys, TheRunKeysInTheRegistersMeetTheDebuggersStateOfTheMoment) {
    // A started target runs until it is stopped.
    WriteFakeScript("runStatus=4\n");
    ASSERT_NE(EventsInEditor(true), nullptr);
    StartDebug();
    ASSERT_TRUE(Debugger().IsTargetNotRunning());
    emit host.MainPanel()->Menu(TMenu::Debug)->aboutToShow();
    Action(TMenuItem::ViewRegisters)->trigger();
    TRegistersWin* registers = ProgramRegistersWindow(host.DebuggerFrontEnd());
    ASSERT_NE(registers, nullptr);
    emit host.MainPanel()->Menu(TMenu::Debug)->aboutToShow();
    Action(TMenuItem::Run)->trigger();
    QApplication::processEvents();
    ASSERT_EQ(Debugger().GetDebugState(), DebugStateRunning);
    // While the target runs the registers are grey: the keys go to their window.
    QWidget* focused = Focus(*registers);
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_F10, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(Debugger().GetDebugState(), DebugStateStopped) << "Ctrl+F10 stopped the run";
    // A register clicked in the stopped target.
    focused = Focus(registers->ControlWidget());
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_F9, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(Debugger().GetDebugState(), DebugStateRunning) << "Ctrl+F9 ran on";
}

// The debugger's states of the key table.
struct TKeysDebugState {
    const char* name;
    int state;
};

// Whether a Debug menu item is enabled in a state, outside the editor, with the debugger chosen;
// nothing for an item of another menu, whose state the debugger's does not decide.
std::optional<bool> DebugKeyEnabled(TMenuItem item, int state) {
    const bool initialized = state != DebugStateNone;
    const bool running = state == DebugStateRunning;
    switch (item) {
    case TMenuItem::Run:
    case TMenuItem::StepInto:
    case TMenuItem::StepOver:
    case TMenuItem::StepIntoAsm:
    case TMenuItem::StepOverAsm:
    case TMenuItem::EvaluateModify:
        return initialized && !running;
    case TMenuItem::Stop:
        return running;
    case TMenuItem::Reset:
    case TMenuItem::AddWatch:
        return initialized;
    case TMenuItem::StartEndDebug:
        return true;
    case TMenuItem::GoToCursor:
    case TMenuItem::ToggleBreak:
        // Only the editor, at a line of code, runs them.
        return false;
    default:
        return std::nullopt;
    }
}

// The debugger's state after its key ran, for the keys whose command sets one.
std::optional<int> DebugStateAfterKey(TMenuItem item, int before) {
    switch (item) {
    case TMenuItem::Run:
        return DebugStateRunning;
    case TMenuItem::Stop:
        return DebugStateStopped;
    case TMenuItem::StartEndDebug:
        return before == DebugStateNone ? DebugStateLoaded : DebugStateNone;
    default:
        return std::nullopt;
    }
}

// A window of the state table: how it is focused, the keys its widgets claim, and whether it is
// there only in a session.
struct TStateKeysWindow {
    const char* name;
    std::function<QWidget*()> widget;
    std::vector<QKeySequence> claimed;
    bool needsSession = false;
};

class ProgramMainMenuKeysByState : public ProgramMainMenuKeys,
                                   public ::testing::WithParamInterface<TKeysDebugState> {
protected:
    // The debugger brought to the state through its own calls, never through the menu, so the
    // menu's items keep the states they had.
    void BringDebuggerTo(int wanted) {
        IDebugger& debugger = Debugger();
        const auto now = [&] { return debugger.GetDebugState(); };
        // A step over a call the last key started ends where it got to.
        if (now() == DebugStateTracing) {
            debugger.DebugStop();
        }
        if (now() != DebugStateNone && (wanted == DebugStateNone || wanted == DebugStateLoaded)) {
            (void)debugger.DoneDebug();
        }
        if (wanted != DebugStateNone && now() == DebugStateNone) {
            // A key that changed the project (the panel's Bean Enabled) leaves it to be
            // generated and made again.
            if (Project()->GetNeedsGeneration() || Project()->LastGenerationFailed()) {
                Shell().GenerateCode();
            }
            Project()->SetBuildState(true);
            (void)debugger.StartDebug();
        }
        if (wanted == DebugStateStopped && now() == DebugStateLoaded) {
            debugger.DebugRun();
        }
        if (wanted == DebugStateRunning && now() != DebugStateRunning) {
            debugger.DebugRun();
        }
        if (wanted == DebugStateStopped && now() == DebugStateRunning) {
            debugger.DebugStop();
        }
        QApplication::processEvents();
        ASSERT_EQ(now(), wanted);
    }
    // A state in which the item's enabled state differs from the one in the state given.
    static int OtherState(TMenuItem item, int state) {
        for (const int other :
             {DebugStateNone, DebugStateLoaded, DebugStateRunning, DebugStateStopped}) {
            if (DebugKeyEnabled(item, other) != DebugKeyEnabled(item, state)) {
                return other;
            }
        }
        return state == DebugStateRunning ? DebugStateStopped : DebugStateRunning;
    }
    [[nodiscard]] std::optional<TMenuItem> ItemOf(const QAction* action) const {
        for (int item = 0; item <= static_cast<int>(TMenuItem::CheckButton); ++item) {
            if (Action(static_cast<TMenuItem>(item)) == action) {
                return static_cast<TMenuItem>(item);
            }
        }
        return std::nullopt;
    }
    // Each key of the main menu pressed in the window in the state, the menus last opened in a
    // state where the key's item showed otherwise: the key runs its command when the state
    // enables it, and does nothing when the menu, opened now, shows it grey.
    void PressKeysInState(const TStateKeysWindow& row, const std::vector<QAction*>& keys,
                          int state) {
        SCOPED_TRACE(row.name);
        for (QAction* mainAction : keys) {
            const QKeySequence key = mainAction->shortcut();
            SCOPED_TRACE(key.toString().toStdString());
            const std::optional<TMenuItem> item = ItemOf(mainAction);
            ASSERT_TRUE(item.has_value());
            const bool editorOwn =
                std::string_view(row.name) == "editor" &&
                (*item == TMenuItem::GoToCursor || *item == TMenuItem::ToggleBreak);
            const std::optional<bool> enabled =
                editorOwn ? std::nullopt : DebugKeyEnabled(*item, state);
            if (enabled) {
                BringDebuggerTo(OtherState(*item, state));
                RefreshMenus();
            }
            BringDebuggerTo(state);
            Project()->SetBuildState(true);
            QWidget* target = row.widget();
            ASSERT_NE(target, nullptr);
            QWidget* focused = Focus(*target);
            ASSERT_NE(focused, nullptr);
            QAction* own = TToolWindowKeys::OwnAction(*focused->window(), key);
            const bool claimed =
                std::find(row.claimed.begin(), row.claimed.end(), key) != row.claimed.end();
            QSignalSpy mainRan(mainAction, &QAction::triggered);
            QTest::keyClick(focused, key[0].key(), key[0].keyboardModifiers());
            QApplication::processEvents();
            if (own != nullptr || claimed) {
                EXPECT_EQ(mainRan.count(), 0) << "the window holds the key";
                continue;
            }
            if (enabled) {
                EXPECT_EQ(mainRan.count(), *enabled ? 1 : 0) << "the command in this state";
            }
            if (mainRan.count() == 1) {
                if (const std::optional<int> after = DebugStateAfterKey(*item, state)) {
                    EXPECT_EQ(Debugger().GetDebugState(), *after) << "the command acted";
                }
                continue;
            }
            EXPECT_EQ(mainRan.count(), 0);
            // Nothing ran, so the state is the key's: the menu shows the item grey in it.
            BringDebuggerTo(state);
            for (QObject* owner : mainAction->associatedObjects()) {
                if (auto* menu = qobject_cast<QMenu*>(owner)) {
                    emit menu->aboutToShow();
                }
            }
            EXPECT_FALSE(mainAction->isEnabled()) << "the key did nothing, the menu shows it";
        }
    }
    // The main menu's keys but for those that end the program (Exit) or run outside programs
    // (the Tools menu's: the compiler, the make and the configured tools).
    [[nodiscard]] std::vector<QAction*> StateKeyActions() const {
        std::vector<QAction*> keys;
        const QList<QAction*> tools = host.MainPanel()->Menu(TMenu::Tools)->actions();
        for (QAction* action : MainKeyActions()) {
            if (!tools.contains(action)) {
                keys.push_back(action);
            }
        }
        keys.push_back(Action(TMenuItem::EditEventCode));
        return keys;
    }
};

TEST_P(ProgramMainMenuKeysByState, TheMainMenusKeysFollowTheDebuggersState) {
    WriteFakeScript("runStatus=4\n");
    // A question the key asks is answered No: the state stays the one of the table.
    onModal = [](QWidget& modal) {
        for (QAbstractButton* button : modal.findChildren<QAbstractButton*>()) {
            if (button->text().remove(QLatin1Char('&')) == QLatin1String("No")) {
                button->click();
                return;
            }
        }
    };
    TEditorWin* editor = EventsInEditor(true);
    ASSERT_NE(editor, nullptr);
    Project()->SetBuildState(true);
    SetProgramWatchDialog(host.DebuggerFrontEnd(), [](TWatchDialogPresenter&) { return false; });
    TBean* timer = test::BeanOfName(*Project(), "PTmr1");
    ASSERT_NE(timer, nullptr);
    auto* inspector = dynamic_cast<TObjInspWin*>(host.InspectorWin());
    ASSERT_NE(inspector, nullptr);
    inspector->Presenter().Inspect(timer);
    TProjectPanel* panel = host.MainPanel()->findChild<TProjectPanel*>();
    ASSERT_NE(panel, nullptr);
    auto* errors = dynamic_cast<TErrorWin*>(host.ErrorWindow());
    ASSERT_NE(errors, nullptr);
    auto* selector = dynamic_cast<TBeanSelectorWin*>(&BeanSelector());
    ASSERT_NE(selector, nullptr);
    const QKeySequence f1(Qt::Key_F1);
    const auto session = [] { return Debugger().IsDebuggerInitialized(); };
    const std::vector<TStateKeysWindow> rows = {
        {"editor", [&] { return static_cast<QWidget*>(editor->Control()); }, {}},
        {"inspector", [&] { return inspector->Control(); }, {}},
        {"project panel",
         [&]() -> QWidget* {
             (void)panel->TreeWidget()->Tree().SelectNode(*timer);
             return panel->TreeWidget();
         },
         // The bean's menu: help, Bean Enabled, its template and its events' code.
         {f1, QKeySequence(Qt::CTRL | Qt::Key_E), QKeySequence(Qt::CTRL | Qt::Key_T),
          QKeySequence(Qt::Key_F4)}},
        {"Errors window", [&] { return static_cast<QWidget*>(errors->Tree()); }, {}},
        {"Bean Selector",
         [&]() -> QWidget* {
             selector->Presenter().RebuildTree();
             TSelectorNode* timers = selector->Presenter().FindByPath("Timers-PeriodicTimer");
             if (timers == nullptr) {
                 return nullptr;
             }
             selector->SelectNode(timers);
             return selector->Tree();
         },
         {f1, QKeySequence(Qt::CTRL | Qt::Key_R)}},
        {"Target CPU", [&]() -> QWidget* { return CpuPanelWindow(host.CpuViews()); }, {}},
        {"Memory Map",
         [&]() -> QWidget* {
             TMemoryMapProgram* map = MemoryMapProgram(host.CpuViews());
             if (map == nullptr) {
                 return nullptr;
             }
             map->ShowWindow();
             return map->Window();
         },
         {}},
        {"Resource Meter", [&] { return host.CpuViews().resourceMeter; }, {}},
        {"peripheral inspector",
         [&]() -> QWidget* {
             QWidget* inspectorOfPeripherals = PrphInspectorWindow(host.CpuViews());
             if (inspectorOfPeripherals != nullptr) {
                 inspectorOfPeripherals->show();
             }
             return inspectorOfPeripherals;
         },
         {}},
        {"Breakpoints",
         [&]() -> QWidget* {
             Debugger().ShowBreaksWindow();
             TBreaksWin* breaks = ProgramBreaksWindow(host.DebuggerFrontEnd());
             return breaks != nullptr ? breaks->BreakList() : nullptr;
         },
         {}},
        {"CPU Registers",
         [&]() -> QWidget* {
             Debugger().ShowRegistersWindow();
             TRegistersWin* registers = ProgramRegistersWindow(host.DebuggerFrontEnd());
             if (registers == nullptr || !session()) {
                 return nullptr;
             }
             // While the target runs the registers are grey: the keys go to their window.
             if (Debugger().IsTargetRunning()) {
                 return registers;
             }
             return &registers->ControlWidget();
         },
         {},
         true},
        {"Memory Dump",
         [&]() -> QWidget* {
             Debugger().ShowDumpWindow();
             TDumpWin* dump = ProgramDumpWindow(host.DebuggerFrontEnd());
             if (dump == nullptr || !session()) {
                 return nullptr;
             }
             dump->askAddress = [](std::uint32_t, std::uint32_t) {
                 return std::optional<std::uint32_t>();
             };
             return dump->Grid();
         },
         {},
         true},
        {"Watch List",
         [&]() -> QWidget* {
             Debugger().ShowWatchWindow();
             TWatchWin* watches = ProgramWatchWindow(host.DebuggerFrontEnd());
             return watches != nullptr && session() ? watches->List() : nullptr;
         },
         {},
         true},
    };
    const std::vector<QAction*> keys = StateKeyActions();
    const int state = GetParam().state;
    for (const TStateKeysWindow& row : rows) {
        // The debug windows that show a session's target are not there without one.
        if (row.needsSession && state == DebugStateNone) {
            continue;
        }
        PressKeysInState(row, keys, state);
    }
}

INSTANTIATE_TEST_SUITE_P(, ProgramMainMenuKeysByState,
                         ::testing::Values(TKeysDebugState{"no_session", DebugStateNone},
                                           TKeysDebugState{"loaded", DebugStateLoaded},
                                           TKeysDebugState{"running", DebugStateRunning},
                                           TKeysDebugState{"stopped", DebugStateStopped}),
                         [](const ::testing::TestParamInfo<TKeysDebugState>& paramInfo) {
                             return std::string(paramInfo.param.name);
                         });

// A dialog of the F1 table: how it opens, and where F1 shows its page without a Help button.
struct THelpKeyDialog {
    const char* name;
    std::function<void()> open;
    // The opener's page as its own F1 shows it; empty where the dialog has a Help button.
    std::function<std::string()> openerPage;
};

TEST_F(ProgramMainMenuKeys, F1InADialogAnswersAsItsHelpButtonOrItsOpener) {
    ASSERT_NE(EventsInEditor(true), nullptr);
    TBean* timer = test::BeanOfName(*Project(), "PTmr1");
    ASSERT_NE(timer, nullptr);
    TInspItem* period = timer->PropertyList()->FindBySymbol("Period");
    ASSERT_NE(period, nullptr);
    TProjectPanel* panel = host.MainPanel()->findChild<TProjectPanel*>();
    ASSERT_NE(panel, nullptr);
    const auto lastPage = [this] {
        return pages.files.empty() ? std::string() : pages.files.back();
    };
    // The main window's own F1: its help index.
    const auto mainPage = [&] {
        pages.files.clear();
        Action(TMenuItem::HelpIndex)->trigger();
        return lastPage();
    };
    const auto topicPage = [&](const char* topic) {
        return [&, topic] {
            pages.files.clear();
            host.MainPanel()->ShowHelpTopic(topic);
            return lastPage();
        };
    };
    const auto fromMain = [&](TMenuItem item) {
        return [&, item] {
            QWidget* main = host.MainPanel();
            main->activateWindow();
            QApplication::processEvents();
            Action(item)->trigger();
        };
    };
    const std::vector<THelpKeyDialog> rows = {
        {"Environment and Project Options", fromMain(TMenuItem::EnvironmentOptions), {}},
        {"Application Options", fromMain(TMenuItem::ApplicationOptions), {}},
        {"Tools Setup", fromMain(TMenuItem::ToolsSetup), {}},
        {"Help Menu Setup", fromMain(TMenuItem::HelpMenuSetup), {}},
        {"Beans Palette Editor", fromMain(TMenuItem::PaletteEditor), {}},
        {"Timing", [&] { test::PressItemButton(host, *timer, *period); }, {}},
        {"CPU Query", fromMain(TMenuItem::CpuParametersOverview), {}},
        // Opened from the project panel's bean: the bean's page, as F1 shows it there.
        {"Bean Template",
         [&] {
             ASSERT_TRUE(panel->TreeWidget()->Tree().SelectNode(*timer));
             QWidget* tree = Focus(*panel->TreeWidget());
             ASSERT_NE(tree, nullptr);
             QTest::keyClick(tree, Qt::Key_T, Qt::ControlModifier);
         },
         [&] {
             QWidget* tree = Focus(*panel->TreeWidget());
             if (tree == nullptr) {
                 return std::string();
             }
             pages.files.clear();
             QTest::keyClick(tree, Qt::Key_F1);
             return lastPage();
         }},
        // No page of their own: the nearest the book has.
        {"New Project", fromMain(TMenuItem::NewProject), topicPage("Quickstart")},
        {"Window List", fromMain(TMenuItem::WindowList), topicPage("UserInterface")},
        {"Modified Files",
         [&] {
             host.MainPanel()->activateWindow();
             QApplication::processEvents();
             TCheckListRequest request;
             request.caption = "Modified Files";
             request.items = {"Events.c"};
             std::vector<std::string> checked = request.items;
             (void)CheckListDialog().RunCheckListDialog(request, checked);
         },
         mainPage},
        {"Watch Properties",
         [&] {
             Project()->SetBuildState(true);
             Action(TMenuItem::StartEndDebug)->trigger();
             QApplication::processEvents();
             ASSERT_NE(Debugger().GetDebugState(), DebugStateNone);
             Action(TMenuItem::AddWatch)->trigger();
         },
         [&] {
             TWatchWin* watches = ProgramWatchWindow(host.DebuggerFrontEnd());
             QWidget* list = watches != nullptr ? Focus(*watches->List()) : nullptr;
             if (list == nullptr) {
                 return std::string();
             }
             pages.files.clear();
             QTest::keyClick(list, Qt::Key_F1);
             return lastPage();
         }},
    };
    for (const THelpKeyDialog& row : rows) {
        SCOPED_TRACE(row.name);
        std::string expected;
        std::string pressed;
        bool seen = false;
        // The dialog's F1, then its Help button; a window that F1 itself opens is left alone.
        onModal = [&](QWidget& modal) {
            if (seen) {
                return;
            }
            seen = true;
            // Active, as the user meets it.
            modal.activateWindow();
            QApplication::processEvents();
            EXPECT_EQ(QApplication::activeWindow(), &modal);
            QWidget* focus = QApplication::focusWidget();
            if (focus == nullptr || focus->window() != &modal) {
                focus = &modal;
            }
            pages.files.clear();
            QTest::keyClick(focus, Qt::Key_F1);
            QApplication::processEvents();
            pressed = lastPage();
            QAbstractButton* button = TDialogHelpKey::HelpButton(modal);
            EXPECT_EQ(button != nullptr, !row.openerPage) << modal.metaObject()->className();
            if (button != nullptr) {
                pages.files.clear();
                button->click();
                QApplication::processEvents();
                expected = lastPage();
            }
        };
        row.open();
        QApplication::processEvents();
        onModal = nullptr;
        EXPECT_TRUE(seen) << "the dialog opened";
        if (row.openerPage) {
            // Asked after the dialog, so the opener's page does not come from the dialog's.
            expected = row.openerPage();
        }
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(pressed, expected);
    }
}

// The menu commands of the F1 table: a command's caption path and its action.
struct THelpKeyCommand {
    std::string path;
    QPointer<QAction> action;
};

// The commands of a menu and its submenus, each built as its opening builds it.
void CollectMenuCommands(QMenu& menu, const std::string& path,
                         std::vector<THelpKeyCommand>& commands) {
    emit menu.aboutToShow();
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || !action->isVisible()) {
            continue;
        }
        const std::string caption =
            path + " > " + action->text().remove(QLatin1Char('&')).toStdString();
        if (action->menu() != nullptr) {
            CollectMenuCommands(*action->menu(), caption, commands);
            continue;
        }
        commands.push_back({caption, action});
    }
}

// Every dialog and window the main menu and the pop-up menus of the project panel and the
// inspector open answers F1 with a help page, its own or its opener's. Left out: Exit, which ends
// the program, and the commands that start outside programs (the Tools menu's compiler, make and
// tools; the Help menu's web pages).
TEST_F(ProgramMainMenuKeys, F1AnswersInEveryDialogAndWindowTheMenusOpen) {
    WriteFakeScript("runStatus=4\n");
    TEditorWin* editor = EventsInEditor(true);
    ASSERT_NE(editor, nullptr);
    Project()->SetBuildState(true);
    SetProgramWatchDialog(host.DebuggerFrontEnd(), [](TWatchDialogPresenter&) { return false; });
    TBean* timer = test::BeanOfName(*Project(), "PTmr1");
    ASSERT_NE(timer, nullptr);
    auto* inspector = dynamic_cast<TObjInspWin*>(host.InspectorWin());
    ASSERT_NE(inspector, nullptr);
    TProjectPanel* panel = host.MainPanel()->findChild<TProjectPanel*>();
    ASSERT_NE(panel, nullptr);

    std::vector<std::string> answered;
    std::vector<std::string> unanswered;
    std::vector<QPointer<QWidget>> asked;
    std::string command;
    bool pressing = false;
    const auto askF1 = [&](QWidget& window) {
        if (pressing || std::find(asked.begin(), asked.end(), &window) != asked.end()) {
            return;
        }
        asked.emplace_back(&window);
        pressing = true;
        window.activateWindow();
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr || focus->window() != &window) {
            focus = &window;
        }
        pages.files.clear();
        QTest::keyClick(focus, Qt::Key_F1);
        QApplication::processEvents();
        const std::string name = std::string(window.metaObject()->className()) + " \"" +
                                 window.windowTitle().toStdString() + "\" (" + command + ")";
        (pages.files.empty() ? unanswered : answered).push_back(name);
        pressing = false;
    };
    // The watch of modal windows outlives a failed assertion's return.
    struct TModalHookReset {
        std::function<void(QWidget&)>& hook;
        ~TModalHookReset() { hook = nullptr; }
    } resetHook{onModal};
    onModal = [&](QWidget& modal) {
        askF1(modal);
        // A question is answered No, so no command deletes or ends anything.
        for (QAbstractButton* button : modal.findChildren<QAbstractButton*>()) {
            if (button->text().remove(QLatin1Char('&')) == QLatin1String("No")) {
                button->click();
                return;
            }
        }
    };
    const auto shownWindows = [] {
        std::vector<QWidget*> shown;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = window->windowType();
            if (window->isVisible() &&
                (type == Qt::Window || type == Qt::Tool || type == Qt::Dialog)) {
                shown.push_back(window);
            }
        }
        return shown;
    };
    // The windows of the start, then those each command opens.
    command = "start";
    for (QWidget* window : shownWindows()) {
        askF1(*window);
    }
    const auto run = [&](const THelpKeyCommand& item) {
        if (item.action == nullptr || !item.action->isEnabled()) {
            return;
        }
        command = item.path;
        SCOPED_TRACE(command);
        if (item.action == Action(TMenuItem::GenerateCode)) {
            // A period typed in the inspector changes generated modules: with the review on
            // since the last generation, the next asks in "Modified Files".
            Project()->Status().ReviewCodeGenChanges = true;
            Shell().GenerateCode();
            TBean* bean = test::BeanOfName(*Project(), "PTmr1");
            ASSERT_NE(bean, nullptr);
            TInspItem* period = bean->PropertyList()->FindBySymbol("Period");
            ASSERT_NE(period, nullptr);
            inspector->show();
            inspector->Presenter().SetInspectMode(TInspectMode::Bean);
            inspector->Presenter().Inspect(bean);
            auto* box = dynamic_cast<TInspectorBox*>(inspector->Control());
            ASSERT_NE(box, nullptr);
            box->Model().SelectItem(period);
            ASSERT_TRUE(box->Model().OpenEditor(true));
            QApplication::processEvents();
            QTest::keyClicks(box->Editor(), QStringLiteral("3 ms"));
            QTest::keyClick(box->Editor(), Qt::Key_Return);
            QApplication::processEvents();
            ASSERT_TRUE(Project()->GetNeedsGeneration());
            emit host.MainPanel()->Menu(TMenu::Code)->aboutToShow();
        }
        item.action->trigger();
        // Frozen code would keep Save Project As grey: unfreezing asks nothing.
        if (item.action == Action(TMenuItem::FreezeCode) && Project()->Status().Frozen) {
            item.action->trigger();
        }
        QApplication::processEvents();
        for (QWidget* window : shownWindows()) {
            askF1(*window);
        }
        // A command that closed the project or emptied it leaves the next ones the sample again.
        if (Project() == nullptr || test::BeanOfName(*Project(), "PTmr1") == nullptr) {
            ASSERT_NE(EventsInEditor(true), nullptr);
            Project()->SetBuildState(true);
        }
    };
    const auto leftOut = [&](const QAction* action) {
        const QList<QAction*> tools = host.MainPanel()->Menu(TMenu::Tools)->actions();
        // The run and step commands move the target and open nothing; left out, the target
        // stays halted for Evaluate/Modify.
        for (const TMenuItem moves :
             {TMenuItem::Run, TMenuItem::Stop, TMenuItem::Reset, TMenuItem::StepInto,
              TMenuItem::StepOver, TMenuItem::StepIntoAsm, TMenuItem::StepOverAsm,
              TMenuItem::GoToCursor}) {
            if (action == Action(moves)) {
                return true;
            }
        }
        return action == Action(TMenuItem::Exit) || tools.contains(action) ||
               action == Action(TMenuItem::HomePage) || action == Action(TMenuItem::WebUpdate) ||
               action == Action(TMenuItem::OnlineSupport) ||
               action == Action(TMenuItem::StartEndDebug);
    };
    std::vector<THelpKeyCommand> commands;
    // The Debug menu's in a session, first, while the project is as generated and made.
    emit host.MainPanel()->Menu(TMenu::Debug)->aboutToShow();
    StartDebug();
    commands.clear();
    CollectMenuCommands(*host.MainPanel()->Menu(TMenu::Debug), "Debug", commands);
    for (const THelpKeyCommand& item : commands) {
        if (!leftOut(item.action)) {
            emit host.MainPanel()->Menu(TMenu::Debug)->aboutToShow();
            run(item);
        }
    }
    (void)Debugger().DoneDebug();
    // The Code menu first: the overviews of the View menu may leave the project another CPU.
    for (const TMenu menu : {TMenu::Code, TMenu::File, TMenu::Edit, TMenu::View, TMenu::Options,
                             TMenu::Window, TMenu::Help}) {
        QMenu* popup = host.MainPanel()->Menu(menu);
        CollectMenuCommands(*popup, popup->title().remove(QLatin1Char('&')).toStdString(),
                            commands);
    }
    for (const THelpKeyCommand& item : commands) {
        if (!leftOut(item.action)) {
            run(item);
        }
    }
    static constexpr const char* TakeAway[] = {"> Cut", "> Delete", "> Close", "> Remove"};
    // The project panel's menus on the project, the CPU and a bean.
    for (const auto& [kind, node] :
         {std::pair{TPanelMenu::Prj, "project"}, std::pair{TPanelMenu::Cpu, "CPU"},
          std::pair{TPanelMenu::Bean, "bean"}}) {
        for (int index = 0;; ++index) {
            // The node's menu as a right click on it in the focused tree opens it.
            const TPrjNode* target = kind == TPanelMenu::Cpu
                                         ? static_cast<const TPrjNode*>(Project()->TargetCpuBean())
                                         : test::BeanOfName(*Project(), "PTmr1");
            ASSERT_NE(target, nullptr);
            ASSERT_NE(Focus(*panel->TreeWidget()), nullptr);
            if (kind != TPanelMenu::Prj) {
                ASSERT_TRUE(panel->TreeWidget()->Tree().SelectNode(*target));
            }
            panel->PopupMenu(kind, panel->mapToGlobal(QPoint(10, 10)));
            QMenu* menu = nullptr;
            for (QMenu* shown : panel->findChildren<QMenu*>()) {
                if (shown->isVisible()) {
                    menu = shown;
                }
            }
            ASSERT_NE(menu, nullptr);
            commands.clear();
            CollectMenuCommands(*menu, std::string("project panel's ") + node + " menu", commands);
            menu->hide();
            if (index >= static_cast<int>(commands.size())) {
                break;
            }
            // The commands that take the project or the bean away open no window of their own.
            const std::string& path = commands[std::size_t(index)].path;
            if (std::none_of(std::begin(TakeAway), std::end(TakeAway), [&](const char* word) {
                    return path.find(word) != std::string::npos;
                })) {
                run(commands[std::size_t(index)]);
            }
        }
    }
    // The inspector's menus on the bean.
    inspector->Presenter().Inspect(test::BeanOfName(*Project(), "PTmr1"));
    commands.clear();
    CollectMenuCommands(*inspector->BeanMenu(), "inspector's bean menu", commands);
    for (const THelpKeyCommand& item : commands) {
        run(item);
    }
    onModal = nullptr;
    std::string names;
    for (const std::string& name : unanswered) {
        names += "\n  " + name;
    }
    EXPECT_TRUE(unanswered.empty()) << "F1 showed no page in:" << names;
    // The dialogs the user met without an answer are among those reached.
    std::string reached;
    for (const std::string& name : answered) {
        reached += "\n  " + name;
    }
    for (const char* title :
         {"\"Modified Files\"", "\"Save Project As\"", "TNewProjectDlg", "TWindowListDlg"}) {
        const auto has = [&](const std::string& name) {
            return name.find(title) != std::string::npos;
        };
        EXPECT_TRUE(std::any_of(answered.begin(), answered.end(), has) ||
                    std::any_of(unanswered.begin(), unanswered.end(), has))
            << title << " was not reached; reached:" << reached;
    }
}

// A dialog whose F1 is its own, pressed on the dialog itself: the start panel's chooser shows
// its own topic, not the page of the window below it.
TEST_F(ProgramMainMenuKeys, TheStartPanelsF1StaysItsOwn) {
    TStartPanel panel(nullptr, host.MainPanel());
    std::vector<std::string> topics;
    panel.Presenter().showHelpTopic = [&](std::string_view topic) { topics.emplace_back(topic); };
    onModal = [&](QWidget& modal) {
        modal.activateWindow();
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), &modal);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr && focus->window() == &modal ? focus : &modal, Qt::Key_F1);
        QApplication::processEvents();
    };
    pages.files.clear();
    TStartChoice choice = TStartChoice::None;
    (void)panel.Presenter().RunStartPanel(false, choice);
    onModal = nullptr;
    EXPECT_EQ(topics, std::vector<std::string>{"StartPanel"});
    EXPECT_TRUE(pages.files.empty()) << "no other page";
}

} // namespace
} // namespace ds

#include "program_main_menu_keys_test.moc"
