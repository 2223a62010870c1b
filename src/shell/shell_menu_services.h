#pragma once
// The menu and build commands' services on the program's model: the current project of the
// shell services, the busy state of the main window, the editor and the debugger registered at
// start-up, the help commands, the bean selector and the palette's templates. Windows and
// services of later parts (the CPU views, the tools dialog) are not reached yet: their items do
// nothing. The Options window is the program host's (onRunOptions).

#include "project/i_cpu_views.h"
#include "shell/build_commands.h"
#include "shell/internal_make.h"
#include "shell/main_menu_presenter.h"
#include "shell/tool_macros.h"

#include <functional>
#include <optional>
#include <string>

namespace ds {

class IErrorReport;
class TComp;
class TMainPanelPresenter;
class TShellServices;
class TProjectStd;
struct TKS_Sts;
struct TToolRunState;

// The document D + N + suffix + "." + E of the last generation (D its documentation folder, N
// its project name, E the compiler's documentation extension); empty when the project records
// no generation.
[[nodiscard]] std::string GenerationDocumentPath(const TProjectStd& project,
                                                 std::string_view suffix);

class TShellBuildServices final : public IBuildServices {
public:
    TShellBuildServices(TShellServices& shell, TMainPanelPresenter& panel)
        : m_shell(shell), m_panel(panel) {}

    [[nodiscard]] bool Terminating() const override;
    [[nodiscard]] int BusyLevel() const override;
    void BeginBusy(std::string_view caption) override;
    void EndBusy(bool all) override;
    // The windows show the make's end before the debugger starts.
    void LetPendingMessagesThrough() override;
    [[nodiscard]] std::string ActiveToolWindow() const override;
    void BringWindowToFront(std::string_view name) override;
    // Make and Build change the used memory.
    void UpdateMemoryMap() override { CpuViews().UpdateMemoryMap(); }
    // The program's options (the services' record).
    [[nodiscard]] TBuildOptions Options() const override;
    [[nodiscard]] bool HasProject() const override;
    [[nodiscard]] bool HasCpuBean() const override;
    [[nodiscard]] std::string MakefileName() const override;
    [[nodiscard]] std::string CompilerToolName() const override;
    [[nodiscard]] bool Autodependency() const override;
    [[nodiscard]] bool Frozen() const override;
    [[nodiscard]] bool GenerationFailed() const override;
    [[nodiscard]] bool CodeOutOfDate() const override;
    void SetCodeOutOfDate() override;
    // A source file the last generation used has another age on disk than recorded.
    [[nodiscard]] bool GeneratedFilesChanged() override;
    [[nodiscard]] bool BuildPending() const override;
    void SetBuildPending(bool pending) override;
    void SetBuildState(bool built) override;
    [[nodiscard]] bool PrepareGeneration() override;
    [[nodiscard]] bool GenerateCode() override;
    [[nodiscard]] bool TargetRunning() const override;
    [[nodiscard]] bool TargetHalted() const override;
    [[nodiscard]] bool DoneDebug() override;
    [[nodiscard]] bool StartDebug() override;
    [[nodiscard]] bool SaveModifiedEditorFiles(std::string_view reason,
                                               bool withoutAsking) override;
    void ReloadEditorFiles() override;
    [[nodiscard]] std::string ActiveEditorFile() const override;
    // The file of messages that name none: the run state's default file.
    void SetActiveFileText(std::string_view file) override;
    [[nodiscard]] std::optional<std::vector<TToolEntry>> Tools() const override { return m_tools; }
    // A wrong macro is shown in an error box.
    // The text with the tool macros expanded, the questions asked; nothing, the error shown,
    // when a macro is wrong.
    [[nodiscard]] std::optional<std::string> ExpandToolMacros(std::string_view text);
    [[nodiscard]] TToolTextTest TestToolMacros(std::string_view text) override;
    [[nodiscard]] bool FileExists(std::string_view path) const override;
    [[nodiscard]] std::string InstallRoot() const override;
    // Runs the program with its parameters as an argument vector (no shell); "*" as file
    // argument stands for the editor's active file. Its output goes to the Errors window.
    bool ExecuteTool(const TToolEntry& tool, std::string_view fileArgument) override;
    // A tool that waits reports into the current record's Errors window entries.
    bool RunToolOnFile(const TToolEntry& tool, std::string_view file,
                       std::string_view gotoLine) override;
    bool RunInternalMake(std::string_view commandLine) override;

    // (Re)reads the tool descriptions; what could not be read becomes an error entry.
    void LoadTools();
    // A tool's program name with its macros expanded for the current project, asking nothing and
    // showing nothing: nullopt when a macro cannot be expanded so, or asks the user.
    [[nodiscard]] std::optional<std::string> ExpandToolProgram(std::string_view text) const;

private:
    [[nodiscard]] TProjectStd* Project() const;
    [[nodiscard]] IErrorReport* Report() const;
    // The record whose tool-run state a run uses: the current project's, else the current one.
    [[nodiscard]] TKS_Sts* RunStatus() const;
    [[nodiscard]] TToolMacroValues MacroValues() const;
    // Expands every text of a run's copy of a tool in the order its macros may ask their
    // questions; false at the first that cannot be (its message was shown).
    [[nodiscard]] bool ExpandToolFields(TToolEntry& copy);
    // The runner's steps for a tool outside the internal make, the same for every caller:
    // copy, removal of earlier tool entries (a waiting tool), the generation and editor-file
    // checks, the expansion with the file argument and line, the network-folder check, the run.
    // quiet: no success entry; viaInterpreter: a bare program name that is not found is tried
    // through the command interpreter.
    bool RunToolSteps(const TToolEntry& tool, std::string_view fileArgument,
                      std::string_view gotoLine, bool quiet, bool viaInterpreter);
    // The internal make's folder (empty: the last generation's folder of compiled files) and
    // command line.
    struct TMakeArguments {
        std::string workDir;
        std::string commandLine;
    };
    // Gives the arguments once the make's checks passed, expanding them with the run state;
    // nullopt when an expansion failed (its message was shown).
    using TMakeArgumentSource = std::function<std::optional<TMakeArguments>(TToolRunState&)>;
    // The internal make of the current project.
    bool RunMake(std::string_view toolName, const TMakeArgumentSource& arguments);

    TShellServices& m_shell;
    TMainPanelPresenter& m_panel;
    std::optional<std::vector<TToolEntry>> m_tools;
    TIncludeCache m_includeCache;
};

class TShellMenuServices final : public IMainMenuServices {
public:
    TShellMenuServices(TShellServices& shell, TShellBuildServices& build)
        : m_shell(shell), m_build(build) {}

    [[nodiscard]] TMenuFacts Facts() const override;
    [[nodiscard]] TMenuOptions Options() const override;
    [[nodiscard]] int BusyLevel() const override { return m_build.BusyLevel(); }
    void Show(TMenuItem item, bool extended) override;
    [[nodiscard]] bool SaveModifiedEditorFiles(std::string_view reason,
                                               bool withoutAsking) override {
        return m_build.SaveModifiedEditorFiles(reason, withoutAsking);
    }
    [[nodiscard]] bool PrepareGeneration() override { return m_build.PrepareGeneration(); }
    void GenerateCode() override { (void)m_build.GenerateCode(); }
    void ReloadEditorFiles() override { m_build.ReloadEditorFiles(); }
    void RefreshEditCommands() override;
    void UndoGeneration() override;
    void SetFrozen(bool frozen) override;
    void UpdateFreezeState() override;
    void MarkModified() override;
    void DeleteNonToolMessages() override;
    [[nodiscard]] TErrorCounts CountMessages() const override;
    void RecheckAll() override;
    void ProcessPendingRequests() override;
    [[nodiscard]] int BeanCount() const override;
    void EmptyProject() override;
    void ShowWindowsAfterClear() override;
    void ProjectChanged(std::string_view undoText) override;
    int StartDebug() override;
    int DoneDebug() override;
    int DownloadAndVerify() override;
    int DebugReset() override;
    void DebugCommand(TMenuItem item) override;
    int RunOptionsDialog(bool projectPage) override {
        return onRunOptions ? onRunOptions(projectPage) : 0;
    }
    void SyncEventModules() override;
    void RebuildToolsMenu() override { m_build.LoadTools(); }
    void ListTemplates(std::string_view bean, std::vector<TBeanTemplate>& others,
                       std::vector<TBeanTemplate>& matching) override;
    bool AddBean(std::string_view name, bool autoConnect) override;
    void ChooseMissingSharedBeans() override;
    [[nodiscard]] std::vector<std::string> PdfManuals(std::string_view peripheral) override;
    [[nodiscard]] std::string CpuName() const override;
    [[nodiscard]] std::vector<TPdfPeripheral> PdfPeripheralCandidates() override;
    [[nodiscard]] bool DataFileExists(std::string_view relative) override;
    [[nodiscard]] std::optional<std::vector<std::string>>
    ReadInstallFile(std::string_view relative) override;
    void OpenManualSearch(const TManualSearch& search) override;
    void Beep() override {
        if (onBeep) {
            onBeep();
        }
    }

    // The windows of the program that a command shows; nothing until set.
    std::function<void(TMenuItem item, bool extended)> onShow;
    // The warning beep of the main window; nothing until set.
    std::function<void()> onBeep;
    // The Options window on the current project (project tab first when asked): its modal
    // result; 0 (nothing shown) until set.
    std::function<int(bool projectPage)> onRunOptions;

private:
    [[nodiscard]] TProjectStd* Project() const;
    // The bean or CPU bean focused in the current project's tree, shown in the inspector; false
    // without a project tree.
    bool InspectFocusedBean();
    // The Help menu's pages and topics and the web and update items: true when item is one.
    bool ShowHelpItem(TMenuItem item);
    // The debugger's windows and dialogs: true when item is one.
    static bool ShowDebugItem(TMenuItem item);

    TShellServices& m_shell;
    TShellBuildServices& m_build;
    // The bean AddBean added last, for the shared beans it misses; null when none.
    TComp* m_added = nullptr;
};

} // namespace ds
