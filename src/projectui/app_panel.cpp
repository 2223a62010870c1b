/*
 * Keeps the open projects as a row of tabs and makes the project of the selected tab the one that
 * the host and the tree work on. Adding a loaded project or selecting another tab leads to
 * SwitchToSelected, which loads a listed project on first use, ends the debugger, activates the
 * project and binds the tree. Before that first load a tab has a file path and a null project, so
 * code walking the tabs must allow for null. Tab indices shift when tabs close, so work on several
 * projects names them by file. Memory copies must be restored or discarded before new ones are
 * taken.
 */
#include "projectui/app_panel.h"

#include "projectui/error_adapter.h"
#include "projectui/error_list.h"

#include "items/insp_item.h"
#include "project/i_cpu_views.h"
#include "project/program.h"
#include "project/program_options.h"
#include "project/project_std.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/form_placement.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/path_utils.h"
#include "foundation/program_messages.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

namespace {

// A broken multi-projects file cannot make the panel open tabs without end.
constexpr int MaxListedProjects = 1024;

// The extension is taken to come without its dot, hence the extra 1: "pump.ks" with extension "ks"
// keeps 7 - 2 - 1 = 4 characters, "pump". An empty extension returns early, as the subtraction
// would otherwise cut a character off the name.
std::string NameWithoutExtension(const TSplitFileName& split) {
    if (split.extension.empty()) {
        return split.name;
    }
    return split.name.substr(0, split.name.size() - split.extension.size() - 1);
}

// The one list of the Errors window, which the global status record owns; nullptr without it.
TErrorList* ProgramErrorList() {
    TKS_Sts* const global = GlobalStatus();
    return global != nullptr && global->ErrorAdapter ? &global->ErrorAdapter->List() : nullptr;
}

} // namespace

IAppPanelHost::~IAppPanelHost() = default;

std::shared_ptr<TProjectStd> IAppPanelHost::NewProject() {
    return std::make_shared<TProjectStd>();
}

std::optional<TLines> IAppPanelHost::ReadMultiProjectsFile() const {
    return DataFiles().LoadDataFile(MultiProjectsFile);
}

void IAppPanelHost::WriteMultiProjectsFile(const TLines& lines) {
    (void)SaveStringsAsking(lines, ResolveUnderRoot(DataFiles().UserRoot(), MultiProjectsFile));
}

namespace {
// A panel without a host: no debugger runs and no editor is open.
class TDefaultAppPanelHost final : public IAppPanelHost {
public:
    [[nodiscard]] bool DebuggerInitialized() const override { return false; }
    void DoneDebug() override {}
    void ClearAllBreakpoints() override {}
    void CloseEditorWindow() override {}
};
} // namespace

// m_defaultHost is declared before m_host, so it is already built when m_host takes its pointer.
// Swapping the two declarations would read an unset pointer.
TAppPanel::TAppPanel()
    : m_defaultHost(std::make_unique<TDefaultAppPanelHost>()), m_host(m_defaultHost.get()) {
    m_form.Tree().NodeTextNotify = [this](TPrjNode* node) { ProgramRenamed(node); };
    m_form.ShowCloseProjectsItem();
}

TAppPanel::~TAppPanel() {
    // Members are destroyed in reverse order of declaration, so m_tabs goes before m_form.
    // Unbinding first keeps the form from holding a project that the tabs have just released.
    m_form.SetProject(nullptr);
}

void TAppPanel::SetHost(IAppPanelHost* host) {
    // A null host selects the panel's own one, so m_host is never null and Host() can dereference
    // it without a check.
    m_host = host != nullptr ? host : m_defaultHost.get();
}

bool TAppPanel::IsUntitled(std::string_view caption) {
    return SameText(caption, "Untitled");
}

// --- tabs ------------------------------------------------------------------------------------

void TAppPanel::AddProject(std::shared_ptr<TProjectStd> project) {
    if (project == nullptr) {
        return;
    }
    // A braced list is evaluated from left to right, so the name is read before the pointer is
    // moved into the tab. With the members in another order GetName could be called through an
    // emptied pointer.
    m_tabs.push_back({project->GetName(), std::move(project), {}});
    m_selected = ProjectCount() - 1;
    SwitchToSelected();
}

void TAppPanel::AddNotLoadedProject(std::string_view fileName) {
    if (FindProject(fileName) >= 0) {
        return;
    }
    m_tabs.push_back(
        {NameWithoutExtension(SplitFileName(fileName)), nullptr, std::string(fileName)});
    // The first tab of an empty panel becomes the selected one, but nothing is loaded or activated
    // here; that is left to SwitchToSelected.
    if (m_selected < 0) {
        m_selected = 0;
    }
}

std::string TAppPanel::GetProjectFile(int index) const {
    if (index < 0 || index >= ProjectCount()) {
        return {};
    }
    const TTab& tab = m_tabs[static_cast<std::size_t>(index)];
    return tab.project != nullptr ? tab.project->GetFileName() : tab.notLoadedFile;
}

std::string TAppPanel::TabCaption(int index) const {
    if (index < 0 || index >= ProjectCount()) {
        return {};
    }
    // A loaded project's tab follows its name: loading and Save As rename it.
    const TTab& tab = m_tabs[static_cast<std::size_t>(index)];
    return tab.project != nullptr && !tab.renamed ? tab.project->GetName() : tab.caption;
}

TProjectStd* TAppPanel::TabProject(int index) const {
    return index >= 0 && index < ProjectCount()
               ? m_tabs[static_cast<std::size_t>(index)].project.get()
               : nullptr;
}

std::shared_ptr<TProjectStd> TAppPanel::SharedTabProject(int index) const {
    return index >= 0 && index < ProjectCount() ? m_tabs[static_cast<std::size_t>(index)].project
                                                : nullptr;
}

int TAppPanel::FindProject(std::string_view fileName) const {
    const TSplitFileName wanted = SplitFileName(fileName);
    // The condition tests i and then lowers it, so three tabs are visited as 2, 1, 0 and an empty
    // panel not at all. Going backwards makes the last match win.
    for (int i = ProjectCount(); i-- > 0;) {
        const TSplitFileName split = SplitFileName(GetProjectFile(i));
        if (SameText(split.directory, wanted.directory) &&
            SameText(NameWithoutExtension(split), NameWithoutExtension(wanted))) {
            return i;
        }
    }
    return -1;
}

void TAppPanel::SelectProject(int index) {
    // An index of -1 is ignored, so the result of FindProject can be passed in directly. Selecting
    // the selected tab again does nothing, which also means that it does not repeat a switch.
    if (index < 0 || index >= ProjectCount() || index == m_selected) {
        return;
    }
    m_selected = index;
    SwitchToSelected();
}

bool TAppPanel::TabChanging() {
    // The question comes before any change, so a refusal leaves both the session and the desktop
    // as they were.
    if (Host().DebuggerInitialized()) {
        if (ShowMessageBox(YN_CNFRM_N, "Switching the project causes stopping of the debugger, "
                                       "continue anyway?") != ModalYes) {
            return false;
        }
        Host().DoneDebug();
    }
    // The desktop has to be written while the old project is still current, that is before
    // SelectProject moves the selection.
    if (Host().AutoDesktop()) {
        Host().WriteDesktop();
    }
    return true;
}

bool TAppPanel::ChooseTab(int index) {
    // The index is compared first, so a click on the selected tab neither asks about the debugger
    // nor writes the desktop. It returns false, just as a refusal does.
    if (index == m_selected || !TabChanging()) {
        return false;
    }
    SelectProject(index);
    return true;
}

void TAppPanel::SwitchToSelected() {
    // The Errors window would show the entries of each step of the switch (the activation's
    // re-check, the desktop): it shows them once, when the switch ends or fails.
    struct TErrorsHold {
        // The list is looked up once and kept, so the destructor releases the same list that was
        // held, even if the global status changes during the switch.
        TErrorsHold() : list(ProgramErrorList()) {
            if (list != nullptr) {
                list->HoldEntries(true);
            }
        }
        ~TErrorsHold() {
            if (list != nullptr) {
                list->HoldEntries(false);
            }
        }
        TErrorsHold(const TErrorsHold&) = delete;
        TErrorsHold& operator=(const TErrorsHold&) = delete;
        TErrorList* list;
    } errorsHold;
    // The peripheral inspector would compute its values for each project passed on the way:
    // it computes them once for the project switched to, also when the switch fails.
    struct TInspectorHold {
        // This guard is built after the one for the Errors window and so destroyed before it:
        // entries that arise while the inspector is released are still held back.
        TInspectorHold() { CpuViews().LockPrphInspectorUpdate(true); }
        ~TInspectorHold() { CpuViews().LockPrphInspectorUpdate(false); }
        TInspectorHold(const TInspectorHold&) = delete;
        TInspectorHold& operator=(const TInspectorHold&) = delete;
    } hold;
    TProjectStd* project = nullptr;
    if (m_selected >= 0 && m_selected < ProjectCount()) {
        // This is a reference into m_tabs, so nothing called while it is in use may add or remove
        // tabs; a growing vector would leave it dangling.
        TTab& tab = m_tabs[static_cast<std::size_t>(m_selected)];
        if (tab.project == nullptr) {
            // A listed project loads when its tab is first chosen.
            const std::string file = tab.notLoadedFile;
            // The tab gets its project before ActivateProject is called, because TAppPanelLink
            // finds the shared pointer by searching the tabs for this project. The path was copied
            // above, as notLoadedFile is cleared next. From here on the tab counts as loaded, so a
            // failed load is reported once and not tried again at the next selection.
            tab.project = Host().NewProject();
            tab.notLoadedFile.clear();
            Host().ActivateProject(tab.project.get());
            try {
                TTemplateInfo info;
                tab.project->Load(file, info, 0);
            } catch (const std::exception& error) {
                (void)ShowMessageBox(ERROR, ProjectLoadFailureText(file, error.what()));
            }
        }
        project = tab.project.get();
    }
    // Runs without asking, because AddProject and SelectProject get here without passing through
    // TabChanging, where the user is asked.
    Host().DoneDebug();
    Host().ActivateProject(project);
    Host().CloseEditorWindow();
    // Read once, so that locking the tree and unlocking it further down follow the same answer
    // even if the option changes in between.
    const bool autoDesktop = Host().AutoDesktop();
    TProjectTree& tree = m_form.Tree();
    if (autoDesktop) {
        tree.LockRebuild(true);
    }
    m_form.SetProject(project);
    if (autoDesktop) {
        // The tree is rebuilt once the desktop gave it its state, also when reading failed.
        struct TUnlock {
            TProjectTree& tree;
            ~TUnlock() { tree.LockRebuild(false); }
        } unlock{tree};
        // Unless the user lets the windows follow the project, its desktop places none of them.
        struct TPlacementSkip {
            explicit TPlacementSkip(bool skip) { SetSkipFormPlacement(skip); }
            ~TPlacementSkip() { SetSkipFormPlacement(false); }
            TPlacementSkip(const TPlacementSkip&) = delete;
            TPlacementSkip& operator=(const TPlacementSkip&) = delete;
        } skip(!ProgramOptions().DskFormsWithMultiProject);
        Host().ClearAllBreakpoints();
        if (project != nullptr) {
            Host().ReadProjectDesktop(*project);
        }
    }
    UpdateCaption();
    m_form.UpdateStatusLine();
}

// A project named Pump gives "Project panel - Pump.ks". With no tab selected, or one not loaded
// yet, the plain title is shown.
void TAppPanel::UpdateCaption() {
    const TProjectStd* project = TabProject(m_selected);
    Host().SetPanelCaption(project != nullptr ? "Project panel - " + project->GetName() + ".ks"
                                              : std::string("Project panel"));
}

// The index goes to erase unchecked, so it must be a valid one. Neither the form nor the current
// project is touched; switching is up to the caller.
void TAppPanel::RemoveTab(int index) {
    m_tabs.erase(m_tabs.begin() + index);
    if (m_selected >= ProjectCount()) {
        m_selected = ProjectCount() - 1;
    }
}

void TAppPanel::CloseSelectedTab() {
    // The last tab is never removed here, so callers that close in a loop cannot count on the tab
    // count going down; just the main window's caption is refreshed.
    if (m_selected < 0 || ProjectCount() <= 1) {
        Host().UpdateMainCaption();
        return;
    }
    // Erasing the tab may release the last owner of the project, so the form has to let go of it
    // first.
    m_form.SetProject(nullptr);
    const int closed = m_selected;
    m_tabs.erase(m_tabs.begin() + closed);
    // The left neighbour takes over: closing tab 2 selects 1. Closing tab 0 selects the new tab 0,
    // the former second one, and it is loaded by the switch if need be.
    m_selected = std::max(0, closed - 1);
    SwitchToSelected();
}

std::string TAppPanel::TabHint(int index) const {
    const std::string file = GetProjectFile(index);
    if (IsUntitled(TabCaption(index))) {
        return SplitFileName(file).name;
    }
    return file;
}

void TAppPanel::ProgramRenamed(TPrjNode* node) {
    // The tree reports text changes of its nodes in general; the cast lets main modules through
    // and also turns a null node into an early return.
    const auto* main = dynamic_cast<const TMainProgram*>(node);
    if (main == nullptr) {
        return;
    }
    for (TTab& tab : m_tabs) {
        if (tab.project != nullptr && tab.project->MainModule() == main) {
            tab.caption = main->GetName();
            // From now on TabCaption returns the stored caption instead of the project's own name.
            tab.renamed = true;
            UpdateCaption();
        }
    }
}

// --- several projects ------------------------------------------------------------------------

TLines TAppPanel::MultiProjectsLines() const {
    TLines lines;
    // The count is an upper limit, not the exact number of entries: with four tabs, one selected
    // and another untitled, it says 3 but two entries follow. The reader passes over an empty
    // result for the third. Without tabs it is -1, and the reader's loop does not run.
    WriteInt64Field(lines, "MultipleProjectsOpened", ProjectCount() - 1);
    for (int i = ProjectCount(); i-- > 0;) {
        if (i == m_selected || IsUntitled(TabCaption(i))) {
            continue;
        }
        WriteStrField(lines, "M_Prj", GetProjectFile(i));
    }
    return lines;
}

void TAppPanel::WriteMultiProjects() {
    Host().WriteMultiProjectsFile(MultiProjectsLines());
}

void TAppPanel::ReadMultiProjectsLines(const TLines& lines) {
    // The list is taken up while there is at most one tab, so reading it again cannot mix it into
    // a set of projects already open.
    if (ProjectCount() >= 2) {
        return;
    }
    int cursor = 0;
    const int count =
        std::min(ReadIntField(lines, cursor, "MultipleProjectsOpened", 0), MaxListedProjects);
    for (int i = 0; i < count; ++i) {
        // The writer never leaves an entry empty; one of a hand-edited file is passed over.
        const std::string file = ReadStrField(lines, cursor, "M_Prj", "");
        // Files that have gone since the list was written are dropped silently, and so are those
        // that already have a tab.
        if (!file.empty() && FileExists(file) && FindProject(file) < 0) {
            AddNotLoadedProject(file);
        }
    }
}

void TAppPanel::ReadMultiProjects() {
    if (ProjectCount() >= 2) {
        return;
    }
    if (const std::optional<TLines> lines = Host().ReadMultiProjectsFile()) {
        ReadMultiProjectsLines(*lines);
    }
}

bool TAppPanel::AskSaveUntitledProjects() {
    const std::string selectedFile = GetProjectFile(m_selected);
    for (int i = ProjectCount(); i-- > 0;) {
        TProjectStd* project = TabProject(i);
        if (!IsUntitled(TabCaption(i)) || project == nullptr || !project->Modified()) {
            continue;
        }
        // The host saves the current project, so the tab must be selected before the question and
        // the save. After a cancel it stays selected.
        SelectProject(i);
        const int answer =
            ShowMessageBox(YNC_CNFRM, "Save current \"Untitled\" project before closing?");
        if (answer == ModalCancel) {
            return false;
        }
        if (answer == ModalYes) {
            (void)Host().SaveProject(*project);
            // The modified flag, not the result of SaveProject, decides whether the save took
            // place. A save that was given up thus stops the closing as well.
            if (project->Modified()) {
                return false;
            }
        } else {
            // Answering No drops the changes: with the flag cleared, a later check of Modified()
            // does not bring the question up again.
            project->SetModifiedFlag(false);
        }
    }
    if (const int back = FindProject(selectedFile); back >= 0) {
        SelectProject(back);
    }
    return true;
}

// Takes the list by value because closed files are struck off it. Listed tabs without a loaded
// project go first, then the selected project and the neighbours that take its place, then the
// rest. A refusal for the selected project ends everything, while one in the last pass is skipped
// and turns the result to false.
bool TAppPanel::CloseProjects(std::vector<std::string> files) {
    const auto listed = [&](const std::string& file) {
        return std::find(files.begin(), files.end(), file) != files.end();
    };
    for (int i = ProjectCount(); i-- > 0;) {
        const std::string file = GetProjectFile(i);
        // A tab that was never loaded has nothing to save, so it goes without asking the host, as
        // long as another tab remains.
        if (TabProject(i) == nullptr && listed(file) && ProjectCount() > 1) {
            const bool wasSelected = i == m_selected;
            RemoveTab(i);
            if (i < m_selected) {
                --m_selected;
            }
            std::erase(files, file);
            if (wasSelected) {
                SwitchToSelected();
            }
        }
    }
    // The selected project first: a refusal there ends the closing.
    for (int round = 0; round <= ProjectCount() && listed(GetProjectFile(m_selected)); ++round) {
        // The name is taken before the close, since afterwards the selection may belong to another
        // tab. The limit on rounds ends the loop even though CloseSelectedTab keeps the last tab.
        const std::string file = GetProjectFile(m_selected);
        TProjectStd* project = TabProject(m_selected);
        if (project == nullptr || !Host().CloseProject(*project, true)) {
            return false;
        }
        std::erase(files, file);
        CloseSelectedTab();
    }
    bool result = true;
    for (int i = ProjectCount(); i-- > 0;) {
        if (i >= ProjectCount()) {
            continue;
        }
        const std::string file = GetProjectFile(i);
        if (!listed(file)) {
            continue;
        }
        // Both the host's close and CloseSelectedTab act on the selected tab, so this one is
        // selected first. The project is fetched afterwards, since selecting may be what loads it.
        SelectProject(i);
        TProjectStd* project = TabProject(i);
        if (project == nullptr || !Host().CloseProject(*project, true)) {
            result = false;
            continue;
        }
        std::erase(files, file);
        CloseSelectedTab();
    }
    return result;
}

bool TAppPanel::CloseAllProjects() {
    std::vector<std::string> files;
    for (int i = 0; i < ProjectCount(); ++i) {
        files.push_back(GetProjectFile(i));
    }
    return files.empty() || CloseProjects(files);
}

void TAppPanel::SaveModifiedProjects() {
    std::vector<std::string> files;
    for (int i = 0; i < ProjectCount(); ++i) {
        const TProjectStd* project = TabProject(i);
        const std::string file = GetProjectFile(i);
        // Tabs that share a file give one line in the dialog; the saving loop below goes through
        // all tabs and so reaches each of them.
        if (project != nullptr && project->Modified() &&
            std::find(files.begin(), files.end(), file) == files.end()) {
            files.push_back(file);
        }
    }
    if (files.empty()) {
        if (ProjectCount() > 0) {
            (void)ShowMessageBox(INFO, "All projects are saved");
        } else {
            WarningBeep();
        }
        return;
    }
    const std::optional<std::vector<bool>> checked =
        Host().RunCheckList("Save Selected Projects ...", "\rSelect project(s) to save", files,
                            std::vector<bool>(files.size(), true));
    if (!checked) {
        return;
    }
    const std::string selectedFile = GetProjectFile(m_selected);
    // The answers match the files by position. Stopping at the shorter of the two lists keeps a
    // short answer from being read past its end.
    for (std::size_t f = 0; f < files.size() && f < checked->size(); ++f) {
        if (!(*checked)[f]) {
            continue;
        }
        for (int i = 0; i < ProjectCount(); ++i) {
            TProjectStd* project = TabProject(i);
            if (project != nullptr && project->Modified() && GetProjectFile(i) == files[f]) {
                SelectProject(i);
                (void)Host().SaveProject(*project);
            }
        }
    }
    // If the file is no longer found, for example after a save under another name, FindProject
    // gives -1 and the selection stays where it is.
    SelectProject(FindProject(selectedFile));
}

void TAppPanel::CloseProjectsCommand() {
    std::vector<std::string> files;
    for (int i = 0; i < ProjectCount(); ++i) {
        const std::string file = GetProjectFile(i);
        // Judged by the file name rather than the tab's caption, so a renamed tab does not change
        // what is offered. Tabs not loaded yet are offered too.
        if (!IsUntitled(NameWithoutExtension(SplitFileName(file)))) {
            files.push_back(file);
        }
    }
    if (files.empty()) {
        WarningBeep();
        return;
    }
    const std::optional<std::vector<bool>> checked =
        Host().RunCheckList("Close Selected Projects ...", "\rSelect project(s) to close", files,
                            std::vector<bool>(files.size(), false));
    if (!checked) {
        return;
    }
    std::vector<std::string> chosen;
    for (std::size_t f = 0; f < files.size() && f < checked->size(); ++f) {
        if ((*checked)[f]) {
            chosen.push_back(files[f]);
        }
    }
    (void)CloseProjects(chosen);
}

// --- memory copies ---------------------------------------------------------------------------

void TAppPanel::temporarySaveAllProjects() {
    if (m_saved) {
        throw std::runtime_error("Nested temporarySaveAllProjects");
    }
    // The list exists from here on even if no project can be written, so HoldsSavedProjects is
    // true and a matching restore does not throw.
    m_saved.emplace();
    for (int i = ProjectCount(); i-- > 0;) {
        const TProjectStd* project = TabProject(i);
        if (project == nullptr) {
            continue;
        }
        TLines lines;
        try {
            project->WriteProjectText(lines, nullptr);
        } catch (const std::exception&) {
            // A project that cannot be written keeps no copy: the restore leaves it as it is.
            continue;
        }
        m_saved->emplace_back(GetProjectFile(i), std::move(lines));
    }
}

void TAppPanel::RestoreAllProjects() {
    if (!m_saved) {
        throw std::runtime_error("TempAllProjectStatus not defined");
    }
    // The copies were stored from the last tab to the first, so walking them backwards restores
    // the first tab first.
    for (auto it = m_saved->rbegin(); it != m_saved->rend(); ++it) {
        // The tab is looked up again by file, as indices may have changed since the copy. If it
        // was closed meanwhile, FindProject gives -1, TabProject gives null and the copy is passed
        // over.
        TProjectStd* project = TabProject(FindProject(it->first));
        if (project == nullptr) {
            continue;
        }
        // One project that cannot be read back must not keep the others from theirs; the user
        // learns which one stayed empty and why.
        try {
            (void)project->Clear(false);
            int cursor = 0;
            TTemplateInfo info;
            (void)project->LoadFromText(it->second, cursor, 0, info);
        } catch (const std::exception& error) {
            (void)ShowMessageBox(ERROR, ProjectLoadFailureText(it->first, error.what()));
        }
    }
    // The copies go even when some project failed to load; otherwise the next
    // temporarySaveAllProjects would throw as nested.
    DiscardSavedProjects();
}

void TAppPanel::DiscardSavedProjects() {
    m_saved.reset();
}

} // namespace ds
