#pragma once
// The Tools menu's commands without windows: whether Make, Build, Clean and Compile may run, the
// commands themselves, the configured external tools and the Tools menu's tool items. The model,
// the debugger, the editor and the tools are reached through IBuildServices; the main window owns
// one TBuildCommands.

#include "items/window_names.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// How a tool's exit code other than 0 is taken; stored as "ignore", "errmsg", "all_output".
enum class TNonZeroExit { Ignore = 0, ErrMsg = 1, AllOutput = 2 };

// One configured external tool: its whole description as its ".tol" file holds it, and what the
// Tools menu and the commands derive from it.
struct TToolEntry {
    std::string name; // "ExeDsc": unique without case, also the name of its ".tol" file
    std::string menuName;
    std::string hotKey; // the menu text of hotKeyCode
    bool visible = true;
    // Some field of the tool names the editor's active file.
    bool usesActiveFile = false;
    // The executable, its parameters and working folder before the tool macros are expanded.
    std::string executable;
    std::string parameters{};
    std::string workDir{};
    // The place in the Tools menu.
    std::int64_t order = 0;
    std::string inp{};
    std::string out{};
    std::string environment{}; // one "NAME=value" added to the program's environment
    bool appRed = false;       // standard handles go to files and the output is parsed
    bool appWai = false;       // the program waits for the tool
    int appTyp = 0;
    std::string inpPth{};
    std::string outPth{};
    std::string errPth{}; // a leading "-" names a file the tool writes itself
    std::string msgHin{};
    std::string msgWar{};
    std::string msgErr{};
    std::string msgFat{};
    TNonZeroExit nonZeroExitCode = TNonZeroExit::ErrMsg;
    int hotKeyCode = 0; // in the encoding of the shortcut editor; stored unchanged
    std::vector<std::string> comment{};
};

// An item of the Tools menu after its separator.
struct TToolMenuItem {
    std::string caption;
    std::string shortcut;

    friend bool operator==(const TToolMenuItem&, const TToolMenuItem&) = default;
};

// A tool text expanded for a test of a command's state.
struct TToolTextTest {
    std::optional<std::string> text; // nothing when a macro is wrong or a question went unasked
    bool asks = false;               // a macro asks the user: only the run learns the text
};

// The per-user and desktop options the commands read.
struct TBuildOptions {
    bool codesignBeforeMakeBuildIfNeeded = true;
    bool buildAlwaysCausesCodesign = false;
    bool autoStartDebugAfterMakeBuild = true;
    bool autosaveBeforeTool = false;
};

// Who started a Make: the Tools menu item, the tool bar's button or the automatic test of
// projects (which passes its own menu item, "Test All Projects").
enum class TMakeSender { MenuItem, ToolButton, AutoTest };

class IBuildServices {
public:
    virtual ~IBuildServices();
    // --- main window ----------------------------------------------------------------------------
    [[nodiscard]] virtual bool Terminating() const = 0;
    [[nodiscard]] virtual int BusyLevel() const = 0;
    virtual void BeginBusy(std::string_view caption) = 0;
    virtual void EndBusy(bool all) = 0;
    virtual void LetPendingMessagesThrough() = 0;
    // The registered name of the active tool window, and bringing one to the front again.
    [[nodiscard]] virtual std::string ActiveToolWindow() const = 0;
    virtual void BringWindowToFront(std::string_view name) = 0;
    virtual void UpdateMemoryMap() = 0;
    [[nodiscard]] virtual TBuildOptions Options() const = 0;
    // --- the current project (false: no status record, project or CPU bean) --------------------
    [[nodiscard]] virtual bool HasProject() const = 0;
    [[nodiscard]] virtual bool HasCpuBean() const = 0;
    [[nodiscard]] virtual std::string MakefileName() const = 0;
    [[nodiscard]] virtual std::string CompilerToolName() const = 0;
    [[nodiscard]] virtual bool Autodependency() const = 0;
    [[nodiscard]] virtual bool Frozen() const = 0;
    [[nodiscard]] virtual bool GenerationFailed() const = 0;
    [[nodiscard]] virtual bool CodeOutOfDate() const = 0;
    virtual void SetCodeOutOfDate() = 0;
    [[nodiscard]] virtual bool GeneratedFilesChanged() = 0;
    [[nodiscard]] virtual bool BuildPending() const = 0;
    virtual void SetBuildPending(bool pending) = 0;
    virtual void SetBuildState(bool built) = 0;
    [[nodiscard]] virtual bool PrepareGeneration() = 0;
    [[nodiscard]] virtual bool GenerateCode() = 0;
    // --- debugger --------------------------------------------------------------------------------
    [[nodiscard]] virtual bool TargetRunning() const = 0;
    [[nodiscard]] virtual bool TargetHalted() const = 0;
    // False when debugging did not end (or start) cleanly.
    [[nodiscard]] virtual bool DoneDebug() = 0;
    [[nodiscard]] virtual bool StartDebug() = 0;
    // --- editor ----------------------------------------------------------------------------------
    // False when the user cancelled.
    [[nodiscard]] virtual bool SaveModifiedEditorFiles(std::string_view reason,
                                                       bool withoutAsking) = 0;
    // Reloads the files changed on disk without asking.
    virtual void ReloadEditorFiles() = 0;
    [[nodiscard]] virtual std::string ActiveEditorFile() const = 0;
    virtual void SetActiveFileText(std::string_view file) = 0;
    // --- tools -----------------------------------------------------------------------------------
    // Nothing when no tool list was read.
    [[nodiscard]] virtual std::optional<std::vector<TToolEntry>> Tools() const = 0;
    // The text with the tool macros expanded for a test of a command's state: nothing is shown
    // and nothing asked.
    [[nodiscard]] virtual TToolTextTest TestToolMacros(std::string_view text) = 0;
    [[nodiscard]] virtual bool FileExists(std::string_view path) const = 0;
    [[nodiscard]] virtual std::string InstallRoot() const = 0;
    virtual bool ExecuteTool(const TToolEntry& tool, std::string_view fileArgument) = 0;
    // Runs the tool through the tool runner with file for "$FILENAME" and its kin and gotoLine
    // for "$GOTOLINE"; nothing is appended to its parameters. True when a tool that does not
    // wait started, or a waiting one ended without an error.
    virtual bool RunToolOnFile(const TToolEntry& tool, std::string_view file,
                               std::string_view gotoLine) = 0;
    // The build's make on the command line; true when it succeeded.
    virtual bool RunInternalMake(std::string_view commandLine) = 0;
};

// A menu caption without its accelerator marks ("&&" stands for one "&").
[[nodiscard]] std::string WithoutAccelerators(std::string_view caption);

// The tool run for the active editor file.
inline constexpr std::string_view ExternalTextEditorTool = "External Text Editor";

class TBuildCommands final {
public:
    explicit TBuildCommands(IBuildServices& services) : m_services(services) {}

    [[nodiscard]] bool CanMake(bool clean) const;
    [[nodiscard]] bool CanCompile() const;
    // Runs a configured tool inside a busy level; false when there is none of that name, the
    // user cancelled the save question or the tool failed.
    bool RunTool(std::string_view toolName, std::string_view caption);
    // The items after the Tools menu's separator: the visible tools in list order.
    [[nodiscard]] std::vector<TToolMenuItem> ToolMenuItems() const;
    // A tool of that name is configured (letter case ignored).
    [[nodiscard]] bool HasTool(std::string_view toolName) const;
    // Opens file in the "External Text Editor" tool, at line when above 0; false when there is
    // no such tool or its run failed.
    bool RunExternalTextEditor(std::string_view file, int line);

    void Make(TMakeSender sender);
    void Build();
    void Clean();
    // The Compile item.
    void Compile();
    // A tool item of the Tools menu, by its caption.
    void RunToolItem(std::string_view caption);

private:
    // Asks before ending a debug run; false when the command is to end.
    [[nodiscard]] bool EndDebugging(std::string_view question);
    void MakeSteps(TMakeSender sender);
    void BuildSteps();
    // The build state, the pending build, the reload and the debug start after a make.
    void AfterMake(bool built, bool letMessagesThrough);

    IBuildServices& m_services;
};

} // namespace ds
