/*
 * Carries user-written code through a generation run, working on the shared m_state. The user
 * modules are checked, registered and merged first; the main module is then merged in memory and
 * entered as pending files. Last, modules the run did not produce get their renames, which relies
 * on the pending files and event modules recorded by then. Merging the main module and updating
 * untouched modules happen only when OverwriteEvents is 3.
 */
#include "codegen/user_code_keeping.h"

#include "codegen/generated_file_ops.h"
#include "codegen/generation_run_state.h"
#include "codegen/user_modules.h"

#include "cpu/cpu_bean.h"
#include "environment/generation_info.h"
#include "foundation/ascii.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/path_utils.h"
#include "foundation/program_messages.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/prj_node.h"
#include "project/program.h"
#include "project/project.h"

#include <algorithm>
#include <string>
#include <utility>

namespace ds {

// Step 13.
void TUserCodeKeeping::ReportUserModuleErrors() {
    // The cast is to TProgram, wider than the TUserProgram used further down, so other kinds of
    // program module are reported too. A disabled module adds no error.
    for (const auto& node : m_state.project.NodeList(static_cast<int>(TNodeKind::ProgramModule))) {
        auto* module = dynamic_cast<TProgram*>(node.get());
        if (module == nullptr || !module->IsEnabled() || !module->HasErrors()) {
            continue;
        }
        m_state.Errors().AddOwnerMessage(GenerationError,
                                         GetProgramMessage(MsgUserModuleSettingError), module);
    }
}

// Step 15.
void TUserCodeKeeping::HandleUserModules() {
    // Registration comes first because it can create, enable or disable user modules, and the loop
    // below collects the names of the enabled ones.
    RegisterTemplateUserModules(m_state.project, m_state.run);
    if (m_state.Cpu() != nullptr) {
        m_state.Cpu()->DefineExternalModuleSymbols(false);
    }
    for (const auto& node : m_state.project.NodeList(static_cast<int>(TNodeKind::ProgramModule))) {
        auto* module = dynamic_cast<TUserProgram*>(node.get());
        if (module != nullptr && module->IsEnabled()) {
            m_state.externModules.push_back(FileNameNoExt(module->GetFileName()));
        }
    }
    // Both lists are copied once externModules is complete and before the synchronizer gets its
    // input; a name added later would not be in these copies.
    m_state.moduleLists.runModules = m_state.modules;
    m_state.moduleLists.runExternal = m_state.externModules;
    const TModuleSyncInput input = m_state.SyncInput();
    TModuleSynchronizer sync(input);
    MergePreGeneratedModules(m_state.project, m_state.run, sync);
}

// Step 16.
void TUserCodeKeeping::MergeMainModule() {
    if (m_state.sts.OverwriteEvents != 3) {
        return;
    }
    // These are the names of the previous generation, used to find the main module when the
    // project or its code folder has changed since.
    const TGenerationInfo& last = m_state.sts.GenerationInfo;
    TMainModuleFiles files;
    const std::string code = "." + GeneratedFileExt(m_state.sts, TModuleKind::Code);
    const std::string header = "." + GeneratedFileExt(m_state.sts, TModuleKind::Header);
    // The parts are joined without a separator, so EventsDirAbs must end in one. With project
    // "Demo" and extension "c" the file is EventsDirAbs followed by "Demo.c".
    files.code = m_state.sts.EventsDirAbs + m_state.sts.ProjectName + code;
    files.header = m_state.sts.EventsDirAbs + m_state.sts.ProjectName + header;
    // Without a recorded project name there is no earlier file to point to; the last paths stay
    // unset and lastProjectRecorded is false.
    if (!last.LastGenProjectName.empty()) {
        files.lastCode = m_state.lastCodeDir + last.LastGenProjectName + code;
        files.lastHeader = m_state.lastCodeDir + last.LastGenProjectName + header;
    }
    files.eventsDirectory = m_state.sts.CodeDir;
    files.projectName = m_state.sts.ProjectName;
    files.lastProjectRecorded = !last.LastGenProjectName.empty();
    files.useExisting = m_state.sts.UseExistingModules;
    // The ds:: is needed: inside this class the plain name finds the member function, which hides
    // the free one.
    const TMainModuleMerge merged =
        ds::MergeMainModule(m_state.SyncInput(), files, m_state.mainCode, m_state.mainHeader,
                            EmbeddedBlocksOf(m_state.embedCodes));
    // Code and header are replaced independently; a part the merge returns no text for keeps the
    // newly generated one.
    if (merged.code) {
        m_state.mainCode = *merged.code;
    }
    if (merged.header) {
        m_state.mainHeader = *merged.header;
    }
}

// Step 17.
void TUserCodeKeeping::WriteMainModuleFiles() {
    // Takes the texts as they stand in m_state, so the merge has to run before this or the user's
    // edits would not be in the pending files.
    m_state.EnterModuleFile(m_state.mainHeader, TModuleKind::Header, m_state.sts.ProjectName,
                            TPendingKind::UserModule, "");
    m_state.EnterModuleFile(m_state.mainCode, TModuleKind::Code, m_state.sts.ProjectName,
                            TPendingKind::UserModule, "");
}

// Step 20: in smart update, identifiers renamed in the project follow into the modules that
// were not regenerated. Their new texts are only pending: they are written after a clean run.
void TUserCodeKeeping::UpdateUntouchedModules() {
    if (m_state.sts.OverwriteEvents != 3) {
        return;
    }
    const TModuleSyncInput input = m_state.SyncInput();
    const auto& programs = m_state.project.NodeList(static_cast<int>(TNodeKind::ProgramModule));
    for (auto it = programs.rbegin(); it != programs.rend(); ++it) {
        // Event modules are looked up by name, as each can have a code and a header file; user
        // modules below are one file each.
        if (auto* event = dynamic_cast<TEventProgram*>(it->get())) {
            UpdateUntouchedEventModule(input, event->GetName());
            continue;
        }
        auto* module = dynamic_cast<TUserProgram*>(it->get());
        if (module == nullptr) {
            continue;
        }
        const std::string file = module->GetFullFileName();
        // A pending entry reads "temp=destination". Only the destination is compared, so a module
        // whose new text is already waiting is not given a second, competing one.
        const bool written = std::any_of(
            m_state.run.PendingFiles.begin(), m_state.run.PendingFiles.end(),
            [&](const auto& e) { return SamePath(SplitPendingEntry(e.first).destination, file); });
        if (!module->IsEnabled() || written || !FileExists(ResolveStoredPath(file))) {
            continue;
        }
        // An extension other than the header one counts as code.
        const bool header =
            SameText(FileExtNoDot(file), GeneratedFileExt(m_state.sts, TModuleKind::Header));
        // No result means there is no new text to queue for this file.
        if (auto update = UpdateUntouchedModule(input, header, false, file)) {
            m_state.untouched.push_back(std::move(*update));
        }
    }
}

// An event module this run did not generate: its files in the code folder follow the renames,
// and lose the includes of modules that are gone.
void TUserCodeKeeping::UpdateUntouchedEventModule(const TModuleSyncInput& input,
                                                  const std::string& name) {
    // The first of each pair is the module's name, compared without regard to case, so "Events"
    // and "EVENTS" are one module.
    const bool generated =
        std::any_of(m_state.eventModules.begin(), m_state.eventModules.end(),
                    [&](const auto& module) { return SameText(module.first, name); });
    if (name.empty() || generated) {
        return;
    }
    for (const TModuleKind kind : {TModuleKind::Code, TModuleKind::Header}) {
        const std::string file =
            m_state.sts.EventsDirAbs + name + "." + GeneratedFileExt(m_state.sts, kind);
        // Each file is tested by itself: a module with only a code file still has that one
        // updated.
        if (!FileExists(ResolveStoredPath(file))) {
            continue;
        }
        if (auto update = UpdateUntouchedModule(input, kind == TModuleKind::Header, true, file)) {
            m_state.untouched.push_back(std::move(*update));
        }
    }
}

} // namespace ds
