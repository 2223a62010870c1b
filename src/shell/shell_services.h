#pragma once
// The model behind the main window until the multi-project panel exists: the model's start-up,
// the one current project (the initial empty one, or the last one loaded) and the idle work.
// The settings, history and desktop files belong to windows of their own and are reached here
// through hooks that do nothing until those are connected.

#include "shell/main_panel_presenter.h"

#include "codegen/model_services.h"

#include <functional>
#include <memory>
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
// compiler description ("unknown" without one) and detaches the processor's current lists.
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
    void SetChosenUserDataRoot(std::string root) { m_chosenUserDataRoot = std::move(root); }
    // Makes the initial empty project, "Untitled" in DefaultProjectsDir, current.
    void CreateInitialProject();
    [[nodiscard]] TProjectStd* CurrentProject() const { return m_project.get(); }
    // Closes the current project and forgets the model; before the program ends.
    void Shutdown();

    // Called by the windows that exist; each does nothing until set.
    std::function<void()> onShowErrorWindow;
    // The current project is about to change (nullptr: none); the old one still exists.
    std::function<void(TProjectStd*)> onCurrentProjectChanged;
    std::function<void()> onWriteOpenHistory;
    std::function<void()> onWriteEnvironmentFile;
    std::function<void()> onWriteGlobalValues;
    std::function<void(bool)> onErrorWindowIgnoresEntries;

    void ReadEnvironmentConfiguration() override;
    bool LoadProject(const std::string& file) override;
    void ShowErrorWindow() override;
    void ApplyDatabaseMarkers() override;
    void ApplyPendingTargetCpu() override;
    void RunPendingMainThreadCalls() override;
    [[nodiscard]] bool HasCurrentProject() const override { return m_project != nullptr; }
    void ProcessPendingRequests() override;
    void CheckFilesOnDisk() override;
    [[nodiscard]] std::string UndoCaption() const override;
    [[nodiscard]] std::string RedoCaption() const override;
    [[nodiscard]] bool CodeFrozen() const override;
    void CloseCurrentProject() override;
    [[nodiscard]] bool SaveCurrentProject() override;
    [[nodiscard]] bool AutomationAllowsClosing() override { return true; }
    void WriteOpenHistory() override;
    [[nodiscard]] bool AskSaveUntitledProjects() override { return true; }
    void WriteEnvironmentFile() override;
    [[nodiscard]] std::string CurrentProjectName() const override;
    void WriteMultiProjects() override {}
    void WriteGlobalValues() override;
    void SetErrorWindowIgnoresEntries(bool ignore) override;
    [[nodiscard]] bool CloseAllProjects() override;
    // The started model's services; nullptr before the start and after the shutdown.
    [[nodiscard]] const TModelServices* Model() const { return m_model.get(); }

private:
    void MakeCurrent(std::unique_ptr<TProjectStd> project);
    // Asks whether to save a modified project; false when the user cancelled or the save failed.
    [[nodiscard]] bool AskSave();

    TModelStartInputs m_inputs;
    IUpdateRunShell* m_updateShell = nullptr;
    std::string m_chosenUserDataRoot;
    std::unique_ptr<TModelServices> m_model;
    std::unique_ptr<TProjectStd> m_project;
};

} // namespace ds
