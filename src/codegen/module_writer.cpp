#include "codegen/module_writer.h"

#include "codegen/generated_file_ops.h"
#include "codegen/generated_module_review.h"
#include "codegen/generation_backup.h"
#include "codegen/generation_driver.h"
#include "codegen/generation_run_state.h"
#include "codegen/generation_undo.h"
#include "codegen/i_check_list_dialog.h"
#include "codegen/i_smart_bean_action.h"
#include "codegen/user_modules.h"

#include "environment/generation_info.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/name_registry.h"
#include "foundation/path_utils.h"
#include "items/i_source_editor.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/project.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

namespace {

constexpr std::string_view ModifiedFilesText =
    "List of files modified during code generation.\rPress \"DIFF\" button to compare selected "
    "file with the modified version. It's also possible to select, which of them will be saved "
    "to disk.";

} // namespace

// The linker file or the makefile of step 23: pending with kind 0 when the compiler names the
// extension and the template wrote lines for it.
void TModuleWriter::WriteSideFile(const TLines& lines, TModuleKind kind, std::string_view prefix,
                                  bool& generated) {
    const std::string ext = GeneratedFileExt(m_state.sts, kind);
    generated = false;
    if (ext.empty() || lines.empty()) {
        return;
    }
    const std::string destination = m_state.sts.BinaryDirAbs + m_state.sts.ProjectName + "." + ext;
    const auto temp = SaveToTempFileIfChanged(&m_state.sts, lines, destination, prefix);
    if (!temp) {
        m_state.Errors().AddGroupMessage(GenerationError, CodeGeneratorGroup,
                                         "Error in writing to temporary file: \"" + destination +
                                             "\"");
        return;
    }
    generated = true;
    const TGenerationInfo& last = m_state.sts.GenerationInfo;
    const std::string previous =
        last.LastGenProjectName.empty()
            ? destination
            : last.LastGenCompiledDir + last.LastGenProjectName + "." + ext;
    // A file that already holds its lines and lies where the last generation left it is not
    // changed by this one.
    const bool unchanged = *temp == destination && SamePath(previous, destination);
    // Without its copy the file is not replaced (the failure is the run's error).
    if (!(unchanged ? KeepUndoCopyOfUnchanged(m_state.sts, destination)
                    : KeepUndoCopy(m_state.sts, destination, previous))) {
        ReleaseTempFile(&m_state.sts, *temp, false);
        return;
    }
    m_state.run.PendingFiles.emplace_back(*temp + "=" + destination, TPendingKind::ExtraFile);
}

// Step 23.
void TModuleWriter::PrepareCommit() {
    SortStampLines(m_state.run.StampLines);
    StartGenerationBackup(m_state.sts, m_state.run);
    const std::string comments = m_state.sts.DocDirAbs + m_state.sts.ProjectName + "_Comments." +
                                 GeneratedFileExt(m_state.sts, TModuleKind::TextDoc);
    if (m_state.comments.empty()) {
        (void)RemoveFile(ResolveStoredPath(comments));
    } else if (!SaveStringsIfChanged(m_state.comments, comments)) {
        m_state.Errors().AddGroupMessage(GenerationError, CodeGeneratorGroup,
                                         "Error during writing into file: \"" + comments + "\"");
    }
    WriteSideFile(m_state.linker, TModuleKind::Linker, "Lnkr",
                  m_state.sts.GenerationInfo.LinkerFileGenerated);
    WriteSideFile(m_state.maker, TModuleKind::Maker, "Mkfl",
                  m_state.sts.GenerationInfo.MakefileGenerated);
}

// Step 24. The pending files are decided from the last entry to the first; nothing here deletes
// a destination before its replacement is written: every move writes the new file whole first.
void TModuleWriter::Commit() {
    ConfirmUnchangedEntries();
    TGeneratedModuleReview review(m_state.project, m_state.run.StampLines, SmartBeanAction());
    const bool codeDirChanged = !SamePath(m_state.lastCodeDir, m_state.sts.EventsDirAbs);
    const bool driversDirSame = SamePath(m_state.lastDriversDir, m_state.sts.DriversDirAbs);
    const auto& pending = m_state.run.PendingFiles;
    // The review enables or disables no bean: one walk serves every module.
    const std::vector<TComp*> active = m_state.project.BeanWalk(true);
    // Every ".undo" copy is made before the first module is replaced: a copy that fails stops
    // the commit with no module replaced at all.
    std::vector<std::pair<TPendingEntry, int>> moves;
    for (std::size_t i = pending.size(); i-- > 0;) {
        const TPendingEntry entry = SplitPendingEntry(pending[i].first);
        const int kind = pending[i].second;
        if (kind == TPendingKind::BeanDontWrite) {
            if (m_state.Smart()) {
                BackupBeanModule(m_state.run, entry.temp, entry.destination);
            }
            continue;
        }
        if (kind == TPendingKind::UserModule) {
            const std::string last = m_state.lastCodeDir + SplitFileName(entry.destination).name;
            if (!ApplyUserModulePolicy(m_state.sts, m_state.run, entry.temp, entry.destination,
                                       last)) {
                continue;
            }
            if (codeDirChanged) {
                moves.emplace_back(entry, kind);
            } else {
                m_state.review.emplace_back(RelativeTo(m_state.sts.ProjectDir, entry.destination),
                                            static_cast<int>(i));
            }
            continue;
        }
        TComp* bean = nullptr;
        if (kind == TPendingKind::BeanModule) {
            if (m_state.Smart()) {
                BackupBeanModule(m_state.run, entry.temp, entry.destination);
            }
            bean = FindBean(active, NameWithoutExt(entry.destination));
        }
        if (!review.ReviewGeneratedModule(m_state.lastDriversDir, m_state.sts.DriversDirAbs,
                                          entry.temp, bean, entry.destination)) {
            continue;
        }
        if (kind != TPendingKind::ExtraFile2 && driversDirSame) {
            m_state.review.emplace_back(RelativeTo(m_state.sts.ProjectDir, entry.destination),
                                        static_cast<int>(i));
            continue;
        }
        moves.emplace_back(entry, kind);
    }
    review.CloseLastPackage();
    // Whether the run changes a file is known now, and the copies still come before the first
    // module is replaced.
    if (TGenerationCommit* commit = TGenerationCommit::Current()) {
        KeepUnchangedUndoCopies(m_state.sts, *commit);
    }
    for (const auto& [entry, kind] : moves) {
        if (!MoveIntoPlace(entry) && kind == TPendingKind::BeanModule) {
            KeepLastBeanModule(m_state.sts, m_state.run, entry.destination);
        }
    }
}

// An entry whose destination stands for its own temporary file was found holding its new text
// when it was generated. One edited or removed since gets a temporary file with that text, so
// that it takes the road of any changed module: the review sees the user's edit. One whose text
// cannot be written stops the commit, which then replaces nothing.
void TModuleWriter::ConfirmUnchangedEntries() {
    auto& pending = m_state.run.PendingFiles;
    for (auto it = pending.begin(); it != pending.end();) {
        const TPendingEntry entry = SplitPendingEntry(it->first);
        if (entry.temp != entry.destination) {
            ++it;
            continue;
        }
        const auto temp =
            ConfirmUnchangedTarget(&m_state.sts, entry.destination, NameWithoutExt(entry.temp));
        if (temp) {
            it->first = *temp + "=" + entry.destination;
            ++it;
            continue;
        }
        ReportUnwritten(m_state.sts, entry.destination);
        if (it->second == TPendingKind::BeanModule) {
            KeepLastBeanModule(m_state.sts, m_state.run, entry.destination);
        }
        it = pending.erase(it);
    }
}

TComp* TModuleWriter::FindBean(const std::vector<TComp*>& active, std::string_view deviceName) {
    for (TComp* comp : active) {
        if (comp->GetDeviceName() == deviceName) {
            return comp;
        }
    }
    return nullptr;
}

// Replaces the destination by the new text in one move, which writes the new file whole before
// the old one goes; a destination that stays unwritten is an error of the run, so that the run
// does not count as clean.
bool TModuleWriter::MoveIntoPlace(const TPendingEntry& entry) {
    if (!ds::MoveIntoPlace(m_state.sts, entry.temp, entry.destination)) {
        return false;
    }
    m_state.NoteReplaced(entry.destination);
    return true;
}

// Step 25.
void TModuleWriter::WriteReviewedFiles() {
    m_state.KeepGenerationFiles();
    std::vector<std::string> checked;
    for (const auto& [name, index] : m_state.review) {
        checked.push_back(name);
    }
    if (!m_state.review.empty() && m_state.sts.ReviewCodeGenChanges) {
        TCheckListRequest request;
        request.caption = "Modified Files";
        // The book describes the review where it describes the option that asks for it.
        request.helpTopic = "ProjectOptions";
        request.headerText = std::string(ModifiedFilesText);
        request.items = checked;
        request.extraCaption = "DIFF";
        request.extraCommand = [this](int item) {
            if (item >= 0 && static_cast<std::size_t>(item) < m_state.review.size()) {
                m_state.driver.GenerationFilesDiff(m_state.project,
                                                   m_state.review[std::size_t(item)].second);
            }
        };
        if (!CheckListDialog().RunCheckListDialog(request, checked)) {
            checked.clear();
        }
    }
    for (const auto& [name, index] : m_state.review) {
        const auto& [pending, kind] = m_state.run.PendingFiles[std::size_t(index)];
        const TPendingEntry entry = SplitPendingEntry(pending);
        const bool chosen = ContainsText(checked, name);
        m_state.reviewSkipped = m_state.reviewSkipped || !chosen;
        const bool written = chosen && MoveIntoPlace(entry);
        if (!written && kind == TPendingKind::BeanModule) {
            KeepLastBeanModule(m_state.sts, m_state.run, entry.destination);
        }
    }
}

// Step 26.
void TModuleWriter::AfterCommit() {
    for (const auto& [pending, kind] : m_state.run.PendingFiles) {
        const TPendingEntry entry = SplitPendingEntry(pending);
        // A destination that stood for its own temporary file stays, whatever else happens.
        ReleaseTempFile(&m_state.sts, entry.temp, entry.temp == entry.destination);
    }
    (void)CommitUntouchedModules(m_state.untouched, m_state.sts.UndoCodeGeneration,
                                 m_state.Errors());
    RotateGenerationBackup(m_state.sts, m_state.run);
    if (!SamePath(m_state.lastCodeDir, m_state.sts.EventsDirAbs)) {
        SourceEditor().RenameFileInEditor(m_state.lastCodeDir + "*",
                                          m_state.sts.EventsDirAbs + "*");
    }
    TGenerationInfo& last = m_state.sts.GenerationInfo;
    last.LastGenDriversDir = m_state.sts.DriversDirAbs;
    last.LastGenEventsDir = m_state.sts.EventsDirAbs;
    last.LastGenDocDir = m_state.sts.DocDirAbs;
    last.LastGenCompiledDir = m_state.sts.BinaryDirAbs;
    // The relative texts are what the generation information stores; without them a reloaded
    // project resolves the last generation's folders to the project folder, misses the old
    // modules and writes every one again.
    if (m_state.sts.GenerationContents) {
        TGenerationContents& gen = *m_state.sts.GenerationContents;
        RecordGeneratedDest(gen, TGenDir::Events, m_state.sts.CodeDir);
        RecordGeneratedDest(gen, TGenDir::Drivers, m_state.sts.DriversDir);
        RecordGeneratedDest(gen, TGenDir::Documentation, m_state.sts.DocDir);
        RecordGeneratedDest(gen, TGenDir::Binary, m_state.sts.BinaryDir);
        RecordGeneratedDest(gen, TGenDir::Fpga, m_state.sts.FpgaDir);
        gen.GenAbs[static_cast<std::size_t>(TGenDir::Fpga)] = m_state.sts.FpgaDirAbs;
    }
}

} // namespace ds
