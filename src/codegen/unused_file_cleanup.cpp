#include "codegen/unused_file_cleanup.h"

#include "codegen/generated_files.h"
#include "codegen/generation_run_state.h"
#include "codegen/i_check_list_dialog.h"

#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/path_utils.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/documentation.h"
#include "project/prj_node.h"
#include "project/program_options.h"
#include "project/project.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ds {

namespace {

constexpr std::string_view UnusedFilesText =
    "The following files will be deleted, because they are not used. These files were generated "
    "during previous code generation.";

} // namespace

// A bean or CPU bean of the project bears the name, enabled or not: in smart mode its modules
// hold the user's changes, which a disabled bean keeps for when it comes back.
bool TUnusedFileCleanup::IsBeanName(std::string_view name) const {
    for (TComp* comp : m_state.project.BeanWalk(false)) {
        if (SameText(comp->GetDeviceName(), name)) {
            return true;
        }
    }
    for (const auto& node : m_state.project.NodeList(static_cast<int>(TNodeKind::CpuBean))) {
        if (const auto* cpu = dynamic_cast<const TComp*>(node.get());
            cpu != nullptr && SameText(cpu->GetDeviceName(), name)) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> TUnusedFileCleanup::UnusedCandidates() {
    const std::vector<std::string> fresh =
        m_state.project.getGeneratedFiles(0xFF9E, LastGenerationListsOf(m_state.sts))
            .value_or(std::vector<std::string>{});
    const std::string linkerExt = GeneratedFileExt(m_state.sts, TModuleKind::Linker);
    std::vector<std::string> candidates;
    for (const std::string& file : *m_state.oldFiles) {
        if (ContainsText(fresh, file) || !FileExists(ResolveStoredPath(file))) {
            continue;
        }
        if (!linkerExt.empty() && SameText(FileExtNoDot(file), linkerExt)) {
            continue;
        }
        if (!IsPathInside(m_state.sts.ProjectDir, file)) {
            continue; // outside the project folder, ".." steps folded
        }
        if (m_state.Smart() && IsBeanName(NameWithoutExt(file))) {
            continue;
        }
        if (m_state.oldExtra2 && ContainsText(*m_state.oldExtra2, file)) {
            (void)RemoveFile(ResolveStoredPath(file));
            continue;
        }
        candidates.push_back(file);
    }
    return candidates;
}

// Step 29.
void TUnusedFileCleanup::DeleteUnusedFiles() {
    if (ProgramOptions().DelUnusedPreviouslyGenFiles && !m_state.failed && m_state.oldFiles &&
        SamePath(m_state.lastProjectDir, m_state.sts.ProjectDir)) {
        const std::vector<std::string> candidates = UnusedCandidates();
        std::vector<std::string> items;
        for (const std::string& file : candidates) {
            items.push_back(RelativeTo(m_state.sts.ProjectDir, file));
        }
        std::vector<std::string> checked = SamePath(m_state.lastCodeDir, m_state.sts.EventsDirAbs)
                                               ? items
                                               : std::vector<std::string>{};
        bool go = !checked.empty();
        if (!items.empty() && m_state.sts.ReviewCodeGenChanges) {
            TCheckListRequest request;
            request.caption = "Unused files";
            request.headerText = std::string(UnusedFilesText);
            request.items = items;
            go = CheckListDialog().RunCheckListDialog(request, checked);
        }
        for (std::size_t i = 0; go && i < items.size(); ++i) {
            if (ContainsText(checked, items[i])) {
                (void)RemoveFile(ResolveStoredPath(candidates[i]));
            }
        }
    }
    // A failed run leaves the code out of date: its files were not replaced. So does a review
    // that left some of them unwritten.
    if (!m_state.failed) {
        m_state.project.AddGeneratedModules();
        DeleteStaleDocuments();
        if (!m_state.reviewSkipped) {
            m_state.project.SetNeedsGeneration(false);
        }
    }
}

// The documents an earlier generation wrote and this one did not leave the project. The record
// of this run, written before, names the project's stamp: dropping what the run itself left
// stale changes no code, so the project keeps that stamp and reads as up to date.
void TUnusedFileCleanup::DeleteStaleDocuments() {
    const std::int64_t stamp = m_state.project.ModificationStamp();
    std::vector<TPrjNode*> stale;
    for (const auto& node : m_state.project.NodeList(static_cast<int>(TNodeKind::Documentation))) {
        const auto* const document = dynamic_cast<const TDocumentation*>(node.get());
        if (document != nullptr && document->DocState() == TDocumentation::StaleDocument) {
            stale.push_back(node.get());
        }
    }
    for (TPrjNode* node : stale) {
        if (m_state.project.DeleteAndFree(node)) {
            m_state.project.SetModified("");
        }
    }
    m_state.project.SetModificationStamp(stamp);
}

} // namespace ds
