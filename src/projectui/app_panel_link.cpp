/*
 * Connects the multi-project panel with the shell in both directions. Calls from the shell go to
 * TAppPanel and are followed by a notice that the tabs may have changed; requests the panel makes
 * as its host are passed to the shell services, the debugger, the source editor or the check-list
 * dialog. Saving and closing act on the shell's current project, so the panel must select a tab
 * before it asks for either.
 */
#include "projectui/app_panel_link.h"

#include "codegen/i_check_list_dialog.h"
#include "items/i_source_editor.h"
#include "project/i_debugger.h"
#include "project/project_std.h"
#include "shell/shell_services.h"

#include <algorithm>
#include <utility>

namespace ds {

TAppPanelLink::TAppPanelLink(TAppPanel& panel, TShellServices& services)
    : m_panel(panel), m_services(services) {
    // The host is set before the first AddProject, because adding switches to the new tab and that
    // already calls the host. A panel that has tabs keeps them as they are.
    m_panel.SetHost(this);
    if (m_panel.ProjectCount() == 0) {
        if (std::shared_ptr<TProjectStd> current = m_services.SharedCurrentProject()) {
            m_panel.AddProject(std::move(current));
        }
    }
    m_services.SetProjectPanel(this);
}

TAppPanelLink::~TAppPanelLink() {
    // The shell drops its pointer first and the panel then falls back to its own host, so neither
    // is left pointing to a destroyed link.
    m_services.SetProjectPanel(nullptr);
    m_panel.SetHost(nullptr);
}

void TAppPanelLink::TabsChanged() {
    if (onTabsChanged) {
        onTabsChanged();
    }
}

void TAppPanelLink::SelectProject(int index) {
    m_panel.SelectProject(index);
    TabsChanged();
}

void TAppPanelLink::AddProject(std::shared_ptr<TProjectStd> project) {
    m_panel.AddProject(std::move(project));
    TabsChanged();
}

void TAppPanelLink::CloseSelectedTab() {
    m_panel.CloseSelectedTab();
    TabsChanged();
}

void TAppPanelLink::RestoreSavedProjects(bool reload) {
    // RestoreAllProjects throws without a copy, so a call with nothing held ends here.
    if (!m_panel.HoldsSavedProjects()) {
        return;
    }
    if (reload) {
        m_panel.RestoreAllProjects();
        TabsChanged();
    } else {
        m_panel.DiscardSavedProjects();
    }
}

void TAppPanelLink::ReadMultiProjects() {
    m_panel.ReadMultiProjects();
    TabsChanged();
}

bool TAppPanelLink::AskSaveUntitledProjects() {
    const bool answer = m_panel.AskSaveUntitledProjects();
    // Sent after a refusal too, since the questions may have moved the selection.
    TabsChanged();
    return answer;
}

bool TAppPanelLink::CloseAllProjects() {
    const bool closed = m_panel.CloseAllProjects();
    TabsChanged();
    return closed;
}

std::shared_ptr<TProjectStd> TAppPanelLink::NewProject() {
    return m_services.NewProject();
}

void TAppPanelLink::ActivateProject(TProjectStd* project) {
    for (int i = 0; i < m_panel.ProjectCount(); ++i) {
        // The shell needs shared ownership, so the raw pointer is traced back to its tab. A null
        // project may match a tab not loaded yet, whose shared pointer is null as well, so the
        // outcome is the same as below.
        if (m_panel.TabProject(i) == project) {
            m_services.ActivateProject(m_panel.SharedTabProject(i));
            return;
        }
    }
    m_services.ActivateProject(nullptr);
}

bool TAppPanelLink::DebuggerInitialized() const {
    return Debugger().IsDebuggerInitialized();
}

void TAppPanelLink::DoneDebug() {
    (void)Debugger().DoneDebug();
}

void TAppPanelLink::ClearAllBreakpoints() {
    Debugger().ClearAllBreakpoints();
}

void TAppPanelLink::CloseEditorWindow() {
    SourceEditor().CloseEditorWindow(true);
}

bool TAppPanelLink::AutoDesktop() const {
    return m_services.AutoSaveDesktop();
}

void TAppPanelLink::WriteDesktop() {
    m_services.WriteDesktop();
}

void TAppPanelLink::ReadProjectDesktop(TProjectStd& project) {
    (void)project; // the current one by now
    m_services.ChooseDesktop();
}

bool TAppPanelLink::SaveProject(TProjectStd& project) {
    (void)project; // its tab is selected, so it is the current one
    return m_services.Files().SaveProject();
}

bool TAppPanelLink::CloseProject(TProjectStd& project, bool notify) {
    (void)project;
    // The panel removes the tab itself after a successful close.
    return m_services.Files().CloseProjectKeepTab(notify);
}

std::optional<std::vector<bool>> TAppPanelLink::RunCheckList(std::string_view caption,
                                                             std::string_view header,
                                                             const std::vector<std::string>& files,
                                                             const std::vector<bool>& checked) {
    TCheckListRequest request;
    request.caption = caption;
    request.headerText = header;
    request.items = files;
    // The dialog works with names instead of flags: names carries the checked files in and the
    // user's choice out. For files a, b, c and a returned c the result is false, false, true.
    std::vector<std::string> names;
    for (std::size_t i = 0; i < files.size() && i < checked.size(); ++i) {
        if (checked[i]) {
            names.push_back(files[i]);
        }
    }
    if (!CheckListDialog().RunCheckListDialog(request, names)) {
        return std::nullopt;
    }
    std::vector<bool> result;
    for (const std::string& file : files) {
        result.push_back(std::find(names.begin(), names.end(), file) != names.end());
    }
    return result;
}

void TAppPanelLink::UpdateMainCaption() {
    m_services.Files().UpdateCaption();
}

void TAppPanelLink::SetPanelCaption(std::string_view caption) {
    if (onPanelCaption) {
        onPanelCaption(caption);
    }
}

} // namespace ds
