#pragma once
// The multi-project panel as the main window's project commands see it: one tab per open
// project, one of them selected and current. The project panel implements it; without that
// window TSingleProjectPanel stands in: one tab whose project is replaced by the next.

#include "foundation/sectioned_text.h"

#include <memory>
#include <string>
#include <string_view>

namespace ds {

class TProjectStd;

class IMultiProjectPanel {
public:
    virtual ~IMultiProjectPanel();
    [[nodiscard]] virtual int ProjectCount() const = 0;
    // Empty for an index out of range.
    [[nodiscard]] virtual std::string GetProjectFile(int index) const = 0;
    // The last tab with the same folder and name without extension (any case); -1 when none.
    [[nodiscard]] virtual int FindProject(std::string_view fileName) const = 0;
    [[nodiscard]] virtual int SelectedTab() const = 0;
    // Selects the tab and makes its project current (loading it when it was only listed).
    virtual void SelectProject(int index) = 0;
    // Adds a tab with the project, selects it and makes the project current.
    virtual void AddProject(std::shared_ptr<TProjectStd> project) = 0;
    // False for a single tab: another file is loaded into its project (after the save
    // question) instead of a new one.
    [[nodiscard]] virtual bool HoldsSeveral() const { return true; }
    // Removes the selected tab when more than one exists and selects the one before it.
    virtual void CloseSelectedTab() = 0;
    // The multi-projects file: the tabs listed there come back, loading when first chosen.
    virtual void ReadMultiProjects() = 0;
    virtual void WriteMultiProjects() = 0;
    // Shut-down: the questions about modified untitled projects, then closing every project.
    [[nodiscard]] virtual bool AskSaveUntitledProjects() = 0;
    [[nodiscard]] virtual bool CloseAllProjects() = 0;
    // A project was named anew (loaded, saved as, closed): the tabs show the names again.
    virtual void RefreshTabs() {}
    // The state of the panel's project tree in the desktop's "AppPanel" section, after the
    // panel's place: the focused node, the groups' expansion and the enabled-only view.
    virtual void SaveTreeState(TLines& lines) { (void)lines; }
    virtual void LoadTreeState(TLinesView lines, int& cursor) {
        (void)lines;
        (void)cursor;
    }
    // While update packages are installed every open project is kept as a copy in memory;
    // afterwards each is read back from its copy (reload) or the copies are dropped. Without
    // copies the restore does nothing.
    virtual void SaveProjectsToMemory() {}
    virtual void RestoreSavedProjects(bool reload) { (void)reload; }
};

} // namespace ds
