// Output sections, extra files, user modules, embedded code and method markers: the directives
// that choose where text lines go and record where method bodies lie.

#include "template/template_directives.h"

#include "foundation/ascii.h"
#include "foundation/path_utils.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "platform/quoted.h"
#include "template/i_template_host.h"
#include "template/macro_processor.h"
#include "template/project_path.h"
#include "template/template_run_state.h"
#include "template/text_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ds {

namespace {

// Scans the name/list pairs in order, and the first exact match wins. Null stands both for a run
// without a parameter block and for a name that is not listed, so a caller needs its own fallback.
TTextLines* Section(TMacroProcessor& mp, std::string_view name) {
    if (mp.Param() == nullptr) {
        return nullptr;
    }
    for (const auto& [n, list] : mp.Param()->sections) {
        if (n == name) {
            return list;
        }
    }
    return nullptr;
}

TTextLines* Destination(TMacroProcessor& mp) {
    return mp.Param() != nullptr ? mp.Param()->destination : nullptr;
}

// With a component, the name is the component's answer to "module:" plus the kind, and no answer
// counts as an empty name. Without one it is the title, a dot and the compiler's extension for
// that kind. Either result is then put under the drivers folder when the host has one.
std::string ModuleFile(TMacroProcessor& mp, int kind) {
    ITemplateHost& host = TemplateHost(mp.Owner());
    const std::string file =
        mp.Component() != nullptr
            ? mp.Ask("module:" + std::to_string(kind), mp.Component()).value_or(std::string())
            : mp.Title() + "." + host.CompilerFileExt(kind);
    const std::string dir = host.DriversDir();
    return dir.empty() ? file : JoinPath(dir, file);
}

std::string EventWord(std::string_view line, std::size_t& pos) {
    return TMacroProcessor::ScanToken(line, pos, smDigits | smLetters);
}

// Selects a section, or fallback when the parameter lacks it; moduleKind < 0 names no module.
void Select(TMacroProcessor& mp, std::string_view name, TTextLines* fallback, int moduleKind) {
    // Has to run before SetOutput: CloseMethodPos takes the last line of the open method from the
    // size of the output that is current at that moment.
    EndMethod(mp, "");
    TTextLines* section = Section(mp, name);
    mp.SetOutput(section != nullptr ? section : fallback);
    // The module file name goes with the section itself. When the fallback is used the name is
    // cleared, even if a module kind was passed.
    mp.SetOutputFileName(section != nullptr && moduleKind >= 0 ? ModuleFile(mp, moduleKind) : "");
}

// Created on first use and kept in the run state, so that later discarding directives of the same
// run append to the same list.
TTextLines* DiscardSection(TMacroProcessor& mp) {
    auto& discard = mp.RunState().discardSection;
    if (!discard) {
        discard = std::make_unique<TTextLines>();
    }
    return discard.get();
}

// "%INTERFACE EVENT" and "%IMPLEMENTATION EVENT".
void SelectEvent(TMacroProcessor& mp, const std::string& event, int kind) {
    // Only "end" closes the method here. With another event name the current method name and open
    // position stay as they are.
    EndMethod(mp, event);
    if (mp.Component() != nullptr) {
        if (TTextLines* out = TemplateHost(mp.Owner()).EventOutput(mp.Component(), event, kind)) {
            if (TMacroProcessor::TRunTrace* trace = mp.RunTrace()) {
                // An event and kind pair is noted once, with the size its list had before this
                // selection wrote to it. If the list holds 12 lines at the first selection and 20
                // at the second, the trace keeps 12.
                const bool noted =
                    std::any_of(trace->eventOutputs.begin(), trace->eventOutputs.end(),
                                [&](const auto& e) { return e.event == event && e.kind == kind; });
                if (!noted) {
                    trace->eventOutputs.push_back({event, kind, out, out->size()});
                }
            }
            mp.SetOutput(out);
        } else if (!mp.IsLive()) {
            mp.SetOutput(&mp.ScratchOutput());
        } else {
            mp.MacroError("Unknown event: " + Quoted(event));
            // After the error the lines that follow still need a place, so they go to the
            // destination instead of the list selected before.
            mp.SetOutput(Destination(mp));
        }
        mp.SetOutputFileName("");
        return;
    }
    TTextLines* out =
        Section(mp, kind == 0 ? "EventInterfaceSection" : "EventImplementationSection");
    // Without a component the one accepted case is the title "Event" with the event "end", and the
    // section must be present. Otherwise the previous output and its file name remain selected.
    if (mp.Title() != "Event" || event != "end" || out == nullptr) {
        mp.MacroError("Unknown event name: " + Quoted(event));
        return;
    }
    mp.SetOutput(out);
    mp.SetOutputFileName(kind == 1 ? ModuleFile(mp, 1) : "");
}

} // namespace

// Completes the entry that OpenMethodPos began. It measures the current output, so it must be
// called while the list that took the method's lines is still selected.
void CloseMethodPos(TMacroProcessor& mp) {
    TTemplateRunState& state = mp.RunState();
    if (!state.openMethodPos) {
        return;
    }
    const std::size_t index = *state.openMethodPos;
    // Reset before the checks below, so that each early return also leaves no position open.
    state.openMethodPos.reset();
    auto* positions = mp.Param() != nullptr ? mp.Param()->methodPositions : nullptr;
    if (positions == nullptr || index >= positions->size() || mp.Output() == nullptr) {
        return;
    }
    TMethodPos& pos = (*positions)[index].second;
    // Both bounds are zero-based and inclusive. A method opened at size 10 that wrote three lines
    // has lineBeg 10 and, at size 13, lineEnd 12. With no line written lineEnd is 9, below
    // lineBeg, and the entry is dropped.
    pos.lineEnd = static_cast<std::int32_t>(mp.Output()->size()) - 1;
    // A method that wrote no line has no body for the next generation to find.
    if (pos.lineEnd < pos.lineBeg) {
        positions->erase(positions->begin() + static_cast<std::ptrdiff_t>(index));
    }
}

// An empty event means a plain directive, which ends the method just as "end" does. Any other
// event word leaves both the method name and the open position alone.
void EndMethod(TMacroProcessor& mp, std::string_view event) {
    if (!event.empty() && event != "end") {
        return;
    }
    mp.SetMethodName("");
    CloseMethodPos(mp);
}

static void OpenMethodPos(TMacroProcessor& mp, int methodType, int moduleType) {
    // The run state remembers a single open position, so an unfinished one is completed before a
    // new one replaces it. This happens even when nothing is recorded below.
    CloseMethodPos(mp);
    auto* positions = mp.Param() != nullptr ? mp.Param()->methodPositions : nullptr;
    // Module type 4 is what the marker directive passes when the output is neither the interface
    // section nor the destination. Such methods get no entry.
    if (positions == nullptr || moduleType == 4 || mp.Output() == nullptr) {
        return;
    }
    TMethodPos pos;
    pos.methodType = methodType;
    pos.moduleType = moduleType;
    // The current size is the index that the next written line will have, which makes it the first
    // line of the body.
    pos.lineBeg = static_cast<std::int32_t>(mp.Output()->size());
    positions->emplace_back(mp.MethodName(), pos);
    // An index is kept instead of a pointer, because a later append may move the entries in
    // memory.
    mp.RunState().openMethodPos = positions->size() - 1;
}

void DirectiveInterface(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    const std::string event = EventWord(line, pos);
    if (!event.empty()) {
        SelectEvent(mp, event, 0);
        return;
    }
    Select(mp, "InterfaceSection", Destination(mp), 0);
}

void DirectiveImplementation(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    const std::string event = EventWord(line, pos);
    if (!event.empty()) {
        SelectEvent(mp, event, 1);
        return;
    }
    // The method is closed against the old output first. Unlike Select, this path looks for no
    // section: the destination itself is the implementation, and it keeps a module file name of
    // kind 1.
    EndMethod(mp, "");
    mp.SetOutput(Destination(mp));
    mp.SetOutputFileName(ModuleFile(mp, 1));
}

void DirectiveInitialization(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    const bool assembler = EventWord(line, pos) == "asm";
    if (assembler) {
        Select(mp, "InitAsmSection", Destination(mp), 2);
    } else {
        Select(mp, "InitSection", Destination(mp), -1);
    }
    // Must follow Select, whose EndMethod clears the method name. Only the name is set: no
    // position is opened for "Init".
    mp.SetMethodName("Init");
}

void DirectiveEnable(TMacroProcessor& mp, std::string&, std::size_t) {
    Select(mp, "EnableSection", Destination(mp), -1);
    // Set after Select for the same reason as in DirectiveInitialization: the call above clears
    // the name.
    mp.SetMethodName("Init");
}

void DirectiveAssembler(TMacroProcessor& mp, std::string&, std::size_t) {
    Select(mp, "AssemblerSection", Destination(mp), 2);
}

void DirectiveJava(TMacroProcessor& mp, std::string&, std::size_t) {
    // The fallback is the scratch output, not the destination, so that without a Java section the
    // Java text stays out of the destination.
    Select(mp, "JavaSection", &mp.ScratchOutput(), 6);
}

void DirectiveComment(TMacroProcessor& mp, std::string&, std::size_t) {
    Select(mp, "CommentSection", Destination(mp), -1);
}

void DirectiveLinker(TMacroProcessor& mp, std::string&, std::size_t) {
    Select(mp, "LinkerSection", Destination(mp), -1);
}

void DirectiveMaker(TMacroProcessor& mp, std::string&, std::size_t) {
    Select(mp, "MakerSection", Destination(mp), -1);
}

void DirectiveProject(TMacroProcessor& mp, std::string&, std::size_t) {
    Select(mp, "ProjectSection", Destination(mp), -1);
}

void DirectiveDiscard(TMacroProcessor& mp, std::string&, std::size_t) {
    EndMethod(mp, "");
    mp.SetOutput(DiscardSection(mp));
    mp.SetOutputFileName("");
}

void DirectiveTextHelpFile(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    mp.NoteUnreplayable();
    const std::string event = EventWord(line, pos);
    EndMethod(mp, event);
    // An event word is accepted with a component, or as "end" under the title "Event". The report
    // changes nothing about the output: the text that follows is discarded in either case.
    if (!event.empty() && mp.Component() == nullptr && !(mp.Title() == "Event" && event == "end")) {
        mp.MacroError("Unknown event name: " + Quoted(event));
    }
    mp.SetOutput(DiscardSection(mp));
    mp.SetOutputFileName("");
}

namespace {

// The result points into the vector, so it holds only until an entry is added or removed. Entries
// without a file are passed over.
TExtraFileEntry* FindExtraFile(std::vector<TExtraFileEntry>& files, std::string_view name) {
    const auto it = std::find_if(files.begin(), files.end(), [&](const TExtraFileEntry& e) {
        return e.file && SameText(e.name, name);
    });
    return it == files.end() ? nullptr : &*it;
}

// Finds or adds the extra file; a different kind reports "Extra file type mismatch".
TExtraFile& FindOrAddExtraFile(TMacroProcessor& mp, const std::string& name, int kind) {
    // Neither pointer is checked here: callers must have made sure that the parameter block and
    // its extra file list exist.
    auto& files = *mp.Param()->extraFiles;
    if (TExtraFileEntry* e = FindExtraFile(files, name)) {
        if (e->file->kind != kind) {
            // A file announced by plain "%FILE" (kind 4) that has received no line yet may still
            // turn into a copied one (kind 5). Once it has lines, the change is a mismatch.
            if (kind == 5 && e->file->kind == 4 && e->file->lines.empty()) {
                e->file->kind = 5;
            } else {
                // The mismatch is only reported. The existing file is still returned with its old
                // kind, and the caller goes on with it.
                mp.MacroError("Extra file type mismatch");
            }
        }
        return *e->file;
    }
    auto file = std::make_unique<TExtraFile>();
    file->kind = kind;
    file->hasLines = kind != 5;
    // The file lives on the heap, so this reference survives both the move of its owner into the
    // list and later growth of the list.
    TExtraFile& ref = *file;
    files.push_back({name, std::move(file)});
    return ref;
}

// The source folder of "%FILE!" inside one of the data roots; nullopt when it lies elsewhere.
// Without a folder the files come from the root itself.
std::optional<std::string> SourceFolder(TMacroProcessor& mp, std::string_view sourceDir) {
    ITemplateHost& host = TemplateHost(mp.Owner());
    if (!sourceDir.empty() && !IsSafeRelativeName(sourceDir)) {
        return std::nullopt;
    }
    std::vector<std::string> roots = host.DataRoots();
    // The install root serves only when the host names no data root at all; it is not an extra
    // place to look.
    if (roots.empty() && !host.InstallRoot().empty()) {
        roots.push_back(host.InstallRoot());
    }
    for (const std::string& root : roots) {
        const std::string dir = sourceDir.empty() ? root : ResolveUnderRoot(root, sourceDir);
        // The first root that has the folder decides. Whether the wanted file is in it is left to
        // the caller, and later roots are not tried.
        if (DirectoryExists(dir)) {
            return dir;
        }
    }
    return std::nullopt;
}

void CopyIntoProject(TMacroProcessor& mp, const std::string& name, const std::string& sourceDir) {
    const auto target = ResolveInsideProject(mp.Owner().ProjectDir(), name);
    // Tested before the source is looked up, so a file already in the project causes no error when
    // its source is gone.
    if (target && FileExists(*target)) {
        return;
    }
    const auto folder = SourceFolder(mp, sourceDir);
    // Only the last part of the name is looked up in the source folder. For the name "sub/a.c" and
    // the folder "Lib", the source is "Lib/a.c" under a data root, while the target keeps
    // "sub/a.c" under the project.
    const std::string source =
        folder ? ResolveUnderRoot(*folder, SplitFileName(name).name) : std::string();
    if (!target || source.empty() || !FileExists(source)) {
        mp.MacroError("File not found: " + name);
        return;
    }
    try {
        // Read before any folder is made, so that a failed read leaves no new folder in the
        // project.
        const std::string bytes = ReadFileBytes(source);
        MakeDirectories(target->substr(0, target->rfind('/')));
        // An existing file is never overwritten: the user may have changed it.
        if (!FileExists(*target)) {
            WriteFileAtomic(*target, bytes);
            // The folder the file came from, whole: the same source folder may be in more
            // than one data root.
            mp.ReportError(3, false, "File " + name + " copied to the project from " + *folder);
        }
    } catch (const std::runtime_error&) {
        mp.MacroError("File not found: " + name);
    }
}

} // namespace

// The character right after the directive selects the kind: "!" is 5, a file copied into the
// project, "#" is 3, and anything else is 4. Kinds 3 and 4 become the output for the lines that
// follow.
void DirectiveFile(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    mp.NoteUnreplayable();
    EndMethod(mp, "");
    int kind = 4;
    if (pos < line.size() && line[pos] == '!') {
        kind = 5;
        ++pos;
    } else if (pos < line.size() && line[pos] == '#') {
        kind = 3;
        ++pos;
    }
    std::string sourceDir;
    if (kind == 5) {
        TMacroProcessor::SkipBlanks(line, pos);
        if (pos < line.size() && (line[pos] == '"' || line[pos] == '\'')) {
            const auto close = line.find(line[pos], pos + 1);
            // Without a closing quote the folder runs to the end of the line, which leaves nothing
            // for the file name.
            const auto end = close == std::string::npos ? line.size() : close;
            sourceDir = line.substr(pos + 1, end - pos - 1);
            // Only the part before the first semicolon counts: "Lib;Other" gives "Lib".
            sourceDir = sourceDir.substr(0, sourceDir.find(';'));
            pos = close == std::string::npos ? line.size() : close + 1;
        }
    }
    // A run that is not live never copies files into the project. On this return the output
    // selected before the directive stays in use.
    if (mp.Param() == nullptr || mp.Param()->extraFiles == nullptr || (kind == 5 && !mp.IsLive())) {
        return;
    }
    const std::string name = mp.ExpandRestOfLine(line, pos);
    // Template text names the file: it must stay inside the project folder. Without one only a
    // relative name can be seen to stay inside.
    const std::string projectDir = mp.Owner().ProjectDir();
    const bool absolute = !name.empty() && (name.front() == '/' || name.front() == '\\');
    // Without a project folder the name is tested against "/" in its place. Absolute names are
    // refused separately, since a path from the root could pass as lying inside "/".
    if (projectDir.empty() ? absolute || !ResolveInsideProject("/", name)
                           : !ResolveInsideProject(projectDir, name)) {
        mp.MacroError("Invalid file name: " + Quoted(name));
        return;
    }
    // The entry is added below even when the copy reported an error.
    if (kind == 5) {
        CopyIntoProject(mp, name, sourceDir);
    }
    TExtraFile& file = FindOrAddExtraFile(mp, name, kind);
    // A copied file takes no template lines, so the output that was selected before remains
    // current.
    if (kind != 5) {
        mp.SetOutput(&file.lines);
        mp.SetOutputFileName(name);
    }
}

namespace {

// A shared prefix is not enough: a separator must follow the folder name. With the folder
// "/p/Code", "/p/Code/a.c" leaves the rest "a.c" and can pass, while "/p/CodeX/a.c" fails because
// the next character is "X". The folder itself is not inside, as the path must be longer.
bool InsideFolder(std::string_view path, std::string_view folder) {
    if (folder.empty() || path.size() <= folder.size() || !StartsText(folder, path)) {
        return false;
    }
    const char next = path[folder.size()];
    const bool separated =
        folder.back() == '/' || folder.back() == '\\' || next == '/' || next == '\\';
    std::string_view rest = path.substr(folder.size());
    // Repeated separators are all removed, so that "/p/Code//a.c" is judged by "a.c" and not by
    // "/a.c".
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) {
        rest.remove_prefix(1);
    }
    return separated && IsSafeRelativeName(rest);
}

} // namespace

void DirectiveUserModule(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    mp.NoteUnreplayable();
    if (mp.Param() == nullptr || mp.Param()->extraFiles == nullptr || !mp.UserModulesAllowed()) {
        return;
    }
    int kind = 6;
    // Kind 7 differs from 6 for embedded code: EmbedListForOutput accepts kind 6 only.
    if (pos < line.size() && line[pos] == '!') {
        kind = 7;
        ++pos;
    }
    ITemplateHost& host = TemplateHost(mp.Owner());
    const std::string codeDir = host.CodeDir();
    std::string name = mp.ExpandRestOfLine(line, pos);
    // This is a plain text prefix test that decides whether to add the code folder. A name such as
    // "/p/CodeX/a.c" counts as prefixed by "/p/Code" here, and InsideFolder below then tells the
    // two folders apart.
    if (!StartsText(codeDir, name)) {
        name = codeDir.empty() ? name : JoinPath(codeDir, name);
    }
    // User modules go to the code folder or to the folders configured for them, nowhere else.
    const std::vector<std::string> dirs = host.UserModuleDirs();
    const bool allowed = InsideFolder(name, codeDir) ||
                         std::any_of(dirs.begin(), dirs.end(),
                                     [&](const std::string& d) { return InsideFolder(name, d); });
    if (!allowed) {
        mp.MacroError("Invalid file name: " + Quoted(name));
        return;
    }
    TExtraFile& file = FindOrAddExtraFile(mp, name, kind);
    mp.SetOutput(&file.lines);
    mp.SetOutputFileName(name);
}

namespace {

// Picks the list by where text goes now: the destination uses the parameter's own list, and a user
// module of kind 6 has one of its own, made on first use. Null can also come back without a
// report, when the parameter has no list. The caller must have checked the parameter block.
TEmbedList* EmbedListForOutput(TMacroProcessor& mp) {
    TMacroProcParam& param = *mp.Param();
    if (mp.Output() == param.destination) {
        return param.embedCodes;
    }
    TExtraFileEntry* e = param.extraFiles != nullptr
                             ? FindExtraFile(*param.extraFiles, mp.OutputFileName())
                             : nullptr;
    if (e == nullptr) {
        mp.MacroError("%IMPLEMENTATION/%USER_MODULE section is not selected");
        return nullptr;
    }
    if (e->file->kind != 6) {
        mp.MacroError("%USER_MODULE section is not selected");
        return nullptr;
    }
    if (!e->file->embeds) {
        e->file->embeds = std::make_unique<TEmbedList>();
    }
    return e->file->embeds.get();
}

bool HoldsEmbed(const TEmbedList& list, std::string_view id) {
    return std::any_of(list.begin(), list.end(),
                       [&](const TEmbedEntry& e) { return SameText(e.identification, id); });
}

// "EC_TMP_" and the minutes, seconds and milliseconds of the local time ("nnsszzz"); a time
// the list holds already gives way to the next millisecond, so that no loop waits on the clock.
std::string TemporaryEmbedId(const TEmbedList& list) {
    constexpr std::int64_t MsPerHour = 3600000;
    const double dateTime = CurrentClock().LocalDateTime();
    // At 14:05:09.123 the day is 50709123 ms old, and the remainder within the hour is 309123,
    // which prints as "0509123". The remainder also turns a time rounded up to a full day into 0.
    std::int64_t ms = std::llround((dateTime - std::floor(dateTime)) * 86400000.0) % MsPerHour;
    // Counting wraps from 3599999 to 0, which keeps the minutes at two digits.
    for (;; ms = (ms + 1) % MsPerHour) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d%02d%03d", static_cast<int>(ms / 60000),
                      static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
        const std::string id = "EC_TMP_" + std::string(text);
        if (!HoldsEmbed(list, id)) {
            return id;
        }
    }
}

} // namespace

void DirectiveEmbedCode(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    mp.NoteUnreplayable();
    // The order is fixed: "!" is looked for first and then "+". In "+!" only the plus is taken,
    // and the "!" becomes part of the identification.
    const bool flag = pos < line.size() && line[pos] == '!';
    pos += flag ? 1 : 0;
    const bool plus = pos < line.size() && line[pos] == '+';
    pos += plus ? 1 : 0;
    TTemplateRunState& state = mp.RunState();
    if (mp.Param() == nullptr || !mp.Param()->embedAllowed) {
        mp.MacroError("%EMBED command is not supported for the type of driver");
        return;
    }
    // The run state has room for one saved output and one open list, so a second embed would lose
    // the way back from the first.
    if (state.openEmbed != nullptr) {
        mp.MacroError("Nested %EMBED_CODE");
        return;
    }
    TEmbedList* list = EmbedListForOutput(mp);
    if (list == nullptr) {
        return;
    }
    std::string id = mp.ExpandRestOfLine(line, pos);
    // Only a run that is not live gets a made-up identification. In a live run an empty one is
    // reported as invalid below.
    if (id.empty() && !mp.IsLive()) {
        id = TemporaryEmbedId(*list);
    }
    if (id.empty() || id.find('=') != std::string::npos) {
        mp.MacroError("Invalid %EMBED_CODE identification");
        return;
    }
    if (HoldsEmbed(*list, id)) {
        mp.MacroError("Duplicated %EMBED_CODE identification");
        return;
    }
    // Kept before the redirection below, since DirectiveEmbedEnd returns to this output and adds
    // the body there.
    state.embedSavedOutput = mp.Output();
    auto file = std::make_unique<TExtraFile>();
    file->kind = plus ? 1 : 0;
    file->flag = flag;
    TTextLines* lines = &file->lines;
    list->push_back({id, mp.Output()->size(), std::move(file)});
    mp.SetOutput(lines);
    state.openEmbed = list;
}

void DirectiveEmbedEnd(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    TTemplateRunState& state = mp.RunState();
    if (mp.Param() == nullptr || !mp.Param()->embedAllowed) {
        mp.MacroError("%EMBED command is not supported for the type of driver");
        return;
    }
    if (state.openEmbed == nullptr || state.openEmbed->empty()) {
        mp.MacroError("%EMBED_END without %EMBED_CODE");
        return;
    }
    // The last entry is the open one, as DirectiveEmbedCode refuses to start another before this
    // one ends.
    TEmbedEntry& entry = state.openEmbed->back();
    if (&entry.file->lines != mp.Output()) {
        // Reported, but the embed is still finished with the lines it has, and the saved output is
        // restored.
        mp.MacroError("Output section changed inside %EMBED before %EMBED_END");
    }
    mp.SetOutput(state.embedSavedOutput);
    const TTextLines& lines = entry.file->lines;
    if (lines.empty()) {
        // An embed without lines leaves no entry, so its identification can be used again. The
        // removal destroys what entry and lines refer to, so neither may be used after it.
        state.openEmbed->pop_back();
    } else {
        // The identification has to occur, in the same case, within at least one generated line.
        // If it does not, the error is reported and the embed is kept.
        const bool named = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(entry.identification) != std::string::npos;
        });
        if (!named) {
            mp.MacroError("%EMBED identification: " + Quoted(entry.identification) +
                          " was not found in the generated embed code");
        }
        if (mp.Output() != nullptr) {
            // The lines are copied, not moved: the entry keeps the body as well as the surrounding
            // output.
            mp.Output()->insert(mp.Output()->end(), lines.begin(), lines.end());
        }
        entry.file->endText = mp.ExpandRestOfLine(line, pos);
    }
    // Cleared for empty and filled embeds alike, otherwise the next "%EMBED_CODE" would be
    // reported as nested.
    state.openEmbed = nullptr;
    state.embedSavedOutput = nullptr;
}

void DirectiveCommentOrMarker(TMacroProcessor& mp, std::string& line, std::size_t) {
    struct TMarker {
        std::string_view text;
        bool begin;
        int methodType;
    };
    // The begin markers include the blank before the method name, so the text must match up to
    // that blank. The end markers match as prefixes, whatever follows them.
    static constexpr TMarker Markers[] = {
        {"%-BW_METHOD_BEGIN ", true, 0},       {"%-INTERNAL_METHOD_BEG ", true, 1},
        {"%-INHERITED_EVENT_BEGIN ", true, 2}, {"%-BW_METHOD_END", false, 0},
        {"%-INTERNAL_METHOD_END", false, 1},   {"%-INHERITED_EVENT_END", false, 2},
    };
    // Markers count only in column 1; anything else after "%-" is a comment.
    for (const TMarker& m : Markers) {
        if (line.compare(0, m.text.size(), m.text) != 0) {
            continue;
        }
        if (!m.begin) {
            // The method type of an end marker is not compared with the open method: any of the
            // three ends whichever is open.
            EndMethod(mp, "");
            return;
        }
        // Set before OpenMethodPos, which stores the current method name with the new entry.
        mp.SetMethodName(std::string(TrimBlanks(std::string_view(line).substr(m.text.size()))));
        TTextLines* out = mp.Output();
        // The interface section is tested first, so a list that served as both would count as
        // module 0. Any other output, or none, gives 4, for which no position is recorded.
        const int module = out != nullptr && out == Section(mp, "InterfaceSection") ? 0
                           : out != nullptr && out == Destination(mp)               ? 1
                                                                                    : 4;
        OpenMethodPos(mp, m.methodType, module);
        return;
    }
}

} // namespace ds
