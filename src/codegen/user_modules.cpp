#include "codegen/user_modules.h"

#include "codegen/generated_file_ops.h"
#include "codegen/generation_run.h"
#include "codegen/generation_undo.h"
#include "codegen/i_module_synchronizer.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/name_registry.h"
#include "foundation/path_utils.h"
#include "foundation/program_messages.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/prj_node.h"
#include "project/program.h"
#include "project/project.h"
#include "template/compiler_desc.h"
#include "template/compiler_notation.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {

IModuleSynchronizer::~IModuleSynchronizer() = default;

namespace {

constexpr std::string_view NewSuffix = ".new";

[[nodiscard]] std::string KindExt(const TKS_Sts& sts, TModuleKind kind) {
    return GetCompilerFileExt(sts, static_cast<int>(kind));
}

[[nodiscard]] std::string Concat(std::string_view a, std::string_view b) {
    return std::string(a) + std::string(b);
}

// Moves a new text into place at the commit; a failure is an error of the run.
void PlaceNewText(TKS_Sts& sts, std::string_view temp, const std::string& target) {
    (void)MoveIntoPlace(sts, temp, target);
}

[[nodiscard]] std::string AskOverwriteSuffix(const TKS_Sts& sts, std::string_view destination) {
    switch (sts.OverwriteEvents) {
    case 0:
        return std::string(NewSuffix);
    case 1:
        return ShowMessageBox(YN_CNFRM, "Overwrite user module? (" + std::string(destination) +
                                            ")") == ModalYes
                   ? std::string()
                   : std::string(NewSuffix);
    case 2:
    case 3:
        return {};
    default:
        throw std::runtime_error("Internal error: Unknown option");
    }
}

// --- registration of the declared user modules -------------------------------------------------

// The first of Header, Code, Asembl and ManifestConsts with the extension; Code when none.
[[nodiscard]] TModuleKind UserModuleKind(const TKS_Sts& sts, std::string_view ext) {
    for (const TModuleKind kind : {TModuleKind::Header, TModuleKind::Code, TModuleKind::Asembl,
                                   TModuleKind::ManifestConsts}) {
        if (SameText(KindExt(sts, kind), ext)) {
            return kind;
        }
    }
    return TModuleKind::Code;
}

[[nodiscard]] bool IsDeclared(const std::vector<TExtraFileEntry>& modules, std::string_view file) {
    return std::any_of(modules.begin(), modules.end(), [&](const TExtraFileEntry& m) {
        return m.file != nullptr && SamePath(m.name, file);
    });
}

[[nodiscard]] TUserProgram* FindUserModule(const TProject& project, std::string_view name) {
    for (const auto& node : project.NodeList(static_cast<int>(TNodeKind::ProgramModule))) {
        auto* module = dynamic_cast<TUserProgram*>(node.get());
        if (module != nullptr && SameText(module->GetName(), name)) {
            return module;
        }
    }
    return nullptr;
}

void UpdateDeclaredModule(TProject& project, TUserProgram& module, bool regenerated) {
    const std::string& codeDir = project.Status().CodeDir;
    if (!module.DeclaredByTemplate()) {
        module.SetDeclaredByTemplate(true);
        (void)module.UpdateState();
    }
    bool changed = false;
    if (!module.IsEnabled()) {
        module.SetEnabled(true);
        changed = true;
    }
    if (module.GeneratesUserModule() != regenerated) {
        module.SetGenUserModule(regenerated);
        changed = true;
    }
    if (!SameText(module.GetProgDirText(), codeDir)) {
        module.SetProgDirText(codeDir);
        changed = true;
    }
    if (changed) {
        project.SetModifiedFlag(true);
    }
}

[[nodiscard]] TUserProgram* CreateUserModule(TProject& project, TModuleKind kind,
                                             std::string_view name, bool regenerated) {
    TKS_Sts& sts = project.Status();
    std::unique_ptr<TProgram> program =
        CreateProgramOfType(kind == TModuleKind::Header ? "header" : "user", &sts);
    auto* module = dynamic_cast<TUserProgram*>(program.get());
    if (module == nullptr) {
        return nullptr;
    }
    // Named before it joins the project, where its name item would take the name for a rename
    // of an existing module.
    module->Setup(static_cast<int>(kind), name, "");
    module->SetProgDirText(sts.CodeDir);
    module->SetGenUserModule(regenerated);
    module->SetDeclaredByTemplate(true);
    (void)project.AddNode(std::move(program));
    project.SetModifiedFlag(true);
    (void)module->UpdateState();
    return module;
}

// Asks whether an existing file becomes the new module as it is. No deletes nothing: the
// destination is only marked, and the new text replaces it at the commit, after a clean run,
// with an ".undo" copy. The header beside it was not asked about and stays as it is.
void AskToUseExistingFile(const TKS_Sts& sts, TGenerationRun& run, const std::string& file) {
    if (!StoredFileExists(file) || sts.UseExistingModules) {
        return;
    }
    const std::string question =
        "File \"" + file +
        "\" already exists on the disk. Do you want to use it as an user module?\rIf you "
        "answer \"No\", the file will be overwritten by a new version pre-generated by Dadarev "
        "Studio.";
    if (ShowMessageBox(YN_CNFRM, question) != ModalYes) {
        run.ConfirmedOverwrites.push_back(file);
    }
}

void RegisterDeclaredModule(TProject& project, TGenerationRun& run, const TExtraFileEntry& entry) {
    TKS_Sts& sts = project.Status();
    const TSplitFileName parts = SplitFileName(entry.name);
    const std::string name = FileNameNoExt(parts.name);
    const TModuleKind kind = UserModuleKind(sts, parts.extension);
    if (kind == TModuleKind::Header &&
        IsDeclared(run.UserModules,
                   parts.directory + name + "." + KindExt(sts, TModuleKind::Code))) {
        return;
    }
    const bool regenerated = entry.file->kind == 7;
    if (TUserProgram* module = FindUserModule(project, name); module != nullptr) {
        // Several templates may declare one module.
        if (std::find(run.DeclaredModules.begin(), run.DeclaredModules.end(), module) ==
            run.DeclaredModules.end()) {
            run.DeclaredModules.push_back(module);
        }
        UpdateDeclaredModule(project, *module, regenerated);
        return;
    }
    TUserProgram* module = CreateUserModule(project, kind, name, regenerated);
    if (module == nullptr) {
        sts.ErrorReport().AddGroupMessage(GenerationError, name,
                                          GetProgramMessage(MsgUserModuleSettingError));
        return;
    }
    run.DeclaredModules.push_back(module);
    AskToUseExistingFile(sts, run, entry.name);
}

// --- pre-generated user modules ----------------------------------------------------------------

const TEmbedList& BlocksOf(const TExtraFile& file) {
    static const TEmbedList none;
    return file.embeds != nullptr ? *file.embeds : none;
}

void RemovePending(TGenerationRun& run, std::string_view temp) {
    std::erase_if(run.PendingFiles,
                  [&](const auto& entry) { return SplitPendingEntry(entry.first).temp == temp; });
}

// Makes sure the pending-file list holds temp with the destination and kind.
void SetPending(TGenerationRun& run, const std::string& temp, const std::string& destination,
                int kind) {
    for (auto& entry : run.PendingFiles) {
        if (SplitPendingEntry(entry.first).temp == temp) {
            entry = {temp + "=" + destination, kind};
            return;
        }
    }
    run.PendingFiles.emplace_back(temp + "=" + destination, kind);
}

void Release(TKS_Sts& sts, TGenerationRun& run, const TExtraFile& file) {
    RemovePending(run, file.tempFileName);
    ReleaseTempFile(&sts, file.tempFileName, false);
}

void SaveIntoTemp(TKS_Sts& sts, const TLines& lines, const std::string& temp,
                  std::string_view name) {
    if (!SaveStringsWithRetry(lines, temp, true, false)) {
        sts.ErrorReport().AddGroupMessage(GenerationError, name,
                                          "Error in writing to temporary file: \"" + temp + "\"");
    }
}

using TDeclarations = std::vector<TExtraFile*>;

// Smart update of an existing file: the user's text, synchronised with the generation, becomes
// the new text; further declarations add their blocks.
void SynchronizeUserFile(TKS_Sts& sts, TGenerationRun& run, IModuleSynchronizer& sync,
                         const std::string& destination, const TDeclarations& declarations) {
    const TSplitFileName parts = SplitFileName(destination);
    const std::string name = FileNameNoExt(parts.name);
    const bool header = SameText(parts.extension, KindExt(sts, TModuleKind::Header));
    TExtraFile& first = *declarations.front();
    TLines text = LoadStringsFromFile(destination);
    const TLines generated = LoadStringsFromFile(first.tempFileName);
    sync.MergeIncludeLines(text, generated, name, header);
    (void)sync.RenameModuleIdentifiers(header, text, destination);
    (void)sync.UpdateEmbeddedCode(destination, text, generated, BlocksOf(first));
    for (std::size_t k = 1; k < declarations.size(); ++k) {
        const TLines further = LoadStringsFromFile(declarations[k]->tempFileName);
        Release(sts, run, *declarations[k]);
        (void)sync.UpdateEmbeddedCode(destination, text, further, BlocksOf(*declarations[k]));
    }
    SaveIntoTemp(sts, text, first.tempFileName, name);
}

// The first declaration's text with the blocks of every further one. A further declaration
// without blocks cannot be combined: an error, and the first text stays as it is.
void CombineDeclarations(TKS_Sts& sts, TGenerationRun& run, IModuleSynchronizer& sync,
                         const std::string& destination, const TDeclarations& declarations) {
    if (declarations.size() < 2) {
        return;
    }
    const std::string name = FileNameNoExt(destination);
    TExtraFile& first = *declarations.front();
    TLines base = LoadStringsFromFile(first.tempFileName);
    for (std::size_t k = 1; k < declarations.size(); ++k) {
        TExtraFile& further = *declarations[k];
        if (BlocksOf(further).empty()) {
            sts.ErrorReport().AddGroupMessage(
                GenerationError, name,
                "Pre-generated user module is duplicated or EMBED_CODE not defined");
            for (std::size_t rest = k; rest < declarations.size(); ++rest) {
                Release(sts, run, *declarations[rest]);
            }
            return;
        }
        const TLines text = LoadStringsFromFile(further.tempFileName);
        Release(sts, run, further);
        (void)sync.UpdateEmbeddedCode(destination, base, text, BlocksOf(further));
    }
    SaveIntoTemp(sts, base, first.tempFileName, name);
}

void MergeDeclarations(TKS_Sts& sts, TGenerationRun& run, IModuleSynchronizer& sync,
                       const TDeclarations& declarations, const std::string& destination) {
    const std::string& temp = declarations.front()->tempFileName;
    // A destination the user agreed to overwrite takes the new text through the user-module
    // policy at the commit, like a module that does not exist yet.
    const bool confirmed = run.IsOverwriteConfirmed(destination);
    const bool exists = !confirmed && StoredFileExists(destination);
    const int kind = confirmed ? TPendingKind::UserModule : TPendingKind::ExtraFile;
    std::string target = destination;
    switch (sts.OverwriteEvents) {
    case 0:
        if (exists) {
            target += NewSuffix;
            // The copy is compared with the last one under its own name, stamps included.
            RenameStampLines(run.StampLines, destination, target);
        }
        break;
    case 1:
        if (exists && ShowMessageBox(YN_CNFRM_N, "Overwrite pre-generated user module ? (" +
                                                     destination + ")") != ModalYes) {
            for (TExtraFile* declaration : declarations) {
                Release(sts, run, *declaration);
            }
            return;
        }
        break;
    case 2:
        break;
    case 3:
        if (exists) {
            SynchronizeUserFile(sts, run, sync, destination, declarations);
            SetPending(run, temp, target, kind);
            return;
        }
        break;
    default:
        throw std::runtime_error("Internal error: Unknown option");
    }
    CombineDeclarations(sts, run, sync, destination, declarations);
    SetPending(run, temp, target, kind);
}

} // namespace

bool ApplyUserModulePolicy(TKS_Sts& sts, const TGenerationRun& run, std::string_view temp,
                           std::string_view destination, std::string_view lastDestination) {
    const std::string dest(destination);
    // The module lived in the last generation's code directory when that directory differs and
    // the new one holds no file of that name yet. A file already at the destination is the
    // user's: it is what the new text is compared with and what ".undo" keeps, never replaced
    // by the old folder's copy.
    const bool fromLast = !lastDestination.empty() && !SamePath(lastDestination, destination) &&
                          StoredFileExists(lastDestination) && !StoredFileExists(dest);
    const std::string previous = fromLast ? std::string(lastDestination) : dest;
    if (!fromLast && !StoredFileExists(dest)) {
        if (KeepUndoCopy(sts, dest, dest)) {
            PlaceNewText(sts, temp, dest);
        }
        return false;
    }
    // The run keeps the new text's time-stamp lines under the full name the template wrote it
    // to, the destination, also when the module last lay in another folder.
    TApproveCmpTxtFilesChanges_StampLinesRec record;
    InitStampLines(record, &run.StampLines, destination);
    if (CompareGeneratedFile(temp, previous, nullptr, &record, true) != 2) {
        if (fromLast) {
            const bool sameDir = SamePath(ParentDirectory(previous), ParentDirectory(dest));
            (void)(sameDir ? MoveFileWithRetry(previous, dest) : CopyFileTo(previous, dest));
        }
        (void)KeepUndoCopyOfUnchanged(sts, dest);
        return false;
    }
    const std::string suffix = run.IsOverwriteConfirmed(destination)
                                   ? std::string()
                                   : AskOverwriteSuffix(sts, destination);
    if (!suffix.empty()) {
        // The move replaces an older proposal in one step.
        PlaceNewText(sts, temp, Concat(dest, suffix));
        return false;
    }
    // The user's module is replaced only once its copy stands.
    if (!KeepUndoCopy(sts, dest, previous)) {
        return false;
    }
    if (!fromLast) {
        return true;
    }
    // The previous text came from the old code directory: the new one replaces whatever lies
    // at the destination now, in one atomic move rather than a deletion and a move.
    PlaceNewText(sts, temp, dest);
    return false;
}

void RegisterTemplateUserModules(TProject& project, TGenerationRun& run) {
    std::vector<TUserProgram*> undeclared;
    for (const auto& node : project.NodeList(static_cast<int>(TNodeKind::ProgramModule))) {
        if (auto* module = dynamic_cast<TUserProgram*>(node.get());
            module != nullptr && module->DeclaredByTemplate()) {
            module->SetDeclaredByTemplate(false);
            undeclared.push_back(module);
        }
    }
    for (auto it = run.UserModules.rbegin(); it != run.UserModules.rend(); ++it) {
        if (it->file != nullptr) {
            RegisterDeclaredModule(project, run, *it);
        }
    }
    const TKS_Sts& sts = project.Status();
    for (const auto& node : project.NodeList(static_cast<int>(TNodeKind::ProgramModule))) {
        auto* module = dynamic_cast<TUserProgram*>(node.get());
        if (module == nullptr || !module->GeneratesUserModule() || !module->IsEnabled() ||
            IsDeclared(run.UserModules, sts.EventsDirAbs + module->GetFileName())) {
            continue;
        }
        module->SetEnabled(false);
        project.SetModifiedFlag(true);
    }
    // A module no template declares any more answers for its file by itself again.
    for (TUserProgram* module : undeclared) {
        if (!module->DeclaredByTemplate()) {
            (void)module->UpdateState();
        }
    }
}

void MergePreGeneratedModules(TProject& project, TGenerationRun& run, IModuleSynchronizer& sync) {
    TKS_Sts& sts = project.Status();
    std::vector<TExtraFileEntry*> sorted;
    for (TExtraFileEntry& entry : run.UserModules) {
        if (entry.file != nullptr) {
            sorted.push_back(&entry);
        }
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
        return CompareText(NativeSeparators(a->name), NativeSeparators(b->name)) < 0;
    });
    // Groups of one destination, in declaration order, handled from the last group.
    std::size_t end = sorted.size();
    while (end > 0) {
        std::size_t begin = end - 1;
        while (begin > 0 && SamePath(sorted[begin - 1]->name, sorted[end - 1]->name)) {
            --begin;
        }
        TDeclarations declarations;
        for (std::size_t k = begin; k < end; ++k) {
            declarations.push_back(sorted[k]->file.get());
        }
        MergeDeclarations(sts, run, sync, declarations, sorted[begin]->name);
        end = begin;
    }
}

} // namespace ds
