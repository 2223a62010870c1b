/*
 * Implements the menu, build and file-window interfaces with fixed answers, so the code that calls
 * them can run with no project, editor, debugger or tools behind it. The three classes hold no
 * data: a command changes no later answer, no order of calls is needed, and one object can serve
 * several callers. Arguments are neither read nor kept, so a string_view need only live for the
 * call itself. Results are zeros, empty values or constants, and a few constants differ between
 * classes for methods of the same name.
 */
#pragma once
// Menu services that do nothing: the main window's until the program connects the model, and
// the window tests'. Every question is answered "no" and every command is ignored.

#include "shell/build_commands.h"
#include "shell/main_menu_presenter.h"

namespace ds {

// Not final, unlike the other two classes, so a derived class can override just the answers it
// needs and inherit the rest.
class TNullMainMenuServices : public IMainMenuServices {
public:
    // The empty braces build the struct from its own defaults, so a default changed in TMenuFacts
    // changes this answer too.
    [[nodiscard]] TMenuFacts Facts() const override { return {}; }
    [[nodiscard]] TMenuOptions Options() const override { return {}; }
    [[nodiscard]] int BusyLevel() const override { return 0; }
    void Show(TMenuItem, bool) override {}
    [[nodiscard]] bool SaveModifiedEditorFiles(std::string_view, bool) override { return false; }
    [[nodiscard]] bool PrepareGeneration() override { return false; }
    void GenerateCode() override {}
    void ReloadEditorFiles() override {}
    void RefreshEditCommands() override {}
    void UndoGeneration() override {}
    void SetFrozen(bool) override {}
    void UpdateFreezeState() override {}
    void MarkModified() override {}
    void DeleteNonToolMessages() override {}
    [[nodiscard]] TErrorCounts CountMessages() const override { return {}; }
    void RecheckAll() override {}
    void ProcessPendingRequests() override {}
    [[nodiscard]] int BeanCount() const override { return 0; }
    void EmptyProject() override {}
    void ShowWindowsAfterClear() override {}
    void ProjectChanged(std::string_view) override {}
    // The result is an int, not a yes or no: this 1 would convert to true, while StartDebug of the
    // build services answers false. Results of the two interfaces can't be exchanged.
    int StartDebug() override { return 1; }
    int DoneDebug() override { return 0; }
    int DownloadAndVerify() override { return 1; }
    int DebugReset() override { return 1; }
    void DebugCommand(TMenuItem) override {}
    int RunOptionsDialog(bool) override { return 0; }
    void SyncEventModules() override {}
    void RebuildToolsMenu() override {}
    // Neither vector is cleared or filled: one passed in with three entries still has three
    // afterwards.
    void ListTemplates(std::string_view, std::vector<TBeanTemplate>&,
                       std::vector<TBeanTemplate>&) override {}
    bool AddBean(std::string_view, bool) override { return false; }
    void ChooseMissingSharedBeans() override {}
    [[nodiscard]] std::vector<std::string> PdfManuals(std::string_view) override { return {}; }
    [[nodiscard]] std::string CpuName() const override { return {}; }
    [[nodiscard]] std::vector<TPdfPeripheral> PdfPeripheralCandidates() override { return {}; }
    [[nodiscard]] bool DataFileExists(std::string_view) override { return false; }
    // nullopt means no result at all, which differs from an optional holding an empty vector:
    // has_value() is false here and would be true there.
    [[nodiscard]] std::optional<std::vector<std::string>>
    ReadInstallFile(std::string_view) override {
        return std::nullopt;
    }
    void OpenManualSearch(const TManualSearch&) override {}
    void Beep() override {}
};

class TNullBuildServices final : public IBuildServices {
public:
    [[nodiscard]] bool Terminating() const override { return false; }
    [[nodiscard]] int BusyLevel() const override { return 0; }
    // Nothing is counted: after two calls of BeginBusy, BusyLevel still returns 0, and an EndBusy
    // without a matching begin does no harm.
    void BeginBusy(std::string_view) override {}
    void EndBusy(bool) override {}
    // No events run inside this call, so a caller is not re-entered from here.
    void LetPendingMessagesThrough() override {}
    [[nodiscard]] std::string ActiveToolWindow() const override { return {}; }
    void BringWindowToFront(std::string_view) override {}
    void UpdateMemoryMap() override {}
    [[nodiscard]] TBuildOptions Options() const override { return {}; }
    [[nodiscard]] bool HasProject() const override { return false; }
    [[nodiscard]] bool HasCpuBean() const override { return false; }
    [[nodiscard]] std::string MakefileName() const override { return {}; }
    [[nodiscard]] std::string CompilerToolName() const override { return {}; }
    [[nodiscard]] bool Autodependency() const override { return false; }
    [[nodiscard]] bool Frozen() const override { return false; }
    [[nodiscard]] bool GenerationFailed() const override { return false; }
    [[nodiscard]] bool CodeOutOfDate() const override { return false; }
    void SetCodeOutOfDate() override {}
    [[nodiscard]] bool GeneratedFilesChanged() override { return false; }
    [[nodiscard]] bool BuildPending() const override { return false; }
    // The flag is dropped: BuildPending still returns false after SetBuildPending(true).
    void SetBuildPending(bool) override {}
    void SetBuildState(bool) override {}
    [[nodiscard]] bool PrepareGeneration() override { return false; }
    [[nodiscard]] bool GenerateCode() override { return false; }
    [[nodiscard]] bool TargetRunning() const override { return false; }
    [[nodiscard]] bool TargetHalted() const override { return false; }
    [[nodiscard]] bool DoneDebug() override { return true; }
    [[nodiscard]] bool StartDebug() override { return false; }
    // Answers true, where the menu services' method of the same name answers false, so a caller
    // that stops on false goes on past this step.
    [[nodiscard]] bool SaveModifiedEditorFiles(std::string_view, bool) override { return true; }
    void ReloadEditorFiles() override {}
    [[nodiscard]] std::string ActiveEditorFile() const override { return {}; }
    void SetActiveFileText(std::string_view) override {}
    [[nodiscard]] std::optional<std::vector<TToolEntry>> Tools() const override {
        return std::nullopt;
    }
    [[nodiscard]] TToolTextTest TestToolMacros(std::string_view) override { return {}; }
    [[nodiscard]] bool FileExists(std::string_view) const override { return false; }
    [[nodiscard]] std::string InstallRoot() const override { return {}; }
    bool ExecuteTool(const TToolEntry&, std::string_view) override { return false; }
    bool RunToolOnFile(const TToolEntry&, std::string_view, std::string_view) override {
        return false;
    }
    bool RunInternalMake(std::string_view) override { return false; }
};

class TNullFileWindowCommands final : public IFileWindowCommands {
public:
    void Run(TMenuItem) override {}
    // With no names there is no valid index to pass on; ActivateWindow accepts any number,
    // negative ones included, and ignores it.
    [[nodiscard]] std::vector<std::string> WindowNames() const override { return {}; }
    void ActivateWindow(int) override {}
};

} // namespace ds
