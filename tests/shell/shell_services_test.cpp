/*
 * Runs TShellServices against real folders and checks what it leaves behind: the current project,
 * files under the user data root, and calls caught by recording test doubles. Most tests share a
 * fixture that starts the services on the repository's data tree and calls
 * ReadEnvironmentConfiguration before CreateInitialProject, so a project is already current when
 * the test body begins. Tests about starting up go on to OpenStartProjects, and some then to
 * WriteEnvironmentFile. Environment(), PalettePages() and the installed help commands are state
 * outside the services object, so tests that change them restore or clear them at the end.
 */
#include "shell/shell_services.h"

#include "shell/i_help_commands.h"

#include "environment/env_config.h"
#include "environment/palette_pages.h"

#include "foundation/ks_sts.h"
#include "foundation/undo_queue.h"
#include "items/type_spec.h"
#include "platform/file_system.h"
#include "project/project_std.h"
#include "template/compiler_desc.h"
#include "template/macro_processor.h"

#include "support/recording_help_commands.h"
#include "support/recording_project_windows.h"
#include "support/recording_responder.h"
#include "support/scripted_cpu_views.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ds {
namespace {

TEST(ShellServices, LanguageSymbolsFollowTheCompilerDescription) {
    const std::unique_ptr<TKS_Sts> status = NewStatusRecord();
    ASSERT_TRUE(status->MacroProcessor);
    // With neither a compiler nor a language on the record, both symbols are still defined, with
    // the value "unknown", rather than left without a value.
    DefineLanguageSymbols(*status);
    EXPECT_EQ(status->MacroProcessor->SymbolValue("Language"),
              std::optional<std::string>("unknown"));
    EXPECT_EQ(status->MacroProcessor->SymbolValue("Compiler"),
              std::optional<std::string>("unknown"));

    // The compiler's own Language field does not feed the Language symbol. That symbol comes from
    // the record's chosen language, so it stays "unknown" until status->Language is set below.
    TCompilerDesc compiler;
    compiler.Name = "AVR GCC";
    compiler.Language = "ANSIC";
    status->Compiler = &compiler;
    DefineLanguageSymbols(*status);
    EXPECT_EQ(status->MacroProcessor->SymbolValue("Compiler"),
              std::optional<std::string>("AVR GCC"));
    EXPECT_EQ(status->MacroProcessor->SymbolValue("Language"),
              std::optional<std::string>("unknown"))
        << "no language chosen yet";
    status->Language = TLanguageDesc{"ANSIC", "ANSI C"};
    DefineLanguageSymbols(*status);
    EXPECT_EQ(status->MacroProcessor->SymbolValue("Language"), std::optional<std::string>("ANSIC"));
    // The record holds a plain pointer to the local compiler, which is destroyed before status
    // because it was declared later. Clearing it keeps the record from pointing at a dead object
    // during its own destruction.
    status->Compiler = nullptr;
    status->Language.reset();
}

// The beans of the record's project read their declarations again in the new language.
TEST(ShellServices, LanguageSymbolsLetTheProjectsBeansReadTheirDeclarationsAgain) {
    // Only the project's status record is passed to DefineLanguageSymbols, so a count of 1 shows
    // that the call finds its way from the record back to the owning project.
    class TReloadCounting final : public TProject {
    public:
        void ReloadBeanDescriptions() override { ++reloads; }
        int reloads = 0;
    };
    TReloadCounting project;
    DefineLanguageSymbols(project.Status());
    EXPECT_EQ(project.reloads, 1);
}

// The model started on the shipped data tree, the user folders in a test folder.
class ShellServicesStarted : public ::testing::Test {
protected:
    // The installed data root is the shared repository tree, while the Xdg and Home roots lie in
    // the test folder, so user files such as Config/KS/KS.pgs are created there.
    ShellServicesStarted()
        : m_services(TModelStartInputs{{std::string(DS_FIXTURES_DIR) + "/../../data",
                                        m_folder.File("Xdg"), m_folder.File("Home")}}) {
        m_services.ReadEnvironmentConfiguration();
        m_services.CreateInitialProject();
    }

    // Must stay declared before m_services: the constructor calls m_folder.File while initialising
    // the services, and members are destroyed in reverse order, so the folder also outlives them.
    test::TTestFolder m_folder;
    TShellServices m_services;
};

TEST_F(ShellServicesStarted, AProjectThatCannotBeLoadedLeavesThePreviousOneCurrent) {
    // The responder is never handed to the services; being alive during the load is enough for it
    // to collect the message.
    test::TRecordingResponder responder;
    TProjectStd* const initial = m_services.CurrentProject();
    ASSERT_NE(initial, nullptr);
    const std::string file = m_folder.File("gone.ks");
    EXPECT_FALSE(m_services.LoadProject(file));
    EXPECT_EQ(m_services.CurrentProject(), initial);
    // The global current status must still be the record of the initial project, not one belonging
    // to the failed load.
    EXPECT_EQ(CurrentStatus(), &initial->Status());
    ASSERT_EQ(responder.texts.size(), 1U);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The reason inside the parenthesis is left open.
    EXPECT_EQ(responder.texts[0].rfind("Cannot load project from file: \"" + file + "\"\r (", 0),
              0U)
        << responder.texts[0];
}

// Another current project, or none, refreshes the resource meter and the bean selector; the
// current one again changes nothing.
TEST_F(ShellServicesStarted, ActivatingAProjectRefreshesTheMetersAndTheBeanSelector) {
    test::TScriptedCpuViews cpuViews;
    test::TRecordingBeanWindows beanWindows;
    // Gives the number of meter updates first and of bean tree rebuilds second, both counted since
    // the recorders were created.
    const auto counts = [&] {
        return std::make_pair(
            std::count(cpuViews.calls.begin(), cpuViews.calls.end(), std::string("UpdateMeters")),
            std::count(beanWindows.calls.begin(), beanWindows.calls.end(),
                       std::string("RebuildTree")));
    };
    std::shared_ptr<TProjectStd> other = m_services.NewProject();
    m_services.ActivateProject(other);
    const auto first = counts();
    // How often one activation updates the meters is left open, so only growth is checked. Tree
    // rebuilds are exact: one for the new project, none for the repeat, and a second for no
    // project.
    EXPECT_GT(first.first, 0);
    EXPECT_EQ(first.second, 1);
    m_services.ActivateProject(other);
    EXPECT_EQ(counts(), first);
    m_services.ActivateProject(nullptr);
    EXPECT_GT(counts().first, first.first);
    EXPECT_EQ(counts().second, 2);
}

TEST_F(ShellServicesStarted, TheInitialProjectIsUntitledInTheProjectsFolderWhenItExists) {
    EXPECT_EQ(m_services.CurrentProject()->GetFileName(),
              m_folder.File("Xdg/dadarev-studio/Untitled.ks"));
    // The folder is looked for on each call: the fixture's first call found no Projects folder and
    // used the data root, and the second call picks up the one made here.
    MakeDirectories(m_folder.File("Xdg/dadarev-studio/Projects"));
    m_services.CreateInitialProject();
    EXPECT_EQ(m_services.CurrentProject()->GetFileName(),
              m_folder.File("Xdg/dadarev-studio/Projects/Untitled.ks"));
}

// The start writes the index pages over the installed documentation into the user data root,
// where Help > Beans finds the bean index.
TEST_F(ShellServicesStarted, TheStartWritesTheDocumentationIndexes) {
    // No service call is needed here, since the fixture's constructor has already caused both
    // pages to be written.
    for (const char* page : {"DOCs/BEANindex.html", "DOCs/CPUindex.html"}) {
        EXPECT_TRUE(FileExists(m_folder.File(std::string("Xdg/dadarev-studio/") + page))) << page;
    }
}

TEST_F(ShellServicesStarted, TheDatabaseMarkersAreTakenOnceFromTheUserDataRoot) {
    // Both markers are empty files, so their presence is all they can convey. With both present at
    // once, one call removes both.
    m_folder.Write("Xdg/dadarev-studio/Config/DoNotUpdateCDB.$$$", "");
    m_folder.Write("Xdg/dadarev-studio/Config/DoUpdateCDB.$$$", "");
    m_services.ApplyDatabaseMarkers();
    EXPECT_FALSE(FileExists(m_folder.File("Xdg/dadarev-studio/Config/DoNotUpdateCDB.$$$")));
    EXPECT_FALSE(FileExists(m_folder.File("Xdg/dadarev-studio/Config/DoUpdateCDB.$$$")));
}

// The palette editor leaves its changed pages to the desktop's writer; a user layout, which is
// about windows only, leaves them for the next desktop.
TEST_F(ShellServicesStarted, TheDesktopWritesThePagesThePaletteEditorChanged) {
    const std::string file = m_folder.File("Xdg/dadarev-studio/Config/KS/KS.pgs");
    TPalettePages& pages = PalettePages();
    // The pages are shared state reached by reference. This copy puts back both the page list and
    // the changed flag at the end of the test.
    const TPalettePages before = pages;
    pages.pages.push_back(TPalettePage{"Lamps", {TPaletteEntry{"NoticeLamp", std::nullopt}}});
    pages.changed = true;
    // The argument true asks for a layout only, so no page file appears and the changed flag
    // survives. The plain call then writes the file and clears the flag.
    m_services.WriteDesktop(true);
    EXPECT_FALSE(FileExists(file));
    EXPECT_TRUE(pages.changed);
    m_services.WriteDesktop();
    // A page is written as a section named after it with its entries on the following lines, so
    // page "Lamps" with entry "NoticeLamp" gives "[Lamps]" and then "NoticeLamp".
    EXPECT_NE(ReadFileBytes(file).find("[Lamps]\nNoticeLamp"), std::string::npos)
        << ReadFileBytes(file);
    EXPECT_FALSE(pages.changed);
    pages = before;
}

// A start panel that answers a fixed choice and records whether "last" could be reopened.
class TScriptedStartPanel final : public IStartPanel {
public:
    explicit TScriptedStartPanel(int answer) : m_answer(answer) {}
    std::optional<int> RunStartPanel(bool canReopenLast) override {
        asked.push_back(canReopenLast);
        return m_answer;
    }
    // Gains one element per run of the panel, so its size also tells how many times the panel was
    // shown.
    std::vector<bool> asked;

private:
    int m_answer;
};

TEST_F(ShellServicesStarted, ALastFolderOpensTheStartProjectOfItsDesktop) {
    const std::string folder = m_folder.File("Work") + "/";
    m_folder.Write("Work/Motor.ks", ReadFileBytes(std::string(DS_FIXTURES_DIR) +
                                                  "/../../data/Projects/TimerUart/TimerUart.ks"));
    // The environment file below names the project "Untitled", so the path of Motor.ks comes from
    // this StartupPrj line in the folder's desktop file.
    m_folder.Write("Work/CpuKelvn.dsk", "[Desktop]\nStartupPrj=" + folder + "Motor.ks\n[_end_]\n");
    TEnvironmentFileContext context;
    context.projectDir = folder;
    context.projectName = "Untitled";
    context.currentFolder = folder;
    // Has to be written before OpenStartProjects: it gives the start a last project, so the panel
    // is asked with true. TheStartPanelCanEndTheProgram writes no such file and gets false.
    ASSERT_TRUE(WriteEnvironmentFile(TProgramOptions(), context));

    // The start panel may offer the last project; its choice 0 opens it.
    TScriptedStartPanel panel(0);
    m_services.SetStartPanel(&panel);
    m_services.OpenStartProjects(false, {});
    EXPECT_EQ(panel.asked, std::vector<bool>{true});
    EXPECT_EQ(m_services.CurrentProject()->GetFileName(), folder + "Motor.ks");
    EXPECT_EQ(m_services.History().Entries(), std::vector<std::string>{folder + "Motor.ks"});

    // Projects on the command line: no start panel, nothing more is loaded.
    m_services.OpenStartProjects(true, {});
    EXPECT_EQ(panel.asked.size(), 1U);
    // The services keep a pointer to the panel and, as a fixture member, outlive this local
    // object, so the pointer is cleared first.
    m_services.SetStartPanel(nullptr);
}

TEST_F(ShellServicesStarted, WithoutAPanelAnotherFileReplacesTheProjectAfterTheSaveQuestion) {
    const std::string sample =
        ReadFileBytes(std::string(DS_FIXTURES_DIR) + "/../../data/Projects/TimerUart/TimerUart.ks");
    m_folder.Write("A/Motor.ks", sample);
    m_folder.Write("B/Pump.ks", sample);
    // Taken before the first load and still expected to be current with the name "Motor"
    // afterwards: without a project panel, a file is loaded into the existing project object.
    TProjectStd* const project = m_services.CurrentProject();
    ASSERT_TRUE(m_services.LoadProject(m_folder.File("A/Motor.ks")));
    project->SetModifiedFlag(true);
    // Created after the first load, so its single text belongs to the second one. Its cancel
    // answer makes LoadProject return false with the modified flag still set.
    test::TRecordingResponder responder(ModalCancel);
    EXPECT_FALSE(m_services.LoadProject(m_folder.File("B/Pump.ks")));
    ASSERT_EQ(responder.texts.size(), 1U);
    EXPECT_EQ(responder.texts[0].rfind("Save current project before closing?", 0), 0U);
    EXPECT_EQ(m_services.CurrentProject(), project);
    EXPECT_EQ(project->GetName(), "Motor") << "a refused question keeps the project";
    EXPECT_TRUE(project->Modified());
}

TEST_F(ShellServicesStarted, ADesktopsOptionsTakeEffectWithABoundedUndoDepth) {
    TDesktopContext context = m_services.DesktopContext();
    (void)m_services.Desktop().Apply(
        TLines{"[Options]", "KsPrjUndoDepht=7", "GenerateUndo=No", "[_end_]"}, context);
    // The options are applied through the context, yet their effect shows at once on the current
    // project's own status record.
    EXPECT_EQ(m_services.CurrentProject()->Status().UndoQueue->GetDepth(), 7);
    EXPECT_FALSE(m_services.CurrentProject()->Status().UndoCodeGeneration);
    (void)m_services.Desktop().Apply(TLines{"[Options]", "KsPrjUndoDepht=4000000000", "[_end_]"},
                                     context);
    // 4000000000 is above 2147483647, the largest signed 32-bit value, and would wrap to
    // -294967296 there. The depth is limited to MaxUndoDepth instead.
    EXPECT_EQ(m_services.CurrentProject()->Status().UndoQueue->GetDepth(), MaxUndoDepth);
}

TEST_F(ShellServicesStarted, TheDesktopStoresTheUsersUndoDepthOfOneAfterAnUndo) {
    TDesktopContext context = m_services.DesktopContext();
    (void)m_services.Desktop().Apply(TLines{"[Options]", "KsPrjUndoDepht=1", "[_end_]"}, context);
    TProjectStd& project = *m_services.CurrentProject();
    project.ProcessPendingRequests(); // the snapshot before the change
    // Marking the change only queues work for the undo history; ProcessPendingRequests has to run
    // before it and again after it, or the undo below would have no recorded step to go back over.
    project.SetModified("Rename");
    project.ProcessPendingRequests();
    project.UndoRedo(false);
    // Reads a freshly built context, not the one applied above, to show that the undo has not
    // altered the depth the user set.
    EXPECT_EQ(m_services.DesktopContext().project.undoDepth, 1U);
}

TEST_F(ShellServicesStarted, TheIdleFileCheckReloadsATypeFileChangedOnDisk) {
    const std::string data = std::string(DS_FIXTURES_DIR) + "/../../data/";
    m_folder.Write("A/TimerUart.ks", ReadFileBytes(data + "Projects/TimerUart/TimerUart.ks"));
    ASSERT_TRUE(m_services.LoadProject(m_folder.File("A/TimerUart.ks")));
    auto* const before = dynamic_cast<TEnumSpec*>(FindTypeSpec("typeEnaDis"));
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(before->Items, (std::vector<std::string>{"Enabled", "Disabled"}));
    std::string types = ReadFileBytes(data + "Beans/KS_Common.tps");
    const std::string shipped = "Line=Enabled\nLine=Disabled";
    // The assertion on the position stops the test with a clear failure if the shipped text
    // changes; replace at npos would throw instead.
    const std::size_t at = types.find(shipped);
    ASSERT_NE(at, std::string::npos);
    types.replace(at, shipped.size(), "Line=On\nLine=Off");
    const std::string edited = m_folder.File("Xdg/dadarev-studio/Beans/KS_Common.tps");
    // The edited copy goes to the same relative path under the user data root, so the shared
    // shipped file is untouched. Its time is then set explicitly, 3600 times 1000000000
    // nanoseconds ahead, so the result does not depend on when the test runs.
    m_folder.Write("Xdg/dadarev-studio/Beans/KS_Common.tps", types);
    // An hour newer than the shipped file.
    SetFileModTimeNs(edited, *FileModTimeNs(data + "Beans/KS_Common.tps") + 3600LL * 1000000000LL);
    m_services.CheckFilesOnDisk();
    // Looked up by name again, because the reload may have replaced the object that the earlier
    // pointer refers to.
    auto* const after = dynamic_cast<TEnumSpec*>(FindTypeSpec("typeEnaDis"));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->Items, (std::vector<std::string>{"On", "Off"}));
}

TEST_F(ShellServicesStarted, TheStartPanelCanEndTheProgram) {
    TScriptedStartPanel panel(9);
    int ended = 0;
    // Ending the program is reported through this callback, so the test can count it and carry on.
    // The panel's answer 9 must trigger it exactly once.
    m_services.onEndProgram = [&] { ++ended; };
    m_services.SetStartPanel(&panel);
    m_services.OpenStartProjects(false, {});
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(panel.asked, std::vector<bool>{false}) << "no last project to reopen";
    m_services.SetStartPanel(nullptr);
}

// The start panel's tutorial course opens the configured project from the data roots and then
// its help, by the kind its entry names; a page missing from the roots gives Help > Tutorial.
TEST_F(ShellServicesStarted, TheTutorialCourseOpensItsProjectAndItsHelp) {
    struct TRow {
        const char* name;
        std::vector<std::string> projects;
        std::vector<std::string> help;
        std::string loaded; // the project opened, relative to the user data root
        std::string call;
    };
    // Each entry has a key, "=", and a value. A help value starting with "c#" opens a topic, one
    // with "H#" a document page, and one without a prefix a page: "*=c#Lesson1" gives "topic
    // Lesson1". The second row has no "*" entry, and its single AVR entry is used. Backslashes in
    // project paths are accepted, so "Tutorial\Motor.ks" opens Tutorial/Motor.ks.
    const std::vector<TRow> rows = {
        {"topic", {"*=Tutorial\\Motor.ks"}, {"*=c#Lesson1"}, "Tutorial/Motor.ks", "topic Lesson1"},
        {"only_entry_page",
         {"AVR=Tutorial\\Pump.ks"},
         {"AVR=Lessons\\One"},
         "Tutorial/Pump.ks",
         "page Lessons\\One"},
        {"document_page", {}, {"*=H#Lessons\\One"}, "", "doc page Lessons\\One"},
        {"missing_page", {"*=Tutorial\\Gone.ks"}, {"*=Lessons\\Two"}, "", "topic Tutorial"},
    };
    const std::string sample =
        ReadFileBytes(std::string(DS_FIXTURES_DIR) + "/../../data/Projects/TimerUart/TimerUart.ks");
    m_folder.Write("Xdg/dadarev-studio/Tutorial/Motor.ks", sample);
    m_folder.Write("Xdg/dadarev-studio/Tutorial/Pump.ks", sample);
    // The entries name this page without its extension, as "Lessons\One". Nothing is written for
    // "Lessons\Two", which makes the last row fall back to the Tutorial topic.
    m_folder.Write("Xdg/dadarev-studio/Lessons/One.html", "<html></html>");
    test::TRecordingHelpCommands help;
    SetHelpCommands(&help);
    TScriptedStartPanel panel(static_cast<int>(TStartChoice::Tutorial));
    m_services.SetStartPanel(&panel);
    int errorWindows = 0;
    m_services.onShowErrorWindow = [&] { ++errorWindows; };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        help.calls.clear();
        // Read anew for each row, because earlier rows have already changed the current project.
        // Rows without a loaded file must leave it as it was.
        const std::string before = m_services.CurrentProject()->GetFileName();
        Environment().TutorialProjects = row.projects;
        Environment().TutorialHelpPages = row.help;
        m_services.OpenStartProjects(false, {});
        EXPECT_EQ(help.calls, std::vector<std::string>{row.call});
        if (row.loaded.empty()) {
            EXPECT_EQ(m_services.CurrentProject()->GetFileName(), before);
            continue;
        }
        const std::string file = m_folder.File("Xdg/dadarev-studio/" + row.loaded);
        EXPECT_EQ(m_services.CurrentProject()->GetFileName(), file);
        // Guards the next line, since front() on an empty vector is undefined.
        ASSERT_FALSE(m_services.History().Entries().empty());
        EXPECT_EQ(m_services.History().Entries().front(), file);
    }
    // Covers all the rows together, including the one whose project file does not exist: that case
    // opens no error window.
    EXPECT_EQ(errorWindows, 0);
    Environment().TutorialProjects.clear();
    Environment().TutorialHelpPages.clear();
    m_services.SetStartPanel(nullptr);
    SetHelpCommands(nullptr);
}

// A first start writes the options of the environment file at their initial values: Make and
// Build neither generate first nor start the debugger until the user asks for it.
TEST_F(ShellServicesStarted, AFirstStartWritesTheEnvironmentOptionsAtTheirInitialValues) {
    const std::string file = m_folder.File("Xdg/dadarev-studio/Config/KS/KS_last.ini");
    ASSERT_FALSE(FileExists(file));
    m_services.OpenStartProjects(false, {});
    m_services.WriteEnvironmentFile();
    const std::string written = ReadFileBytes(file);
    // The line breaks on both sides make this match a whole line, so neither a longer key with the
    // same ending nor a longer value can satisfy it.
    EXPECT_NE(written.find("\nCodesignBeforeMakeBuildIfNeeded=No\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\nAutoStartDebugAfterMakeBuild=No\n"), std::string::npos) << written;
}

// The date of the last web update, written for the configured update address, is read back by
// the next start on the same roots, so the same news is not offered again.
TEST(ShellServices, TheWebUpdateDateOutlivesARestart) {
    test::TTestFolder folder;
    // The configuration is edited below, so this test works on its own copy of the data tree
    // instead of using the fixture.
    test::CopyTree(std::string(DS_FIXTURES_DIR) + "/../../data", folder.File("Install"));
    std::string config = ReadFileBytes(folder.File("Install/Config/KS.cfg"));
    // The new section goes in ahead of the last end marker. If the marker were missing, rfind
    // would return npos and insert would throw.
    config.insert(config.rfind("[_end_]"),
                  "[UPDATES]\nURL=http://updates.example.invalid/news.html\n\n");
    folder.Write("Install/Config/KS.cfg", config);
    const std::string addressBefore = Environment().UpdatePageUrl;
    const TModelStartInputs inputs{
        {folder.File("Install"), folder.File("Xdg"), folder.File("Home")}};
    {
        // The inner scope destroys the first services object before the second is built on the
        // same roots, which imitates a restart. Both go through the same order of calls before the
        // options are used.
        TShellServices first(inputs);
        first.ReadEnvironmentConfiguration();
        first.CreateInitialProject();
        first.OpenStartProjects(false, {});
        // The fraction .5 has an exact binary form, so the comparison after the restart can ask
        // for equality without a tolerance.
        first.Options().LastDateOfWebUpdate = 46000.5;
        first.WriteEnvironmentFile();
    }
    EXPECT_NE(ReadFileBytes(folder.File("Xdg/dadarev-studio/Config/KS/KS_last.ini"))
                  .find("LastUrlOfWebUpdate=http://updates.example.invalid/news.html\n"),
              std::string::npos);
    {
        TShellServices second(inputs);
        second.ReadEnvironmentConfiguration();
        second.CreateInitialProject();
        second.OpenStartProjects(false, {});
        EXPECT_EQ(second.Options().LastDateOfWebUpdate, 46000.5);
    }
    Environment().UpdatePageUrl = addressBefore;
}

TEST(ShellServices, AnUnreadableConfigurationThrows) {
    test::TTestFolder folder;
    // Creates the Config folder but no KS.cfg in it. Construction must still succeed; the
    // exception is expected only when the configuration is read.
    folder.Write("Install/Config/readme.txt", "");
    TShellServices services(
        TModelStartInputs{{folder.File("Install"), folder.File("Xdg"), folder.File("Home")}});
    EXPECT_THROW(services.ReadEnvironmentConfiguration(), std::runtime_error);
}

} // namespace
} // namespace ds
