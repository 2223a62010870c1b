/*
 * Drives the project panel through its tabs, with a host that records what the panel asks for and
 * projects saved in a test folder. Tabs come either from AddProject, with a project in hand, or
 * from the lines of the multi-projects file, which give a file name that is loaded on first
 * selection. The tests follow tab switches, closing, and the temporary save and restore of all
 * projects, including reads and activations that fail. Messages to the user arrive in the
 * responder, which also supplies the answers.
 */
#include "projectui/app_panel.h"

#include "foundation/data_files.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/project_std.h"

#include "projectui/project_tree_fixture.h"
#include "support/scripted_cpu_views.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

// A project whose reading fails while the test says so.
class TBrittleProject final : public TProjectStd {
public:
    bool LoadFromText(const TLines& lines, int& cursor, std::uint16_t flags,
                      TTemplateInfo& templateInfo) override {
        // Throws before any line is read. The flag can be set after a good save, so that just the
        // later reading back fails.
        if (broken) {
            throw std::runtime_error("broken copy");
        }
        return TProjectStd::LoadFromText(lines, cursor, flags, templateInfo);
    }
    bool broken = false;
};

// Stands in for the application around the panel. It counts or stores the calls that the tests
// check, and its public fields decide the answers.
class TRecordingAppHost final : public IAppPanelHost {
public:
    std::shared_ptr<TProjectStd> NewProject() override {
        // Counts loads started by the panel; projects that a test makes itself do not pass through
        // here.
        ++made;
        return std::make_shared<TProjectStd>();
    }
    void ActivateProject(TProjectStd* project) override {
        active = project;
        // Logged before the possible throw, so an activation that fails still appears in the order
        // of calls.
        if (log != nullptr) {
            log->push_back("Activate " + (project != nullptr ? project->GetName() : "none"));
        }
        if (activateFails) {
            throw std::runtime_error("activation failed");
        }
    }
    [[nodiscard]] bool DebuggerInitialized() const override { return debugging; }
    void DoneDebug() override { ++debugEnds; }
    void ClearAllBreakpoints() override {}
    void CloseEditorWindow() override {}
    bool CloseProject(TProjectStd&, bool) override { return closeAnswer; }
    void SetPanelCaption(std::string_view text) override { caption = text; }

    int made = 0;
    TProjectStd* active = nullptr;
    bool debugging = false;
    int debugEnds = 0;
    bool closeAnswer = true;
    std::string caption;
    // Where the activations are logged, and whether they throw.
    std::vector<std::string>* log = nullptr;
    bool activateFails = false;
};

class AppPanelTest : public ::testing::Test, public test::TTreeFixture {
protected:
    // The panel keeps a pointer to the host, so it is set here and taken away before the members
    // are destroyed.
    AppPanelTest() { panel.SetHost(&host); }
    ~AppPanelTest() override { panel.SetHost(nullptr); }

    // A project saved as NAME.ks in the test folder.
    std::shared_ptr<TProjectStd> Saved(std::string_view name) {
        // The file name is set first because Save has to know where to write. The returned project
        // stays usable, so a test can add it as a tab or just take its file name.
        auto saved = std::make_shared<TProjectStd>();
        saved->SetFileName(env.folder.File(std::string(name) + ".ks"));
        EXPECT_TRUE(saved->Save(false, false));
        return saved;
    }

    TRecordingAppHost host;
    TAppPanel panel;
};

TEST_F(AppPanelTest, MultiProjectsFileListsTheOtherNamedTabs) {
    panel.AddProject(std::make_shared<TProjectStd>());
    panel.AddProject(Saved("Alpha"));
    panel.AddProject(Saved("Beta"));
    panel.SelectProject(1);
    EXPECT_EQ(panel.TabCaption(0), "Untitled");
    EXPECT_EQ(host.caption, "Project panel - Alpha.ks");
    // Of the three tabs, the untitled one has no file and Alpha is the selected one, which leaves
    // Beta. The count is 2 with a single entry below it, so it is not the number of M_Prj lines.
    EXPECT_EQ(panel.MultiProjectsLines(),
              (TLines{"MultipleProjectsOpened=2", "M_Prj=" + env.folder.File("Beta.ks")}));
}

// The multi-projects file goes where the data files find the user's other settings: a settings
// folder spelt "CONFIG" (a tree copied from another system) goes on holding all of them.
TEST_F(AppPanelTest, MultiProjectsFileJoinsTheSettingsFolderInItsOwnLetterCase) {
    const std::string settingsFolder = JoinPath(DataFiles().UserRoot(), "CONFIG/KS");
    MakeDirectories(settingsFolder);
    WriteFileAtomic(JoinPath(settingsFolder, "KSglbl.val"), "Fifo=8\n");
    // The folder was made behind the resolver's back, so cached lookups must be dropped before the
    // path is resolved again.
    InvalidatePathCache();
    host.WriteMultiProjectsFile({"MultipleProjectsOpened=0"});
    EXPECT_EQ(host.ReadMultiProjectsFile(), (TLines{"MultipleProjectsOpened=0"}));
    // Had the write created a second folder spelt "Config", this lookup could have ended there and
    // missed KSglbl.val.
    EXPECT_EQ(DataFiles().LoadDataFile("Config\\KS\\KSglbl.val"), (TLines{"Fifo=8"}));
}

TEST_F(AppPanelTest, ListedProjectsLoadOnceWhenFirstChosen) {
    const std::string alpha = Saved("Alpha")->GetFileName();
    panel.AddProject(std::make_shared<TProjectStd>());
    // Three entries yield one new tab: the missing file is passed over, and the second Alpha is
    // recognised as already listed.
    panel.ReadMultiProjectsLines({"MultipleProjectsOpened=3", "M_Prj=" + alpha,
                                  "M_Prj=" + env.folder.File("Gone.ks"), "M_Prj=" + alpha});
    ASSERT_EQ(panel.ProjectCount(), 2);
    EXPECT_EQ(panel.TabCaption(1), "Alpha");
    // Until the tab is chosen it is just a file name, from which the caption is taken; there is no
    // project object yet.
    EXPECT_EQ(panel.TabProject(1), nullptr);
    EXPECT_EQ(panel.GetProjectFile(1), alpha);
    // The search for an open file ignores letter case, so "ALPHA.KS" finds Alpha.ks.
    EXPECT_EQ(panel.FindProject(env.folder.File("ALPHA.KS")), 1);
    panel.SelectProject(1);
    ASSERT_NE(panel.TabProject(1), nullptr);
    EXPECT_EQ(panel.TabProject(1)->GetName(), "Alpha");
    EXPECT_EQ(host.active, panel.TabProject(1));
    EXPECT_EQ(panel.Form().Project(), panel.TabProject(1));
    panel.SelectProject(0);
    panel.SelectProject(1);
    // Coming back to the tab reuses the loaded project, so the host was asked for a new one just
    // once.
    EXPECT_EQ(host.made, 1);
}

// An empty entry of a hand-edited file is passed over and still counts as one of the entries.
TEST_F(AppPanelTest, AnEmptyListedProjectIsSkippedAndReadingGoesOn) {
    const std::string alpha = Saved("Alpha")->GetFileName();
    const std::string beta = Saved("Beta")->GetFileName();
    panel.AddProject(std::make_shared<TProjectStd>());
    // The count of 2 is used up by the empty entry and Alpha, so Beta is not reached although its
    // file exists.
    panel.ReadMultiProjectsLines(
        {"MultipleProjectsOpened=2", "M_Prj=", "M_Prj=" + alpha, "M_Prj=" + beta});
    ASSERT_EQ(panel.ProjectCount(), 2);
    EXPECT_EQ(panel.GetProjectFile(1), alpha);
}

TEST_F(AppPanelTest, SwitchingWhileDebuggingAsksFirst) {
    panel.AddProject(Saved("Alpha"));
    panel.AddProject(Saved("Beta"));
    host.debugging = true;
    // Adding a project also selects it, so Beta is current here. Answering No must leave it so,
    // and ChooseTab reports false.
    responder.answers = {ModalNo};
    EXPECT_FALSE(panel.ChooseTab(0));
    EXPECT_EQ(panel.SelectedTab(), 1);
    ASSERT_EQ(responder.texts.size(), 1U);
    EXPECT_EQ(responder.texts[0],
              "Switching the project causes stopping of the debugger, continue anyway?");
    responder.answers = {ModalYes};
    EXPECT_TRUE(panel.ChooseTab(0));
    EXPECT_EQ(panel.SelectedTab(), 0);
}

// A switch holds the peripheral inspector's values from before the first activation to after
// the last, also when the project switched to cannot be read or the switch throws.
TEST_F(AppPanelTest, SwitchingHoldsThePeripheralInspectorsValues) {
    test::TScriptedCpuViews views;
    // The host logs into the list of the scripted views, so locks and activations end up in one
    // sequence that can be compared.
    host.log = &views.calls;
    panel.AddProject(Saved("Alpha"));
    env.folder.Write("Broken.ks", "not a project\n");
    panel.ReadMultiProjectsLines(
        {"MultipleProjectsOpened=1", "M_Prj=" + env.folder.File("Broken.ks")});
    ASSERT_EQ(panel.ProjectCount(), 2);
    // Setting up has already caused calls; these are dropped so that the list holds those of the
    // switch alone.
    views.calls.clear();
    panel.SelectProject(1);
    ASSERT_FALSE(responder.texts.empty());
    EXPECT_NE(responder.texts.back().find("Cannot load project from file"), std::string::npos);
    std::erase_if(views.calls, [](const std::string& call) {
        return !call.starts_with("Lock") && !call.starts_with("Activate");
    });
    // The new project is activated first while still named "Untitled", then again as "Broken"
    // after the failed reading. Both fall inside one lock.
    EXPECT_EQ(views.calls,
              (std::vector<std::string>{"LockPrphInspectorUpdate 1", "Activate Untitled",
                                        "Activate Broken", "LockPrphInspectorUpdate 0"}));

    views.calls.clear();
    host.activateFails = true;
    EXPECT_THROW(panel.SelectProject(0), std::runtime_error);
    // The closing unlock is recorded although the activation threw. Without it the inspector would
    // stay locked after an error.
    EXPECT_EQ(views.calls, (std::vector<std::string>{"LockPrphInspectorUpdate 1", "Activate Alpha",
                                                     "LockPrphInspectorUpdate 0"}));
    host.activateFails = false;
}

TEST_F(AppPanelTest, ClosingKeepsTheLastTab) {
    panel.AddProject(Saved("Alpha"));
    // With a single tab left, closing does nothing, so the panel keeps a project.
    panel.CloseSelectedTab();
    EXPECT_EQ(panel.ProjectCount(), 1);
    panel.AddProject(Saved("Beta"));
    // Tabs to close are named by their files, not by index.
    EXPECT_TRUE(panel.CloseProjects({panel.GetProjectFile(1)}));
    EXPECT_EQ(panel.ProjectCount(), 1);
    EXPECT_EQ(panel.TabCaption(0), "Alpha");
    panel.SaveModifiedProjects();
    ASSERT_FALSE(responder.texts.empty());
    EXPECT_EQ(responder.texts.back(), "All projects are saved");
}

TEST_F(AppPanelTest, ProjectThatCannotBeRestoredIsReported) {
    auto brittle = std::make_shared<TBrittleProject>();
    brittle->SetFileName(env.folder.File("Fragile.ks"));
    panel.AddProject(brittle);
    panel.AddProject(Saved("Alpha"));
    // Restoring needs an earlier temporary save and throws without one.
    EXPECT_THROW(panel.RestoreAllProjects(), std::runtime_error);
    panel.temporarySaveAllProjects();
    // The inner try checks the message and throws again, so that the outer macro still sees the
    // exception.
    EXPECT_THROW(
        {
            try {
                panel.temporarySaveAllProjects();
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Nested temporarySaveAllProjects");
                throw;
            }
        },
        std::runtime_error);
    // Broken after the temporary save, so the copy itself is good and the failure comes from
    // reading it back.
    brittle->broken = true;
    panel.RestoreAllProjects();
    // The failure is reported, not thrown, and the saved state is released all the same. One
    // message for two projects shows that Alpha was restored.
    EXPECT_FALSE(panel.HoldsSavedProjects());
    ASSERT_EQ(responder.texts.size(), 1U);
    EXPECT_EQ(responder.texts[0], "Cannot load project from file: \"" +
                                      env.folder.File("Fragile.ks") + "\"\r (broken copy)");
}

} // namespace
} // namespace ds
