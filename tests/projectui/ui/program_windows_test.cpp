// The project panel, the bean selector, the inspector and the Errors window in the running
// program on a copy of the sample project: each command is given as the user gives it (a click,
// a key, a menu item) and its result is looked for in the model, on disk or in the other window.

#include "projectui/ui/bean_selector_win.h"
#include "projectui/ui/beans_table_wnd.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel.h"
#include "projectui/ui/project_panel_program.h"
#include "projectui/ui/project_tree_widget.h"
#include "projectui/ui/template_dlgs.h"

#include "editor/ui/editor_windows.h"
#include "environment/catalogue.h"
#include "environment/saved_descr.h"
#include "environment/ui/palette_editor_dlg.h"
#include "foundation/ascii.h"
#include "foundation/data_roots.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/path_utils.h"
#include "foundation/program_messages.h"
#include "foundation/ui/qt_text.h"
#include "items/i_source_editor.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/inspector_box_model.h"
#include "items/list_items.h"
#include "items/ui/inspector_box.h"
#include "items/window_names.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/configuration.h"
#include "project/documentation.h"
#include "project/i_debugger.h"
#include "project/i_project_windows.h"
#include "project/program.h"
#include "project/program_options.h"
#include "project/project_std.h"
#include "projectui/app_panel.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "projectui/project_tree.h"
#include "shell/ui/check_list_dlg.h"
#include "shell/ui/image_list.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/listed_widget.h"
#include "shell/ui/program_host.h"

#include "support/fake_clock.h"
#include "support/minimal_pdf.h"
#include "support/scripted_responder.h"
#include "support/ui/file_dialog_answer.h"
#include "support/ui/opened_files.h"
#include "support/ui/program_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace ds {
namespace {

// A table of the sample's timers by name, as a bean's table description gives it.
TLines TimersTable() {
    return {"[TABLE]", "HEADER=Timers",         "COL=Name",
            "[LINE]",  "FORBEAN=PeriodicTimer", "COL=INSTANCE.DeviceName"};
}

class ProgramWindows : public ::testing::Test {
protected:
    ProgramWindows() : ProgramWindows(false) {}
    // With the program's source editor in place of the headless one.
    explicit ProgramWindows(bool withEditor) {
        host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
        if (withEditor) {
            RegisterEditorWindows(host);
        }
        test::CreateProgramWindows(host);
    }
    ~ProgramWindows() override { test::ReleaseProgramWindows(host); }

    // The sample opened, and the table of its timers shown for PTmr1 in the program's window;
    // a null table when any of them is missing.
    struct TShownTable {
        TProjectStd* project = nullptr;
        TBean* timer = nullptr;
        TBeansTableWnd* table = nullptr;
    };
    TShownTable ShowTheSamplesTimersTable() {
        TShownTable shown;
        shown.project = OpenSample();
        shown.timer = shown.project != nullptr ? Bean(*shown.project, "PTmr1") : nullptr;
        auto* table = dynamic_cast<TBeansTableWnd*>(&BeansTableWindow());
        if (shown.timer == nullptr || table == nullptr) {
            return shown;
        }
        table->ShowTable(TimersTable(), shown.timer->GetId(), shown.project);
        shown.table = table;
        return shown;
    }

    [[nodiscard]] static TBeanSelectorWin* Selector() {
        return dynamic_cast<TBeanSelectorWin*>(&BeanSelector());
    }
    [[nodiscard]] TObjInspWin* Inspector() const {
        return dynamic_cast<TObjInspWin*>(host.InspectorWin());
    }
    // The main window's menu of the caption.
    [[nodiscard]] QMenu* MainMenu(const QString& caption) const {
        for (QAction* action : host.MainPanel()->menuBar()->actions()) {
            if (action->text() == caption) {
                return action->menu();
            }
        }
        return nullptr;
    }
    [[nodiscard]] static QAction* ActionOf(const QMenu& menu, const QString& caption) {
        for (QAction* action : menu.actions()) {
            if (action->text() == caption) {
                return action;
            }
        }
        return nullptr;
    }
    // The panel's tree with the node's row current and the keyboard focus.
    void FocusInTree(TProjectPanel& panel, const TPrjNode& node) {
        TProjectTree& tree = panel.TreeWidget()->Tree();
        ASSERT_TRUE(tree.SelectNode(node));
        panel.show();
        panel.TreeWidget()->setFocus();
        QApplication::processEvents();
    }

    // The sample project copied into the test's folder and opened as the user opens it.
    TProjectStd* OpenSample(const std::string& folder = "TimerUart") {
        EXPECT_TRUE(host.Services().LoadProject(
            m_setUp.SampleCopy("Projects/" + folder + "/TimerUart.ks")));
        QApplication::processEvents();
        return host.Services().CurrentProject();
    }
    // The inspector shows the bean; false when either is missing.
    [[nodiscard]] static bool Inspect(TObjInspWin* inspector, TBean* bean) {
        if (inspector == nullptr || bean == nullptr) {
            return false;
        }
        inspector->Presenter().InspectComponent(*bean);
        return true;
    }
    [[nodiscard]] static TBean* Bean(const TProjectStd& project, std::string_view name) {
        for (int i = 0; i < project.GetBeanCount(); ++i) {
            if (project.GetBean(i)->GetDeviceName() == name) {
                return dynamic_cast<TBean*>(project.GetBean(i));
            }
        }
        return nullptr;
    }
    [[nodiscard]] TErrorWin* Errors() const { return dynamic_cast<TErrorWin*>(host.ErrorWindow()); }
    [[nodiscard]] TProjectPanel* Panel() const {
        for (QWidget* child : host.MainPanel()->findChildren<QWidget*>()) {
            if (auto* panel = dynamic_cast<TProjectPanel*>(child)) {
                return panel;
            }
        }
        return nullptr;
    }
    // The item of the panel's project menu, the menu closed again; nullptr without it.
    [[nodiscard]] QAction* ProjectMenuItem(const QString& caption) const {
        TProjectPanel* panel = Panel();
        if (panel == nullptr) {
            return nullptr;
        }
        panel->PopupMenu(TPanelMenu::Prj, panel->mapToGlobal(QPoint(10, 10)));
        QAction* item = ActionOf(*panel->LastMenu(), caption);
        panel->LastMenu()->close();
        return item;
    }
    [[nodiscard]] static TProjectTree* TreeOf(TProjectStd& project) {
        return dynamic_cast<TProjectTree*>(ProjectTreeOf(&project.Status()));
    }
    // A left click in the middle of the item's row.
    static void Click(QTreeWidget& tree, QTreeWidgetItem* item) {
        tree.scrollToItem(item);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
    }

    // Sees each modal window before the set-up closes it.
    std::function<void(QWidget&)> onModal;
    test::TProgramTestSetUp m_setUp{[this](QWidget& modal) {
        if (onModal) {
            onModal(modal);
        }
    }};
    test::TOpenedFiles opened;
    TProgramHost host{{}, m_setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
};

// --- the bean template dialog -----------------------------------------------------------------

// Made when a template is first named, not at start: the model's ask then shows the dialog with
// the proposed name, and Cancel there answers no template.
TEST_F(ProgramWindows, TheTemplateDialogIsMadeWhenFirstAsked) {
    EXPECT_TRUE(host.MainPanel()->findChildren<TNewDevDlg*>().isEmpty());
    std::vector<std::string> shown;
    onModal = [&](QWidget& modal) {
        if (auto* dialog = dynamic_cast<TNewDevDlg*>(&modal)) {
            shown.push_back(dialog->NameEdit()->text().toStdString());
        }
    };
    TBeanTemplateRequest request;
    request.name = "MyTimer";
    EXPECT_FALSE(TemplateDialog().RunBeanTemplateDialog(request));
    request.name = "MyOtherTimer";
    EXPECT_FALSE(TemplateDialog().RunBeanTemplateDialog(request));
    onModal = nullptr;
    EXPECT_EQ(shown, (std::vector<std::string>{"MyTimer", "MyOtherTimer"}));
    EXPECT_EQ(host.MainPanel()->findChildren<TNewDevDlg*>().size(), 1);
}

// --- the Errors window ------------------------------------------------------------------------

TEST_F(ProgramWindows, AClickOnAnErrorSelectsItsBeanInTheProjectTree) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TBean* timer = Bean(*project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    TProjectTree* tree = TreeOf(*project);
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->SelectNode(*project->TargetCpuBean()));
    project->Status().ErrorReport().AddOwnerMessage(mfError, "checked by the test", timer);
    TErrorWin* errors = Errors();
    ASSERT_NE(errors, nullptr);
    const TErrorGroup* group = nullptr;
    int row = 0;
    for (const auto& g : errors->Presenter().List().Groups()) {
        if (g->text == "PTmr1") {
            group = g.get();
            break;
        }
        ++row;
    }
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->ownerPath.has_value());
    EXPECT_GE(group->key, 0) << "the owner's icon in the project tree";
    // The owner's row in the project tree shows the group's status, the error icon.
    ASSERT_NE(tree->FindNodeItem(timer), nullptr);
    EXPECT_EQ(tree->DrawnStateIcon(*tree->FindNodeItem(timer)), 1);
    errors->show();
    Click(*errors->Tree(), errors->Tree()->topLevelItem(row));
    EXPECT_EQ(tree->FocusedNode(), timer);
}

// Two open projects' beans of one name keep their own groups: each group's owner path names its
// project, and a click on the other project's group does not select the shown project's
// namesake.
TEST_F(ProgramWindows, TwoProjectsBeansOfOneNameKeepApart) {
    TProjectStd* first = OpenSample("First");
    ASSERT_NE(first, nullptr);
    TProjectStd* second = OpenSample("Second");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second) << "the second project has a tab of its own";
    // Both after the second load: the list is one for all projects, and a load clears it.
    TBean* timer = Bean(*second, "PTmr1");
    for (TProjectStd* project : {first, second}) {
        project->Status().ErrorReport().AddOwnerMessage(mfWarning, "checked by the test",
                                                        Bean(*project, "PTmr1"));
    }
    TErrorWin* errors = Errors();
    ASSERT_NE(errors, nullptr);
    std::vector<int> rows;
    std::vector<std::string> paths;
    const auto& groups = errors->Presenter().List().Groups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (groups[g]->text == "PTmr1") {
            rows.push_back(static_cast<int>(g));
            paths.push_back(groups[g]->ownerPath.value_or(""));
        }
    }
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_NE(paths[0], paths[1]);
    TProjectTree* tree = TreeOf(*second);
    ASSERT_NE(tree, nullptr);
    errors->show();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        ASSERT_TRUE(tree->SelectNode(*second->TargetCpuBean()));
        Click(*errors->Tree(), errors->Tree()->topLevelItem(rows[i]));
        const bool ofSecond = paths[i].find("Second") != std::string::npos;
        EXPECT_EQ(tree->FocusedNode(),
                  ofSecond ? static_cast<const TPrjNode*>(timer) : second->TargetCpuBean());
    }
}

// With two projects open the panel's project menu offers "Close Projects ...": the check list
// names both projects, none checked, and closes the one the user checks.
TEST_F(ProgramWindows, ClosingChosenProjectsFromThePanelsMenu) {
    ASSERT_NE(OpenSample("First"), nullptr);
    ASSERT_NE(OpenSample("Second"), nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    TAppPanel& app = panel->App();
    ASSERT_EQ(app.ProjectCount(), 2);
    const std::string first = app.GetProjectFile(0);
    const std::string second = app.GetProjectFile(1);
    QAction* close = ProjectMenuItem(QStringLiteral("Close Projects ..."));
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isEnabled());
    std::string caption;
    std::vector<std::string> listed;
    onModal = [&](QWidget& modal) {
        auto* dialog = dynamic_cast<TCheckListDlg*>(&modal);
        if (dialog == nullptr) {
            return;
        }
        caption = dialog->windowTitle().toStdString();
        for (int row = 0; row < dialog->List()->count(); ++row) {
            QListWidgetItem* item = dialog->List()->item(row);
            listed.push_back(item->text().toStdString() +
                             (item->checkState() == Qt::Checked ? " checked" : ""));
            if (item->text().toStdString() == first) {
                item->setCheckState(Qt::Checked);
            }
        }
        dialog->Button(QStringLiteral("OK"))->click();
    };
    close->trigger();
    QApplication::processEvents();
    onModal = nullptr;
    EXPECT_EQ(caption, "Close Selected Projects ...");
    EXPECT_EQ(listed, (std::vector<std::string>{first, second}));
    ASSERT_EQ(app.ProjectCount(), 1);
    EXPECT_EQ(app.GetProjectFile(0), second);
}

// A tab switch reads the project's desktop: the windows keep their places unless the user's
// option lets them follow the project ("DskFormsWithMultiProject").
TEST_F(ProgramWindows, WindowsFollowASwitchedProjectOnlyWithTheOption) {
    ASSERT_NE(OpenSample("First"), nullptr);
    ASSERT_NE(OpenSample("Second"), nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    TAppPanel& app = panel->App();
    ASSERT_EQ(app.ProjectCount(), 2);
    TObjInspWin* inspector = Inspector();
    ASSERT_NE(inspector, nullptr);
    TProgramOptions& options = host.Services().Options();
    ASSERT_TRUE(options.AutoSaveDesktop);
    struct TRow {
        const char* name;
        bool follow;
        QPoint expected; // where the inspector ends
    };
    const QPoint kept(300, 220);
    const QPoint stored(120, 140);
    for (const TRow& row :
         {TRow{"windows_stay", false, kept}, TRow{"windows_follow", true, stored}}) {
        SCOPED_TRACE(row.name);
        options.DskFormsWithMultiProject = row.follow;
        (void)app.ChooseTab(1);
        ASSERT_EQ(app.SelectedTab(), 1);
        inspector->show();
        inspector->move(stored);
        QApplication::processEvents();
        // Leaving the second project writes its desktop with the inspector where it is now.
        ASSERT_TRUE(app.ChooseTab(0));
        inspector->move(kept);
        QApplication::processEvents();
        ASSERT_TRUE(app.ChooseTab(1));
        QApplication::processEvents();
        EXPECT_EQ(inspector->pos(), row.expected);
    }
    options.DskFormsWithMultiProject = false;
}

// The Errors window's list as the window hears it, counted; the calls go on to the window.
class TCountedErrorView final : public IErrorListView {
public:
    explicit TCountedErrorView(TErrorList& list) : m_list(list), m_window(list.View()) {
        m_list.SetView(this);
    }
    ~TCountedErrorView() override { m_list.SetView(m_window); }
    TCountedErrorView(const TCountedErrorView&) = delete;
    TCountedErrorView& operator=(const TCountedErrorView&) = delete;

    void EntriesChanged() override {
        ++changes;
        m_window->EntriesChanged();
    }
    void CountersUpdateRequested(bool bringToFront) override {
        ++counterUpdates;
        m_window->CountersUpdateRequested(bringToFront);
    }
    void ShowRequested() override { m_window->ShowRequested(); }

    int changes = 0;
    int counterUpdates = 0;

private:
    TErrorList& m_list;
    IErrorListView* m_window;
};

// A tab switch holds the Errors window: it shows the entries once, after the switch, not for
// each step of it.
TEST_F(ProgramWindows, ASwitchHoldsTheErrorsWindowUntilItEnds) {
    ASSERT_NE(OpenSample("First"), nullptr);
    ASSERT_NE(OpenSample("Second"), nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    TErrorWin* errors = Errors();
    ASSERT_NE(errors, nullptr);
    TErrorList& list = GlobalStatus()->ErrorAdapter->List();
    std::vector<int> changesAfter;
    for (const int tab : {0, 1, 0}) {
        TCountedErrorView counted(list);
        ASSERT_TRUE(panel->App().ChooseTab(tab));
        changesAfter.push_back(counted.changes);
        QApplication::processEvents();
        EXPECT_EQ(errors->Tree()->topLevelItemCount(), static_cast<int>(list.Groups().size()));
    }
    EXPECT_EQ(changesAfter, (std::vector<int>{1, 1, 1}));
}

class ProgramWindowsWithEditor : public ProgramWindows {
protected:
    ProgramWindowsWithEditor() : ProgramWindows(true) {}
};

// A click on another tab while the debugger runs asks first: No keeps the tab, Yes ends the
// debugging, clears the breakpoints and closes the documents of the project left.
TEST_F(ProgramWindowsWithEditor, SwitchingTabsWhileDebuggingAsksAndEndsTheSession) {
    ASSERT_NE(OpenSample("First"), nullptr);
    ASSERT_NE(OpenSample("Second"), nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->App().SelectedTab(), 1);
    ASSERT_TRUE(host.Services().AutoSaveDesktop());
    const std::string document = m_setUp.folder.File("notes.txt");
    m_setUp.folder.Write("notes.txt", "notes\n");
    TRecordingDebugger debugger;
    debugger.state = DebugStateRunning;
    struct TDebuggerInPlace {
        explicit TDebuggerInPlace(IDebugger& debugger) { SetDebugger(&debugger); }
        ~TDebuggerInPlace() { SetDebugger(nullptr); }
        TDebuggerInPlace(const TDebuggerInPlace&) = delete;
        TDebuggerInPlace& operator=(const TDebuggerInPlace&) = delete;
    } inPlace(debugger);
    panel->show();
    QTabBar& tabs = *panel->Tabs();
    const std::string question =
        "Switching the project causes stopping of the debugger, continue anyway?";
    struct TRow {
        int answer;
        int selected;
        std::vector<std::string> calls;
        std::string activeDocument;
    };
    const TRow rows[] = {{ModalNo, 1, {}, document},
                         {ModalYes, 0, {"DoneDebug", "DoneDebug", "ClearAllBreakpoints"}, ""}};
    for (const TRow& row : rows) {
        ASSERT_TRUE(SourceEditor().OpenInEditor(document, -1, true));
        debugger.calls.clear();
        test::TScriptedResponder answers(row.answer);
        QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(0).center());
        QApplication::processEvents();
        EXPECT_EQ(answers.texts, std::vector<std::string>{question});
        EXPECT_EQ(panel->App().SelectedTab(), row.selected);
        EXPECT_EQ(tabs.currentIndex(), row.selected);
        EXPECT_EQ(debugger.calls, row.calls);
        EXPECT_EQ(SourceEditor().GetActiveEditorFile(), row.activeDocument);
    }
}

// A double click on "Error in the bean setting…" shows the bean in the inspector on its first
// page that holds an error.
TEST_F(ProgramWindows, BeanSettingErrorOpensTheFirstPageWithAnError) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TBean* timer = Bean(*project, "PTmr1");
    TObjInspWin* inspector = Inspector();
    ASSERT_TRUE(Inspect(inspector, timer));
    inspector->Presenter().SelectTab("&Events");
    ASSERT_EQ(inspector->Presenter().CurrentTab(), 2);
    std::vector<TInspItem*> items;
    timer->MethodList()->CollectItems(items, true);
    ASSERT_FALSE(items.empty());
    items.back()->setErrorFlag(true);
    project->Status().ErrorReport().AddOwnerMessage(mfError, GetProgramMessage(3), timer);
    TErrorWin* errors = Errors();
    ASSERT_NE(errors, nullptr);
    errors->show();
    QTreeWidgetItem* entry = nullptr;
    for (int row = 0; row < errors->Tree()->topLevelItemCount(); ++row) {
        if (errors->Tree()->topLevelItem(row)->text(0) == "PTmr1") {
            entry = errors->Tree()->topLevelItem(row)->child(0);
        }
    }
    ASSERT_NE(entry, nullptr);
    errors->Tree()->expandAll();
    errors->Tree()->scrollToItem(entry);
    const QPoint at = errors->Tree()->visualItemRect(entry).center();
    // The view takes a double click only on the row its press went to.
    QTest::mouseClick(errors->Tree()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(errors->Tree()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(inspector->Presenter().InspectedNode(), timer);
    EXPECT_EQ(inspector->Presenter().CurrentTab(), 1) << "the methods hold the error";
}

// A bean renamed in place in the project tree gives the inspector that shows it its new name.
TEST_F(ProgramWindows, ARenameInPlaceRenamesTheInspectorsCaption) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TBean* timer = Bean(*project, "PTmr1");
    TObjInspWin* inspector = Inspector();
    ASSERT_TRUE(Inspect(inspector, timer));
    ASSERT_NE(inspector->windowTitle().indexOf(QStringLiteral("PTmr1")), -1)
        << inspector->windowTitle().toStdString();
    TProjectTree* tree = TreeOf(*project);
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->SelectNode(*timer));
    tree->EditFocusedName();
    ASSERT_TRUE(tree->ValidateEdit("Heartbeat"));
    EXPECT_NE(inspector->windowTitle().indexOf(QStringLiteral("Heartbeat")), -1)
        << inspector->windowTitle().toStdString();
}

// Activated, the project panel and the inspector apply the target CPU change their project
// deferred.
TEST_F(ProgramWindows, AnActivatedPanelOrInspectorAppliesTheDeferredCpu) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TComp* cpu = project->TargetCpuBean();
    ASSERT_NE(cpu, nullptr);
    ASSERT_NE(Inspector(), nullptr);
    const std::vector<std::pair<const char*, QWidget*>> windows = {{"panel", Panel()},
                                                                   {"inspector", Inspector()}};
    for (const auto& [name, window] : windows) {
        SCOPED_TRACE(name);
        window->show();
        host.MainPanel()->show();
        host.MainPanel()->activateWindow();
        QApplication::processEvents();
        ASSERT_FALSE(window->isActiveWindow());
        project->SelectTemporaryCpu(cpu);
        ASSERT_NE(project->TemporaryCpu(), nullptr);
        // Applying the change may bring up the target CPU window, which then is the active one.
        window->activateWindow();
        QApplication::processEvents();
        EXPECT_EQ(project->TemporaryCpu(), nullptr);
        EXPECT_EQ(project->TargetCpuBean(), cpu);
    }
}

// Activated, the Errors window takes the Edit menu from the project panel and offers nothing to
// edit.
TEST_F(ProgramWindows, TheErrorsWindowTakesTheEditMenuWhileActive) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TProjectTree* tree = TreeOf(*project);
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->SelectNode(*Bean(*project, "PTmr1")));
    TMainPanelPresenter& main = host.MainPanel()->Presenter();
    Panel()->show();
    Panel()->activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(Panel()->isActiveWindow());
    main.EditMenuOpening();
    ASSERT_NE(main.EditState() & EditCopy, 0U) << "the panel offers to copy its bean";
    TErrorWin* errors = Errors();
    ASSERT_NE(errors, nullptr);
    errors->show();
    errors->activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(errors->isActiveWindow());
    main.EditMenuOpening();
    EXPECT_EQ(main.EditState(), EditProjectUndo | EditProjectRedo);
}

// New errors while "FocusErrorWindowOnError" is off leave the Errors window where it is and close
// the resource meter and the Breakpoints window, which the window list knows by their names.
TEST_F(ProgramWindows, ErrorsWithoutFocusCloseTheMeterAndTheBreakpoints) {
    ASSERT_NE(Errors(), nullptr);
    QWidget meter;
    QWidget breakpoints;
    TListedWidgetFollower::Follow(meter, std::string(ResourceMeterWindowName));
    TListedWidgetFollower::Follow(breakpoints, std::string(BreakpointsWindowName));
    meter.show();
    breakpoints.show();
    host.Services().Options().FocusErrorWindowOnError = false;
    GlobalStatus()->ErrorReport().AddGroupMessage(mfError, "Checked by the test", "broken");
    GlobalStatus()->ErrorAdapter->List().RequestCountersUpdate(true);
    QApplication::processEvents();
    EXPECT_FALSE(meter.isVisible());
    EXPECT_FALSE(breakpoints.isVisible());
    host.Services().Options().FocusErrorWindowOnError = true;
}

// New errors bring the shown Errors window forward, but not over a modal window the user works
// in, which keeps the focus.
TEST_F(ProgramWindows, ErrorsWaitBehindAModalWindow) {
    TErrorWin* errors = Errors();
    ASSERT_NE(errors, nullptr);
    errors->show();
    bool& focusOnError = host.Services().Options().FocusErrorWindowOnError;
    const bool option = focusOnError;
    focusOnError = true;
    const auto reportWhileActive = [](QWidget* active, const char* text) {
        QApplication::setActiveWindow(active);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), active);
        GlobalStatus()->ErrorReport().AddGroupMessage(mfError, "Checked by the test", text);
        GlobalStatus()->ErrorAdapter->List().RequestCountersUpdate(true);
        QApplication::processEvents();
    };
    // The set-up closes a modal window after this look at it.
    bool seen = false;
    onModal = [&](QWidget& modal) {
        seen = true;
        reportWhileActive(&modal, "while modal");
        EXPECT_EQ(QApplication::activeWindow(), &modal);
    };
    {
        QDialog modal;
        modal.setModal(true);
        modal.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return seen; }));
    }
    onModal = nullptr;
    reportWhileActive(host.MainPanel(), "after it");
    EXPECT_EQ(QApplication::activeWindow(), errors);
    focusOnError = option;
}

// 4000 warnings in 50 groups, one at a time as a check reports them: each makes one row and
// redraws no other group (the whole tree rebuilt per entry made 8 million rows).
TEST_F(ProgramWindows, ThousandsOfEntriesMakeOneRowEach) {
    TErrorWin* errors = Errors();
    ASSERT_NE(errors, nullptr);
    errors->show();
    const long before = errors->RowsMade();
    IErrorReport& report = GlobalStatus()->ErrorReport();
    constexpr int Groups = 50;
    constexpr int Entries = 4000;
    for (int i = 0; i < Entries; ++i) {
        report.AddGroupMessage(mfWarning, "Group " + std::to_string(i % Groups),
                               "warning " + std::to_string(i));
    }
    EXPECT_EQ(errors->RowsMade() - before, Entries + Groups);
    const auto& list = errors->Presenter().List().Groups();
    ASSERT_EQ(errors->Tree()->topLevelItemCount(), static_cast<int>(list.size()));
    for (std::size_t g = 0; g < list.size(); ++g) {
        const QTreeWidgetItem* row = errors->Tree()->topLevelItem(static_cast<int>(g));
        ASSERT_EQ(row->text(0).toStdString(), list[g]->text);
        ASSERT_EQ(row->childCount(), static_cast<int>(list[g]->entries.size()));
        EXPECT_EQ(row->child(row->childCount() - 1)->text(0).toStdString(),
                  list[g]->entries.back().text);
    }
    // An error moves its group before the warnings; the rows follow without being made again.
    report.AddGroupMessage(mfError, "Group 7", "now an error");
    EXPECT_EQ(errors->Tree()->topLevelItem(0)->text(0).toStdString(), "Group 7");
    EXPECT_EQ(errors->Tree()->topLevelItem(0)->child(0)->text(0).toStdString(),
              "ERROR: now an error");
    EXPECT_EQ(errors->RowsMade() - before, Entries + Groups + 1);
    report.DeleteMessages(mfError, {});
    EXPECT_EQ(errors->Tree()->topLevelItemCount(),
              static_cast<int>(errors->Presenter().List().Groups().size()));
}

// --- the bean selector ------------------------------------------------------------------------

// The selector's contents are not made at start; its key in the main window shows it made, with
// the catalogue's tree and the filter panel the model set meanwhile.
TEST_F(ProgramWindows, TheBeanSelectorsKeyShowsItsContentsMadeThen) {
    ASSERT_NE(OpenSample(), nullptr);
    TBeanSelectorWin* selector = Selector();
    ASSERT_NE(selector, nullptr);
    EXPECT_FALSE(selector->isVisible());
    EXPECT_FALSE(selector->ContentsBuilt());
    TKS_MainPanel& main = *host.MainPanel();
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    EXPECT_FALSE(selector->ContentsBuilt());
    QTest::keyClick(&main, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::processEvents();
    ASSERT_TRUE(selector->isVisible());
    ASSERT_TRUE(selector->ContentsBuilt());
    const int rows = selector->Tree()->model()->rowCount();
    EXPECT_GT(rows, 0);
    EXPECT_EQ(rows, static_cast<int>(selector->Presenter().Root().children.size()));
    EXPECT_TRUE(selector->Tree()->isVisible());
    EXPECT_EQ(selector->Tabs()->count(), selector->Presenter().TabCount());
    EXPECT_EQ(selector->FilterPanel()->width(), 50) << "the filter panel the presenter set";
}

// Activated, the tool window takes the Edit menu, which offers nothing to edit, and applies the
// target CPU change the project deferred; the modal instance leaves both alone.
TEST_F(ProgramWindows, TheActivatedBeanSelectorTakesTheEditMenuAndAppliesTheDeferredCpu) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TComp* cpu = project->TargetCpuBean();
    ASSERT_NE(cpu, nullptr);
    TMainPanelPresenter& main = host.MainPanel()->Presenter();
    TBeanSelectorWin* selector = Selector();
    ASSERT_NE(selector, nullptr);
    selector->show();
    selector->activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(selector->isActiveWindow());
    main.UpdateEditCommands(0xFF);
    main.EditMenuOpening();
    EXPECT_EQ(main.EditState(), EditProjectUndo | EditProjectRedo);

    bool modalActivated = false;
    onModal = [&](QWidget& modal) {
        if (auto* instance = dynamic_cast<TBeanSelectorWin*>(&modal)) {
            modal.activateWindow();
            QApplication::processEvents();
            modalActivated = instance->isActiveWindow();
            EXPECT_NE(project->TemporaryCpu(), nullptr);
        }
    };
    project->SelectTemporaryCpu(cpu);
    ASSERT_NE(project->TemporaryCpu(), nullptr);
    QAction* add = ProjectMenuItem(QStringLiteral("Add Bean(s) ..."));
    ASSERT_NE(add, nullptr);
    add->trigger();
    onModal = nullptr;
    EXPECT_TRUE(modalActivated);

    // The main window, active, applies a change itself; the selector then applies the next one.
    host.MainPanel()->show();
    host.MainPanel()->activateWindow();
    QApplication::processEvents();
    ASSERT_FALSE(selector->isActiveWindow());
    if (project->TemporaryCpu() == nullptr) {
        project->SelectTemporaryCpu(cpu);
    }
    selector->activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(project->TemporaryCpu(), nullptr);
    EXPECT_EQ(project->TargetCpuBean(), cpu);
}

// The quick-help pane shows the page of the focused node's kind; a folder without a text of its
// own keeps the page it has.
TEST_F(ProgramWindows, QuickHelpShowsTheShippedPagesOfTheFocusedNode) {
    ASSERT_NE(OpenSample(), nullptr);
    TBeanSelectorWin* selector = Selector();
    ASSERT_NE(selector, nullptr);
    selector->Presenter().RebuildTree();
    selector->show();
    selector->QuickHelpButton()->click();
    struct TRow {
        TSelectorMode mode;
        const char* path;
        const char* pageHolds; // empty: no page of its own
    };
    for (const TRow& row :
         {TRow{TSelectorMode::Categories, "Timers-PeriodicTimer", "PeriodicTimer"},
          TRow{TSelectorMode::Categories, "Timers", "Counters, compare and capture channels"}}) {
        SCOPED_TRACE(row.path);
        ASSERT_TRUE(selector->Presenter().SetMode(row.mode));
        selector->QuickHelp()->setSource({});
        TSelectorNode* node = selector->Presenter().FindByPath(row.path);
        ASSERT_NE(node, nullptr);
        selector->SelectNode(node);
        QApplication::processEvents();
        const std::string shown = selector->QuickHelp()->source().toLocalFile().toStdString();
        if (*row.pageHolds == 0) {
            EXPECT_EQ(shown, "");
            continue;
        }
        ASSERT_FALSE(shown.empty());
        EXPECT_NE(ReadFileBytes(shown).find(row.pageHolds), std::string::npos);
    }
}

// Keys of the tree act through the menu of the focused node (or the window's menu).
TEST_F(ProgramWindows, SelectorKeysRunTheFocusedNodesMenuItems) {
    ASSERT_NE(OpenSample(), nullptr);
    TBeanSelectorWin* selector = Selector();
    ASSERT_NE(selector, nullptr);
    selector->Presenter().RebuildTree();
    selector->show();
    std::vector<std::string> messages;
    onModal = [&](QWidget& modal) {
        for (const QLabel* label : modal.findChildren<QLabel*>()) {
            messages.push_back(label->text().toStdString());
        }
    };
    // F1 on a bean shows the bean's page; on a folder the selector's page of the help book.
    selector->activateWindow();
    QApplication::processEvents();
    struct TRow {
        const char* path;
        const char* page;
    };
    for (const TRow& row : {TRow{"Timers-PeriodicTimer", "PeriodicTimer"},
                            TRow{"Timers", "/DOCs/BeanSelector.html"}}) {
        SCOPED_TRACE(row.path);
        messages.clear();
        opened.files.clear();
        TSelectorNode* node = selector->Presenter().FindByPath(row.path);
        ASSERT_NE(node, nullptr);
        selector->SelectNode(node);
        ASSERT_EQ(selector->Presenter().Focused(), node);
        QTest::keyClick(selector->Tree(), Qt::Key_F1);
        QApplication::processEvents();
        EXPECT_TRUE(messages.empty());
        ASSERT_EQ(opened.files.size(), 1U);
        EXPECT_NE(ReadFileBytes(opened.files.front()).find(row.page), std::string::npos);
    }
    // Ctrl+R: the window menu's "Update" scans the beans again and keeps the focused node.
    TSelectorNode* timer = selector->Presenter().FindByPath("Timers-PeriodicTimer");
    selector->SelectNode(timer);
    QTest::keyClick(selector->Tree(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_NE(selector->Presenter().Focused(), nullptr);
    EXPECT_EQ(selector->Presenter().PathOf(*selector->Presenter().Focused()),
              "Timers-PeriodicTimer");
    EXPECT_NE(selector->Presenter().Focused(), timer) << "the tree was built again";
}

// F1 and Ctrl+R outside the tree (the quick-help pane, its button) are the window menu's: the
// selector's page of the help book and "Update".
TEST_F(ProgramWindows, SelectorKeysOutsideTheTreeAreTheWindowMenus) {
    ASSERT_NE(OpenSample(), nullptr);
    TBeanSelectorWin* selector = Selector();
    ASSERT_NE(selector, nullptr);
    selector->Presenter().RebuildTree();
    selector->show();
    selector->QuickHelpButton()->click();
    QApplication::processEvents();
    ASSERT_TRUE(selector->QuickHelp()->isVisible());
    for (QWidget* widget : {static_cast<QWidget*>(selector->QuickHelp()),
                            static_cast<QWidget*>(selector->QuickHelpButton())}) {
        SCOPED_TRACE(widget->metaObject()->className());
        opened.files.clear();
        QApplication::setActiveWindow(selector);
        widget->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), widget);
        QTest::keyClick(widget, Qt::Key_F1);
        QApplication::processEvents();
        ASSERT_EQ(opened.files.size(), 1U);
        EXPECT_NE(ReadFileBytes(opened.files.front()).find("/DOCs/BeanSelector.html"),
                  std::string::npos);
        // Ctrl+R: the window menu's "Update" builds the tree again, the focused path kept.
        TSelectorNode* timer = selector->Presenter().FindByPath("Timers-PeriodicTimer");
        ASSERT_NE(timer, nullptr);
        selector->SelectNode(timer);
        widget->setFocus();
        QApplication::processEvents();
        QTest::keyClick(widget, Qt::Key_R, Qt::ControlModifier);
        QApplication::processEvents();
        ASSERT_NE(selector->Presenter().Focused(), nullptr);
        EXPECT_EQ(selector->Presenter().PathOf(*selector->Presenter().Focused()),
                  "Timers-PeriodicTimer");
        EXPECT_NE(selector->Presenter().Focused(), timer) << "the tree was built again";
    }
}

// Counts the warning beeps while it lives.
class TBeepCount final {
public:
    TBeepCount() : m_previous(CurrentWarningBeepHandler()) {
        beeps = 0;
        SetWarningBeepHandler([] { ++beeps; });
    }
    ~TBeepCount() { SetWarningBeepHandler(m_previous); }
    TBeepCount(const TBeepCount&) = delete;
    TBeepCount& operator=(const TBeepCount&) = delete;
    static inline int beeps = 0;

private:
    TWarningBeepHandler m_previous;
};

// The target CPU's row of the On-Chip Peripherals tab is the project's CPU bean: a right click
// opens the project tree's CPU menu with the CPU's row focused there, and a double click runs
// that menu's default item, the CPU inspector, without a beep.
TEST_F(ProgramWindows, SelectorTargetCpuRowActsThroughTheProjectTreesCpuMenu) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TPrjNode* cpu = project->TargetCpuBean();
    ASSERT_NE(cpu, nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    TBeanSelectorWin* selector = Selector();
    ASSERT_NE(selector, nullptr);
    selector->ShowWindow();
    ASSERT_TRUE(selector->Presenter().SetMode(TSelectorMode::OnChip));
    QApplication::processEvents(); // the deferred filling of the target CPU's row
    const TSelectorNode& root = selector->Presenter().Root();
    ASSERT_FALSE(root.children.empty());
    TSelectorNode* row = root.children.front().get();
    ASSERT_EQ(selector->Presenter().MenuFor(row), TSelectorMenu::ProjectTree) << row->text;
    TProjectTree* tree = TreeOf(*project);
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->SelectNode(*Bean(*project, "PTmr1")));

    QTreeView& view = *selector->Tree();
    const QModelIndex index = view.model()->index(0, 0);
    view.scrollTo(index);
    const QPoint at = view.visualRect(index).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &click);
    EXPECT_EQ(tree->FocusedNode(), cpu);
    ASSERT_NE(panel->LastMenu(), nullptr);
    EXPECT_TRUE(panel->LastMenu()->isVisible());
    EXPECT_NE(ActionOf(*panel->LastMenu(), QStringLiteral("CPU &Inspector")), nullptr);
    EXPECT_NE(ActionOf(*panel->LastMenu(), QStringLiteral("Remove CPU from Project")), nullptr);
    panel->LastMenu()->close();

    // F12, the menu's "CPU &Inspector" key, on the focused row.
    InspectorWindow().SetInspectMode(TInspectMode::Nothing);
    selector->SelectNode(row);
    QTest::keyClick(&view, Qt::Key_F12);
    EXPECT_EQ(InspectorWindow().InspectedNode(), cpu);

    const TBeepCount beeps;
    InspectorWindow().SetInspectMode(TInspectMode::Nothing);
    ASSERT_TRUE(tree->SelectNode(*Bean(*project, "PTmr1")));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(TBeepCount::beeps, 0);
    EXPECT_EQ(InspectorWindow().InspectedNode(), cpu);
    EXPECT_EQ(tree->FocusedNode(), cpu);
}

// Del on a template of the user's own deletes its file after the question's Yes, and the tree
// loses its row; No keeps both.
// The search typed into the selector (the tool window or the modal one) ends 2000 ms after the
// last key, at the main window's idle step (at its check of the files): the selector has no timer
// of its own, so with no window focused nothing of the program's runs again and again.
TEST_F(ProgramWindows, TheSelectorsSearchEndsAtTheMainWindowsIdleStep) {
    test::TScopedFakeClock clock;
    ASSERT_NE(OpenSample(), nullptr);
    TKS_MainPanel& main = *host.MainPanel();
    main.FirstActivation();
    TBeanSelectorWin* selector = Selector();
    ASSERT_NE(selector, nullptr);
    selector->ShowWindow();
    QApplication::processEvents();
    ASSERT_TRUE(selector->Presenter().SetMode(TSelectorMode::Alphabet));
    selector->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(selector));
    selector->Tree()->setFocus();
    // Past the start panel's end, which the window's making set on the wall clock.
    clock.Clock().Advance(main.Presenter().NextDueMs().value_or(0) + 1);
    main.RunIdleStep();
    QTest::keyClick(selector->Tree(), Qt::Key_P);
    ASSERT_EQ(selector->Presenter().SearchText(), "P");
    // The files are checked at most every 500 ms: at 1000 and 1999 ms the search stays, at
    // 2500 ms it has ended.
    for (const std::int64_t ms : {1000, 999}) {
        clock.Clock().Advance(ms);
        main.RunIdleStep();
        EXPECT_EQ(selector->Presenter().SearchText(), "P") << "2000 ms have not passed";
    }
    clock.Clock().Advance(501);
    main.RunIdleStep();
    EXPECT_EQ(selector->Presenter().SearchText(), "");

    // The modal selector of "Add Bean(s) ..." gets its idle step through the tool window's.
    std::vector<std::string> modalSearch;
    onModal = [&](QWidget& modal) {
        auto* dialog = dynamic_cast<TBeanSelectorWin*>(&modal);
        if (dialog == nullptr || !dialog->Presenter().SetMode(TSelectorMode::Alphabet)) {
            return;
        }
        dialog->Tree()->setFocus();
        QTest::keyClick(dialog->Tree(), Qt::Key_Q);
        modalSearch.push_back(dialog->Presenter().SearchText());
        clock.Clock().Advance(2001);
        main.RunIdleStep();
        modalSearch.push_back(dialog->Presenter().SearchText());
    };
    QAction* add = ProjectMenuItem(QStringLiteral("Add Bean(s) ..."));
    ASSERT_NE(add, nullptr);
    add->trigger();
    EXPECT_EQ(modalSearch, (std::vector<std::string>{"Q", ""}));

    // No window focused: the idle step ends with nothing due, and no timer repeats.
    selector->hide();
    main.hide();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    main.RunIdleStep();
    EXPECT_FALSE(main.IdleStepPending()) << "every " << main.IdleIntervalMs() << " ms";
    for (QWidget* widget : QApplication::allWidgets()) {
        for (const QTimer* timer : widget->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
            EXPECT_FALSE(timer->isActive() && !timer->isSingleShot())
                << widget->metaObject()->className() << " " << widget->objectName().toStdString()
                << " every " << timer->interval() << " ms";
        }
    }
}

TEST_F(ProgramWindows, SelectorDeleteKeyRemovesTheUsersTemplate) {
    ASSERT_NE(OpenSample(), nullptr);
    const std::string file = JoinPath(UserDataRoot(), "Templts/SlowTimer.dev");
    MakeDirectories(JoinPath(UserDataRoot(), "Templts"));
    WriteFileAtomic(file, "[_TEMPLATE_]\n[PeriodicTimer]\n");
    TBeanSelectorWin* selector = Selector();
    ASSERT_NE(selector, nullptr);
    selector->ShowWindow();
    QTest::keyClick(selector->Tree(), Qt::Key_R, Qt::ControlModifier); // "Update" finds it
    const std::string path = "Timers-SlowTimer [PeriodicTimer]";
    std::vector<std::string> questions;
    bool answerYes = false;
    onModal = [&](QWidget& modal) {
        for (const QLabel* label : modal.findChildren<QLabel*>()) {
            if (label->text().contains(QStringLiteral("delete template"))) {
                questions.push_back(label->text().toStdString());
            }
        }
        for (QPushButton* button : modal.findChildren<QPushButton*>()) {
            if (answerYes && button->text() == QStringLiteral("&Yes")) {
                button->click();
                return;
            }
        }
    };
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        answerYes = yes;
        questions.clear();
        TSelectorNode* node = selector->Presenter().FindByPath(path);
        ASSERT_NE(node, nullptr);
        selector->SelectNode(node);
        selector->Tree()->setFocus();
        QTest::keyClick(selector->Tree(), Qt::Key_Delete);
        QApplication::processEvents();
        ASSERT_EQ(questions.size(), 1U);
        EXPECT_EQ(questions.front(), "Are you sure? Do you really want to delete template " +
                                         path.substr(path.find('-') + 1) + ".");
        EXPECT_EQ(FileExists(file), !yes);
        EXPECT_EQ(selector->Presenter().FindByPath(path) != nullptr, !yes);
    }
    ASSERT_NE(selector->Presenter().Focused(), nullptr);
    EXPECT_EQ(selector->Presenter().PathOf(*selector->Presenter().Focused()), "Timers");
}

// The folder, the peripheral partly taken and the peripheral wholly taken are three pictures of
// the device image list.
TEST_F(ProgramWindows, SelectorFolderAndPeripheralImagesDiffer) {
    std::vector<QImage> images;
    for (const int image : {SelectorFolderImage, SelectorPrphUsedImage, SelectorPrphFullImage}) {
        TSelectorNode node;
        node.kind = TSelectorNodeKind::Peripheral;
        node.image = image;
        const QIcon icon = SelectorNodeIcon(node);
        ASSERT_FALSE(icon.isNull()) << image;
        images.push_back(icon.pixmap(16).toImage());
        EXPECT_EQ(images.back(), host.MainPanel()->BeanImageList().Icon(image).pixmap(16).toImage())
            << image;
    }
    EXPECT_NE(images[0], images[1]);
    EXPECT_NE(images[1], images[2]);
    EXPECT_NE(images[0], images[2]);
}

// The software beans are complete in themselves: their descriptions say so.
TEST_F(ProgramWindows, SoftwareBeansAreFullBeans) {
    ASSERT_NE(OpenSample(), nullptr);
    ASSERT_TRUE(Catalogue().InstalledBeans.has_value());
    int full = 0;
    for (const TCatalogueEntry& entry : *Catalogue().InstalledBeans) {
        if (entry.Descr && entry.Descr->FullBean) {
            EXPECT_TRUE(entry.Name == "NoticeLamp" || entry.Name == "PulseTally") << entry.Name;
            ++full;
        }
    }
    EXPECT_EQ(full, 2);
}

// Software beans need no peripheral of the target CPU: under the default CPU filter they show
// in every mode that lists beans.
TEST_F(ProgramWindows, SoftwareBeansShowUnderTheCpuFilter) {
    ASSERT_NE(OpenSample(), nullptr);
    TBeanSelectorWin* selector = Selector();
    ASSERT_NE(selector, nullptr);
    selector->ShowWindow();
    QApplication::processEvents();
    ASSERT_TRUE(selector->Presenter().CpuFilter());
    struct TRow {
        TSelectorMode mode;
        const char* path;
    };
    for (const TRow& row : {TRow{TSelectorMode::Categories, "Notices-NoticeLamp"},
                            TRow{TSelectorMode::Categories, "Counters-PulseTally"},
                            TRow{TSelectorMode::Alphabet, "NoticeLamp"},
                            TRow{TSelectorMode::Alphabet, "PulseTally"}}) {
        SCOPED_TRACE(row.path);
        selector->Presenter().SetMode(row.mode);
        QApplication::processEvents();
        EXPECT_NE(selector->Presenter().FindByPath(row.path), nullptr);
    }
}

// Opened near the screen's right edge, the pane moves the window left instead of off the screen.
TEST_F(ProgramWindows, QuickHelpKeepsTheSelectorOnTheScreen) {
    TBeanSelectorWin* selector = Selector();
    ASSERT_NE(selector, nullptr);
    selector->show();
    const QRect area = selector->screen()->availableGeometry();
    selector->move(area.right() - selector->frameGeometry().width() - 5, area.top() + 10);
    QApplication::processEvents();
    const int tree = selector->Tree()->width();
    selector->QuickHelpButton()->click();
    QApplication::processEvents();
    EXPECT_LE(selector->frameGeometry().right(), area.right());
    EXPECT_GE(selector->frameGeometry().left(), area.left());
    EXPECT_TRUE(selector->QuickHelp()->isVisible());
    EXPECT_NEAR(selector->Tree()->width(), tree, 4) << "the tree keeps its width";
}

// Window > Arrange All without a target CPU window: the main window across the top of the work
// area keeping its height, the project panel a quarter of the width on the left below it down
// to the bottom, the Errors window a sixth of the height along the bottom right of the panel,
// and the bean selector beside the inspector, as wide as the panel but at least 350.
TEST_F(ProgramWindows, ArrangeAllPlacesTheWindowsInTheDefaultArrangement) {
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    TBeanSelectorWin* selector = Selector();
    ASSERT_NE(selector, nullptr);
    TObjInspWin* inspector = Inspector();
    ASSERT_NE(inspector, nullptr);
    QWidget& main = *host.MainPanel();
    QWidget& errors = *host.ErrorWindow();
    for (QWidget* window : {&main, static_cast<QWidget*>(panel), &errors,
                            static_cast<QWidget*>(selector), static_cast<QWidget*>(inspector)}) {
        window->show();
    }
    main.setGeometry(30, 40, 500, main.height());
    panel->setGeometry(300, 300, 150, 200);
    errors.setGeometry(10, 10, 400, 100);
    inspector->setGeometry(420, 150, 300, 380);
    selector->setGeometry(5, 5, 400, 300);
    const int mainHeight = main.frameGeometry().height();
    const QRect area = main.screen()->availableGeometry();
    const int l = area.left();
    const int t = area.top();
    const int w = area.width();
    const int h = area.height();

    QAction* arrange = host.MainPanel()->Action(TMenuItem::ArrangeAll);
    ASSERT_NE(arrange, nullptr);
    arrange->trigger();
    QApplication::processEvents();

    // The places are the frames', so every border stays on the screen.
    EXPECT_EQ(main.frameGeometry(), QRect(l, t, w, mainHeight));
    const int y = t + mainHeight;
    EXPECT_EQ(panel->frameGeometry(), QRect(l, y, w / 4, h - (y - t)));
    EXPECT_EQ(errors.frameGeometry(), QRect(l + w / 4, t + h - h / 6, w - w / 4, h / 6));
    const QRect beside = inspector->frameGeometry();
    const QRect shown = selector->frameGeometry();
    EXPECT_EQ(shown.right(), std::min(beside.right(), area.right()));
    EXPECT_EQ(shown.top(), beside.top());
    EXPECT_EQ(shown.height(), beside.height());
    EXPECT_GE(shown.width(), std::max(350, w / 4));
}

// --- the project panel ------------------------------------------------------------------------

// The keys the node menus show act on the focused row, through the menu's enable rules.
TEST_F(ProgramWindows, PanelKeysRunTheFocusedNodesMenuItems) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    TBean* timer = Bean(*project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    // F12 on a bean: the inspector shows it.
    InspectorWindow().SetInspectMode(TInspectMode::Nothing);
    FocusInTree(*panel, *timer);
    QTest::keyClick(panel->TreeWidget(), Qt::Key_F12);
    EXPECT_EQ(InspectorWindow().InspectedNode(), timer);
    // Ctrl+E on a bean: "Bean Enabled" toggles it.
    const bool enabled = timer->GetEnabled();
    QTest::keyClick(panel->TreeWidget(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_NE(timer->GetEnabled(), enabled);
    // F1 on a bean: the "Help" item shows the bean's page.
    panel->activateWindow();
    FocusInTree(*panel, *timer);
    opened.files.clear();
    QTest::keyClick(panel->TreeWidget(), Qt::Key_F1);
    QApplication::processEvents();
    ASSERT_EQ(opened.files.size(), 1U);
    EXPECT_NE(ReadFileBytes(opened.files.front()).find("PeriodicTimer"), std::string::npos);
    // Frozen, Ctrl+E is disabled in the menu and does nothing.
    project->Status().Frozen = true;
    FocusInTree(*panel, *timer);
    const bool before = timer->GetEnabled();
    QTest::keyClick(panel->TreeWidget(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(timer->GetEnabled(), before);
    project->Status().Frozen = false;
}

// The tool bar's View menu switches to enabled items only and picks the configuration; its
// Help menu holds the panel's help.
TEST_F(ProgramWindows, PanelToolBarOpensItsThreeMenus) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_LE(panel->maximumWidth(), 330);
    EXPECT_NE(WindowList().FindListedWindow("Project Panel"), nullptr);
    QToolButton* view = panel->ToolButton(TPanelMenu::ViewMenu);
    QToolButton* help = panel->ToolButton(TPanelMenu::HelpMenu);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(panel->ToolButton(TPanelMenu::EditMenu), nullptr);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(view->isVisibleTo(panel));
    emit view->menu()->aboutToShow();
    QAction* enabledOnly = ActionOf(*view->menu(), QStringLiteral("&Enabled Items Only"));
    ASSERT_NE(enabledOnly, nullptr);
    const bool was = panel->TreeWidget()->Tree().ViewEnabledItemsOnly();
    enabledOnly->trigger();
    EXPECT_NE(panel->TreeWidget()->Tree().ViewEnabledItemsOnly(), was);
    QAction* select = ActionOf(*view->menu(), QStringLiteral("Select &Configuration"));
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->menu() != nullptr ? select->menu()->actions().size() : 0,
              project->GetConfigurationCount());
    emit help->menu()->aboutToShow();
    EXPECT_NE(ActionOf(*help->menu(), QStringLiteral("Help on &Project Panel")), nullptr);
}

// A right click on the tabs opens the project menu.
TEST_F(ProgramWindows, RightClickOnTheTabsOpensTheProjectMenu) {
    ASSERT_NE(OpenSample("First"), nullptr);
    ASSERT_NE(OpenSample("Second"), nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    panel->show();
    QTabBar& tabs = *panel->Tabs();
    const QPoint at = tabs.tabRect(0).center();
    // A right click, then the menu event the platform sends with it.
    QTest::mouseClick(&tabs, Qt::RightButton, {}, at);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, tabs.mapToGlobal(at));
    QApplication::sendEvent(&tabs, &menuEvent);
    QMenu* menu = panel->LastMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    for (const char* item : {"Add Bean(s) ...", "Close Projects ..."}) {
        EXPECT_NE(ActionOf(*menu, QString::fromLatin1(item)), nullptr) << item;
    }
    menu->close();
}

// The panel's keys work wherever the focus is in the panel, not only in the tree.
TEST_F(ProgramWindows, PanelKeysWorkWithTheFocusOffTheTree) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    TBean* timer = Bean(*project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    panel->activateWindow();
    FocusInTree(*panel, *timer);
    // Ctrl+C on the tool bar's button copies the focused bean.
    QToolButton* view = panel->ToolButton(TPanelMenu::ViewMenu);
    ASSERT_NE(view, nullptr);
    view->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), view);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("PTmr1")))
        << QApplication::clipboard()->text().left(80).toStdString();
    // F1 on the tabs shows the bean's help page.
    panel->Tabs()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), panel->Tabs());
    opened.files.clear();
    QTest::keyClick(panel->Tabs(), Qt::Key_F1);
    QApplication::processEvents();
    ASSERT_EQ(opened.files.size(), 1U);
    EXPECT_NE(ReadFileBytes(opened.files.front()).find("PeriodicTimer"), std::string::npos);
}

// A project file dropped on the tool bar or on the tabs opens in a tab of its own.
TEST_F(ProgramWindows, ProjectFilesDroppedOnTheToolBarOrTheTabsOpen) {
    ASSERT_NE(OpenSample("First"), nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    panel->show();
    TAppPanel& app = panel->App();
    const std::pair<QWidget*, const char*> sites[] = {{panel->ToolBar(), "Second"},
                                                      {panel->Tabs(), "Third"}};
    for (const auto& [site, folder] : sites) {
        const std::string file =
            m_setUp.SampleCopy("Projects/" + std::string(folder) + "/TimerUart.ks");
        const int before = app.ProjectCount();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
        const QPoint at = site->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(site, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(site, &drop);
        QApplication::processEvents();
        EXPECT_TRUE(enter.isAccepted()) << folder;
        EXPECT_EQ(app.ProjectCount(), before + 1) << folder;
    }
}

// The bean menu's Code Generation items tick the mode the generation uses: a bean stored as
// "preserve" is written always unless the project keeps user changes.
TEST_F(ProgramWindows, CodeGenerationMenuTicksTheModeTheGenerationUses) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    TBean* timer = Bean(*project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    ASSERT_EQ(timer->StoredGenCodeMode(), 0);
    const auto tickedItem = [&] {
        FocusInTree(*panel, *timer);
        panel->PopupMenu(TPanelMenu::Bean, panel->mapToGlobal(QPoint(10, 10)));
        QAction* generation = ActionOf(*panel->LastMenu(), QStringLiteral("Code Generation"));
        panel->LastMenu()->close();
        QString ticked;
        if (generation != nullptr && generation->menu() != nullptr) {
            for (QAction* item : generation->menu()->actions()) {
                if (item->isChecked()) {
                    ticked = item->text();
                }
            }
        }
        return ticked.toStdString();
    };
    const struct {
        std::uint8_t overwrite;
        const char* ticked;
    } cases[] = {{0, "Always Write Generated Bean Modules"},
                 {2, "Preserve User Changes in Generated Bean Modules"}};
    for (const auto& c : cases) {
        project->Status().OverwriteBeanDrv = c.overwrite;
        EXPECT_EQ(tickedItem(), c.ticked) << int(c.overwrite);
    }
}

// With the panel active the main window's Edit menu copies the focused bean.
TEST_F(ProgramWindows, MainEditMenuServesTheActivePanel) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    FocusInTree(*panel, *Bean(*project, "PTmr1"));
    panel->activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(panel->isActiveWindow());
    QMenu* edit = MainMenu(QStringLiteral("&Edit"));
    ASSERT_NE(edit, nullptr);
    emit edit->aboutToShow();
    QAction* copy = ActionOf(*edit, QStringLiteral("Copy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_EQ(copy->shortcut(), QKeySequence(QStringLiteral("Ctrl+Ins")));
    QAction* clear = ActionOf(*edit, QStringLiteral("Clear"));
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->isEnabled());
    EXPECT_EQ(clear->shortcut(), QKeySequence(QStringLiteral("Ctrl+Del")));
    QApplication::clipboard()->clear();
    copy->trigger();
    QApplication::processEvents();
    EXPECT_NE(QApplication::clipboard()->text().toStdString().find("PTmr1"), std::string::npos);
}

// The main and the event module are never removed by the clipboard commands: Ctrl+X in the tree
// and the main window's Cut and Clear (enabled while a bean was focused when the menu opened)
// leave them in the project, where the fragment could not have brought them back.
TEST_F(ProgramWindows, CutAndClearKeepTheMainAndEventModules) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    panel->activateWindow();
    QMenu* edit = MainMenu(QStringLiteral("&Edit"));
    ASSERT_NE(edit, nullptr);
    std::vector<TPrjNode*> modules;
    for (const auto& node : project->NodeList(11)) {
        if (dynamic_cast<const TMainEventProgram*>(node.get()) != nullptr && node->IsEnabled()) {
            modules.push_back(node.get());
        }
    }
    // The main module always; the event module while its file exists.
    ASSERT_FALSE(modules.empty());
    test::TScriptedResponder answers(ModalYes);
    const auto inProject = [&](const TPrjNode* module) {
        const auto& list = project->NodeList(11);
        return std::any_of(list.begin(), list.end(),
                           [&](const auto& node) { return node.get() == module; });
    };
    for (TPrjNode* module : modules) {
        const std::string name = module->GetName();
        FocusInTree(*panel, *module);
        QTest::keyClick(panel->TreeWidget(), Qt::Key_X, Qt::ControlModifier);
        ASSERT_TRUE(inProject(module)) << name << ": Ctrl+X";
        for (const char* command : {"Cut", "Clear"}) {
            FocusInTree(*panel, *Bean(*project, "PTmr1"));
            emit edit->aboutToShow();
            QAction* action = ActionOf(*edit, QString::fromLatin1(command));
            ASSERT_NE(action, nullptr);
            ASSERT_TRUE(action->isEnabled()) << command;
            FocusInTree(*panel, *module);
            action->trigger();
            QApplication::processEvents();
            ASSERT_TRUE(inProject(module)) << name << ": " << command;
        }
    }
    EXPECT_NE(Bean(*project, "PTmr1"), nullptr);
}

// Enter on a document runs "Open in External Viewer": the file goes to the desktop's program.
TEST_F(ProgramWindows, EnterOnADocumentOpensItExternally) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    const std::string file = DocumentationFile(project->Status(), "notes.txt");
    MakeDirectories(ParentDirectory(file));
    WriteFileAtomic(file, "notes\n");
    auto doc = std::make_unique<TDocumentation>(&project->Status());
    doc->SetName("notes.txt");
    auto& added = *project->AddNode(std::move(doc));
    panel->activateWindow();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        FocusInTree(*panel, added);
        opened.files.clear();
        QTest::keyClick(panel->TreeWidget(), key);
        QApplication::processEvents();
        ASSERT_EQ(opened.files.size(), 1U) << key;
        EXPECT_EQ(AbsolutePath(opened.files.front()), AbsolutePath(file));
    }
}

// "Export Beans ...": the main window's save dialog names the file; the selection is written.
TEST_F(ProgramWindows, ExportBeansWritesTheSelectionToTheChosenFile) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    const std::string file = m_setUp.folder.File("Exported.ks");
    std::string title;
    onModal = [&](QWidget& modal) {
        if (auto* dialog = dynamic_cast<QFileDialog*>(&modal)) {
            title = dialog->windowTitle().toStdString();
            test::ChooseInFileDialog(*dialog, file);
        }
    };
    FocusInTree(*panel, *Bean(*project, "PTmr1"));
    panel->PopupMenu(TPanelMenu::Prj, panel->mapToGlobal(QPoint(10, 10)));
    QAction* exportItem = ActionOf(*panel->LastMenu(), QStringLiteral("&Export Beans ..."));
    ASSERT_NE(exportItem, nullptr);
    panel->LastMenu()->close();
    exportItem->trigger();
    EXPECT_EQ(title, "Save project as");
    ASSERT_TRUE(FileExists(file));
    EXPECT_NE(ReadFileBytes(file).find("PTmr1"), std::string::npos);
}

// Freeze and unfreeze through the main window's menu: the panel's status line and rows follow,
// and the bean selector's tree.
TEST_F(ProgramWindows, FreezeShowsInThePanelAndUnfreezeTakesItBack) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    TBeanSelectorWin* selector = Selector();
    ASSERT_NE(selector, nullptr);
    selector->ShowWindow();
    QApplication::processEvents();
    QAction* freeze = host.MainPanel()->Action(TMenuItem::FreezeCode);
    ASSERT_NE(freeze, nullptr);
    const auto textColour = [&] {
        return panel->TreeWidget()->palette().color(QPalette::Active, QPalette::Text);
    };
    const auto selectorColour = [&] {
        return selector->Tree()->palette().color(QPalette::Active, QPalette::Text);
    };
    const QColor normal = textColour();
    const QColor selectorNormal = selectorColour();
    freeze->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(project->Status().Frozen);
    EXPECT_NE(panel->StatusLine()->text().toStdString().find("Generated code frozen"),
              std::string::npos);
    EXPECT_NE(textColour(), normal);
    EXPECT_NE(selectorColour(), selectorNormal);
    freeze->trigger();
    QApplication::processEvents();
    ASSERT_FALSE(project->Status().Frozen);
    EXPECT_EQ(panel->StatusLine()->text().toStdString().find("Generated code frozen"),
              std::string::npos);
    EXPECT_EQ(textColour(), normal);
    EXPECT_EQ(selectorColour(), selectorNormal);
}

// "Save Bean Settings as Template": the template dialog opens in the middle of the screen, and
// once the template is written the palette editor opens on the active palette page with the
// new template chosen.
TEST_F(ProgramWindows, SavedTemplateOpensThePaletteEditorWithIt) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    std::vector<std::string> dialogs;
    QRect templateDialog;
    QRect screen;
    std::string chosen;
    onModal = [&](QWidget& modal) {
        dialogs.push_back(modal.metaObject()->className());
        if (auto* dialog = dynamic_cast<TNewDevDlg*>(&modal)) {
            templateDialog = dialog->geometry();
            screen = dialog->screen()->geometry();
            dialog->NameEdit()->setText(QStringLiteral("SlowTimer"));
            dialog->OkButton()->click();
        } else if (auto* editor = dynamic_cast<TPagesEditorDlg*>(&modal)) {
            if (const QListWidgetItem* current = editor->AllDevices()->currentItem()) {
                chosen = current->text().toStdString();
            }
        }
    };
    FocusInTree(*panel, *Bean(*project, "PTmr1"));
    panel->PopupMenu(TPanelMenu::Bean, panel->mapToGlobal(QPoint(10, 10)));
    QAction* save = ActionOf(*panel->LastMenu(), QStringLiteral("Save Bean Settings as &Template"));
    ASSERT_NE(save, nullptr);
    panel->LastMenu()->close();
    save->trigger();
    EXPECT_EQ(dialogs, (std::vector<std::string>{"ds::TNewDevDlg", "ds::TPagesEditorDlg"}));
    EXPECT_EQ(chosen, "SlowTimer");
    EXPECT_NEAR(templateDialog.center().x(), screen.center().x(), 4);
    EXPECT_NEAR(templateDialog.center().y(), screen.center().y(), 4);
}

// A double click on a template in the palette editor edits it in the "Bean Template" dialog:
// with its author fixed, and a new name passes the dialog's own check before anything is written.
TEST_F(ProgramWindows, PaletteEditorRenamesATemplateThroughTheTemplateDialog) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    onModal = [](QWidget& modal) {
        if (auto* dialog = dynamic_cast<TNewDevDlg*>(&modal)) {
            dialog->NameEdit()->setText(QStringLiteral("SlowTimer"));
            dialog->OkButton()->click();
        }
    };
    std::string saved;
    project->SaveBeanAsTemplate("SlowTimer", "", saved, Bean(*project, "PTmr1"));
    ASSERT_FALSE(saved.empty());
    const std::string folder = DataFiles().UserRoot() + "/Templts/";
    ASSERT_TRUE(FileExists(folder + "SlowTimer.dev"));

    test::TScriptedResponder answers(ModalYes);
    bool authorFixed = false;
    std::vector<bool> openAfterOk;
    onModal = [&](QWidget& modal) {
        if (auto* editor = dynamic_cast<TPagesEditorDlg*>(&modal)) {
            QListWidget& candidates = *editor->AllDevices();
            ASSERT_NE(candidates.currentItem(), nullptr);
            ASSERT_EQ(candidates.currentItem()->text(), QStringLiteral("SlowTimer"));
            const QPoint at = candidates.visualItemRect(candidates.currentItem()).center();
            QTest::mouseClick(candidates.viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(candidates.viewport(), Qt::LeftButton, {}, at);
        } else if (auto* dialog = dynamic_cast<TNewDevDlg*>(&modal)) {
            authorFixed = !dialog->AuthorEdit()->isEnabled();
            for (const char* name : {"Slow-Timer", "PeriodicTimer", "FastTimer"}) {
                dialog->NameEdit()->setText(QString::fromLatin1(name));
                dialog->OkButton()->click();
                openAfterOk.push_back(dialog->result() != QDialog::Accepted);
            }
        }
    };
    (void)EditBeansPaletteDialog(host.MainPanel(), "", "SlowTimer");
    onModal = nullptr;
    EXPECT_TRUE(authorFixed);
    EXPECT_EQ(openAfterOk, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(answers.texts,
              (std::vector<std::string>{
                  "Template name must be an identifier. Bad character \"-\".",
                  "Bean \"PeriodicTimer\" is already defined. Please, enter another template "
                  "name.",
                  "Are you sure? Do you really want to rename template to \"FastTimer\"?"}));
    EXPECT_FALSE(FileExists(folder + "Slow-Timer.dev"));
    EXPECT_FALSE(FileExists(folder + "PeriodicTimer.dev"));
    EXPECT_TRUE(FileExists(folder + "FastTimer.dev"));
    EXPECT_FALSE(FileExists(folder + "SlowTimer.dev"));
}

// A rename that changes only the letter case keeps the one template: its file stays and the
// catalogue holds it once, under the new spelling.
TEST_F(ProgramWindows, PaletteEditorRenamesATemplateInLetterCaseOnly) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    onModal = [](QWidget& modal) {
        if (auto* dialog = dynamic_cast<TNewDevDlg*>(&modal)) {
            dialog->NameEdit()->setText(QStringLiteral("SlowTimer"));
            dialog->OkButton()->click();
        }
    };
    std::string saved;
    project->SaveBeanAsTemplate("SlowTimer", "", saved, Bean(*project, "PTmr1"));
    const std::string file = DataFiles().UserRoot() + "/Templts/SlowTimer.dev";
    ASSERT_TRUE(FileExists(file));

    test::TScriptedResponder answers(ModalYes);
    onModal = [&](QWidget& modal) {
        if (auto* editor = dynamic_cast<TPagesEditorDlg*>(&modal)) {
            QListWidget& candidates = *editor->AllDevices();
            ASSERT_NE(candidates.currentItem(), nullptr);
            const QPoint at = candidates.visualItemRect(candidates.currentItem()).center();
            QTest::mouseClick(candidates.viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(candidates.viewport(), Qt::LeftButton, {}, at);
        } else if (auto* dialog = dynamic_cast<TNewDevDlg*>(&modal)) {
            dialog->NameEdit()->setText(QStringLiteral("SLOWTIMER"));
            dialog->OkButton()->click();
        }
    };
    (void)EditBeansPaletteDialog(host.MainPanel(), "", "SlowTimer");
    onModal = nullptr;
    EXPECT_EQ(answers.texts.size(), 2u);
    EXPECT_TRUE(FileExists(file));
    const TCatalogueList& templates = *Catalogue().BeanTemplates;
    EXPECT_EQ(std::count_if(templates.begin(), templates.end(),
                            [](const TCatalogueEntry& e) { return SameText(e.Name, "SlowTimer"); }),
              1);
    const int kept = FindCatalogueEntry(templates, "SlowTimer");
    ASSERT_GE(kept, 0);
    EXPECT_EQ(templates[static_cast<std::size_t>(kept)].Name, "SLOWTIMER");
}

// The project menu's "Add Bean(s) ..." opens the modal selector in the middle of the screen.
TEST_F(ProgramWindows, ModalSelectorOpensInTheMiddleOfTheScreen) {
    ASSERT_NE(OpenSample(), nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    QRect shown;
    QRect screen;
    onModal = [&](QWidget& modal) {
        if (dynamic_cast<TBeanSelectorWin*>(&modal) != nullptr) {
            shown = modal.geometry();
            screen = modal.screen()->geometry();
        }
    };
    panel->PopupMenu(TPanelMenu::Prj, panel->mapToGlobal(QPoint(10, 10)));
    QAction* add = ActionOf(*panel->LastMenu(), QStringLiteral("Add Bean(s) ..."));
    ASSERT_NE(add, nullptr);
    panel->LastMenu()->close();
    add->trigger();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_NEAR(shown.center().x(), screen.center().x(), 4);
    EXPECT_NEAR(shown.center().y(), screen.center().y(), 4);
}

// The status line's third part is the debugger's state.
TEST_F(ProgramWindows, PanelStatusLineShowsTheDebuggersState) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    TRecordingDebugger debugger;
    debugger.state = DebugStateRunning;
    SetDebugger(&debugger);
    project->SetModifiedFlag(!project->Modified());
    const std::string running = panel->StatusLine()->text().toStdString();
    SetDebugger(nullptr);
    project->SetModifiedFlag(!project->Modified());
    EXPECT_NE(running.find("Running"), std::string::npos) << running;
    EXPECT_NE(panel->StatusLine()->text().toStdString().find("No init"), std::string::npos);
}

// The status line's hint says what each of its fields shows.
TEST_F(ProgramWindows, PanelStatusLineHintExplainsItsFields) {
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->StatusLine()->toolTip().toStdString(),
              "This status line shows status of current project:\r\n"
              " - The first field shows if the project is \"modified\" or \"saved\".\r\n"
              " - The second field shows if project code is \"modified\" or \"generated\" or "
              "\"compiled\".\r\n"
              " - The third field shows if debugger status is \"no init\" (=not initialized) or "
              "\"object\" (=object loaded) or \"reset\" or \"loaded\" or \"running\" or "
              "\"tracing\" or \"stoped\".");
}

// The panel can be made no taller than its screen, nor than 3072 pixels on a taller one.
TEST_F(ProgramWindows, PanelIsNoTallerThanItsScreen) {
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    panel->show();
    QApplication::processEvents();
    ASSERT_NE(panel->screen(), nullptr);
    const int screenHeight = panel->screen()->geometry().height();
    EXPECT_EQ(panel->maximumHeight(), std::min(screenHeight, 3072));
    EXPECT_EQ(panel->maximumWidth(), 330);
    EXPECT_EQ(panel->minimumSize(), QSize(128, 200));
}

// The text part of a row reaches the end of its label.
TEST_F(ProgramWindows, TheLabelsLastLettersAreItsText) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    FocusInTree(*panel, *Bean(*project, "PTmr1"));
    TProjectTreeWidget& tree = *panel->TreeWidget();
    const QModelIndex at = tree.currentIndex();
    const QRect row = tree.visualRect(at);
    int first = -1;
    int last = -1;
    for (int x = row.left(); x < row.left() + 400; ++x) {
        if (tree.PartAt(QPoint(x, row.center().y())) == TItemPart::Text) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    ASSERT_GE(first, 0);
    const int label = tree.fontMetrics().horizontalAdvance(at.data(Qt::DisplayRole).toString());
    EXPECT_GE(last - first + 1, label);
}

// The panel's status line follows the project's flags whenever one changes: a period typed into
// the inspector puts the code out of date, also over a build; a generation brings it back; a copy
// saved elsewhere leaves the line as it was, and a save then says so.
TEST_F(ProgramWindows, TheStatusLineFollowsTheProjectsFlags) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    const auto status = [panel] { return panel->StatusLine()->text().toStdString(); };
    const auto generate = [this] {
        emit host.MainPanel()->Menu(TMenu::Code)->aboutToShow();
        QAction* action = host.MainPanel()->Action(TMenuItem::GenerateCode);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        QApplication::processEvents();
    };
    TBean* timer = Bean(*project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    TInspItem* period = timer->PropertyList()->FindBySymbol("Period");
    ASSERT_NE(period, nullptr);
    TObjInspWin* window = Inspector();
    ASSERT_NE(window, nullptr);
    // The period typed into the inspector's row.
    const auto typePeriod = [&](const char* text) {
        window->show();
        window->Presenter().SetInspectMode(TInspectMode::Bean);
        window->Presenter().Inspect(timer);
        window->activateWindow();
        auto& box = *dynamic_cast<TInspectorBox*>(window->Control());
        box.Model().SelectItem(period);
        ASSERT_TRUE(box.Model().OpenEditor(true));
        QApplication::processEvents();
        QTest::keyClicks(box.Editor(), QString::fromLatin1(text));
        QTest::keyClick(box.Editor(), Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_EQ(period->getText(), text);
    };
    generate();
    ASSERT_TRUE(project->Modified());
    EXPECT_EQ(status(), "Modified  |  Code generated  |  No init");
    typePeriod("3 ms");
    EXPECT_EQ(status(), "Modified  |  Modified  |  No init");
    generate();
    project->SetBuildState(true);
    EXPECT_EQ(status(), "Modified  |  Compiled  |  No init");
    typePeriod("2 ms");
    EXPECT_EQ(status(), "Modified  |  Modified  |  No init");
    generate();
    ASSERT_TRUE(project->Modified());

    QAction* copy = ProjectMenuItem(QStringLiteral("Copy Project To ..."));
    ASSERT_NE(copy, nullptr);
    MakeDirectories(m_setUp.folder.File("Spare"));
    const std::string spare = m_setUp.folder.File("Spare/Spare.ks");
    onModal = [&spare](QWidget& modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(&modal)) {
            test::ChooseInFileDialog(*dialog, spare);
        }
    };
    copy->trigger();
    QApplication::processEvents();
    onModal = {};
    ASSERT_TRUE(FileExists(spare));
    EXPECT_EQ(status(), "Modified  |  Code generated  |  No init");
    ASSERT_TRUE(host.Services().Files().SaveProject());
    EXPECT_EQ(status(), "Saved  |  Code generated  |  No init");
}

// --- the inspector and the table of bean settings ------------------------------------------------

// Ctrl+T outside the template editor runs the panel's "Save Bean Settings as Template".
TEST_F(ProgramWindows, InspectorSavesTheBeanAsTemplateThroughTheProjectTree) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TObjInspWin* window = Inspector();
    ASSERT_NE(window, nullptr);
    TBean* timer = Bean(*project, "PTmr1");
    window->Presenter().SetInspectMode(TInspectMode::Bean);
    window->Presenter().Inspect(timer);
    std::string dialog;
    onModal = [&](QWidget& modal) { dialog = modal.metaObject()->className(); };
    window->show();
    QAction* save = window->findChild<QAction*>(QStringLiteral("SaveTemplate"));
    ASSERT_NE(save, nullptr);
    save->trigger();
    EXPECT_EQ(dialog, "ds::TNewDevDlg");
}

// At the inspector's first size the sample's long values and the CPU bean's page names show
// whole: a vector name in its column, every tab's text in its tab.
TEST_F(ProgramWindows, TheInspectorsFirstSizeShowsLongValuesAndPageNamesWhole) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TObjInspWin* window = Inspector();
    ASSERT_NE(window, nullptr);
    window->show();
    auto& box = *dynamic_cast<TInspectorBox*>(window->Control());
    const QFontMetrics metrics = box.fontMetrics();
    window->Presenter().SetInspectMode(TInspectMode::Bean);
    window->Presenter().Inspect(Bean(*project, "PTmr1"));
    QApplication::processEvents();
    // The value's room, as the box draws it: from the column's edge to its end or to the
    // first of the row's buttons.
    const auto room = [&box](int row) {
        const TInspectorBoxModel& model = box.Model();
        int right = model.Column2End();
        if (model.Button1Image(row) >= 0) {
            right = std::min(right, model.Button1Rect(row).left);
        }
        if (model.Button2Image(row) >= 0) {
            right = std::min(right, model.Button2Rect(row).left);
        }
        return right - (model.Column1End() + 4);
    };
    bool vector = false;
    for (int row = 0; row < box.Model().RowCount(); ++row) {
        const TInspItem* item = box.Model().ItemAtRow(row);
        if (item != nullptr && item->getDisplayText() == "TIMER0_COMPA_vect") {
            vector = true;
            EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("TIMER0_COMPA_vect")), room(row));
        }
    }
    EXPECT_TRUE(vector) << "the timer shows its interrupt vector";
    window->Presenter().InspectComponent(*project->TargetCpuBean());
    QApplication::processEvents();
    QTabBar* tabs = window->TabBar();
    ASSERT_GT(tabs->count(), 1);
    for (int i = 0; i < tabs->count(); ++i) {
        QString text = tabs->tabText(i);
        text.remove(QLatin1Char('&'));
        SCOPED_TRACE(text.toStdString());
        EXPECT_GE(tabs->tabRect(i).width(), tabs->fontMetrics().horizontalAdvance(text));
    }
}

// A selection the program makes moves the inspector's editor with it: with the editor on "Bean
// name", the presenter selects "Width" (as undo, the memory map and the beans table do); what is
// typed then changes Width, never the bean's name.
TEST_F(ProgramWindows, TheInspectorsEditorFollowsASelectionTheProgramMakes) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TObjInspWin* window = Inspector();
    ASSERT_NE(window, nullptr);
    TBean* serial = Bean(*project, "Ser1");
    ASSERT_NE(serial, nullptr);
    window->show();
    window->Presenter().SetInspectMode(TInspectMode::Bean);
    window->Presenter().Inspect(serial);
    window->activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(window->isActiveWindow());
    auto& box = *dynamic_cast<TInspectorBox*>(window->Control());
    TInspItem* name = nullptr;
    for (int row = 0; row < box.Model().RowCount(); ++row) {
        if (box.Model().ItemAtRow(row)->itemName() == "Bean name") {
            name = box.Model().ItemAtRow(row);
        }
    }
    ASSERT_NE(name, nullptr);
    box.Model().SelectItem(name);
    ASSERT_TRUE(box.Model().OpenEditor(true));
    QApplication::processEvents();
    ASSERT_TRUE(box.Editor()->hasFocus());
    TInspItem* width = serial->PropertyList()->FindBySymbol("Width");
    ASSERT_NE(width, nullptr);
    ASSERT_NE(width->getText(), "7 bits");

    window->Presenter().SelectItem(*width);
    // The selected row's paint posts the editor request, which the next pass of the loop runs.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(box.Model().EditedItem(), width);
    EXPECT_TRUE(box.Editor()->hasFocus());
    EXPECT_EQ(box.Editor()->selectedText(), ToQString(width->getText()));
    QTest::keyClicks(box.Editor(), QStringLiteral("7 bits"));
    QTest::keyClick(box.Editor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(serial->GetDeviceName(), "Ser1");
    EXPECT_EQ(width->getText(), "7 bits");
}

// The inspector's "&Autoconnect" acts on the shown bean of the program's project: the bean is
// connected to the target CPU as one step of the project's undo.
TEST_F(ProgramWindows, AutoconnectConnectsTheShownBeanAsOneUndoStep) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TObjInspWin* window = Inspector();
    ASSERT_NE(window, nullptr);
    TBean* timer = Bean(*project, "PTmr1");
    window->Presenter().SetInspectMode(TInspectMode::Bean);
    window->Presenter().Inspect(timer);
    window->show();
    QAction* autoconnect = nullptr;
    for (QAction* action : window->findChildren<QAction*>()) {
        autoconnect = action->text() == QStringLiteral("&Autoconnect") ? action : autoconnect;
    }
    ASSERT_NE(autoconnect, nullptr);
    project->Status().UndoQueue->SetDepth(20);
    project->TakeUndoSnapshot(); // as the idle step does before a change
    project->SetModifiedFlag(false);
    autoconnect->trigger();
    EXPECT_TRUE(project->Modified());
    EXPECT_EQ(project->Status().UndoQueue->UndoCaption(),
              "Autoconnect bean \"PTmr1\" to the Target CPU");
    EXPECT_EQ(timer->ErrorFlags() & TBeanError::ItemError, 0U);
}

// With "Auto open Bean Inspector", a bean added from the selector while the inspector is hidden
// brings the inspector back, showing the new bean.
TEST_F(ProgramWindows, ABeanAddedWhileTheInspectorIsHiddenBringsItBack) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TObjInspWin* window = Inspector();
    ASSERT_NE(window, nullptr);
    const bool autoOpen = ProgramOptions().AutoOpenPropEdit;
    ProgramOptions().AutoOpenPropEdit = true;
    window->hide();
    ASSERT_FALSE(window->isVisible());
    const int beans = project->GetBeanCount();
    TBeanSelectorWin* selector = Selector();
    ASSERT_NE(selector, nullptr);
    selector->ShowWindow();
    QApplication::processEvents();
    selector->Presenter().SetMode(TSelectorMode::Alphabet);
    QApplication::processEvents();
    TSelectorNode* lamp = selector->Presenter().FindByPath("NoticeLamp");
    ASSERT_NE(lamp, nullptr);
    selector->Presenter().Focus(lamp);
    selector->Presenter().AddFocused();
    QApplication::processEvents();
    ProgramOptions().AutoOpenPropEdit = autoOpen;
    ASSERT_EQ(project->GetBeanCount(), beans + 1);
    EXPECT_TRUE(window->isVisible());
    const TComp* const shown = window->Presenter().InspectedBean();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetTypeName(), "NoticeLamp");
}

// Each way of asking the inspector for a bean shows the closed inspector again with the bean:
// the bean menu's "Bean &Inspector", F12 and a double click in the tree, and a double click on
// a cell of the table of beans settings.
TEST_F(ProgramWindows, InspectingABeanShowsTheClosedInspector) {
    const TShownTable shown = ShowTheSamplesTimersTable();
    ASSERT_NE(shown.table, nullptr);
    TBean* const timer = shown.timer;
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    TObjInspWin* window = Inspector();
    ASSERT_NE(window, nullptr);
    TProjectTreeWidget& treeWidget = *panel->TreeWidget();
    const auto closeInspector = [&] {
        window->show();
        window->close();
        InspectorWindow().SetInspectMode(TInspectMode::Nothing);
        QApplication::processEvents();
        ASSERT_FALSE(window->isVisible());
    };
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"bean menu",
         [&] {
             FocusInTree(*panel, *timer);
             panel->PopupMenu(TPanelMenu::Bean, panel->mapToGlobal(QPoint(10, 10)));
             QAction* inspect = ActionOf(*panel->LastMenu(), QStringLiteral("Bean &Inspector"));
             ASSERT_NE(inspect, nullptr);
             panel->LastMenu()->close();
             inspect->trigger();
         }},
        {"F12",
         [&] {
             FocusInTree(*panel, *timer);
             QTest::keyClick(&treeWidget, Qt::Key_F12);
         }},
        {"double click in the tree",
         [&] {
             FocusInTree(*panel, *timer);
             const QModelIndex index =
                 treeWidget.Model().IndexOf(treeWidget.Tree().FindNodeItem(timer));
             ASSERT_TRUE(index.isValid());
             treeWidget.scrollTo(index);
             const QPoint at = treeWidget.visualRect(index).center();
             QTest::mouseClick(treeWidget.viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(treeWidget.viewport(), Qt::LeftButton, {}, at);
         }},
        {"double click in the table",
         [&] {
             QTreeWidget& list = *shown.table->List();
             shown.table->show();
             QApplication::processEvents();
             ASSERT_GE(list.topLevelItemCount(), 1);
             const QPoint at = list.visualItemRect(list.topLevelItem(0)).center();
             QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
         }},
    };
    for (const auto& [name, inspect] : ways) {
        SCOPED_TRACE(name);
        closeInspector();
        inspect();
        QApplication::processEvents();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->Presenter().InspectedNode(), timer);
    }
}

// A double click on a configuration shows its items in the closed inspector.
TEST_F(ProgramWindows, ConfigurationDoubleClickShowsTheClosedInspector) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TProjectPanel* panel = Panel();
    TObjInspWin* window = Inspector();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(window, nullptr);
    (void)project->CreateConfiguration();
    QApplication::processEvents();
    ASSERT_GT(project->GetConfigurationCount(), 0);
    // The new configuration's name is taken as proposed.
    if (auto* name = panel->TreeWidget()->findChild<QLineEdit*>()) {
        QTest::keyClick(name, Qt::Key_Return);
        QApplication::processEvents();
    }
    TPrjNode* configuration = project->GetConfiguration(0);
    window->show();
    window->close();
    QApplication::processEvents();
    ASSERT_FALSE(window->isVisible());
    FocusInTree(*panel, *configuration);
    TProjectTreeWidget& treeWidget = *panel->TreeWidget();
    const QModelIndex index =
        treeWidget.Model().IndexOf(treeWidget.Tree().FindNodeItem(configuration));
    ASSERT_TRUE(index.isValid());
    treeWidget.scrollTo(index);
    const QPoint at = treeWidget.visualRect(index).center();
    QTest::mouseClick(treeWidget.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(treeWidget.viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_EQ(window->Presenter().ShownList(),
              &dynamic_cast<TConfiguration&>(*configuration).ConfigItems());
    EXPECT_TRUE(window->isVisible());
}

// The table of beans settings is not built at start; the model's showing of a table builds it
// and fills the program's own window.
TEST_F(ProgramWindows, TheBeansTableIsBuiltWhenTheModelFirstShowsIt) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TBean* timer = Bean(*project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    auto* table = dynamic_cast<TBeansTableWnd*>(&BeansTableWindow());
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(table->ListBuilt());
    EXPECT_FALSE(table->isVisible());
    const TLines description = TimersTable();
    BeansTableWindow().ShowTable(description, timer->GetId(), project);
    QApplication::processEvents();
    ASSERT_TRUE(table->ListBuilt());
    EXPECT_TRUE(table->isVisible());
    EXPECT_TRUE(table->List()->isVisible());
    ASSERT_GE(table->List()->topLevelItemCount(), 1);
    EXPECT_EQ(static_cast<std::size_t>(table->List()->topLevelItemCount()),
              table->Presenter().Rows().size());
    EXPECT_EQ(table->List()->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(table->List()->topLevelItem(0)->text(0).toStdString(),
              table->Presenter().CellText(table->Presenter().Rows().front(), 0));
    EXPECT_FALSE(table->List()->topLevelItem(0)->text(0).isEmpty());
}

// A change recorded while the table is shown: the idle step builds it again, and a double click
// then shows the bean, also while the inspector showed a configuration.
TEST_F(ProgramWindows, BeanTableCatchesUpWithRecordedChanges) {
    const TShownTable shown = ShowTheSamplesTimersTable();
    ASSERT_NE(shown.table, nullptr);
    TProjectStd* const project = shown.project;
    TBean* const timer = shown.timer;
    TBeansTableWnd* const table = shown.table;
    ASSERT_TRUE(table->Presenter().Valid());
    project->Changed("a change");
    EXPECT_FALSE(table->Presenter().Valid());
    project->ProcessPendingRequests();
    EXPECT_TRUE(table->Presenter().Valid());
    InspectorWindow().SetInspectMode(TInspectMode::ConfigurationProperties);
    EXPECT_TRUE(table->Presenter().OpenCell(0, 0));
    EXPECT_EQ(InspectorWindow().InspectedNode(), timer);
}

// Closing the project closes the table that shows it: the table forgets the project, which the
// next project's idle step would otherwise reach after it was freed.
TEST_F(ProgramWindows, ClosingTheProjectClosesItsBeansTable) {
    const TShownTable shown = ShowTheSamplesTimersTable();
    ASSERT_NE(shown.table, nullptr);
    TBeansTableWnd* const table = shown.table;
    QApplication::processEvents();
    ASSERT_TRUE(table->isVisible());
    ASSERT_FALSE(table->Presenter().Rows().empty());

    ASSERT_TRUE(host.Services().Files().CloseProject(true));
    QApplication::processEvents();
    EXPECT_FALSE(table->isVisible());
    EXPECT_TRUE(table->Presenter().Rows().empty());
    if (TProjectStd* next = host.Services().CurrentProject()) {
        next->ProcessPendingRequests();
    }
    EXPECT_FALSE(table->isVisible());
}

// Opening a group of the CPU's "Used" page records no change.
TEST_F(ProgramWindows, UsedPageGroupsOpenWithoutAChange) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TObjInspWin* window = Inspector();
    ASSERT_NE(window, nullptr);
    auto* cpu = project->TargetCpuBean();
    ASSERT_NE(cpu, nullptr);
    window->Presenter().SetInspectMode(TInspectMode::Bean);
    window->Presenter().InspectComponent(*cpu);
    int used = -1;
    for (int i = 0; i < window->TabBar()->count(); ++i) {
        used = window->TabBar()->tabText(i) == QStringLiteral("&Used") ? i : used;
    }
    ASSERT_GE(used, 0);
    window->TabBar()->setCurrentIndex(used);
    project->SetModifiedFlag(false);
    const std::string undo = project->Status().UndoQueue->UndoCaption();
    auto& box = *dynamic_cast<TInspectorBox*>(window->Control());
    TInspItem* group = nullptr;
    for (int row = 0; row < box.Model().RowCount() && group == nullptr; ++row) {
        TInspItem* item = box.Model().ItemAtRow(row);
        group = item != nullptr && item->itemName() == "I/O Ports" ? item : nullptr;
    }
    ASSERT_NE(group, nullptr);
    box.Model().SelectItem(group);
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_FALSE(project->Modified());
    EXPECT_EQ(project->Status().UndoQueue->UndoCaption(), undo);
}

// The manual search of the project panel's CPU menu and of the selector's peripheral rows is
// the main menu's: it opens the PDF search on the chip's manual.
TEST_F(ProgramWindows, PanelAndSelectorSearchTheManualThroughTheMenusSearch) {
    if (!FileExists("/usr/bin/pdftotext")) {
        GTEST_SKIP() << "pdftotext is missing";
    }
    m_setUp.folder.Write("Data/dadarev-studio/CPUs/Davez/manual.pdf",
                         test::MinimalPdf({"Contents", "Serial channel", "Timer module"}));
    m_setUp.folder.Write("Data/dadarev-studio/CPUs/Davez/Davez_PDFsrchPrphs.cfg",
                         "[PDFsearchPeripherals]\n_<ALL>_=CPUs\\Davez\\manual.pdf\n");
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    TProjectPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    TBeanSelectorWin* selector = Selector();
    ASSERT_NE(selector, nullptr);
    selector->ShowWindow();
    ASSERT_TRUE(selector->Presenter().SetMode(TSelectorMode::OnChip));
    QApplication::processEvents();
    const TSelectorNode& root = selector->Presenter().Root();
    ASSERT_FALSE(root.children.empty());
    TSelectorNode* cpuRow = root.children.front().get();
    const auto closeSearch = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("ds::TPDFSearchForm")) {
                widget->close();
            }
        }
        QApplication::processEvents();
    };
    const auto searchShown = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("ds::TPDFSearchForm") && widget->isVisible()) {
                return widget->windowTitle().toStdString();
            }
        }
        return std::string();
    };

    // The CPU's menu in the project tree.
    QTreeView& view = *selector->Tree();
    const QModelIndex index = view.model()->index(0, 0);
    view.scrollTo(index);
    const QPoint at = view.visualRect(index).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &click);
    ASSERT_NE(panel->LastMenu(), nullptr);
    QAction* search =
        ActionOf(*panel->LastMenu(), QStringLiteral("Search in PDF Documentation ..."));
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->isEnabled());
    panel->LastMenu()->close();
    search->trigger();
    QApplication::processEvents();
    EXPECT_EQ(searchShown(), "PDF Search - manual.pdf");
    closeSearch();
    EXPECT_EQ(searchShown(), "");

    // A peripheral row of the selector.
    TSelectorNode* peripheral = nullptr;
    const std::function<void(TSelectorNode&)> find = [&](TSelectorNode& node) {
        for (const auto& child : node.children) {
            if (peripheral == nullptr &&
                selector->Presenter().MenuFor(child.get()) == TSelectorMenu::PrphFolder) {
                peripheral = child.get();
            }
            find(*child);
        }
    };
    find(*cpuRow);
    ASSERT_NE(peripheral, nullptr);
    selector->SelectNode(peripheral);
    selector->Presenter().RunPeripheralCommand(TPrphCommand::SearchPdf);
    QApplication::processEvents();
    EXPECT_EQ(searchShown(), "PDF Search - manual.pdf") << peripheral->text;
    closeSearch();
}

// The element count of a list is typed in the program's inspector: on the shipped PulseTally
// bean, "3" and Enter on "Step sizes" give three steps; a count beyond its four steps beeps once
// and gives four.
TEST_F(ProgramWindows, AListsCountIsTypedInTheInspector) {
    TProjectStd* project = OpenSample();
    ASSERT_NE(project, nullptr);
    auto* tally = dynamic_cast<TBean*>(project->AddBean("PulseTally", "", true, false, false));
    ASSERT_NE(tally, nullptr);
    auto* steps = dynamic_cast<TListItem*>(tally->PropertyList()->FindBySymbol("Steps"));
    ASSERT_NE(steps, nullptr);
    ASSERT_EQ(steps->count(), 1);
    TObjInspWin* window = Inspector();
    ASSERT_NE(window, nullptr);
    window->show();
    window->Presenter().SetInspectMode(TInspectMode::Bean);
    window->Presenter().Inspect(tally);
    window->activateWindow();
    QApplication::processEvents();
    auto& box = *dynamic_cast<TInspectorBox*>(window->Control());
    const auto select = [&] {
        const int row = box.Model().RowIndexOf(*steps);
        ASSERT_GE(row, 0);
        QTest::mouseClick(&box, Qt::LeftButton, {}, box.NamePoint(row));
        QApplication::processEvents();
        ASSERT_TRUE(box.Editor()->isVisible());
    };
    select();
    QTest::keyClicks(box.Editor(), "3");
    QTest::keyClick(box.Editor(), Qt::Key_Return);
    EXPECT_EQ(steps->count(), 3);
    EXPECT_EQ(steps->getText(), "3");
    const TBeepCount beeps;
    select();
    QTest::keyClicks(box.Editor(), "9");
    QTest::keyClick(box.Editor(), Qt::Key_Return);
    EXPECT_EQ(steps->count(), 4);
    EXPECT_EQ(TBeepCount::beeps, 1);
}
} // namespace
} // namespace ds
