#pragma once
// The model behind the main window: the model's start-up, the open projects (one current, the
// others in the tabs of the multi-project panel), the project file commands, the per-user files
// and the idle work. Windows are reached through hooks and interfaces that do nothing until
// those windows are connected.

#include "shell/desktop_file.h"
#include "shell/i_multi_project_panel.h"
#include "shell/i_start_panel.h"
#include "shell/main_panel_presenter.h"
#include "shell/missing_tools.h"
#include "shell/project_file_commands.h"
#include "shell/settings_files.h"

#include "codegen/model_services.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ds {

class IUpdateRunShell;
struct TKS_Sts;
class TProjectStd;

// The folder of new projects: the user data root's "Projects" folder when it exists, else the
// root itself; with a trailing separator.
[[nodiscard]] std::string DefaultProjectsDir();

// Redefines the macro symbols "Language" and "Compiler" of the record's macro processor from its
// compiler description ("unknown" without one) and detaches the processor's current lists; the
// record's project then lets its beans read their declarations again.
void DefineLanguageSymbols(TKS_Sts& status);

class TShellServices final : public IMainPanelServices {
public:
    explicit TShellServices(TModelStartInputs inputs);
    ~TShellServices() override;
    TShellServices(const TShellServices&) = delete;
    TShellServices& operator=(const TShellServices&) = delete;

    // Where the update run of the bean databases reports (the main window); not owned, nullptr:
    // nowhere.
    void SetUpdateRunShell(IUpdateRunShell* shell) { m_updateShell = shell; }
    // The user data root the command line chose; the start keeps it.
    void SetChosenUserDataRoot(std::string root) { m_inputs.userDataRoot = std::move(root); }
    // Makes the initial empty project, "Untitled" in DefaultProjectsDir, current, in a tab.
    void CreateInitialProject();
    [[nodiscard]] TProjectStd* CurrentProject() const { return m_project.get(); }
    [[nodiscard]] std::shared_ptr<TProjectStd> SharedCurrentProject() const { return m_project; }
    // A new empty project for a tab.
    [[nodiscard]] std::shared_ptr<TProjectStd> NewProject();
    // Makes the project current (nullptr: none); the panel calls it when a tab is chosen.
    void ActivateProject(std::shared_ptr<TProjectStd> project);
    // The panel of open projects; nullptr: the stand-in with one tab.
    void SetProjectPanel(IMultiProjectPanel* panel);
    [[nodiscard]] IMultiProjectPanel& Panel() const { return *m_panel; }
    [[nodiscard]] TProjectFileCommands& Files() { return m_files; }
    // The program's options, registered as ProgramOptions() while the services exist.
    [[nodiscard]] TProgramOptions& Options() { return m_options; }
    [[nodiscard]] TOpenHistory& History() { return m_history; }
    [[nodiscard]] TLastDirectories& LastDirectories() { return m_lastDirs; }
    // What the environment file is written from: the current project and the current folder.
    [[nodiscard]] TEnvironmentFileContext EnvironmentContext() const;
    void SetStarting(bool starting) override { m_starting = starting; }
    [[nodiscard]] bool Starting() const { return m_starting; }
    void SetKeepEnvironmentFile(bool keep) override { m_keepEnvironmentFile = keep; }
    // The start panel (not owned); nullptr: none is shown.
    void SetStartPanel(IStartPanel* panel) { m_startPanel = panel; }
    void OpenStartProjects(bool projectsOnCommandLine,
                           const std::function<void()>& chooserStarts) override;
    void InstallUpdatePackages(std::string_view text) override;
    void OfferUpdatePackages() override;
    void FindMissingToolsAtStart() override;
    // Where the search for missing tool programs looks (tests point it at a folder of theirs).
    std::function<TToolSearchPlaces()> toolSearchPlaces = DefaultToolSearchPlaces;
    // Closes the current project and forgets the model; before the program ends.
    void Shutdown();

    // Called by the windows that exist; each does nothing until set.
    std::function<void()> onShowErrorWindow;
    // The current project is about to change (nullptr: none); the old one still exists.
    std::function<void(TProjectStd*)> onCurrentProjectChanged;
    std::function<void(bool)> onErrorWindowIgnoresEntries;
    // The start panel asked to end the program.
    std::function<void()> onEndProgram;
    // The start's windows: the Target CPU window, the bean inspector and the project panel
    // shown where hidden; without it only the project windows are.
    std::function<void()> onShowStartWindows;
    // The menu's manual search, on a peripheral when one is named (the panel's and the
    // selector's items reach it here).
    std::function<void(const std::string& peripheral)> onSearchManual;

    // The desktop files: the windows register their sections there.
    [[nodiscard]] TDesktopFile& Desktop() { return m_desktop; }
    [[nodiscard]] TDesktopContext DesktopContext() const;
    // Whether the desktop is saved with the project (a workspace option).
    [[nodiscard]] bool AutoSaveDesktop() { return m_options.AutoSaveDesktop; }
    // Reads the desktop the desktop mode chooses for the current project.
    void ChooseDesktop();
    // Writes the current project's desktop (userLayout: the user layout).
    void WriteDesktop(bool userLayout = false);
    void WriteDesktopIfAuto() override;
    // The automation clients' answer to the close question (true until set).
    std::function<bool()> onAutomationAllowsClosing;

    void ReadEnvironmentConfiguration() override;
    bool LoadProject(const std::string& file) override;
    void ShowErrorWindow() override;
    void ApplyDatabaseMarkers() override;
    void ApplyPendingTargetCpu() override;
    void RunPendingMainThreadCalls() override;
    [[nodiscard]] bool HasCurrentProject() const override { return m_project != nullptr; }
    void ProcessPendingRequests() override;
    void CheckFilesOnDisk() override;
    void SelectorIdleStep() override;
    [[nodiscard]] std::optional<bool> DisassemblyIdleStep() override;
    // The editor window's disassembly background step (true while work remains); none until the
    // source editor sets it.
    std::function<bool()> disassemblyIdle;
    [[nodiscard]] bool GeneratedFilesChanged() override;
    void SetCodeOutOfDate() override;
    [[nodiscard]] std::string UndoCaption() const override;
    [[nodiscard]] std::string RedoCaption() const override;
    [[nodiscard]] bool CodeFrozen() const override;
    void UndoRedo(bool redo) override;
    void CloseCurrentProject() override;
    [[nodiscard]] bool SaveCurrentProject() override;
    [[nodiscard]] bool AutomationAllowsClosing() override {
        return !onAutomationAllowsClosing || onAutomationAllowsClosing();
    }
    void WriteOpenHistory() override;
    [[nodiscard]] bool AskSaveUntitledProjects() override;
    void WriteEnvironmentFile() override;
    [[nodiscard]] std::string CurrentProjectName() const override;
    void WriteMultiProjects() override;
    void WriteGlobalValues() override;
    void SetErrorWindowIgnoresEntries(bool ignore) override;
    [[nodiscard]] bool CloseAllProjects() override;
    void SelectProjectTab(std::string_view projectName) override;
    // The started model's services; nullptr before the start and after the shutdown.
    [[nodiscard]] const TModelServices* Model() const { return m_model.get(); }

private:
    void ForgetOtherProjectsNode();
    // A desktop's undo settings take effect in the current project.
    void ApplyDesktopProjectOptions(const TDesktopProjectOptions& options);
    void ReopenLastProject(bool projectsOnCommandLine);
    // Without a project to reopen: the desktop of the current one and the windows in view.
    void StartWithoutProject();
    // The start panel's tutorial course: its project from the data roots, then its help.
    void StartTutorial();
    void ShowStartWindows();

    TModelStartInputs m_inputs;
    IUpdateRunShell* m_updateShell = nullptr;
    std::unique_ptr<TModelServices> m_model;
    // Shared with the tab of the multi-project panel that shows it.
    std::shared_ptr<TProjectStd> m_project;
    std::unique_ptr<IMultiProjectPanel> m_singlePanel;
    IMultiProjectPanel* m_panel;
    TProgramOptions m_options;
    TOpenHistory m_history;
    TLastDirectories m_lastDirs;
    TDesktopFile m_desktop{m_options};
    bool m_starting = false;
    bool m_keepEnvironmentFile = false;
    IStartPanel* m_startPanel = nullptr;
    // The environment file's "last": the last project file, or a folder ending in a separator.
    std::string m_lastProject;
    TProjectFileCommands m_files{*this};
};

} // namespace ds
