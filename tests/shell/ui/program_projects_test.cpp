// The program with its project panel, offscreen: projects opened in tabs come back at the next
// start, the one selected at the end loaded and current, the others loading when first chosen.

#include "shell/ui/program_host.h"

#include "shell/i_help_commands.h"
#include "shell/ui/check_list_dlg.h"

#include "environment/ui/new_project_dlg.h"
#include "foundation/file_pak.h"
#include "foundation/message_box.h"
#include "foundation/ui/message_dlg.h"
#include "items/i_shell.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/project_std.h"
#include "projectui/project_tree.h"
#include "projectui/ui/bean_selector_win.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel.h"
#include "projectui/ui/project_panel_program.h"
#include "projectui/ui/project_tree_widget.h"

#include "support/recording_help_commands.h"
#include "support/ui/inspector_steps.h"
#include "support/ui/program_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QTabBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

// Runs a whole program host inside the test process and drives it through its menus, panels and
// modal windows. A test prepares files in the fixture's own folders, calls Start, works through
// the host's services, and clears the modified flags before End so that closing has no changes to
// ask about. Modal windows run their own event loop inside the triggering call, so a test sets
// onModal beforehand and the answer is given from within that call. Tests that check persistence
// end one host and read the files it wrote, and some then start another host on the same folders.
class ProgramProjects : public ::testing::Test {
protected:
    // A program's windows made as the main block makes them, and the first activation run.
    std::unique_ptr<TProgramHost> Start(bool withInspector = false) {
        // The host gets no command-line arguments, so what a start opens comes from the files
        // under the set-up's roots alone. A test that wants a particular state must therefore
        // write those files before calling Start.
        auto host = std::make_unique<TProgramHost>(std::vector<std::string>{}, m_setUp.roots,
                                                   MakeProgramErrorWindow, MakeProgramProjectPanel);
        // The maker has to be set before StartProgramWindows makes the windows. Tests that leave
        // the inspector out do not depend on it.
        if (withInspector) {
            host->SetInspectorWindowMaker(MakeProgramInspectorWindow);
        }
        test::StartProgramWindows(*host);
        return host;
    }

    // Clear the modified flag of every project the test changed before calling this, as a modified
    // project can raise a question that the set-up answers with No or Cancel.
    static void End(TProgramHost& host) { test::EndProgram(host); }

    // Looks only at the main panel's direct children, so a project panel nested deeper is not
    // found and the result is nullptr. Callers assert on it before they use the tabs or the tree.
    static TProjectPanel* PanelWindow(TProgramHost& host) {
        return host.MainPanel()->findChild<TProjectPanel*>(QString(), Qt::FindDirectChildrenOnly);
    }

    // The name serves as both folder and file: "Motor" gives
    // Data/dadarev-studio/Projects/Motor/Motor.ks. The returned path is what later checks compare
    // with GetFileName, so keep it instead of building it again.
    std::string Sample(const std::string& name) {
        return m_setUp.SampleCopy("Data/dadarev-studio/Projects/" + name + "/" + name + ".ks");
    }

    // Sees each modal window before it closes (a dialog the test answers); nothing until set.
    std::function<void(QWidget&)> onModal;
    // A question closes at once (No, or Cancel where offered): the test never waits.
    test::TProgramTestSetUp m_setUp{[this](QWidget& modal) {
        // Calling an empty std::function throws, hence the test. The member is read anew for each
        // modal window, so a test can set, replace or clear it while a host runs. It is declared
        // before m_setUp and so outlives the set-up that calls it.
        if (onModal) {
            onModal(modal);
        }
    }};
};

// The first host ends with Pump selected and Motor in the other tab, and the second must rebuild
// that from the files alone. The two projects are stored in different files, which the middle part
// checks before the second start reads them.
TEST_F(ProgramProjects, TwoOpenProjectsComeBackInTheirTabsAtTheNextStart) {
    const std::string motor = Sample("Motor");
    const std::string pump = Sample("Pump");
    {
        std::unique_ptr<TProgramHost> host = Start();
        TShellServices& services = host->Services();
        ASSERT_TRUE(services.Files().OpenProjectFile(motor));
        // CurrentProject changes with the next open, so Motor's flag has to be cleared here,
        // before Pump takes its place.
        services.CurrentProject()->SetModifiedFlag(false);
        ASSERT_TRUE(services.Files().OpenProjectFile(pump));
        services.CurrentProject()->SetModifiedFlag(false);
        ASSERT_EQ(services.Panel().ProjectCount(), 2);
        TProjectPanel* panel = PanelWindow(*host);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->Tabs()->count(), 2);
        EXPECT_EQ(panel->Tabs()->tabText(1).toStdString(), "Pump");
        // rfind with position 0 can match only at the start, so this is a prefix test: the title
        // may go on after "[Pump]".
        EXPECT_EQ(host->MainPanel()->windowTitle().toStdString().rfind("Dadarev Studio [Pump]", 0),
                  0U);

        // The File menu lists both open projects.
        host->MainPanel()->FileMenuOpening();
        // The submenu has no accessor here and is found by its caption, ampersand included.
        // FileMenuOpening is called directly because the menu is never really opened, and the list
        // is brought up to date there.
        QMenu* opened = nullptr;
        for (QAction* action : host->MainPanel()->FileMenu()->actions()) {
            if (action->menu() != nullptr && action->text() == QStringLiteral("Opened &Projects")) {
                opened = action->menu();
            }
        }
        ASSERT_NE(opened, nullptr);
        ASSERT_EQ(opened->actions().size(), 2);
        EXPECT_EQ(opened->actions()[0]->text().toStdString(), "&1. " + motor);

        // The desktop saved with the project keeps the Errors window's place.
        services.Desktop().Options().AutoSaveDesktop = true;
        // The rectangle is x 100, y 300, width 500 and height 200, and the second start must show
        // the same one. Events are processed before End so that the window system has applied it
        // by the time the desktop is saved.
        host->ErrorWindow()->show();
        host->ErrorWindow()->setGeometry(100, 300, 500, 200);
        QApplication::processEvents();
        End(*host);
    }
    const std::string config = m_setUp.folder.File("Data/dadarev-studio/Config/KS/");
    ASSERT_TRUE(FileExists(config + "MultiProjects.dsk"));
    // Two projects were open but there is a single M_Prj line: the selected project, Pump, is not
    // listed here and is looked for in KS_last.ini instead. A next start needs both files to bring
    // back both tabs.
    EXPECT_EQ(ReadFileBytes(config + "MultiProjects.dsk"),
              "MultipleProjectsOpened=1\nM_Prj=" + motor + "\n");
    EXPECT_NE(ReadFileBytes(config + "KS_last.ini").find(pump), std::string::npos)
        << ReadFileBytes(config + "KS_last.ini");

    EXPECT_TRUE(FileExists(m_setUp.folder.File("Data/dadarev-studio/Projects/Pump/Pump.dsk")));

    m_setUp.BeforeNextStart();
    std::unique_ptr<TProgramHost> host = Start();
    TShellServices& services = host->Services();
    EXPECT_EQ(host->ErrorWindow()->geometry(), QRect(100, 300, 500, 200));
    IMultiProjectPanel& tabs = services.Panel();
    ASSERT_EQ(tabs.ProjectCount(), 2);
    ASSERT_NE(services.CurrentProject(), nullptr);
    EXPECT_EQ(services.CurrentProject()->GetFileName(), pump) << "the last project is current";
    // The tab is looked up by path because the order after a restart is not part of what is
    // promised; in the first run Pump was simply the second one opened. The check for a negative
    // index protects the tabText call below.
    const int motorTab = tabs.FindProject(motor);
    ASSERT_GE(motorTab, 0);
    TProjectPanel* panel = PanelWindow(*host);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Tabs()->count(), 2);
    EXPECT_EQ(panel->Tabs()->tabText(motorTab).toStdString(), "Motor");

    // The listed project loads when its tab is first chosen.
    panel->Tabs()->setCurrentIndex(motorTab);
    // Choosing the tab may leave work in the event queue, so it is run before the checks. A bean
    // at index 0 then shows that the project's contents were loaded, not just its name.
    QApplication::processEvents();
    EXPECT_EQ(tabs.SelectedTab(), motorTab);
    ASSERT_NE(services.CurrentProject(), nullptr);
    EXPECT_EQ(services.CurrentProject()->GetFileName(), motor);
    EXPECT_NE(services.CurrentProject()->GetBean(0), nullptr);
    services.CurrentProject()->SetModifiedFlag(false);
    End(*host);
}

// Triggering the command opens the dialog, and onModal picks the template and presses OK before
// trigger returns. The handler stays set, so the second route to the same command, through the
// panel's menu, is answered in the same way.
TEST_F(ProgramProjects, FileNewProjectMakesAndOpensAProjectFromTheSampleTemplate) {
    std::vector<std::string> offered;
    QString hint;
    onModal = [&offered, &hint](QWidget& modal) {
        // Any other modal window gives nullptr here and is left to the set-up, which closes it.
        auto* dialog = qobject_cast<TNewProjectDlg*>(&modal);
        if (dialog == nullptr) {
            return;
        }
        if (const auto* label = dialog->findChild<QLabel*>(QStringLiteral("StaticHint"))) {
            hint = label->text();
        }
        // Names are collected only up to the wanted row, since the handler returns once OK is
        // pressed. The expected list below therefore proves the order of the first two entries,
        // and a template listed after them would not show up in it.
        for (int row = 0; row < dialog->List()->count(); ++row) {
            offered.push_back(dialog->List()->item(row)->text().toStdString());
            if (dialog->List()->item(row)->text() == QStringLiteral("Timer and serial port")) {
                dialog->List()->setCurrentRow(row);
                dialog->OkButton()->click();
                return;
            }
        }
    };
    std::unique_ptr<TProgramHost> host = Start();
    TShellServices& services = host->Services();
    const int tabs = services.Panel().ProjectCount();
    QAction* action = host->MainPanel()->Action(TMenuItem::NewProject);
    ASSERT_NE(action, nullptr);
    // Enabled by hand so that the trigger does not depend on the state the menu last gave the
    // action.
    action->setEnabled(true);
    action->trigger();
    QApplication::processEvents();

    EXPECT_EQ(offered, (std::vector<std::string>{"Empty project", "Timer and serial port"}));
    // The dialog's hint names the File menu's item as the menu reads it.
    QString templateItem = host->MainPanel()->Action(TMenuItem::SaveAsTemplate)->text();
    // The menu text is reduced to its plain name, so a caption such as "&Name ..." would become
    // "Name" and the hint would have to contain "File | Name ". The blank after it keeps a longer
    // item name that merely begins the same from matching.
    templateItem.remove(QLatin1Char('&')).remove(QStringLiteral(" ..."));
    EXPECT_TRUE(hint.contains(QStringLiteral("File | ") + templateItem + QLatin1Char(' ')))
        << hint.toStdString() << " / " << templateItem.toStdString();
    // Counts are compared with the number of tabs taken after the start, so the test holds
    // whatever that start has already opened.
    ASSERT_EQ(services.Panel().ProjectCount(), tabs + 1) << "the new project has a tab of its own";
    TProjectStd* project = services.CurrentProject();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->GetName(), "Untitled");
    EXPECT_EQ(project->GetProjectDir().rfind(m_setUp.folder.File("Data"), 0), 0U)
        << "a new project lies in the user's folders: " << project->GetProjectDir();
    ASSERT_NE(project->GetBean(0), nullptr);
    TProjectPanel* panel = PanelWindow(*host);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Tabs()->count(), tabs + 1);
    TProjectTree& tree = panel->TreeWidget()->Tree();
    // The tree must be bound to the new project, and finding the item of its first bean shows that
    // the rows were built for it as well. The tab count alone would pass with the old project
    // still on display.
    EXPECT_EQ(tree.Project(), project);
    EXPECT_NE(tree.FindNodeItem(project->GetBean(0)), nullptr) << "the panel shows its beans";
    project->SetModifiedFlag(false);

    // The project panel's own "&New Project ..." is the same command.
    panel->PopupMenu(TPanelMenu::Prj, QPoint(0, 0));
    ASSERT_NE(panel->LastMenu(), nullptr);
    QAction* item = nullptr;
    for (QAction* candidate : panel->LastMenu()->actions()) {
        if (candidate->text() == QStringLiteral("&New Project ...")) {
            item = candidate;
        }
    }
    ASSERT_NE(item, nullptr);
    // The menu is closed without a choice and the action triggered afterwards, so the panel must
    // keep the menu and its actions alive after closing.
    panel->LastMenu()->close();
    item->trigger();
    QApplication::processEvents();
    // This is the second new project since the count was taken, hence two more. The first one had
    // its flag cleared above, while it was still current.
    EXPECT_EQ(services.Panel().ProjectCount(), tabs + 2);
    ASSERT_NE(services.CurrentProject(), nullptr);
    EXPECT_NE(services.CurrentProject()->GetBean(0), nullptr);
    services.CurrentProject()->SetModifiedFlag(false);
    End(*host);
}

// A new empty project empties the inspector: the other tab's bean is no longer shown there, nor
// open to edits that would go to a project the panel does not show.
TEST_F(ProgramProjects, AnEmptyNewProjectEmptiesTheInspector) {
    onModal = [](QWidget& modal) {
        auto* dialog = qobject_cast<TNewProjectDlg*>(&modal);
        if (dialog == nullptr) {
            return;
        }
        for (int row = 0; row < dialog->List()->count(); ++row) {
            if (dialog->List()->item(row)->text() == QStringLiteral("Empty project")) {
                dialog->List()->setCurrentRow(row);
                dialog->OkButton()->click();
                return;
            }
        }
    };
    std::unique_ptr<TProgramHost> host = Start(true);
    TShellServices& services = host->Services();
    ASSERT_TRUE(services.Files().OpenProjectFile(Sample("TimerUart")));
    QApplication::processEvents();
    TProjectStd* sample = services.CurrentProject();
    ASSERT_NE(sample, nullptr);
    auto* inspector = dynamic_cast<TObjInspWin*>(host->InspectorWin());
    ASSERT_NE(inspector, nullptr);
    TBean* timer = test::BeanOfName(*sample, "PTmr1");
    ASSERT_NE(timer, nullptr);
    inspector->Presenter().SetInspectMode(TInspectMode::Bean);
    inspector->Presenter().Inspect(timer);
    // Asserted first so that the nullptr expected later can only come from the new project, not
    // from an inspector that never showed the bean.
    ASSERT_EQ(inspector->Presenter().InspectedBean(), timer);

    QAction* action = host->MainPanel()->Action(TMenuItem::NewProject);
    ASSERT_NE(action, nullptr);
    action->setEnabled(true);
    action->trigger();
    QApplication::processEvents();
    TProjectStd* empty = services.CurrentProject();
    // The sample stays open in its own tab, so the two pointers can be compared and the timer
    // still exists. The inspector has to let go of it because the panel changed project, not
    // because the bean was deleted.
    ASSERT_NE(empty, sample);
    ASSERT_EQ(empty->GetBean(0), nullptr) << "the empty project has no bean";
    EXPECT_EQ(inspector->Presenter().InspectedBean(), nullptr);
    EXPECT_EQ(inspector->Presenter().InspectedNode(), nullptr);
    EXPECT_FALSE(inspector->windowTitle().contains(QStringLiteral("PTmr1")))
        << inspector->windowTitle().toStdString();
    // Both projects are still open, and CurrentProject would reach only the empty one, so each
    // flag is cleared through its own pointer.
    empty->SetModifiedFlag(false);
    sample->SetModifiedFlag(false);
    End(*host);
}

// Saves a tree with one group collapsed and one bean focused, changes both on screen, then reloads
// the project and expects the saved state. The file is also checked in between, so a failure shows
// whether writing or reading broke.
TEST_F(ProgramProjects, TheProjectTreeComesBackWithTheDesktop) {
    const std::string motor = Sample("Motor");
    std::unique_ptr<TProgramHost> host = Start();
    TShellServices& services = host->Services();
    ASSERT_TRUE(services.Files().OpenProjectFile(motor));
    TProjectTree& tree = PanelWindow(*host)->TreeWidget()->Tree();
    constexpr int BeansGroup = 4;
    ASSERT_NE(tree.FindGroupItem(BeansGroup), nullptr);
    tree.SetItemExpanded(*tree.FindGroupItem(BeansGroup), false);
    TTreeItem* bean = tree.FindNodeItem(services.CurrentProject()->GetBean(1));
    ASSERT_NE(bean, nullptr);
    tree.SetFocusedItem(bean);
    // The text is copied because the reload may rebuild the tree's items; the bean pointer must
    // not be used after it.
    const std::string focused = bean->text;
    // With automatic saving off, the file read next is the work of the explicit SaveDesktop call.
    services.Desktop().Options().AutoSaveDesktop = false;
    services.Files().SaveDesktop();
    const std::string desktop =
        ReadFileBytes(m_setUp.folder.File("Data/dadarev-studio/Projects/Motor/Motor.dsk"));
    // The searches start at this heading, so a Rect= entry of a section before it is not taken for
    // the panel's own.
    const std::size_t section = desktop.find("[AppPanel]\n");
    ASSERT_NE(section, std::string::npos) << desktop;
    EXPECT_LT(desktop.find("Rect=", section), desktop.find("AllFocusedNode=" + focused + "\n"))
        << desktop;
    EXPECT_NE(desktop.find("BeansInAllExpanded=No\n", section), std::string::npos) << desktop;

    // Whatever the tree shows now, reading the project's desktop brings the saved state back.
    tree.SetItemExpanded(*tree.FindGroupItem(BeansGroup), true);
    // Focus and expansion are now both the opposite of what was saved, so the checks below cannot
    // pass on leftover state.
    tree.SetFocusedItem(tree.FindGroupItem(0));
    ASSERT_TRUE(services.Files().LoadProject(motor, nullptr, TProjectLoadFlags::Reload));
    // Items are looked up again after the reload rather than kept from before it.
    ASSERT_NE(tree.FindGroupItem(BeansGroup), nullptr);
    EXPECT_FALSE(tree.FindGroupItem(BeansGroup)->expanded);
    ASSERT_NE(tree.FocusedItem(), nullptr);
    EXPECT_EQ(tree.FocusedItem()->text, focused);
    services.CurrentProject()->SetModifiedFlag(false);
    End(*host);
}

// A package that changes a bean's description: the open project is kept in memory over the
// installation and read back afterwards, so its bean shows the new description.
TEST_F(ProgramProjects, OpenProjectsAreReadBackAfterAnUpdate) {
    const std::string motor = Sample("Motor");
    std::unique_ptr<TProgramHost> host = Start();
    TShellServices& services = host->Services();
    ASSERT_TRUE(services.Files().OpenProjectFile(motor));
    // Looks everything up again at each call, because the installation replaces the project's
    // objects and a kept pointer would dangle. A missing project, timer or property gives "(no
    // timer)", which fails the comparison with a readable text instead of crashing.
    const auto timerHint = [&] {
        TProjectStd* project = services.CurrentProject();
        auto* timer = dynamic_cast<TBean*>(
            project != nullptr ? project->FindNodeByName("PTmr1", NodeListMask(4), 1) : nullptr);
        TInspItem* name =
            timer != nullptr ? timer->PropertyList()->FindBySymbol("DeviceName") : nullptr;
        return name != nullptr ? name->storedHint() : std::string("(no timer)");
    };
    ASSERT_EQ(timerHint(), "Name of the timer in the generated code");

    std::string bean = ReadFileBytes(std::string(DS_FIXTURES_DIR) +
                                     "/../../data/Beans/PeriodicTimer/PeriodicTimer.bean");
    const std::string old = "Hint=Name of the timer in the generated code";
    // If the shipped bean's hint ever changes, find returns npos and replace throws
    // std::out_of_range, so the test fails here and not with a package that changes nothing. Keep
    // this text in step with the hint asserted above.
    bean.replace(bean.find(old), old.size(), "Hint=Name of the updated timer");
    const std::string package = m_setUp.folder.File("Timer.KSupd");
    {
        TFilePak pak(m_setUp.folder.File("timer.pak"), false);
        // The name inside the package uses backslashes and is relative to the data root. The stamp
        // packs 40 years after 1980, month 1 and day 1 above a zero time of day, the same value
        // the process test names ProcessDate2020.
        pak.AddStream("Beans\\PeriodicTimer\\PeriodicTimer.bean", bean,
                      (40 << 25) | (1 << 21) | (1 << 16));
        const TLines description = {"[Comment]", "A clearer hint"};
        pak.SaveAsUpdate(package, 0, "", &description);
    }
    // The set-up's own answer would be No or Cancel and would stop the installation, so each
    // window offering a Yes button gets Yes. The handler is removed right after the installation
    // to give the end of the program the default answers again.
    onModal = [](QWidget& modal) {
        if (auto* yes = modal.findChild<QPushButton*>(QStringLiteral("YesBtn"))) {
            yes->click();
        }
    };
    HelpCommands().InstallUpdatePackages(package);
    onModal = nullptr;
    EXPECT_EQ(services.CurrentProject()->GetFileName(), motor);
    EXPECT_EQ(timerHint(), "Name of the updated timer");
    services.CurrentProject()->SetModifiedFlag(false);
    End(*host);
}

// A host that ends with its windows still made (its owner stopped while a question was open, or
// a release step failed) releases them before its services shut down: the last project then
// leaves through the null shell, not through the freed main window, and the questions go back
// to the answers from before the program.
TEST_F(ProgramProjects, AHostEndedWithItsWindowsMadeReleasesThemBeforeTheShutDown) {
    const std::string motor = Sample("Motor");
    const std::string pump = Sample("Pump");
    // SetMessageResponder returns the responder it replaces, so the current one is read by
    // swapping in nullptr and putting it straight back. No question may be asked between the two
    // calls.
    IMessageResponder* const before = SetMessageResponder(nullptr);
    (void)SetMessageResponder(before);
    {
        // End is deliberately not called: leaving this block destroys the host while its windows
        // still exist, which is the case under test.
        std::unique_ptr<TProgramHost> host = Start();
        TShellServices& services = host->Services();
        ASSERT_TRUE(services.Files().OpenProjectFile(motor));
        ASSERT_TRUE(services.Files().OpenProjectFile(pump));
        // The first tab is chosen while a question's own event loop runs.
        onModal = [&services](QWidget&) { services.SelectProjectTab("Motor"); };
        (void)ShowMessageBox(YN_CNFRM_N, "Go on?");
        // The handler holds a reference to this host's services, so it must be gone before the
        // block ends and the host with it.
        onModal = nullptr;
        ASSERT_NE(services.CurrentProject(), nullptr);
        EXPECT_EQ(services.CurrentProject()->GetFileName(), motor);
        // The cast gives the address of the panel's IShell part, which is what Shell() refers to
        // and may differ from the panel's own address.
        EXPECT_EQ(&Shell(), static_cast<IShell*>(host->MainPanel()));
    }
    EXPECT_NE(dynamic_cast<TNullShell*>(&Shell()), nullptr);
    IMessageResponder* const after = SetMessageResponder(nullptr);
    (void)SetMessageResponder(after);
    EXPECT_EQ(after, before);
}

TEST_F(ProgramProjects, TheMenuItemsShowTheirWindowsAndReachTheHelpCommands) {
    std::unique_ptr<TProgramHost> host = Start();
    TKS_MainPanel& main = *host->MainPanel();
    test::TRecordingHelpCommands help;
    // Stands in for the code typed into the About box; triggering About hands it back, and the
    // menu of that caption is expected to appear.
    help.aboutCode = "Developer";
    SetHelpCommands(&help);
    for (const TMenuItem item :
         {TMenuItem::HelpIndex, TMenuItem::HelpConcepts, TMenuItem::HelpBenefits,
          TMenuItem::HelpUserInterface, TMenuItem::HelpTutorial, TMenuItem::HelpQuickStart,
          TMenuItem::HelpBeans, TMenuItem::HomePage, TMenuItem::OnlineSupport, TMenuItem::WebUpdate,
          TMenuItem::UpdateFromPackage, TMenuItem::About}) {
        QAction* action = main.Action(item);
        ASSERT_NE(action, nullptr) << static_cast<int>(item);
        action->setEnabled(true);
        action->trigger();
    }
    // The list has one call for each of the twelve items, in the order of the loop, so an item
    // that reaches the wrong command or calls twice is noticed.
    EXPECT_EQ(help.calls,
              (std::vector<std::string>{"topic index", "topic concepts", "topic Benefits",
                                        "topic UserInterface", "topic Tutorial", "topic Quickstart",
                                        "page DOCs\\BEANindex", "home", "support", "web check",
                                        "package", "about"}));
    // The About box's code field reveals the menu of that caption.
    QAction* developer = nullptr;
    for (QAction* action : main.menuBar()->actions()) {
        if (action->text() == QStringLiteral("Developer")) {
            developer = action;
        }
    }
    ASSERT_NE(developer, nullptr);
    EXPECT_TRUE(developer->isVisible());

    auto* selector = main.findChild<TBeanSelectorWin*>();
    ASSERT_NE(selector, nullptr);
    // Hidden first, so that being visible afterwards is the action's doing. The project panel
    // below is treated the same way.
    selector->hide();
    main.Action(TMenuItem::BeanSelector)->trigger();
    EXPECT_TRUE(selector->isVisible());

    TProjectPanel* panel = PanelWindow(*host);
    ASSERT_NE(panel, nullptr);
    panel->hide();
    main.Action(TMenuItem::ProjectPanel)->trigger();
    EXPECT_TRUE(panel->isVisible());
    End(*host);
}

TEST_F(ProgramProjects, TheToolsMenuListsTheVisibleToolsOfTheDataRoots) {
    // The tool file must exist before Start. HotKey 16504 is 16384 for Ctrl plus 120, the Windows
    // key code of F9, which gives the Ctrl+F9 expected below.
    m_setUp.folder.Write("Data/dadarev-studio/Config/KS/Tools/Lint.tol",
                         "[ToolInfo]\nExeDsc=Lint\nExePth=/bin/true\nOrder=1\nVisible=Yes\n"
                         "HotKey=16504\n\n[_end_]\n");
    std::unique_ptr<TProgramHost> host = Start();
    QApplication::processEvents();
    QMenu* tools = host->MainPanel()->Menu(TMenu::Tools);
    ASSERT_NE(tools, nullptr);
    // The shipped compiler tools serve the make and stay out of the menu; the shipped Make
    // (the internal make) follows the user's tool.
    const QList<QAction*> actions = tools->actions();
    // The user's tool and Make are addressed from the end of the menu, so entries before them do
    // not matter. The size check keeps the index size - 2 in range.
    ASSERT_GE(actions.size(), 2);
    EXPECT_EQ(actions.back()->text(), QStringLiteral("Make"));
    const QAction* lint = actions[actions.size() - 2];
    EXPECT_EQ(lint->text(), QStringLiteral("Lint"));
    EXPECT_EQ(lint->shortcut(), QKeySequence(QStringLiteral("Ctrl+F9")));
    for (const QAction* action : actions) {
        EXPECT_FALSE(action->text().startsWith(QStringLiteral("AVR")));
    }
    End(*host);
}

// Compile's state is a test at each opening of the Tools menu (and each edit-command update): the
// compiler tool's executable shows no box for a wrong macro and asks no question; a program the
// user names at the run leaves Compile to the run.
TEST_F(ProgramProjects, TestingCompileShowsNothingAndAsksNothing) {
    struct TCase {
        const char* name;
        const char* executable;
        bool enabled;
    };
    // The two rows whose macro lacks its closing parenthesis must disable Compile. The two
    // complete ones keep it enabled although the program is not known until the user answers at
    // the run.
    const TCase cases[] = {
        {"wrong_macro", "$?PARAM(Which compiler", false},
        {"asked_at_the_run", "$?PARAM(Which compiler|/bin/true)", true},
        {"wrong_file_macro", "$?FILE(Which compiler", false},
        {"file_asked_at_the_run", "$?FILE(Which compiler)", true},
    };
    // The sample's compiler tool, as the loaded sample names it.
    std::string compiler;
    {
        // This first host only serves to learn the compiler tool's name, which the tool files
        // below need both as file name and as description. It ends before the cases start hosts of
        // their own.
        std::unique_ptr<TProgramHost> host = Start();
        ASSERT_TRUE(
            host->Services().LoadProject(m_setUp.SampleCopy("Projects/Named/TimerUart.ks")));
        compiler = host->Automation()->BuildServices().CompilerToolName();
        End(*host);
    }
    ASSERT_FALSE(compiler.empty());
    std::vector<std::string> modals;
    // Only records the title; the set-up still closes the window, so an unexpected box shows up as
    // a failed comparison and not as a test that hangs.
    onModal = [&](QWidget& modal) { modals.emplace_back(modal.windowTitle().toStdString()); };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The user's copy of the sample's compiler tool.
        m_setUp.folder.Write("Data/dadarev-studio/Config/KS/Tools/" + compiler + ".tol",
                             "[ToolInfo]\nExeDsc=" + compiler + "\nExePth=" +
                                 std::string(c.executable) + "\nOrder=1\nVisible=No\n\n[_end_]\n");
        std::unique_ptr<TProgramHost> host = Start();
        // Cleared after the start, so the list holds only what loading the project and opening the
        // menu brought up.
        modals.clear();
        ASSERT_TRUE(host->Services().LoadProject(
            m_setUp.SampleCopy("Projects/" + std::string(c.name) + "/TimerUart.ks")));
        // The signal is emitted by hand because the menu is not really shown. Two openings also
        // cover a test that stays silent once and asks the next time.
        for (int i = 0; i < 2; ++i) {
            emit host->MainPanel()->Menu(TMenu::Tools)->aboutToShow();
        }
        EXPECT_EQ(modals, std::vector<std::string>{});
        EXPECT_EQ(host->MainPanel()->Action(TMenuItem::Compile)->isEnabled(), c.enabled);
        End(*host);
    }
    onModal = nullptr;
}

// The item of the panel's project menu, the menu closed again; nullptr without it.
QAction* ProjectMenuItem(TProjectPanel& panel, const QString& caption) {
    // The returned action belongs to the panel's last menu, so use it before the next PopupMenu
    // call.
    panel.PopupMenu(TPanelMenu::Prj, QPoint(0, 0));
    QAction* found = nullptr;
    for (QAction* candidate : panel.LastMenu()->actions()) {
        if (candidate->text() == caption) {
            found = candidate;
        }
    }
    panel.LastMenu()->close();
    return found;
}

// A tab the multi-projects file brought back, its project not loaded yet, closed through "Close
// Projects ...": Cancel keeps both tabs, OK takes it off the tab bar too.
TEST_F(ProgramProjects, CloseProjectsTakesATabNotLoadedYetOffTheBar) {
    const std::string motor = Sample("Motor");
    const std::string pump = Sample("Pump");
    // Writes by hand the state an earlier run would leave: Pump as the last project and Motor in
    // the multi-projects file. Motor therefore has a tab without ever having been loaded in this
    // host.
    m_setUp.SetStartPanel(false, pump);
    m_setUp.folder.Write("Data/dadarev-studio/Config/KS/MultiProjects.dsk",
                         "MultipleProjectsOpened=1\nM_Prj=" + motor + "\n");
    std::unique_ptr<TProgramHost> host = Start();
    IMultiProjectPanel& tabs = host->Services().Panel();
    TProjectPanel* panel = PanelWindow(*host);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(tabs.ProjectCount(), 2);
    ASSERT_EQ(tabs.GetProjectFile(tabs.SelectedTab()), pump);
    QAction* close = ProjectMenuItem(*panel, QStringLiteral("Close Projects ..."));
    ASSERT_NE(close, nullptr);
    // Cancel has to come first, as it leaves both tabs for the OK pass to work on.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        onModal = [&](QWidget& modal) {
            auto* dialog = dynamic_cast<TCheckListDlg*>(&modal);
            if (dialog == nullptr) {
                return;
            }
            for (int row = 0; row < dialog->List()->count(); ++row) {
                QListWidgetItem* item = dialog->List()->item(row);
                // The dialog lists full paths. Motor is ticked in the Cancel pass too, which shows
                // that a tick alone closes nothing.
                if (item->text().toStdString() == motor) {
                    item->setCheckState(Qt::Checked);
                }
            }
            dialog->Button(ok ? QStringLiteral("OK") : QStringLiteral("Cancel"))->click();
        };
        close->trigger();
        QApplication::processEvents();
        onModal = nullptr;
        const int left = ok ? 1 : 2;
        // The panel's own count and the tab bar's are checked separately, since a project could
        // leave one and stay in the other. Pump stays first and current in both passes.
        EXPECT_EQ(tabs.ProjectCount(), left);
        ASSERT_EQ(panel->Tabs()->count(), left);
        EXPECT_EQ(panel->Tabs()->tabText(0).toStdString(), "Pump");
        EXPECT_EQ(panel->Tabs()->currentIndex(), 0);
        ASSERT_NE(host->Services().CurrentProject(), nullptr);
        EXPECT_EQ(host->Services().CurrentProject()->GetFileName(), pump);
    }
    End(*host);
}

// The shut-down asks about a modified untitled project: Cancel, and Yes whose Save As is
// cancelled, keep the program with every tab and the change; No lets it close.
TEST_F(ProgramProjects, TheUntitledQuestionAtTheEndAnsweredEachWay) {
    struct TRow {
        const char* name;
        int answer;
        bool closes;
    };
    for (const TRow row : {TRow{"Cancel", ModalCancel, false}, TRow{"No", ModalNo, true},
                           TRow{"Yes", ModalYes, false}}) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> asked;
        onModal = [&](QWidget& modal) {
            if (auto* dialog = qobject_cast<TNewProjectDlg*>(&modal)) {
                for (int r = 0; r < dialog->List()->count(); ++r) {
                    if (dialog->List()->item(r)->text() == QStringLiteral("Empty project")) {
                        dialog->List()->setCurrentRow(r);
                        dialog->OkButton()->click();
                    }
                }
                return;
            }
            auto* box = qobject_cast<TMessageDlg*>(&modal);
            if (box == nullptr) {
                return; // the Save As dialog of Yes, closed
            }
            // All label texts are joined, so the exact comparison below also requires that the box
            // shows no other text besides the question.
            QString text;
            for (const QLabel* label : box->findChildren<QLabel*>()) {
                text += label->text();
            }
            asked.push_back(text.toStdString());
            if (QPushButton* button = box->Button(row.answer)) {
                button->click();
            }
        };
        m_setUp.BeforeNextStart();
        m_setUp.SetStartPanel(false);
        // The file is removed before each start for two reasons: an old list would bring back
        // extra tabs, and whether the file exists after CloseQuery tells if the closing went
        // through.
        const std::string multi =
            m_setUp.folder.File("Data/dadarev-studio/Config/KS/MultiProjects.dsk");
        (void)RemoveFile(multi);
        std::unique_ptr<TProgramHost> host = Start();
        TShellServices& services = host->Services();
        // Each answer gets a sample folder of its own, for example MotorCancel, so nothing saved
        // in one round reaches the next.
        ASSERT_TRUE(services.Files().OpenProjectFile(Sample(std::string("Motor") + row.name)));
        services.CurrentProject()->SetModifiedFlag(false);
        QAction* action = host->MainPanel()->Action(TMenuItem::NewProject);
        action->setEnabled(true);
        action->trigger();
        QApplication::processEvents();
        TProjectStd* untitled = services.CurrentProject();
        ASSERT_NE(untitled, nullptr);
        ASSERT_EQ(untitled->GetName(), "Untitled");
        // Only the untitled project is modified, Motor's flag having been cleared above, so
        // exactly one question is expected.
        untitled->SetModifiedFlag(true);
        const int tabs = services.Panel().ProjectCount();
        ASSERT_EQ(tabs, 2);

        // For Yes the question is followed by a Save As dialog, which the handler ignores and the
        // set-up closes. Nothing is saved, so the result is false just as for Cancel.
        EXPECT_EQ(host->MainPanel()->Presenter().CloseQuery(), row.closes);
        onModal = nullptr;
        EXPECT_EQ(asked,
                  std::vector<std::string>{"Save current \"Untitled\" project before closing?"});
        // CloseQuery has already written the end's files in this case, so the windows are only
        // released and the full End is not run on top of it.
        if (row.closes) {
            EXPECT_TRUE(FileExists(multi));
            test::ReleaseProgramWindows(*host);
            continue;
        }
        EXPECT_FALSE(FileExists(multi)) << "the end's files are written after the question";
        EXPECT_EQ(services.Panel().ProjectCount(), tabs);
        EXPECT_EQ(services.CurrentProject(), untitled);
        EXPECT_TRUE(untitled->Modified());
        // Without this the End below would meet the modified project and ask the same question
        // again.
        untitled->SetModifiedFlag(false);
        End(*host);
    }
}

} // namespace
} // namespace ds
