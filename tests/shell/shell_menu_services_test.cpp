#include "shell/shell_menu_services.h"

#include "shell/external_tools.h"
#include "shell/main_menu_stand_ins.h"
#include "shell/main_panel_presenter.h"
#include "shell/shell_services.h"
#include "shell/tool_macros.h"

#include "cpu/cpu_bean.h"
#include "environment/env_config.h"
#include "environment/generation_info.h"
#include "environment/project_options.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/undo_queue.h"
#include "items/insp_list.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/i_debugger.h"
#include "project/project_std.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "template/compiler_desc.h"

#include "support/recording_menu_view.h"
#include "support/recording_responder.h"
#include "support/recording_source_editor.h"
#include "support/scripted_cpu_views.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

class TQuietPanelView final : public IMainPanelView {
public:
    void SetWaitCaption(std::string_view) override {}
    void ShowWaitWindow() override {}
    void HideWaitWindow() override {}
    void SetWaitCursor(bool) override {}
    void SetHintsEnabled(bool) override {}
    void SetWindowsEnabled(bool) override {}
    void FocusAfterBusy() override {}
    void FocusMainWindowIfNoFocus() override {}
    void CloseSplash(bool) override {}
    void LetPendingMessagesThrough() override {}
    void Terminate() override {}
    [[nodiscard]] bool ModalWindowActive() const override { return false; }
    [[nodiscard]] bool ApplicationActive() const override { return true; }
    [[nodiscard]] bool OwnWindowFocused() const override { return true; }
    [[nodiscard]] bool GenerationWindowVisible() const override { return false; }
    [[nodiscard]] bool ScreenLargeEnough() const override { return true; }
    void ShowEditMenu(const TEditMenu&) override {}
    void UpdateBuildCommands() override {}
    void Post(std::function<void()>) override {}
};

// The menu on the program's services: the model started on the shipped data tree, the user's
// folders in a test folder, the debugger and the editor recording stand-ins.
class ShellMenu : public ::testing::Test {
protected:
    ShellMenu()
        : m_services(TModelStartInputs{{std::string(DS_FIXTURES_DIR) + "/../../data",
                                        m_folder.File("Xdg"), m_folder.File("Home")}}) {
        SetDebugger(&debugger);
        m_services.ReadEnvironmentConfiguration();
        m_services.CreateInitialProject();
        menu.onShow = [this](TMenuItem item, bool) { shown.push_back(item); };
    }
    ~ShellMenu() override { SetDebugger(nullptr); }

    // The sample project as the current one.
    void LoadSample() {
        m_folder.Write("Work/Motor.ks",
                       ReadFileBytes(std::string(DS_FIXTURES_DIR) +
                                     "/../../data/Projects/TimerUart/TimerUart.ks"));
        ASSERT_TRUE(m_services.LoadProject(m_folder.File("Work/Motor.ks")));
        ASSERT_NE(m_services.CurrentProject()->TargetCpuBean(), nullptr);
    }
    // A tool description in the user's data root.
    void WriteTool(const std::string& file, const std::string& fields) {
        m_folder.Write("Xdg/dadarev-studio/Config/KS/Tools/" + file,
                       "[ToolInfo]\nPrjPth=\n" + fields + "\n\n[_end_]\n");
    }
    std::vector<std::string> ErrorLines() {
        std::vector<std::string> lines;
        (void)m_services.CurrentProject()->Status().ErrorAdapter->List().CopyLines(lines);
        return lines;
    }

    test::TTestFolder m_folder;
    test::TRecordingSourceEditor editor;
    TRecordingDebugger debugger;
    TShellServices m_services;
    TQuietPanelView panelView;
    TMainPanelPresenter panel{panelView, m_services};
    TShellBuildServices build{m_services, panel};
    TShellMenuServices menu{m_services, build};
    test::TRecordingMenuView view;
    TNullFileWindowCommands files;
    TMainMenuPresenter presenter{view, menu, build, files};
    std::vector<TMenuItem> shown;
};

TEST_F(ShellMenu, TheDebugMenuFollowsTheRegisteredDebuggersState) {
    struct TRow {
        int state;
        bool selected;
        bool editor;
        bool run, stop, reset, evaluate, toggleBreak, goToCursor, breakpoints, startEnd;
        const char* caption;
    };
    const TRow rows[] = {
        {0, false, true, false, false, false, false, false, false, false, false, "Start Debug"},
        {0, true, true, false, false, false, false, true, false, true, true, "Start Debug"},
        {DebugStateReset, true, false, true, false, true, false, false, false, true, true,
         "End Debug"},
        {DebugStateStopped, true, true, true, false, true, true, true, true, true, true,
         "End Debug"},
        {DebugStateRunning, true, true, false, true, true, false, true, false, true, true,
         "End Debug"},
        {DebugStateTracing, true, true, false, false, true, false, true, false, true, true,
         "End Debug"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.state);
        debugger.state = row.state;
        debugger.selected = row.selected;
        editor.debuggable = row.editor;
        presenter.MenuOpening(TMenu::Debug);
        EXPECT_EQ(view.enabled[TMenuItem::Run], row.run);
        EXPECT_EQ(view.enabled[TMenuItem::StepOverAsm], row.run);
        EXPECT_EQ(view.enabled[TMenuItem::Stop], row.stop);
        EXPECT_EQ(view.enabled[TMenuItem::Reset], row.reset);
        EXPECT_EQ(view.enabled[TMenuItem::ViewRegisters], row.reset);
        EXPECT_EQ(view.enabled[TMenuItem::EvaluateModify], row.evaluate);
        EXPECT_EQ(view.enabled[TMenuItem::VerifyCode], row.evaluate);
        EXPECT_EQ(view.enabled[TMenuItem::ToggleBreak], row.toggleBreak);
        EXPECT_EQ(view.enabled[TMenuItem::GoToCursor], row.goToCursor);
        EXPECT_EQ(view.enabled[TMenuItem::ViewBreakpoints], row.breakpoints);
        EXPECT_EQ(view.enabled[TMenuItem::StartEndDebug], row.startEnd);
        EXPECT_EQ(view.captions[TMenuItem::StartEndDebug], row.caption);
    }
}

TEST_F(ShellMenu, DebugCommandsReachTheDebuggerAndTheEditor) {
    // Without a CPU bean the target commands do nothing, not even start debugging.
    presenter.Choose(TMenuItem::Run);
    EXPECT_TRUE(debugger.calls.empty());
    LoadSample();

    struct TRow {
        TMenuItem item;
        int state;
        std::vector<std::string> calls;
    };
    const std::vector<TRow> rows = {
        // A failed start ends the command; a failed download ends Run.
        {TMenuItem::Run, 0, {"StartDebug"}},
        {TMenuItem::Run, DebugStateReset, {"DownloadAndVerify"}},
        {TMenuItem::StepInto, DebugStateStopped, {"DebugStepInto source"}},
        {TMenuItem::StepIntoAsm, DebugStateStopped, {"DebugStepInto instruction"}},
        {TMenuItem::StepOver, DebugStateStopped, {"DebugStepOver source"}},
        {TMenuItem::StepOverAsm, DebugStateStopped, {"DebugStepOver instruction"}},
        {TMenuItem::Stop, DebugStateRunning, {"DebugStop"}},
        {TMenuItem::Reset, DebugStateRunning, {"DebugReset"}},
        {TMenuItem::VerifyCode, DebugStateReset, {}},
        {TMenuItem::VerifyCode, DebugStateLoaded, {"VerifyCodeWithReport"}},
        {TMenuItem::AddWatch, DebugStateStopped, {"ShowWatchWindow", "AddWatchDialog"}},
        {TMenuItem::EvaluateModify, DebugStateStopped, {"EvaluateModify "}},
        {TMenuItem::ViewBreakpoints, 0, {"ShowBreaksWindow"}},
        {TMenuItem::ViewMemoryDump, DebugStateReset, {"ShowDumpWindow"}},
        {TMenuItem::ViewIntVectors, DebugStateReset, {"ShowIntVectWindow"}},
        {TMenuItem::ViewBrowser, DebugStateReset, {"ShowBrowseWindow"}},
        {TMenuItem::StartEndDebug, DebugStateStopped, {"DoneDebug"}},
        {TMenuItem::StartEndDebug, 0, {"StartDebug"}},
        // Loaded code is reloaded at once.
        {TMenuItem::ReloadCode, DebugStateLoaded, {"DownloadAndVerify"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.item));
        debugger.calls.clear();
        debugger.state = row.state;
        presenter.Choose(row.item);
        EXPECT_EQ(debugger.calls, row.calls);
    }
    EXPECT_TRUE(shown.empty()) << "the debugger's windows are its own";

    // A started debugger that downloads runs.
    debugger.calls.clear();
    debugger.state = DebugStateReset;
    debugger.downloadResult = 0;
    presenter.Choose(TMenuItem::Run);
    EXPECT_EQ(debugger.calls, (std::vector<std::string>{"DownloadAndVerify", "DebugRun"}));

    // Running code is reloaded only after Yes, reset first.
    debugger.state = DebugStateRunning;
    for (const int answer : {ModalNo, ModalYes}) {
        test::TRecordingResponder responder(answer);
        debugger.calls.clear();
        presenter.Choose(TMenuItem::ReloadCode);
        EXPECT_EQ(responder.texts, std::vector<std::string>{
                                       "Do you really want to stop the debugging and reload the "
                                       "application code?"});
        const std::vector<std::string> reloaded = {"DebugReset", "DownloadAndVerify"};
        EXPECT_EQ(debugger.calls, answer == ModalYes ? reloaded : std::vector<std::string>());
    }

    // The editor's commands act at a debuggable position only; the disassembly is the editor's.
    editor.calls.clear();
    presenter.Choose(TMenuItem::ToggleBreak);
    editor.debuggable = true;
    presenter.Choose(TMenuItem::ToggleBreak);
    presenter.Choose(TMenuItem::GoToCursor);
    presenter.Choose(TMenuItem::ViewDisassembler);
    EXPECT_EQ(editor.calls,
              (std::vector<std::string>{"ToggleBreakpoint", "RunToCursor", "Disassembly  -1"}));
}

// The PDF search reaches the target CPU's manuals as its selection file names them; without
// one the menu item stays off.
TEST_F(ShellMenu, MakeSeesASourceOfTheLastGenerationChangedOnDisk) {
    LoadSample();
    std::vector<std::string>& used = m_services.CurrentProject()->UsedSourceFiles();
    const std::int32_t age = DataFiles().DataFileAge("Beans\\KS_Common.tps");
    ASSERT_GT(age, 0);
    used = {"Beans\\KS_Common.tps=" + std::to_string(age)};
    EXPECT_FALSE(build.GeneratedFilesChanged());
    used.push_back("Beans\\KS_Common.tps=" + std::to_string(age - 1));
    EXPECT_TRUE(build.GeneratedFilesChanged());
}

// The module lists of a tool's command line name what the last generation made and recorded:
// the drivers of the beans it generated, its event and shared modules, whatever changed since.
TEST_F(ShellMenu, ModuleListMacrosNameTheLastGenerationsModules) {
    LoadSample();
    ASSERT_TRUE(build.GenerateCode());
    TProjectStd* project = m_services.CurrentProject();
    TGenerationContents& recorded = *project->Status().GenerationContents;
    recorded.GenSharedModules = {"Shared1"};
    ASSERT_TRUE(recorded.GenEventModules);
    recorded.GenEventModules->push_back({"Other", std::nullopt});
    for (TComp* bean : project->ProjectBeans()) {
        if (bean->GetDeviceName() == "Ser1") {
            bean->SetGenerated(false);
        }
    }
    TToolEntry tool;
    tool.name = "Lists";
    tool.executable = "/usr/bin/printf";
    tool.parameters = "\"%s\\n\" \"S=$SHARED($.c)\" \"E=$EVENTS($.c)\" \"D=$DRIVERS($.c)\"";
    tool.appWai = true;
    tool.appRed = true;
    tool.msgHin = "$ERRMSG";
    ASSERT_TRUE(build.ExecuteTool(tool, ""));
    const std::vector<std::string> lines = ErrorLines();
    for (const char* expected : {"S=Shared1c;", "E=Eventsc;Otherc;", "D=PTmr1c;"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("  +Hint: ") + expected),
                  lines.end())
            << expected << ::testing::PrintToString(lines);
    }
}

// The generation-relative folder macros name the folder texts the last generation recorded,
// whatever the options say since: right after the generation, and after a reload that reads
// them back from the generation information. An absolute text reads back empty: the record
// keeps such a folder by its resolution alone.
TEST_F(ShellMenu, GenerationRelativeFolderMacrosNameTheLastGenerationsTexts) {
    LoadSample();
    const std::string absolute = m_folder.File("Abs Code") + "/";
    for (const char* made : {"Work/OUT", "Work/X", "Work/Code ", "X", "Abs Code"}) {
        MakeDirectories(m_folder.File(made));
    }
    struct TRow {
        std::string name;
        std::string events;
        std::string reloaded; // the events text after a reload
    };
    const std::vector<TRow> rows = {
        {"plain", "CODE\\", "CODE\\"},
        {"inner_parent_step", "CODE\\..\\OUT\\", "CODE\\..\\OUT\\"},
        {"leading_parent_step", "..\\X\\", "..\\X\\"},
        {"leading_current_step", ".\\X\\", ".\\X\\"},
        {"trailing_blank", "Code \\", "Code \\"},
        {"absolute", absolute, ""},
    };
    const std::string macros = "$GENDIRRELEVENT|$GENDIRRELDRV|$GENDIRRELBIN|$GENDRVTOEVENT|"
                               "$GENEVENTTODRV|$GENEVENTTOBIN|$GENBINTOEVENT";
    const auto expected = [](const std::string& events) {
        return events + "|" + events + "Drv\\|" + events + "Bin\\|..\\|Drv\\|Bin\\|..\\";
    };
    test::TRecordingResponder responder(ModalYes);
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TKS_Sts& sts = m_services.CurrentProject()->Status();
        sts.CodeDir = row.events;
        sts.DriversDir = "Drv\\";
        sts.BinaryDir = "Bin\\";
        UpdateDestinationDirs(sts);
        ASSERT_TRUE(build.GenerateCode()) << ::testing::PrintToString(ErrorLines());
        sts.CodeDir = "NEWCODE\\";
        sts.DriversDir.clear();
        sts.BinaryDir.clear();
        EXPECT_EQ(build.ExpandToolMacros(macros), expected(row.events));
        EXPECT_EQ(build.TestToolMacros(macros).text, expected(row.events));
        EXPECT_EQ(build.ExpandToolMacros("$DIRRELEVENT$EVENTTODRV"), "NEWCODE\\");

        ASSERT_TRUE(m_services.LoadProject(m_folder.File("Work/Motor.ks")));
        EXPECT_EQ(build.ExpandToolMacros(macros), expected(row.reloaded));
        EXPECT_EQ(build.TestToolMacros(macros).text, expected(row.reloaded));
    }
}

// A code folder stored absolute: generated to, then saved twice with reloads between. Each
// reload finds the record of the last generation naming that folder, and the next generation
// sees no moved folder, so it leaves the editor's files of the project folder where they are.
TEST_F(ShellMenu, AnAbsoluteCodeFolderOutlivesEverySave) {
    LoadSample();
    const std::string absolute = m_folder.File("Abs Code") + "/";
    MakeDirectories(absolute);
    test::TRecordingResponder responder(ModalYes);
    TKS_Sts& sts = m_services.CurrentProject()->Status();
    sts.CodeDir = absolute;
    UpdateDestinationDirs(sts);
    ASSERT_TRUE(build.GenerateCode()) << ::testing::PrintToString(ErrorLines());
    ASSERT_TRUE(m_services.CurrentProject()->Save(true, false));
    for (int reload = 0; reload < 3; ++reload) {
        SCOPED_TRACE(reload);
        ASSERT_TRUE(m_services.LoadProject(m_folder.File("Work/Motor.ks")));
        const TKS_Sts& again = m_services.CurrentProject()->Status();
        EXPECT_EQ(again.EventsDirAbs, absolute);
        EXPECT_EQ(again.GenerationInfo.LastGenEventsDir, absolute);
        if (reload < 2) {
            ASSERT_TRUE(m_services.CurrentProject()->Save(true, false));
        }
    }
    editor.calls.clear();
    ASSERT_TRUE(build.GenerateCode()) << ::testing::PrintToString(ErrorLines());
    EXPECT_TRUE(std::none_of(editor.calls.begin(), editor.calls.end(), [](const std::string& call) {
        return call.starts_with("Rename ");
    })) << ::testing::PrintToString(editor.calls);
}

// A make action run by a configured tool takes that tool's environment and patterns with their
// macros expanded, as a Tools-menu run would; a macro that cannot be expanded fails the action.
TEST_F(ShellMenu, AMakeActionExpandsItsToolsMacros) {
    LoadSample();
    ASSERT_TRUE(build.GenerateCode());
    m_folder.Write("show.sh", "echo \"[$SHOWN]\"\n");
    const std::string make = "\"" + m_folder.File("probe.mak") + "\" all";
    m_folder.Write("probe.mak", "all:\n\t/bin/sh \"" + m_folder.File("show.sh") + "\"\n");
    const auto writeTool = [this](const std::string& environment) {
        WriteTool("Sh.tol", "AppRed=Yes\nAppWai=Yes\nExeDsc=Sh\nExePth=/bin/sh\nMsgHin=$ERRMSG\n"
                            "Environment=" +
                                environment + "\nVisible=No");
        build.LoadTools();
    };
    writeTool("SHOWN=$DIRPRJ");
    EXPECT_TRUE(build.RunInternalMake(make));
    std::vector<std::string> lines = ErrorLines();
    EXPECT_EQ(lines.at(1), "  +Hint: [" + m_services.CurrentProject()->Status().ProjectDir + "]")
        << ::testing::PrintToString(lines);

    writeTool("SHOWN=$?PARAM(Which");
    test::TRecordingResponder responder(ModalOk);
    EXPECT_FALSE(build.RunInternalMake(make));
    EXPECT_EQ(responder.texts,
              (std::vector<std::string>{"Error in $?PARAM macro parameter, \")\" not found"}));
    lines = ErrorLines();
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("  +Hint");
    })) << ::testing::PrintToString(lines);
}

// A make action that no configured tool describes runs in the last generation's folder of
// compiled files, also when the make itself works in a folder of its own.
TEST_F(ShellMenu, ABareMakeActionRunsWhereTheCompiledFilesAre) {
    LoadSample();
    ASSERT_TRUE(build.GenerateCode());
    const std::string compiled =
        ResolveStoredPath(m_services.CurrentProject()->Status().GenerationInfo.LastGenCompiledDir);
    m_folder.Write("MakeHere/probe.mak", "all:\n\t/usr/bin/touch made\n");
    TToolEntry tool;
    tool.name = "Make";
    tool.executable = "#MAKE#";
    tool.workDir = m_folder.File("MakeHere");
    tool.parameters = "probe.mak all";
    EXPECT_TRUE(build.ExecuteTool(tool, "*")) << ::testing::PrintToString(ErrorLines());
    EXPECT_TRUE(FileExists(JoinPath(compiled, "made")));
    EXPECT_FALSE(FileExists(m_folder.File("MakeHere/made")));
}

TEST_F(ShellMenu, PdfSearchFindsTheTargetCpusManuals) {
    LoadSample();
    EXPECT_FALSE(menu.Facts().hasPdfDocumentation) << "the shipped data has no manual";
    const std::string type = menu.CpuName();
    ASSERT_FALSE(type.empty());
    const std::string folder = "Xdg/dadarev-studio/CPUs/" + type + "/";
    m_folder.Write(folder + "manual.pdf", "%PDF-1.4\n");
    m_folder.Write(folder + type + "_PDFsrchPrphs.cfg",
                   "[PDFsearchPeripherals]\nCpu=CPUs\\" + type + "\\manual.pdf\n");
    EXPECT_TRUE(menu.Facts().hasPdfDocumentation);
    EXPECT_EQ(menu.PdfManuals({}), std::vector<std::string>{"CPUs\\" + type + "\\manual.pdf"});
    EXPECT_TRUE(menu.DataFileExists("CPUs\\" + type + "\\manual.pdf"));
    EXPECT_FALSE(menu.ReadInstallFile("CPUs\\" + type + "\\manual.rge").has_value());
}

// The items enabled by files and settings outside the project: Restore User Layout by the user
// layout file, the web update by its configured address, Build Options by the target
// compiler's settings of the CPU bean.
TEST_F(ShellMenu, FactsFollowTheUserLayoutTheUpdateAddressAndTheBuildOptions) {
    EXPECT_FALSE(menu.Facts().userLayoutExists);
    m_folder.Write("Xdg/dadarev-studio/Config/KS/UserLayout.dsk", "[_end_]\n");
    EXPECT_TRUE(menu.Facts().userLayoutExists);

    const std::string configured = Environment().UpdatePageUrl;
    Environment().UpdatePageUrl.clear();
    EXPECT_FALSE(menu.Facts().webUpdateKnown);
    Environment().UpdatePageUrl = "http://updates.example/news.html";
    EXPECT_TRUE(menu.Facts().webUpdateKnown);
    Environment().UpdatePageUrl = configured;

    EXPECT_FALSE(menu.Facts().cpuHasBuildOptions) << "no CPU bean";
    LoadSample();
    const auto* cpu = dynamic_cast<const TCpu*>(m_services.CurrentProject()->TargetCpuBean());
    ASSERT_NE(cpu, nullptr);
    const TInspList* options = cpu->CompilerProperties();
    EXPECT_EQ(menu.Facts().cpuHasBuildOptions, options != nullptr && options->GetCount() > 0);
    EXPECT_TRUE(menu.Facts().cpuHasBuildOptions) << "the sample's compiler has settings";
}

// The last generation can be undone when it failed or left the undo copy of its generation
// information, never while the code is frozen.
TEST_F(ShellMenu, UndoGenerationNeedsAFailureOrTheUndoCopy) {
    LoadSample();
    TProjectStd& project = *m_services.CurrentProject();
    ASSERT_NE(project.Status().Compiler, nullptr);
    project.SetGeneratedCpu(project.TargetCpuBean());
    ASSERT_FALSE(project.LastGenerationFailed());
    TGenerationInfo& last = project.Status().GenerationInfo;
    last.LastGenProjectName = "Motor";
    last.LastGenProjectDir = m_folder.File("Gen Dir") + "/";
    EXPECT_FALSE(menu.Facts().canUndoGeneration);
    m_folder.Write("Gen Dir/Motor." + project.Status().Compiler->GenerationInfoFileExt + ".undo",
                   "");
    // Written behind the program's back: the resolver forgets the folders it knew.
    InvalidatePathCache();
    EXPECT_TRUE(menu.Facts().canUndoGeneration);
    project.Status().Frozen = true;
    EXPECT_FALSE(menu.Facts().canUndoGeneration);
    project.Status().Frozen = false;
    project.SetGeneratedCpu(nullptr);
    EXPECT_FALSE(menu.Facts().canUndoGeneration);
}

TEST_F(ShellMenu, ClearProjectEmptiesTheProjectAfterItsQuestion) {
    LoadSample();
    TProjectStd& project = *m_services.CurrentProject();
    const int beans = project.GetBeanCount();
    ASSERT_GT(beans, 0);
    {
        test::TRecordingResponder responder(ModalNo);
        presenter.Choose(TMenuItem::ClearProject);
        EXPECT_EQ(responder.texts,
                  std::vector<std::string>{"Do you really want to delete all components from the "
                                           "project?"});
        EXPECT_EQ(project.GetBeanCount(), beans);
        EXPECT_TRUE(shown.empty());
    }
    project.Status().UndoQueue->SetDepth(5);
    project.TakeUndoSnapshot();
    test::TRecordingResponder responder(ModalYes);
    test::TScriptedCpuViews cpuViews;
    presenter.Choose(TMenuItem::ClearProject);
    EXPECT_NE(std::find(cpuViews.calls.begin(), cpuViews.calls.end(), "ShowTargetCpu"),
              cpuViews.calls.end());
    EXPECT_EQ(project.GetBeanCount(), 0);
    EXPECT_EQ(project.TargetCpuBean(), nullptr);
    EXPECT_TRUE(project.Modified());
    EXPECT_EQ(project.Status().UndoQueue->UndoCaption(), "Clear project");
    EXPECT_EQ(shown, (std::vector<TMenuItem>{TMenuItem::Inspector, TMenuItem::ProjectPanel}));

    // An empty project is cleared without a question.
    responder.texts.clear();
    presenter.Choose(TMenuItem::ClearProject);
    EXPECT_TRUE(responder.texts.empty());
}

TEST_F(ShellMenu, ToolDescriptionsFillTheToolsMenuInTheirOrder) {
    // The older common file: its first record is replaced by the ".tol" file of the same name,
    // a name that cannot be a file name is mended.
    m_folder.Write("Xdg/dadarev-studio/Config/KS/KS_Tools.cnf",
                   "[ToolsInfo]\nExeDsc=Lint\nExePth=/bin/true\nOrder=9\nNextToolInfo=Yes\n"
                   "ExeDsc=Old/Tool\nExePth=/bin/true\nNextToolInfo=No\n[_end_]\n");
    WriteTool("Lint.tol", "ExeDsc=Lint\nExePth=/bin/true\nOrder=2\nVisible=Yes\nHotKey=16504");
    WriteTool("Zip.tol", "ExeDsc=Zip\nExePth=/bin/true\nOrder=1\nVisible=Yes\nHotKey=41009");
    WriteTool("Quiet.tol", "ExeDsc=Quiet\nExePth=/bin/true\nOrder=3\nVisible=No");
    build.LoadTools();
    presenter.RebuildToolsMenu();
    EXPECT_EQ(view.toolItems,
              (std::vector<TToolMenuItem>{
                  {"Zip", "Alt+Shift+1"}, {"Lint", "Ctrl+F9"}, {"Make", ""}, {"Old_Tool", ""}}));

    // Options | Tools Setup reads them again.
    WriteTool("Aaa.tol", "ExeDsc=Aaa\nExePth=/bin/true\nOrder=0\nVisible=Yes");
    presenter.Choose(TMenuItem::ToolsSetup);
    ASSERT_FALSE(view.toolItems.empty());
    EXPECT_EQ(view.toolItems.front().caption, "Aaa");
}

TEST_F(ShellMenu, ABrokenToolDescriptionIsNamedAndEndsTheReading) {
    // The files are read from the last name to the first: the broken first one comes last.
    WriteTool("Aaa.tol", "ExeDsc=Aaa\nExePth=/bin/true\nHotKey=70000");
    WriteTool("Zip.tol", "ExeDsc=Zip\nExePth=/bin/true");
    const TToolList list = LoadToolDescriptions();
    const auto listed = [&list](const std::string& name) {
        return std::any_of(list.tools.begin(), list.tools.end(),
                           [&](const TToolEntry& tool) { return tool.name == name; });
    };
    EXPECT_TRUE(listed("Zip"));
    EXPECT_FALSE(listed("Aaa"));
    ASSERT_EQ(list.problems.size(), 1U);
    EXPECT_NE(list.problems[0].find("Aaa.tol\", line 5"), std::string::npos) << list.problems[0];

    int cursor = 0;
    EXPECT_THROW((void)ReadToolDescription({"ExeDsc=X", "Order=4294967296"}, cursor, "X.tol"),
                 std::runtime_error);
}

TEST_F(ShellMenu, CompileRunsTheCompilersToolWithAnArgumentVector) {
    LoadSample();
    const std::string compiler = build.CompilerToolName();
    ASSERT_FALSE(compiler.empty());
    // The shipped compiler tool may be missing on this machine: a tool of the user's takes its
    // place. No shell runs it, so ";" is an argument's character; each output line is a hint.
    WriteTool(compiler + ".tol", "AppRed=Yes\nAppWai=Yes\nExeDsc=" + compiler +
                                     "\nExePth=/usr/bin/printf\nExePar=\"[%s]\\n\" \"a b\" "
                                     "c;d\nMsgHin=$ERRMSG\nVisible=No");
    build.LoadTools();
    presenter.MenuOpening(TMenu::Tools);
    EXPECT_TRUE(view.enabled[TMenuItem::Compile]);
    presenter.Choose(TMenuItem::Compile);
    const std::string group = "+External tool: " + compiler + " [/usr/bin/printf]";
    EXPECT_EQ(ErrorLines(), (std::vector<std::string>{group, "  +Hint: [a b]", "  +Hint: [c;d]",
                                                      "  +Tool operation was successful"}));
    EXPECT_EQ(panel.BusyLevel(), 0);

    // A tool that needs the editor's file is refused without one; a failing tool is an error.
    WriteTool(compiler + ".tol",
              "ExeDsc=" + compiler + "\nExePth=/bin/false\nExePar=$FILENAME\nVisible=No");
    build.LoadTools();
    presenter.MenuOpening(TMenu::Tools);
    EXPECT_FALSE(view.enabled[TMenuItem::Compile]);
    WriteTool(compiler + ".tol",
              "AppRed=Yes\nAppWai=Yes\nExeDsc=" + compiler + "\nExePth=/bin/false\nVisible=No");
    build.LoadTools();
    presenter.Choose(TMenuItem::Compile);
    EXPECT_EQ(ErrorLines(),
              (std::vector<std::string>{"+External tool: " + compiler + " [/bin/false]",
                                        "  +ERROR: Tool returned the exit code: 1"}));
}

// The Tools menu refuses a tool that reads the last generation before one was made, and one
// that reads the editor's file while none is open; nothing runs.
TEST_F(ShellMenu, ToolsNeedTheirGenerationAndTheEditorsFile) {
    LoadSample();
    const TToolEntry base = [] {
        TToolEntry tool;
        tool.name = "Touch";
        tool.executable = "/usr/bin/touch";
        tool.appWai = true;
        return tool;
    }();
    struct TRow {
        const char* name;
        std::string parameters;
        std::string box;
    };
    const TRow rows[] = {
        {"generation", "$GENDIRBIN/made",
         "This tool can be run only after successful project generation"},
        {"editor_file", "$FILENAME.made",
         "This tool can be run only if you have selected any file in internal file "
         "editor/viewer"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TToolEntry tool = base;
        tool.parameters = row.parameters;
        test::TRecordingResponder responder(ModalOk);
        EXPECT_FALSE(build.ExecuteTool(tool, ""));
        ASSERT_FALSE(responder.texts.empty());
        EXPECT_NE(responder.texts.front().find(row.box), std::string::npos)
            << responder.texts.front();
    }
    // The editor's external tool is refused the same way; nothing runs.
    TToolEntry tool = base;
    tool.parameters = rows[0].parameters;
    test::TRecordingResponder responder(ModalOk);
    EXPECT_FALSE(build.RunToolOnFile(tool, m_folder.File("a.c"), "1"));
    ASSERT_EQ(responder.texts.size(), 1U);
    EXPECT_NE(responder.texts.front().find(rows[0].box), std::string::npos)
        << responder.texts.front();
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{});
}

// The Tools menu and the editor run a tool through the same steps: a waiting tool first takes
// the earlier tool runs' entries off the Errors window, whatever check refuses it then, and a
// working folder on the network is refused with its entry. A tool that does not wait keeps
// them.
TEST_F(ShellMenu, EveryCallerRunsAToolThroughTheSameSteps) {
    LoadSample();
    const std::string unc = "Network (UNC) directory is not supported in the working directory "
                            "of the tool";
    const std::string generation = "This tool can be run only after successful project generation";
    struct TRow {
        std::string name;
        bool wait;
        std::string workDir;
        std::string parameters;
        bool done;
        bool uncEntry;
        std::string box;
    };
    const std::vector<TRow> rows = {
        {"runs", true, "", "", true, false, ""},
        {"own_folder", true, m_folder.File("Work"), "", true, false, ""},
        {"refused_before_generation", true, "", "$GENDIRBIN", false, false, generation},
        {"network_folder", true, "\\\\server\\share", "", false, true, ""},
        {"network_folder_from_macro", true, "\\\\$PRJNAME", "", false, true, ""},
        {"network_folder_trailing_blank", true, "\\\\server ", "", false, true, ""},
        // Not on the network, and no folder here either: the runner's own error.
        {"one_leading_separator", true, "\\", "", false, false, ""},
        {"no_wait_keeps_earlier_entries", false, "\\\\server\\share", "", false, true, ""},
    };
    const std::vector<std::string> callers = {"tools_menu", "editor"};
    for (const TRow& row : rows) {
        for (const std::string& caller : callers) {
            SCOPED_TRACE(row.name + " " + caller);
            IErrorReport& report = m_services.CurrentProject()->Status().ErrorReport();
            (void)report.DeleteMessages(mfTool, "");
            ASSERT_EQ(ErrorLines(), std::vector<std::string>{});
            report.AddGroupMessage(mfError | mfTool, "Earlier", "earlier tool run");
            TToolEntry tool;
            tool.name = "Probe";
            tool.executable = "/bin/true";
            tool.appWai = row.wait;
            tool.workDir = row.workDir;
            tool.parameters = row.parameters;
            test::TRecordingResponder responder(ModalOk);
            const bool done = caller == "editor"
                                  ? build.RunToolOnFile(tool, m_folder.File("a.c"), "1")
                                  : build.ExecuteTool(tool, "*");
            EXPECT_EQ(done, row.done);
            EXPECT_EQ(responder.texts, row.box.empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{row.box});
            const std::vector<std::string> lines = ErrorLines();
            const auto listed = [&lines](const std::string& text) {
                return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
                    return line.find(text) != std::string::npos;
                });
            };
            EXPECT_EQ(listed("earlier tool run"), !row.wait) << ::testing::PrintToString(lines);
            EXPECT_EQ(listed(unc), row.uncEntry) << ::testing::PrintToString(lines);
        }
    }
}

// A run whose expansion failed ends after its box without a word of its own; a program that
// expands to nothing is named as not found, on the Tools menu's path and on the editor's.
TEST_F(ShellMenu, ARunThatCannotStartGetsTheRunnersMessagesOnly) {
    LoadSample();
    TToolEntry tool;
    tool.name = "Edit";
    tool.executable = "/bin/true";
    tool.parameters = "$INTERNALMAKE x";
    tool.appWai = true;
    {
        test::TRecordingResponder responder(ModalOk);
        EXPECT_FALSE(build.RunToolOnFile(tool, m_folder.File("a.c"), "1"));
        ASSERT_EQ(responder.texts.size(), 1U);
        EXPECT_NE(responder.texts.front().find("This tool can be called by internal make only"),
                  std::string::npos)
            << responder.texts.front();
        EXPECT_EQ(ErrorLines(), std::vector<std::string>{});
    }
    tool.executable.clear();
    tool.parameters.clear();
    EXPECT_FALSE(build.ExecuteTool(tool, "*"));
    EXPECT_EQ(ErrorLines(),
              (std::vector<std::string>{
                  "+External tool: Edit []",
                  "  +ERROR: Application not found or caused previous error(s): \"\""}));
    (void)m_services.CurrentProject()->Status().ErrorAdapter->DeleteMessages(mfTool, "");
    EXPECT_FALSE(build.RunToolOnFile(tool, m_folder.File("a.c"), "1"));
    EXPECT_EQ(ErrorLines(), (std::vector<std::string>{"+External tool: Edit []",
                                                      "  +ERROR: Application not found: \"\""}));
}

// Answers every question with Cancel, after running onAsk.
class TWatchingQuestions final : public IToolQuestions {
public:
    TWatchingQuestions() { SetToolQuestions(this); }
    ~TWatchingQuestions() override { SetToolQuestions(nullptr); }
    TWatchingQuestions(const TWatchingQuestions&) = delete;
    TWatchingQuestions& operator=(const TWatchingQuestions&) = delete;
    [[nodiscard]] std::optional<std::string>
    AskToolParameter(std::string_view caption, std::string_view, std::string_view) override {
        captions.emplace_back(caption);
        onAsk();
        return std::nullopt;
    }
    [[nodiscard]] std::optional<std::string> AskToolFile(std::string_view,
                                                         std::string_view) override {
        return std::nullopt;
    }
    std::function<void()> onAsk = [] {};
    std::vector<std::string> captions;
};

// A Tools-menu "#MAKE#" tool passes the make's checks before a field of it is expanded: before
// a generation none of its questions is asked, the make's box alone shows. Generated, its
// folder is asked before its command line, and the make runs there with the answers.
TEST_F(ShellMenu, AMakeToolAsksItsQuestionsOnlyAfterTheMakesChecks) {
    LoadSample();
    m_folder.Write("Make Dir/p.mak", "all:\n\t~not run\n");
    TToolEntry tool;
    tool.name = "Make it";
    tool.executable = "#MAKE#";
    tool.parameters = "p.mak $?PARAM(Target|all)";
    tool.workDir = "$?PARAM(Folder|" + m_folder.File("Make Dir") + ")";
    TWatchingQuestions questions;
    {
        test::TRecordingResponder responder(ModalOk);
        EXPECT_FALSE(build.ExecuteTool(tool, ""));
        EXPECT_EQ(responder.texts,
                  std::vector<std::string>{
                      "Internal make can be run only after successful project generation"});
        EXPECT_EQ(questions.captions, std::vector<std::string>{});
    }
    ASSERT_TRUE(build.GenerateCode()) << ::testing::PrintToString(ErrorLines());
    EXPECT_TRUE(build.ExecuteTool(tool, ""));
    EXPECT_EQ(questions.captions,
              (std::vector<std::string>{"Question: Folder", "Question: Target"}));
    EXPECT_EQ(ErrorLines(),
              (std::vector<std::string>{"+Make it - Internal make",
                                        "  +Internal make successfuly complete the \"all\" target. "
                                        "Total: 0 operations processed."}))
        << ::testing::PrintToString(ErrorLines());
}

// The file given to a tool run is the project's run state while that run's macros are
// expanded, and only then: no later run or check sees it. "*" names no file, also while the
// editor has one open.
TEST_F(ShellMenu, AToolsFileArgumentServesOnlyTheExpansionOfItsRun) {
    LoadSample();
    const TToolRunState& state = m_services.CurrentProject()->Status().ToolRun;
    TToolEntry tool;
    tool.name = "Touch";
    tool.executable = "/usr/bin/touch";
    tool.parameters = "$?PARAM(Where) \"$FILEDIR$FILENAME\"";
    tool.appWai = true;
    TWatchingQuestions questions;
    std::string argument;
    std::optional<std::string> fileName;
    questions.onAsk = [&] {
        argument = state.ToolFileArgument;
        fileName = build.ExpandToolMacros("[$FILENAME]");
    };
    const std::string file = m_folder.File("given.c");
    EXPECT_TRUE(build.ExecuteTool(tool, file));
    EXPECT_EQ(argument, file);
    EXPECT_EQ(fileName, "[given.c]");
    EXPECT_TRUE(FileExists(file));
    EXPECT_EQ(state.ToolFileArgument, "");
    {
        test::TRecordingResponder responder(ModalOk);
        EXPECT_EQ(build.ExpandToolMacros("$FILENAME"), std::nullopt);
    }

    editor.activeFile = m_folder.File("open.c");
    (void)build.ExecuteTool(tool, "*");
    EXPECT_EQ(argument, "*");
    EXPECT_EQ(fileName, "[]");
    EXPECT_EQ(state.ToolFileArgument, "");
    EXPECT_EQ(build.ExpandToolMacros("$FILENAME"), "open.c");
}

// A Tools-menu tool whose program is missing: the editor's file name and an answer holding
// ";", "`" or "$(" never reach a shell; the Errors window names the program.
TEST_F(ShellMenu, AMissingToolsArgumentsNeverReachAShell) {
    LoadSample();
    m_folder.Write("My Test Dir/Src/a;touch X;b.c", "");
    editor.activeFile = m_folder.File("My Test Dir/Src/a;touch X;b.c");
    TToolEntry tool;
    tool.name = "Lint";
    tool.executable = "no-such-lint-of-ours";
    tool.workDir = m_folder.File("My Test Dir/Src");
    tool.appWai = true;
    tool.appRed = true;
    for (const char* parameters :
         {"$FILENAME", "\"$(touch X2)\" `touch X3`", "$?PARAM(Flags|;touch X4)"}) {
        SCOPED_TRACE(parameters);
        tool.parameters = parameters;
        EXPECT_FALSE(build.ExecuteTool(tool, ""));
        EXPECT_EQ(ErrorLines(),
                  (std::vector<std::string>{"+External tool: Lint [no-such-lint-of-ours]",
                                            "  +ERROR: Application not found or caused "
                                            "previous error(s): \"no-such-lint-of-ours\""}));
    }
    for (const char* made : {"X", "X2", "X3", "X4"}) {
        EXPECT_FALSE(FileExists(m_folder.File("My Test Dir/Src/" + std::string(made)))) << made;
    }
}

// The editor's external tool has every field expanded as a Tools-menu run has, "$TOOLDIR"
// naming its program's folder.
TEST_F(ShellMenu, TheEditorsToolHasAllItsMacrosExpanded) {
    LoadSample();
    m_folder.Write("show.sh", "echo \"[$SHOWN][$1][$2]\"\n");
    TToolEntry tool;
    tool.name = "Editor";
    tool.executable = "/bin/sh";
    tool.parameters = "\"" + m_folder.File("show.sh") + "\" $TOOLDIR $GOTOLINE";
    tool.environment = "SHOWN=$DIRPRJ";
    tool.appWai = true;
    tool.appRed = true;
    tool.msgHin = "$ERRMSG";
    EXPECT_TRUE(build.RunToolOnFile(tool, m_folder.File("a.c"), "12"));
    const std::vector<std::string> lines = ErrorLines();
    EXPECT_EQ(lines.at(1),
              "  +Hint: [" + m_services.CurrentProject()->Status().ProjectDir + "][/bin][12]")
        << ::testing::PrintToString(lines);
}

// A Tools-menu tool without a folder of its own runs in the installation's folder, also when
// the last generation left a folder of compiled files.
TEST_F(ShellMenu, AToolWithoutAFolderRunsInTheInstallation) {
    LoadSample();
    m_folder.Write("Work/Compiled/placeholder", "");
    m_services.CurrentProject()->Status().GenerationInfo.LastGenCompiledDir =
        m_folder.File("Work/Compiled") + "/";
    m_folder.Write("pwd.sh", "pwd -P > \"$1\"\n");
    const std::string where = m_folder.File("where");
    TToolEntry tool;
    tool.name = "pwd";
    tool.executable = "/bin/sh";
    tool.parameters = "\"" + m_folder.File("pwd.sh") + "\" \"" + where + "\"";
    tool.appWai = true;
    ASSERT_TRUE(build.ExecuteTool(tool, ""));
    EXPECT_EQ(ReadFileBytes(where), std::filesystem::canonical(InstallRoot()).string() + "\n");
}

} // namespace
} // namespace ds
