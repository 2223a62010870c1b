/*
 * Merges newly generated text into event and main modules that the user may have edited. An
 * existing file is loaded as lines, its identifiers are renamed to the current names, its include
 * lines are brought up to date, and then absent handlers or embedded blocks are put in. Renaming
 * comes first because the later steps search by current names. The merged text is returned to the
 * caller, or held as a pending update that CommitUntouchedModules writes. The TModuleSynchronizer
 * methods pass their stored input on to the free functions.
 */
#include "codegen/module_sync.h"

#include "codegen/generated_file_ops.h"
#include "codegen/generation_run_state.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/i_error_report.h"
#include "foundation/line_pattern.h"
#include "foundation/message_box.h"
#include "foundation/text_utils.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "template/compiler_desc.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace ds {

namespace {

// Separates alternative handler patterns; FindHandlerLine tries them from left to right.
constexpr std::string_view PatternSeparator = "|||";

bool ContainsName(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [name](const std::string& n) { return SameText(n, name); });
}

// Takes the text by value because normalizing changes it in place, and the compiler description
// must keep its own pattern.
std::string Normalized(std::string text) {
    NormalizeLinePattern(text);
    return text;
}

const std::string& KindExt(const TCompilerDesc& compiler, bool header) {
    return compiler.Ext(header ? TModuleKind::Header : TModuleKind::Code);
}

// The module name an include line names, when the line is one.
std::optional<std::string> IncludedModule(const TCompilerDesc& compiler, const std::string& line) {
    TLineCaptures captures;
    if (!MatchLinePattern(line, Normalized(compiler.Include), captures)) {
        return std::nullopt;
    }
    return captures.first;
}

// Returns the line of the module's begin, or -1. The first pattern is tried on the whole text
// before the second, so its match wins even when the second would match higher up. The capture
// starts out as the module name, so a match that leaves it untouched passes the comparison too.
int FindModuleStart(const TCompilerDesc& compiler, const TLines& lines, std::string_view moduleName,
                    bool code) {
    const std::string& first = code ? compiler.ImplementModuleBegin : compiler.InterfaceModuleBegin;
    const std::string& second =
        code ? compiler.ImplementModuleBegin2 : compiler.InterfaceModuleBegin2;
    for (const std::string* pattern : {&first, &second}) {
        if (pattern->empty()) {
            continue;
        }
        const std::string normalized = Normalized(*pattern);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            TLineCaptures captures;
            captures.first = std::string(moduleName);
            if (MatchLinePattern(lines[i], normalized, captures) &&
                SameText(captures.first, moduleName)) {
                return static_cast<int>(i);
            }
        }
    }
    return -1;
}

// An empty or unchanged name is skipped, so that it adds nothing to the count that tells the
// caller whether the text changed.
void Replace(TLines& lines, std::string_view from, std::string_view to,
             const TCompilerDesc& compiler, int& changes) {
    if (from.empty() || from == to) {
        return;
    }
    changes += ReplaceIdentifierInLines(lines, from, to, &compiler, 0);
}

// A marker is unique text the first pass put in place of a name, also inside an include line's
// file name, where it no longer matches the include pattern; so it goes back wherever it is.
void ReplaceMarker(TLines& lines, std::string_view marker, std::string_view name, int& changes) {
    for (std::string& line : lines) {
        if (line.find(marker) == std::string::npos) {
            continue;
        }
        line = ReplaceAllText(marker, name, line);
        // Counts lines, not occurrences: a marker standing twice on one line adds 1.
        ++changes;
    }
}

// Both passes ask this same question. If they answered differently for a name, its marker would be
// left standing in the user's text. An empty recorded name means there is nothing to search for.
bool WillRename(const TIdentifierRename& r) {
    return !r.recorded.empty() && r.recorded != r.current;
}

// First pass: recorded names of items, events and the device become markers. The replacements made
// here are the ones counted; the second pass only turns markers into names and so reports no
// further change.
void RenameToMarkers(const TBeanRenames& bean, const TCompilerDesc& compiler, TLines& lines,
                     int& changes) {
    for (const TIdentifierRename& item : bean.items) {
        if (WillRename(item)) {
            Replace(lines, item.recorded, item.marker, compiler, changes);
        }
    }
    for (const TEventRename& event : bean.events) {
        if (WillRename(event.name)) {
            Replace(lines, event.name.recorded, event.name.marker, compiler, changes);
        }
    }
    if (WillRename(bean.device)) {
        Replace(lines, bean.device.recorded, bean.device.marker, compiler, changes);
    }
}

// Second pass: markers become current names, device first, then events, then items. An event falls
// back to its recorded name when the module already has a handler with the new one.
void RenameFromMarkers(const TModuleSyncInput& input, const TBeanRenames& bean, bool header,
                       std::string_view moduleName, TLines& lines, std::string_view fileName) {
    int ignored = 0;
    if (WillRename(bean.device)) {
        ReplaceMarker(lines, bean.device.marker, bean.device.current, ignored);
    }
    for (const TEventRename& event : bean.events) {
        const TIdentifierRename& name = event.name;
        if (!WillRename(name)) {
            continue;
        }
        const std::string pattern = HandlerPattern(*input.compiler, header, event.declaration);
        // The handler being renamed still carries its marker here, so a hit must be another
        // handler that already uses the new name.
        if (FindHandlerLine(lines, moduleName, pattern, name.current) < 0) {
            ReplaceMarker(lines, name.marker, name.current, ignored);
            continue;
        }
        // The new name has a handler already: renaming would give two, so the old one stays.
        int restored = 0;
        ReplaceMarker(lines, name.marker, name.recorded, restored);
        // The error is reported only when the marker was really in this file; a module that never
        // mentioned the old handler stays silent.
        if (restored > 0 && input.errors != nullptr) {
            input.errors->AddOwnerMessage(
                GenerationError,
                "Cannot rename event handler \"" + name.recorded + "\" in file \"" +
                    std::string(fileName) + "\", because \"" + name.current + "\" already exists.",
                bean.owner);
        }
    }
    for (const TIdentifierRename& item : bean.items) {
        if (WillRename(item)) {
            ReplaceMarker(lines, item.marker, item.current, ignored);
        }
    }
}

// Strips the folder, with either kind of slash, and the text from the last dot on: "Src\Events.c"
// gives "Events", and "a.b.c" gives "a.b".
std::string ModuleNameOf(std::string_view fileName) {
    std::string name(fileName);
    const std::size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.erase(dot);
    }
    return name;
}

// The block already in the file: replaced when it differs and the block asks for it.
bool ReplaceExistingBlock(TLines& lines, int found, const TEmbeddedBlock& block) {
    const auto idLine =
        std::find_if(block.lines.begin(), block.lines.end(),
                     [&](const std::string& l) { return l.find(block.id) != std::string::npos; });
    const int offset =
        idLine == block.lines.end() ? 0 : static_cast<int>(idLine - block.lines.begin());
    const int start = std::max(0, found - offset);
    const std::string& last = block.lines.back();
    bool differs = false;
    int end = -1;
    // Compares file and block line by line while looking for the end of the old block. The scan
    // goes on past the block's length, since an older version may be longer; any such extra line
    // marks a difference.
    for (int p = start, j = 0; p < static_cast<int>(lines.size()); ++p, ++j) {
        if (j >= static_cast<int>(block.lines.size()) || lines[p] != block.lines[j]) {
            differs = true;
        }
        // A line equal to the block's last line ends it only from the identification line on, so
        // an equal line above, such as a lone "}", can't end it early.
        if (p >= found && lines[p] == last) {
            end = p;
            // Catches an old block that ends too soon: its lines may match so far, yet with j + 1
            // = 4 against 6 block lines the two still differ.
            differs = differs || j + 1 != static_cast<int>(block.lines.size());
            break;
        }
    }
    if (end < 0) {
        // No end line: only the lines known to be the old block's are replaced, so no user
        // code after it is lost.
        end = found;
        differs = true;
    }
    // An identical block is left in place and reported as unchanged, so the caller shows no
    // message and sets no change bit for it.
    if (!differs) {
        return false;
    }
    lines.erase(lines.begin() + start, lines.begin() + end + 1);
    lines.insert(lines.begin() + start, block.lines.begin(), block.lines.end());
    return true;
}

// A line of the generated text to look for in the user's file, and the distance from it to the
// place where the block goes.
struct TAnchor {
    std::string line;
    int offset = 0;
};

TAnchor ChooseAnchor(const TLines& generated, int p, int anchoring) {
    TAnchor anchor;
    const int steps[3][2] = {{-1, 1}, {-2, 2}, {-3, 3}};
    const int after[3][2] = {{0, 0}, {1, -1}, {2, -2}};
    const auto& table = anchoring == 0 ? steps : after;
    for (int k = 0; k < 3; ++k) {
        const int at = p + table[k][0];
        // Near the start or the end of the text some candidates don't exist and are passed over.
        if (at < 0 || at >= static_cast<int>(generated.size())) {
            continue;
        }
        // The strict comparison keeps the nearer line when two are equally long.
        if (k == 0 || generated[at].size() > anchor.line.size()) {
            anchor = {generated[at], table[k][1]};
        }
    }
    return anchor;
}

// Inserts a block the file lacks; false when its anchor line is missing.
bool InsertNewBlock(TLines& lines, const TLines& generated, const TEmbeddedBlock& block,
                    std::string_view moduleFile) {
    const int size = static_cast<int>(block.lines.size());
    const int p = block.line + (block.anchoring == 1 ? size : 0);
    // Anchoring 1 reads the generated line at p itself, so p must be a valid index; otherwise the
    // lines before p are read, and p may equal the line count.
    const int limit = static_cast<int>(generated.size()) - (block.anchoring == 1 ? 1 : 0);
    int at = -1;
    TAnchor anchor;
    // Without generated text to anchor on, the block goes to the end of the file.
    if (p > limit) {
        at = static_cast<int>(lines.size());
    } else if (p == 0) {
        at = 0;
    } else {
        anchor = ChooseAnchor(generated, p, block.anchoring);
        // Searched from the bottom, so the last occurrence of the anchor line is used.
        for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i) {
            if (lines[i] == anchor.line) {
                at = i + anchor.offset;
                break;
            }
        }
        if (at <= 0) {
            ShowMessageBox(ERROR, "Cannot update code \"" + block.id + "\" in the module " +
                                      std::string(moduleFile) +
                                      ", because synchronization marks not found. The "
                                      "following line is missing:\r" +
                                      anchor.line);
            return false;
        }
    }
    // The offset can point past the end: an anchor on the last line, 49 of 50 lines, with offset 3
    // gives 52, which is lowered to 50.
    at = std::min(at, static_cast<int>(lines.size()));
    lines.insert(lines.begin() + at, block.lines.begin(), block.lines.end());
    return true;
}

} // namespace

// Gives the normalized pattern that recognizes a handler's line. The compiler description's
// pattern comes first; when it is empty, the event's own declaration serves. For code the final
// ";" is dropped, so "void X(void);" also finds the definition "void X(void)", while a header
// keeps it.
std::string HandlerPattern(const TCompilerDesc& compiler, bool header,
                           std::string_view declaration) {
    std::string pattern = header ? compiler.EventHeader : compiler.EventCodeDecl;
    if (pattern.empty()) {
        pattern = std::string(TrimText(declaration));
        if (!header && !pattern.empty() && pattern.back() == ';') {
            pattern.pop_back();
        }
    }
    NormalizeLinePattern(pattern);
    return pattern;
}

namespace {

// Where the body's brace opens on a declaration line ("void X(void) {"); npos without one.
// Users write the brace on the declaration's line as often as below it.
[[nodiscard]] std::size_t BraceOnLine(std::string_view line, std::string_view pattern) {
    if (pattern.find('{') != std::string_view::npos) {
        return std::string_view::npos; // the pattern places the brace itself
    }
    return line.find('{');
}

// The declaration part of a line: the text before a brace opening the body on the same line.
[[nodiscard]] std::string_view DeclarationPart(std::string_view line, std::string_view pattern) {
    const std::size_t brace = BraceOnLine(line, pattern);
    return brace == std::string_view::npos ? line : line.substr(0, brace);
}

} // namespace

// Returns the first line that declares the handler, or -1. A pattern with alternatives is split at
// the first separator and each side is searched by recursion. The left side covers the whole text
// before the right one is tried, so the order of the alternatives outranks the order of the lines.
int FindHandlerLine(const TLines& lines, std::string_view moduleName, std::string_view pattern,
                    std::string_view handlerName) {
    const std::size_t split = pattern.find(PatternSeparator);
    if (split != std::string_view::npos) {
        const int found = FindHandlerLine(lines, moduleName, pattern.substr(0, split), handlerName);
        if (found >= 0) {
            return found;
        }
        return FindHandlerLine(lines, moduleName, pattern.substr(split + PatternSeparator.size()),
                               handlerName);
    }
    // A cheap filter before the pattern match: a line without the pattern's first identifier is
    // skipped. A pattern without an identifier falls back on the handler's name.
    std::string key = FirstIdentifier(pattern);
    if (key.empty()) {
        key = std::string(handlerName);
    }
    if (key.empty() || handlerName.empty()) {
        return -1;
    }
    // The captured module name is compared only when the pattern has a place for it.
    const bool withModule = pattern.find("#M#") != std::string_view::npos;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(key) == std::string::npos) {
            continue;
        }
        TLineCaptures captures;
        captures.first = std::string(moduleName);
        if (!MatchLinePattern(lines[i], pattern, captures, true, true)) {
            // A declaration followed by its body's brace on the same line.
            const std::string_view declaration = DeclarationPart(lines[i], pattern);
            // The captures are set up anew, so nothing from the failed match on the full line can
            // slip into the comparison below.
            captures = TLineCaptures{};
            captures.first = std::string(moduleName);
            // Equal lengths mean that no brace was cut off, and a second match on the same text
            // would tell nothing new.
            if (declaration.size() == lines[i].size() ||
                !MatchLinePattern(declaration, pattern, captures, true, true)) {
                continue;
            }
        }
        if (captures.second == handlerName && (!withModule || captures.first == moduleName)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Adds a handler the module lacks, or checks the declaration of one it has. insertAt is moved past
// the inserted lines, so the next handler follows in order: 6 lines inserted at 40 leave it at 46.
// The body of an existing handler is never touched, and its declaration changes only when check is
// set and the user agrees.
void MergeHandler(const TCompilerDesc& compiler, bool header, bool check, TLines& lines,
                  const TLines& handlerLines, int& insertAt, std::string_view moduleName,
                  std::string_view handlerName, std::string_view pattern) {
    if (handlerLines.empty()) {
        return;
    }
    const int found = FindHandlerLine(lines, moduleName, pattern, handlerName);
    if (found < 0) {
        insertAt = std::clamp(insertAt, 0, static_cast<int>(lines.size()));
        lines.insert(lines.begin() + insertAt, handlerLines.begin(), handlerLines.end());
        insertAt += static_cast<int>(handlerLines.size());
        return;
    }
    if (!check) {
        return;
    }
    // A brace the user put after the declaration belongs to the body: only the declaration
    // before it is compared and, when the user agrees, replaced.
    const std::string_view declaration = DeclarationPart(lines[found], pattern);
    // A copy, not a view: the line it comes from is overwritten further down, when the body is put
    // back.
    const std::string body(lines[found].substr(declaration.size()));
    TLineCaptures exact;
    exact.first = std::string(moduleName);
    if (MatchLinePattern(declaration, pattern, exact, true, false)) {
        return;
    }
    // The generated handler may have other lines, such as comments, around its declaration, so the
    // declaration is found with the same search.
    const int generated = FindHandlerLine(handlerLines, moduleName, pattern, handlerName);
    if (generated < 0) {
        return;
    }
    const std::string_view current = TrimText(declaration);
    const std::string_view fresh = TrimText(handlerLines[generated]);
    // A difference in surrounding blanks alone is not worth a question.
    if (current == fresh) {
        return;
    }
    const std::string question = "Event declaration does not match in the event module " +
                                 std::string(moduleName) + "." + KindExt(compiler, header) +
                                 ":\r-current: " + lines[found] +
                                 "\r-generated: " + handlerLines[generated] +
                                 "\rDo you want to replace the declaration by generated version "
                                 "(recommended)?";
    if (ShowMessageBox(YN_CNFRM, question) == ModalYes) {
        std::string replacement = handlerLines[generated];
        // Puts the user's brace and whatever follows it back behind the new declaration. Trailing
        // blanks are cut first, so that one space separates the two: "void X(int a)" and "{" give
        // "void X(int a) {".
        if (!body.empty()) {
            while (!replacement.empty() &&
                   (replacement.back() == ' ' || replacement.back() == '\t')) {
                replacement.pop_back();
            }
            replacement += " " + body;
        }
        lines[found] = std::move(replacement);
    }
}

// Renames in two passes over the beans, so that one bean's new name can be another's old one. With
// AD1 becoming AD2 and AD2 becoming AD3, direct replacement could turn AD1 into AD3; here both are
// markers before either gets its new name. Returns true when a recorded name or the last project
// name was replaced, even if a handler later got its old name back.
bool RenameModuleIdentifiers(const TModuleSyncInput& input, bool header, TLines& lines,
                             std::string_view fileName) {
    if (input.renames == nullptr) {
        return false;
    }
    const TRenameSet& set = *input.renames;
    const TCompilerDesc& compiler = *input.compiler;
    int changes = 0;
    for (const TBeanRenames& bean : set.beans) {
        RenameToMarkers(bean, compiler, lines, changes);
    }
    // Done between the passes: bean names due for renaming are markers now, so one that equals the
    // old project name isn't caught by this replacement.
    if (!set.lastProjectName.empty() && set.lastProjectName != set.projectName) {
        Replace(lines, set.lastProjectName, set.projectName, compiler, changes);
    }
    const std::string moduleName = ModuleNameOf(fileName);
    for (const TBeanRenames& bean : set.beans) {
        RenameFromMarkers(input, bean, header, moduleName, lines, fileName);
    }
    return changes > 0;
}

// Works in two steps. The first walks the file's include lines, drops those of modules that
// vanished since the last run, and notes where the others stand. The second goes through the
// generated includes, adding the absent ones and rewriting the present ones. Nothing happens when
// there is no generated text or the include pattern has no identifier.
void MergeIncludeLines(const TCompilerDesc& compiler, TLines& lines, const TLines& generated,
                       const TModuleLists& modules, std::string_view moduleName, bool code) {
    if (generated.empty() || FirstIdentifier(compiler.Include).empty()) {
        return;
    }
    int position = -1;
    std::map<std::string, int> kept; // module name (upper case) -> line
    for (std::size_t i = 0; i < lines.size();) {
        const std::optional<std::string> module = IncludedModule(compiler, lines[i]);
        if (!module) {
            ++i;
            continue;
        }
        // Remembered even when this very line is erased next, so new includes still go where the
        // old ones stood.
        if (position < 0) {
            position = static_cast<int>(i);
        }
        const bool current =
            ContainsName(modules.runModules, *module) || ContainsName(modules.runExternal, *module);
        const bool vanished = ContainsName(modules.lastModules, *module) ||
                              ContainsName(modules.lastExternal, *module);
        // Only a module that the last run knew and this one doesn't is dropped. An include known
        // to neither run is the user's own and stays.
        if (!current && vanished) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            // The next line has moved up to index i, so i must not advance. Lines noted earlier
            // lie above the erased one and keep their index.
            continue;
        }
        // For a repeated include the first line is the one remembered; the second stays in the
        // file untouched.
        kept.emplace(UpperCase(*module), static_cast<int>(i));
        ++i;
    }
    // Without an include line the new ones go right below the module's begin, or to the top when
    // no begin is found.
    if (position < 0) {
        const int start = FindModuleStart(compiler, lines, moduleName, code);
        position = start < 0 ? 0 : start + 1;
    }
    for (const std::string& line : generated) {
        const std::optional<std::string> module = IncludedModule(compiler, line);
        if (!module) {
            continue;
        }
        const auto it = kept.find(UpperCase(*module));
        if (it == kept.end()) {
            position = std::min(position, static_cast<int>(lines.size()));
            lines.insert(lines.begin() + position, line);
            // Remembered lines at or below the insertion move down by one: after an insertion at
            // 5, entries at 5 and 8 become 6 and 9, and one at 3 stays.
            for (auto& entry : kept) {
                entry.second += entry.second >= position ? 1 : 0;
            }
            kept.emplace(UpperCase(*module), position);
            ++position;
            continue;
        }
        if (lines[it->second] != line) {
            lines[it->second] = line;
        }
        // The next new include goes below this one, which keeps it behind its neighbour in the
        // generated order.
        position = it->second + 1;
    }
}

// Returns a combination of bits: 1 when a block was inserted or replaced, 2 when one could not be
// placed, so 3 means both happened. An empty block list returns 2 alone, which a caller testing
// bit 1 takes as no change.
int UpdateEmbeddedCode(std::string_view moduleFile, TLines& lines, const TLines& generated,
                       const std::vector<TEmbeddedBlock>& blocks) {
    if (blocks.empty()) {
        return 2;
    }
    int result = 0;
    // Goes from the last block to the first. Two blocks inserted at the same line keep their
    // order, since the earlier one goes in second and pushes the later one down.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        const TEmbeddedBlock& block = *it;
        if (block.lines.empty()) {
            continue;
        }
        const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(block.id) != std::string::npos;
        });
        bool inserted = false;
        if (found != lines.end()) {
            // A block already in the file is touched only when it asks for replacement; otherwise
            // the user's version stays and neither bit is set.
            inserted = block.replace &&
                       ReplaceExistingBlock(lines, static_cast<int>(found - lines.begin()), block);
        } else if (InsertNewBlock(lines, generated, block, moduleFile)) {
            inserted = true;
        } else {
            result |= 2;
        }
        // The block's message is shown only when the text really changed, not on each generation.
        if (!inserted) {
            continue;
        }
        result |= 1;
        if (!block.message.empty()) {
            ShowMessageBox(WARN, block.message + " (" + std::string(moduleFile) + ")");
        }
    }
    return result;
}

// Returns the line that ends the module, above which new handlers are inserted. When none matches,
// an error is reported and the line count is returned, so the handlers are appended at the end of
// the text instead of being lost.
int FindEventModuleEnd(const TCompilerDesc& compiler, IErrorReport& errors, const TLines& lines,
                       std::string_view moduleName, std::string_view fileName) {
    const std::string pattern = Normalized(compiler.ModuleEnd);
    const std::string key = FirstIdentifier(compiler.ModuleEnd);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Skips lines without the pattern's first identifier; with an empty key each line goes to
        // the pattern match.
        if (!key.empty() && lines[i].find(key) == std::string::npos) {
            continue;
        }
        TLineCaptures captures;
        captures.first = std::string(moduleName);
        if (MatchLinePattern(lines[i], pattern, captures) &&
            (compiler.ModuleEnd.find("#M#") == std::string::npos ||
             SameText(captures.first, moduleName))) {
            return static_cast<int>(i);
        }
    }
    // The message shows the end line with the module's name filled in, so that the user can type
    // it into the file.
    std::string endLine = compiler.ModuleEnd;
    ExpandNameTemplate(endLine, "", moduleName, "");
    errors.AddGroupMessage(GenerationError, fileName,
                           "at line " + std::to_string(lines.size()) +
                               ": END of event module not found. The following line marks end "
                               "of the code \"" +
                               endLine + "\"");
    return static_cast<int>(lines.size());
}

// Builds the merged text of one event module file, with kind 0 for a header. The order matters:
// renaming lets the stubs be found by their current names, and the include merge may add or drop
// lines, so the end line is searched only after it.
TLines SynchronizeModuleFile(const TModuleSyncInput& input, std::string_view fileName, int kind,
                             const TEventModuleParts& parts) {
    const TCompilerDesc& compiler = *input.compiler;
    const bool header = kind == 0;
    TLines lines = LoadStringsFromFile(fileName);
    RenameModuleIdentifiers(input, header, lines, fileName);
    if (input.modules != nullptr) {
        MergeIncludeLines(compiler, lines, parts.generated, *input.modules, parts.name, false);
    }
    // Stands in when the input has no error report, since the search for the end needs one to
    // write to.
    TNullErrorReport nullErrors;
    IErrorReport& errors = input.errors != nullptr ? *input.errors : nullErrors;
    int insertAt = FindEventModuleEnd(compiler, errors, lines, parts.name, fileName);
    for (const THandlerStub& stub : parts.stubs) {
        MergeHandler(compiler, header, true, lines, header ? stub.header : stub.code, insertAt,
                     parts.name, stub.name, HandlerPattern(compiler, header, stub.declaration));
    }
    const auto& stubCode =
        header ? compiler.InterruptInterfaceCode : compiler.InterruptImplementCode;
    const std::string isrPattern =
        Normalized(header ? compiler.InterruptInterfaceSntx : compiler.InterruptImplementSntx);
    // Without stub text in the compiler description no interrupt routine is merged at all.
    for (auto it = parts.isrs.rbegin(); it != parts.isrs.rend() && stubCode; ++it) {
        // Copied for each routine, because filling in the name consumes the "#C#" placeholder.
        TLines stub = *stubCode;
        for (std::string& line : stub) {
            line = ReplaceAllText("#C#", *it, line);
        }
        // With check false an interrupt routine that already exists stays as the user wrote it,
        // without any question.
        MergeHandler(compiler, header, false, lines, stub, insertAt, parts.name, *it, isrPattern);
    }
    return lines;
}

std::string EventHandlerHint(std::string_view hint, std::string_view prefix,
                             std::string_view moduleName, std::string_view secondName) {
    std::string text(hint);
    ExpandNameTemplate(text, prefix, moduleName, secondName);
    // The limit applies after the names are filled in, so a short template with long names is cut
    // as well.
    if (text.size() > 80) {
        text.resize(80);
    }
    return text;
}

namespace {

// Composes a module that has no file to merge with: the opening text, the handler stubs, the
// interrupt routines, then the closing text. Stamps receives the line indices recorded for the
// opening and closing parts, counted in the composed text.
TLines FreshEventText(const TCompilerDesc& compiler, const TEventModuleGeneration& module,
                      bool header, std::vector<std::size_t>& stamps) {
    TLines text = header ? module.header : module.code;
    stamps = header ? module.headerStamps : module.codeStamps;
    for (const THandlerStub& stub : module.stubs) {
        const TLines& lines = header ? stub.header : stub.code;
        text.insert(text.end(), lines.begin(), lines.end());
    }
    const auto& isrCode =
        header ? compiler.InterruptInterfaceCode : compiler.InterruptImplementCode;
    for (const std::string& isr : module.isrs) {
        for (const std::string& line : isrCode.value_or(TLines{})) {
            text.push_back(ReplaceAllText("#C#", isr, line));
        }
    }
    const TLines& end = header ? module.headerEnd : module.codeEnd;
    // The closing part's stamps count from its own first line, so they are shifted by the lines
    // already present: stamp 2 after 120 lines becomes 122. This has to happen before the closing
    // text is appended.
    for (const std::size_t stamp : header ? module.headerEndStamps : module.codeEndStamps) {
        stamps.push_back(text.size() + stamp);
    }
    text.insert(text.end(), end.begin(), end.end());
    return text;
}

// A file from the last generation, or one the caller has agreed to use, is taken without asking.
// For another file, any answer but yes counts as a refusal.
bool UserRefusesModule(const TCompilerDesc& compiler, const TEventModuleFiles& files,
                       std::string_view name) {
    if (files.inLastGeneration || files.useExisting) {
        return false;
    }
    return ShowMessageBox(YN_CNFRM, "File \"" + files.eventsDirectory + std::string(name) + "." +
                                        KindExt(compiler, false) +
                                        "\" already exists on the disk. Do you want to use it "
                                        "as a event module of the project?") != ModalYes;
}

} // namespace

// Chooses the source of each text: the file under its present name, then the one under its last
// name, then fresh text. Stamps are filled for fresh text only, as merging moves the lines they
// would point to.
TEventModuleTexts ComposeEventModule(const TModuleSyncInput& input,
                                     const TEventModuleGeneration& module,
                                     const TEventModuleFiles* files) {
    const TCompilerDesc& compiler = *input.compiler;
    const auto exists = [](const std::string& f) {
        return !f.empty() && FileExists(ResolveStoredPath(f));
    };
    std::optional<TLines> code;
    std::optional<TLines> header;
    const auto parts = [&](bool forHeader) {
        TEventModuleParts p{module.name, forHeader ? module.header : module.code, module.stubs,
                            module.isrs};
        return p;
    };
    bool refused = false;
    if (files != nullptr) {
        if (exists(files->code)) {
            refused = UserRefusesModule(compiler, *files, module.name);
            if (!refused) {
                code = SynchronizeModuleFile(input, files->code, 1, parts(false));
            }
        } else if (exists(files->lastCode)) {
            // A module known only under its last name is taken over from that file, so the user's
            // code survives the change of name.
            code = SynchronizeModuleFile(input, files->lastCode, 1, parts(false));
        }
        const std::string& headerFile = exists(files->header) ? files->header : files->lastHeader;
        // A refusal covers the header too: both texts are then composed afresh and don't mix with
        // the user's files.
        if (!refused && exists(headerFile)) {
            header = SynchronizeModuleFile(input, headerFile, 0, parts(true));
        }
    }
    TEventModuleTexts texts;
    texts.code =
        code ? std::move(*code) : FreshEventText(compiler, module, false, texts.codeStamps);
    texts.header =
        header ? std::move(*header) : FreshEventText(compiler, module, true, texts.headerStamps);
    return texts;
}

// Prepares the new text of a module without writing it; CommitUntouchedModules does the writing
// later. Nothing is returned when the text didn't change, so such a file is neither copied nor
// rewritten.
std::optional<TPendingModuleUpdate> UpdateUntouchedModule(const TModuleSyncInput& input,
                                                          bool header, bool includes,
                                                          std::string_view fileName) {
    try {
        TLines lines = LoadStringsFromFile(fileName);
        const std::size_t before = lines.size();
        bool changed = RenameModuleIdentifiers(input, header, lines, fileName);
        if (includes && input.modules != nullptr) {
            // The merge returns at once on an empty generated list, so a single placeholder line
            // is passed to let it drop the includes of vanished modules.
            MergeIncludeLines(*input.compiler, lines, {std::string(DummyIncludeLine)},
                              *input.modules, ModuleNameOf(fileName), !header);
            // The merge returns no result of its own, so a changed line count is what tells that
            // includes were dropped.
            changed = changed || lines.size() != before;
        }
        if (!changed) {
            return std::nullopt;
        }
        return TPendingModuleUpdate{std::string(fileName), std::move(lines)};
    } catch (const std::runtime_error&) {
        // An unreadable module is left as it is; the renaming is a courtesy, not a result.
        return std::nullopt;
    }
}

// Writes the pending updates and returns how many succeeded. The first failure stops the whole
// commit, and each later update is then reported as unwritten: if the second of three fails, the
// result is 1 and two errors are reported.
int CommitUntouchedModules(const std::vector<TPendingModuleUpdate>& updates, bool undo,
                           IErrorReport& errors) {
    int written = 0;
    const auto unwritten = [&errors](const std::string& file) {
        TGenerationCommit::Stop();
        errors.AddGroupMessage(GenerationError, CodeGeneratorGroup,
                               "Error during writing into file: \"" + file + "\"");
    };
    for (const TPendingModuleUpdate& update : updates) {
        // Once a write of the commit failed, nothing more is replaced.
        if (TGenerationCommit::HasStopped()) {
            unwritten(update.fileName);
            continue;
        }
        // The user's text is kept as ".undo" before it is replaced, and a module whose copy
        // failed is left alone: without the copy the renaming could not be taken back.
        if (undo && !KeepCopyWithRetry(update.fileName, update.fileName + ".undo")) {
            unwritten(update.fileName + ".undo");
            continue;
        }
        if (!SaveStringsWithRetry(update.lines, update.fileName, false, true)) {
            unwritten(update.fileName);
            continue;
        }
        ++written;
    }
    return written;
}

// Merges the project's main module. The result's code or header stays unset when there is no file
// to merge, or when the user declines the existing one, and the caller can tell by that.
TMainModuleMerge MergeMainModule(const TModuleSyncInput& input, const TMainModuleFiles& files,
                                 const TLines& generatedCode, const TLines& generatedHeader,
                                 const std::vector<TEmbeddedBlock>& blocks) {
    const TCompilerDesc& compiler = *input.compiler;
    TMainModuleMerge result;
    const auto exists = [](const std::string& f) {
        return !f.empty() && FileExists(ResolveStoredPath(f));
    };
    // Empty lists stand in when the input has none. No include then counts as vanished, so the
    // merge can add lines but drops none.
    const TModuleLists noModules;
    const TModuleLists& modules = input.modules != nullptr ? *input.modules : noModules;
    if (exists(files.code)) {
        if (!files.lastProjectRecorded && !files.useExisting &&
            ShowMessageBox(YN_CNFRM, "File \"" + files.eventsDirectory + files.projectName + "." +
                                         KindExt(compiler, false) +
                                         "\" already exists on the disk. Do you want to use it "
                                         "as a main module of the project?") != ModalYes) {
            return result;
        }
        TLines lines = LoadStringsFromFile(files.code);
        RenameModuleIdentifiers(input, false, lines, files.code);
        TLines merged = lines;
        // The backup is made only when embedded code changed the text. The file on disk has not
        // been written yet, so the copy holds the user's text from before the renaming.
        if ((UpdateEmbeddedCode(files.code, merged, generatedCode, blocks) & 1) != 0 &&
            !CopyFileTo(files.code, files.code + std::string(SmartUpdateBackupExt))) {
            throw std::runtime_error("Error during writing into file: \"" + files.code +
                                     std::string(SmartUpdateBackupExt) + "\"");
        }
        MergeIncludeLines(compiler, merged, generatedCode, modules, files.projectName, true);
        result.code = std::move(merged);
    } else if (exists(files.lastCode)) {
        // Text taken over from the last project's file gets the renames and includes, but no
        // embedded blocks, and needs no backup.
        TLines lines = LoadStringsFromFile(files.lastCode);
        RenameModuleIdentifiers(input, false, lines, files.lastCode);
        MergeIncludeLines(compiler, lines, generatedCode, modules, files.projectName, true);
        result.code = std::move(lines);
    }
    const std::string& headerFile = exists(files.header) ? files.header : files.lastHeader;
    if (exists(headerFile)) {
        TLines lines = LoadStringsFromFile(headerFile);
        RenameModuleIdentifiers(input, true, lines, headerFile);
        MergeIncludeLines(compiler, lines, generatedHeader, modules, files.projectName, false);
        result.header = std::move(lines);
    }
    return result;
}

// Turns the template's embed entries into blocks, leaving out entries without a file. The values
// are assigned by position, so they must stay in the order of TEmbeddedBlock's fields.
std::vector<TEmbeddedBlock> EmbeddedBlocksOf(const TEmbedList& list) {
    std::vector<TEmbeddedBlock> blocks;
    for (const TEmbedEntry& entry : list) {
        if (entry.file == nullptr) {
            continue;
        }
        blocks.push_back({entry.identification, static_cast<int>(entry.lineIndex),
                          entry.file->lines, entry.file->kind, entry.file->flag,
                          entry.file->endText});
    }
    return blocks;
}

void TModuleSynchronizer::MergeIncludeLines(TLines& existing, const TLines& generated,
                                            std::string_view moduleName, bool codeFlag) {
    if (m_input.compiler == nullptr || m_input.modules == nullptr) {
        return;
    }
    // The qualification is needed: inside the class the plain name would find this member
    // function, not the free one.
    ds::MergeIncludeLines(*m_input.compiler, existing, generated, *m_input.modules, moduleName,
                          codeFlag);
}

bool TModuleSynchronizer::RenameModuleIdentifiers(bool header, TLines& lines,
                                                  std::string_view fileName) {
    // Input without renames is fine here, because the free function returns false before it uses
    // the compiler description.
    return ds::RenameModuleIdentifiers(m_input, header, lines, fileName);
}

int TModuleSynchronizer::UpdateEmbeddedCode(std::string_view moduleFile, TLines& existing,
                                            const TLines& generated, const TEmbedList& blocks) {
    return ds::UpdateEmbeddedCode(moduleFile, existing, generated, EmbeddedBlocksOf(blocks));
}

} // namespace ds
