// The driver modules of a component and the record of its last generation.
#include "project/comp.h"

#include "project/driver_run_record.h"

#include "items/i_source_editor.h"

#include "template/compiler_desc.h"
#include "template/i_template_host.h"
#include "template/macro_processor.h"
#include "template/method_pos.h"
#include "template/text_lines.h"

#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/name_registry.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"

#include "platform/file_date.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "platform/repeat_caches.h"

#include <optional>
#include <stdexcept>

namespace ds {

namespace {

// The header, code and assembler modules of a bean: kinds 0 to 2.
constexpr std::size_t BeanModuleKindCount = 3;

// "Header", "Code" or "Asembl", as the generation record's keys spell the kind.
std::string BeanModuleKindName(std::size_t kind) {
    // The caller's kind must be one that TModuleKind holds, as the cast does no check; the loops
    // of this unit pass 0 to 2.
    return std::string(ModuleKindName(static_cast<TModuleKind>(kind)));
}

// Pairs a module kind with the text that WriteModule reports when it cannot save that module.
struct TModuleOutput {
    int kind;
    std::string_view writeError;
};

// generateDriver walks this table and its own array of outputs by one index, so both must keep the
// order header, code, assembler, Java. A swap in one of them would put a text into the wrong file.
constexpr std::array<TModuleOutput, 4> ModuleOutputs = {{
    {ModuleKindHeader, "Error in writing header file of the driver"},
    {ModuleKindCode, "Error in writing implementation of the driver"},
    {ModuleKindAsembl, "Error in writing assembler implementation of the driver"},
    {ModuleKindJava, "Error in writing Java interface of the driver"},
}};

// Without a compiler only the text document has an extension. The other kinds then give an empty
// one, and a file name built from it ends in a bare dot.
std::string ExtensionOf(const TCompilerDesc* compiler, int kind) {
    if (compiler == nullptr) {
        return kind == static_cast<int>(TModuleKind::TextDoc) ? "txt" : "";
    }
    return compiler->Ext(static_cast<TModuleKind>(kind));
}

// The separator stays at the end of the result and both slashes count: "a\b/c.h" gives "a\b/", and
// "c.h" gives an empty string.
std::string FolderPart(std::string_view name) {
    const std::size_t cut = name.find_last_of("\\/");
    return std::string(cut == std::string_view::npos ? std::string_view()
                                                     : name.substr(0, cut + 1));
}

// One recorded event of the last generation: "NAME=" + selection character + handler + "/" +
// priority.
struct TGenEvent {
    // Holds the character that follows the "=" as a number, so it is a set of bits and not a
    // digit: GetGeneratedEventFlag tests 0x02 in it.
    unsigned char selection = 1;
    std::string handler;
    std::string priority;
};

// The "=" belongs to the prefix, so a search for "Int" does not stop at "IntX=". An entry that
// ends right after its "=" counts as not found, which lets ParseGenEvent take the selection
// character without a check of its own.
std::vector<std::string>::const_iterator FindGenEvent(const std::vector<std::string>& events,
                                                      std::string_view name) {
    const std::string prefix = std::string(name) + "=";
    return std::find_if(events.begin(), events.end(), [&](const std::string& e) {
        return e.size() > prefix.size() && e.starts_with(prefix);
    });
}

// Takes an entry apart by position. With the name "OnEnd" (5 characters), index 6 is the selection
// and the rest starts at 7; "Handler/high" there is cut at its first slash into the handler
// "Handler" and the priority "high". Without a slash the whole rest is the handler and the
// priority stays empty.
std::optional<TGenEvent> ParseGenEvent(const std::vector<std::string>& events,
                                       std::string_view name) {
    const auto entry = FindGenEvent(events, name);
    if (entry == events.end()) {
        return std::nullopt;
    }
    const std::string rest = entry->substr(name.size() + 2);
    const std::size_t slash = rest.find('/');
    return TGenEvent{static_cast<unsigned char>((*entry)[name.size() + 1]), rest.substr(0, slash),
                     slash == std::string::npos ? std::string() : rest.substr(slash + 1)};
}

} // namespace

// Looks the mode up by kind: 2 gives 6, 3 gives 3 and 6 gives 4. The others, and a kind outside 0
// to 7, give 0.
int ExtraFileWriteMode(int kind) {
    constexpr std::array<int, 8> Modes = {0, 0, 6, 3, 0, 0, 4, 0};
    return kind >= 0 && kind < static_cast<int>(Modes.size())
               ? Modes[static_cast<std::size_t>(kind)]
               : 0;
}

// Works in two ways. With current set, the result is the present device name without a folder, and
// fromTemp has no effect. Otherwise the name recorded at the last generation is used, in the
// temporary folder or in the last drivers folder, with the last project folder standing in when no
// drivers folder was recorded.
std::string TComp::GetModuleFileName(int kind, bool current, bool fromTemp) const {
    const TKS_Sts* const sts = Owner();
    const TCompilerDesc* const compiler = sts != nullptr ? sts->Compiler : nullptr;
    std::string dir;
    std::string name = GetDeviceName();
    if (!current) {
        name = m_genCompName;
        if (sts != nullptr) {
            const TGenerationInfo& last = sts->GenerationInfo;
            dir = fromTemp                          ? sts->TempDirAbs
                  : !last.LastGenDriversDir.empty() ? last.LastGenDriversDir
                                                    : last.LastGenProjectDir;
        }
    }
    // The compiler's addition goes before the dot: "AD1" with the addition "_a" and the extension
    // "asm" becomes "AD1_a.asm". WriteModule compares the part before the dot with the device name
    // to see whether this happened.
    if (kind == ModuleKindAsembl && compiler != nullptr) {
        name += compiler->AsemblModuleExt;
    }
    return dir + name + "." + ExtensionOf(compiler, kind);
}

// Saves one module's text to a temporary file and queues it for the commit as
// "temporary=destination" together with its write mode. A failure is reported and queues nothing,
// so the remaining modules still get their turn.
void TComp::WriteModule(int kind, const TTextLines& output, int writeMode,
                        TWrittenFiles& writtenFiles, TWrittenFiles& projectFiles) {
    TKS_Sts* const sts = Owner();
    const std::string name = GetModuleFileName(kind, true, false);
    // Only the code module may be written empty, and only when the component has no operating
    // system id and its module is not switched off.
    const bool keepsEmptyCode =
        kind == ModuleKindCode && m_operatingSystemId.empty() && !m_notGenerateBeanModule;
    // An empty result has no temporary file: those are made beside their destination once there
    // is a text, so nothing in the temporary folder is the module's to delete.
    if (output.empty() && !keepsEmptyCode) {
        return;
    }
    // The result is used without a test for the end, so the kind must be one of the table's.
    // generateDriver takes its kinds from the same table.
    const auto error = std::find_if(ModuleOutputs.begin(), ModuleOutputs.end(),
                                    [kind](const TModuleOutput& m) { return m.kind == kind; });
    // A module's file name is the device name from the project file; a name that steps into
    // another folder would make generation write outside the code folder.
    if (!IsPlainFileName(GetDeviceName())) {
        ReportGenerationError(0, error->writeError);
        return;
    }
    // Beside its destination, so that the commit replaces the module by a rename on one disk.
    const std::string destination = sts->EventsDirAbs + name;
    const std::optional<std::string> temp =
        SaveToTempFileIfChanged(sts, output, destination, GetDeviceName());
    if (!temp) {
        // Named by the module, as the question before it did: the temporary is hidden.
        ReportGenerationError(0, std::string(error->writeError) + ": \"" + destination + "\"");
        return;
    }
    writtenFiles.emplace_back(*temp + "=" + destination, writeMode);
    // The assembler module joins the project list only when the compiler's addition made its name
    // differ from the device name. With an empty addition "AD1.asm" is cut to "AD1", equals the
    // device name and is left out.
    if (kind == ModuleKindAsembl && name.substr(0, name.rfind('.')) != GetDeviceName()) {
        projectFiles.emplace_back(sts->EventsDirAbs + name, 4);
    }
}

// Sorts the files by kind, from the last entry to the first. Kinds 0 and 1 are only queued for
// writing, 2 to 4 also join the project, 5 joins the project without being written, and 6 and 7
// are written and handed to extraObjects if there is one. The lists therefore receive the files in
// reverse order.
void TComp::RegisterExtraFiles(std::vector<TExtraFileEntry>& extraFiles,
                               TWrittenFiles& writtenFiles, TWrittenFiles& projectFiles,
                               std::vector<TExtraFileEntry>* extraObjects) {
    const std::string& projectDir = Owner()->ProjectDir;
    for (auto it = extraFiles.rbegin(); it != extraFiles.rend(); ++it) {
        if (it->file == nullptr) {
            continue;
        }
        const int kind = it->file->kind;
        if (kind != 5) {
            // A name that names no folder here (a drive letter) is kept as it stands.
            const std::optional<std::string> folder =
                StoredFolderPath(projectDir, FolderPart(it->name));
            // When the stored folder can be resolved, the path is put together again from that
            // folder and the bare file name.
            const std::string destination =
                folder ? AsNativeFolder(*folder) + SplitFileName(it->name).name : it->name;
            // The commit compares the file under this name, its time stamps included.
            RenameStampLines(m_timeStampLines, it->name, destination);
            writtenFiles.emplace_back(it->file->tempFileName + "=" + destination,
                                      ExtraFileWriteMode(kind));
        }
        if (kind >= 2 && kind <= 5) {
            projectFiles.emplace_back(ResolveFileName(projectDir, it->name), kind);
        }
        // This has to stay the last step for an entry: the move empties it, and the steps above
        // still read its name and file.
        if ((kind == 6 || kind == 7) && extraObjects != nullptr) {
            extraObjects->push_back(std::move(*it));
        }
    }
}

namespace {

// Returns the first list of that name, or null when the caller gave no such section. The list
// still belongs to the caller.
TTextLines* FindSection(const TMacroProcParam& param, std::string_view name) {
    for (const auto& [sectionName, list] : param.sections) {
        if (sectionName == name) {
            return list;
        }
    }
    return nullptr;
}

// Null means nothing to add, so generateDriver can pass on sections its caller did not supply.
void AppendLines(TTextLines& output, const TTextLines* lines) {
    if (lines != nullptr) {
        output.insert(output.end(), lines->begin(), lines->end());
    }
}

} // namespace

// Fills the outputs either by running the driver or by repeating what its last run left. A repeat
// needs the same settings and tables, unchanged data files and the same answers to what the run
// asked. It must then restore whatever the run would have changed: modules, collections, event
// outputs, method positions, temporary symbols and local lists. An effect added to a run has to be
// added to the record too, or be made to forbid the repeat.
void TComp::RunOrReplayDriver(TMacroProcParam& param, const std::array<TTextLines*, 4>& modules,
                              const std::array<TTextLines*, 3>& collections,
                              const std::vector<TExtraFileEntry>& extraFiles) {
    TMacroProcessor& mp = *Owner()->MacroProcessor;
    // A CPU bean's run asks the CPU; the uncached run of a comparison is made whole.
    if (IsCpuBean() || !RepeatCachesOn()) {
        // Without this, a record from before the uncached run would still be there when the caches
        // are on again.
        m_lastDriverRun.reset();
        mp.ProcessDriverFile(param);
        return;
    }
    // The key is text: the run settings, the driver's source name and the group text. It is built
    // before the run together with the digest of the tables, because the digest is compared again
    // afterwards to see whether the run changed them.
    std::string settings = mp.RunSettings(this) + param.sourceName + "\n" + param.groupText;
    const std::uint64_t tables = mp.TablesDigest();
    TDriverRunRecord* const last = m_lastDriverRun.get();
    // The stored values are compared first; the data files and the trace are consulted only when
    // these agree.
    if (last != nullptr && last->settings == settings && last->tables == tables &&
        DataFiles().StillTheSame(last->files) && mp.StillAnswers(last->trace, this)) {
        // The modules are this component's own and are replaced. The collections below may already
        // hold the lines of other beans, so the recorded lines are added at their end.
        for (std::size_t k = 0; k < modules.size(); ++k) {
            *modules[k] = last->modules[k];
        }
        for (std::size_t k = 0; k < collections.size(); ++k) {
            if (collections[k] == nullptr) {
                continue;
            }
            for (const auto& [name, lines] : last->sections) {
                if (name == CollectionSectionNames[k]) {
                    collections[k]->insert(collections[k]->end(), lines.begin(), lines.end());
                }
            }
        }
        for (const auto& [event, kind, lines] : last->events) {
            // An event with no output list at this time is passed over.
            if (TTextLines* out = TemplateHost(mp.Owner()).EventOutput(this, event, kind)) {
                out->insert(out->end(), lines.begin(), lines.end());
            }
        }
        m_methodPositions = last->methodPositions;
        mp.TempSymbols() = last->temps;
        // Lists left by an earlier driver would otherwise mix with the recorded ones. Each list is
        // added as a copy, so the record can serve the next repeat as well.
        mp.LocalLists().Clear();
        for (const auto& [name, list] : last->locals) {
            mp.LocalLists().Add(name, std::make_unique<TListInfo>(list));
        }
        mp.ReplayRun(param, last->trace);
        ++m_driverRunsLeftOut;
        return;
    }
    // The old record goes before the run starts. If the run throws or turns out not to be
    // repeatable, nothing outdated is left to be taken for its result.
    m_lastDriverRun.reset();
    auto record = std::make_unique<TDriverRunRecord>();
    // The lengths before the run tell its own lines from those already collected: a list that
    // grows from 10 to 14 lines is recorded with the lines at index 10 to 13 only.
    std::array<std::size_t, 3> sizes{};
    for (std::size_t k = 0; k < collections.size(); ++k) {
        sizes[k] = collections[k] != nullptr ? collections[k]->size() : 0;
    }
    {
        const TDataFileReads reads;
        struct TTraceScope {
            TMacroProcessor& mp;
            // Detaches the trace when the block is left by an exception as well. The trace lies
            // inside the record, which would be freed while the processor still pointed at it.
            ~TTraceScope() { mp.SetRunTrace(nullptr); }
        } scope{mp};
        mp.SetRunTrace(&record->trace);
        mp.ProcessDriverFile(param);
        record->files = reads.Taken();
    }
    // A run that did more than its outputs show, or changed the tables later runs start from,
    // is not taken again.
    if (!record->trace.replayable || !extraFiles.empty() || !m_timeStampLines.empty() ||
        mp.TablesDigest() != tables) {
        return;
    }
    record->settings = std::move(settings);
    record->tables = tables;
    for (std::size_t k = 0; k < modules.size(); ++k) {
        record->modules[k] = *modules[k];
    }
    for (std::size_t k = 0; k < collections.size(); ++k) {
        if (collections[k] != nullptr && collections[k]->size() > sizes[k]) {
            record->sections.emplace_back(
                std::string(CollectionSectionNames[k]),
                TTextLines(collections[k]->begin() + static_cast<std::ptrdiff_t>(sizes[k]),
                           collections[k]->end()));
        }
    }
    for (const TMacroProcessor::TRunTrace::TEventOutput& e : record->trace.eventOutputs) {
        // A list may have become shorter than it was when the position was noted. The limit keeps
        // the start within the list, and the record then gets no lines for it.
        const auto from = static_cast<std::ptrdiff_t>(std::min(e.from, e.lines->size()));
        record->events.emplace_back(e.event, e.kind,
                                    TTextLines(e.lines->begin() + from, e.lines->end()));
    }
    record->trace.eventOutputs.clear(); // the lists are the component's, not the record's
    record->methodPositions = m_methodPositions;
    record->temps = mp.TempSymbols();
    const TListTable& locals = mp.LocalLists();
    for (int i = 0; i < locals.Count(); ++i) {
        record->locals.emplace_back(locals.Name(i), *locals.List(i));
    }
    // The record is kept only once it is complete. After the early return above there is none, and
    // the next call runs the driver in full.
    m_lastDriverRun = std::move(record);
}

// Points param at local lists, runs or repeats the driver, then queues the four modules and the
// extra files. The files reach the caller through writtenFiles and projectFiles, while the lines
// for the CPU module go straight into the caller's own sections.
void TComp::generateDriver(TMacroProcParam& param, TWrittenFiles& writtenFiles,
                           TWrittenFiles& projectFiles, std::vector<TExtraFileEntry>* extraObjects,
                           TEventModules*, std::vector<std::string>*) {
    TMacroProcessor& mp = *Owner()->MacroProcessor;
    TTextLines header, code, assembler, java;
    std::vector<TExtraFileEntry> extraFiles;
    // The lines the beans' runs collected for the CPU module, as the caller gave them.
    std::array<TTextLines*, 3> collected{};
    // This must come before param.sections is replaced below. A section the caller did not give
    // stays null here.
    for (std::size_t k = 0; k < collected.size(); ++k) {
        collected[k] = FindSection(param, CollectionSectionNames[k]);
    }
    // Whatever the run does, the processor must not keep pointing at this run's lists, and the
    // caller gets its own sections back for the next component.
    struct TDetach {
        TMacroProcessor& mp;
        TMacroProcParam& param;
        // A copy of the names and pointers, not of the lines, so whatever the run adds to the
        // caller's lists remains there after the sections are put back.
        std::vector<std::pair<std::string, TTextLines*>> callerSections;
        ~TDetach() {
            mp.ClearCurrentLists();
            mp.SetUserModulesAllowed(false);
            param.sourceName.clear();
            param.destination = nullptr;
            param.sections = std::move(callerSections);
            param.extraFiles = nullptr;
            param.timeStampLines = nullptr;
            param.methodPositions = nullptr;
            param.component = nullptr;
        }
    } detach{mp, param, param.sections};
    mp.ClearCurrentLists();
    mp.ResetTables();
    SelectSymbolLists();
    m_methodPositions.clear();
    // RunOrReplayDriver reads a non-empty list after the run as a sign that the run stamped lines.
    // Lines left from an earlier run would keep it from making a record.
    m_timeStampLines.clear();
    // A CPU bean collects its own initialisation apart and places it among the beans' lines.
    std::array<TTextLines, 2> own;
    std::array<TTextLines*, 3> runCollections = collected;
    if (IsCpuBean()) {
        // Only the first two collections are set apart; the third still goes to the caller's list.
        runCollections[0] = &own[0];
        runCollections[1] = &own[1];
    }
    param.destination = &code;
    param.sections = {
        {"InterfaceSection", &header}, {"AssemblerSection", &assembler}, {"JavaSection", &java}};
    for (std::size_t k = 0; k < runCollections.size(); ++k) {
        if (runCollections[k] != nullptr) {
            param.sections.emplace_back(CollectionSectionNames[k], runCollections[k]);
        }
    }
    // With no list from the caller for the third collection, its lines go directly into this
    // component's assembler module.
    if (runCollections[2] == nullptr) {
        param.sections.emplace_back("InitAsmSection", &assembler);
    }
    param.extraFiles = &extraFiles;
    param.timeStampLines = &m_timeStampLines;
    // A CPU bean records no method positions, and SaveGenerationInfo writes none for it.
    param.methodPositions = IsCpuBean() ? nullptr : &m_methodPositions;
    param.component = this;
    // The name has to be set before the driver is run or repeated, because it is part of the key
    // the record is compared by.
    param.sourceName = "Drivers\\" + MakeCompIdentifier(m_typeName) + ".src";
    // A user module is handed over to whoever takes the extra objects; with no taker its text
    // would be lost, so the directive then leaves the lines in the driver's own output.
    mp.SetUserModulesAllowed(extraObjects != nullptr);
    RunOrReplayDriver(param, {&header, &code, &assembler, &java}, runCollections, extraFiles);

    // The order in the code module is the beans' first collection, the CPU's own second, the
    // beans' second and last the CPU's own first. The CPU's lines thus sit between and after those
    // of the beans, and could not be placed so if the run had added them to the same lists.
    if (IsCpuBean()) {
        AppendLines(code, collected[0]);
        AppendLines(code, &own[1]);
        AppendLines(code, collected[1]);
        AppendLines(code, &own[0]);
        AppendLines(assembler, collected[2]);
    }
    // DontWrite does not skip the modules: they are saved to temporary files and queued as usual,
    // and only the mode 2 tells the commit apart from the normal 1.
    const int writeMode = GetGenCodeMode() == TGenCodeMode::DontWrite ? 2 : 1;
    const std::array<const TTextLines*, 4> outputs = {&header, &code, &assembler, &java};
    for (std::size_t i = 0; i < ModuleOutputs.size(); ++i) {
        WriteModule(ModuleOutputs[i].kind, *outputs[i], writeMode, writtenFiles, projectFiles);
    }
    RegisterExtraFiles(extraFiles, writtenFiles, projectFiles, extraObjects);
}

// Works on the name recorded at the last generation, so a component renamed since is still found;
// without a recorded name there is nothing to open. The result is the editor's answer, or false
// after a message when the file does not exist.
bool TComp::OpenGeneratedModule(bool fromTemp, bool asCode, int kind, bool editorFlag, bool) {
    if (m_genCompName.empty()) {
        return false;
    }
    const std::string file = GetModuleFileName(kind, false, fromTemp);
    if (FileExists(file)) {
        // The existence test uses the full path and the module's own kind. The editor gets the
        // name without a folder, and asCode gives it the code module's extension.
        const int openKind = asCode ? ModuleKindCode : kind;
        return SourceEditor().OpenInEditor(
            m_genCompName + "." + ExtensionOf(Owner()->Compiler, openKind), -1, editorFlag);
    }
    std::string text;
    if (kind == ModuleKindCode) {
        text = fromTemp ? "Bean \"" + GetDeviceName() + ":" + GetTypeName() +
                              "\" was not correctly generated because of error, module not found"
                        : "Bean module not found: " + GetModuleFileName(kind, false, false);
    } else {
        text = "File not found: " + GetModuleFileName(kind, false, true);
    }
    ShowMessageBox(INFO, text);
    return false;
}

// Looks for the module under its present name first and then under the name and folder of the last
// generation. Disabled components and those without a selected event end quietly, without a
// message.
bool TComp::OpenEventModule() {
    if (!GetEnabled() || !HasSelectedEvents() || Owner() == nullptr) {
        return false;
    }
    // Event modules take the code extension of the program's compiler.
    const TKS_Sts* const global = GlobalStatus();
    const TCompilerDesc* const compiler =
        global != nullptr && global->Compiler != nullptr ? global->Compiler : Owner()->Compiler;
    const std::string ext = "." + ExtensionOf(compiler, ModuleKindCode);
    const std::string file = Owner()->EventsDirAbs + GetEventModuleName() + ext;
    if (FileExists(file)) {
        return SourceEditor().OpenFileInEditor(file);
    }
    // Helps when the module or its folder was renamed after generation. If this fails too, the
    // message names the present path.
    if (m_generated) {
        const std::string last = Owner()->GenerationInfo.LastGenEventsDir + m_genEventModule + ext;
        if (FileExists(last)) {
            return SourceEditor().OpenFileInEditor(last);
        }
    }
    ShowMessageBox(ERROR, "Event module not found: \"" + file + "\"");
    return false;
}

// Builds the form that ParseGenEvent takes apart. The selection has to fit in one character, and
// the handler's name must hold no slash, since the first slash ends it.
std::string TComp::EventEntry(int i) const {
    return GetEventName(i) + "=" + static_cast<char>(GetEventSelected(i)) + GetEventHandlerName(i) +
           "/" + GetEventPriority(i);
}

// Brings the record up to date from the present settings if the component was generated, and
// otherwise writes the old record as it is. LoadGenerationInfo reads the keys with a cursor that
// moves forward, so the order of the fields here has to match the order there.
void TComp::SaveGenerationInfo(TLines& lines) {
    if (m_generated) {
        m_genCompName = GetDeviceName();
        m_genEventModule = GetEventModuleName();
        m_genMethods.clear();
        for (int i = GetMethodCount() - 1; i >= 0; --i) {
            if (GetMethodSelected(i) > TSelection::No) {
                m_genMethods.push_back(GetUserMethodName(i));
            }
        }
        for (int i = 0; i < GetEventCount(); ++i) {
            // Unlike the methods, which are collected anew, events are replaced one by one.
            // Entries of events that are not in the present list therefore survive.
            const auto old = FindGenEvent(m_genEvents, GetEventName(i));
            if (old != m_genEvents.end()) {
                m_genEvents[static_cast<std::size_t>(old - m_genEvents.begin())] = EventEntry(i);
            } else {
                m_genEvents.push_back(EventEntry(i));
            }
        }
    }
    WriteBoolField(lines, "Generated", m_generated);
    WriteStrField(lines, "GenCompName", m_genCompName);
    WriteStrField(lines, "GenEventModule", m_genEventModule);
    // The dates let the next load notice modules that were changed after this save.
    // LoadGenerationInfo has to build the same path, or it would compare the dates of different
    // files.
    const std::string& drivers = Owner()->GenerationInfo.LastGenDriversDir;
    for (std::size_t k = 0; k < BeanModuleKindCount; ++k) {
        const int kind = static_cast<int>(k);
        WriteInt64Field(
            lines, BeanModuleKindName(k) + "Age",
            FileDateOf(drivers + m_genCompName + "." + ExtensionOf(Owner()->Compiler, kind)));
    }
    WriteInt64Field(lines, "GenNumMethods", GetMethodCount());
    for (int i = 0; i < GetMethodCount(); ++i) {
        const std::string name = GetUserMethodName(i);
        WriteBoolField(lines, name,
                       std::find(m_genMethods.begin(), m_genMethods.end(), name) !=
                           m_genMethods.end());
    }
    WriteInt64Field(lines, "GenNumEvents", GetEventCount());
    for (int i = 0; i < GetEventCount(); ++i) {
        const std::optional<TGenEvent> entry = ParseGenEvent(m_genEvents, GetEventName(i));
        // An event without an entry writes no keys, though GenNumEvents counts it. The loader goes
        // by event names and ignores that number, so it falls back on its defaults.
        if (!entry) {
            continue;
        }
        WriteInt64Field(lines, GetEventName(i) + "_Selected", entry->selection);
        WriteStrField(lines, GetEventName(i) + "_Name", entry->handler);
        WriteStrField(lines, GetEventName(i) + "_Priority", entry->priority);
    }
    for (std::size_t k = 0; k < BeanModuleKindCount; ++k) {
        WriteBoolField(lines, "GenSmartUserChangesDetected_" + BeanModuleKindName(k),
                       m_smartChanges[k]);
    }
    if (!IsCpuBean()) {
        WriteInt64Field(lines, "GenMethodPos",
                        static_cast<std::int64_t>(m_genMethodPositions.size()));
        for (std::size_t i = 0; i < m_genMethodPositions.size(); ++i) {
            WriteStrField(lines, "MethodPos" + std::to_string(i), m_genMethodPositions[i].first);
            SaveMethodPos(m_genMethodPositions[i].second, lines);
        }
    }
}

// Reads what SaveGenerationInfo wrote and returns true when a generated component has a module
// whose file date differs from the recorded one. Missing fields take the component's present
// values, such as its enabled state and device name.
bool TComp::LoadGenerationInfo(const TLines& lines, int& cursor) {
    bool changed = false;
    m_generated = ReadBoolField(lines, cursor, "Generated", GetEnabled());
    m_genCompName = ReadStrField(lines, cursor, "GenCompName", GetDeviceName());
    // The keys are read in the order they are written: the event module's name stands before
    // the modules' dates, and a search that went past it would never find it again.
    m_genEventModule = ReadStrField(lines, cursor, "GenEventModule", GetEventModuleName());
    const std::string& drivers = Owner()->GenerationInfo.LastGenDriversDir;
    for (std::size_t k = 0; k < BeanModuleKindCount; ++k) {
        // Without a recorded date -2 is compared, so the module counts as changed unless the
        // file's date is given as -2 too.
        const std::int64_t age = ReadInt64Field(lines, cursor, BeanModuleKindName(k) + "Age", -2);
        if (m_generated && age != FileDateOf(drivers + m_genCompName + "." +
                                             ExtensionOf(Owner()->Compiler, static_cast<int>(k)))) {
            changed = true;
        }
    }
    (void)ReadInt64Field(lines, cursor, "GenNumMethods", 0);
    m_genMethods.clear();
    for (int i = GetAllMethodCount() - 1; i >= 0; --i) {
        const std::string name = GetAllUserMethodName(i);
        // The methods were written in rising order but are read here from the last one down. Each
        // search therefore starts from a copy of the same cursor; moving the real one past a later
        // method would hide the earlier ones.
        int probe = cursor;
        if (ReadBoolField(lines, probe, name, false)) {
            m_genMethods.push_back(name);
        }
    }
    (void)ReadInt64Field(lines, cursor, "GenNumEvents", 0);
    m_genEvents.clear();
    // Each event gets an entry even if the file has no keys for it: selection 1, no handler and
    // the priority "same as interrupt". This has to stay the layout of EventEntry.
    for (int i = 0; i < GetAllEventCount(); ++i) {
        const std::string event = GetAllEventName(i);
        const auto selected = ReadInt64Field(lines, cursor, event + "_Selected", 1);
        const std::string handler = ReadStrField(lines, cursor, event + "_Name", "");
        const std::string priority =
            ReadStrField(lines, cursor, event + "_Priority", "same as interrupt");
        m_genEvents.push_back(event + "=" + static_cast<char>(selected) + handler + "/" + priority);
    }
    for (std::size_t k = 0; k < BeanModuleKindCount; ++k) {
        const int kind = static_cast<int>(k);
        // The present flag is the default, so a missing key changes nothing.
        SetSmartChange(kind, ReadBoolField(lines, cursor,
                                           "GenSmartUserChangesDetected_" + BeanModuleKindName(k),
                                           GetSmartChange(kind)));
    }
    m_genMethodPositions.clear();
    const std::int64_t count = ReadInt64Field(lines, cursor, "GenMethodPos", 0);
    // Positions follow one another; a count beyond the entries present stops at the first gap.
    for (std::int64_t i = 0; i <= count; ++i) {
        const int before = cursor;
        const std::string name = ReadStrField(lines, cursor, "MethodPos" + std::to_string(i), "");
        if (name.empty()) {
            // A method opened without a name recorded an entry of its own: it is passed over,
            // and the search for the next name steps over its position keys.
            if (cursor != before) {
                continue;
            }
            // The name was not found and the cursor did not move. If entry 3 is missing but
            // "MethodPos4" comes next, the loop goes on with 4; otherwise the entries have ended.
            if (!IsFieldAt(lines, cursor, "MethodPos" + std::to_string(i + 1))) {
                break;
            }
            continue;
        }
        TMethodPos pos;
        LoadMethodPos(pos, lines, cursor);
        m_genMethodPositions.emplace_back(name, pos);
    }
    return changed;
}

// Makes the positions of the latest run the recorded ones. Until this is called, a run changes
// only m_methodPositions, and SaveGenerationInfo goes on writing the earlier positions.
void TComp::CopyMethodPositions() {
    m_genMethodPositions = m_methodPositions;
}

// Compares by the user's name for the method, so a method renamed after generation counts as not
// generated.
bool TComp::IsMethodGenerated(int i) const {
    return m_generated && std::find(m_genMethods.begin(), m_genMethods.end(),
                                    GetUserMethodName(i)) != m_genMethods.end();
}

// An index out of range throws, while a valid event without an entry gives an empty string. The
// name comes from the record even when m_generated is false.
std::string TComp::GetGeneratedEventHandlerName(int i) const {
    if (i < 0 || i >= GetEventCount()) {
        throw std::runtime_error("Event index out of range");
    }
    const std::optional<TGenEvent> entry = ParseGenEvent(m_genEvents, GetEventName(i));
    return entry ? entry->handler : std::string();
}

bool TComp::GetGeneratedEventFlag(int i) const {
    if (!m_generated) {
        return false;
    }
    const std::optional<TGenEvent> entry = ParseGenEvent(m_genEvents, GetEventName(i));
    // Selections 2 and 3 have this bit and give true. Selection 1, which the loader uses for an
    // event without keys, gives false.
    return entry && (entry->selection & 0x02) != 0;
}

// One event selected above No is enough; a component without events gives false.
bool TComp::HasSelectedEvents() const {
    for (int i = GetEventCount() - 1; i >= 0; --i) {
        if (GetEventSelected(i) > TSelection::No) {
            return true;
        }
    }
    return false;
}

} // namespace ds
