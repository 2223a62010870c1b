/*
 * Connects the build commands and the menu to the current project, the debugger, the source editor
 * and the tool windows, and runs external tools and the internal make. Both service classes look
 * the project up again for each request, so most requests also have an answer for no open project.
 * A tool run copies the tool's entry, expands the copy's macros from a fresh set of values and
 * hands it to a TToolRunner. A make makes its checks first, then expands its arguments and runs
 * its actions through one such runner. Tool runs and makes share the ToolRun state of the status,
 * where a run's file argument, line and make flag are set and cleared again.
 */
#include "shell/shell_menu_services.h"

#include "shell/external_tools.h"
#include "shell/help_pages.h"
#include "shell/i_help_commands.h"
#include "shell/internal_make.h"
#include "shell/main_panel_presenter.h"
#include "shell/palette_click.h"
#include "shell/project_file_commands.h"
#include "shell/running_tool.h"
#include "shell/shell_services.h"
#include "shell/tool_macros.h"
#include "shell/tool_runner.h"

#include "codegen/generated_file_ops.h"
#include "codegen/generation_undo.h"
#include "cpu/cpu_bean.h"
#include "cpu/pdf_documentation.h"
#include "environment/env_config.h"
#include "environment/generation_info.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "items/i_shell.h"
#include "items/i_source_editor.h"
#include "items/insp_list.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/bean.h"
#include "project/comp.h"
#include "project/i_debugger.h"
#include "project/i_project_windows.h"
#include "project/program_options.h"
#include "project/project_std.h"
#include "shell/desktop_file.h"
#include "template/compiler_desc.h"
#include "template/compiler_notation.h"
#include "template/macro_processor.h"

#include <algorithm>
#include <utility>

namespace ds {

namespace {
// The editor's reload of the files changed on disk, without asking.
constexpr int ForcedReload = 1;
// Every Errors window entry but the tools': Check! counts what the re-check finds afresh.
constexpr TMessageFlags CheckDeleteMask = mfError | mfGeneration;
// The CPU bean's inspector tab of the target compiler's settings.
constexpr std::string_view BuildOptionsTab = "&Build options";
// Where a tool description that cannot be read is reported.
constexpr std::string_view ExternalToolsGroup = "External tools";
} // namespace

// Asked of the shell at each call and not kept, so a project opened or closed between two calls is
// noticed. It can be null, which is why the methods below test it before use.
TProjectStd* TShellBuildServices::Project() const {
    return m_shell.CurrentProject();
}

// Either sign is enough: the program-wide flag or the panel's own closing.
bool TShellBuildServices::Terminating() const {
    return Environment().AppTerminating || m_panel.Terminating();
}

int TShellBuildServices::BusyLevel() const {
    return m_panel.BusyLevel();
}

void TShellBuildServices::BeginBusy(std::string_view caption) {
    m_panel.BeginBusy(caption);
}

void TShellBuildServices::EndBusy(bool all) {
    m_panel.EndBusy(all);
}

std::string TShellBuildServices::ActiveToolWindow() const {
    return Shell().ActiveWindowName();
}

void TShellBuildServices::BringWindowToFront(std::string_view name) {
    Shell().BringWindowToFront(name);
}

bool TShellBuildServices::HasProject() const {
    return Project() != nullptr;
}

bool TShellBuildServices::HasCpuBean() const {
    const TProjectStd* project = Project();
    return project != nullptr && project->TargetCpuBean() != nullptr;
}

// Resolves the stored name to a path. An empty stored name stays empty instead of being resolved,
// so a caller can tell that there is no makefile. MacroValues() hands out the same name
// unresolved.
std::string TShellBuildServices::MakefileName() const {
    const TProjectStd* project = Project();
    if (project == nullptr) {
        return {};
    }
    const std::string stored = GetMakefileName(project->Status());
    return stored.empty() ? std::string() : ResolveStoredPath(stored);
}

bool TShellBuildServices::Autodependency() const {
    return ProgramOptions().Autodependency;
}

bool TShellBuildServices::Frozen() const {
    const TProjectStd* project = Project();
    return project != nullptr && project->Status().Frozen;
}

// False also stands for no project, so it does not prove that a generation succeeded. The same
// holds for CodeOutOfDate() and BuildPending(); HasProject() tells the cases apart.
bool TShellBuildServices::GenerationFailed() const {
    const TProjectStd* project = Project();
    return project != nullptr && project->LastGenerationFailed();
}

bool TShellBuildServices::CodeOutOfDate() const {
    const TProjectStd* project = Project();
    return project != nullptr && project->GetNeedsGeneration();
}

void TShellBuildServices::SetCodeOutOfDate() {
    m_shell.SetCodeOutOfDate();
}

bool TShellBuildServices::BuildPending() const {
    const TProjectStd* project = Project();
    return project != nullptr && project->BuildPending();
}

// Without a project the value is dropped, and BuildPending() goes on answering false.
void TShellBuildServices::SetBuildPending(bool pending) {
    if (TProjectStd* project = Project()) {
        project->SetBuildPending(pending);
    }
}

void TShellBuildServices::SetBuildState(bool built) {
    if (TProjectStd* project = Project()) {
        project->SetBuildState(built);
    }
}

// A missing project gives the same false as a preparation that failed.
bool TShellBuildServices::PrepareGeneration() {
    TProjectStd* project = Project();
    return project != nullptr && project->prepareGeneration();
}

bool TShellBuildServices::GenerateCode() {
    TProjectStd* project = Project();
    return project != nullptr && project->generateCode();
}

bool TShellBuildServices::TargetRunning() const {
    return Debugger().IsTargetRunning();
}

bool TShellBuildServices::TargetHalted() const {
    return Debugger().IsTargetHalted();
}

TBuildOptions TShellBuildServices::Options() const {
    const TProgramOptions& options = m_shell.Options();
    // The fields are filled by position, so this order must follow the declaration of
    // TBuildOptions. Swapping two of them would still compile, as they are plain switches.
    return {options.CodesignBeforeMakeBuildIfNeeded, options.BuildAlwaysCausesCodesign,
            options.AutoStartDebugAfterMakeBuild, options.AutosaveBeforeTool};
}

bool TShellBuildServices::GeneratedFilesChanged() {
    return m_shell.GeneratedFilesChanged();
}

// Reduces the debugger's result code to done or not done: a result other than Done gives false.
// TShellMenuServices passes the code on unchanged for callers that need to tell the results apart.
bool TShellBuildServices::DoneDebug() {
    return Debugger().DoneDebug() == DebugResult::Done;
}

bool TShellBuildServices::StartDebug() {
    return Debugger().StartDebug() == DebugResult::Done;
}

bool TShellBuildServices::SaveModifiedEditorFiles(std::string_view reason, bool withoutAsking) {
    // The editor's second argument has the opposite sense of withoutAsking, hence the negation:
    // withoutAsking true passes false. Of the editor's results, 2 alone gives false here.
    return SourceEditor().SaveModifiedEditorFiles(reason, !withoutAsking) != 2;
}

void TShellBuildServices::ReloadEditorFiles() {
    SourceEditor().CheckEditorFilesOnDisk(ForcedReload);
}

std::string TShellBuildServices::ActiveEditorFile() const {
    return SourceEditor().GetActiveEditorFile();
}

bool TShellBuildServices::FileExists(std::string_view path) const {
    // The qualifier is needed: an unqualified call would find this member first and call itself
    // without end. InstallRoot() below needs it for the same reason.
    return ds::FileExists(path);
}

std::string TShellBuildServices::InstallRoot() const {
    return ds::InstallRoot();
}

std::string TShellBuildServices::CompilerToolName() const {
    const TProjectStd* project = Project();
    if (project == nullptr || project->Status().Compiler == nullptr) {
        return {};
    }
    // The compiler's tool is named like the compiler description's "Description".
    return project->Status().Compiler->Description;
}

// Prefers the status of the open project and falls back to the current status, so tools can also
// run without a project. The fallback may be null, and callers test for it.
TKS_Sts* TShellBuildServices::RunStatus() const {
    if (TProjectStd* project = Project()) {
        return &project->Status();
    }
    return CurrentStatus();
}

IErrorReport* TShellBuildServices::Report() const {
    TKS_Sts* status = RunStatus();
    return status != nullptr ? &status->ErrorReport() : nullptr;
}

// Stores the file in the run state. The value lasts until a tool run reaches its start:
// RunToolSteps() then replaces it by the editor's active file and empties it after the run.
void TShellBuildServices::SetActiveFileText(std::string_view file) {
    if (TKS_Sts* status = RunStatus()) {
        status->ToolRun.ToolDefaultFile = std::string(file);
    }
}

// Replaces the whole tool list, also when some descriptions had problems; the readable tools stay
// usable. The problems go to the error report one by one, and are dropped when there is no status
// to report to. References into the former list are invalid afterwards.
void TShellBuildServices::LoadTools() {
    TToolList list = LoadToolDescriptions();
    m_tools = std::move(list.tools);
    if (IErrorReport* report = Report()) {
        for (const std::string& problem : list.problems) {
            report->AddGroupMessage(mfError | mfTool, ExternalToolsGroup, problem);
        }
    }
}

namespace {

// The folder of a program as written, without the last separator.
std::string FolderOfProgram(std::string_view program) {
    // Whichever kind of slash comes last ends the folder: "C:/Tools\cc.exe" gives "C:/Tools". A
    // bare "cc.exe" has no slash and gives an empty folder.
    const std::size_t slash = program.find_last_of("/\\");
    return slash == std::string_view::npos ? std::string() : std::string(program.substr(0, slash));
}

} // namespace

// Takes a snapshot of what the tool macros can stand for. It is built anew for each expansion,
// because the run state, the editor's file and the project can change between two texts. Without a
// project the project and generation values keep their defaults, while the roots, the run state,
// the editor's file and the command interpreter are still filled in.
TToolMacroValues TShellBuildServices::MacroValues() const {
    TToolMacroValues values;
    // The two roots get their closing slash here, so a text can continue directly after them. The
    // project's folders below are passed on as they are stored.
    values.userRoot = DataFiles().UserRoot() + "/";
    values.installRoot = ds::InstallRoot() + "/";
    // Comes from RunStatus() and not from the project, so these values are there without a project
    // too. The file argument and the line are filled while a TRunArgumentScope is alive and empty
    // otherwise.
    if (const TKS_Sts* status = RunStatus()) {
        values.toolFileArgument = status->ToolRun.ToolFileArgument;
        values.gotoLine = status->ToolRun.GotoLine;
        values.internalMakeRunning = status->ToolRun.InternalMakeRunning;
        values.toolDir = status->ToolRun.ToolDir;
    }
    values.editorFile = SourceEditor().GetActiveEditorFile();
    values.comSpec = GetEnv("ComSpec").value_or("");
    const TProjectStd* project = Project();
    if (project == nullptr) {
        return values;
    }
    const TKS_Sts& sts = project->Status();
    values.projectDir = sts.ProjectDir;
    values.driversDirAbs = sts.DriversDirAbs;
    values.eventsDirAbs = sts.EventsDirAbs;
    values.binaryDirAbs = sts.BinaryDirAbs;
    values.codeDir = sts.CodeDir;
    values.driversDir = sts.DriversDir;
    values.binaryDir = sts.BinaryDir;
    values.projectName = sts.ProjectName;
    const TGenerationInfo& last = sts.GenerationInfo;
    // The recorded project folder may no longer exist, for instance after the project was moved;
    // the present project folder then takes its place. The path is resolved for the test alone,
    // and the value handed out stays as recorded.
    values.genProjectDir = DirectoryExists(ResolveStoredPath(last.LastGenProjectDir))
                               ? last.LastGenProjectDir
                               : sts.ProjectDir;
    values.genDriversDirAbs = last.LastGenDriversDir;
    values.genEventsDirAbs = last.LastGenEventsDir;
    values.genBinaryDirAbs = last.LastGenCompiledDir;
    // The folder texts as the last generation recorded them, which later option changes leave
    // alone; a generation writes them and a load reads them back.
    if (const TGenerationContents* recorded = sts.GenerationContents.get()) {
        values.genCodeDir = recorded->Dest[static_cast<std::size_t>(TGenDir::Events)];
        values.genDriversDir = recorded->Dest[static_cast<std::size_t>(TGenDir::Drivers)];
        values.genBinaryDir = recorded->Dest[static_cast<std::size_t>(TGenDir::Binary)];
    }
    values.genProjectName = last.LastGenProjectName;
    // The name as stored; MakefileName() is the one that resolves it to a path.
    values.makefile = GetMakefileName(sts);
    values.hasCpu = project->TargetCpuBean() != nullptr;
    // Compares the bean objects themselves, so code generated for an earlier CPU does not count
    // once another is the target. The hasCpu test is needed: with no target and no generation both
    // pointers are null and would compare equal.
    values.generatedForCpu = values.hasCpu && project->GeneratedCpu() == project->TargetCpuBean();
    // The drivers of the beans the last generation made; the event and shared modules it
    // recorded, which later changes of the beans do not touch.
    for (const TComp* bean : project->ProjectBeans()) {
        // Both conditions matter: a bean disabled since the generation is left out although its
        // driver was made, and an enabled one not yet generated has no driver to name.
        if (bean->GetEnabled() && bean->Generated()) {
            values.driverModules.push_back(bean->GetDeviceName());
        }
    }
    if (const TGenerationContents* recorded = sts.GenerationContents.get()) {
        values.sharedModules = recorded->GenSharedModules;
        // The recorded list is optional, and a missing one counts as empty. value_or gives a copy,
        // which the loop keeps alive until it ends.
        for (const TGenEventModule& events :
             recorded->GenEventModules.value_or(std::vector<TGenEventModule>{})) {
            values.eventModules.push_back(events.Name);
        }
    }
    return values;
}

// Expands one text and may ask the user for missing parts. No value comes back either when the
// expansion itself gives none or when it throws a runtime_error, which is shown here first;
// callers end their run in both cases. The ds:: qualifier reaches the free function, which this
// member's name would otherwise hide.
std::optional<std::string> TShellBuildServices::ExpandToolMacros(std::string_view text) {
    try {
        return ds::ExpandToolMacros(text, MacroValues(), ToolQuestions());
    } catch (const std::runtime_error& error) {
        ShowCaughtError(error);
        return std::nullopt;
    }
}

// The silent counterpart of ExpandToolMacros(): it uses a question object that does not involve
// the user and shows no message on an error. A caller cannot tell from the missing value why the
// expansion gave none.
std::optional<std::string> TShellBuildServices::ExpandToolProgram(std::string_view text) const {
    TNullToolQuestions noQuestions;
    try {
        return ds::ExpandToolMacros(text, MacroValues(), noQuestions);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

namespace {
// Asks nothing: it only notes that a macro would have asked.
class TUnaskedToolQuestions final : public IToolQuestions {
public:
    // Records the request and gives no answer, so the expansion goes on as if nothing had been
    // entered. The flag stays set for the life of the object; a new test therefore needs a new
    // object.
    [[nodiscard]] std::optional<std::string> AskToolParameter(std::string_view, std::string_view,
                                                              std::string_view) override {
        asked = true;
        return std::nullopt;
    }
    [[nodiscard]] std::optional<std::string> AskToolFile(std::string_view,
                                                         std::string_view) override {
        asked = true;
        return std::nullopt;
    }
    bool asked = false;
};
} // namespace

void TShellBuildServices::LetPendingMessagesThrough() {
    m_panel.LetPendingMessagesThrough();
}

// Tries a text without disturbing the user and reports two things: the expansion, if there is one,
// and whether a macro wanted to ask. No value together with asked true means that the text needs
// the user's input. After a runtime_error the default result is returned, whatever was noted in
// questions before.
TToolTextTest TShellBuildServices::TestToolMacros(std::string_view text) {
    TUnaskedToolQuestions questions;
    try {
        std::optional<std::string> expanded = ds::ExpandToolMacros(text, MacroValues(), questions);
        return {std::move(expanded), questions.asked};
    } catch (const std::runtime_error&) {
        return {};
    }
}

namespace {

// A run's file argument and line serve the expansion of its macros only: cleared when the
// expansion ends, however it ends, so no later run or check sees them.
class TRunArgumentScope final {
public:
    // Puts the file and the line where MacroValues() reads them. The destructor empties the two
    // fields instead of restoring earlier values, so two scopes on the same state must not
    // overlap: the inner one would wipe the outer one's argument.
    TRunArgumentScope(TToolRunState& state, std::string_view file, std::string_view line)
        : m_state(state) {
        m_state.ToolFileArgument = std::string(file);
        m_state.GotoLine = std::string(line);
    }
    ~TRunArgumentScope() {
        m_state.ToolFileArgument.clear();
        m_state.GotoLine.clear();
    }
    // A copy would clear the shared fields when it is destroyed, while the original scope still
    // needs them.
    TRunArgumentScope(const TRunArgumentScope&) = delete;
    TRunArgumentScope& operator=(const TRunArgumentScope&) = delete;

private:
    // A reference, not a copy: the state has to outlive the scope.
    TToolRunState& m_state;
};

// A tool that reads the last generation's results needs that generation made for the target
// CPU without errors: false, after the box, when the project lacks it.
bool GeneratedAsNeeded(TProjectStd* project, const TToolEntry& copy) {
    // With a valid generation for the present target there is nothing to look for, and the texts
    // are not examined. The target is tested for null first, because two null pointers would pass
    // the comparison after it.
    if (project != nullptr && project->TargetCpuBean() != nullptr &&
        project->GeneratedCpu() == project->TargetCpuBean() && !project->LastGenerationFailed()) {
        return true;
    }
    // Holds the same fields as the list in ExpandToolFields(); a field added there belongs here
    // too, or its macros would be expanded without this check. The texts must still be unexpanded,
    // since the macros in them are what is looked for. A tool without such macros passes even with
    // no project open.
    for (const std::string* field :
         {&copy.inp, &copy.out, &copy.environment, &copy.executable, &copy.workDir,
          &copy.parameters, &copy.inpPth, &copy.outPth, &copy.errPth, &copy.msgHin, &copy.msgWar,
          &copy.msgErr, &copy.msgFat}) {
        if (ToolTextNeedsGeneration(*field)) {
            ShowMessageBox(ERROR, "This tool can be run only after successful project generation");
            return false;
        }
    }
    return true;
}

} // namespace

// Expands the fields in place and stops at the first failure. If the third field fails, the first
// two are already expanded and the rest are not, so the entry passed in must be a copy that can be
// thrown away, not the one in the tool list.
bool TShellBuildServices::ExpandToolFields(TToolEntry& copy) {
    for (std::string* field :
         {&copy.inp, &copy.out, &copy.environment, &copy.executable, &copy.workDir,
          &copy.parameters, &copy.inpPth, &copy.outPth, &copy.errPth, &copy.msgHin, &copy.msgWar,
          &copy.msgErr, &copy.msgFat}) {
        const std::optional<std::string> expanded = ExpandToolMacros(*field);
        if (!expanded) {
            return false;
        }
        *field = *expanded;
    }
    return true;
}

// Chooses between two ways by the program text as written, before macros are expanded: the name of
// the internal make goes to RunMake(), everything else is started as an external program through
// the command interpreter and not quietly.
bool TShellBuildServices::ExecuteTool(const TToolEntry& tool, std::string_view fileArgument) {
    if (tool.executable != InternalMakeTool) {
        return RunToolSteps(tool, fileArgument, {}, false, true);
    }
    // The make refuses before anything is expanded, so a refused make asks none of the tool's
    // questions; its folder comes before its command line.
    return RunMake(tool.name, [&](TToolRunState& state) -> std::optional<TMakeArguments> {
        // Covers both expansions and ends with the lambda, so the file argument is gone again when
        // the make starts its first action. The lambda holds references to this method's
        // parameters; that works because RunMake() calls it before returning and does not keep it.
        const TRunArgumentScope argument(state, fileArgument, {});
        std::optional<std::string> workDir = ExpandToolMacros(tool.workDir);
        // No value makes RunMake() return false before its window is opened, and the command
        // line's questions are then not asked.
        if (!workDir) {
            return std::nullopt;
        }
        std::optional<std::string> commandLine = ExpandToolMacros(tool.parameters);
        if (!commandLine) {
            return std::nullopt;
        }
        return TMakeArguments{std::move(*workDir), std::move(*commandLine)};
    });
}

// Runs a tool for one file and line, quietly and without the command interpreter; ExecuteTool()
// uses the opposite for both. The internal make is not recognised here.
bool TShellBuildServices::RunToolOnFile(const TToolEntry& tool, std::string_view file,
                                        std::string_view gotoLine) {
    return RunToolSteps(tool, file, gotoLine, true, false);
}

// Carries out one external run: refuse, prepare a copy, check, expand, then start. False means a
// refusal or a failure reported by the runner; the refusals after the first one leave a message or
// come from an expansion that gave no value. The checks stand before the expansion so that a tool
// that cannot run does not ask the user anything.
bool TShellBuildServices::RunToolSteps(const TToolEntry& tool, std::string_view fileArgument,
                                       std::string_view gotoLine, bool quiet, bool viaInterpreter) {
    IErrorReport* report = Report();
    TKS_Sts* status = RunStatus();
    // One tool at a time: while the running tool's window is open, a further request is dropped
    // without a message.
    if (report == nullptr || status == nullptr || RunningToolWindow().IsOpen()) {
        return false;
    }
    TToolRunState& state = status->ToolRun;
    if (!state.InternalMakeRunning) {
        // Set before the macros are expanded, because MacroValues() hands this folder to them. It
        // is therefore taken from the program text as written, with its macros still in it.
        state.ToolDir = FolderOfProgram(tool.executable);
    }
    // The run works on a copy; only a waiting tool's output can be redirected.
    TToolEntry copy = tool;
    copy.appRed = tool.appRed && tool.appWai;
    // A waiting tool replaces the tool messages of the runs before, also when a check below
    // refuses it: what is left listed is then about this run alone.
    if (copy.appWai && !state.InternalMakeRunning) {
        (void)report->DeleteMessages(mfTool, "");
    }
    if (!GeneratedAsNeeded(Project(), copy)) {
        return false;
    }
    // A tool that reads the editor's file needs a file open there.
    if (ToolUsesEditorFile(copy) && fileArgument.empty() &&
        SourceEditor().GetActiveEditorFile().empty()) {
        ShowMessageBox(ERROR, "This tool can be run only if you have selected any file in "
                              "internal file editor/viewer");
        return false;
    }
    {
        // The file reaches the tool through its macros alone ("*": no file). The fields are
        // expanded in the order the macros may ask their questions; the first that cannot be
        // ends the run (its message was shown).
        const TRunArgumentScope argument(state, fileArgument, gotoLine);
        // The block around this call ends the argument scope before the tool is started, so the
        // file argument and the line are already cleared while the tool runs.
        if (!ExpandToolFields(copy)) {
            return false;
        }
    }
    // The tool's own folder when it expands; an empty one is left to the runner, which takes
    // the makefile's folder during a make and the installation's folder otherwise.
    const std::string workDir = copy.workDir;
    // Tested after the expansion, since a macro may be what brings in the network path. An
    // expanded folder such as "\\server\tools" is refused with an entry in the error report under
    // the tool's name.
    if (workDir.starts_with("\\\\")) {
        report->AddGroupMessage(mfError | mfTool, tool.name,
                                "Network (UNC) directory is not supported in the working "
                                "directory of the tool");
        return false;
    }
    // Holds the editor's active file for the length of the run and replaces what
    // SetActiveFileText() stored. It is set after the last check, so a refused run leaves the
    // earlier value alone.
    state.ToolDefaultFile = SourceEditor().GetActiveEditorFile();
    TToolRunner runner(ConfiguredToolContext(), *report, state);
    const bool done = runner.RunTool(copy, workDir, quiet, viaInterpreter);
    state.ToolDefaultFile.clear();
    // Done after the run, when the messages it added are in the report.
    report->UpdateCounters(false);
    return done;
}

// Starts a make without a tool entry: the tool name is empty, and so is the folder, for which
// RunMake() takes the folder of the compiled files. The lambda keeps a view of the command line,
// which is still valid because it is called before this method returns.
bool TShellBuildServices::RunInternalMake(std::string_view commandLine) {
    return RunMake("", [commandLine](TToolRunState&) {
        return std::optional<TMakeArguments>(TMakeArguments{{}, std::string(commandLine)});
    });
}

// The common way of both kinds of make. It needs a project, unlike an external tool, and works on
// that project's own status. The arguments come from a callback so that the expansion, which may
// ask the user, happens after the refusals.
bool TShellBuildServices::RunMake(std::string_view toolName, const TMakeArgumentSource& arguments) {
    TProjectStd* project = Project();
    if (project == nullptr) {
        return false;
    }
    TKS_Sts& status = project->Status();
    TToolRunState& state = status.ToolRun;
    // Stands before the window test on purpose: a running make keeps that window open, so in the
    // other order a make called from within a make would be dropped silently. Here it is reported,
    // and ToolFailed is set in the state that both makes share.
    if (state.InternalMakeRunning) {
        status.ErrorReport().AddGroupMessage(
            mfError | mfTool, InternalMakeGroup,
            "Internal make is already running. It cannot be called recursivly");
        state.ToolFailed = true;
        return false;
    }
    // A tool is running (its window is open): nothing happens.
    if (RunningToolWindow().IsOpen()) {
        return false;
    }
    // The same condition as in GeneratedAsNeeded(), but a make needs the generation whatever its
    // texts contain. The null test comes first because a missing target and a missing generation
    // would otherwise compare as equal.
    if (project->TargetCpuBean() == nullptr ||
        project->GeneratedCpu() != project->TargetCpuBean() || project->LastGenerationFailed()) {
        ShowMessageBox(ERROR, "Internal make can be run only after successful project generation");
        return false;
    }
    const std::optional<TMakeArguments> given = arguments(state);
    if (!given) {
        return false;
    }
    const std::string compiledDir = ResolveStoredPath(status.GenerationInfo.LastGenCompiledDir);
    // A folder given by the tool is used as it was expanded; an empty one is replaced by the
    // resolved folder of the last generation's compiled files.
    const std::string workDir = given->workDir.empty() ? compiledDir : given->workDir;
    TToolRunContext context = ConfiguredToolContext();
    context.compiledDir = compiledDir;
    // A make action finds a tool written with macros by the program it expands to now.
    context.macroValues = [this] { return MacroValues(); };
    // Declared before the scope object further down, and must stay so: locals are destroyed in
    // reverse order, and the scope's destructor still closes the window through this runner.
    TToolRunner runner(std::move(context), status.ErrorReport(), state);
    TInternalMakeSetup setup;
    // The setup points to locals of this method and to the project's state, so it must not be kept
    // beyond the make. The include cache is a member instead and stays from one make to the next.
    setup.runner = &runner;
    setup.includeCache = &m_includeCache;
    setup.state = &state;
    // Without a compiler or its include text the setup gets no include rule.
    if (status.Compiler != nullptr && !status.Compiler->Include.empty()) {
        setup.includes =
            TMakeIncludeRule{status.Compiler->Include, status.Compiler->Ext(TModuleKind::Header)};
    }
    // Every action runs in one "Running tool" window; the run's fields are cleared however the
    // make ends.
    struct TMakeRunScope {
        TToolRunState& state;
        TToolRunner& runner;
        TMakeRunScope(TToolRunState& s, TToolRunner& r, const std::string& dir)
            : state(s), runner(r) {
            // The flag is raised before the window opens and, in the destructor, lowered after it
            // closes, so it is set for the whole time the window is there.
            state.InternalMakeRunning = true;
            state.MakeActionCount = 0;
            state.MakeWorkDir = dir;
            runner.OpenWindow("Internal make");
        }
        // Runs on a normal return and when an exception passes through. MakeActionCount is not
        // reset here but at the start of the next make, so it can still be read after this one.
        ~TMakeRunScope() {
            runner.CloseWindow();
            state.InternalMakeRunning = false;
            state.MakeWorkDir.clear();
        }
        TMakeRunScope(const TMakeRunScope&) = delete;
        TMakeRunScope& operator=(const TMakeRunScope&) = delete;
    } running(state, runner, workDir);
    // The result is worked out before the scope object closes the window and clears the flag. The
    // ds:: qualifier selects the free function instead of the member of the same name.
    return ds::RunInternalMake(toolName, given->commandLine, workDir, status.ErrorReport(), setup);
}

TProjectStd* TShellMenuServices::Project() const {
    return m_shell.CurrentProject();
}

// Collects in one pass what the menu needs to know about the present state. The facts are a copy
// and go stale as soon as something changes, so they have to be taken again. Without a project,
// those that depend on it keep the defaults of TMenuFacts.
TMenuFacts TShellMenuServices::Facts() const {
    TMenuFacts facts;
    facts.userLayoutExists = FileExists(ResolveUnderRoot(UserDataRoot(), UserLayoutFile));
    facts.webUpdateKnown = !Environment().UpdatePageUrl.empty();
    const IDebugger& debugger = Debugger();
    facts.debugState = debugger.GetDebugState();
    facts.debuggerSelected = debugger.IsDebuggerSelected();
    facts.editorActive = SourceEditor().DebuggablePositionActive();
    facts.memoryMapWindowExists = CpuViews().MemoryMapExists();
    const TProjectStd* project = Project();
    if (project == nullptr) {
        return facts;
    }
    facts.frozen = project->Status().Frozen;
    facts.codeOutOfDate = project->GetNeedsGeneration();
    facts.built = project->BuildState();
    facts.hasCpuBean = project->TargetCpuBean() != nullptr;
    facts.hasCpuComponent = facts.hasCpuBean;
    if (const TComp* cpu = project->TargetCpuBean()) {
        // The type name is both folder and start of the file name: a CPU of type "ABC" is looked
        // up as "CPUs\ABC\ABC_BlockDiagram.xml".
        facts.cpuHasBlockDiagram = DataFiles().DataFileExistsInRoots(
            "CPUs\\" + cpu->GetTypeName() + "\\" + cpu->GetTypeName() + "_BlockDiagram.xml");
    }
    std::string anyPeripheral;
    facts.hasPdfDocumentation = HasPdfDocumentation(project->TargetCpuBean(), anyPeripheral);
    // True after a generation for whatever CPU, which need not be the present target; the next
    // fact looks at the target's own file.
    facts.codeGenerated = project->GeneratedCpu() != nullptr;
    facts.generatedCpuFileExists = project->TargetCpuBean() != nullptr &&
                                   project->GeneratedFileExists(*project->TargetCpuBean());
    // Undo needs an unfrozen project with generated code, and then one of two things: a failed
    // last generation, which is enough by itself, or a recorded base to return to. The base is
    // looked up after a successful generation and not otherwise.
    facts.canUndoGeneration =
        !facts.frozen && facts.codeGenerated &&
        (project->LastGenerationFailed() || GenerationInfoUndoBase(project->Status()));
    // The cast gives null for a missing CPU bean as well as for one that is not a TCpu, so one
    // test covers both and the fact keeps its default.
    if (const auto* cpu = dynamic_cast<const TCpu*>(project->TargetCpuBean())) {
        const TInspList* build = cpu->CompilerProperties();
        facts.cpuHasBuildOptions = build != nullptr && build->GetCount() > 0;
    }
    // The macro processor may not exist, hence the null test before it is asked.
    facts.projectLoadingOrExpanding =
        project->Loading() || (project->Status().MacroProcessor != nullptr &&
                               project->Status().MacroProcessor->Running());
    const std::string signals = GenerationDocumentPath(*project, "_SIGNALS");
    facts.signalListExists = !signals.empty() && FileExists(signals);
    return facts;
}

// Builds the path from the folder and project name recorded by the last generation, not the
// present ones, so the document is still found after the project is renamed. Example: with the
// name "Motor", the suffix "_SIGNALS" and a text extension "txt" the file is "Motor_SIGNALS.txt".
// Empty when the folder or the name was not recorded; callers test for that before using the path.
std::string GenerationDocumentPath(const TProjectStd& project, std::string_view suffix) {
    const TKS_Sts& sts = project.Status();
    const TGenerationInfo& gen = sts.GenerationInfo;
    if (gen.LastGenDocDir.empty() || gen.LastGenProjectName.empty()) {
        return {};
    }
    const std::string name = gen.LastGenProjectName + std::string(suffix) + "." +
                             GetCompilerFileExt(sts, static_cast<int>(TModuleKind::TextDoc));
    return ResolveUnderRoot(gen.LastGenDocDir, name);
}

// Hands the debugger's result code to the menu unchanged, as do the three methods after it; the
// build services turn the same codes into true or false.
int TShellMenuServices::StartDebug() {
    return Debugger().StartDebug();
}

int TShellMenuServices::DoneDebug() {
    return Debugger().DoneDebug();
}

int TShellMenuServices::DownloadAndVerify() {
    return Debugger().DownloadAndVerify();
}

int TShellMenuServices::DebugReset() {
    return Debugger().DebugReset();
}

// Carries out the debugger commands that open no window of their own here; an item not listed is
// ignored.
void TShellMenuServices::DebugCommand(TMenuItem item) {
    IDebugger& debugger = Debugger();
    switch (item) {
    case TMenuItem::Run:
        debugger.DebugRun();
        return;
    case TMenuItem::Stop:
        debugger.DebugStop();
        return;
    case TMenuItem::StepInto:
    case TMenuItem::StepIntoAsm:
        // The two items share one call, and the argument tells them apart: StepInto passes true,
        // StepIntoAsm false. The step over pair below works the same way.
        debugger.DebugStepInto(item == TMenuItem::StepInto);
        return;
    case TMenuItem::StepOver:
    case TMenuItem::StepOverAsm:
        debugger.DebugStepOver(item == TMenuItem::StepOver);
        return;
    case TMenuItem::VerifyCode:
        debugger.VerifyCodeWithReport();
        return;
    // The editor's commands act only while it is the active tool window.
    case TMenuItem::GoToCursor:
        if (SourceEditor().DebuggablePositionActive()) {
            SourceEditor().RunToCursor();
        }
        return;
    case TMenuItem::ToggleBreak:
        if (SourceEditor().DebuggablePositionActive()) {
            SourceEditor().ToggleBreakpoint();
        }
        return;
    default:
        return;
    }
}

// The result says whether the item belongs here, not whether its window really opened. Show()
// relies on this to stop looking, so a new case has to return true.
bool TShellMenuServices::ShowDebugItem(TMenuItem item) {
    IDebugger& debugger = Debugger();
    switch (item) {
    case TMenuItem::AddWatch:
        debugger.ShowWatchWindow();
        debugger.AddWatchDialog();
        return true;
    case TMenuItem::EvaluateModify:
        debugger.EvaluateModify({});
        return true;
    case TMenuItem::ViewDisassembler:
        (void)SourceEditor().ShowModuleDisassembly({}, -1);
        return true;
    case TMenuItem::ViewBreakpoints:
        debugger.ShowBreaksWindow();
        return true;
    case TMenuItem::ViewWatches:
        debugger.ShowWatchWindow();
        return true;
    case TMenuItem::ViewBrowser:
        debugger.ShowBrowseWindow();
        return true;
    case TMenuItem::ViewMemoryDump:
        debugger.ShowDumpWindow();
        return true;
    case TMenuItem::ViewRegisters:
        debugger.ShowRegistersWindow();
        return true;
    case TMenuItem::ViewIntVectors:
        debugger.ShowIntVectWindow();
        return true;
    default:
        return false;
    }
}

// As with ShowDebugItem(), true means that the item was a help item and is dealt with.
bool TShellMenuServices::ShowHelpItem(TMenuItem item) {
    IHelpCommands& help = HelpCommands();
    // A configured page is only shown when its data file exists; else the built-in topic.
    const auto pageOrTopic = [&help](const std::string& page, std::string_view topic) {
        // The ending ".html" is added for the test of the file alone; the help itself is given the
        // page name without it.
        if (!page.empty() && DataFiles().DataFileExistsInRoots(page + ".html")) {
            help.ShowHelpPage(page, {});
        } else {
            help.ShowHelpTopic(topic);
        }
    };
    switch (item) {
    case TMenuItem::HelpIndex:
        help.ShowHelpTopic("index");
        return true;
    case TMenuItem::HelpConcepts:
        help.ShowHelpTopic("concepts");
        return true;
    case TMenuItem::HelpBenefits:
        pageOrTopic(Environment().BenefitsHelpPage, "Benefits");
        return true;
    case TMenuItem::HelpUserInterface:
        help.ShowHelpTopic("UserInterface");
        return true;
    case TMenuItem::HelpTutorial: {
        const TProjectStd* project = Project();
        const TComp* cpu = project != nullptr ? project->TargetCpuBean() : nullptr;
        // Without a project or a CPU bean the tutorial is asked for with an empty name.
        ShowTutorialHelp(help, cpu != nullptr ? cpu->GetName() : std::string());
        return true;
    }
    case TMenuItem::HelpQuickStart:
        help.ShowHelpTopic("Quickstart");
        return true;
    case TMenuItem::HelpBeans:
        help.ShowHelpPage("DOCs\\BEANindex", {});
        return true;
    case TMenuItem::HomePage:
        help.OpenHomePage();
        return true;
    case TMenuItem::OnlineSupport:
        help.OpenSupportPage();
        return true;
    case TMenuItem::WebUpdate:
        help.CheckWebForUpdates();
        return true;
    case TMenuItem::UpdateFromPackage:
        help.UpdateFromPackage();
        return true;
    default:
        return false;
    }
}

void TShellMenuServices::OpenManualSearch(const TManualSearch& search) {
    HelpCommands().SearchManual(search);
}

// Tries the windows handled here first, then the help and debugger items, and passes what remains
// to onShow. The extended flag reaches onShow alone and has no effect on the items dealt with
// before.
void TShellMenuServices::Show(TMenuItem item, bool extended) {
    if (item == TMenuItem::ErrorWindow) {
        m_shell.ShowErrorWindow();
        return;
    }
    if (item == TMenuItem::BeanSelector) {
        BeanSelector().ShowWindow();
        return;
    }
    if (ShowHelpItem(item) || ShowDebugItem(item)) {
        return;
    }
    // Stops when there is no project tree. A focus on something other than a bean does not stop
    // it; the inspector is then shown with the content it has.
    if (item == TMenuItem::Inspector && !InspectFocusedBean()) {
        return;
    }
    if (item == TMenuItem::BuildOptions) {
        TProjectStd* project = Project();
        TComp* cpu = project != nullptr ? project->TargetCpuBean() : nullptr;
        if (cpu == nullptr) {
            return;
        }
        IInspectorWindow& inspector = InspectorWindow();
        // The tab is selected last, because it is one of the CPU bean's tabs and that bean has to
        // be the inspected one first. The item is then changed to Inspector, so the code below
        // brings up the inspector's window.
        inspector.SetInspectMode(TInspectMode::Bean);
        inspector.InspectComponent(*cpu);
        inspector.SelectTab(BuildOptionsTab);
        item = TMenuItem::Inspector;
    }
    // The callback may be unset, and the request then ends here.
    if (onShow) {
        onShow(item, extended);
    }
}

// Points the inspector at the bean focused in the project tree. False means that there is no
// project or no tree; true does not promise that a bean was found, as Show() needs just the
// former.
bool TShellMenuServices::InspectFocusedBean() {
    TProjectStd* project = Project();
    IProjectTree* tree = project != nullptr ? ProjectTreeOf(&project->Status()) : nullptr;
    if (tree == nullptr) {
        return false;
    }
    // Gives null both when nothing is focused and when the focused node is not a bean.
    auto* bean = dynamic_cast<TBean*>(tree->FocusedNode());
    // Placeholders are passed over. The CPU bean is accepted whatever kind its node has, while
    // other beans must be nodes of the kind Bean. In the cases passed over the inspector keeps its
    // content.
    if (bean == nullptr || bean->IsPlaceholder() ||
        (!bean->IsCpuBean() && bean->NodeKind() != TNodeKind::Bean)) {
        return true;
    }
    IInspectorWindow& inspector = InspectorWindow();
    inspector.SetInspectMode(TInspectMode::Bean);
    inspector.InspectComponent(*bean);
    return true;
}

void TShellMenuServices::RefreshEditCommands() {
    Shell().RefreshEditCommands();
}

void TShellMenuServices::UndoGeneration() {
    if (TProjectStd* project = Project()) {
        project->undoGeneration();
    }
}

// Sets the flag and nothing more: UpdateFreezeState() brings the windows in line, and
// MarkModified() is a separate call.
void TShellMenuServices::SetFrozen(bool frozen) {
    if (TProjectStd* project = Project()) {
        project->Status().Frozen = frozen;
    }
}

// The windows that show the frozen state: the panel's status line and grey rows, the bean
// selector (which adds nothing while frozen) and the inspector's tabs.
void TShellMenuServices::UpdateFreezeState() {
    // The project's notice depends on a project; the bean selector and the inspector are refreshed
    // in either case.
    if (TProjectStd* project = Project()) {
        project->NotifyStateChange();
    }
    BeanSelector().UpdateFreezeState();
    BeanSelector().RequestRefresh();
    InspectorWindow().UpdateTabs();
}

void TShellMenuServices::MarkModified() {
    if (TProjectStd* project = Project()) {
        project->SetModifiedFlag(true);
    }
}

// For a check this belongs before RecheckAll() and CountMessages(): entries left from an earlier
// check would otherwise be counted again.
void TShellMenuServices::DeleteNonToolMessages() {
    if (TProjectStd* project = Project()) {
        (void)project->Status().ErrorReport().DeleteMessages(CheckDeleteMask, "");
    }
}

TErrorCounts TShellMenuServices::CountMessages() const {
    const TProjectStd* project = Project();
    if (project == nullptr) {
        return {};
    }
    const IErrorReport& report = project->Status().ErrorReport();
    // Given by position as errors, warnings and hints, in the order TErrorCounts has to declare
    // them.
    return {report.ErrorCount(), report.WarningCount(), report.HintCount()};
}

void TShellMenuServices::RecheckAll() {
    if (TProjectStd* project = Project()) {
        (void)project->RecheckAll();
    }
}

void TShellMenuServices::SyncEventModules() {
    if (TProjectStd* project = Project()) {
        project->SyncEventModules();
    }
}

void TShellMenuServices::ProcessPendingRequests() {
    if (TProjectStd* project = Project()) {
        project->ProcessPendingRequests();
    }
}

int TShellMenuServices::BeanCount() const {
    const TProjectStd* project = Project();
    return project == nullptr ? 0 : project->GetBeanCount();
}

void TShellMenuServices::EmptyProject() {
    TProjectStd* project = Project();
    if (project == nullptr) {
        return;
    }
    // Emptying takes the components, not the project: it keeps its file, so that a save writes
    // the emptied project there. Without it the nameless project would be saved as ".ks" in the
    // program's working folder.
    const std::string file = project->GetFileName();
    // Closing can be refused, and the project then stays as it was. The name was copied beforehand
    // because the closed project no longer has it.
    if (project->Close(false)) {
        project->SetFileName(file);
        // An untitled project has no name of its own to protect, so nothing is reserved for it.
        if (!IsUntitledName(file)) {
            // No bean or module may take the project's name.
            (void)project->Status().SymbolNames.Add(project->GetName());
        }
    }
}

// Calls onShow directly and not through Show(), which would first look for a focused bean and
// could end without opening the inspector. The panel comes last, after the CPU view and the
// inspector.
void TShellMenuServices::ShowWindowsAfterClear() {
    CpuViews().ShowTargetCpu();
    if (onShow) {
        onShow(TMenuItem::Inspector, false);
        onShow(TMenuItem::ProjectPanel, false);
    }
}

void TShellMenuServices::ProjectChanged(std::string_view undoText) {
    if (TProjectStd* project = Project()) {
        project->ProjectChanged(undoText);
    }
}

TMenuOptions TShellMenuServices::Options() const {
    const TProgramOptions& options = m_shell.Options();
    const TProjectStd* project = Project();
    // Filled by position, like the build options. The last value belongs to the project and is
    // false without one.
    return {options.AutosaveBeforeTool, options.SelectTemplate,
            project != nullptr && project->AutoConnectBean()};
}

void TShellMenuServices::ListTemplates(std::string_view bean, std::vector<TBeanTemplate>& others,
                                       std::vector<TBeanTemplate>& matching) {
    ListPaletteTemplates(bean, others, matching);
}

bool TShellMenuServices::AddBean(std::string_view name, bool autoConnect) {
    // Cleared first, so that after a failed attempt ChooseMissingSharedBeans() does not work on
    // the bean of an earlier call.
    m_added = nullptr;
    TProjectStd* project = Project();
    if (project == nullptr) {
        return false;
    }
    m_added = AddPaletteBean(*project, name, autoConnect);
    // The target CPU is read after the adding, so a bean that has just become the target gives
    // false although it was added. m_added still holds it, and the shared beans can be chosen for
    // it too.
    return m_added != nullptr && m_added != project->TargetCpuBean();
}

void TShellMenuServices::ChooseMissingSharedBeans() {
    // Takes the bean and clears the member in one step, so a second call does nothing. The pointer
    // does not own the bean, so this call has to come while the bean added last still exists.
    TComp* bean = std::exchange(m_added, nullptr);
    if (bean != nullptr) {
        ChooseMissingSharedBeansOf(*bean);
    }
}

std::vector<std::string> TShellMenuServices::PdfManuals(std::string_view peripheral) {
    const TProjectStd* project = Project();
    // A local copy, so whatever the lookup does with the name does not touch the caller's text.
    std::string name(peripheral);
    return project != nullptr ? GetPdfDocumentation(project->TargetCpuBean(), name)
                              : std::vector<std::string>{};
}

std::vector<TPdfPeripheral> TShellMenuServices::PdfPeripheralCandidates() {
    const TProjectStd* project = Project();
    // A CPU bean that is not a TCpu is treated like a missing one and gives an empty list.
    const auto* cpu =
        project != nullptr ? dynamic_cast<const TCpu*>(project->TargetCpuBean()) : nullptr;
    return cpu != nullptr ? GetPdfPeripherals(*cpu) : std::vector<TPdfPeripheral>{};
}

// Gives the type name of the CPU bean, which is also the name of its data folder, not the bean's
// own name that the tutorial is given.
std::string TShellMenuServices::CpuName() const {
    const TProjectStd* project = Project();
    const TComp* cpu = project != nullptr ? project->TargetCpuBean() : nullptr;
    return cpu != nullptr ? cpu->GetTypeName() : std::string();
}

bool TShellMenuServices::DataFileExists(std::string_view relative) {
    return DataFiles().DataFileExistsInRoots(relative);
}

std::optional<std::vector<std::string>>
TShellMenuServices::ReadInstallFile(std::string_view relative) {
    return DataFiles().LoadDataFile(relative);
}

} // namespace ds
