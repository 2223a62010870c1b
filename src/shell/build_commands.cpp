/*
 * Decides when the commands Make, Build, Clean, Compile and the tool menu may run, and carries
 * them out through IBuildServices, which supplies the project state and does the actual work. Make
 * and Build share one path: end debugging, save the editor files, generate code if needed, run the
 * internal make, then let AfterMake record the result and perhaps start the debugger. A refusal or
 * failure before the make ends the command. Scope objects hold the busy level and the active-file
 * text, so early returns restore them too.
 */
#include "shell/build_commands.h"

#include "shell/internal_make.h"

#include "foundation/ascii.h"
#include "foundation/i_message_responder.h"
#include "foundation/message_box.h"

#include <algorithm>

namespace ds {

IBuildServices::~IBuildServices() = default;

// A menu caption without its accelerator marks ("&&" stands for one "&").
std::string WithoutAccelerators(std::string_view caption) {
    // "&Make && Run" becomes "Make & Run"; a single mark at the very end is dropped.
    std::string text;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                text += '&';
                ++i;
            }
            continue;
        }
        text += caption[i];
    }
    return text;
}

namespace {

// Leaves the busy levels of a command when it ends, also by an exception: the automatic test
// keeps its own level, any other caller is left with none.
class TBusyScope final {
public:
    TBusyScope(IBuildServices& services, std::string_view caption, bool all)
        : m_services(services), m_all(all) {
        m_services.BeginBusy(caption);
    }
    ~TBusyScope() { m_services.EndBusy(m_all); }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    IBuildServices& m_services;
    bool m_all;
};

// Clears the status record's active-file text again, also after an exception.
class TActiveFileScope final {
public:
    TActiveFileScope(IBuildServices& services, std::string_view file) : m_services(services) {
        m_services.SetActiveFileText(file);
    }
    ~TActiveFileScope() { m_services.SetActiveFileText({}); }
    TActiveFileScope(const TActiveFileScope&) = delete;
    TActiveFileScope& operator=(const TActiveFileScope&) = delete;

private:
    IBuildServices& m_services;
};

bool Asked(std::string_view question) {
    return ShowMessageBox(YN_CNFRM, question) == ModalYes;
}

// The name is compared without regard to case, and a missing list or an empty name finds nothing.
// The entry is returned as a copy, so it remains valid when the list passed in was a temporary.
std::optional<TToolEntry> FindTool(const std::optional<std::vector<TToolEntry>>& tools,
                                   std::string_view name) {
    if (!tools || name.empty()) {
        return std::nullopt;
    }
    const auto it = std::find_if(tools->begin(), tools->end(),
                                 [&](const TToolEntry& tool) { return SameText(tool.name, name); });
    if (it == tools->end()) {
        return std::nullopt;
    }
    return *it;
}

// These captions are also the names under which MakeSteps looks up the external tool, so changing
// a text changes which tool is run.
constexpr std::string_view MakeCaption = "Make";
constexpr std::string_view TestAllCaption = "Test All Projects";

} // namespace

// With clean set, an existing makefile is required. Otherwise a project without one also
// qualifies, provided that generation is due, the project is not frozen and the options allow
// generating unasked, since that run can still produce the makefile.
bool TBuildCommands::CanMake(bool clean) const {
    if (m_services.Terminating() || !m_services.HasProject() || !m_services.HasCpuBean()) {
        return false;
    }
    if (!m_services.MakefileName().empty()) {
        return true;
    }
    if (clean || m_services.Frozen()) {
        return false;
    }
    return (m_services.GenerationFailed() || m_services.CodeOutOfDate()) &&
           m_services.Options().codesignBeforeMakeBuildIfNeeded;
}

bool TBuildCommands::CanCompile() const {
    if (!m_services.HasCpuBean()) {
        return false;
    }
    const std::optional<TToolEntry> tool =
        FindTool(m_services.Tools(), m_services.CompilerToolName());
    if (!tool) {
        return false;
    }
    if (tool->usesActiveFile && m_services.ActiveEditorFile().empty()) {
        return false;
    }
    // A state is tested at every opening of the menu: a wrong macro shows no box, a question is
    // not asked, and an executable the user names at the run is left to the run to check.
    const TToolTextTest test = m_services.TestToolMacros(tool->executable);
    if (test.asks) {
        return true;
    }
    const std::optional<std::string>& executable = test.text;
    if (!executable || executable->empty()) {
        return false;
    }
    // A relative executable is looked up in the installation root; the current directory of
    // the process is never changed for it.
    if (executable->front() == '/') {
        return m_services.FileExists(*executable);
    }
    // The separator is added only when it is missing: root "/opt/app" and "bin/cc" give
    // "/opt/app/bin/cc".
    std::string root = m_services.InstallRoot();
    if (!root.empty() && root.back() != '/') {
        root += '/';
    }
    return m_services.FileExists(root + *executable);
}

std::vector<TToolMenuItem> TBuildCommands::ToolMenuItems() const {
    std::vector<TToolMenuItem> items;
    const std::optional<std::vector<TToolEntry>> tools = m_services.Tools();
    if (!tools) {
        return items;
    }
    for (const TToolEntry& tool : *tools) {
        if (tool.visible) {
            items.push_back({tool.menuName, tool.hotKey});
        }
    }
    return items;
}

// Returns false when the tool is unknown or the files were not saved, before the busy state is
// entered. At the end the scopes unwind in reverse: the active-file text is cleared first, then
// the busy level is left.
bool TBuildCommands::RunTool(std::string_view toolName, std::string_view caption) {
    const std::optional<TToolEntry> tool = FindTool(m_services.Tools(), toolName);
    if (!tool) {
        return false;
    }
    if (!m_services.SaveModifiedEditorFiles("running the tool",
                                            m_services.Options().autosaveBeforeTool)) {
        return false;
    }
    const TBusyScope busy(m_services, caption, true);
    const TActiveFileScope activeFile(m_services, m_services.ActiveEditorFile());
    const bool editor = SameText(tool->name, ExternalTextEditorTool);
    return m_services.ExecuteTool(*tool, editor ? "*" : "");
}

bool TBuildCommands::HasTool(std::string_view toolName) const {
    return FindTool(m_services.Tools(), toolName).has_value();
}

// A line of 0 or less passes an empty text instead of a number. Unlike RunTool, this neither saves
// the editor files nor marks the program busy.
bool TBuildCommands::RunExternalTextEditor(std::string_view file, int line) {
    const std::optional<TToolEntry> tool = FindTool(m_services.Tools(), ExternalTextEditorTool);
    if (!tool) {
        return false;
    }
    return m_services.RunToolOnFile(*tool, file, line > 0 ? std::to_string(line) : std::string());
}

void TBuildCommands::Compile() {
    if (CanCompile()) {
        (void)RunTool(m_services.CompilerToolName(), "Compile");
    }
}

void TBuildCommands::RunToolItem(std::string_view caption) {
    const std::string name = WithoutAccelerators(caption);
    (void)RunTool(name, name);
}

// False means the command must stop, either because the user declined or because DoneDebug failed.
// The question appears for a running target, or for a halted one with no build pending; DoneDebug
// is called even when nothing was asked.
bool TBuildCommands::EndDebugging(std::string_view question) {
    if (m_services.TargetRunning() || (m_services.TargetHalted() && !m_services.BuildPending())) {
        if (!Asked(question)) {
            return false;
        }
    }
    return m_services.DoneDebug();
}

void TBuildCommands::AfterMake(bool built, bool letMessagesThrough) {
    m_services.SetBuildState(built);
    // A failed make leaves the pending mark set, so that the build still counts as due.
    if (built) {
        m_services.SetBuildPending(false);
    }
    m_services.ReloadEditorFiles();
    // Debugging starts by itself only if the make succeeded and the code is current. A user who
    // declined to generate can get a successful make of old code, which must not be started as if
    // it were up to date.
    if (m_services.Options().autoStartDebugAfterMakeBuild && built && !m_services.CodeOutOfDate() &&
        !m_services.GenerationFailed()) {
        if (letMessagesThrough) {
            m_services.LetPendingMessagesThrough();
        }
        (void)m_services.StartDebug();
    }
    m_services.UpdateMemoryMap();
}

void TBuildCommands::Make(TMakeSender sender) {
    if (!CanMake(false)) {
        return;
    }
    const bool test = sender == TMakeSender::AutoTest;
    // The automatic test holds a busy level of its own while it calls Make, so only other senders
    // are turned away. For the same reason the scope below gives up all levels except for the
    // test.
    if (m_services.BusyLevel() > 0 && !test) {
        return;
    }
    const TBusyScope busy(m_services, "Working", !test);
    MakeSteps(sender);
}

void TBuildCommands::MakeSteps(TMakeSender sender) {
    if (!EndDebugging("Do you really want to end debugging and re-make the project?")) {
        return;
    }
    const TBuildOptions options = m_services.Options();
    if (!m_services.SaveModifiedEditorFiles("make", options.autosaveBeforeTool)) {
        return;
    }
    // This must come before the test below, which relies on the mark to notice that generated
    // files were changed.
    if (m_services.GeneratedFilesChanged()) {
        m_services.SetCodeOutOfDate();
    }
    if ((m_services.CodeOutOfDate() || m_services.GenerationFailed()) && !m_services.Frozen()) {
        // With the option set nothing is asked. Answering no does not cancel the command: the make
        // goes on with the code as it is. A generation that was begun and failed does end it.
        if (options.codesignBeforeMakeBuildIfNeeded ||
            Asked("Do you want to generate code before running make?")) {
            if (!m_services.PrepareGeneration() || !m_services.GenerateCode()) {
                return;
            }
        }
    }
    // Asked again because Make may have started without a makefile, and the generation above may
    // have supplied one since.
    if (CanMake(true)) {
        const std::string commandLine =
            MakeCommandLine(m_services.MakefileName(), m_services.Autodependency(), "all");
        AfterMake(m_services.RunInternalMake(commandLine), true);
        return;
    }
    // Without a makefile the external tool named by the caption is the fallback. The tool button
    // never uses it, and other senders need a compiler tool that can run.
    if (sender == TMakeSender::ToolButton || !CanCompile()) {
        return;
    }
    const std::string_view caption = sender == TMakeSender::AutoTest ? TestAllCaption : MakeCaption;
    (void)RunTool(caption, caption);
}

void TBuildCommands::Build() {
    if (!CanMake(false) || m_services.BusyLevel() > 0) {
        return;
    }
    std::string remembered;
    {
        const TBusyScope busy(m_services, "Working", true);
        // Read before the steps begin, since they may bring other windows to the front. The block
        // ends the busy state before the window is restored.
        remembered = m_services.ActiveToolWindow();
        BuildSteps();
    }
    // The inspector and the target CPU window come back to the front when Build left them.
    if (remembered == InspectorWindowName || remembered == TargetCpuWindowName) {
        m_services.BringWindowToFront(remembered);
    }
}

void TBuildCommands::BuildSteps() {
    if (!EndDebugging("Do you really want to end debugging and re-build the project?")) {
        return;
    }
    const TBuildOptions options = m_services.Options();
    if (!m_services.SaveModifiedEditorFiles("build", options.autosaveBeforeTool)) {
        return;
    }
    if (m_services.GeneratedFilesChanged()) {
        m_services.SetCodeOutOfDate();
    }
    // With buildAlwaysCausesCodesign even current code is generated again, without a question. A
    // frozen project is never generated here, whatever the options say.
    const bool wanted = options.buildAlwaysCausesCodesign || m_services.CodeOutOfDate() ||
                        m_services.GenerationFailed();
    if (wanted && !m_services.Frozen()) {
        if (options.buildAlwaysCausesCodesign || options.codesignBeforeMakeBuildIfNeeded ||
            Asked("Do you want to generate code before running build?")) {
            if (!m_services.PrepareGeneration() || !m_services.GenerateCode()) {
                return;
            }
        }
    }
    const std::string commandLine =
        MakeCommandLine(m_services.MakefileName(), m_services.Autodependency(), "build");
    // Unlike Make, pending messages are not let through before the debugger starts.
    AfterMake(m_services.RunInternalMake(commandLine), false);
}

// CanMake(true) ensures there is a makefile name to put between the quotes, as in "demo.mak"
// clean. No code is generated and no editor file is saved first.
void TBuildCommands::Clean() {
    if (!CanMake(true)) {
        return;
    }
    if (!EndDebugging("Do you really want to end debugging and clear the project?")) {
        return;
    }
    m_services.RunInternalMake("\"" + m_services.MakefileName() + "\" clean");
}

} // namespace ds
