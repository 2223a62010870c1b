#include "shell/shell_services.h"

#include "shell/help_pages.h"
#include "shell/i_help_commands.h"
#include "shell/tool_gen_services.h"
#include "shell/update_installer.h"

#include "codegen/doc_indexes.h"
#include "codegen/model_services.h"
#include "cpu/i_update_run_shell.h"
#include "cpu/update_run.h"
#include "environment/env_config.h"
#include "environment/palette_pages.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/path_utils.h"
#include "foundation/undo_queue.h"
#include "foundation/user_colors.h"
#include "items/glbl_item.h"
#include "items/i_shell.h"
#include "items/i_source_editor.h"
#include "items/type_spec.h"
#include "platform/file_system.h"
#include "platform/main_thread_calls.h"
#include "platform/path_resolver.h"
#include "project/comp.h"
#include "project/i_bean_project.h"
#include "project/i_cpu_views.h"
#include "project/i_generation_driver.h"
#include "project/i_project_windows.h"
#include "project/prj_node.h"
#include "project/program_options.h"
#include "project/project.h"
#include "project/project_std.h"
#include "template/compiler_desc.h"
#include "template/macro_processor.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ds {

void DefineLanguageSymbols(TKS_Sts& status) {
    if (!status.MacroProcessor) {
        return;
    }
    TMacroProcessor& processor = *status.MacroProcessor;
    const bool described = status.Compiler != nullptr;
    processor.RedefineGlobal("Language", described && status.Language.has_value()
                                             ? std::string_view(status.Compiler->Language)
                                             : std::string_view("unknown"));
    processor.RedefineGlobal("Compiler", described ? std::string_view(status.Compiler->Name)
                                                   : std::string_view("unknown"));
    processor.ClearCurrentLists();
    if (status.Project != nullptr) {
        status.Project->ReloadBeanDescriptions();
    }
}

IMultiProjectPanel::~IMultiProjectPanel() = default;
IStartPanel::~IStartPanel() = default;

namespace {

// The panel's stand-in: one tab whose project the next one replaces.
class TSingleProjectPanel final : public IMultiProjectPanel {
public:
    explicit TSingleProjectPanel(TShellServices& services) : m_services(services) {}
    [[nodiscard]] int ProjectCount() const override {
        return m_services.CurrentProject() != nullptr ? 1 : 0;
    }
    [[nodiscard]] std::string GetProjectFile(int index) const override {
        return index == 0 && ProjectCount() == 1 ? m_services.CurrentProject()->GetFileName()
                                                 : std::string();
    }
    [[nodiscard]] int FindProject(std::string_view fileName) const override {
        if (ProjectCount() == 0) {
            return -1;
        }
        const std::string file = GetProjectFile(0);
        return SameText(SplitFileName(file).directory, SplitFileName(fileName).directory) &&
                       SameText(FileNameNoExt(file), FileNameNoExt(fileName))
                   ? 0
                   : -1;
    }
    [[nodiscard]] int SelectedTab() const override { return ProjectCount() - 1; }
    [[nodiscard]] bool HoldsSeveral() const override { return false; }
    void SelectProject(int) override {}
    void AddProject(std::shared_ptr<TProjectStd> project) override {
        m_services.ActivateProject(std::move(project));
    }
    void CloseSelectedTab() override {}
    void ReadMultiProjects() override {}
    void WriteMultiProjects() override {}
    [[nodiscard]] bool AskSaveUntitledProjects() override { return true; }
    [[nodiscard]] bool CloseAllProjects() override {
        return m_services.CurrentProject() == nullptr ||
               m_services.Files().CloseCurrentProject(true);
    }

private:
    TShellServices& m_services;
};

} // namespace

TShellServices::TShellServices(TModelStartInputs inputs)
    : m_inputs(std::move(inputs)), m_singlePanel(std::make_unique<TSingleProjectPanel>(*this)),
      m_panel(m_singlePanel.get()) {
    // The makefiles name the compiler the Tools menu runs.
    m_inputs.cpuGenServices = &ProgramCpuGenServices();
    SetProgramOptions(&m_options);
    m_desktop.onOptionsRead = [this](const TDesktopProjectOptions& options) {
        ApplyDesktopProjectOptions(options);
    };
    m_desktop.onFormerProjectDir = [this](const std::string& formerProjectDir) {
        if (m_project) {
            m_project->Status().FormerProjectDir = formerProjectDir;
        }
    };
    // What a damaged desktop lost is listed under the file, as a warning: the rest was read.
    m_desktop.onDamaged = [this](const std::string& file, int line, const std::string& message) {
        TKS_Sts* status = m_project ? &m_project->Status() : GlobalStatus();
        if (status != nullptr) {
            status->ErrorReport().AddFileMessage(mfWarning, file, line, message);
        }
    };
}

void TShellServices::ApplyDesktopProjectOptions(const TDesktopProjectOptions& options) {
    if (!m_project) {
        return;
    }
    TKS_Sts& status = m_project->Status();
    status.UndoCodeGeneration = options.generateUndo;
    if (status.UndoQueue) {
        // Each step keeps a copy of the project: a damaged desktop must not ask for millions.
        status.UndoQueue->SetDepth(static_cast<int>(
            std::min(options.undoDepth, static_cast<std::uint32_t>(MaxUndoDepth))));
    }
}

TShellServices::~TShellServices() {
    Shutdown();
    SetProgramOptions(nullptr);
}

void TShellServices::Shutdown() {
    m_panel = m_singlePanel.get();
    ActivateProject(nullptr);
    m_model.reset();
}

void TShellServices::SetProjectPanel(IMultiProjectPanel* panel) {
    m_panel = panel != nullptr ? panel : m_singlePanel.get();
}

std::shared_ptr<TProjectStd> TShellServices::NewProject() {
    return std::make_shared<TProjectStd>();
}

void TShellServices::ActivateProject(std::shared_ptr<TProjectStd> project) {
    if (project == m_project) {
        return;
    }
    // A CPU the CPU Types Overview previews stands in for the project current when it was
    // shown, and the overview ends the preview on the project current when it closes: the
    // project left ends it now, or it would keep the overview's bean after the window freed it.
    if (m_project && m_project->IsCpuPreview()) {
        m_project->EndCpuPreview();
    }
    // The old project leaves the current places before it may be destroyed.
    MakeProjectCurrent(project.get());
    if (onCurrentProjectChanged) {
        onCurrentProjectChanged(project.get());
    }
    std::swap(m_project, project);
    Shell().UpdateFreezeState();
    if (m_project) {
        m_project->RefreshAfterChange(true);
        (void)m_project->RecheckAll();
        m_project->NotifyActivated();
    }
    ForgetOtherProjectsNode();
    // The meters and the selector's fitting beans are the current project's.
    CpuViews().UpdateMeters();
    BeanSelector().RebuildTree();
    m_files.UpdateCaption();
}

// The inspector shows only what the current project holds: a bean of a project in another tab
// would take the user's edits to a project the panel no longer shows, and an empty project
// has nothing to show. The project panel hands over the new project's node as it selects one.
void TShellServices::ForgetOtherProjectsNode() {
    IInspectorWindow& inspector = InspectorWindow();
    const TPrjNode* node = inspector.InspectedNode();
    if (node == nullptr || (m_project && node->Owner() == &m_project->Status())) {
        return;
    }
    const TInspectMode mode = inspector.InspectMode();
    inspector.SetInspectMode(TInspectMode::Nothing);
    if (mode != TInspectMode::Nothing) {
        inspector.SetInspectMode(mode);
    }
}

void TShellServices::SelectProjectTab(std::string_view projectName) {
    IMultiProjectPanel& panel = Panel();
    const auto caption = [&panel](int tab) { return FileNameNoExt(panel.GetProjectFile(tab)); };
    const int selected = panel.SelectedTab();
    if (selected >= 0 && selected < panel.ProjectCount() && caption(selected) == projectName) {
        return;
    }
    for (int tab = 0; tab < panel.ProjectCount(); ++tab) {
        if (caption(tab) == projectName) {
            panel.SelectProject(tab);
            return;
        }
    }
}

std::string DefaultProjectsDir() {
    const std::string projects = JoinPath(UserDataRoot(), "Projects") + "/";
    return DirectoryExists(projects) ? projects : UserDataRoot();
}

void TShellServices::CreateInitialProject() {
    StdProjectSettings().defaultProjectDir = DefaultProjectsDir();
    if (m_project) {
        m_project->SetFileName(DefaultProjectsDir() + "Untitled.ks");
        return;
    }
    Panel().AddProject(NewProject());
}

TEnvironmentFileContext TShellServices::EnvironmentContext() const {
    TEnvironmentFileContext context;
    if (m_project) {
        context.projectDir = m_project->GetProjectDir();
        context.projectName = m_project->GetName();
    }
    context.currentFolder = context.projectDir.empty() ? UserDataRoot() : context.projectDir;
    // The date of the last web update holds only for the address it was checked at.
    context.updateAddress = Environment().UpdatePageUrl;
    context.colors = &UserColors();
    return context;
}

TDesktopContext TShellServices::DesktopContext() const {
    TDesktopContext context;
    if (m_project) {
        context.projectDir = m_project->GetProjectDir();
        context.projectName = m_project->GetName();
        const TKS_Sts& status = m_project->Status();
        context.project.undoDepth = static_cast<std::uint32_t>(status.UndoQueue->GetDepth());
        context.project.generateUndo = status.UndoCodeGeneration;
    }
    context.installRoot = InstallRoot();
    context.userDataRoot = UserDataRoot();
    return context;
}

void TShellServices::ChooseDesktop() {
    (void)m_desktop.ChooseAndRead(m_options.EncodeDesktopFile, DesktopContext());
}

void TShellServices::WriteDesktop(bool userLayout) {
    (void)m_desktop.Write(m_options.EncodeDesktopFile, DesktopContext(), userLayout);
    // A user layout is about windows only.
    if (userLayout) {
        return;
    }
    // The palette editor leaves its pages to the desktop's writer. A failure was asked about
    // already; the pages stay marked, so that the next desktop write tries again.
    if (PalettePages().changed) {
        try {
            if (SavePalettePages()) {
                PalettePages().changed = false;
            }
        } catch (const std::exception& error) {
            ShowCaughtError(error, WARN);
        }
    }
    // The remembered dialog folders go with the desktop, so that a program that ends without
    // its close (a crash, a kill) still finds them.
    (void)m_lastDirs.Write();
}

void TShellServices::WriteDesktopIfAuto() {
    if (AutoSaveDesktop()) {
        WriteDesktop();
    }
}

void TShellServices::ReadEnvironmentConfiguration() {
    // The inputs hold the command line's "WD=" root: the catalogue is read from it.
    m_model = StartModel(m_inputs);
    // The index pages over the installed documentation (Help > Beans opens the bean index),
    // written into the user data root once the catalogue, categories and keywords are read. A
    // failure loses only the pages; it is shown, and the start goes on.
    try {
        GenerateDocIndexes(*GlobalStatus(), m_model->CompilerDescriptions());
    } catch (const std::exception& error) {
        ShowCaughtError(error, WARN);
    }
}

bool TShellServices::LoadProject(const std::string& file) {
    return m_files.LoadProject(file, nullptr, 0);
}

void TShellServices::ShowErrorWindow() {
    if (onShowErrorWindow) {
        onShowErrorWindow();
    }
}

namespace {

// Removes the marker from both data roots, in whatever letter case it was written there (a
// package may name it in capitals, a setup puts it in the installation): the installer finds it
// so, and one left would ask for a restart after every later installation. True when one was
// there.
bool TakeMarker(std::string_view marker) {
    bool found = false;
    for (const std::string* root : {&UserDataRoot(), &InstallRoot()}) {
        if (root->empty()) {
            continue;
        }
        const std::string native = ResolveUnderRoot(*root, marker);
        if (RemoveFile(native)) {
            NotePathRemoved(native);
            found = true;
        }
    }
    return found;
}

} // namespace

void TShellServices::ApplyDatabaseMarkers() {
    (void)TakeMarker(DoNotUpdateDatabasesMarker);
    if (TakeMarker(DoUpdateDatabasesMarker)) {
        TNullUpdateRunShell nowhere;
        UpdateBeanDatabases(*GlobalStatus(), m_updateShell != nullptr ? *m_updateShell : nowhere);
    }
}

void TShellServices::ApplyPendingTargetCpu() {
    if (m_project) {
        m_project->ApplyPendingTargetCpu();
    }
}

void TShellServices::RunPendingMainThreadCalls() {
    (void)DefaultMainThreadCalls().RunPending();
}

void TShellServices::ProcessPendingRequests() {
    m_project->ProcessPendingRequests();
}

void TShellServices::CheckFilesOnDisk() {
    if (m_project) {
        // Type files edited outside the program take effect before the project's own check.
        ReloadChangedTypeFiles(m_project->Status());
        m_project->CheckFileChangedOnDisk();
    }
    // The editor's open files, changed or removed by other programs.
    SourceEditor().CheckEditorFilesOnDisk(0);
}

void TShellServices::SelectorIdleStep() {
    BeanSelector().IdleStep();
}

std::optional<bool> TShellServices::DisassemblyIdleStep() {
    if (!SourceEditor().HasEditorWindow()) {
        return std::nullopt;
    }
    return disassemblyIdle && disassemblyIdle();
}

bool TShellServices::GeneratedFilesChanged() {
    if (!m_project) {
        return false;
    }
    const std::vector<std::string>& used = m_project->UsedSourceFiles();
    return std::any_of(used.begin(), used.end(), [](const std::string& entry) {
        return GenerationDriver().GeneratedFilesChanged(entry);
    });
}

void TShellServices::SetCodeOutOfDate() {
    if (m_project) {
        m_project->SetNeedsGeneration(true);
    }
}

std::string TShellServices::UndoCaption() const {
    return m_project ? m_project->Status().UndoQueue->UndoCaption() : std::string();
}

std::string TShellServices::RedoCaption() const {
    return m_project ? m_project->Status().UndoQueue->RedoCaption() : std::string();
}

bool TShellServices::CodeFrozen() const {
    return m_project && m_project->Status().Frozen;
}

void TShellServices::InstallUpdatePackages(std::string_view text) {
    HelpCommands().InstallUpdatePackages(text);
}

void TShellServices::FindMissingToolsAtStart() {
    FindMissingToolsOnMarker(toolSearchPlaces());
}

void TShellServices::OfferUpdatePackages() {
    const std::vector<std::string> found = DataFiles().FindDataFiles("UPDATE\\*.KSupd", 0, false);
    if (found.empty()) {
        return;
    }
    const std::string question =
        found.size() == 1 ? "There is an update package in subdirectory UPDATE\\ (" +
                                found.front() + "). Install now?"
                          : "There are some update packages in subdirectory UPDATE\\ (" +
                                std::to_string(found.size()) + " packages found). Install now?";
    if (ShowMessageBox(YN_CNFRM, question) == ModalYes) {
        InstallUpdatePackages(UpdateFolderToken);
    }
}

void TShellServices::UndoRedo(bool redo) {
    if (m_project) {
        m_project->UndoRedo(redo);
    }
}

void TShellServices::CloseCurrentProject() {
    (void)m_files.CloseProject(true);
}

bool TShellServices::SaveCurrentProject() {
    return m_project && m_files.SaveProject();
}

bool TShellServices::AskSaveUntitledProjects() {
    return Panel().AskSaveUntitledProjects();
}

void TShellServices::WriteMultiProjects() {
    Panel().WriteMultiProjects();
}

void TShellServices::WriteOpenHistory() {
    (void)m_history.Write();
}

void TShellServices::WriteEnvironmentFile() {
    if (m_keepEnvironmentFile) {
        return;
    }
    (void)ds::WriteEnvironmentFile(m_options, EnvironmentContext());
}

std::string TShellServices::CurrentProjectName() const {
    return m_project ? m_project->GetName() : std::string();
}

void TShellServices::WriteGlobalValues() {
    (void)m_lastDirs.Write();
    // The usual values of global items the user chose to keep, for the next start.
    (void)SaveRememberedDefaults();
}

void TShellServices::SetErrorWindowIgnoresEntries(bool ignore) {
    if (onErrorWindowIgnoresEntries) {
        onErrorWindowIgnoresEntries(ignore);
    }
}

bool TShellServices::CloseAllProjects() {
    return Panel().CloseAllProjects();
}

void TShellServices::OpenStartProjects(bool projectsOnCommandLine,
                                       const std::function<void()>& chooserStarts) {
    // The environment file gives "last" now that the model knows its data roots.
    m_lastProject = ReadEnvironmentFile(m_options, EnvironmentContext());
    int choice = static_cast<int>(TStartChoice::OpenLast);
    if (!projectsOnCommandLine && m_options.ShowStartPanel && m_startPanel != nullptr) {
        // "last" can be reopened when it names a project file, or a folder with a desktop.
        const bool canReopen =
            !m_lastProject.empty() &&
            ((!m_lastProject.ends_with('/') && FileExists(m_lastProject)) ||
             FileExists(SplitFileName(m_lastProject).directory + "CpuKelvn.dsk"));
        if (chooserStarts) {
            chooserStarts();
        }
        const std::optional<int> chosen = m_startPanel->RunStartPanel(canReopen);
        if (!chosen) {
            // The chooser could not be shown: the program starts with its empty project.
            StartWithoutProject();
            return;
        }
        choice = *chosen;
    }
    switch (choice) {
    case static_cast<int>(TStartChoice::None):
    case static_cast<int>(TStartChoice::OpenLast):
        ReopenLastProject(projectsOnCommandLine);
        return;
    case static_cast<int>(TStartChoice::OpenExisting):
    case static_cast<int>(TStartChoice::OpenReference):
        if (!m_files.OpenOrBrowseProject(choice == static_cast<int>(TStartChoice::OpenReference))) {
            StartWithoutProject();
        }
        return;
    case static_cast<int>(TStartChoice::NewProject):
        // The start's empty project takes the template: no second untitled tab beside it.
        (void)m_files.NewProjectFromDialog(true);
        StartWithoutProject();
        return;
    case static_cast<int>(TStartChoice::Tutorial):
        StartTutorial();
        return;
    case static_cast<int>(TStartChoice::EndProgram):
        if (onEndProgram) {
            onEndProgram();
        }
        return;
    default:
        return;
    }
}

void TShellServices::ReopenLastProject(bool projectsOnCommandLine) {
    std::string last = m_lastProject;
    std::uint16_t flags = TProjectLoadFlags::History;
    if (projectsOnCommandLine) {
        last = m_project != nullptr ? m_project->GetFileName() : std::string();
    } else if (last.ends_with('/')) {
        last = m_desktop.Read(last + std::string(FolderDesktopName), DesktopContext());
        flags |= TProjectLoadFlags::NoDesktop;
    }
    if (last.empty() || IsUntitledName(last)) {
        StartWithoutProject();
        return;
    }
    if (Panel().FindProject(last) < 0 && !m_files.LoadProject(last, nullptr, flags)) {
        ShowErrorWindow();
    }
    Panel().ReadMultiProjects();
    ShowStartWindows();
}

void TShellServices::StartTutorial() {
    ShowStartWindows();
    const std::string project = ConfiguredPage(Environment().TutorialProjects, {}, true);
    if (const std::optional<std::string> root =
            project.empty() ? std::nullopt : DataFiles().FindDataRootPlain(project)) {
        // The data roots refuse names that would leave them, so the name resolves.
        if (!m_files.LoadProject(ResolveUnderRoot(*root, project), nullptr,
                                 TProjectLoadFlags::History)) {
            ShowErrorWindow();
        }
    }
    const TComp* cpu = m_project != nullptr ? m_project->TargetCpuBean() : nullptr;
    ShowTutorialCourseHelp(HelpCommands(), cpu != nullptr ? cpu->GetName() : std::string());
}

void TShellServices::StartWithoutProject() {
    ChooseDesktop();
    if (m_desktop.onArrange) {
        m_desktop.onArrange();
    }
    ShowStartWindows();
    ShowErrorWindow();
}

void TShellServices::ShowStartWindows() {
    if (onShowStartWindows) {
        onShowStartWindows();
    } else {
        m_files.ShowProjectWindows();
    }
}

} // namespace ds
