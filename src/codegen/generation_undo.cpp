#include "codegen/generation_undo.h"

#include "codegen/generated_file_ops.h"
#include "codegen/generation_backup.h"

#include "environment/generation_info.h"
#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/path_utils.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/comp.h"
#include "project/project.h"
#include "template/compiler_desc.h"
#include "template/compiler_notation.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ds {

namespace {

[[nodiscard]] std::string Ext(const TKS_Sts& sts, TModuleKind kind) {
    return GetCompilerFileExt(sts, static_cast<int>(kind));
}

// Every component of the project that the last generation generated, in walk order.
[[nodiscard]] std::vector<TComp*> GeneratedBeans(const TProject& project) {
    std::vector<TComp*> beans;
    for (TComp* comp : project.BeanWalk(false)) {
        if (comp->Generated() && std::find(beans.begin(), beans.end(), comp) == beans.end()) {
            beans.push_back(comp);
        }
    }
    return beans;
}

// One undo: puts the ".undo" copies back, except over a file changed since the generation
// (later than the generation information the generation wrote last), which stays as the user
// left it and is named in one message at the end.
class TUndoRun final {
public:
    TUndoRun(const TKS_Sts& sts, const std::string& info)
        : m_sts(sts), m_generated(FileModTimeNs(ResolveStoredPath(info))) {}

    void Restore(const std::string& file) {
        if (!StoredFileExists(file + std::string(UndoSuffix))) {
            return;
        }
        if (ChangedSince(file)) {
            m_left.push_back(file);
            return;
        }
        (void)RestoreFromUndo(file);
    }
    // Restore for base + "." + the extension of each kind.
    void RestoreKinds(const std::string& base, std::initializer_list<TModuleKind> kinds) {
        for (const TModuleKind kind : kinds) {
            Restore(base + "." + GetCompilerFileExt(m_sts, static_cast<int>(kind)));
        }
    }
    void RestoreBeanModules(const TComp& comp) {
        for (const int kind : {ModuleKindHeader, ModuleKindCode, ModuleKindAsembl}) {
            Restore(comp.GetModuleFileName(kind, false, false));
        }
    }
    void ReportLeftFiles() const {
        if (m_left.empty()) {
            return;
        }
        std::string text = "The following files were changed since the last code generation; "
                           "they were not restored:";
        for (const std::string& file : m_left) {
            text += "\r" + file;
        }
        ShowMessageBox(WARN, text);
    }

private:
    [[nodiscard]] bool ChangedSince(const std::string& file) const {
        const std::optional<std::int64_t> date = FileModTimeNs(ResolveStoredPath(file));
        return m_generated && date && *date > *m_generated;
    }

    const TKS_Sts& m_sts;
    std::optional<std::int64_t> m_generated;
    std::vector<std::string> m_left;
};

// An extra file as the generation information recorded it: a whole path inside the project
// folder, or one relative to the last generation's code directory; nullopt for a name that
// would reach outside the project.
[[nodiscard]] std::optional<std::string> ExtraFilePath(const TKS_Sts& sts,
                                                       const std::string& name) {
    if (IsSafeRelativeName(name)) {
        return sts.GenerationInfo.LastGenEventsDir + name;
    }
    if (!IsPathInside(sts.GenerationInfo.LastGenProjectDir, name)) {
        return std::nullopt;
    }
    return name;
}

void RestoreGeneratedFiles(TProject& project, TUndoRun& undo) {
    const TKS_Sts& sts = project.Status();
    const TGenerationInfo& last = sts.GenerationInfo;
    const std::vector<TComp*> beans = GeneratedBeans(project);
    for (auto it = beans.rbegin(); it != beans.rend(); ++it) {
        undo.RestoreBeanModules(**it);
    }
    if (TComp* cpu = project.GeneratedCpu(); cpu != nullptr) {
        undo.RestoreBeanModules(*cpu);
    }
    const TGenerationContents* gen = sts.GenerationContents.get();
    if (gen != nullptr) {
        for (const std::string& shared : gen->GenSharedModules) {
            undo.RestoreKinds(last.LastGenDriversDir + shared,
                              {TModuleKind::Header, TModuleKind::Code, TModuleKind::Asembl});
        }
    }
    undo.RestoreKinds(last.LastGenEventsDir + sts.ProjectName,
                      {TModuleKind::Header, TModuleKind::Code});
    if (gen != nullptr && gen->GenEventModules) {
        for (auto it = gen->GenEventModules->rbegin(); it != gen->GenEventModules->rend(); ++it) {
            undo.RestoreKinds(last.LastGenEventsDir + it->Name,
                              {TModuleKind::Header, TModuleKind::Code});
        }
    }
    for (const TModuleKind kind : {TModuleKind::Linker, TModuleKind::Maker}) {
        if (const std::string ext = Ext(sts, kind); !ext.empty()) {
            undo.Restore(last.LastGenCompiledDir + last.LastGenProjectName + "." + ext);
        }
    }
    if (gen != nullptr) {
        for (const TGenExtraFile& extra : gen->GenExtraFiles) {
            if (extra.Type == 3 || extra.Type == 4) {
                if (const std::optional<std::string> path = ExtraFilePath(sts, extra.Name)) {
                    undo.Restore(*path);
                }
            }
        }
    }
    // The package the next smart run compares with must be the one of the restored modules.
    RestoreLastGenerationBackup(last.LastGenDriversDir);
}

} // namespace

bool KeepUndoCopy(TKS_Sts& sts, std::string_view destination, std::string_view previous) {
    // Once the commit stopped, nothing more is replaced (MoveIntoPlace refuses and reports it),
    // so no copy is needed.
    if (TGenerationCommit::HasStopped()) {
        return true;
    }
    // Only a file about to be replaced or made comes here (unchanged ones take
    // KeepUndoCopyOfUnchanged).
    TGenerationCommit::NoteChange();
    const std::string undo = std::string(destination) + std::string(UndoSuffix);
    // Without undo, or for a file that did not exist, an older copy would take back another
    // generation than the last: it goes, there being no successor to wait for.
    if (!sts.UndoCodeGeneration || !StoredFileExists(previous)) {
        if (const std::string native = ResolveStoredPath(undo); RemoveFile(native)) {
            NotePathRemoved(native);
        }
        return true;
    }
    // A copy made of the same version before is what a new copy would be.
    if (IsCopyOf(undo, previous)) {
        return true;
    }
    // The new copy replaces the older one in one step, so that one always stands; a file whose
    // copy failed is not replaced, and the commit stops there.
    if (KeepCopyWithRetry(previous, undo)) {
        return true;
    }
    ReportUnwritten(sts, undo);
    return false;
}

bool KeepUndoCopyOfUnchanged(TKS_Sts& sts, std::string_view destination) {
    if (StoredFileExists(destination) && TGenerationCommit::DeferUnchangedCopy(destination)) {
        return true;
    }
    return KeepUndoCopy(sts, destination, destination);
}

void KeepUnchangedUndoCopies(TKS_Sts& sts, TGenerationCommit& commit) {
    const std::vector<std::string> unchanged = commit.TakeUnchanged();
    if (!commit.Changed()) {
        return;
    }
    // A copy that fails stops the commit (KeepUndoCopy), which then replaces nothing.
    for (const std::string& destination : unchanged) {
        if (!KeepUndoCopy(sts, destination, destination)) {
            return;
        }
    }
}

bool RestoreFromUndo(std::string_view file) {
    const std::string undo = std::string(file) + std::string(UndoSuffix);
    if (!StoredFileExists(undo)) {
        return false;
    }
    // No deletion first: the move replaces the file only once the copy is written whole.
    return MoveFileWithRetry(undo, file);
}

std::optional<std::string> GenerationInfoUndoBase(const TKS_Sts& sts) {
    if (sts.Compiler == nullptr) {
        return std::nullopt;
    }
    const TGenerationInfo& last = sts.GenerationInfo;
    std::string info = last.LastGenProjectDir + last.LastGenProjectName + "." +
                       sts.Compiler->GenerationInfoFileExt;
    if (!StoredFileExists(info + std::string(UndoSuffix))) {
        return std::nullopt;
    }
    return info;
}

void UndoGeneration(TProject& project) {
    if (project.GeneratedCpu() == nullptr) {
        return;
    }
    if (project.LastGenerationFailed()) {
        (void)project.LoadGenerationInfo();
        return;
    }
    const std::optional<std::string> info = GenerationInfoUndoBase(project.Status());
    if (!info) {
        return;
    }
    TUndoRun undo(project.Status(), *info);
    RestoreGeneratedFiles(project, undo);
    (void)RestoreFromUndo(*info);
    if (!project.LoadGenerationInfo()) {
        project.SetNeedsGeneration(false);
    }
    undo.ReportLeftFiles();
}

} // namespace ds
