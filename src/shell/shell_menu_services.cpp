#include "shell/shell_menu_services.h"

#include "shell/internal_make.h"
#include "shell/main_panel_presenter.h"
#include "shell/shell_services.h"

#include "codegen/generated_file_ops.h"
#include "environment/env_config.h"
#include "foundation/data_roots.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "items/i_shell.h"
#include "items/i_source_editor.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/comp.h"
#include "project/i_debugger.h"
#include "project/project_std.h"

namespace ds {

namespace {
// The editor's reload of the files changed on disk, without asking.
constexpr int ForcedReload = 1;
// The Errors window's entries of the generation groups; tool entries stay.
constexpr TMessageFlags CheckDeleteMask = 0x800;
} // namespace

TProjectStd* TShellBuildServices::Project() const {
    return m_shell.CurrentProject();
}

bool TShellBuildServices::Terminating() const {
    return Environment().AppTerminating || m_panel.Terminating();
}

int TShellBuildServices::BusyLevel() const {
    return m_panel.BusyLevel();
}

void TShellBuildServices::BeginBusy(std::string_view caption) {
    m_panel.BeginBusy(caption);
}

void TShellBuildServices::EndBusy(bool all) {
    m_panel.EndBusy(all);
}

std::string TShellBuildServices::ActiveToolWindow() const {
    return Shell().ActiveWindowName();
}

void TShellBuildServices::BringWindowToFront(std::string_view name) {
    Shell().BringWindowToFront(name);
}

bool TShellBuildServices::HasProject() const {
    return Project() != nullptr;
}

bool TShellBuildServices::HasCpuBean() const {
    const TProjectStd* project = Project();
    return project != nullptr && project->TargetCpuBean() != nullptr;
}

std::string TShellBuildServices::MakefileName() const {
    const TProjectStd* project = Project();
    if (project == nullptr) {
        return {};
    }
    const std::string stored = GetMakefileName(project->Status());
    return stored.empty() ? std::string() : ResolveStoredPath(stored);
}

bool TShellBuildServices::Autodependency() const {
    return Environment().Options.Autodependency;
}

bool TShellBuildServices::Frozen() const {
    const TProjectStd* project = Project();
    return project != nullptr && project->Status().Frozen;
}

bool TShellBuildServices::GenerationFailed() const {
    const TProjectStd* project = Project();
    return project != nullptr && project->LastGenerationFailed();
}

bool TShellBuildServices::CodeOutOfDate() const {
    const TProjectStd* project = Project();
    return project != nullptr && project->GetNeedsGeneration();
}

void TShellBuildServices::SetCodeOutOfDate() {
    if (TProjectStd* project = Project()) {
        project->SetNeedsGeneration(true);
    }
}

bool TShellBuildServices::BuildPending() const {
    const TProjectStd* project = Project();
    return project != nullptr && project->BuildPending();
}

void TShellBuildServices::SetBuildPending(bool pending) {
    if (TProjectStd* project = Project()) {
        project->SetBuildPending(pending);
    }
}

void TShellBuildServices::SetBuildState(bool built) {
    if (TProjectStd* project = Project()) {
        project->SetBuildState(built);
    }
}

bool TShellBuildServices::PrepareGeneration() {
    TProjectStd* project = Project();
    return project != nullptr && project->prepareGeneration();
}

bool TShellBuildServices::GenerateCode() {
    TProjectStd* project = Project();
    return project != nullptr && project->generateCode();
}

bool TShellBuildServices::TargetRunning() const {
    return Debugger().IsTargetRunning();
}

bool TShellBuildServices::TargetHalted() const {
    return Debugger().IsTargetHalted();
}

bool TShellBuildServices::DoneDebug() {
    return Debugger().DoneDebug() == 0;
}

bool TShellBuildServices::SaveModifiedEditorFiles(std::string_view reason, bool withoutAsking) {
    return SourceEditor().SaveModifiedEditorFiles(reason, !withoutAsking) != 2;
}

void TShellBuildServices::ReloadEditorFiles() {
    SourceEditor().CheckEditorFilesOnDisk(ForcedReload);
}

std::string TShellBuildServices::ActiveEditorFile() const {
    return SourceEditor().GetActiveEditorFile();
}

bool TShellBuildServices::FileExists(std::string_view path) const {
    return ds::FileExists(path);
}

std::string TShellBuildServices::InstallRoot() const {
    return ds::InstallRoot();
}

bool TShellBuildServices::RunInternalMake(std::string_view commandLine) {
    TProjectStd* project = Project();
    if (project == nullptr) {
        return false;
    }
    TKS_Sts& status = project->Status();
    return ds::RunInternalMake("", commandLine,
                               ResolveStoredPath(status.GenerationInfo.LastGenCompiledDir),
                               status.ErrorReport());
}

TProjectStd* TShellMenuServices::Project() const {
    return m_shell.CurrentProject();
}

TMenuFacts TShellMenuServices::Facts() const {
    TMenuFacts facts;
    const TProjectStd* project = Project();
    if (project == nullptr) {
        return facts;
    }
    facts.frozen = project->Status().Frozen;
    facts.codeOutOfDate = project->GetNeedsGeneration();
    facts.hasCpuBean = project->TargetCpuBean() != nullptr;
    facts.hasCpuComponent = facts.hasCpuBean;
    facts.codeGenerated = project->GeneratedCpu() != nullptr;
    facts.canUndoGeneration =
        !facts.frozen && facts.codeGenerated && project->LastGenerationFailed();
    if (Debugger().IsTargetRunning()) {
        facts.debugState = DebugStateRunning;
    } else if (Debugger().IsTargetHalted()) {
        facts.debugState = DebugStateStopped;
    }
    return facts;
}

void TShellMenuServices::Show(TMenuItem item, bool extended) {
    if (item == TMenuItem::ErrorWindow) {
        m_shell.ShowErrorWindow();
        return;
    }
    if (onShow) {
        onShow(item, extended);
    }
}

void TShellMenuServices::RefreshEditCommands() {
    Shell().RefreshEditCommands();
}

void TShellMenuServices::UndoGeneration() {
    if (TProjectStd* project = Project()) {
        project->undoGeneration();
    }
}

void TShellMenuServices::SetFrozen(bool frozen) {
    if (TProjectStd* project = Project()) {
        project->Status().Frozen = frozen;
    }
}

void TShellMenuServices::MarkModified() {
    if (TProjectStd* project = Project()) {
        project->SetModifiedFlag(true);
    }
}

void TShellMenuServices::DeleteNonToolMessages() {
    if (TProjectStd* project = Project()) {
        (void)project->Status().ErrorReport().DeleteMessages(CheckDeleteMask, "");
    }
}

TErrorCounts TShellMenuServices::CountMessages() const {
    const TProjectStd* project = Project();
    if (project == nullptr) {
        return {};
    }
    const IErrorReport& report = project->Status().ErrorReport();
    return {report.ErrorCount(), report.WarningCount(), report.HintCount()};
}

void TShellMenuServices::RecheckAll() {
    if (TProjectStd* project = Project()) {
        (void)project->RecheckAll();
    }
}

void TShellMenuServices::ProcessPendingRequests() {
    if (TProjectStd* project = Project()) {
        project->ProcessPendingRequests();
    }
}

int TShellMenuServices::BeanCount() const {
    const TProjectStd* project = Project();
    return project == nullptr ? 0 : project->GetBeanCount();
}

bool TShellMenuServices::AddBean(std::string_view name, bool autoConnect) {
    TProjectStd* project = Project();
    if (project == nullptr) {
        return false;
    }
    const TComp* bean = project->AddBean(name, "", autoConnect, true, true);
    return bean != nullptr && bean != project->TargetCpuBean();
}

} // namespace ds
