#pragma once
// The status record: the working context of one project (options, guards, counters, directories,
// registries and the objects it owns), and the global record that serves when no project is open.
// The record owns objects of higher levels; this header only forward-declares them.

#include "foundation/ascii.h"
#include "foundation/english_string_list.h"
#include "foundation/i_error_report.h"
#include "foundation/language_desc.h"
#include "foundation/timing_feedback.h"
#include "foundation/undo_queue.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ds {

struct TCompilerDesc;
class TCpu;
class TCpuOtherConnections;
class TErrorAdapter;
class ITemplateComponent;
class TErrorList;
class TExecThread;
struct TGenerationContents;
class TInspList;
class TMacroProcessor;
class TProject;
class TStatusMacroOwner;
struct TToolEntry;

// Deletes an owned object of a higher level; defined in the record's own source, the one place
// that sees the complete type.
template <class T> struct TStsDelete { void operator()(T* object) const noexcept; };
template <class T> using TStsOwned = std::unique_ptr<T, TStsDelete<T>>;
template <>
void TStsDelete<TCpuOtherConnections>::operator()(TCpuOtherConnections* object) const noexcept;
template <> void TStsDelete<TErrorAdapter>::operator()(TErrorAdapter* object) const noexcept;
template <> void TStsDelete<TErrorList>::operator()(TErrorList* object) const noexcept;
template <>
void TStsDelete<TGenerationContents>::operator()(TGenerationContents* object) const noexcept;
template <> void TStsDelete<TInspList>::operator()(TInspList* object) const noexcept;
template <> void TStsDelete<TMacroProcessor>::operator()(TMacroProcessor* object) const noexcept;

// The tool-run fields of a status record: what the tool runner keeps while it runs a tool or the
// internal make, the inputs of the tool process, and the one parsed message it hands to the
// error adapter (OnToolMessage). Empty texts stand for "none". Main thread only: the process
// thread works on copies and queues its messages.
struct TToolRunState {
    std::string ToolGroup;        // "External tool: " + name + " [" + program + "]"
    std::string ToolName;         // shown in each message as "[from tool: " name "]"
    std::string ToolWorkDir;      // the running tool's folder; message files are relative to it
    std::string ToolDefaultFile;  // file of messages that name none (a make action's dependency)
    std::string ToolFileArgument; // "$FILENAME" and its kin; cleared after the expansion
    std::string GotoLine;         // "$GOTOLINE"
    std::string ToolDir;          // "$TOOLDIR"
    bool InternalMakeRunning = false;
    std::string MakefileDir;               // folder of the makefile while the internal make runs
    std::string MakeWorkDir;               // working folder of the internal make
    int MakeActionCount = 0;               // make actions run, shown in the make's last message
    bool CollectToolMessages = false;      // cleared by Stop and after more than 512 entries
    bool ToolFailed = false;               // an error was reported
    bool ToolReported = false;             // a message was reported
    bool ToolCancel = false;               // the user asked to stop
    TExecThread* ToolThread = nullptr;     // the running process thread; null when none
    std::uint8_t ToolStatus = 0;           // 0 done, 1..20 a failure, 21 running
    IErrorReport* OnToolMessage = nullptr; // the receiver of parsed messages
    // Inputs of the process thread.
    std::string ToolInput;                  // the expanded "Inp" (";" list of input files)
    std::string ToolOutput;                 // the expanded "Out"
    std::string ToolEnvironment;            // the expanded "Environment" entry
    const TToolEntry* ToolRecord = nullptr; // the runner's copy of the description
    bool ToolRunByMake = false;
    // The position a "$MSGENDROW" or "$MSGENDCOL" line saved for the pop tokens of later lines;
    // it lasts from one tool run of the project to the next.
    std::uint16_t SavedFirstLine = 0;
    std::uint16_t SavedFirstColumn = 0;
    std::uint16_t SavedLastLine = 0;
    std::uint16_t SavedLastColumn = 0;
    // The message handed over.
    std::uint8_t MsgSeverity = 0; // 0 none, 1 hint, 2 warning, 3 error, 4 fatal error
    std::string MsgFile;
    std::uint16_t MsgLine = 0;
    std::uint16_t MsgColumn = 0;
    std::uint16_t MsgEndLine = 0;
    std::uint16_t MsgEndColumn = 0;
    std::string MsgText;
};

// Names and directories of the last code generation (absolute, with a trailing separator).
struct TGenerationInfo {
    std::string LastGenEventsDir;
    std::string LastGenDriversDir;
    std::string LastGenDocDir;
    std::string LastGenCompiledDir;
    std::string LastGenProjectName;
    std::string LastGenProjectDir;
    std::string SignalListFile;
    bool LinkerFileGenerated = false;
    bool MakefileGenerated = false;
};

// What the code generator tells the template runs of this record, and what they count.
struct TTemplateRunInfo {
    int GenerationMode = 0; // 1 records change dependencies; 0, 3 and 5 let any bean change
    std::int64_t GeneratedLines = 0;      // of the template run in progress
    std::int64_t TotalGeneratedLines = 0; // of the code generation in progress
    bool PendingGeneration = false;
    bool BeanVersionEnabled = false;
    bool CancelRequested = false;               // the user cancelled generation
    ITemplateComponent* CpuComponent = nullptr; // the CPU bean as the templates see it
};

// One per project, one more for the whole program (GlobalStatus). A plain record: its users read
// and set the fields directly. Made by NewStatusRecord; destroying it deletes its temporary files
// (last first, ignoring files already gone).
struct TKS_Sts {
    [[nodiscard]] static TEnglishStringList SortedList(T_ESL_Mode mode, TDuplicates duplicates);

    TKS_Sts();
    ~TKS_Sts();
    TKS_Sts(const TKS_Sts&) = delete;
    TKS_Sts& operator=(const TKS_Sts&) = delete;

    // The error list of this record as the lower levels report into it.
    [[nodiscard]] IErrorReport& ErrorReport() noexcept;

    std::uint8_t SpeedModeIndex = 0;
    // GenerateUndo: replaced generated files keep an ".undo" copy unless the user turns it off.
    bool UndoCodeGeneration = true;
    std::uint8_t OverwriteEvents = 3;
    bool GenerateISRs = false;
    std::uint8_t OverwriteBeanDrv = 0;
    bool ReviewCodeGenChanges = false;
    bool UseExistingModules = false;
    bool Frozen = false;
    bool TestRun = false;
    bool UpdatingBeanDatabases = false;
    bool Rebuilding = false;
    bool LoadingComponent = false;
    // Set while a control item selects and checks each of its values in turn to mark the ones
    // that would fail in its drop-down list; its checks then judge a value nobody chose.
    bool EvaluatingValues = false;
    bool ReallocGuard = false;
    // Set while the project applies stored or pasted settings: peripheral items then choose no
    // device by themselves.
    bool NoAutoSelect = false;
    bool RecheckRunning = false;
    bool LoadingDescription = false;
    bool LoadingBeans = false;
    bool CpuUpdating = false;
    bool CpuRecalcGuard = false;
    // Set while the CPU releases every resource: nobody counts as a resource's user meanwhile.
    bool ReleasingAllResources = false;
    std::int32_t NodeIdCounter = 1;
    bool ErrorsWindowQuiet = false; // the Errors window does not bring itself up
    bool KsslFolderQuiet = false;
    bool TreeRefreshQuiet = false;
    TCpu* Cpu = nullptr;
    // Bean template run in progress ("script phase"): 0 none, 1 change script, 2 test run,
    // 3 second test run, 4 cached second test run, 5 output collection.
    std::uint8_t RunningChangeScript = 0;
    // Name registries: item symbol names (case-insensitive and case-sensitive), the KSSL module
    // names of the target CPU, events, name assignments ("name=value") and signals.
    TEnglishStringList SymbolNames = SortedList(T_ESL_Mode::eslCASE_IGNORE, TDuplicates::dupAccept);
    TEnglishStringList SymbolNamesCS =
        SortedList(T_ESL_Mode::eslCASE_SENSITIVE, TDuplicates::dupAccept);
    TEnglishStringList KsslModules = SortedList(T_ESL_Mode::eslCASE_IGNORE, TDuplicates::dupIgnore);
    std::string KsslSignature;
    // Native paths of this record's temporary files, deleted when the record goes.
    TEnglishStringList TempFiles = SortedList(T_ESL_Mode::eslCASE_IGNORE, TDuplicates::dupIgnore);
    TEnglishStringList EventNames = SortedList(T_ESL_Mode::eslCASE_IGNORE, TDuplicates::dupAccept);
    TEnglishStringList NameAssignments =
        SortedList(T_ESL_Mode::eslCASE_IGNORE, TDuplicates::dupAccept);
    TEnglishStringList SignalNames = SortedList(T_ESL_Mode::eslCASE_IGNORE, TDuplicates::dupAccept);
    // The new name of the component being pasted or imported (while LoadingComponent is set);
    // empty otherwise.
    std::string ImportedName;
    const TCompilerDesc* Compiler = nullptr;
    // The destination language the target CPU bean names; none without a target CPU or when the
    // configuration does not describe the CPU's language.
    std::optional<TLanguageDesc> Language;
    std::array<std::uint8_t, 4> NumberFormats = {1, 0, 2, 0};
    std::string MethodSymbolPrefix;
    bool DocumentationRun = false;
    TToolRunState ToolRun;
    TTemplateRunInfo TemplateRun;
    std::string CodeDir = "CODE\\";
    std::string DriversDir;
    std::string DocDir = "DOC\\";
    std::string BinaryDir;
    std::string FpgaDir;
    std::string TempDir = "%TEMP%";
    std::string DriversDirAbs, EventsDirAbs, DocDirAbs, BinaryDirAbs, FpgaDirAbs, TempDirAbs;
    // The bare name ("Blink"): the main module and the project file take it, ".ks" is only the
    // file's extension.
    std::string ProjectName;
    std::string ProjectDir;
    std::string PrevProjectDir;
    // The folder the project lay in when its desktop was written, when it has moved since (the
    // desktop names the same project elsewhere); empty otherwise. The desktop reader sets it, and
    // the windows' readers find their remembered files below the project folder again.
    std::string FormerProjectDir;
    std::string ViewFile;
    std::string ExternalProjectFile;
    std::int32_t ExternalProjectAge = -1;
    TGenerationInfo GenerationInfo;
    bool SuppressChangeNotify = false;
    bool LoadReadOnlyState = true;
    bool LoadUserReadOnlyState = false;
    bool KeepReadOnlyItems = false;
    std::int32_t NoBeepCount = 0;
    bool BeepPending = false;
    bool ClearingProject = false;
    std::array<TEnglishStringList, 2> ItemStateLists;
    // Loaded type files: entries "NAME=PREFIX", each with the file's age as its object.
    TEnglishStringList TypeFiles = SortedList(T_ESL_Mode::eslCASE_IGNORE, TDuplicates::dupError);
    // Value histories of history items by history id (letter case ignored); each history owns
    // its values.
    std::map<std::string, std::vector<std::string>, TextLess> HistoryLists;
    bool PastingBeans = false;
    std::string EventNamePrefix;
    std::int32_t ProgramCounter = 1;
    TEnglishStringList ChangeScriptMessages;
    // Node ids (decimal) of the beans the inspector showed before and after the current one.
    TEnglishStringList BrowseBack;
    TEnglishStringList BrowseForward;
    std::int32_t NextDescrId = 4096;
    bool CatalogueChanged = false;
    TProject* Project = nullptr;
    // The device timing solvers' hints to each other during a timing build.
    TTimingFeedback TimingFeedback;

    // Owned objects of higher levels, created with the record.
    TStsOwned<TErrorAdapter> ErrorAdapter;
    TStsOwned<TStatusMacroOwner> MacroOwner; // the record's side of its macro processor
    TStsOwned<TMacroProcessor> MacroProcessor;
    // The project's undo steps; depth 0 (no undo) until the settings give one.
    std::unique_ptr<TUndoQueue> UndoQueue = std::make_unique<TUndoQueue>();
    // The global property items of the type files (prefix "GlobalItem").
    TStsOwned<TInspList> GlobalItems;
    // What the last code generation produced, as its generation-information file records it.
    TStsOwned<TGenerationContents> GenerationContents;
    // The ten holders of the CPU's pins and devices that no bean uses, kinds 13 to 22 in order
    // (21 the user connection node, 22 the other signals); they take no node ids.
    std::array<TStsOwned<TCpuOtherConnections>, 10> OtherConnectionNodes;
    // The same ten in the same order, for walking them.
    std::vector<TCpuOtherConnections*> OtherConnections;
    // The node of a kind 13 to 22.
    [[nodiscard]] TCpuOtherConnections& OtherConnection(int kind) const;

private:
    // Shared by the global record and every record made while it exists, so the Errors window
    // sees every project; whichever of them goes last frees it.
    std::shared_ptr<TErrorList> m_errorList;
};

// A new record with its defaults and owned objects.
[[nodiscard]] std::unique_ptr<TKS_Sts> NewStatusRecord();

// The global record: made by InitGlobalStatus at start-up, freed by DoneGlobalStatus at the end.
// CurrentStatus starts equal to it; the shell switches it to the current project's record.
[[nodiscard]] TKS_Sts* GlobalStatus() noexcept;
[[nodiscard]] TKS_Sts* CurrentStatus() noexcept;
void SetCurrentStatus(TKS_Sts* status) noexcept;
void InitGlobalStatus();
void DoneGlobalStatus() noexcept;

} // namespace ds
