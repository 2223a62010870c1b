#include "project/project_std.h"

#include "items/insp_list.h"
#include "items/numeric_items.h"
#include "project/bean.h"
#include "project/configuration.h"
#include "project/cpu_items.h"
#include "project/documentation.h"
#include "project/i_debugger.h"
#include "project/i_generation_driver.h"
#include "project/i_ks_project.h"
#include "project/i_project_environment.h"
#include "project/interface_registry.h"
#include "project/item_bool_list.h"
#include "project/program.h"

#include "items/i_shell.h"
#include "items/i_source_editor.h"
#include "items/insp_item.h"
#include "template/compiler_desc.h"
#include "template/macro_processor.h"
#include "template/status_macro_owner.h"

#include "cpu/unsupported_cpu.h"
#include "environment/env_config.h"

#include "foundation/data_roots.h"
#include "foundation/headless_responder.h"
#include "foundation/message_box.h"
#include "foundation/undo_queue.h"
#include "platform/file_system.h"

#include "project/project_event_log.h"
#include "project/project_test_support.h"
#include "support/fake_clock.h"
#include "support/options_test_environment.h"
#include "support/recording_shell.h"
#include "support/recording_source_editor.h"

#include "project/auto_test_mode.h"
#include "project/program_options.h"
#include "support/recording_project_windows.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace ds {
namespace {

// Registers itself as the bean project while it lives, so two of these alive together share one
// registration: the later one takes it over, and the first to be destroyed clears it.
class TTestProjectStd final : public TProjectStd {
public:
    TTestProjectStd() { SetBeanProject(this); }
    ~TTestProjectStd() override { SetBeanProject(nullptr); }
    TTestProjectStd(const TTestProjectStd&) = delete;
    TTestProjectStd& operator=(const TTestProjectStd&) = delete;

    // A test CPU bean brings its own model; any other component goes to the TProject version,
    // named explicitly so that the call does not come back to this override.
    [[nodiscard]] ICpuBean* CpuModelOf(TComp& cpu) const override {
        auto* test = dynamic_cast<test::TTestCpuBean*>(&cpu);
        return test != nullptr ? &test->Model() : TProject::CpuModelOf(cpu);
    }
};

// An editor without a window that answers both save requests with saveAnswer and records what was
// opened, how often it was closed and its default directory. Set saveAnswer to ModalCancel to play
// a user who cancels the saving; the zero it starts with lets a close go on.
class TSavingEditor final : public ISourceEditor {
public:
    // File and line are pushed together, so equal indexes in openedFiles and openedLines belong to
    // one call.
    bool OpenInEditor(std::string_view file, int line, bool) override {
        openedFiles.emplace_back(file);
        openedLines.push_back(line);
        return true;
    }
    bool OpenDocumentReadOnly(std::string_view) override { return false; }
    int SaveModifiedEditorFiles(std::string_view, bool) override { return saveAnswer; }
    int SaveModifiedBeforeClosing(std::string_view) override { return saveAnswer; }
    void CheckEditorFilesOnDisk(int) override {}
    void CloseEditorWindow(bool) override { ++closed; }
    void RenameFileInEditor(std::string_view, std::string_view) override {}
    void UpdateEditorFileKinds() override {}
    void ShowTextModal(std::string_view, const std::vector<std::string>&) override {}
    [[nodiscard]] std::string GetActiveEditorFile() const override { return activeFile; }
    [[nodiscard]] bool ListHooksInstalled() const override { return false; }
    void OpenListInEditor(std::string_view, std::vector<std::string>&, bool, TListDocumentClosed,
                          TInspItem*) override {}
    void SyncListFromEditor(std::vector<std::string>&) override {}
    void CloseListInEditor(std::vector<std::string>&) override {}

    void SetDefaultDirectory(std::string_view directory) override { defaultDirectory = directory; }
    [[nodiscard]] std::string GetDefaultDirectory() const override { return defaultDirectory; }
    void ShowFileModal(std::string_view, std::string_view) override {}
    [[nodiscard]] bool HasEditorWindow() const override { return false; }
    void PlaceEditorWindow(int, int, int, int) override {}
    void SetViewFileShown(bool) override {}
    [[nodiscard]] bool DebuggablePositionActive() const override { return false; }
    void RunToCursor() override {}
    void ToggleBreakpoint() override {}
    bool ShowModuleDisassembly(std::string_view, int) override { return false; }

    std::string activeFile;
    std::string defaultDirectory;
    int saveAnswer = 0;
    int closed = 0;
    std::vector<std::string> openedFiles;
    std::vector<int> openedLines;
};

// The lines from the header to the next header of the same depth (a bean's whole section).
std::string SectionText(const TLines& lines, std::string_view header) {
    // Searches for the whole header line, so "[Davez:Cpu]" must match exactly; a header that is
    // absent gives an empty text.
    const auto first = std::find(lines.begin(), lines.end(), header);
    std::string text;
    if (first == lines.end()) {
        return text;
    }
    for (auto it = first; it != lines.end(); ++it) {
        // Just a line that begins with "[Davez:" ends the section, so headers inside the bean's
        // section stay part of the text. The first line starts the same way and is excepted,
        // otherwise the result would be empty.
        if (it != first && it->rfind("[Davez:", 0) == 0) {
            break;
        }
        text += *it + "\n";
    }
    return text;
}

// Text of the project with the node-id counter left out (documents take fresh ids at a load).
std::string ProjectText(const TProject& project) {
    TLines lines;
    project.WriteProjectText(lines, nullptr);
    std::string text;
    for (const std::string& line : lines) {
        // The counter may differ between two projects of equal content, so this one line would
        // spoil the comparison of a saved and a reopened project.
        if (!line.starts_with("ProjectCompNumb=")) {
            text += line + "\n";
        }
    }
    return text;
}

class ProjectStdTest : public ::testing::Test {
protected:
    // The callback given to the responder throws its text away; the tests read the recorded
    // requests instead.
    ProjectStdTest() : responder([](std::string_view) {}), scope(responder) {
        // The setters keep plain pointers to members of this fixture, which is why the destructor
        // sets each of these back to null.
        SetProjectEnvironment(&environment);
        SetStdProjectSettings(&settings);
        SetProgramOptions(&options);
        // The quiet forms: no question for a new bean, no progress, the method's comment.
        options.NewBeanInCnfgrtns = 0;
        options.ShowGenProgress = false;
        options.ShowMethodCode = false;
        SetSourceEditor(&editor);
        SetDebugger(&debugger);
        SetGenerationDriver(&driver);
        // The trailing slash belongs to the setting. Untitled projects get their file name in this
        // folder.
        settings.defaultProjectDir = env.folder.Path() + "/";
        // Just the code and header extensions are filled in; a test that needs another one, such
        // as the linker map's, sets it itself.
        compiler.ModuleExt[static_cast<std::size_t>(TModuleKind::Code)] = "c";
        compiler.ModuleExt[static_cast<std::size_t>(TModuleKind::Header)] = "h";
    }
    ~ProjectStdTest() override {
        SetGenerationDriver(nullptr);
        SetDebugger(nullptr);
        SetSourceEditor(nullptr);
        SetProgramOptions(nullptr);
        SetStdProjectSettings(nullptr);
        SetProjectEnvironment(nullptr);
    }

    // Counts over the whole test, not since the last call. Tests with several rows therefore take
    // the count before a row and compare the difference, or search for a text that is different in
    // each row.
    [[nodiscard]] int Asked(std::string_view text) const {
        int count = 0;
        for (const TMessageRequest& request : responder.Requests()) {
            count += request.text.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }
    [[nodiscard]] bool Reported(const TProject& project, std::string_view text) const {
        for (const std::string& entry : env.Reported(project.Status())) {
            if (entry.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    static TDocumentation& AddDocument(TProject& project, std::string_view name) {
        // The document gets the project's status as its owner before it is added; the reference
        // returned is to the node the project then owns.
        auto doc = std::make_unique<TDocumentation>(&project.Status());
        doc->SetName(name);
        return dynamic_cast<TDocumentation&>(*project.AddNode(std::move(doc)));
    }
    static TComp& AddBean(TProject& project, std::string_view type) {
        std::unique_ptr<TBean> bean = TBean::Create(type, &project.Status());
        // A function that returns a reference cannot use ASSERT, so an unknown type is reported
        // here by name and the test goes on to the next line.
        EXPECT_NE(bean, nullptr) << type;
        return dynamic_cast<TComp&>(*project.AddNode(std::move(bean)));
    }
    // A saved project Demo.ks without documents and its recovery copy with one.
    void WriteProjectAndRecoveryCopy() {
        // The first save writes Demo.ks, the second, with its last argument true, writes Demo.~ks
        // and leaves Demo.ks alone. The document is added between the two, so a later document
        // count of 0 or 1 tells which of the files was read.
        TTestProjectStd project;
        project.SetFileName(env.folder.File("Demo.ks"));
        ASSERT_TRUE(project.Save(false, false));
        AddDocument(project, "notes.txt");
        ASSERT_TRUE(project.Save(false, true));
    }

    test::TProjectEnv env;
    THeadlessResponder responder;
    // Makes the responder answer the message boxes while the fixture lives. It is declared after
    // the responder and so is destroyed before it.
    TMessageResponderScope scope;
    test::TOptionsTestEnvironment environment;
    TStdProjectSettings settings;
    TProgramOptions options;
    test::TRecordingShell shell;
    TSavingEditor editor;
    TRecordingDebugger debugger;
    TRecordingGenerationDriver driver;
    // Lent to projects as Status().Compiler; being a member of the fixture, it outlives the
    // projects that are local to a test.
    TCompilerDesc compiler;
};

// A part of the question's text, enough for Asked to recognise it; the name in it is that of the
// recovery copy WriteProjectAndRecoveryCopy makes.
constexpr std::string_view RecoveryQuestion = "Unsaved project (Demo.~ks) found.";

// A new project has a main module and asks for a generation before anything was added, and its
// name is one that cannot be loaded.
TEST_F(ProjectStdTest, NewProjectIsUntitledWithItsMainModule) {
    TTestProjectStd project;
    EXPECT_EQ(project.GetFileName(), env.folder.File("Untitled.ks"));
    ASSERT_NE(project.MainModule(), nullptr);
    EXPECT_EQ(project.GetModuleCount(), 1);
    EXPECT_TRUE(project.GetNeedsGeneration());
    TTemplateInfo info;
    EXPECT_THROW(
        {
            try {
                project.Load(env.folder.File("Untitled.ks"), info, 0);
            } catch (const std::runtime_error& e) {
                // The inner handler checks the message and throws again, because EXPECT_THROW
                // itself looks at nothing but the type.
                EXPECT_STREQ(e.what(), "Untitled project");
                throw;
            }
        },
        std::runtime_error);
}

// A check of a project with nothing to evaluate takes no busy state; one with a bean does, and
// says that no target CPU is chosen.
TEST_F(ProjectStdTest, ACheckWithNothingToEvaluateTakesNoBusyState) {
    TTestProjectStd project;
    EXPECT_FALSE(project.RecheckEvaluates());
    EXPECT_TRUE(project.RecheckAll());
    EXPECT_EQ(shell.busyCount, 0);
    EXPECT_EQ(shell.busyDepth, 0);
    (void)AddBean(project, "NoticeLamp");
    // One bean is enough to make the answer true; the check that follows fails because the project
    // has no CPU.
    EXPECT_TRUE(project.RecheckEvaluates());
    EXPECT_FALSE(project.RecheckAll());
    // One bean evaluated means one busy state, and the depth back at 0 shows that it was ended
    // although the check failed.
    EXPECT_EQ(shell.busyCount, 1);
    EXPECT_EQ(shell.busyDepth, 0);
}

// Reading a project and checking it is one busy state, ended whatever happens.
TEST_F(ProjectStdTest, ReadingAndCheckingAProjectIsOneBusySpan) {
    {
        TTestProjectStd saved;
        saved.SetFileName(env.folder.File("Demo.ks"));
        (void)AddBean(saved, "NoticeLamp");
        ASSERT_TRUE(saved.Save(false, false));
    }
    TTemplateInfo info;
    {
        TTestProjectStd project;
        project.SetFileName(env.folder.File("Demo.ks"));
        // Creating and naming the project may have been busy already, so the count starts again
        // right before the read.
        shell.busySpans = 0;
        project.Load(env.folder.File("Demo.ks"), info, 0);
        EXPECT_EQ(project.GetBeanCount(), 1);
        EXPECT_EQ(shell.busySpans, 1);
        EXPECT_EQ(shell.busyDepth, 0);
    }
    env.folder.Write("Bad.ks", "not a project\n");
    TTestProjectStd bad;
    bad.SetFileName(env.folder.File("Bad.ks"));
    // The read fails with an exception on a text that is no project, and the depth checked below
    // must be 0 on that way out as well.
    EXPECT_THROW(bad.Load(env.folder.File("Bad.ks"), info, 0), std::runtime_error);
    EXPECT_EQ(shell.busyDepth, 0);
}

TEST_F(ProjectStdTest, RecoveryCopyIsOfferedOnlyForAWholeProjectRead) {
    WriteProjectAndRecoveryCopy();
    struct TRow {
        std::string name;
        std::uint16_t flags;
        std::optional<int> answer;
        int asked;
        int documents;
    };
    // Flags of 0 stand for a whole project read, the one case that asks. The partial reads get
    // Demo.ks without a question and so no document, and they have no answer scripted.
    const std::vector<TRow> rows = {
        {"yes_reads_recovery_copy", 0, ModalYes, 1, 1},
        {"no_reads_project_file", 0, ModalNo, 1, 0},
        {"template", TLoadFlags::Template, std::nullopt, 0, 0},
        {"paste", TLoadFlags::Paste, std::nullopt, 0, 0},
        {"cpu_beans_only", TLoadFlags::CpuBeansOnly, std::nullopt, 0, 0},
        {"beans_only", TLoadFlags::BeansOnly, std::nullopt, 0, 0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The counter runs through all rows, so the row's own questions are the difference to this
        // value.
        const int before = Asked(RecoveryQuestion);
        if (row.answer) {
            responder.Script(*row.answer);
        }
        TTestProjectStd project;
        TTemplateInfo info;
        project.Load(env.folder.File("Demo.ks"), info, row.flags);
        EXPECT_EQ(Asked(RecoveryQuestion) - before, row.asked);
        EXPECT_EQ(project.GetDocumentationCount(), row.documents);
        // The name of the file is checked for the whole read alone; the other reads take something
        // out of the file instead of opening it as the project.
        if (row.flags == 0) {
            EXPECT_EQ(project.GetFileName(), env.folder.File("Demo.ks"));
        }
    }
}

TEST_F(ProjectStdTest, OpeningTheRecoveryCopyReadsItWithoutAskingAndGoesOnAsTheProject) {
    WriteProjectAndRecoveryCopy();
    TTestProjectStd project;
    TTemplateInfo info;
    // Naming the copy itself is taken as the choice, so no question comes, and the project
    // continues under Demo.ks. Without that change of name a later save would go to the recovery
    // copy.
    project.Load(env.folder.File("Demo.~ks"), info, 0);
    EXPECT_EQ(Asked(RecoveryQuestion), 0);
    EXPECT_EQ(project.GetDocumentationCount(), 1);
    EXPECT_EQ(project.GetFileName(), env.folder.File("Demo.ks"));
    EXPECT_EQ(shell.Count("ProjectOpened"),
              0); // a recovery copy is not announced as an opened project
    // Saving the project is what makes the recovery copy obsolete.
    ASSERT_TRUE(project.Save(false, true));
    // A save that writes the recovery copy keeps it, of course; the ordinary save after it removes
    // it.
    EXPECT_TRUE(FileExists(env.folder.File("Demo.~ks")));
    ASSERT_TRUE(project.Save(false, false));
    EXPECT_FALSE(FileExists(env.folder.File("Demo.~ks")));
}

TEST_F(ProjectStdTest, CloseCancelledByTheEditorKeepsTheProject) {
    WriteProjectAndRecoveryCopy();
    test::TRecordingBeanWindows beanWindows;
    TTestProjectStd project;
    TTemplateInfo info;
    // "Yes" reads the recovery copy, which gives the project one document. That count then shows
    // whether a close emptied the project.
    responder.Script(ModalYes);
    project.Load(env.folder.File("Demo.ks"), info, 0);
    // A value other than the default, so that the reset to "%TEMP%" by the successful close can be
    // seen.
    project.Status().TempDir = "tmp";
    // The editor is asked before anything is undone. A cancel there leaves the nodes, the file
    // name, the recovery copy, the debugger, the editor window and the bean table as they were.
    editor.saveAnswer = ModalCancel;
    EXPECT_FALSE(project.Close(false));
    EXPECT_EQ(project.GetDocumentationCount(), 1);
    EXPECT_EQ(project.GetFileName(), env.folder.File("Demo.ks"));
    EXPECT_TRUE(FileExists(env.folder.File("Demo.~ks")));
    EXPECT_TRUE(debugger.calls.empty());
    EXPECT_EQ(editor.closed, 0);
    EXPECT_EQ(std::count(beanWindows.calls.begin(), beanWindows.calls.end(), "CloseTable"), 0);

    editor.saveAnswer = 0;
    EXPECT_TRUE(project.Close(false));
    EXPECT_EQ(project.GetDocumentationCount(), 0);
    // A completed close also removes the recovery copy, because the user has left the project in
    // the regular way.
    EXPECT_FALSE(FileExists(env.folder.File("Demo.~ks")));
    // The order is part of the expectation: debugging ends before the watches and breakpoints are
    // deleted.
    EXPECT_EQ(debugger.calls,
              (std::vector<std::string>{"DoneDebug", "DeleteAllWatches", "ClearAllBreakpoints"}));
    EXPECT_EQ(editor.closed, 1);
    // The bean table lets go of the project it showed.
    EXPECT_EQ(std::count(beanWindows.calls.begin(), beanWindows.calls.end(), "CloseTable"), 1);
    EXPECT_EQ(project.Status().TempDir, "%TEMP%");
    EXPECT_EQ(project.GetModuleCount(), 1); // the main module stays
}

// With the option on, the files changed in the editor are saved with the project file, unasked;
// the recovery copy leaves them alone.
TEST_F(ProjectStdTest, SavingTheProjectSavesTheEditorsFilesWhenTheOptionSaysSo) {
    for (const bool autosave : {true, false}) {
        SCOPED_TRACE(autosave);
        options.AutosaveWithProject = autosave;
        TTestProjectStd project;
        project.SetFileName(env.folder.File("Demo.ks"));
        // Takes the place of the fixture's editor for one round; being local to the loop, it
        // starts each round with no calls recorded.
        test::TRecordingSourceEditor recording;
        ASSERT_TRUE(project.Save(false, false));
        ASSERT_TRUE(project.Save(false, true));
        // Two saves were made, one to the project file and one to the recovery copy, so a count of
        // 1 shows that the second did not touch the editor's files.
        EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "Save saving project"),
                  autosave ? 1 : 0);
    }
}

TEST_F(ProjectStdTest, NewBeanInConfigurationsFollowsTheSetting) {
    TTestProjectStd project;
    // The question makes sense from two configurations on. The second one must not be the active
    // one, because the test looks at what happens to a bean outside the active configuration.
    ASSERT_NE(project.CreateConfiguration(), nullptr);
    TConfiguration* second = project.CreateConfiguration();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(project.ActiveConfiguration(), second);
    // A bean counts as enabled in a configuration unless it is entered there with false: a missing
    // list and a bean that is not in the list both mean enabled.
    const auto enabledInSecond = [&](const TComp& bean) {
        const TItemBoolList* list = second->GetBoolList(4);
        return list == nullptr || list->IndexOf(bean.GetId()) < 0 || list->GetValue(bean.GetId());
    };

    // Of the setting's values, 0 enables the bean everywhere without asking, 1 leaves it to the
    // active configuration and 2 asks. An answer with "Do not ask again" replaces the 2 by 0 for
    // "Yes" or by 1 for "No".
    options.NewBeanInCnfgrtns = 2;
    responder.Script(ModalNo, true); // "No" with "Do not ask again"
    TComp& first = AddBean(project, "PulseTally");
    project.BeanPasted(first, true);
    EXPECT_EQ(Asked("Do you want to enable the bean in all configurations?"), 1);
    EXPECT_EQ(options.NewBeanInCnfgrtns, 1);
    EXPECT_FALSE(enabledInSecond(first));

    TComp& next = AddBean(project, "NoticeLamp");
    project.BeanPasted(next, true);
    // Still one question in total: the stored 1 decided for the second bean without asking.
    EXPECT_EQ(Asked("Do you want to enable the bean in all configurations?"), 1);
    EXPECT_FALSE(enabledInSecond(next));

    options.NewBeanInCnfgrtns = 2;
    responder.Script(ModalYes, true);
    TComp& third = AddBean(project, "NoticeLamp");
    project.BeanPasted(third, true);
    EXPECT_EQ(options.NewBeanInCnfgrtns, 0);
    EXPECT_TRUE(enabledInSecond(third));

    options.NewBeanInCnfgrtns = 2;
    project.BeanPasted(third, false); // not asked without ask
    // The count of 2 comes from the first and the third bean; the call with ask false added none,
    // although the setting was 2 again.
    EXPECT_EQ(Asked("Do you want to enable the bean in all configurations?"), 2);
    // A value outside 0 to 2 is refused with an exception rather than taken as one of the known
    // ones.
    options.NewBeanInCnfgrtns = 3;
    EXPECT_THROW(project.BeanPasted(third, true), std::runtime_error);
}

TEST_F(ProjectStdTest, NewBeanInOneConfigurationIsNeverAskedAbout) {
    TTestProjectStd project;
    ASSERT_NE(project.CreateConfiguration(), nullptr);
    // The setting says ask, yet with a single configuration there is nothing to decide. No answer
    // is scripted, and the count of 0 shows that none was needed.
    options.NewBeanInCnfgrtns = 2;
    project.BeanPasted(AddBean(project, "PulseTally"), true);
    EXPECT_EQ(Asked("Do you want to enable the bean in all configurations?"), 0);
}

TEST_F(ProjectStdTest, TemporaryFolderClashAsksUntilAnswered) {
    TTestProjectStd project;
    project.SetFileName(env.folder.File("Demo.ks"));
    TKS_Sts& sts = project.Status();
    // The two folders differ in the case of one letter, "Code" and "code", and still count as the
    // same.
    sts.TempDirAbs = env.folder.Path() + "/Code/";
    sts.EventsDirAbs = env.folder.Path() + "/code/";
    constexpr std::string_view clash = "Temporary directory is same as destination directory";
    constexpr std::string_view goOn = "Do you want to continue in code generation?";

    // "No" to the clash means the user keeps the folders as they are, and generation may go on.
    responder.Script(ModalNo); // keep the folders: the checks end
    EXPECT_TRUE(project.prepareGeneration());

    responder.Script(ModalYes); // options unchanged, continue, ask again
    responder.Script(ModalYes);
    responder.Script(ModalYes); // options unchanged, stop
    responder.Script(ModalNo);
    // This call asks about the clash twice. After the first "Yes" the options are shown, nothing
    // changes, "Yes" continues and the clash is found again; after the second, "No" to continuing
    // stops the generation.
    EXPECT_FALSE(project.prepareGeneration());
    // One question from the first call and two from the second; the question about continuing came
    // in the second call alone, once in each round.
    EXPECT_EQ(Asked(clash), 3);
    EXPECT_EQ(Asked(goOn), 2);
    EXPECT_EQ(shell.Count("ShowProjectOptions"), 2);

    // Somebody who keeps answering "Yes" without changing anything is stopped.
    for (int i = 0; i < 2 * MaxTempDirQuestions; ++i) {
        // A round uses two answers, one for the clash and one for continuing, so twice the limit
        // is exactly what the loop takes before it gives up. The check for no pending answers
        // below depends on that number.
        responder.Script(ModalYes);
    }
    EXPECT_FALSE(project.prepareGeneration());
    EXPECT_EQ(Asked("code generation is stopped"), 1);
    EXPECT_EQ(responder.PendingAnswers(), 0U);

    // The shown options now move the temporary folder, so one "Yes" is enough: the next comparison
    // finds no clash. The folder is changed through a reference to the project's status.
    shell.onOptions = [&] { sts.TempDirAbs = env.folder.Path() + "/tmp/"; };
    responder.Script(ModalYes);
    EXPECT_TRUE(project.prepareGeneration());
}

TEST_F(ProjectStdTest, GenerationIsRefusedWhileDebuggingUnlessEnded) {
    TTestProjectStd project;
    project.SetFileName(env.folder.File("Demo.ks"));
    // With a running debugger three answers are tried in turn: the user refuses to end it, the
    // user agrees but ending it reports 1, and the user agrees and it ends with 0. The driver
    // hears of the third attempt alone.
    debugger.state = DebugStateRunning;
    responder.Script(ModalNo);
    EXPECT_FALSE(project.prepareGeneration());
    EXPECT_TRUE(driver.calls.empty());
    debugger.doneResult = 1;
    responder.Script(ModalYes);
    EXPECT_FALSE(project.prepareGeneration());
    debugger.doneResult = 0;
    responder.Script(ModalYes);
    EXPECT_TRUE(project.prepareGeneration());
    EXPECT_EQ(driver.calls, std::vector<std::string>{"prepareGeneration"});
}

// A CPU previewed in place of the project's own changes none of the project's windows; the own
// CPU coming back does. Generating meanwhile brings the project window to the front.
TEST_F(ProjectStdTest, APreviewedCpuLeavesTheProjectsWindowsAlone) {
    test::TRecordingProjectTree tree;
    // The name by which the shell is asked to bring the window to the front; it appears in the
    // recorded call checked below.
    tree.windowName = "ProjectPanel";
    test::TRecordingBeanWindows beanWindows;
    TTestProjectStd project;
    project.SetProjectTree(&tree);
    project.SetFileName(env.folder.File("Demo.ks"));
    auto& own = dynamic_cast<TComp&>(
        *project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())));
    // This CPU is not added to the project; the test owns it. It has to live until EndCpuPreview,
    // since the project works with it in between.
    const std::unique_ptr<TComp> browsed =
        CreateCpuBean(test::TTestCpuBean::Row, true, 1, &project.Status());
    ASSERT_EQ(project.TargetCpuBean(), &own);
    // Adding the own CPU has already been announced to the windows, so the records are emptied
    // before the preview starts.
    shell.calls.clear();
    beanWindows.calls.clear();
    tree.calls.clear();

    project.PreviewCpu(browsed.get());
    EXPECT_EQ(shell.Count("DefineLanguageSymbols"), 0);
    EXPECT_EQ(std::count(beanWindows.calls.begin(), beanWindows.calls.end(), "RebuildTree"), 0);
    EXPECT_EQ(std::count(tree.calls.begin(), tree.calls.end(), "FillKSSLFolder"), 0);
    EXPECT_TRUE(project.prepareGeneration());
    // Generating during the preview brings the project window up once. The same check after the
    // preview still finds 1, which shows that an ordinary generation does not do it.
    EXPECT_EQ(shell.Count("BringWindowToFront ProjectPanel"), 1);

    project.EndCpuPreview();
    EXPECT_EQ(project.TargetCpuBean(), &own);
    EXPECT_EQ(shell.Count("DefineLanguageSymbols"), 1);
    EXPECT_EQ(std::count(beanWindows.calls.begin(), beanWindows.calls.end(), "RebuildTree"), 1);
    EXPECT_EQ(std::count(tree.calls.begin(), tree.calls.end(), "FillKSSLFolder"), 1);
    EXPECT_TRUE(project.prepareGeneration());
    EXPECT_EQ(shell.Count("BringWindowToFront ProjectPanel"), 1);
    project.SetProjectTree(nullptr);
}

// Found by the exerciser: the project tree's rows of the beans a clear has freed still point at
// them until the tree is rebuilt, so the clear tells the tree of no bean leaving (the bean's
// rename to "" as it goes made the tree read the rows of beans freed before it).
TEST_F(ProjectStdTest, AClearTellsTheTreeOfNoBeanItFrees) {
    test::TRecordingProjectTree tree;
    TTestProjectStd project;
    project.SetProjectTree(&tree);
    project.SetFileName(env.folder.File("Demo.ks"));
    (void)AddBean(project, "NoticeLamp");
    (void)AddBean(project, "NoticeLamp");
    (void)AddBean(project, "PulseTally");
    // The three beans were announced when they were added; from here on just the calls made by the
    // close are recorded.
    tree.calls.clear();
    ASSERT_TRUE(project.Close(false));
    // A rename passed to the tree during the clear would show up as "UpdateRenamedNode".
    EXPECT_EQ(std::count(tree.calls.begin(), tree.calls.end(), "UpdateRenamedNode"), 0);
    EXPECT_EQ(project.GetBeanCount(), 0);
    project.SetProjectTree(nullptr);
}

TEST_F(ProjectStdTest, SuccessfulGenerationOfAModifiedProjectWritesTheRecoveryCopy) {
    TTestProjectStd project;
    project.SetFileName(env.folder.File("Demo.ks"));
    // The recovery copy is written after a generation only when the project has unsaved changes.
    // The ordinary save below takes the flag away and removes the copy, so the next generation
    // leaves none behind.
    project.SetModifiedFlag(true);
    EXPECT_TRUE(project.generateCode());
    EXPECT_TRUE(FileExists(env.folder.File("Demo.~ks")));
    ASSERT_TRUE(project.Save(false, false));
    EXPECT_TRUE(project.generateCode());
    EXPECT_FALSE(FileExists(env.folder.File("Demo.~ks")));
    driver.generateResult = E_FAIL;
    EXPECT_FALSE(project.generateCode());
}

TEST_F(ProjectStdTest, TheIdleStepRunsTheStandardGenerationStart) {
    TTestProjectStd project;
    project.SetFileName(env.folder.File("Demo.ks"));
    project.SetModifiedFlag(true);
    project.SetNeedsGeneration(true);
    // The request is merely noted; the generation runs when ProcessPendingRequests is called.
    // False stands for a request without a client that waits for the result.
    project.RequestGeneration(false);
    project.ProcessPendingRequests();
    // The standard project's own checks (the debugger is ended) and its afterwards (the
    // recovery copy of a modified project) wrap the driver's steps.
    EXPECT_EQ(debugger.calls, std::vector<std::string>{"DoneDebug"});
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"prepareGeneration", "generateCode"}));
    EXPECT_TRUE(FileExists(env.folder.File("Demo.~ks")));

    // Refused by its checks, the driver is not asked, and the client that asked hears that the
    // generation failed.
    const auto log = std::make_shared<TEventLog>();
    // The handler is set after the first generation, so its log holds the events of the refused
    // one alone.
    ASSERT_EQ(project.Automation()->setEventHandler(log), S_OK);
    driver.calls.clear();
    debugger.state = DebugStateRunning;
    responder.Script(ModalNo);
    project.RequestGeneration(true);
    project.ProcessPendingRequests();
    EXPECT_TRUE(driver.calls.empty());
    // The client gets E_FAIL in the event even though the driver did not run, so it is not left
    // waiting for an answer.
    EXPECT_EQ(log->events, std::vector<std::string>{"generated " + std::to_string(E_FAIL)});
}

TEST_F(ProjectStdTest, OverridesKeepTheTreeAndTheInspectorInStep) {
    test::TRecordingProjectTree tree;
    test::TRecordingInspectorWindow inspector;
    TTestProjectStd project;
    project.SetProjectTree(&tree);

    // Nodes get items as they come and lose them as they go (only those that have one).
    TDocumentation& shown = AddDocument(project, "shown.txt");
    EXPECT_EQ(tree.calls, std::vector<std::string>{"AddNodeItem"});
    // The recording tree now claims that nodes have an item. With false, as at the start and again
    // further down, the project must not ask it to remove one.
    tree.nodesHaveItems = true;
    tree.calls.clear();
    EXPECT_TRUE(project.DeleteAndFree(&shown));
    EXPECT_EQ(tree.calls, std::vector<std::string>{"RemoveNodeItem"});
    tree.nodesHaveItems = false;
    tree.calls.clear();
    EXPECT_TRUE(project.DeleteAndFree(&AddDocument(project, "hidden.txt")));
    EXPECT_EQ(tree.calls, std::vector<std::string>{"AddNodeItem"});
    // DeleteItem leaves the items of other nodes than generated modules to its callers.
    tree.nodesHaveItems = true;
    tree.calls.clear();
    // The removal is left out although the tree claims an item for the node; a caller of
    // DeleteItem has to take care of the tree itself, while DeleteAndFree above does it.
    EXPECT_NE(project.DeleteItem(&AddDocument(project, "kept.txt")), nullptr);
    EXPECT_EQ(tree.calls, std::vector<std::string>{"AddNodeItem"});
    // A user module deleted by its id takes its item along.
    TPrjNode* module = project.AddNode(CreateProgramOfType("user", &project.Status()));
    ASSERT_NE(module, nullptr);
    // The call that added the module is dropped, so the list compared below holds nothing but the
    // effect of the deletion.
    tree.calls.clear();
    EXPECT_TRUE(project.DeleteUserModule(module->GetId()));
    EXPECT_EQ(tree.calls, std::vector<std::string>{"RemoveNodeItem"});
    // An id that no user module has gives false and no error.
    EXPECT_FALSE(project.DeleteUserModule(-7));

    // A pending edit of the inspector is committed before the project answers.
    (void)project.GetNeedsGeneration();
    EXPECT_EQ(inspector.calls, std::vector<std::string>{"LeaveTab"});

    // Selecting the CPU that is enabled already does nothing; another is selected with the
    // tree busy, then the inspector and the tree are refreshed.
    auto* cpu =
        project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status()));
    auto& second = dynamic_cast<TComp&>(
        *project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 2, &project.Status())));
    // The second CPU starts disabled, so the first is the enabled one and selecting it again has
    // nothing to change.
    second.SetEnabled(false);
    project.SelectTargetCpu(dynamic_cast<TComp*>(cpu));
    project.SetTargetCpu(dynamic_cast<TComp*>(cpu));
    tree.calls.clear();
    inspector.calls.clear();
    project.SelectTargetCpu(dynamic_cast<TComp*>(cpu));
    EXPECT_TRUE(tree.calls.empty()) << ::testing::PrintToString(tree.calls);
    project.SelectTargetCpu(&second);
    EXPECT_EQ(project.TargetCpuBean(), &second);
    // The middle of the list may vary with what the switch updates. What is fixed is that the tree
    // is busy from the first call until the last but one, and that one repaint follows after it is
    // released.
    ASSERT_GE(tree.calls.size(), 3U);
    EXPECT_EQ(tree.calls.front(), "Busy");
    EXPECT_EQ(tree.calls[tree.calls.size() - 2], "NotBusy");
    EXPECT_EQ(tree.calls.back(), "Repaint");
    EXPECT_EQ(inspector.calls, std::vector<std::string>{"Refresh"});

    // Saving records the enabled CPU bean as the active configuration's target CPU.
    TConfiguration* configuration = project.CreateConfiguration();
    ASSERT_NE(configuration, nullptr);
    // Set to 0 so that the id found after the writing can only come from the writing itself.
    configuration->SetTargetCPU(0);
    TLines lines;
    // WriteProjectText is called for its side effect on the configuration; the lines are not
    // looked at.
    project.WriteProjectText(lines, nullptr);
    EXPECT_EQ(configuration->TargetCPU(), second.GetId());

    // Reading the generation information points the editor at the last generation's drivers.
    project.Status().GenerationInfo.LastGenDriversDir = env.folder.Path() + "/Code/";
    (void)project.LoadGenerationInfo();
    EXPECT_EQ(editor.defaultDirectory, env.folder.Path() + "/Code/");

    tree.calls.clear();
    project.SyncExternalProject();
    EXPECT_EQ(tree.calls, std::vector<std::string>{"Repaint"});
    project.SetProjectTree(nullptr);
}

// A source file taken in as a user module is announced to the project window; a file that is
// no source of the project is not.
TEST_F(ProjectStdTest, UserModuleFileIsAnnouncedAsAProgramChange) {
    TTestProjectStd project;
    std::vector<TPrjNode*> changed;
    // The handler refers to a local list that was declared after the project; nothing in the test
    // changes a program after that list is gone.
    project.OnProgramChange = [&changed](TPrjNode* node) { changed.push_back(node); };
    project.Status().Compiler = &compiler;
    project.Status().EventsDirAbs = env.folder.Path() + "/";
    env.folder.Write("util.c", "");
    env.folder.Write("notes.txt", "");
    std::int32_t id = 0;
    // The result 0 means taken in, with the new node's id returned in the last argument; 2 is the
    // answer for a file whose extension is none of the compiler's source extensions.
    ASSERT_EQ(project.AddUserModuleFile(env.folder.File("util.c"), false, id), 0);
    ASSERT_EQ(changed.size(), 1U);
    // The id is looked up in list 11, the list that holds the project's program modules.
    EXPECT_EQ(changed.front(), project.FindNodeById(11, id));
    EXPECT_EQ(project.AddUserModuleFile(env.folder.File("notes.txt"), false, id), 2);
    EXPECT_EQ(changed.size(), 1U);
    project.Status().Compiler = nullptr;
}

TEST_F(ProjectStdTest, UndoStepsRememberAndReturnToWhereTheUserWas) {
    test::TRecordingProjectTree tree;
    test::TRecordingInspectorWindow inspector;
    TTestProjectStd project;
    project.SetProjectTree(&tree);
    tree.windowName = "ProjectPanel";
    inspector.windowName = "BeanInspector";
    inspector.mode = TInspectMode::Bean;
    inspector.tabCaption = "Properties";
    TPrjNode* main = project.MainModule();
    // The text by which the tree refers to the main module. It becomes the middle part of an undo
    // hint and leads the undo back to the node.
    tree.refs[main] = "MODULE:main";
    TInspList list(&project.Status());
    auto owned = std::make_unique<TIntgItem>(&list);
    // The reference is taken before the list receives ownership, because the unique pointer is
    // empty afterwards.
    TInspItem& item = *owned;
    item.setSymbol("Speed");
    item.setItemLevel(TItemLevel::itlEXPERT);
    list.Add(std::move(owned));
    // The display level is shared by the whole program, so the old one is kept and put back at the
    // end of the test.
    const int oldLevel = InspectorDisplayLevel();
    // High enough to show an item of the expert level, which is the situation in which the steps
    // are recorded.
    SetInspectorDisplayLevel(2);
    // The five steps recorded below must all fit, as the test undoes them one after another.
    project.Status().UndoQueue->SetDepth(8);

    struct TCase {
        std::string active;
        bool focused;
        bool selected;
        std::string hint;
    };
    // The hint grows with what is known: the window alone, then the focused node, then for the
    // inspector the tab, the item's level and its symbol. The first case names no node although
    // one is focused, since the active window is neither the tree nor the inspector.
    for (const TCase& c : std::vector<TCase>{
             {"ErrorsWindow", true, true, "ErrorsWindow"},
             {"ProjectPanel", true, true, "ProjectPanel-MODULE:main"},
             {"ProjectPanel", false, true, "ProjectPanel"},
             {"BeanInspector", true, false, "BeanInspector"},
             {"BeanInspector", true, true, "BeanInspector-MODULE:main-Properties-EXPERT-Speed"},
         }) {
        shell.activeWindow = c.active;
        tree.focused = c.focused ? main : nullptr;
        inspector.selectedItem = c.selected ? &item : nullptr;
        // The place is taken by the snapshot before the change, and RecordUndo turns it into a
        // step, so both calls are needed and in this order.
        project.TakeUndoSnapshot();
        project.RecordUndo("Change");
        EXPECT_EQ(project.Status().UndoQueue->UndoHint(), c.hint) << c.hint;
    }

    // Undo brings the inspector up on the node, tab and item, raising the level the item needs.
    SetInspectorDisplayLevel(0);
    inspector.list = &list;
    tree.calls.clear();
    inspector.calls.clear();
    shell.calls.clear();
    project.UndoRedo(false);
    EXPECT_EQ(shell.Count("BringWindowToFront BeanInspector"), 1);
    ASSERT_FALSE(tree.selected.empty());
    EXPECT_EQ(tree.selected.back(), main);
    // The level is raised after the tab and before the item is selected, because a hidden item
    // could not be selected. The whole sequence lies between "BoxBusy" and "BoxNotBusy", with one
    // update at the end.
    const std::vector<std::string> expected = {"BoxBusy",        "SelectTab Properties",
                                               "SetViewLevel 2", "SelectItem Speed",
                                               "BoxNotBusy",     "UpdateBox"};
    std::vector<std::string> inspectorCalls;
    for (const std::string& call : inspector.calls) {
        // Other calls reach the inspector as well; only those named in the expected list are kept,
        // in the order they came, so the comparison is about sequence.
        if (std::find(expected.begin(), expected.end(), call) != expected.end()) {
            inspectorCalls.push_back(call);
        }
    }
    EXPECT_EQ(inspectorCalls, expected);
    ASSERT_GE(tree.calls.size(), 3U);
    EXPECT_EQ(tree.calls[0], "Busy");
    EXPECT_EQ(tree.calls[1], "StoreExpandedState");
    EXPECT_NE(std::find(tree.calls.begin(), tree.calls.end(), "Rebuild"), tree.calls.end());
    EXPECT_EQ(tree.calls.back(), "UpdateAllItems");

    // A step recorded in another window only brings that window up.
    tree.selected.clear();
    inspector.calls.clear();
    // Three steps back: the inspector without an item, the project panel without a focused node,
    // and the project panel with the main module. That brings the panel up twice but selects a
    // node once.
    project.UndoRedo(false);
    project.UndoRedo(false);
    project.UndoRedo(false);
    EXPECT_EQ(shell.Count("BringWindowToFront ProjectPanel"), 2);
    EXPECT_EQ(tree.selected.size(), 1U);
    // The fifth undo reaches the oldest step, the one recorded in the errors window.
    project.UndoRedo(false);
    EXPECT_EQ(shell.Count("BringWindowToFront ErrorsWindow"), 1);
    EXPECT_EQ(std::count(inspector.calls.begin(), inspector.calls.end(), "SelectTab Properties"),
              0);
    SetInspectorDisplayLevel(oldLevel);
    project.SetProjectTree(nullptr);
}

TEST_F(ProjectStdTest, RestoredTemplateSettingsTakeTheCataloguesIcon) {
    test::TRecordingInspectorWindow inspector;
    test::TRecordingBeanWindows windows;
    windows.templateAnswer = true;
    TTestProjectStd project;
    auto& bean = dynamic_cast<TBean&>(AddBean(project, "PulseTally"));
    // Kept to compare with: it is both the expected icon and one of the two entries that must
    // change nothing.
    const std::string ownIcon = bean.IconName();
    std::string fileName;
    project.SaveBeanAsTemplate("Counter", "Counts", fileName, &bean);
    ASSERT_EQ(fileName, "Counter");
    // The saved template has to be in the catalogue as well; the last part of the test shows that
    // a template missing there cannot be restored.
    env.catalogue.templates["Counter"] = {};
    bean.SetTemplateName("Counter");

    // An entry without an icon, or with the bean's own, leaves the icon alone.
    for (const std::string& entryIcon : {std::string(), ownIcon}) {
        environment.templateIcons["Counter"] = entryIcon;
        inspector.calls.clear();
        EXPECT_TRUE(project.RestoreTemplateSettings(bean));
        EXPECT_EQ(bean.IconName(), ownIcon);
        // A pending edit in the inspector is committed before the settings are replaced, and an
        // unchanged icon causes no further call.
        EXPECT_EQ(inspector.calls, std::vector<std::string>{"LeaveTab"});
    }
    environment.templateIcons["Counter"] = "Gauge";
    EXPECT_TRUE(project.RestoreTemplateSettings(bean));
    EXPECT_EQ(bean.IconName(), "Gauge");

    // A restore that fails takes no icon.
    environment.templateIcons["Unlisted"] = "Other";
    // The environment has an icon for this name but the catalogue has no such template, so the
    // restore fails and the icon "Gauge" from before stays.
    bean.SetTemplateName("Unlisted");
    EXPECT_FALSE(project.RestoreTemplateSettings(bean));
    EXPECT_EQ(bean.IconName(), "Gauge");
}

TEST_F(ProjectStdTest, BeanDriversWriteEventHandlersIntoTheEventsOwnLists) {
    TTestProjectStd project;
    auto& bean = dynamic_cast<TBean&>(AddBean(project, "PulseTally"));
    // Drivers know the project through this interface alone, so the request goes through the macro
    // owner rather than to the project directly.
    ITemplateHost& host = *project.Status().MacroOwner; // hands events on to the project
    // A driver's "%IMPLEMENTATION OnLimit" section fills the lines the event module receives.
    for (const int kind : {0, 1}) {
        std::vector<std::string>* out = host.EventOutput(&bean, "OnLimit", kind);
        ASSERT_NE(out, nullptr);
        // The very list of the bean is handed out, not a copy, so what a driver writes is what the
        // event module receives.
        EXPECT_EQ(out, bean.GetEventImplementation("OnLimit", kind));
    }
    // The two kinds have separate lists. An unknown event, a kind other than 0 and 1, and a
    // missing bean each give null, as the next three lines check.
    EXPECT_NE(host.EventOutput(&bean, "OnLimit", 0), host.EventOutput(&bean, "OnLimit", 1));
    EXPECT_EQ(host.EventOutput(&bean, "OnNothing", 1), nullptr);
    EXPECT_EQ(host.EventOutput(&bean, "OnLimit", 2), nullptr);
    EXPECT_EQ(host.EventOutput(nullptr, "OnLimit", 1), nullptr);
}

TEST_F(ProjectStdTest, TemplateListPutsTheProductsOwnFirstAndAddsLocalTemplates) {
    TTestProjectStd project;
    environment.templateListings["PulseTally"] = {{{"Fast", "Counts fast"}, {"Plain", ""}},
                                                  {{"Mine", "My own"}}};
    // An entry is shown as name, " - " and hint; "Plain" has an empty hint and therefore no dash.
    // The second group of the listing follows the first.
    EXPECT_EQ(project.GetBeanTemplateList(nullptr, "PulseTally", false, true),
              (std::vector<std::string>{"Fast - Counts fast", "Plain", "Mine - My own"}));
    // The query ends in the kind of component, which comes from the third argument: false asks for
    // bean templates and true for CPU templates.
    EXPECT_EQ(environment.lastTemplateQuery, "PulseTally|Dadarev Studio|*|bean");
    (void)project.GetBeanTemplateList(nullptr, "Davez", true, false);
    EXPECT_EQ(environment.lastTemplateQuery, "Davez|Dadarev Studio|*|cpu");

    // An interface under the bean type's folder offers the local templates beside it that
    // exist; without local templates asked for, none come.
    const std::string local = JoinPath(UserDataRoot(), "Beans/PulseTally/Notice.int");
    // The folder is the path up to the last slash; it must exist before the interface file can be
    // written.
    MakeDirectories(local.substr(0, local.rfind('/')));
    WriteFileAtomic(local, "[Notice]\nDescription=Local notice\nFileVersion=2\n\n[Methods]\n"
                           "[Method]\nName=Notify\nHint=shows the notice\n"
                           "Mode=meiAlwReq_?Exist\nScope=PRIVATE\n[EndOfMethod]\n\n"
                           "[Registration]\nTemplateCount=2\nTemplate=Quiet\nTemplate=Loud\n\n"
                           "[_end_]\n");
    TComp& bean = AddBean(project, "PulseTally");
    const std::vector<std::string> list =
        project.GetBeanTemplateList(&bean, "PulseTally", false, true);
    // Three entries come from the environment's listing and one from the interface. The interface
    // registers both Quiet and Loud, but just Quiet is offered.
    ASSERT_EQ(list.size(), 4U) << ::testing::PrintToString(list);
    EXPECT_EQ(list.back(), "PulseTally\\Quiet - local template for the interface \"Notice\" of "
                           "the bean \"" +
                               bean.GetName() + ":PulseTally\"");
    EXPECT_EQ(project.GetBeanTemplateList(&bean, "PulseTally", false, false).size(), 3U);
    // Empties the interface registry, which is not part of the fixture, so the "Notice" read here
    // does not reach a later test.
    ClearInterfaces();
}

TEST_F(ProjectStdTest, ProgressWindowFollowsTheGenerationAndHoldsAFailure) {
    test::TRecordingGenProgressWindow progress;
    TTestProjectStd project;
    project.SetFileName(env.folder.File("Demo.ks"));
    project.Status().GenerationInfo.LastGenDriversDir = env.folder.Path() + "/Drivers/";
    // Without the setting the window stays away.
    EXPECT_TRUE(project.generateCode());
    EXPECT_TRUE(progress.calls.empty());
    // Independent of the progress window, the editor's dialogs start in the folder of the last
    // generation's drivers.
    EXPECT_EQ(editor.defaultDirectory, env.folder.Path() + "/Drivers/");

    options.ShowGenProgress = true;
    EXPECT_TRUE(project.generateCode());
    // "Reset" carries the project's name, and the window is hidden again once the generation has
    // succeeded.
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"Reset Demo", "Show", "Hide"}));
    // A failure is shown until the user closes it.
    driver.generateResult = E_FAIL;
    progress.calls.clear();
    EXPECT_FALSE(project.generateCode());
    EXPECT_EQ(progress.calls,
              (std::vector<std::string>{"Reset Demo", "Show", "Hide", "ShowFailedModal"}));
    // A window already shown is kept as it is.
    progress.calls.clear();
    // A window that is already up is neither reset nor shown again. It is still hidden at the end,
    // and the failure still waits for the user.
    progress.visible = true;
    EXPECT_FALSE(project.generateCode());
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"Hide", "ShowFailedModal"}));
    // While all projects are tested the failure waits for nobody.
    progress.calls.clear();
    progress.visible = false;
    SetAutoTestMode(2);
    EXPECT_FALSE(project.generateCode());
    // Reset before the comparison, because the mode is global and would otherwise act on later
    // tests.
    SetAutoTestMode(0);
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"Reset Demo", "Show", "Hide"}));
}

TEST_F(ProjectStdTest, ReadProjectShowsItsViewFileBesideTheMainWindow) {
    test::TRecordingSourceEditor recording;
    recording.hasWindow = true;
    options.TileCpuPanelAndInspector = true;
    shell.workArea = {0, 0, 1000, 800};
    // Left, top, width and height: the main window's bottom is 10 + 90 = 100. The editor starts
    // there and fills the rest of the work area, 800 - 100 = 700 high, and its left edge is 1000 -
    // 400 = 600.
    shell.mainWindow = {0, 10, 1000, 90};
    TTestProjectStd project;
    project.Status().CodeDir = "Code\\";
    TLines lines;
    project.WriteProjectText(lines, nullptr);
    // The view file is kept right after the project options.
    auto at = std::find(lines.begin(), lines.end(), "[Options]");
    ASSERT_NE(at, lines.end());
    // Finds the first section header after "[Options]", so the new line is placed at the end of
    // the options.
    at = std::find_if(at + 1, lines.end(),
                      [](const std::string& line) { return line.starts_with("["); });
    // The position of the inserted line is kept because the rows further down replace exactly this
    // line.
    const auto viewFileLine = static_cast<std::size_t>(
        lines.insert(at, "ViewFile=" + env.folder.File("view.c")) - lines.begin());
    env.folder.Write("view.c", "");
    // The read moves the cursor forward through the lines, so it goes back to 0 before each
    // further read of the same text.
    int cursor = 0;
    TTemplateInfo info;
    (void)project.LoadFromText(lines, cursor, 0, info);
    // W 1000: the editor is 400 wide at the right, from the main window's bottom down.
    EXPECT_EQ(recording.calls,
              (std::vector<std::string>{"Open " + env.folder.File("view.c") + " -1",
                                        "Place 600 100 400 700", "ViewFileShown",
                                        "DefaultDirectory " + env.folder.Path() + "/Code/"}));
    // Without the setting the editor keeps its place; pasting opens nothing.
    options.TileCpuPanelAndInspector = false;
    recording.calls.clear();
    cursor = 0;
    (void)project.LoadFromText(lines, cursor, 0, info);
    // The placing is the one call missing of the four above; the file is still opened and shown.
    EXPECT_EQ(recording.calls.size(), 3U);
    EXPECT_EQ(recording.calls[1], "ViewFileShown");
    recording.calls.clear();
    cursor = 0;
    (void)project.LoadFromText(lines, cursor, TLoadFlags::Paste, info);
    EXPECT_EQ(recording.calls,
              std::vector<std::string>{"DefaultDirectory " + env.folder.Path() + "/Code/"});
    // A name relative to the project's folder is opened from there; a missing file not at all.
    struct TRow {
        std::string name;
        std::string stored;
        std::vector<std::string> opened;
    };
    const std::vector<TRow> rows = {
        {"relative", "view.c", {"Open " + env.folder.File("view.c") + " -1"}},
        {"missing", "gone.c", {}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row changes a copy, so the absolute name in the original text stays as it was for
        // the next row.
        TLines relative = lines;
        relative[viewFileLine] = "ViewFile=" + row.stored;
        recording.calls.clear();
        cursor = 0;
        (void)project.LoadFromText(relative, cursor, 0, info);
        std::vector<std::string> opened;
        // The default directory is set in either row; the comparison is about opened files, so
        // other calls are filtered out.
        std::copy_if(recording.calls.begin(), recording.calls.end(), std::back_inserter(opened),
                     [](const std::string& call) { return call.starts_with("Open "); });
        EXPECT_EQ(opened, row.opened);
    }
}

TEST_F(ProjectStdTest, BitmapResourcesGoThroughTheShell) {
    // The shell's answer is returned unchanged: false as it stands at first, then true. The call
    // reaches the shell in both cases.
    EXPECT_FALSE(TProjectStd::AddBitmapResource("BeanIcons", "PULSE"));
    shell.bitmapAnswer = true;
    EXPECT_TRUE(TProjectStd::AddBitmapResource("BeanIcons", "LAMP"));
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"AddBitmapResource BeanIcons PULSE",
                                                     "AddBitmapResource BeanIcons LAMP"}));
}

TEST_F(ProjectStdTest, ChangedCpuVariantIsAProgramChange) {
    test::TRecordingProjectTree tree;
    TTestProjectStd project;
    std::vector<TPrjNode*> changed;
    // The handler is set before the CPU is added, and the list compared below still holds a single
    // entry, so adding the node through AddNode does not call it.
    project.OnProgramChange = [&changed](TPrjNode* node) { changed.push_back(node); };
    auto& cpu = dynamic_cast<test::TTestCpuBean&>(
        *project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())));
    TInspList& list = *cpu.PropertyList();
    // Add returns the index of the new item and GetItem fetches it again. The cast needs no check
    // because the item was created with this type in the same statement.
    auto* item = static_cast<TCpuVariantItem*>(
        list.GetItem(list.Add(std::make_unique<TCpuVariantItem>(&list))));
    item->setText("48-pin");
    EXPECT_EQ(changed, std::vector<TPrjNode*>{&cpu});
    // A refused variant changes nothing and tells nobody.
    item->setText("100-pin");
    // The CPU does not know the variant "100-pin", so the number of announced changes remains at
    // 1.
    EXPECT_EQ(changed.size(), 1U);
}

TEST_F(ProjectStdTest, NewBeansAreShownAndANewCpuWithoutCompilerGetsItsOptions) {
    test::TRecordingInspectorWindow inspector;
    TTestProjectStd project;
    options.AutoOpenPropEdit = true;
    // The fourth argument says whether the new component's settings should be shown. It is true
    // here and for the second CPU, and false for the first.
    TComp* tally = project.AddBean("PulseTally", "", false, true, false);
    ASSERT_NE(tally, nullptr);
    EXPECT_EQ(inspector.mode, TInspectMode::Bean);
    EXPECT_EQ(inspector.node, tally);
    // The inspector is brought up once although it changes both its mode and its node.
    EXPECT_EQ(std::count(inspector.calls.begin(), inspector.calls.end(), "ShowWhenHidden"), 1);
    EXPECT_EQ(shell.Count("ShowCpuOptions"), 0); // not a CPU bean

    // The CPU has no compiler (none is known for it): the options come when asked for.
    TComp* cpu = project.AddBean("Davez", "", false, false, false);
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(shell.Count("ShowCpuOptions"), 0);
    // The options are the new bean's, also when it is not the target.
    TComp* second = project.AddBean("Davez", "", false, true, false);
    ASSERT_NE(second, nullptr);
    // The first CPU remains the target, so the bean recorded by the shell could not be right if
    // the options were those of the target.
    ASSERT_NE(project.TargetCpuBean(), second);
    EXPECT_EQ(shell.Count("ShowCpuOptions"), 1);
    EXPECT_EQ(shell.cpuOptionsBean, second);
}

TEST_F(ProjectStdTest, ProjectGeneratedIntoAnotherFolderOffersAGeneration) {
    {
        // The saving project lives in a block of its own, so it is gone before the rows load its
        // files.
        TTestProjectStd project;
        project.Status().Compiler = &compiler;
        project.SetFileName(env.folder.File("Demo.ks"));
        auto& cpu = dynamic_cast<TComp&>(
            *project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())));
        // The project must count as generated, otherwise there is no earlier generation whose
        // folder could differ.
        cpu.SetGenerated(true);
        // The last generation went into a folder that still exists.
        const std::string elsewhere = env.folder.File("Elsewhere") + "/";
        MakeDirectories(elsewhere);
        project.Status().GenerationInfo.LastGenProjectDir = elsewhere;
        // The first argument true saves the generation information along with the project; the
        // folder of the last generation is kept there and found again by the load.
        ASSERT_TRUE(project.Save(true, false));
        project.Status().Compiler = nullptr;
    }
    constexpr std::string_view question = "was generated into different directory";
    struct TRow {
        std::string name;
        std::uint16_t flags;
        int answer;
        int asked;
        int generated;
    };
    const std::vector<TRow> rows = {
        {"asked_and_generated", TStdLoadFlags::CheckGeneratedElsewhere, ModalYes, 1, 1},
        {"asked_and_declined", TStdLoadFlags::CheckGeneratedElsewhere, ModalNo, 1, 0},
        {"not_asked_without_the_flag", 0, ModalYes, 0, 0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The file is loaded once for each row and the counters run on, so both are compared as
        // differences.
        const int askedBefore = Asked(question);
        const int generatedBefore = shell.Count("GenerateCode");
        TTestProjectStd project;
        project.Status().Compiler = &compiler;
        // Generation is offered for the current project, so the loaded one is made current and the
        // global status is put back at the end of the row.
        SetCurrentStatus(&project.Status());
        // The last row gets an answer that it must not use. As no row follows, the unused answer
        // does no harm to another one.
        responder.Script(row.answer);
        TTemplateInfo info;
        project.Load(env.folder.File("Demo.ks"), info, row.flags);
        EXPECT_EQ(Asked(question) - askedBefore, row.asked);
        EXPECT_EQ(shell.Count("GenerateCode") - generatedBefore, row.generated);
        SetCurrentStatus(GlobalStatus());
        project.Status().Compiler = nullptr;
    }
}

// A project file and its generation information that are symbolic links to files kept
// elsewhere stay links through saves: the files they name get the new text with their
// permissions, and the undo copy of the generation information is a file of its own beside the
// link, holding the text it replaced.
TEST_F(ProjectStdTest, LinkedProjectFilesStayLinksThroughSaves) {
    // Uses lstat, which looks at the link itself; stat would report the file it points to, and the
    // check could not tell a link from its target.
    const auto isLink = [](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    };
    // Follows links and keeps just the permission bits. A file that cannot be read gives 0, which
    // does not match the expected 0600.
    const auto modeOf = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777U : 0U;
    };
    env.folder.Write("Kept/Demo.ks", "old project text\n");
    env.folder.Write("Kept/Demo.GEN", "old generation text\n");
    // Narrower than a newly created file usually is, so permissions lost through a replaced file
    // would show.
    ASSERT_EQ(::chmod(env.folder.File("Kept/Demo.ks").c_str(), 0600), 0);
    MakeDirectories(env.folder.File("P"));
    for (const char* name : {"Demo.ks", "Demo.GEN"}) {
        ASSERT_EQ(::symlink(env.folder.File(std::string("Kept/") + name).c_str(),
                            env.folder.File(std::string("P/") + name).c_str()),
                  0);
    }
    TTestProjectStd project;
    project.Status().Compiler = &compiler;
    // Asks for the copy of the former generation information, the ".undo" file compared below.
    project.Status().UndoCodeGeneration = true;
    project.SetFileName(env.folder.File("P/Demo.ks"));
    std::string projectBefore = env.folder.Read("Kept/Demo.ks");
    // Two saves with different stamps: the first replaces the texts written by hand, the second
    // replaces what the first one wrote, so the undo copy must have moved on by one step.
    for (const std::int64_t stamp : {7, 8}) {
        SCOPED_TRACE(stamp);
        project.SetModificationStamp(stamp);
        project.SetGeneratedStamp(stamp);
        // Read before the save, since this is the text that must be found in the undo copy
        // afterwards.
        const std::string genBefore = env.folder.Read("Kept/Demo.GEN");
        ASSERT_TRUE(project.Save(true, false));
        EXPECT_TRUE(isLink(env.folder.File("P/Demo.ks")));
        EXPECT_TRUE(isLink(env.folder.File("P/Demo.GEN")));
        const std::string projectText = env.folder.Read("Kept/Demo.ks");
        EXPECT_NE(projectText, projectBefore);
        projectBefore = projectText;
        // Takes the whole line with its stamp, line end included, out of the project file. The
        // same line in the generation information shows that the two files belong together.
        const std::size_t at = projectText.find("ProjectModificationStamp=");
        ASSERT_NE(at, std::string::npos);
        const std::string stampLine = projectText.substr(at, projectText.find('\n', at) - at + 1);
        EXPECT_NE(env.folder.Read("Kept/Demo.GEN").find(stampLine), std::string::npos);
        EXPECT_EQ(modeOf(env.folder.File("Kept/Demo.ks")), 0600U);
        EXPECT_FALSE(isLink(env.folder.File("P/Demo.GEN.undo")));
        EXPECT_EQ(env.folder.Read("P/Demo.GEN.undo"), genBefore);
    }
    for (const char* folder : {"P", "Kept"}) {
        for (const TDirEntry& entry : ListDirectory(env.folder.File(folder))) {
            EXPECT_FALSE(entry.name.starts_with(".ds-")) << entry.name;
        }
    }
    project.Status().Compiler = nullptr;
}

TEST_F(ProjectStdTest, SyncEventModulesFollowsTheBeansThatUseEvents) {
    TTestProjectStd project;
    project.Status().Compiler = &compiler;
    project.Status().EventsDirAbs = env.folder.Path() + "/";
    TComp& bean = AddBean(project, "PulseTally");
    project.SyncEventModules();
    // List 11 holds program modules of several kinds, the main module among them; the cast picks
    // out the event modules. The list is read anew at each call, because a sync may free modules.
    const auto eventModules = [&] {
        std::vector<TEventProgram*> found;
        for (const auto& node : project.NodeList(11)) {
            if (auto* module = dynamic_cast<TEventProgram*>(node.get())) {
                found.push_back(module);
            }
        }
        return found;
    };
    ASSERT_EQ(eventModules().size(), 1U);
    EXPECT_EQ(eventModules().front()->GetName(), bean.GetEventModuleName());

    // The user wrote into the module: it stays, disabled, when no bean uses events.
    env.folder.Write(bean.GetEventModuleName() + ".c", "/* user code */\n");
    // The file written above decides: with it on the disk the unused module is kept and disabled,
    // and without it, as further down, the module is removed from the project.
    bean.SetEnabled(false);
    project.SyncEventModules();
    ASSERT_EQ(eventModules().size(), 1U);
    EXPECT_FALSE(eventModules().front()->IsEnabled());

    bean.SetEnabled(true);
    project.SyncEventModules();
    ASSERT_EQ(eventModules().size(), 1U);
    // Enabling the bean brings the same module back into use instead of adding a second one.
    EXPECT_TRUE(eventModules().front()->IsEnabled());

    // Without its file it leaves the project.
    (void)RemoveFile(env.folder.File(bean.GetEventModuleName() + ".c"));
    bean.SetEnabled(false);
    project.SyncEventModules();
    EXPECT_TRUE(eventModules().empty());
    project.Status().Compiler = nullptr;
}

// While the beans adapt to the CPU's variant, their event modules are not brought in step: a
// bean may be half replaced.
TEST_F(ProjectStdTest, EventModulesWaitWhileTheBeansAdaptToTheCpu) {
    TTestProjectStd project;
    project.Status().Compiler = &compiler;
    project.Status().EventsDirAbs = env.folder.Path() + "/";
    auto* cpu = dynamic_cast<test::TTestCpuBean*>(
        project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())));
    ASSERT_NE(cpu, nullptr);
    AddBean(project, "PulseTally");
    // Counts the event modules in list 11, so the main module does not disturb the numbers 0 and 1
    // expected below.
    const auto eventModules = [&] {
        return std::count_if(
            project.NodeList(11).begin(), project.NodeList(11).end(),
            [](const auto& node) { return dynamic_cast<TEventProgram*>(node.get()) != nullptr; });
    };
    // Empty until the hook has run, which separates "no event module was there" from "the hook was
    // not reached".
    std::optional<std::ptrdiff_t> whileAdapting;
    // Runs in the middle of the change of variant, when the CPU's items are reset. The sync asked
    // for at that moment must do nothing.
    cpu->onResetItems = [&] {
        project.SyncEventModules();
        whileAdapting = eventModules();
    };
    project.SwitchBeansToCpuVariant();
    // The hook refers to local variables of the test, so it is taken off as soon as the change is
    // done.
    cpu->onResetItems = nullptr;
    ASSERT_TRUE(whileAdapting.has_value()) << "the CPU bean's items were not reset";
    EXPECT_EQ(*whileAdapting, 0);
    project.SyncEventModules();
    // The skipped sync is not made up for by itself in this test; the call after the change
    // creates the module.
    EXPECT_EQ(eventModules(), 1);
    project.Status().Compiler = nullptr;
}

TEST_F(ProjectStdTest, RefreshAfterChangeTakesItsTickFromTheClock) {
    test::TScopedFakeClock clock;
    TTestProjectStd project;
    clock.Clock().Advance(1234);
    project.RefreshAfterChange(true); // not the current project: nothing
    // The clock stood at 1234 during the call, so a tick of 0 shows that a project which is not
    // current is left alone.
    EXPECT_EQ(project.LastChangeTick(), 0);
    SetCurrentStatus(&project.Status());
    project.RefreshAfterChange(true);
    EXPECT_EQ(project.LastChangeTick(), 1234);
    clock.Clock().Advance(10);
    // With quiet set and the argument false the tick stays at 1234, although the clock has moved
    // on to 1244.
    project.Status().TreeRefreshQuiet = true;
    project.RefreshAfterChange(false);
    EXPECT_EQ(project.LastChangeTick(), 1234);
    SetCurrentStatus(GlobalStatus());
}

TEST_F(ProjectStdTest, LinkerMapCountsOnlyForAGeneratedComponent) {
    TTestProjectStd project;
    TKS_Sts& sts = project.Status();
    // The map's file name is put together from the last generation's compiled folder, the project
    // name and this extension: "Demo.map" in the test's folder.
    compiler.ModuleExt[static_cast<std::size_t>(TModuleKind::Map)] = "map";
    sts.Compiler = &compiler;
    sts.GenerationInfo.LastGenCompiledDir = env.folder.Path() + "/";
    sts.GenerationInfo.LastGenProjectName = "Demo";
    env.folder.Write("Demo.map", "map\n");
    TComp& bean = AddBean(project, "NoticeLamp");
    // The map file is there in both checks; the bean's generated flag is all that changes between
    // them.
    EXPECT_FALSE(project.GeneratedFileExists(bean));
    bean.SetGenerated(true);
    EXPECT_TRUE(project.GeneratedFileExists(bean));
    sts.Compiler = nullptr;
}

TEST_F(ProjectStdTest, DocumentationIsAddedOnceAndCreatedWhenWanted) {
    TTestProjectStd project;
    project.SetFileName(env.folder.File("Demo.ks"));
    shell.dialogAnswer = env.folder.File("guide.txt");
    responder.Script(ModalCancel); // "does not exist ... create it?"
    // Cancelling the question creates neither a file nor a node, and the same call succeeds when
    // it is made again.
    EXPECT_EQ(project.AddDocumentation(false, 0), nullptr);
    responder.Script(ModalYes);
    TDocumentation* doc = project.AddDocumentation(false, 0);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetName(), "guide.txt");
    EXPECT_TRUE(FileExists(env.folder.File("guide.txt")));
    // The shell records how the file dialog was asked for. Choosing an existing document and
    // saving a new one differ in the title, checked here and further down.
    EXPECT_EQ(shell.requests.back().purpose, "DOC@");
    EXPECT_EQ(shell.requests.back().title, "Select text documentation file");
    // The same file again selects the node it has.
    EXPECT_EQ(project.AddDocumentation(false, 0), doc);
    EXPECT_EQ(project.GetDocumentationCount(), 1);
    // For a new document the file from before is in the way. "No" keeps it, and its existing node
    // is returned.
    responder.Script(ModalNo); // exists: keep it instead of a new one
    EXPECT_EQ(project.AddDocumentation(true, 0), doc);
    EXPECT_EQ(shell.requests.back().title, "Save new text documentation file as");
    // The second argument chooses the kind of document; 2 is not known and is refused with an
    // exception.
    EXPECT_THROW((void)project.AddDocumentation(true, 2), std::runtime_error);
}

TEST_F(ProjectStdTest, NewDocumentIsExpandedFromItsTemplate) {
    TTestProjectStd project;
    project.SetFileName(env.folder.File("Demo.ks"));
    // Without the template the new document starts empty and nothing runs.
    shell.dialogAnswer = env.folder.File("plain.txt");
    ASSERT_NE(project.AddDocumentation(true, 0), nullptr);
    // The file is created all the same, and the driver has not been called.
    EXPECT_EQ(env.folder.Read("plain.txt"), "");
    EXPECT_TRUE(driver.calls.empty()) << ::testing::PrintToString(driver.calls);

    const std::string folder = JoinPath(DataFiles().UserRoot(), "Config/KS");
    MakeDirectories(folder);
    // The template is looked for below the data root, and from now on a new document is filled by
    // a run of the driver over it.
    WriteFileAtomic(JoinPath(folder, "doc.txt.tmplt"), "%ModuleName\n");
    driver.templateOutput = {"Notes", "of the project"};
    shell.dialogAnswer = env.folder.File("notes.txt");
    ASSERT_NE(project.AddDocumentation(true, 0), nullptr);
    // The template is named to the driver relative to the data root and with backslashes, although
    // the file was written with forward slashes.
    EXPECT_EQ(driver.calls, std::vector<std::string>{"RunTemplate Config\\KS\\doc.txt.tmplt"});
    EXPECT_EQ(driver.templateModuleName, env.folder.File("notes.txt"));
    EXPECT_EQ(LoadStringsFromFile(env.folder.File("notes.txt")),
              (TLines{"Notes", "of the project"}));
    // The run's tables are gone with it.
    EXPECT_EQ(project.Status().MacroProcessor->PrgDefines(), nullptr);
    // A run that failed writes no document and adds no node.
    driver.templateAnswer = false;
    shell.dialogAnswer = env.folder.File("broken.txt");
    EXPECT_EQ(project.AddDocumentation(true, 0), nullptr);
    EXPECT_FALSE(FileExists(env.folder.File("broken.txt")));
    // The two documents are plain.txt and notes.txt; the failed run left neither a file nor a
    // third node.
    EXPECT_EQ(project.GetDocumentationCount(), 2);
    (void)RemoveFile(JoinPath(folder, "doc.txt.tmplt"));
}

TEST_F(ProjectStdTest, NewUserModuleIsExpandedFromTheCompilersDescription) {
    TTestProjectStd project;
    project.SetFileName(env.folder.File("Demo.ks"));
    compiler.Name = "TinyC";
    project.Status().Compiler = &compiler;
    ASSERT_NE(project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())),
              nullptr);
    const std::string folder = JoinPath(DataFiles().UserRoot(), "Config/Compiler");
    MakeDirectories(folder);
    // The compiler is called "TinyC" and has no description of its own here, so this default one
    // for the extension "c" is used.
    WriteFileAtomic(JoinPath(folder, "_default_c.prog"), "%ModuleName\n");
    driver.templateOutput = {"/* Logic */"};
    driver.templateHeaderOutput = {"/* Logic header */"};
    shell.dialogAnswer = env.folder.File("Logic.c");
    responder.Script(ModalNo); // absolute path
    // Adding the CPU may already have reached the driver, so both records are emptied before the
    // module is made.
    driver.calls.clear();
    driver.templateRunsShown.clear();
    // Whatever kind of run the processor served last, both runs are driver runs.
    project.Status().MacroProcessor->SetDriverExtension("rgi");
    // The extension set just above is a leftover of some other run. Both runs must set it to "drv"
    // themselves, as the recorded kinds show.
    ASSERT_NE(project.AddUserModule(1, true), nullptr);
    // How often the generated state is checked again is not what this test is about, so these
    // calls are dropped before the template runs are compared.
    std::erase(driver.calls, "recheckGeneratedState");
    // The main module's run comes first so that its symbols exist; the default description
    // serves where the compiler has none of its own.
    EXPECT_EQ(driver.calls,
              (std::vector<std::string>{"RunTemplate Drivers\\Main.src",
                                        "RunTemplate Config\\Compiler\\_default_c.prog"}));
    // What the main module's run reports is not shown; the description's problems are.
    EXPECT_EQ(driver.templateRunsShown, (std::vector<bool>{false, true}));
    EXPECT_EQ(driver.templateDriverKinds, (std::vector<std::string>{"drv", "drv"}));
    // The module name seen by the description is "Logic", without folder or extension, while the
    // two output files get ".c" and ".h".
    EXPECT_EQ(driver.templateModuleName, "Logic");
    EXPECT_EQ(LoadStringsFromFile(env.folder.File("Logic.c")), TLines{"/* Logic */"});
    EXPECT_EQ(LoadStringsFromFile(env.folder.File("Logic.h")), TLines{"/* Logic header */"});
    EXPECT_EQ(project.Status().MacroProcessor->PrgDefines(), nullptr);
    (void)RemoveFile(JoinPath(folder, "_default_c.prog"));
    project.Status().Compiler = nullptr;
}

TEST_F(ProjectStdTest, TemplateOpenedAsNewProjectStaysUntitled) {
    {
        TTestProjectStd source;
        source.SetFileName(env.folder.File("Start.ks"));
        ASSERT_TRUE(source.SaveAsProjectTemplate(env.folder.File("Start.ks"), "Start", "hint"));
    }
    TTestProjectStd project;
    TTemplateInfo info;
    // Read as a template, the file provides the content and the description, but the project does
    // not take the file's name. Otherwise the first save would overwrite the template.
    project.Load(env.folder.File("Start.ks"), info, TLoadFlags::Template);
    EXPECT_EQ(info.description, "Start");
    EXPECT_EQ(project.GetFileName(), env.folder.File("Untitled.ks"));
    EXPECT_EQ(shell.Count("ProjectOpened"), 0);
}

TEST_F(ProjectStdTest, OpenedProjectListsTheSectionsItSkipped) {
    env.folder.Write("Demo.ks",
                     "Dadarev Studio Version 0357\n\n[Bogus]\nKey=1\n\n[Options]\n\n[_end_]\n");
    TTestProjectStd project;
    TTemplateInfo info;
    project.Load(env.folder.File("Demo.ks"), info, 0);
    // The unknown section does not stop the read; the options after it are still taken.
    ASSERT_EQ(project.SkippedSections().size(), 1U);
    // Listed once, after the check that clears the messages of the checks before it.
    const std::vector<std::string> reported = env.Reported(project.Status());
    EXPECT_EQ(std::count_if(reported.begin(), reported.end(),
                            [](const std::string& entry) {
                                return entry.find("section \"Bogus\" skipped") != std::string::npos;
                            }),
              1)
        << ::testing::PrintToString(reported);
    // Saving now would write a text without the skipped section, so the project counts as changed
    // although the user did nothing.
    EXPECT_TRUE(project.Modified());
}

// A template whose creation script makes a configuration named after each CPU it names.
constexpr std::string_view CreationTemplate =
    "Dadarev Studio Version 0357\n[create_KS_project]\nCPUs=Dav*\n"
    "%createProjectItem(Configuration,Made%'CPUtype')\n"
    "[Template]\nDescription=A made project\n[_end_]\n";

TEST_F(ProjectStdTest, TemplateOfTheDataRootsRunsItsCreationScriptAsNewProject) {
    // "Dav*" in the template matches the first of these names and not the second, so the script
    // makes "MadeDavez" and no "MadeOther".
    environment.cpuNames = {"Davez", "Other"};
    const std::string folder = JoinPath(DataFiles().UserRoot(), "Config/KS/PrjTempl");
    MakeDirectories(folder);
    WriteFileAtomic(JoinPath(folder, "Made.ks"), CreationTemplate);
    env.folder.Write("Received.ks", CreationTemplate);
    struct TRow {
        std::string name;
        std::string file;
        bool made;
    };
    // Both files have the same text; what differs is the folder. Below the data roots the script
    // runs, elsewhere its section is skipped and reported.
    const std::vector<TRow> rows = {
        {"data_root_template", JoinPath(folder, "Made.ks"), true},
        // The same template received from elsewhere must not run code when it is opened.
        {"received_template", env.folder.File("Received.ks"), false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TTestProjectStd project;
        TTemplateInfo info;
        project.Load(row.file, info, TLoadFlags::Template);
        EXPECT_EQ(info.description, "A made project");
        // Configurations are in node list 1. The same expression covers both rows: the node exists
        // exactly when the script ran.
        EXPECT_EQ(project.FindNodeByName("MadeDavez", NodeListMask(1), 0) != nullptr, row.made);
        EXPECT_EQ(project.FindNodeByName("MadeOther", NodeListMask(1), 0), nullptr);
        EXPECT_EQ(project.SkippedSections().empty(), row.made);
        // The skipped script is listed at its line in the file that was read.
        EXPECT_EQ(Reported(project, row.file + "(2): section \"create_KS_project\" skipped"),
                  !row.made);
        // Neither the template's file name nor the script gives the project a name.
        EXPECT_EQ(project.Status().ProjectName, "Untitled");
    }
}

// The creation script's error outlasts the read's quiet Errors window and the check after it.
TEST_F(ProjectStdTest, ATemplatesCreationScriptErrorIsListedAfterTheCheck) {
    environment.cpuNames = {"Davez"};
    const std::string folder = JoinPath(DataFiles().UserRoot(), "Config/KS/PrjTempl");
    MakeDirectories(folder);
    WriteFileAtomic(JoinPath(folder, "Odd.ks"),
                    "Dadarev Studio Version 0357\n[create_KS_project]\nCPUs=Davez\n"
                    "%createProjectItem(Configuration,Made)\n"
                    "%createProjectItem(Bean,NoSuchBeanType)\n[_end_]\n");
    TTestProjectStd project;
    TTemplateInfo info;
    project.Load(JoinPath(folder, "Odd.ks"), info, TLoadFlags::Template);
    // The first command took effect, so the error in the one after it does not undo what was
    // already made.
    EXPECT_NE(project.FindNodeByName("Made", NodeListMask(1), 0), nullptr);
    EXPECT_TRUE(Reported(project, "at line 2: Unknown component: \"NoSuchBeanType\""));
}

TEST_F(ProjectStdTest, ProjectNameIsTheBareNameOfTheFile) {
    compiler.ModuleExt[static_cast<std::size_t>(TModuleKind::Code)] = "c";
    struct TRow {
        std::string name;
        std::string file;
        std::string projectName;
    };
    // The extension alone is removed. "Blink.v2.ks" keeps ".v2", which is easily lost where an
    // extension is cut off a second time.
    const std::vector<TRow> rows = {
        {"plain", "Blink.ks", "Blink"},
        {"dotted", "Blink.v2.ks", "Blink.v2"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TTestProjectStd project;
        project.Status().Compiler = &compiler;
        project.Status().EventsDirAbs = env.folder.File("Code") + "/";
        project.SetFileName(env.folder.File(row.file));
        EXPECT_EQ(project.Status().ProjectName, row.projectName);
        EXPECT_EQ(project.GetName(), row.projectName);
        EXPECT_EQ(project.GetFileName(), env.folder.File(row.file));
        ASSERT_NE(project.MainModule(), nullptr);
        EXPECT_EQ(project.MainModule()->GetName(), row.projectName);
        // The module's extension is added to the whole project name, giving "Blink.v2.c" instead
        // of replacing ".v2".
        EXPECT_EQ(project.MainModule()->GetDisplayName(), row.projectName + ".c:main");
        const std::string hint = project.MainModule()->GetHint();
        EXPECT_TRUE(hint.ends_with(": " + env.folder.File("Code") + "/" + row.projectName + ".c"))
            << hint;
        // The predefined symbols are refreshed first, because the macro is expanded from them and
        // they must hold the name just set.
        ProjectEnvironment().DefinePredefinedSymbols(project.Status(), "");
        std::string symbol = "%ProjectName";
        project.Status().MacroProcessor->ExpandMacros(symbol);
        EXPECT_EQ(symbol, row.projectName);
        ASSERT_TRUE(project.Save(false, false));

        // A project opened by the container's reader takes the bare name too.
        TTestProjectStd opened;
        // This way of opening does not go through Load, so the name is derived and checked a
        // second time here.
        ASSERT_TRUE(opened.OpenProjectFile(env.folder.File(row.file), 0));
        EXPECT_EQ(opened.Status().ProjectName, row.projectName);
        EXPECT_EQ(opened.GetFileName(), env.folder.File(row.file));
        project.Status().Compiler = nullptr;
    }
}

TEST_F(ProjectStdTest, ItemCodeOfABeanNeverGeneratedIsRefusedWithAReason) {
    TTestProjectStd project;
    TComp& bean = AddBean(project, "PulseTally");
    // The steps remove one obstacle after another: the bean is enabled but not generated, then
    // disabled, then generated with the method "Reset" not selected, and last with "Add" selected
    // but not generated. Each state has its own message.
    project.ShowItemCode(bean, "Add");
    EXPECT_EQ(Asked("The code from the bean is not generated yet."), 1);
    bean.SetEnabled(false);
    project.ShowItemCode(bean, "Add");
    EXPECT_EQ(Asked("Enable the bean and re-generate your project"), 1);
    bean.SetEnabled(true);
    bean.SetGenerated(true);
    project.Status().Compiler = &compiler;
    project.ShowItemCode(bean, "Reset"); // generated bean, method not generated, not selected
    EXPECT_EQ(Asked("The method is not selected for code generation."), 1);
    project.ShowItemCode(bean, "Add");
    EXPECT_EQ(Asked("The method was not generated yet."), 1);
    project.Status().Compiler = nullptr;
}

// "View Code" on an event without the compiler's handler pattern goes by the event's own
// declaration: to the handler's definition, not to the first line that calls it. The handler is
// looked for in the event module as it was generated, also after the module was renamed.
TEST_F(ProjectStdTest, EventCodeIsFoundByTheEventsOwnDeclaration) {
    const std::string folder = JoinPath(DataFiles().UserRoot(), "Beans/Beeper");
    MakeDirectories(folder);
    WriteFileAtomic(JoinPath(folder, "Beeper.bean"),
                    "[Beeper]\nDescription=A bean of the tests\nVersion=01.00\n[Options]\n"
                    "[Properties]\nPropertyCount=1\n[Property]\nType=TCompNameItem\n"
                    "Name=Bean name\nSymbol=DeviceName\nDefaultValue=Bp\n[EndOfProperty]\n"
                    "[Methods]\nMethodCount=0\n[Events]\nEventCount=2\n"
                    "[Event]\nType=TStrgItem\nName=Event module\nSymbol=EventModule\n"
                    "DefaultValue=Events\n"
                    "[Event]\nType=TEvntItem\nName=OnBeep\nSymbol=OnBeep\nDefaultValue=Yes\n"
                    "GrupItemCount=1\n[GrupItem]\nType=TEvntName\nName=Handler\nSymbol=Name\n"
                    "DefaultValue=Bp_OnBeep\n[EndOfGrupItem]\n[EndOfEvent]\n"
                    "[Declarations]\nvoid #C#(void);\n[EndOfEvent]\n[_end_]\n");
    // The description file alone is not enough; the type also has to be entered in the catalogue
    // that the project asks.
    env.catalogue.beans.insert("Beeper");
    TTestProjectStd project;
    TKS_Sts& sts = project.Status();
    sts.Compiler = &compiler;
    // The code is looked for in the folder of the last generation, so this one has to be set and
    // not just the events folder of the present settings.
    sts.GenerationInfo.LastGenEventsDir = env.folder.Path() + "/";
    sts.EventsDirAbs = sts.GenerationInfo.LastGenEventsDir;
    env.folder.Write("Events.c", "/* Bp_OnBeep tells the user */\n"
                                 "void Tick(void) { Bp_OnBeep(); }\n"
                                 "void Bp_OnBeep(void)\n{\n}\n");
    TComp& bean = AddBean(project, "Beeper");
    bean.SetGenerated(true);
    TLines generationInfo;
    // Called for what the bean remembers from it, the handler and module as generated; the lines
    // themselves are not used. The row with the renamed module depends on it.
    bean.SaveGenerationInfo(generationInfo); // the handler as generated
    struct TRow {
        std::string name;
        std::string eventCodeDecl;
        std::string eventModule; // the bean's event module now
        int line;                // 1-based
    };
    const std::vector<TRow> rows = {
        {"own_declaration", "", "Events", 3},
        {"compiler_pattern", "void #C#(void)", "Events", 3},
        {"module_renamed_since_generation", "void #C#(void)", "Renamed", 3},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        compiler.EventCodeDecl = row.eventCodeDecl;
        // In the last row the bean says "Renamed", and no file of that name exists. The search
        // must still open Events.c, the module as it was generated.
        dynamic_cast<TBean&>(bean).SetEventModuleName(row.eventModule);
        editor.openedFiles.clear();
        editor.openedLines.clear();
        project.ShowItemCode(bean, "OnBeep");
        ASSERT_FALSE(editor.openedLines.empty());
        EXPECT_EQ(editor.openedFiles.back(), env.folder.File("Events.c"));
        EXPECT_EQ(editor.openedLines.back(), row.line);
    }
    sts.Compiler = nullptr;
}

// After a failed generation a bean's module missing at its generated place is looked for at the
// last generation's temporary place; only when it is in neither does the command beep.
TEST_F(ProjectStdTest, MethodCodeAfterAFailedGenerationTriesTheTemporaryPlace) {
    TTestProjectStd project;
    TKS_Sts& sts = project.Status();
    sts.Compiler = &compiler;
    // Joins module and method names, as in "Tally_Add" in the heading comment of the test module.
    compiler.ModuleSeparator = "_";
    sts.GenerationInfo.LastGenDriversDir = env.folder.File("Code") + "/";
    sts.TempDirAbs = env.folder.File("Temp") + "/";
    TComp& bean = AddBean(project, "PulseTally");
    bean.SetGenerated(true);
    TLines generationInfo;
    bean.SaveGenerationInfo(generationInfo); // the module and the methods as generated
    // Without this flag the temporary folder would be no place to look; after a failed generation
    // the module may not have reached its final folder.
    project.SetLastGenerationFailed(true);
    // The heading of the method is in the second line, and this is the line the editor must be
    // opened at in both places.
    const std::string module = "/* Tally */\n/* Method      :  Tally_Add (one step) */\n";
    struct TRow {
        std::string name;
        std::vector<std::string> modules; // where the module lies
        std::string opened;               // empty: a beep and nothing opened
    };
    const std::vector<TRow> rows = {
        {"generated_place", {"Code/Tally.c", "Temp/Tally.c"}, "Code/Tally.c"},
        {"temporary_place", {"Temp/Tally.c"}, "Temp/Tally.c"},
        {"neither", {}, ""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Files from the row before are removed first, so just the places listed in the row exist.
        for (const char* file : {"Code/Tally.c", "Temp/Tally.c"}) {
            (void)RemoveFile(env.folder.File(file));
        }
        for (const std::string& file : row.modules) {
            env.folder.Write(file, module);
        }
        editor.openedFiles.clear();
        editor.openedLines.clear();
        sts.BeepPending = false;
        // Between Begin and End a beep is not sounded but noted in BeepPending, which is how the
        // test can see it.
        BeginNoBeep(&sts);
        project.ShowItemCode(bean, "Add");
        EndNoBeep(&sts);
        // A beep is expected exactly when nothing could be opened, so the two ways to end exclude
        // each other.
        EXPECT_EQ(sts.BeepPending, row.opened.empty());
        sts.BeepPending = false;
        if (row.opened.empty()) {
            EXPECT_TRUE(editor.openedFiles.empty());
            continue;
        }
        ASSERT_FALSE(editor.openedLines.empty());
        EXPECT_EQ(editor.openedFiles.back(), env.folder.File(row.opened));
        EXPECT_EQ(editor.openedLines.back(), 2);
    }
    sts.Compiler = nullptr;
}

TEST_F(ProjectStdTest, CpuWhoseModelCannotBeMadeIsKeptAsAPlaceholder) {
    // Declared outside the blocks, as the text written by the first project is read and compared
    // after that project is gone.
    TLines text;
    {
        TTestProjectStd project;
        ASSERT_NE(
            project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())),
            nullptr);
        project.WriteProjectText(text, nullptr);
    }
    ClearCpuBeanFactories(); // the model of row 11 can no longer be made
    // Replaces the missing model by a placeholder that gets the type name and the owner; the
    // project itself is read in the usual way.
    RegisterUnsupportedCpuFactory([](std::string_view type, TKS_Sts* owner) {
        return std::unique_ptr<TComp>(std::make_unique<TUnsupportedCpu>(owner, type));
    });
    {
        TTestProjectStd project;
        int cursor = 0;
        TTemplateInfo info;
        (void)project.LoadFromText(text, cursor, 0, info);
        // The placeholder's kind is that of an unsupported component, so it is listed with the
        // beans; it keeps the CPU's section all the same.
        ASSERT_EQ(project.GetCpuCount() + project.GetBeanCount(), 1);
        EXPECT_NE(dynamic_cast<TUnsupportedCpu*>(project.FindBeanById(1)), nullptr);
        // Its section comes back exactly as it was read, enabled key included: reopened once the
        // model is there again, the project still has its target CPU.
        EXPECT_FALSE(project.FindBeanById(1)->IsEnabled());
        TLines written;
        project.WriteProjectText(written, nullptr);
        const std::string before = SectionText(text, "[Davez:Cpu]");
        // Makes sure that a real section is compared. If the header were missing, SectionText
        // would return an empty text for both sides and the comparison below would pass without
        // saying anything.
        EXPECT_NE(before.find("CompEnabled=Yes\n"), std::string::npos) << before;
        EXPECT_EQ(SectionText(written, "[Davez:Cpu]"), before);
    }
    // Both registrations are global. The placeholder factory is removed and the test CPU is
    // registered again, so later tests can create CPUs.
    RegisterUnsupportedCpuFactory(nullptr);
    test::RegisterTestCpuBean();
}

TEST(FindCodeLine, FindsTheDeclarationOrTheHeaderComment) {
    // The search returns the index in this list counted from 0, and -1 for no match.
    const std::vector<std::string> lines = {
        "/* Method      :  Tally_Add (component PulseTally) */",
        "void Tally_Reset(void)",
        "void Tally_Add(void)",
        "void Other_Add(void)",
        "uint8_t Tally_Sum(uint8_t a, uint8_t b)",
    };
    struct TRow {
        std::string name;
        TCodeSearch search;
        int line;
    };
    // The fields of a search are two plain texts, a pattern, the method's name and the module. In
    // a pattern #M# stands for the module, #C# for the name and #S# for any text, so "#S#
    // #M#_#C#(#S#" with Tally and Sum fits "uint8_t Tally_Sum(uint8_t a, ..." at index 4.
    const std::vector<TRow> rows = {
        {"header_text", {"Method      :  Tally_Add ", "", "", "Add", "Tally"}, 0},
        {"pattern_with_module", {"", "", "void #M#_#C#(void)", "Add", "Tally"}, 2},
        {"pattern_other_module", {"", "", "void #M#_#C#(void)", "Add", "Other"}, 3},
        {"pattern_with_skips", {"", "", "#S# #M#_#C#(#S#", "Sum", "Tally"}, 4},
        {"second_text_after_a_miss", {"nowhere", "Tally_Reset", "", "Reset", "Tally"}, 1},
        {"nothing", {"nowhere", "", "", "Add", "Tally"}, -1},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FindCodeLine(lines, row.search), row.line);
    }
}

// Without a compiler pattern the method's own declaration finds the method; the compiler's
// pattern goes first with ShowMethodCode, the header comment without it.
TEST(MethodCodeSearch, TakesTheMethodsOwnDeclarationWhenTheCompilerGivesNone) {
    // Three candidates on purpose: a method of the same module that must not be taken, the heading
    // comment at 1 and the declaration at 2. The index found tells which way of searching was
    // used.
    const std::vector<std::string> lines = {
        "void Tally_Reset(void)",
        "/* Method      :  Tally_Add */",
        "void Tally_Add(void)",
    };
    TCompilerDesc plain;
    plain.ModuleSeparator = "_";
    TCompilerDesc withPattern = plain;
    withPattern.MethodCodeDecl = "void #M#_#C#(void)";
    struct TRow {
        std::string name;
        const TCompilerDesc* compiler;
        bool showMethodCode;
        std::string declaration;
        int line;
    };
    // The first row's declaration has leading blanks and a semicolon, yet it finds the line
    // without either, so both are cut off. In the third row "nothing #C#" would fit no line; the
    // compiler's pattern is used in its place.
    const std::vector<TRow> rows = {
        {"own_declaration_with_show", &plain, true, "  void #M#_#C#(void);", 2},
        {"header_comment_first_without_show", &plain, false, "void #M#_#C#(void);", 1},
        {"compiler_pattern_with_show", &withPattern, true, "nothing #C#", 2},
        {"no_declaration_falls_back_to_header", &plain, true, "", 1},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const TCodeSearch search =
            MethodCodeSearch(*row.compiler, row.showMethodCode, "Tally", "Add", row.declaration);
        EXPECT_EQ(FindCodeLine(lines, search), row.line);
    }
}

// The event's own declaration serves where the compiler gives no handler pattern; the handler's
// name as plain text only where that declaration cannot name it.
TEST(EventCodeSearch, TakesTheEventsOwnDeclarationWhenTheCompilerGivesNone) {
    // The comment at 0 has the handler's name as plain text and the definition is at 1, so the
    // index shows whether the name or a declaration was searched for.
    const std::vector<std::string> lines = {
        "/* Bp_OnBeep tells the user */",
        "void Bp_OnBeep(void)",
    };
    TCompilerDesc plain;
    TCompilerDesc withPattern;
    withPattern.EventCodeDecl = "static void #C#(void)";
    struct TRow {
        std::string name;
        const TCompilerDesc* compiler;
        std::string declaration;
        int line;
    };
    // The second declaration has no #C# and cannot lead to the handler, so the plain name finds
    // the comment at 0. In the last row the compiler's pattern starts with "static" and fits
    // nothing; the answer is -1 although the event's own declaration would have matched.
    const std::vector<TRow> rows = {
        {"own_declaration", &plain, "  void #C#(void);", 1},
        {"declaration_without_the_name", &plain, "void %'ModuleName'%.OnBeep(void);", 0},
        {"no_declaration", &plain, "", 0},
        {"compiler_pattern_alone", &withPattern, "void #C#(void);", -1},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const TCodeSearch search =
            EventCodeSearch(*row.compiler, "Bp_OnBeep", "Events", row.declaration);
        EXPECT_EQ(FindCodeLine(lines, search), row.line);
    }
}

// A project made in a temporary folder from the sample beans and a user module.
class ProjectStdFilesTest : public ProjectStdTest {
protected:
    // A failed assertion in here ends just this function; the test that called it goes on with an
    // incomplete project.
    void MakeProject(TTestProjectStd& project) {
        project.Status().Compiler = &compiler;
        project.SetFileName(env.folder.File("Demo.ks"));
        ASSERT_NE(
            project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())),
            nullptr);
        // Beans come from the catalogue through the adding services later; here they are made
        // from their descriptions and added as nodes.
        AddBean(project, "PulseTally");
        AddBean(project, "NoticeLamp");
        (void)RemoveFile(env.folder.File("Logic.c"));
        // The old Logic.c was removed first, so the module is new in each round of a test with
        // several rows, and one answer is enough, the one for the relative path.
        shell.dialogAnswer = env.folder.File("Logic.c");
        responder.Script(ModalYes); // relative path
        module = dynamic_cast<TUserProgram*>(project.AddUserModule(1, true));
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->GetProgDirText(), "");
        // Adding the module has created the files; they now get known texts, so that a copy can be
        // recognised by its content.
        env.folder.Write("Logic.c", "int logic;\n");
        env.folder.Write("Logic.h", "extern int logic;\n");
        AddDocument(project, "notes.txt");
        env.folder.Write("notes.txt", "notes\n");
        // The event module of the bean that uses events belongs to the project as well, so it is
        // brought in before the test looks at anything.
        project.SyncEventModules();
    }

    // Points into the project that MakeProject filled last and is not valid after that project is
    // gone.
    TUserProgram* module = nullptr;
};

TEST_F(ProjectStdFilesTest, SavedProjectReopensWithTheSameText) {
    TTestProjectStd project;
    MakeProject(project);
    EXPECT_TRUE(FileExists(env.folder.File("Logic.c")));
    ASSERT_TRUE(project.Save(false, false));

    TTestProjectStd reopened;
    // The compiler is not part of the project file, so the reopened project is given the same one
    // before it reads.
    reopened.Status().Compiler = &compiler;
    TTemplateInfo info;
    reopened.Load(env.folder.File("Demo.ks"), info, 0);
    // Compares the whole text and not just the numbers of nodes, with the id counter left out by
    // ProjectText.
    EXPECT_EQ(ProjectText(reopened), ProjectText(project));
    EXPECT_EQ(reopened.GetBeanCount(), 2);
    EXPECT_EQ(reopened.GetCpuCount(), 1);
    project.Status().Compiler = nullptr;
    reopened.Status().Compiler = nullptr;
}

TEST_F(ProjectStdFilesTest, SaveAsElsewhereAsksToCopyEachOwnFile) {
    TTestProjectStd project;
    MakeProject(project);
    const std::string newFile = env.folder.File("Other place/Copy.ks");
    MakeDirectories(env.folder.File("Other place"));
    // The module is asked about first and the document second. The header Logic.h is copied with
    // Logic.c without a question of its own.
    responder.Script(ModalYes); // the module
    responder.Script(ModalYes); // the document
    ASSERT_TRUE(project.SaveAs(newFile, false));
    EXPECT_EQ(Asked("Do you want to copy external module \"Logic.c\""), 1);
    EXPECT_EQ(Asked("Do you want to copy documentation file \"notes.txt\""), 1);
    EXPECT_EQ(env.folder.Read("Other place/Logic.c"), "int logic;\n");
    EXPECT_EQ(env.folder.Read("Other place/Logic.h"), "extern int logic;\n");
    // The document lay beside the project file and ends up in the folder DOC of the new place,
    // unlike the module, which stays beside the project.
    EXPECT_EQ(env.folder.Read("Other place/DOC/notes.txt"), "notes\n");
    // Once copied, the module belongs to the new place; an edit would no longer reach the original
    // file.
    EXPECT_EQ(module->GetFullFileName(), env.folder.File("Other place/Logic.c"));
    EXPECT_EQ(project.GetFileName(), newFile);
    EXPECT_TRUE(FileExists(newFile));
    project.Status().Compiler = nullptr;
}

// The new code folder is made only after the question; declined, the generated modules stay
// where they are. The generation information follows the project when any file was copied.
TEST_F(ProjectStdFilesTest, SaveAsCarriesTheGeneratedModulesUnderTheNewName) {
    struct TRow {
        std::string name;
        bool generated; // the last generation's modules are on the disk
        int moduleAnswer;
        int folderAnswer;
        bool infoMoved;
    };
    // The information moves in the first and the third row, where either the generated modules or
    // the user module was copied. In the second row nothing was copied, so it keeps pointing to
    // the old folder.
    const std::vector<TRow> rows = {
        {"code_folder_made", true, ModalNo, ModalYes, true},
        {"code_folder_declined", true, ModalNo, ModalNo, false},
        {"only_the_user_module_copied", false, ModalYes, ModalNone, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TTestProjectStd project;
        MakeProject(project);
        TGenerationInfo& info = project.Status().GenerationInfo;
        // These folders describe the generation as it would have been left behind by the old
        // project; Save As decides from them what to carry along and where to.
        info.LastGenProjectDir = env.folder.Path() + "/";
        info.LastGenEventsDir = env.folder.Path() + "/CODE/";
        info.LastGenProjectName = "Demo";
        compiler.StringDelimiter = '"'; // names inside literals are text, not identifiers
        (void)RemoveFile(env.folder.File("CODE/Demo.c"));
        (void)RemoveFile(env.folder.File("CODE/Events.c"));
        if (row.generated) {
            env.folder.Write("CODE/Demo.c",
                             "#include \"Demo.h\"\nvoid Demo(void) { puts(\"Demo\"); }\n");
            env.folder.Write("CODE/Events.c", "void Tally_OnLimit(void) {}\n");
        }
        test::TTestFolder target;
        responder.Script(row.moduleAnswer);
        responder.Script(ModalNo); // the document stays where it is
        // The question about the folder comes only when there are generated modules. An answer
        // without a question would stay in the queue and be used by the next row.
        if (row.generated) {
            responder.Script(row.folderAnswer); // the new code folder
        }
        ASSERT_TRUE(project.SaveAs(target.File("Copy.ks"), false));
        // The folder name in the text is different for each row, so the count needs no value from
        // before.
        EXPECT_EQ(Asked("Destination directory not found. Do you want to create it? (" +
                        target.File("CODE") + ")"),
                  row.generated ? 1 : 0);
        const bool codeCopied = row.generated && row.folderAnswer == ModalYes;
        EXPECT_EQ(DirectoryExists(target.File("CODE")), codeCopied);
        if (codeCopied) {
            // The file is renamed to the new project's name, and the identifier Demo becomes Copy.
            // The include and the string keep "Demo", since the compiler's string delimiter marks
            // them as text.
            EXPECT_EQ(target.Read("CODE/Copy.c"),
                      "#include \"Demo.h\"\nvoid Copy(void) { puts(\"Demo\"); }\n");
            EXPECT_EQ(target.Read("CODE/Events.c"), "void Tally_OnLimit(void) {}\n");
        }
        const std::string generatedIn = row.infoMoved ? target.Path() : env.folder.Path();
        EXPECT_EQ(info.LastGenProjectDir, generatedIn + "/");
        EXPECT_EQ(info.LastGenEventsDir, generatedIn + "/CODE/");
        // Even with the modules carried over, the project asks to be generated again at its new
        // place.
        EXPECT_TRUE(project.GetNeedsGeneration());
        project.Status().Compiler = nullptr;
    }
}

// A stored folder text with an inner ".." step names the folder beside its first step for every
// reader, also where that first folder is missing: a document, the view file, the stand-in
// environment, the installation's paths and what Save As carries into the new folder.
TEST_F(ProjectStdFilesTest, AnInnerParentStepNamesOneFolderForEveryReader) {
    // Read as text, the ".." cancels the CODE before it and leaves OUT. Asking the file system
    // step by step would fail instead, because there is no CODE folder to go through.
    const std::string text = "CODE\\..\\OUT\\";
    const std::string base = env.folder.Path() + "/";
    env.folder.Write("OUT/view.c", "");
    // The length is given explicitly because the content has a zero byte in the middle, at which a
    // plain C string would end.
    env.folder.Write("OUT/image.bin", std::string("\x01\x00\x02", 3));
    // The test would prove nothing if the folder existed, so this is checked before anything else
    // runs.
    ASSERT_FALSE(DirectoryExists(env.folder.File("CODE")));

    TTestProjectStd project;
    MakeProject(project);
    TKS_Sts& sts = project.Status();
    sts.CodeDir = text;
    sts.DocDir = text;
    sts.GenerationInfo.LastGenProjectDir = base;
    sts.GenerationInfo.LastGenEventsDir = base + "CODE/";
    TLines lines;
    project.WriteProjectText(lines, nullptr);
    auto at = std::find(lines.begin(), lines.end(), "[Options]");
    ASSERT_NE(at, lines.end());
    at = std::find_if(at + 1, lines.end(),
                      [](const std::string& line) { return line.starts_with("["); });
    // Goes to the end of the options section, in front of the header found above.
    lines.insert(at, "ViewFile=" + text + "view.c");
    TTestProjectStd reader;
    reader.SetFileName(env.folder.File("Reader.ks"));
    int cursor = 0;
    TTemplateInfo info;
    (void)reader.LoadFromText(lines, cursor, 0, info);

    // Its file is found: the bytes outside plain text are seen.
    ASSERT_TRUE(sts.DocDirAbs.empty());
    TDocumentation doc(&sts);
    doc.SetName(text + "image.bin");
    // Asked before Save As, because the project's folder changes there and the image exists in the
    // old place alone.
    const std::string document = doc.IsBinary() ? "binary" : "not read";

    test::TTestFolder target;
    MakeDirectories(target.File("OUT"));
    responder.Script(ModalYes); // the user module is copied along
    responder.Script(ModalYes); // and the document
    ASSERT_TRUE(project.SaveAs(target.File("Moved.ks"), false));

    struct TRow {
        std::string name;
        // A function rather than a value, so each answer is worked out in the loop at the end,
        // after Save As has run.
        std::function<std::string()> answer;
        std::string expected;
    };
    const std::vector<TRow> rows = {
        {"document", [&] { return document; }, "binary"},
        {"view_file", [&] { return reader.Status().ViewFile; }, env.folder.File("OUT/view.c")},
        {"stand_in_environment",
         [&] {
             // EnsureDirectory is told not to create anything, so the answer shows how the path is
             // joined without leaving a folder behind.
             TStandInProjectEnvironment standIn;
             std::string option = text;
             std::string absolute;
             (void)standIn.EnsureDirectory(base, option, false, absolute);
             return absolute;
         },
         env.folder.File("OUT") + "/"},
        {"installation_path",
         [&] {
             int line = 0;
             return ReadRelativePath({"Path=" + text}, line, "Path", "");
         },
         JoinPath(InstallRoot(), "OUT") + "/"},
        {"generation_record_after_save_as", [&] { return sts.GenerationInfo.LastGenEventsDir; },
         target.File("OUT") + "/"},
        {"document_copied_by_save_as",
         [&] {
             // and through no CODE folder made on the way
             return FileExists(target.File("OUT/notes.txt")) &&
                            !DirectoryExists(target.File("CODE"))
                        ? "copied"
                        : "not copied or CODE made";
         },
         "copied"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.answer(), row.expected);
    }
}

// The folder the editor's dialogs start in moves with the project: out of the old project
// folder into the new one, or to the new folder when the project was never generated.
TEST_F(ProjectStdFilesTest, SaveAsTakesTheEditorsFolderAlong) {
    const test::TTestFolder elsewhere;
    struct TRow {
        std::string name;
        std::string driversDir;
        std::string expected; // below the new folder, or absolute
    };
    // Without a former generation the new project folder itself is used. A folder inside the old
    // project keeps its part "CODE/" below the new one, and a folder outside the project stays the
    // same.
    const std::vector<TRow> rows = {
        {"never_generated", "", ""},
        {"generated_in_the_project", env.folder.Path() + "/CODE/", "CODE/"},
        {"generated_elsewhere", elsewhere.Path() + "/", elsewhere.Path() + "/"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const test::TTestFolder target;
        TTestProjectStd project;
        MakeProject(project);
        project.Status().GenerationInfo.LastGenDriversDir = row.driversDir;
        responder.Script(ModalNo); // the module stays where it is
        responder.Script(ModalNo); // the document too
        ASSERT_TRUE(project.SaveAs(target.File("Copy.ks"), false));
        // A leading slash marks an expectation that is absolute already; anything else is put
        // below the row's own target folder.
        const std::string expected =
            row.expected.starts_with('/') ? row.expected : target.Path() + "/" + row.expected;
        EXPECT_EQ(editor.defaultDirectory, expected);
        project.Status().Compiler = nullptr;
    }
}

TEST_F(ProjectStdFilesTest, MainAndEventModulesOpenOrTheFirstGenerationIsOffered) {
    TTestProjectStd project;
    MakeProject(project);
    TKS_Sts& sts = project.Status();
    sts.EventsDirAbs = env.folder.Path() + "/CODE/";
    // The list must hold just what the following calls open.
    editor.openedFiles.clear(); // the new user module opened itself
    constexpr std::string_view offer = "will be created automatically during first code generation";
    responder.Script(ModalYes);
    project.OpenMainAndEventModules(1, true);
    EXPECT_EQ(Asked(offer), 1);
    // "Yes" starts the generation through the shell, and nothing is opened in this call because
    // the modules are not there yet.
    EXPECT_EQ(shell.Count("GenerateCode"), 1);
    EXPECT_TRUE(editor.openedFiles.empty());

    env.folder.Write("CODE/Demo.c", "int main(void) { return 0; }\n");
    env.folder.Write("CODE/Events.c", "\n");
    project.OpenMainAndEventModules(1, true);
    // The event module is opened before the main module, which therefore ends up in front. The
    // main module is passed to the editor without its extension.
    EXPECT_EQ(editor.openedFiles,
              (std::vector<std::string>{sts.EventsDirAbs + "Events.c", sts.EventsDirAbs + "Demo"}));
    EXPECT_EQ(Asked(offer), 1);
    project.Status().Compiler = nullptr;
}

TEST_F(ProjectStdFilesTest, GenerationShowsTheModulesAndKeepsTheActiveFile) {
    TTestProjectStd project;
    MakeProject(project);
    project.Status().EventsDirAbs = env.folder.Path() + "/CODE/";
    env.folder.Write("CODE/Demo.c", "int main(void) { return 0; }\n");
    options.AutoShowEventModules = true;
    // The file the user is working in. It is opened once more after the generation, so that
    // showing the modules does not take him away from it.
    editor.activeFile = env.folder.File("Logic.c");
    editor.openedFiles.clear();
    EXPECT_TRUE(project.generateCode());
    // Events.c was not written in this test, so the main module is shown alone, followed by the
    // file that was active before.
    EXPECT_EQ(editor.openedFiles, (std::vector<std::string>{project.Status().EventsDirAbs + "Demo",
                                                            editor.activeFile}));
    project.Status().Compiler = nullptr;
}

TEST_F(ProjectStdFilesTest, FailedOrRefusedCopyKeepsTheFileAtItsOldPlace) {
    struct TRow {
        std::string name;
        int answer;
        bool blockTarget;
        bool reported;
    };
    // A copy that fails and a copy that is declined end the same way for the module, which stays
    // at its old place. The difference is that just the failure is reported.
    const std::vector<TRow> rows = {
        {"copy_fails", ModalYes, true, true},
        {"answer_no", ModalNo, false, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        test::TTestFolder target;
        TTestProjectStd project;
        MakeProject(project);
        // A folder with the name of the file cannot be replaced by a file, which gives a failure
        // that does not depend on permissions.
        if (row.blockTarget) {
            // A folder where the copy should go makes the copy fail.
            MakeDirectories(target.File("Logic.c"));
        }
        responder.Script(row.answer); // the module
        responder.Script(ModalNo);    // the document
        // Save As itself succeeds in both rows; a module that could not be copied does not hold
        // back the project.
        ASSERT_TRUE(project.SaveAs(target.File("Copy.ks"), false));
        EXPECT_EQ(Reported(project, "Cannot copy file"), row.reported);
        EXPECT_EQ(module->GetFullFileName(), env.folder.File("Logic.c"));
        EXPECT_TRUE(FileExists(module->GetFullFileName()));
        const auto* doc = dynamic_cast<TDocumentation*>(project.GetDocumentation(0));
        ASSERT_NE(doc, nullptr);
        // The document was "notes.txt" relative to the old folder. As it was not copied, it is now
        // named by its absolute path, since the short name would be looked for at the new place.
        EXPECT_EQ(doc->GetName(), env.folder.File("notes.txt"));
        project.Status().Compiler = nullptr;
    }
}

} // namespace
} // namespace ds
