#pragma once
// Connects the multi-project panel with the main window's model: the shell's project commands
// see the panel's tabs (IMultiProjectPanel), and the panel makes projects current, saves and
// closes them, and reads and writes desktops through the shell (IAppPanelHost). The program's
// project panel owns one for the panel's life.

#include "projectui/app_panel.h"
#include "shell/i_multi_project_panel.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ds {

class TShellServices;

class TAppPanelLink final : public IMultiProjectPanel, private IAppPanelHost {
public:
    // Takes the services' current project into a first tab when the panel has none; registers
    // itself as the services' panel until its end.
    TAppPanelLink(TAppPanel& panel, TShellServices& services);
    ~TAppPanelLink() override;
    TAppPanelLink(const TAppPanelLink&) = delete;
    TAppPanelLink& operator=(const TAppPanelLink&) = delete;

    // The tabs changed by a command of the shell; the widget shows them again.
    std::function<void()> onTabsChanged;
    // The panel's caption.
    std::function<void(std::string_view)> onPanelCaption;

    // IMultiProjectPanel
    [[nodiscard]] int ProjectCount() const override { return m_panel.ProjectCount(); }
    [[nodiscard]] std::string GetProjectFile(int index) const override {
        return m_panel.GetProjectFile(index);
    }
    [[nodiscard]] int FindProject(std::string_view fileName) const override {
        return m_panel.FindProject(fileName);
    }
    [[nodiscard]] int SelectedTab() const override { return m_panel.SelectedTab(); }
    void SelectProject(int index) override;
    void AddProject(std::shared_ptr<TProjectStd> project) override;
    void CloseSelectedTab() override;
    void ReadMultiProjects() override;
    void WriteMultiProjects() override { m_panel.WriteMultiProjects(); }
    [[nodiscard]] bool AskSaveUntitledProjects() override;
    [[nodiscard]] bool CloseAllProjects() override;
    void RefreshTabs() override { TabsChanged(); }
    void SaveTreeState(TLines& lines) override { m_panel.Form().SaveTreeState(lines); }
    void LoadTreeState(TLinesView lines, int& cursor) override {
        m_panel.Form().LoadTreeState(lines, cursor);
    }
    void SaveProjectsToMemory() override { m_panel.temporarySaveAllProjects(); }
    void RestoreSavedProjects(bool reload) override;

private:
    // IAppPanelHost
    [[nodiscard]] std::shared_ptr<TProjectStd> NewProject() override;
    void ActivateProject(TProjectStd* project) override;
    [[nodiscard]] bool DebuggerInitialized() const override;
    void DoneDebug() override;
    void ClearAllBreakpoints() override;
    void CloseEditorWindow() override;
    [[nodiscard]] bool AutoDesktop() const override;
    void WriteDesktop() override;
    void ReadProjectDesktop(TProjectStd& project) override;
    bool SaveProject(TProjectStd& project) override;
    bool CloseProject(TProjectStd& project, bool notify) override;
    [[nodiscard]] std::optional<std::vector<bool>>
    RunCheckList(std::string_view caption, std::string_view header,
                 const std::vector<std::string>& files, const std::vector<bool>& checked) override;
    void UpdateMainCaption() override;
    void SetPanelCaption(std::string_view caption) override;

    void TabsChanged();

    TAppPanel& m_panel;
    TShellServices& m_services;
};

} // namespace ds
