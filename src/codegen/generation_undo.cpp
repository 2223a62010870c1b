#include "codegen/generation_undo.h"

#include "environment/generation_info.h"
#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/comp.h"
#include "project/project.h"
#include "template/compiler_desc.h"
#include "template/compiler_notation.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ds {

namespace {

[[nodiscard]] bool StoredFileExists(std::string_view name) {
    return !name.empty() && FileExists(ResolveStoredPath(name));
}

[[nodiscard]] std::string Ext(const TKS_Sts& sts, TModuleKind kind) {
    return GetCompilerFileExt(sts, static_cast<int>(kind));
}

// RestoreFromUndo for base + "." + the extension of each kind.
void RestoreKinds(const TKS_Sts& sts, const std::string& base,
                  std::initializer_list<TModuleKind> kinds) {
    for (const TModuleKind kind : kinds) {
        (void)RestoreFromUndo(base + "." + Ext(sts, kind));
    }
}

// Every component of the project that the last generation generated, in walk order.
[[nodiscard]] std::vector<TComp*> GeneratedBeans(const TProject& project) {
    std::vector<TComp*> beans;
    for (TComp* comp = nullptr; project.NextBean(comp);) {
        if (comp->Generated() && std::find(beans.begin(), beans.end(), comp) == beans.end()) {
            beans.push_back(comp);
        }
    }
    return beans;
}

// An extra file as the generation information recorded it: a whole path, or one relative to
// the last generation's code directory.
[[nodiscard]] std::string ExtraFilePath(const TKS_Sts& sts, const std::string& name) {
    if (IsSafeRelativeName(name)) {
        return sts.GenerationInfo.LastGenEventsDir + name;
    }
    return name;
}

void RestoreGeneratedFiles(TProject& project) {
    const TKS_Sts& sts = project.Status();
    const TGenerationInfo& last = sts.GenerationInfo;
    const std::vector<TComp*> beans = GeneratedBeans(project);
    for (auto it = beans.rbegin(); it != beans.rend(); ++it) {
        RestoreBeanModules(**it);
    }
    if (TComp* cpu = project.GeneratedCpu(); cpu != nullptr) {
        RestoreBeanModules(*cpu);
    }
    const TGenerationContents* gen = sts.GenerationContents.get();
    if (gen != nullptr) {
        for (const std::string& shared : gen->GenSharedModules) {
            RestoreKinds(sts, last.LastGenDriversDir + shared,
                         {TModuleKind::Header, TModuleKind::Code, TModuleKind::Asembl});
        }
    }
    RestoreKinds(sts, last.LastGenEventsDir + sts.ProjectName,
                 {TModuleKind::Header, TModuleKind::Code});
    if (gen != nullptr && gen->GenEventModules) {
        for (auto it = gen->GenEventModules->rbegin(); it != gen->GenEventModules->rend(); ++it) {
            RestoreKinds(sts, last.LastGenEventsDir + it->Name,
                         {TModuleKind::Header, TModuleKind::Code});
        }
    }
    for (const TModuleKind kind : {TModuleKind::Linker, TModuleKind::Maker}) {
        if (const std::string ext = Ext(sts, kind); !ext.empty()) {
            (void)RestoreFromUndo(last.LastGenCompiledDir + last.LastGenProjectName + "." + ext);
        }
    }
    if (gen != nullptr) {
        for (const TGenExtraFile& extra : gen->GenExtraFiles) {
            if (extra.Type == 3 || extra.Type == 4) {
                (void)RestoreFromUndo(ExtraFilePath(sts, extra.Name));
            }
        }
    }
}

} // namespace

void KeepUndoCopy(const TKS_Sts& sts, std::string_view destination, std::string_view previous) {
    const std::string undo = std::string(destination) + std::string(UndoSuffix);
    if (RemoveFile(ResolveStoredPath(undo))) {
        InvalidatePathCache();
    }
    if (sts.UndoCodeGeneration && StoredFileExists(previous)) {
        (void)CopyFileTo(previous, undo);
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

void RestoreBeanModules(const TComp& comp) {
    for (const int kind : {ModuleKindHeader, ModuleKindCode, ModuleKindAsembl}) {
        (void)RestoreFromUndo(comp.GetModuleFileName(kind, false, false));
    }
}

void UndoGeneration(TProject& project) {
    if (project.GeneratedCpu() == nullptr) {
        return;
    }
    if (project.LastGenerationFailed()) {
        (void)project.LoadGenerationInfo();
        return;
    }
    const TKS_Sts& sts = project.Status();
    if (sts.Compiler == nullptr) {
        return;
    }
    const TGenerationInfo& last = sts.GenerationInfo;
    const std::string info = last.LastGenProjectDir + last.LastGenProjectName + "." +
                             sts.Compiler->GenerationInfoFileExt;
    if (!StoredFileExists(info + std::string(UndoSuffix))) {
        return;
    }
    RestoreGeneratedFiles(project);
    (void)RestoreFromUndo(info);
    if (!project.LoadGenerationInfo()) {
        project.SetNeedsGeneration(false);
    }
}

} // namespace ds
