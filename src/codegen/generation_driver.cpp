#include "codegen/generation_driver.h"

#include "codegen/bean_driver_runs.h"
#include "codegen/compiler_project_file.h"
#include "codegen/event_module_runs.h"
#include "codegen/generated_file_ops.h"
#include "codegen/generated_files.h"
#include "codegen/generation_preconditions.h"
#include "codegen/generation_record.h"
#include "codegen/generation_run_state.h"
#include "codegen/generation_start.h"
#include "codegen/generation_undo.h"
#include "codegen/main_template_run.h"
#include "codegen/module_name_collector.h"
#include "codegen/module_writer.h"
#include "codegen/pending_file_checks.h"
#include "codegen/project_information.h"
#include "codegen/shared_module_runs.h"
#include "codegen/signal_list.h"
#include "codegen/unused_file_cleanup.h"
#include "codegen/user_code_keeping.h"

#include "cpu/cpu_bean.h"

#include "environment/generation_info.h"
#include "foundation/data_files.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/path_utils.h"
#include "items/i_shell.h"
#include "items/i_source_editor.h"
#include "project/i_project_environment.h"
#include "project/project.h"
#include "template/macro_processor.h"
#include "template/macro_records.h"

#include <charconv>
#include <cstdint>
#include <exception>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace ds {

// One run of generateCode: owns the run's state and runs the stages in order; Finish (step 30)
// runs on every way out once the run has started.
class TGenerationRunner final {
public:
    TGenerationRunner(TGenerationDriver& driver, TProject& project) : m_state(driver, project) {}
    TGenerationRunner(const TGenerationRunner&) = delete;
    TGenerationRunner& operator=(const TGenerationRunner&) = delete;

    void Run();

private:
    void RunSteps();
    void Finish() noexcept;

    TGenerationRunState m_state;
};

// Step 30: on every way out once the run started. Nothing here may throw.
void TGenerationRunner::Finish() noexcept {
    if (!m_state.started) {
        return;
    }
    m_state.project.SetGenerating(false);
    m_state.run.LastBackup.reset();
    m_state.mp.ClearCurrentLists();
    m_state.mp.SetPrgDefines(nullptr);
    m_state.mp.SetPrgLists(nullptr);
    m_state.mp.SetUsedFiles(nullptr);
    m_state.mp.SetExpandTabs(false);
    try {
        // The templates defined their lists and symbols into the components' tables: the next
        // check or generation builds them afresh, also when a check of an unchanged project is
        // skipped; the next generation's driver runs take the beans' copies again.
        m_state.project.InvalidateComponentSymbols(true);
        m_state.project.UpdateGlobalSymbols(false);
    } catch (const std::exception& e) {
        // The run's own outcome decides; a refresh that fails leaves an entry for the user.
        m_state.Errors().AddGroupMessage(GenerationError, CodeGeneratorGroup, e.what());
    }
    if (m_state.busy) {
        Shell().EndBusy();
    }
    const bool failed =
        m_state.project.LastGenerationFailed() || m_state.project.GetNeedsGeneration();
    m_state.project.NotifyGenerated(failed ? E_FAIL : S_OK);
}

void TGenerationRunner::Run() {
    TGenerationStart start(m_state);
    start.TakeOldFileSet();
    try {
        start.Start();
        RunSteps();
    } catch (...) {
        Finish();
        throw;
    }
    Finish();
}

// Steps 4 to 29, each stage after the one that fills its lists; a return leaves through Finish.
void TGenerationRunner::RunSteps() {
    TModuleNameCollector(m_state).CollectModuleNames();
    TMainTemplateRun mainTemplate(m_state);
    mainTemplate.ExpandMainTemplate();
    mainTemplate.TakeMainExtraFiles();
    m_state.mp.ClearCurrentLists();
    m_state.StepProgress();
    if (m_state.Cpu() != nullptr) {
        m_state.Cpu()->DefineExternalModuleSymbols(false);
    }
    TBeanDriverRuns driverRuns(m_state);
    driverRuns.GenerateBeans();
    if (m_state.Cancelled()) {
        return;
    }
    TUserCodeKeeping userCode(m_state);
    userCode.ReportUserModuleErrors();
    TSharedModuleRuns(m_state).GenerateSharedModules();
    if (m_state.Cancelled()) {
        return;
    }
    userCode.HandleUserModules();
    m_state.StepProgress();
    userCode.MergeMainModule();
    userCode.WriteMainModuleFiles();
    driverRuns.GenerateCpuModule();
    m_state.StepProgress();
    m_state.mp.ClearCurrentLists();
    if (m_state.Cancelled()) {
        return;
    }
    TEventModuleRuns(m_state).GenerateEventModules();
    userCode.UpdateUntouchedModules();
    TPendingFileChecks(m_state).CheckDuplicates();
    if (m_state.Cancelled()) {
        return;
    }
    m_state.failed = m_state.Errors().ErrorCount() > 0;
    // A commit that left a file unwritten did not put every module in place, so the files that
    // name the modules are not rewritten either.
    bool unwritten = false;
    if (!m_state.failed) {
        const TGenerationCommit commit;
        TModuleWriter writer(m_state);
        writer.PrepareCommit();
        writer.Commit();
        writer.WriteReviewedFiles();
        writer.AfterCommit();
        unwritten = TGenerationCommit::LeftFileUnwritten();
    }
    (void)WriteSignalList(m_state.project, m_state.driver.m_clock);
    TLines infoProjectLines = WriteProjectInformation(m_state.project);
    // The compiler project file is written once, by a committed run only, from the lines of the
    // modules and of the project information together: a second write would drop the first
    // one's lines and replace its ".undo" copy, and a failed run replaced no module it names.
    // It is found under the last generation's project name, so that comes after.
    if (!m_state.failed && !unwritten) {
        TLines lines = m_state.projectLines;
        lines.insert(lines.end(), std::make_move_iterator(infoProjectLines.begin()),
                     std::make_move_iterator(infoProjectLines.end()));
        WriteCompilerProjectFile(m_state.sts, lines);
    }
    TGenerationInfo& last = m_state.sts.GenerationInfo;
    last.LastGenProjectName = m_state.sts.ProjectName;
    last.LastGenProjectDir = m_state.sts.ProjectDir;
    if (m_state.sts.GenerationContents) {
        constexpr auto temporary = static_cast<std::size_t>(TGenDir::Temporary);
        RecordGeneratedDest(*m_state.sts.GenerationContents, TGenDir::Temporary,
                            m_state.sts.TempDir);
        m_state.sts.GenerationContents->GenAbs[temporary] = m_state.sts.TempDirAbs;
    }
    if (m_state.Cancelled()) {
        return;
    }
    TGenerationRecord(m_state).RecordFinalState();
    TUnusedFileCleanup(m_state).DeleteUnusedFiles();
}

// --- the driver --------------------------------------------------------------------------------

TGenerationDriver::~TGenerationDriver() = default;

bool TGenerationDriver::prepareGeneration(TProject& project) {
    TKS_Sts& sts = project.Status();
    ProjectEnvironment().UpdateDestinationDirs(sts);
    if (sts.Frozen) {
        return true;
    }
    if (!TGenerationPreconditions(project).Check()) {
        return false;
    }
    if (project.LastGenerationFailed()) {
        (void)project.LoadGenerationInfo();
    }
    return true;
}

void TGenerationDriver::generateCode(TProject& project) {
    if (project.Status().Frozen || project.Status().MacroProcessor == nullptr) {
        return;
    }
    const TFileMoveRun moves;
    TGenerationRunner runner(*this, project);
    runner.Run();
}

void TGenerationDriver::undoGeneration(TProject& project) {
    UndoGeneration(project);
}

void TGenerationDriver::recheckGeneratedState(TProject& project) {
    project.RecheckBeans();
}

std::vector<std::string> TGenerationDriver::getGeneratedFiles(const TProject& project,
                                                              unsigned flags) {
    return ProjectGeneratedFiles(project, flags);
}

bool TGenerationDriver::GeneratedFilesChanged(std::string_view entry) {
    const std::size_t at = entry.rfind('=');
    if (at == std::string_view::npos) {
        return true;
    }
    std::int64_t age = 0;
    const std::string_view number = entry.substr(at + 1);
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), age);
    if (error != std::errc() || end != number.data() + number.size()) {
        return true;
    }
    return DataFiles().DataFileAge(entry.substr(0, at)) != age;
}

bool TGenerationDriver::RunTemplate(TProject& project, std::string_view templateName,
                                    std::vector<std::string>& output,
                                    std::vector<std::string>* headerOutput) {
    TKS_Sts& sts = project.Status();
    if (sts.MacroProcessor == nullptr) {
        return false;
    }
    const int before = sts.ErrorReport().ErrorCount();
    TLines header;
    TMacroProcParam param;
    param.sourceName = templateName;
    param.destination = &output;
    if (headerOutput != nullptr) {
        param.sections = {{"InterfaceSection", headerOutput}};
    } else {
        param.sections = {{"InterfaceSection", &header}};
    }
    output.clear();
    sts.MacroProcessor->ProcessDriverFile(param);
    return sts.ErrorReport().ErrorCount() == before;
}

void TGenerationDriver::GenerationFilesDiff(const TProject& project, int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_generationFiles.size()) {
        return;
    }
    const TPendingEntry entry = SplitPendingEntry(m_generationFiles[std::size_t(index)].first);
    SourceEditor().ShowFileModal(ResolveFileName(project.Status().ProjectDir, entry.destination),
                                 entry.temp);
}

} // namespace ds
