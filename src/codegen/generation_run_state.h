#pragma once
// What the stages of one code generation run share: the project and its services, the state the
// run started from and the run's lists, which each stage fills for the ones after it. The
// generation runner owns one per run and hands it to each stage in turn.

#include "codegen/generation_run.h"
#include "codegen/module_sync.h"

#include "environment/generation_info.h"
#include "foundation/sectioned_text.h"
#include "project/comp.h"
#include "template/compiler_desc.h"
#include "template/list_info.h"
#include "template/macro_records.h"
#include "template/symbol_list.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

class IErrorReport;
class TBean;
class TCpu;
class TGenerationDriver;
class TMacroProcessor;
class TProject;
struct TKS_Sts;

// The group of the driver's own error entries.
inline constexpr std::string_view CodeGeneratorGroup = "Code Generator";

// The extension the target compiler gives files of the kind.
[[nodiscard]] std::string GeneratedFileExt(const TKS_Sts& sts, TModuleKind kind);
[[nodiscard]] bool ContainsText(const std::vector<std::string>& list, std::string_view name);
// Sorted ignoring case, duplicates ignored.
void AddSorted(std::vector<std::string>& list, std::string_view name);
[[nodiscard]] std::string NameWithoutExt(std::string_view path);
// A destination relative to a folder when it lies inside it (letter case ignored), else as it is.
[[nodiscard]] std::string RelativeTo(std::string_view folder, std::string_view path);
// The beans linked to the bean, last linked first, then the bean itself.
[[nodiscard]] std::vector<TBean*> LinkedFirst(TBean& bean);

// A plain record with the run's services: the stages read and set its lists directly. It
// reaches the driver's progress window, commit hook and kept pending-file list.
struct TGenerationRunState {
    TGenerationRunState(TGenerationDriver& driver, TProject& project);
    TGenerationRunState(const TGenerationRunState&) = delete;
    TGenerationRunState& operator=(const TGenerationRunState&) = delete;

    [[nodiscard]] bool Cancelled() const;
    [[nodiscard]] IErrorReport& Errors();
    [[nodiscard]] TCpu* Cpu() const;
    [[nodiscard]] bool CpuUsesEvents() const;
    [[nodiscard]] bool Smart() const;
    [[nodiscard]] TModuleSyncInput SyncInput() const;
    void StepProgress();
    void ShowModule(std::string_view name);
    void SetProgressMax(int max);
    // Makes the run's symbol list and list table the macro processor's current ones, empty.
    void SelectRunTables();
    // A header, code or assembler result of the main or a shared module: written to a temporary
    // file and entered with its destination in the code directory. An empty result deletes the
    // existing destination of a shared module (pendingKind SharedModule) and only releases the
    // temporary name otherwise.
    void EnterModuleFile(const TLines& lines, TModuleKind kind, const std::string& name,
                         int pendingKind, std::string_view writeError);
    // Where EnterModuleFile writes the header, code and assembler module of that name.
    [[nodiscard]] std::string ModuleDestination(TModuleKind kind, std::string_view name) const;
    [[nodiscard]] std::vector<TRunModuleDestination>
    ModuleDestinations(std::string_view name) const;
    // Tells the driver's commit hook that the destination was replaced.
    void NoteReplaced(std::string_view destination);
    // Keeps the pending-file list in the driver for the "DIFF" command.
    void KeepGenerationFiles();

    TGenerationDriver& driver;
    TProject& project;
    TKS_Sts& sts;
    TMacroProcessor& mp;

    // The state the run started from.
    std::optional<std::vector<std::string>> oldFiles;
    std::optional<std::vector<std::string>> oldExtra2;
    std::string lastProjectDir;
    std::string lastCodeDir;
    std::string lastDriversDir;
    bool started = false;
    bool busy = false;

    // The run's lists.
    TGenerationRun run;
    TSymbolList symbols;
    TListTable lists;
    std::vector<std::string> modules;
    TEventModules eventModules;
    std::vector<std::string> externModules;
    std::vector<std::string> sharedModules;
    std::vector<TGenExtraFile> extraFiles;
    std::vector<std::pair<std::string, TLines>> sharedHandlers;
    std::vector<std::string> isrs;
    bool isrFlag = false;
    TLines mainHeader, mainCode, comments, linker, maker, projectLines;
    std::vector<TExtraFileEntry> mainUserModules;
    std::array<TLines, 3> collected;
    TEmbedList embedCodes;
    std::vector<TComp*> generated;
    std::vector<std::pair<std::string, int>> review;
    std::vector<TPendingModuleUpdate> untouched;
    TRenameSet renames;
    TModuleLists moduleLists;
    bool failed = true;
    // A file of the review was left unwritten (unchecked, or the review cancelled): the files on
    // disk are not the code of the project as it is, which stays out of date.
    bool reviewSkipped = false;
    int countedBeans = 0;
};

} // namespace ds
