#pragma once
// Smart update of the modules that belong to the user once generated (event modules, the main
// module, included user modules): identifiers renamed in the project follow into the files,
// include lines follow the set of generated modules, new handlers and embedded code blocks are
// inserted, and the user's own code is kept. Everything works on line lists handed in by the
// generation driver; only the untouched-module update and its commit touch files.

#include "codegen/i_module_synchronizer.h"

#include "foundation/sectioned_text.h"
#include "template/macro_records.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

struct TCompilerDesc;
class IErrorOwner;
class IErrorReport;

// The text between the last generation's identifiers and the placeholders of the first rename
// pass: the generator may not exchange two names in one step without them.
struct TIdentifierRename {
    std::string recorded; // the name at the last generation
    std::string current;  // the name now
    std::string marker;   // the component's unique placeholder for it (TComp::EventMarker)
};

// An event handler to rename; its declaration (the event's own text) gives the pattern, by the
// file's kind, that tells whether the new name already has a handler (HandlerPattern).
struct TEventRename {
    TIdentifierRename name;
    std::string declaration;
};

// What one bean renames. The driver lists only beans generated at the last generation and
// active, and only events generated then and used now; entries without a recorded name or
// with an unchanged one are passed over here.
struct TBeanRenames {
    TIdentifierRename device;
    std::vector<TIdentifierRename> items;
    std::vector<TEventRename> events;
    IErrorOwner* owner = nullptr; // the bean, which reports a refused rename
};

// The renames of one run: beans from last to first, then the CPU, each preceded by the
// components linked to it.
struct TRenameSet {
    std::vector<TBeanRenames> beans;
    std::string lastProjectName;
    std::string projectName;
};

// The module names that decide which include lines stay.
struct TModuleLists {
    std::vector<std::string> runModules;
    std::vector<std::string> lastModules;
    std::vector<std::string> runExternal;
    std::vector<std::string> lastExternal;
};

// One code block a template embedded (%EMBED_CODE): its identification, the line of the
// generated text where it was emitted, its lines and how it is anchored.
struct TEmbeddedBlock {
    std::string id;
    int line = 0;
    TLines lines;
    int anchoring = 0;    // 0 follows the lines before it, 1 ("+") precedes the lines after it
    bool replace = false; // "!": a differing block already in the file is replaced
    std::string message;  // shown as a warning when the block is inserted
};

// A handler the beans' drivers produced for an event module, in the order of merging.
struct THandlerStub {
    std::string name;
    TLines header;
    TLines code;
    std::string declaration; // the event's own declaration text
};

// Everything a module synchronization reads besides the file.
struct TModuleSyncInput {
    const TCompilerDesc* compiler = nullptr;
    IErrorReport* errors = nullptr;
    const TRenameSet* renames = nullptr;
    const TModuleLists* modules = nullptr;
};

// The generated text an untouched module's includes are merged against: it names no module, so
// includes of vanished modules go and none are added.
inline constexpr std::string_view DummyIncludeLine = "@#$dummy%$^..&([}";
inline constexpr std::string_view SmartUpdateBackupExt = ".bak_smart_update";

// The declaration pattern of an event handler for a header or code file: the compiler's
// EventHeader or EventCodeDecl, else the event's own declaration, trimmed and, for code,
// without its final ";"; normalized either way.
[[nodiscard]] std::string HandlerPattern(const TCompilerDesc& compiler, bool header,
                                         std::string_view declaration);

// The line of the handler's declaration (pattern normalized, alternatives separated by "|||"),
// or -1; -1 also for an empty handler name or a pattern without a key.
[[nodiscard]] int FindHandlerLine(const TLines& lines, std::string_view moduleName,
                                  std::string_view pattern, std::string_view handlerName);

// Inserts the handler at insertAt (which moves past it) unless the file has it; with check, a
// declaration differing from the generated one is offered for replacement.
void MergeHandler(const TCompilerDesc& compiler, bool header, bool check, TLines& lines,
                  const TLines& handlerLines, int& insertAt, std::string_view moduleName,
                  std::string_view handlerName, std::string_view pattern);

// Renames the identifiers of the set in the lines in two passes, so names may be exchanged.
// True when the first pass or the project-name replacement changed anything.
bool RenameModuleIdentifiers(const TModuleSyncInput& input, bool header, TLines& lines,
                             std::string_view fileName);

// Makes the file's include lines follow the generated ones (no-op for an empty generated text
// or an Include pattern without identifier).
void MergeIncludeLines(const TCompilerDesc& compiler, TLines& lines, const TLines& generated,
                       const TModuleLists& modules, std::string_view moduleName, bool code);

// Bit 0: the lines changed; bit 1: an anchor line was missing; 2 for no blocks at all.
[[nodiscard]] int UpdateEmbeddedCode(std::string_view moduleFile, TLines& lines,
                                     const TLines& generated,
                                     const std::vector<TEmbeddedBlock>& blocks);

// The line before which new handlers go: the ModuleEnd line of the module, else the end of the
// file after an error entry under the file's name.
[[nodiscard]] int FindEventModuleEnd(const TCompilerDesc& compiler, IErrorReport& errors,
                                     const TLines& lines, std::string_view moduleName,
                                     std::string_view fileName);

// The parts of an event module the synchronization needs besides the file.
struct TEventModuleParts {
    std::string name;
    TLines generated;                // the fresh text of the kind
    std::vector<THandlerStub> stubs; // the used events' handlers, in merging order
    std::vector<std::string> isrs;   // routine names; empty unless ISRs go into this module
};

// The synchronized text of an existing event-module file of kind 0 (header) or 1 (code).
// Throws when the file cannot be read.
[[nodiscard]] TLines SynchronizeModuleFile(const TModuleSyncInput& input, std::string_view fileName,
                                           int kind, const TEventModuleParts& parts);

// The value of a handler's "_Hint" symbol: the event's hint with "#M#", "#C#" and "#D#"
// expanded, cut to its first 80 characters.
[[nodiscard]] std::string EventHandlerHint(std::string_view hint, std::string_view prefix,
                                           std::string_view moduleName,
                                           std::string_view secondName);

// An event module as the template "Drivers\Event.src" and the beans' drivers produced it.
struct TEventModuleGeneration {
    std::string name;
    TLines header, code;       // the template's text of each kind
    TLines headerEnd, codeEnd; // its closing parts ("Event" "end" sections)
    // The lines of each of those four parts that the template marked as time stamps.
    std::vector<std::size_t> headerStamps, codeStamps, headerEndStamps, codeEndStamps;
    std::vector<THandlerStub> stubs;
    std::vector<std::string> isrs; // empty unless ISRs go into this module
};

// The files smart update may take an event module from (empty: not offered).
struct TEventModuleFiles {
    std::string code, header;         // in the code directory
    std::string lastCode, lastHeader; // in the last generation's code directory
    std::string eventsDirectory;      // as the user named it, for the question
    bool inLastGeneration = false;    // the module was one of the last generation's modules
    bool useExisting = false;
};

// The texts of an event module. Smart update (files given) synchronizes the existing files,
// asking before it takes a file the last generation did not write; a kind with no file, or
// both after a refusal, is the fresh text: the template's text, each handler's lines, the ISR
// stubs and the closing part. Throws when a file to synchronize cannot be read.
struct TEventModuleTexts {
    TLines header, code;
    // The time-stamp lines of a fresh text, its closing part's below the handlers; none for a
    // synchronized file, whose lines are the user's.
    std::vector<std::size_t> headerStamps, codeStamps;
};
[[nodiscard]] TEventModuleTexts ComposeEventModule(const TModuleSyncInput& input,
                                                   const TEventModuleGeneration& module,
                                                   const TEventModuleFiles* files);

// An update of a module that was not regenerated, written only after a clean run.
struct TPendingModuleUpdate {
    std::string fileName;
    TLines lines;
};

// Renames identifiers in a module that was not regenerated (and, with includes, drops the
// includes of vanished modules). Nothing is written here: the new text is returned when the
// renaming changed something or the include merge changed the line count; nullopt otherwise
// and when the file cannot be read or anything fails.
[[nodiscard]] std::optional<TPendingModuleUpdate>
UpdateUntouchedModule(const TModuleSyncInput& input, bool header, bool includes,
                      std::string_view fileName);

// Writes the pending updates after a run without errors. With undo, each file's content is
// first copied to its name + ".undo"; a file whose copy fails is not touched. Failures go to
// the error list under "Code Generator". Returns the number of files written.
int CommitUntouchedModules(const std::vector<TPendingModuleUpdate>& updates, bool undo,
                           IErrorReport& errors);

// The main module in smart update: the user's file merged with the generation.
struct TMainModuleMerge {
    std::optional<TLines> code;
    std::optional<TLines> header;
};

// The files the main-module merge reads: the current ones and those of the last generation
// (empty when there was none).
struct TMainModuleFiles {
    std::string code, header;
    std::string lastCode, lastHeader;
    std::string eventsDirectory; // as the user named it, for the question
    std::string projectName;
    bool lastProjectRecorded = false;
    bool useExisting = false;
};

// Merges the user's main module with the generated one. The code file is asked about when the
// last generation recorded no project name; a refusal leaves both results empty. Before the
// embedded blocks change the code file, it is copied to its name + ".bak_smart_update".
[[nodiscard]] TMainModuleMerge MergeMainModule(const TModuleSyncInput& input,
                                               const TMainModuleFiles& files,
                                               const TLines& generatedCode,
                                               const TLines& generatedHeader,
                                               const std::vector<TEmbeddedBlock>& blocks);

// The embedded blocks a template run returned, as the synchronization takes them.
[[nodiscard]] std::vector<TEmbeddedBlock> EmbeddedBlocksOf(const TEmbedList& list);

// The synchronization of one run's user modules, bound to the run's input (which must outlive
// it): the routines above behind the interface the pre-generated user modules use.
class TModuleSynchronizer final : public IModuleSynchronizer {
public:
    explicit TModuleSynchronizer(const TModuleSyncInput& input) : m_input(input) {}
    void MergeIncludeLines(TLines& existing, const TLines& generated, std::string_view moduleName,
                           bool codeFlag) override;
    bool RenameModuleIdentifiers(bool header, TLines& lines, std::string_view fileName) override;
    int UpdateEmbeddedCode(std::string_view moduleFile, TLines& existing, const TLines& generated,
                           const TEmbedList& blocks) override;

private:
    const TModuleSyncInput& m_input;
};

} // namespace ds
