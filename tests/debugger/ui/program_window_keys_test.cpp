// The keys of the program's tool windows pressed as keys on their focused widgets, with the main
// window shown (its menus hold F1, Ctrl+U, Ctrl+T, Ctrl+E and more): each key runs the window's
// own command and never the main window's, Qt finds no key held twice, and F1 opens the window's
// own help page. The debug windows run on the sample project with the scripted fake library.

#include "shell/ui/program_host.h"

#include "debugger/program_debugger.h"
#include "debugger/ui/dump_win.h"
#include "debugger/ui/program_debugger_window.h"
#include "debugger/ui/registers_win.h"
#include "debugger/ui/watch_win.h"
#include "debugger/watches.h"
#include "editor/ui/source_editor_window.h"
#include "foundation/ui/qt_text.h"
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
#include "shell/ui/ks_main_panel.h"

#include "cpuviews/registers_control.h"
#include "cpuviews/ui/registers_control_widget.h"

#include "support/ui/inspector_steps.h"
#include "support/ui/program_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ds {
namespace {

// The messages of Qt that say a key was held by two live actions.
std::vector<std::string>& AmbiguousKeyMessages() {
    static std::vector<std::string> messages;
    return messages;
}

QtMessageHandler& PreviousKeyMessageHandler() {
    static QtMessageHandler previous = nullptr;
    return previous;
}

void RecordAmbiguousKeys(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("Ambiguous shortcut overload"))) {
        AmbiguousKeyMessages().push_back(text.toStdString());
    }
    if (QtMessageHandler previous = PreviousKeyMessageHandler()) {
        previous(type, context, text);
    }
}

// Records the help pages the desktop would open instead of starting a browser.
class TKeyHelpPages final : public QObject {
    Q_OBJECT

public:
    TKeyHelpPages() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~TKeyHelpPages() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    TKeyHelpPages(const TKeyHelpPages&) = delete;
    TKeyHelpPages& operator=(const TKeyHelpPages&) = delete;
    // The text of the page opened last (the frame page names the page it shows); empty without.
    [[nodiscard]] std::string LastText() const {
        return files.empty() ? std::string() : ReadFileBytes(files.back());
    }
    std::vector<std::string> files;

public slots:
    void Open(const QUrl& url) { files.push_back(url.toLocalFile().toStdString()); }
};

class ProgramWindowKeys : public ::testing::Test {
protected:
    ProgramWindowKeys() {
        AmbiguousKeyMessages().clear();
        PreviousKeyMessageHandler() = qInstallMessageHandler(RecordAmbiguousKeys);
        m_setUp.WriteFakeDebugger(m_setUp.folder.File("fake.script"));
        m_setUp.folder.Write("fake.script",
                             "status=2\nmodules=Events.c\n"
                             "registers=PC:16=7;CCR:8(V:1,R:2,H:1,I:1,N:1,Z:1,C:1!)=200;\n");
        host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
        host.SetSourceEditorMaker(MakeProgramSourceEditor);
        host.SetDebuggerMaker(MakeProgramDebugger);
        test::CreateProgramWindows(host);
        host.MainPanel()->FirstActivation();
        EXPECT_TRUE(host.Services().Files().OpenProjectFile(m_setUp.SampleCopyWithDebugger(
            "Data/dadarev-studio/Projects/TimerUart/TimerUart.ks", "Fake debugger")));
        host.MainPanel()->show();
        QApplication::processEvents();
    }
    ~ProgramWindowKeys() override {
        (void)host.MainPanel()->Presenter().CloseQuery();
        test::ReleaseProgramWindows(host);
        qInstallMessageHandler(PreviousKeyMessageHandler());
    }

    // The window active and the widget focused, as a click on the widget leaves them.
    static void Focus(QWidget& widget) {
        QWidget* window = widget.window();
        window->show();
        window->activateWindow();
        QApplication::processEvents();
        widget.setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), window);
        const QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus == &widget || widget.isAncestorOf(focus));
    }
    // Whether the object belongs to the window: no other window (a menu aside) lies between.
    static bool InWindow(const QObject* object, const QWidget& window) {
        for (; object != nullptr; object = object->parent()) {
            if (object == &window) {
                return true;
            }
            const auto* widget = qobject_cast<const QWidget*>(object);
            if (widget != nullptr && widget->isWindow() &&
                qobject_cast<const QMenu*>(widget) == nullptr) {
                return false;
            }
        }
        return false;
    }
    // The window's enabled actions that hold the key.
    static std::vector<QAction*> ActionsOnKey(const QWidget& window, const QKeySequence& key) {
        std::vector<QAction*> found;
        for (QAction* action : window.findChildren<QAction*>()) {
            if (action->isEnabled() && action->shortcuts().contains(key) &&
                InWindow(action, window)) {
                found.push_back(action);
            }
        }
        return found;
    }
    // Every key of the window's own actions.
    static std::vector<QKeySequence> KeysOf(const QWidget& window) {
        std::vector<QKeySequence> keys;
        for (const QAction* action : window.findChildren<QAction*>()) {
            if (!InWindow(action, window)) {
                continue;
            }
            for (const QKeySequence& key : action->shortcuts()) {
                if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                    keys.push_back(key);
                }
            }
        }
        return keys;
    }
    // The key pressed on the widget, focused (or on its focused child): the main window's
    // commands on it do not run; with own, one of the window's actions on it runs.
    void Press(QWidget& widget, const QKeySequence& key, bool own) {
        SCOPED_TRACE(key.toString().toStdString());
        Focus(widget);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        std::vector<std::unique_ptr<QSignalSpy>> mainSpies;
        for (QAction* action : ActionsOnKey(*host.MainPanel(), key)) {
            mainSpies.push_back(std::make_unique<QSignalSpy>(action, &QAction::triggered));
        }
        std::vector<std::unique_ptr<QSignalSpy>> ownSpies;
        for (QAction* action : ActionsOnKey(*focused->window(), key)) {
            ownSpies.push_back(std::make_unique<QSignalSpy>(action, &QAction::triggered));
        }
        const std::size_t ambiguous = AmbiguousKeyMessages().size();
        // A key the focused widget takes for itself (an edit line's Ctrl+A) is the widget's.
        QKeyEvent asked(QEvent::ShortcutOverride, key[0].key(), key[0].keyboardModifiers());
        asked.ignore();
        (void)static_cast<QObject*>(focused)->event(&asked);
        const bool widgetTakes = asked.isAccepted();
        QTest::keyClick(focused, key[0].key(), key[0].keyboardModifiers());
        QApplication::processEvents();
        EXPECT_EQ(AmbiguousKeyMessages().size(), ambiguous) << AmbiguousKeyMessages().back();
        for (const auto& spy : mainSpies) {
            EXPECT_EQ(spy->count(), 0) << "the main window's command ran";
        }
        if (own && !ownSpies.empty() && !widgetTakes) {
            int ran = 0;
            for (const auto& spy : ownSpies) {
                ran += static_cast<int>(spy->count());
            }
            EXPECT_GE(ran, 1) << "the window's own command (a twin runs its menu item too)";
        }
    }
    // Every key of the widget's window's own actions pressed on the widget (F1 last).
    void PressEveryKey(QWidget& widget) {
        const QKeySequence help(Qt::Key_F1);
        for (const QKeySequence& key : KeysOf(*widget.window())) {
            if (key != help) {
                Press(widget, key, true);
            }
        }
        pages.files.clear();
        Press(widget, help, true);
    }

    [[nodiscard]] TProjectStd* Project() { return host.Services().CurrentProject(); }
    [[nodiscard]] TProjectPanel* Panel() const {
        return host.MainPanel()->findChild<TProjectPanel*>();
    }
    // The sample generated, taken as compiled and its run started on the fake library.
    void StartDebug() {
        Shell().GenerateCode();
        QApplication::processEvents();
        Project()->SetBuildState(true);
        host.MainPanel()->Action(TMenuItem::StartEndDebug)->trigger();
        QApplication::processEvents();
        ASSERT_NE(Debugger().GetDebugState(), DebugStateNone);
        SetProgramWatchDialog(host.DebuggerFrontEnd(),
                              [](TWatchDialogPresenter&) { return false; });
    }

    test::TProgramTestSetUp m_setUp;
    TKeyHelpPages pages;
    TProgramHost host{{}, m_setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

TEST_F(ProgramWindowKeys, TheInspectorsKeysAreItsOwn) {
    ASSERT_NE(Project(), nullptr);
    TBean* timer = test::BeanOfName(*Project(), "PTmr1");
    ASSERT_NE(timer, nullptr);
    auto* inspector = dynamic_cast<TObjInspWin*>(host.InspectorWin());
    ASSERT_NE(inspector, nullptr);
    inspector->Presenter().Inspect(timer);
    auto* box = dynamic_cast<TInspectorBox*>(inspector->Control());
    ASSERT_NE(box, nullptr);
    // Alt+2 chooses the advanced view.
    Press(*box, QKeySequence(Qt::ALT | Qt::Key_2), true);
    EXPECT_EQ(inspector->Presenter().Status().level, 1);
    // With no row's edit line open (which takes Ctrl+A and the like for its text).
    PressEveryKey(*box);
    // F1 on the Period row, in its edit line: the timer's property page at the row.
    box->Model().SelectItem(timer->PropertyList()->FindBySymbol("Period"));
    pages.files.clear();
    Press(*box, QKeySequence(Qt::Key_F1), true);
    EXPECT_NE(pages.LastText().find("PeriodicTimerProperties"), std::string::npos)
        << pages.LastText();
}

TEST_F(ProgramWindowKeys, ThePanelsAndTheSelectorsKeysServeTheFocusedNode) {
    ASSERT_NE(Project(), nullptr);
    TBean* timer = test::BeanOfName(*Project(), "PTmr1");
    ASSERT_NE(timer, nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->TreeWidget()->Tree().SelectNode(*timer));
    // F1: the bean's page; Ctrl+E: "Bean Enabled", not the main window's File Editor.
    pages.files.clear();
    Press(*panel->TreeWidget(), QKeySequence(Qt::Key_F1), false);
    ASSERT_EQ(pages.files.size(), 1U);
    EXPECT_NE(pages.LastText().find("Beans/PeriodicTimer/PeriodicTimer"), std::string::npos)
        << pages.LastText();
    const bool enabled = timer->GetEnabled();
    Press(*panel->TreeWidget(), QKeySequence(Qt::CTRL | Qt::Key_E), false);
    EXPECT_NE(timer->GetEnabled(), enabled);
    // Frozen, Ctrl+E is disabled on the bean and does nothing.
    Project()->Status().Frozen = true;
    Press(*panel->TreeWidget(), QKeySequence(Qt::CTRL | Qt::Key_E), false);
    EXPECT_NE(timer->GetEnabled(), enabled);
    Project()->Status().Frozen = false;

    // The selector: F1 on a bean shows its page, on a folder the selector's.
    auto* selector = dynamic_cast<TBeanSelectorWin*>(&BeanSelector());
    ASSERT_NE(selector, nullptr);
    selector->Presenter().RebuildTree();
    struct TRow {
        const char* path;
        const char* page;
    };
    for (const TRow& row : {TRow{"Timers-PeriodicTimer", "Beans/PeriodicTimer/PeriodicTimer"},
                            TRow{"Timers", "DOCs/BeanSelector"}}) {
        SCOPED_TRACE(row.path);
        TSelectorNode* node = selector->Presenter().FindByPath(row.path);
        ASSERT_NE(node, nullptr);
        selector->SelectNode(node);
        pages.files.clear();
        Press(*selector->Tree(), QKeySequence(Qt::Key_F1), false);
        ASSERT_EQ(pages.files.size(), 1U);
        EXPECT_NE(pages.LastText().find(row.page), std::string::npos) << pages.LastText();
    }
    // Ctrl+R: the selector's Update, not the main window's Resource Meter.
    Press(*selector->Tree(), QKeySequence(Qt::CTRL | Qt::Key_R), false);
    // The target CPU's row takes the keys of the project tree's CPU menu: Ctrl+E is its
    // "Select CPU as Target" (disabled for the target), not the main window's File Editor.
    ASSERT_TRUE(selector->Presenter().SetMode(TSelectorMode::OnChip));
    QApplication::processEvents();
    ASSERT_FALSE(selector->Presenter().Root().children.empty());
    TSelectorNode* cpuRow = selector->Presenter().Root().children.front().get();
    ASSERT_EQ(selector->Presenter().MenuFor(cpuRow), TSelectorMenu::ProjectTree);
    selector->SelectNode(cpuRow);
    Press(*selector->Tree(), QKeySequence(Qt::CTRL | Qt::Key_E), false);
}

TEST_F(ProgramWindowKeys, TheDebugWindowsKeysAreTheirOwn) {
    ASSERT_NE(Project(), nullptr);
    StartDebug();
    auto& front = *ProgramDebugger(host.DebuggerFrontEnd());

    host.MainPanel()->Action(TMenuItem::ViewRegisters)->trigger();
    TRegistersWin* registers = ProgramRegistersWindow(host.DebuggerFrontEnd());
    ASSERT_NE(registers, nullptr);
    PressEveryKey(registers->ControlWidget());
    EXPECT_NE(pages.LastText().find("DOCs/CPURegisters"), std::string::npos) << pages.LastText();
    // In a register's edit line too, which takes every key but its digits for itself.
    TRegistersControl& control = registers->ControlWidget().Control();
    ASSERT_FALSE(control.Registers().empty());
    control.focusCell(control.Registers().front().get());
    control.startEditReg();
    ASSERT_TRUE(registers->ControlWidget().EditLine().isVisible());
    pages.files.clear();
    Press(registers->ControlWidget().EditLine(), QKeySequence(Qt::Key_F1), true);
    EXPECT_NE(pages.LastText().find("DOCs/CPURegisters"), std::string::npos) << pages.LastText();

    front.ShowDumpWindow();
    TDumpWin* dump = ProgramDumpWindow(host.DebuggerFrontEnd());
    ASSERT_NE(dump, nullptr);
    dump->askAddress = [](std::uint32_t, std::uint32_t) { return std::optional<std::uint32_t>(); };
    PressEveryKey(*dump->Grid());
    EXPECT_NE(pages.LastText().find("DOCs/Dump"), std::string::npos) << pages.LastText();

    host.MainPanel()->Action(TMenuItem::ViewWatches)->trigger();
    TWatchWin* watches = ProgramWatchWindow(host.DebuggerFrontEnd());
    ASSERT_NE(watches, nullptr);
    watches->Presenter().AddWatch(TWatch{.Expression = "calls"});
    PressEveryKey(*watches->List());
    EXPECT_NE(pages.LastText().find("DOCs/Watches"), std::string::npos) << pages.LastText();
}

} // namespace
} // namespace ds

#include "program_window_keys_test.moc"
