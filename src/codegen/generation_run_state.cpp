/*
 * Gives the stages of a generation run their shared operations, with small helpers for names,
 * paths and bean order. Finished module lines go through EnterModuleFile to a temporary file, and
 * a "temporary=destination" entry joins run.PendingFiles, which KeepGenerationFiles copies to the
 * driver. SelectRunTables points the macro processor at tables inside this record. The progress
 * calls do nothing while the driver has no window.
 */
#include "codegen/generation_run_state.h"

#include "codegen/generation_driver.h"
#include "codegen/generation_win_presenter.h"

#include "cpu/cpu_bean.h"
#include "foundation/ascii.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/name_registry.h"
#include "foundation/path_utils.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/bean.h"
#include "project/project.h"
#include "template/compiler_notation.h"
#include "template/macro_processor.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

std::string GeneratedFileExt(const TKS_Sts& sts, TModuleKind kind) {
    return GetCompilerFileExt(sts, static_cast<int>(kind));
}

bool ContainsText(const std::vector<std::string>& list, std::string_view name) {
    return std::any_of(list.begin(), list.end(),
                       [name](const std::string& e) { return SameText(e, name); });
}

void AddSorted(std::vector<std::string>& list, std::string_view name) {
    // The list must already be in CompareText order for the binary search to work. With "Adc" and
    // "Timer" in it, "PWM" goes between them, while "adc" finds "Adc" and is dropped, so the first
    // spelling stays.
    const auto at = std::lower_bound(
        list.begin(), list.end(), name,
        [](const std::string& e, std::string_view n) { return CompareText(e, n) < 0; });
    if (at != list.end() && SameText(*at, name)) {
        return;
    }
    list.insert(at, std::string(name));
}

std::string NameWithoutExt(std::string_view path) {
    return FileNameNoExt(SplitFileName(path).name);
}

std::string RelativeTo(std::string_view folder, std::string_view path) {
    const std::string base = NativeSeparators(folder);
    const std::string full = NativeSeparators(path);
    // The match is on text alone, so folder should end with a separator: "out/" and "Out/code/a.c"
    // give "code/a.c". A path equal to the folder comes back whole.
    if (!base.empty() && full.size() > base.size() && SameText(full.substr(0, base.size()), base)) {
        return full.substr(base.size());
    }
    return full;
}

std::vector<TBean*> LinkedFirst(TBean& bean) {
    std::vector<TBean*> order = bean.LinkedBeans();
    std::reverse(order.begin(), order.end());
    order.push_back(&bean);
    return order;
}

// sts and mp are bound once, here, so the project's status needs its MacroProcessor set
// beforehand, and both must stay in place while this record lives.
TGenerationRunState::TGenerationRunState(TGenerationDriver& runDriver, TProject& runProject)
    : driver(runDriver), project(runProject), sts(runProject.Status()),
      mp(*runProject.Status().MacroProcessor) {}

bool TGenerationRunState::Cancelled() const {
    return sts.TemplateRun.CancelRequested;
}

IErrorReport& TGenerationRunState::Errors() {
    return sts.ErrorReport();
}

TCpu* TGenerationRunState::Cpu() const {
    return sts.Cpu;
}

bool TGenerationRunState::Smart() const {
    return sts.OverwriteBeanDrv == 2;
}

bool TGenerationRunState::CpuUsesEvents() const {
    return Cpu() != nullptr && Cpu()->HasUsedEvents(false);
}

TModuleSyncInput TGenerationRunState::SyncInput() const {
    // Passes the addresses of renames and moduleLists, not copies, so the result must not outlive
    // this record.
    return {sts.Compiler, &sts.ErrorReport(), &renames, &moduleLists};
}

void TGenerationRunState::StepProgress() {
    if (driver.m_progress != nullptr) {
        driver.m_progress->StepProgress();
    }
}

void TGenerationRunState::ShowModule(std::string_view name) {
    if (driver.m_progress != nullptr) {
        driver.m_progress->SetModule(name);
    }
}

void TGenerationRunState::SelectRunTables() {
    mp.ClearCurrentLists();
    mp.SetPrgDefines(&symbols);
    mp.SetPrgLists(&lists);
    // Both tables are emptied in place, so the addresses just given to the processor stay valid.
    symbols = TSymbolList();
    lists.Clear();
    mp.ResetTables();
}

void TGenerationRunState::EnterModuleFile(const TLines& lines, TModuleKind kind,
                                          const std::string& name, int pendingKind,
                                          std::string_view writeError) {
    const std::string destination = ModuleDestination(kind, name);
    // An empty code file of a user module is still written. Other empty results queue nothing, and
    // a shared module's old file is removed at once, not through the pending list.
    if (lines.empty() && !(kind == TModuleKind::Code && pendingKind == TPendingKind::UserModule)) {
        if (pendingKind == TPendingKind::SharedModule) {
            (void)RemoveFile(ResolveStoredPath(destination));
        }
        return;
    }
    // Beside its destination, so that the commit replaces it by a rename on one disk.
    const auto temp = SaveToTempFileIfChanged(&sts, lines, destination, name);
    // Without a temporary file nothing is queued for the destination. The caller gets no result
    // back, and the error is reported only when there is a CPU bean.
    if (!temp) {
        if (Cpu() != nullptr) {
            // Named by the module: the temporary beside it is hidden.
            Cpu()->ReportGenerationError(
                0, writeError.empty()
                       ? "Error in writing to temporary file: \"" + destination + "\""
                       : std::string(writeError) + ": \"" + destination + "\"");
        }
        return;
    }
    run.PendingFiles.emplace_back(*temp + "=" + destination, pendingKind);
}

std::string TGenerationRunState::ModuleDestination(TModuleKind kind, std::string_view name) const {
    // No separator is added, so EventsDirAbs must end with one; "Main" with extension "c" gives
    // that folder plus "Main.c".
    return sts.EventsDirAbs + std::string(name) + "." + GeneratedFileExt(sts, kind);
}

std::vector<TRunModuleDestination>
TGenerationRunState::ModuleDestinations(std::string_view name) const {
    std::vector<TRunModuleDestination> destinations;
    for (const TModuleKind kind : {TModuleKind::Header, TModuleKind::Code, TModuleKind::Asembl}) {
        destinations.push_back({GeneratedFileExt(sts, kind), ModuleDestination(kind, name)});
    }
    return destinations;
}

void TGenerationRunState::SetProgressMax(int max) {
    if (driver.m_progress != nullptr) {
        driver.m_progress->SetProgressMax(max);
    }
}

void TGenerationRunState::NoteReplaced(std::string_view destination) {
    if (driver.m_commitHook) {
        driver.m_commitHook(destination);
    }
}

void TGenerationRunState::KeepGenerationFiles() {
    // This is a copy: entries queued after the call do not reach the driver.
    driver.m_generationFiles = run.PendingFiles;
}

} // namespace ds
