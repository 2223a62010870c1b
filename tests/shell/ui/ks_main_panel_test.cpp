#include "shell/ui/ks_main_panel.h"

#include "shell/main_menu_stand_ins.h"
#include "shell/palette_click.h"

#include "projectui/project_tree_fixture.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolTip>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// Does nothing, but its answers shape the tests: no current project keeps Make off, the undo
// caption turns Undo on, and the empty redo caption leaves Redo off.
class TNullServices final : public IMainPanelServices {
public:
    void ReadEnvironmentConfiguration() override {}
    bool LoadProject(const std::string&) override { return true; }
    void ShowErrorWindow() override {}
    void ApplyDatabaseMarkers() override {}
    void ApplyPendingTargetCpu() override {}
    void RunPendingMainThreadCalls() override {}
    bool HasCurrentProject() const override { return false; }
    void ProcessPendingRequests() override {}
    void CheckFilesOnDisk() override {}
    void SelectorIdleStep() override {}
    std::optional<bool> DisassemblyIdleStep() override { return std::nullopt; }
    bool GeneratedFilesChanged() override { return false; }
    void SetCodeOutOfDate() override {}
    std::string UndoCaption() const override { return "Add bean"; }
    std::string RedoCaption() const override { return {}; }
    bool CodeFrozen() const override { return false; }
    void UndoRedo(bool) override {}
    void InstallUpdatePackages(std::string_view) override {}
    void OfferUpdatePackages() override {}
    void FindMissingToolsAtStart() override {}
    void CloseCurrentProject() override {}
    bool SaveCurrentProject() override { return false; }
    bool AutomationAllowsClosing() override { return true; }
    void WriteOpenHistory() override {}
    bool AskSaveUntitledProjects() override { return true; }
    void WriteEnvironmentFile() override {}
    std::string CurrentProjectName() const override { return {}; }
    void WriteMultiProjects() override {}
    void WriteGlobalValues() override {}
    void SetErrorWindowIgnoresEntries(bool) override {}
    bool CloseAllProjects() override { return closeAllowed; }
    void SelectProjectTab(std::string_view) override {}

    // Tests set this to false to have the closing of the projects refused, which must stop the
    // panel from closing.
    bool closeAllowed = true;
};

// Keeps every caption in the order shown, while the hidden flag tells only the latest state.
class TRecordingWaitWindow final : public IWaitWindow {
public:
    void Show(std::string_view caption) override {
        // Copies the text, since a string_view does not keep its characters alive after the call.
        shown.emplace_back(caption);
        hidden = false;
    }
    void Hide() override { hidden = true; }
    std::vector<std::string> shown;
    bool hidden = true;
};

TEST(KS_MainPanel, IsAFixedHeightBarAtLeast450Wide) {
    TNullServices services;
    TKS_MainPanel panel(services);
    panel.show();
    EXPECT_EQ(panel.windowTitle().toStdString(), "Dadarev Studio");
    EXPECT_EQ(panel.minimumWidth(), 450);
    EXPECT_EQ(panel.height(), 118);
    // Equal limits are what make the height fixed; the width has only a lower limit.
    EXPECT_EQ(panel.minimumHeight(), panel.maximumHeight());
}

// The Make button on the tool bar, which has no menu opening of its own, follows whether Make can
// run whenever the edit commands are updated: without a project it is off from the start.
TEST(KS_MainPanel, TheMakeButtonFollowsTheEditCommandsUpdate) {
    TNullServices services;
    TKS_MainPanel panel(services);
    for (const TMenuItem item : {TMenuItem::MakeButton, TMenuItem::Make, TMenuItem::Build,
                                 TMenuItem::Clean, TMenuItem::Compile}) {
        SCOPED_TRACE(static_cast<int>(item));
        // Neither shown nor with a menu opened, the panel must already have these commands off
        // from its construction.
        EXPECT_FALSE(panel.Action(item)->isEnabled());
    }
}

// A hint is shown only when it holds more than blanks.
TEST(KS_MainPanel, AHintOfBlanksIsNotShown) {
    TNullServices services;
    TKS_MainPanel panel(services);
    panel.show();
    for (const char* hint : {"   ", "Generate code"}) {
        SCOPED_TRACE(hint);
        // The tool tip belongs to the whole application, so one left from earlier would spoil the
        // check for the blank hint.
        QToolTip::hideText();
        QWidget* target = panel.menuBar();
        target->setToolTip(QString::fromUtf8(hint));
        QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), target->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(target, &event);
        // Three blanks trim to size 0 and expect no tip; "Generate code" keeps its text and
        // expects one.
        EXPECT_EQ(QToolTip::isVisible(), QString::fromUtf8(hint).trimmed().size() > 0);
    }
    QToolTip::hideText();
}

// Busy calls nest, also across the two interfaces: the level goes 1, 2, 1, 0, and the windows come
// back only at 0.
TEST(KS_MainPanel, BusyDisablesTheWindowsAndRefusedClosingKeepsItOpen) {
    TNullServices services;
    TKS_MainPanel panel(services);
    QWidget tool;
    // A registered tool window is disabled and enabled together with the panel.
    panel.AddToolWindow(&tool);
    panel.show();
    TRecordingWaitWindow wait;
    panel.SetWaitWindow(&wait);
    // The panel offers BeginBusy through two interfaces; these references choose which one is
    // called, while both act on the same panel.
    IShell& shell = panel;
    IUpdateRunShell& updateRun = panel;
    // An empty caption is shown as "Working".
    shell.BeginBusy({});
    updateRun.BeginBusy("Updating bean databases");
    EXPECT_FALSE(panel.isEnabled());
    EXPECT_FALSE(tool.isEnabled());
    EXPECT_EQ(wait.shown, (std::vector<std::string>{"Working", "Updating bean databases"}));
    shell.EndBusy();
    // One of the two calls is still open, so the panel has to stay disabled.
    EXPECT_FALSE(panel.isEnabled());
    updateRun.EndBusy();
    EXPECT_TRUE(panel.isEnabled());
    EXPECT_TRUE(tool.isEnabled());
    EXPECT_TRUE(wait.hidden);

    services.closeAllowed = false;
    EXPECT_FALSE(panel.close());
    EXPECT_TRUE(panel.isVisible());
}

TEST(KS_MainPanel, TheEditMenuShowsTheProjectUndoWhenItOpens) {
    TNullServices services;
    TKS_MainPanel panel(services);
    panel.show();
    QMenu* edit = nullptr;
    for (QAction* action : panel.menuBar()->actions()) {
        if (action->text() == QStringLiteral("&Edit")) {
            edit = action->menu();
        }
    }
    ASSERT_NE(edit, nullptr);
    // Opening the menu would emit this signal; sending it alone updates the captions without a
    // popup.
    Q_EMIT edit->aboutToShow();
    const QList<QAction*> items = edit->actions();
    ASSERT_FALSE(items.isEmpty());
    // The caption joins "Undo - " with the text from UndoCaption.
    EXPECT_EQ(items[0]->text().toStdString(), "Undo - Add bean");
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_FALSE(items[1]->isEnabled());
}

// The menu services' palette commands on the fixture's project, as the program's run them.
class TPaletteMenuServices final : public TNullMainMenuServices {
public:
    TPaletteMenuServices(TProject& project, TKS_MainPanel& panel)
        : m_project(project), m_panel(panel) {}
    [[nodiscard]] TMenuOptions Options() const override { return {false, selectTemplate, false}; }
    // Read from the panel itself, so a BeginBusy on its presenter is what the palette click sees.
    [[nodiscard]] int BusyLevel() const override { return m_panel.Presenter().BusyLevel(); }
    void ListTemplates(std::string_view bean, std::vector<TBeanTemplate>& others,
                       std::vector<TBeanTemplate>& matching) override {
        ListPaletteTemplates(bean, others, matching);
    }
    bool AddBean(std::string_view name, bool autoConnect) override {
        // Turns the returned bean into a yes or no: null means that none was added.
        return AddPaletteBean(m_project, name, autoConnect) != nullptr;
    }
    bool selectTemplate = false;

private:
    TProject& m_project;
    TKS_MainPanel& m_panel;
};

// Joins the main panel to the tree fixture's project, so a palette click can be judged by the
// number of beans.
class PaletteButtons : public ::testing::Test, public test::TTreeFixture {
protected:
    PaletteButtons() {
        Build();
        panel.ConnectMenu(menu, build, files);
    }
    // Puts the null menu services in place of those that reach the project before the members are
    // destroyed.
    ~PaletteButtons() override { panel.ConnectMenu(nullMenu, build, files); }

    TNullServices services;
    TKS_MainPanel panel{services};
    TPaletteMenuServices menu{project, panel};
    TNullMainMenuServices nullMenu;
    TNullBuildServices build;
    TNullFileWindowCommands files;
};

TEST_F(PaletteButtons, AddTheBeanOrOfferItsTemplatesAndWaitWhileBusy) {
    const int before = project.GetBeanCount();
    // The caption carries an "&" as a shortcut mark, yet the click still adds a bean.
    panel.PaletteBeanClicked("Notice&Lamp");
    EXPECT_EQ(project.GetBeanCount(), before + 1);

    panel.Presenter().BeginBusy("Generating code");
    panel.PaletteBeanClicked("NoticeLamp");
    panel.Presenter().EndBusy(true);
    // Counted after the busy state has ended, which shows that the click was dropped and not
    // merely put off.
    EXPECT_EQ(project.GetBeanCount(), before + 1);

    environment.templateListings["NoticeLamp"] = TTemplateListing{{}, {{"Bright", "strong"}}};
    // With the option on and a template to offer, a click opens a menu instead of adding the bean
    // at once.
    menu.selectTemplate = true;
    panel.PaletteBeanClicked("NoticeLamp");
    // Still the old count: opening the menu adds nothing until an item is picked.
    EXPECT_EQ(project.GetBeanCount(), before + 1);
    ASSERT_NE(panel.TemplatesMenu(), nullptr);
    QStringList captions;
    for (const QAction* action : panel.TemplatesMenu()->actions()) {
        captions << action->text();
    }
    // The plain bean comes first as "Default", followed by the template with its description in
    // brackets.
    EXPECT_EQ(captions, (QStringList{"Default", "Bright  (strong)"}));
    panel.TemplatesMenu()->actions().front()->trigger();
    panel.TemplatesMenu()->close();
    // Picking "Default" adds one more bean: the first click's and this one make two.
    EXPECT_EQ(project.GetBeanCount(), before + 2);
}

TEST(KS_MainPanel, MenusCarryTheirItemsAndTheAboutCodeRevealsTheDeveloperMenu) {
    TNullServices services;
    TKS_MainPanel panel(services);
    panel.show();
    std::vector<std::string> captions;
    for (QAction* action : panel.menuBar()->actions()) {
        captions.push_back(action->text().toStdString());
    }
    // The list includes "Developer" although that menu is hidden, because actions() returns
    // invisible actions too.
    EXPECT_EQ(captions,
              (std::vector<std::string>{"&File", "&Edit", "&View", "&Code generation", "&Tools",
                                        "&Debug", "&Options", "&Window", "&Help", "Developer"}));
    QAction* developer = panel.Menu(TMenu::Developer)->menuAction();
    EXPECT_FALSE(developer->isVisible());
    // Two items of the form carry Ctrl+E; only "File Editor" keeps it, so Qt fires one.
    EXPECT_EQ(panel.Action(TMenuItem::FileEditor)->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+E")));
    EXPECT_TRUE(panel.Action(TMenuItem::ErrorWindow)->shortcut().isEmpty());
    EXPECT_EQ(panel.Action(TMenuItem::Make)->shortcut(), QKeySequence(QStringLiteral("F9")));

    // Refreshes the debug commands as opening the menu would; the caption reads "Start Debug", and
    // the command is off.
    Q_EMIT panel.Menu(TMenu::Debug)->aboutToShow();
    EXPECT_EQ(panel.Action(TMenuItem::StartEndDebug)->text().toStdString(), "Start Debug");
    EXPECT_FALSE(panel.Action(TMenuItem::StartEndDebug)->isEnabled());

    // Takes the place of the dialog, which would otherwise wait for a user, and returns the text
    // that reveals the menu.
    panel.runAboutDialog = [] { return std::string("Developer"); };
    panel.Action(TMenuItem::About)->trigger();
    EXPECT_TRUE(developer->isVisible());
    EXPECT_TRUE(developer->isEnabled());
}

} // namespace
} // namespace ds
