#include "shell/shell_services.h"

#include "cpu/i_update_run_shell.h"
#include "cpu/update_run.h"
#include "foundation/ascii.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/undo_queue.h"
#include "platform/file_system.h"
#include "platform/main_thread_calls.h"
#include "project/i_bean_project.h"
#include "project/project.h"
#include "project/project_std.h"
#include "template/compiler_desc.h"
#include "template/macro_processor.h"

#include <exception>
#include <utility>

namespace ds {

void DefineLanguageSymbols(TKS_Sts& status) {
    if (!status.MacroProcessor) {
        return;
    }
    TMacroProcessor& processor = *status.MacroProcessor;
    const bool described = status.Compiler != nullptr;
    processor.RedefineGlobal("Language", described && status.Language != nullptr
                                             ? std::string_view(status.Compiler->Language)
                                             : std::string_view("unknown"));
    processor.RedefineGlobal("Compiler", described ? std::string_view(status.Compiler->Name)
                                                   : std::string_view("unknown"));
    processor.ClearCurrentLists();
}

TShellServices::TShellServices(TModelStartInputs inputs) : m_inputs(std::move(inputs)) {}

TShellServices::~TShellServices() {
    Shutdown();
}

void TShellServices::Shutdown() {
    MakeCurrent(nullptr);
    m_model.reset();
}

void TShellServices::MakeCurrent(std::unique_ptr<TProjectStd> project) {
    // The old project leaves the current places before it is destroyed.
    MakeProjectCurrent(project.get());
    if (onCurrentProjectChanged) {
        onCurrentProjectChanged(project.get());
    }
    std::swap(m_project, project);
}

std::string DefaultProjectsDir() {
    const std::string projects = JoinPath(UserDataRoot(), "Projects") + "/";
    return DirectoryExists(projects) ? projects : UserDataRoot();
}

void TShellServices::CreateInitialProject() {
    StdProjectSettings().defaultProjectDir = DefaultProjectsDir();
    MakeCurrent(std::make_unique<TProjectStd>());
}

void TShellServices::ReadEnvironmentConfiguration() {
    m_model = StartModel(m_inputs);
    // The start sets the default roots again; the folder of the command line's "WD=" was made
    // and checked when it was read.
    // TODO: hand the chosen root to the start itself, so the catalogue of that root is read.
    if (!m_chosenUserDataRoot.empty()) {
        (void)SetUserDataRoot(m_chosenUserDataRoot);
    }
}

bool TShellServices::LoadProject(const std::string& file) {
    std::unique_ptr<TProjectStd> previous = std::move(m_project);
    MakeCurrent(std::make_unique<TProjectStd>());
    try {
        TTemplateInfo info;
        m_project->Load(file, info, 0x100);
        return true;
    } catch (const std::exception& error) {
        ShowMessageBox(ERROR,
                       "Cannot load project from file: \"" + file + "\"\n (" + error.what() + ")");
    }
    MakeCurrent(previous ? std::move(previous) : std::make_unique<TProjectStd>());
    return false;
}

void TShellServices::ShowErrorWindow() {
    if (onShowErrorWindow) {
        onShowErrorWindow();
    }
}

void TShellServices::ApplyDatabaseMarkers() {
    // The markers live in the user data root: the installation is never written.
    const std::string config = JoinPath(UserDataRoot(), "Config");
    (void)RemoveFile(JoinPath(config, "DoNotUpdateCDB.$$$"));
    if (RemoveFile(JoinPath(config, "DoUpdateCDB.$$$"))) {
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
        m_project->CheckFileChangedOnDisk();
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

bool TShellServices::AskSave() {
    if (!m_project || !m_project->Modified()) {
        return true;
    }
    const std::string name = m_project->GetFileName();
    const int answer =
        ShowMessageBox(YNC_CNFRM, "Save current project before closing?\r(" + name + ")");
    if (answer == ModalCancel || answer == ModalNone) {
        return false;
    }
    return answer != ModalYes || m_project->SaveProject(false, false);
}

void TShellServices::CloseCurrentProject() {
    if (!AskSave()) {
        return;
    }
    m_project->Close(true);
    MakeCurrent(std::make_unique<TProjectStd>());
}

bool TShellServices::SaveCurrentProject() {
    return m_project && m_project->SaveProject(false, false);
}

void TShellServices::WriteOpenHistory() {
    if (onWriteOpenHistory) {
        onWriteOpenHistory();
    }
}

void TShellServices::WriteEnvironmentFile() {
    if (onWriteEnvironmentFile) {
        onWriteEnvironmentFile();
    }
}

std::string TShellServices::CurrentProjectName() const {
    return m_project ? m_project->GetName() : std::string();
}

void TShellServices::WriteGlobalValues() {
    if (onWriteGlobalValues) {
        onWriteGlobalValues();
    }
}

void TShellServices::SetErrorWindowIgnoresEntries(bool ignore) {
    if (onErrorWindowIgnoresEntries) {
        onErrorWindowIgnoresEntries(ignore);
    }
}

bool TShellServices::CloseAllProjects() {
    if (!AskSave()) {
        return false;
    }
    if (m_project && !m_project->Close(true)) {
        return false;
    }
    MakeCurrent(nullptr);
    return true;
}

} // namespace ds
