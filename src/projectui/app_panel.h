#pragma once
// TAppPanel: the presenter of the multi-project panel, the project panel with one tab per open
// project. Choosing a tab makes its project current and binds the panel's tree to it; projects
// listed in the multi-projects file get tabs that load when first chosen. It saves and closes
// several projects at once and keeps a memory copy of every project while update packages are
// installed. The main window, the debugger, the editor and the check-list dialog are reached
// through IAppPanelHost. The program creates one and owns it.

#include "projectui/project_form.h"

#include "foundation/sectioned_text.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TProjectStd;

// Where the multi-projects file lives below the user data root.
constexpr std::string_view MultiProjectsFile = "Config\\KS\\MultiProjects.dsk";

// What the multi-project panel asks of the main window, the debugger, the editor and the
// dialogs. The defaults answer as a program without those windows would; the debugger and the
// editor have none, so that a host cannot leave them out (the panel's own null host answers
// them for a panel without a host).
class IAppPanelHost {
public:
    virtual ~IAppPanelHost();
    // A new standard project for a tab (the default makes one).
    [[nodiscard]] virtual std::shared_ptr<TProjectStd> NewProject();
    // Makes the project current (nullptr: none).
    virtual void ActivateProject(TProjectStd* project) { (void)project; }
    // The debugger: whether a session runs, ending it, and its breakpoints.
    [[nodiscard]] virtual bool DebuggerInitialized() const = 0;
    virtual void DoneDebug() = 0;
    virtual void ClearAllBreakpoints() = 0;
    // Closes the editor's documents and its window.
    virtual void CloseEditorWindow() = 0;
    // Automatic desktop saving: the desktop is written before a switch and the project's read
    // after it.
    [[nodiscard]] virtual bool AutoDesktop() const { return false; }
    virtual void WriteDesktop() {}
    virtual void ReadProjectDesktop(TProjectStd& project) { (void)project; }
    // The main window's save and close of a project; false when it was refused.
    virtual bool SaveProject(TProjectStd& project) {
        (void)project;
        return false;
    }
    virtual bool CloseProject(TProjectStd& project, bool notify) {
        (void)project;
        (void)notify;
        return false;
    }
    // The check-list dialog: nullopt when cancelled, else the checked state of each file.
    [[nodiscard]] virtual std::optional<std::vector<bool>>
    RunCheckList(std::string_view caption, std::string_view header,
                 const std::vector<std::string>& files, const std::vector<bool>& checked) {
        (void)caption;
        (void)header;
        (void)files;
        (void)checked;
        return std::nullopt;
    }
    virtual void UpdateMainCaption() {}
    virtual void SetPanelCaption(std::string_view caption) { (void)caption; }
    // The project file's lines read (nullopt when absent) and written.
    [[nodiscard]] virtual std::optional<TLines> ReadMultiProjectsFile() const;
    virtual void WriteMultiProjectsFile(const TLines& lines);
};

class TAppPanel final {
public:
    TAppPanel();
    ~TAppPanel();
    TAppPanel(const TAppPanel&) = delete;
    TAppPanel& operator=(const TAppPanel&) = delete;

    void SetHost(IAppPanelHost* host);
    [[nodiscard]] TProjectForm& Form() { return m_form; }

    // --- tabs --------------------------------------------------------------------------------
    void AddProject(std::shared_ptr<TProjectStd> project);
    void AddNotLoadedProject(std::string_view fileName);
    [[nodiscard]] int ProjectCount() const { return static_cast<int>(m_tabs.size()); }
    // Empty for an index out of range.
    [[nodiscard]] std::string GetProjectFile(int index) const;
    [[nodiscard]] std::string TabCaption(int index) const;
    // The loaded project of the tab; nullptr for a tab not loaded yet or out of range.
    [[nodiscard]] TProjectStd* TabProject(int index) const;
    // The same, shared with the tab (the shell keeps the current project so).
    [[nodiscard]] std::shared_ptr<TProjectStd> SharedTabProject(int index) const;
    // The last tab with the same folder and name without extension (any case); -1 when none.
    [[nodiscard]] int FindProject(std::string_view fileName) const;
    [[nodiscard]] int SelectedTab() const { return m_selected; }
    void SelectProject(int index);
    // Asks before a tab change; false forbids it.
    [[nodiscard]] bool TabChanging();
    // Selects the tab as the user did: asks first, then switches. False when refused.
    bool ChooseTab(int index);
    void SwitchToSelected();
    void CloseSelectedTab();
    [[nodiscard]] std::string TabHint(int index) const;
    // The main module of a project got another name: its tab follows.
    void ProgramRenamed(TPrjNode* node);

    // --- several projects --------------------------------------------------------------------
    void ReadMultiProjects();
    void WriteMultiProjects();
    [[nodiscard]] TLines MultiProjectsLines() const;
    void ReadMultiProjectsLines(const TLines& lines);
    [[nodiscard]] bool AskSaveUntitledProjects();
    bool CloseProjects(std::vector<std::string> files);
    bool CloseAllProjects();
    void SaveModifiedProjects();
    void CloseProjectsCommand();

    // --- memory copies while update packages are installed ----------------------------------
    // Throws "Nested temporarySaveAllProjects" while a copy is held.
    void temporarySaveAllProjects();
    // Throws "TempAllProjectStatus not defined" without a copy. A project that cannot be read
    // back is reported with its file and the reason; the others are restored all the same.
    void RestoreAllProjects();
    void DiscardSavedProjects();
    [[nodiscard]] bool HoldsSavedProjects() const { return m_saved.has_value(); }

private:
    struct TTab {
        std::string caption;
        // Shared with the shell and the automation clients that hold the project.
        std::shared_ptr<TProjectStd> project;
        // The file of a project listed but not loaded yet; empty once loaded.
        std::string notLoadedFile;
        // The caption is the main module's new name rather than the project's.
        bool renamed = false;
    };
    [[nodiscard]] IAppPanelHost& Host() const { return *m_host; }
    void UpdateCaption();
    void RemoveTab(int index);
    [[nodiscard]] static bool IsUntitled(std::string_view caption);

    TProjectForm m_form;
    std::vector<TTab> m_tabs;
    int m_selected = -1;
    std::unique_ptr<IAppPanelHost> m_defaultHost;
    IAppPanelHost* m_host;
    // The projects' written texts by file, while temporarySaveAllProjects holds them.
    std::optional<std::vector<std::pair<std::string, TLines>>> m_saved;
};

} // namespace ds
