// Includes and subroutines: lines of other template files and of recorded subroutines are
// spliced into the run's working lines right after the directive, with a file record so that
// messages name the right file and line.

#include "template/template_directives.h"

#include "foundation/ascii.h"
#include "foundation/path_utils.h"
#include "platform/quoted.h"
#include "template/i_template_cpu.h"
#include "template/i_template_host.h"
#include "template/macro_processor.h"
#include "template/macro_text.h"
#include "template/register_macros.h"
#include "template/template_run_state.h"
#include "template/text_lines.h"

#include <algorithm>
#include <limits>

namespace ds {

namespace {

// text written over to, whose storage a block record keeps from call to call: appending to the
// emptied text takes less than assign's general replacement.
void WriteOver(std::string& to, std::string_view text) {
    to.clear();
    to.append(text);
}

// The line count of an "%included" marker: the number ScanToken reads there ("-" and digits
// after blanks) as ParseDecimal gives it, 0 for one that is negative or too large, which no
// block has fewer than. Read on every pass of a loop that calls a subroutine, without a copy.
std::int64_t MarkerCount(std::string_view line, std::size_t& pos) {
    TMacroProcessor::SkipBlanks(line, pos);
    const bool negative = pos < line.size() && line[pos] == '-';
    pos += negative ? 1 : 0;
    std::int64_t count = 0;
    bool tooLarge = false;
    for (; pos < line.size() && MpIsDigit(line[pos]); ++pos) {
        const int digit = line[pos] - '0';
        tooLarge = tooLarge || count > (std::numeric_limits<std::int64_t>::max() - digit) / 10;
        count = tooLarge ? 0 : count * 10 + digit;
    }
    return negative || tooLarge ? 0 : count;
}

const TSubRoutine* FindSubroutine(TMacroProcessor& mp, std::string_view name) {
    for (const auto& [subName, sub] : mp.Subroutines()) {
        if (MpSameBytes(subName, name)) {
            return sub.get();
        }
    }
    return nullptr;
}

// Reads up to nine comma-separated arguments (the text after the "(") into values.
void ReadIncludeParams(TMacroProcessor& mp, std::string_view args,
                       std::array<std::string, 9>& values) {
    std::size_t pos = 0;
    for (std::size_t i = 0;; ++i) {
        if (i >= values.size()) {
            mp.MacroError("\")\" expected after parameters");
            return;
        }
        // As ScanToken reads an argument, written over the value kept from the last call.
        const std::size_t start = pos;
        pos = ArgumentEnd(args, start);
        WriteOver(values[i], args.substr(start, pos - start));
        if (pos >= args.size() || args[pos] == ')') {
            break;
        }
        if (args[pos] != ',') {
            mp.MacroError("\",\" expected after parameter");
            break;
        }
        ++pos;
    }
    if (pos >= args.size() || args[pos] != ')') {
        mp.MacroError("\")\" expected after parameters");
    }
}

// The name before the first "(" (trailing blanks cut) and the expanded text after it.
std::pair<std::string, std::string> SplitAtParen(TMacroProcessor& mp, std::string_view text) {
    const auto open = text.find('(');
    if (open == std::string_view::npos) {
        return {std::string(TrimRightBlanks(text)), {}};
    }
    std::string args(text.substr(open + 1));
    mp.ExpandMacros(args);
    return {std::string(TrimRightBlanks(text.substr(0, open))), args};
}

std::string ParamTextOf(std::string_view line) {
    const auto open = line.find('(');
    return open == std::string_view::npos ? std::string() : std::string(line.substr(open));
}

// A data-file name with "." and ".." steps resolved; nullopt when a step would leave the data
// root or the name is absolute. Template text decides the name, so it must stay in the roots.
std::optional<std::string> NormalizeDataName(std::string_view name) {
    if (name.empty() || name.front() == '\\' || name.front() == '/' ||
        name.find(':') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::vector<std::string_view>> parts = StepsInside(name);
    if (!parts) {
        return std::nullopt;
    }
    std::string out;
    for (const std::string_view p : *parts) {
        out += (out.empty() ? "" : "\\") + std::string(p);
    }
    return out.empty() ? std::nullopt : std::optional<std::string>(out);
}

// Inserts lines after the current line and moves the start lines of subroutines recorded below.
void InsertAfterCurrent(TMacroProcessor& mp, const std::vector<std::string>& lines,
                        std::size_t indent) {
    const auto at = static_cast<std::size_t>(mp.LineIndex()) + 1;
    const std::string prefix(indent, ' ');
    std::vector<std::string> block;
    block.reserve(lines.size());
    for (const std::string& l : lines) {
        block.push_back(prefix + l);
    }
    mp.InsertWorkLines(at, std::move(block));
    for (auto& [name, sub] : mp.Subroutines()) {
        if (sub->startLine > static_cast<int>(at)) {
            sub->startLine += static_cast<int>(lines.size());
        }
    }
}

// An include "Drivers\Common\" + bean type + method + ".inc" writes that method's code.
void TrackComponentMethod(TMacroProcessor& mp, const std::string& name) {
    const std::string prefix =
        "Drivers\\Common\\" + mp.Ask("type", mp.Component()).value_or(std::string());
    const std::string ext = FileExtNoDot(name);
    if (!StartsText(prefix, name) || !SameText(ext, "inc") || name.size() <= prefix.size() + 4) {
        return;
    }
    const std::string method = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    if (SameText(method, mp.MethodName())) {
        return;
    }
    std::vector<std::string> methods;
    const std::string names = mp.Ask("methods", mp.Component()).value_or(std::string());
    for (std::size_t from = 0; from < names.size();) {
        const std::size_t end = std::min(names.find('\n', from), names.size());
        methods.push_back(names.substr(from, end - from));
        from = end + 1;
    }
    const auto it = std::find(methods.rbegin(), methods.rend(), method);
    if (it != methods.rend()) {
        mp.SetMethodName(*it);
    }
}

void TrackMethod(TMacroProcessor& mp, const std::string& name, std::string_view args) {
    if (!SameText(name, "Drivers\\Common\\GeneralInternal.inc")) {
        if (mp.Component() != nullptr) {
            TrackComponentMethod(mp, name);
        }
        return;
    }
    std::string method(TrimRightBlanks(args));
    if (!method.empty() && method.back() == ')') {
        method.pop_back();
    }
    const TTemplateRunState& state = mp.RunState();
    const auto* positions = mp.Param() != nullptr ? mp.Param()->methodPositions : nullptr;
    const bool openInherited = state.openMethodPos && positions != nullptr &&
                               *state.openMethodPos < positions->size() &&
                               (*positions)[*state.openMethodPos].second.methodType == 2;
    if (!method.empty() && method != mp.MethodName() && !openInherited) {
        mp.SetMethodName(method);
    }
}

void RememberInclude(TMacroProcessor& mp, std::string name) {
    const std::string ext = FileExtNoDot(name);
    if (!ext.empty()) {
        name.replace(name.size() - ext.size(), ext.size(), "drv");
    }
    mp.RememberedErrors().push_back(std::move(name));
}

// The record of a block of count lines after the current line.
void FillBlockRecord(TMacroProcessor& mp, TFileInfo& info, std::int32_t count) {
    info.condLevelAtEntry = static_cast<std::int32_t>(mp.ConditionLevel());
    info.firstIndex = mp.LineIndex() + 1;
    info.firstLineOffset = mp.LineIndex() + 1;
    info.lastIndex = mp.LineIndex() + count;
    // A file included inside a subroutine reads the subroutine's indentation; a subroutine
    // call sets its own afterwards.
    if (const TFileInfo* parent = mp.FileInfo()) {
        info.subroutineIndent = parent->subroutineIndent;
    }
}

std::unique_ptr<TFileInfo> NewBlockRecord(TMacroProcessor& mp, std::int32_t count) {
    auto info = mp.NewFileInfo();
    FillBlockRecord(mp, *info, count);
    return info;
}

// Included files and subroutine calls open below the template; nesting one more stops the run.
bool MayNestBlock(TMacroProcessor& mp) {
    const TFileInfo* file = mp.FileInfo();
    if (file == nullptr || file->depth < MaxTemplateNesting) {
        return true;
    }
    mp.StopNestingTooDeep();
    return false;
}

// A file that includes itself, directly or through others, would be spliced in without end: the
// run stops at the include that closes the cycle. Subroutine blocks carry the name of the file
// that defines them and are not that file.
bool IncludesItself(TMacroProcessor& mp, const std::string& name) {
    const auto baseName = [](std::string_view path) {
        const auto slash = path.find_last_of("\\/");
        return slash == std::string_view::npos ? path : path.substr(slash + 1);
    };
    for (const TFileInfo* f = mp.FileInfo(); f != nullptr; f = f->parent.get()) {
        if ((!f->secondName.empty() && f->secondName.front() == '#') ||
            !SameText(baseName(f->name), baseName(name))) {
            continue;
        }
        const auto open = NormalizeDataName(f->name);
        if (open && SameText(*open, name)) {
            mp.StopRun("File includes itself: " + Quoted(name));
            return true;
        }
    }
    return false;
}

void IncludeTestScript(TMacroProcessor& mp, const std::vector<std::string>& lines) {
    // The spliced lines may include a test script again; they have no record to count.
    if (++mp.TestScriptIncludes() > MaxTemplateNesting) {
        mp.StopNestingTooDeep();
        return;
    }
    std::vector<std::string> kept;
    constexpr std::string_view marker = "%-AFTER_BEAN:";
    for (const std::string& l : lines) {
        if (l.compare(0, marker.size(), marker) != 0) {
            break;
        }
        kept.push_back(l.substr(marker.size()));
    }
    kept.emplace_back("%exit^");
    InsertAfterCurrent(mp, kept, 0);
}

} // namespace

void DirectiveInclude(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    const std::string& ext0 = mp.DriverExtension();
    if (!mp.IsLive()) {
        // Remember-all runs list what would be included in skipped blocks too.
        if (ext0 == "never@:rmbr_all") {
            const std::string rest(TrimBlanks(std::string_view(line).substr(pos)));
            RememberInclude(mp, rest.rfind("..\\", 0) == 0 ? rest.substr(3) : "Drivers\\" + rest);
        }
        return;
    }
    std::string rest(TrimBlanks(std::string_view(line).substr(pos)));
    rest = rest.rfind("..\\", 0) == 0 ? rest.substr(3) : "Drivers\\" + rest;
    auto [name, args] = SplitAtParen(mp, rest);
    mp.ExpandMacros(name);
    if (StartsText("Drivers\\..\\Drivers\\", name)) {
        name.erase(0, 11);
    }
    TrackMethod(mp, name, args);
    if (ext0 == "never@:rmbr_all" || ext0 == "never@:rmbr_ena") {
        RememberInclude(mp, name);
        return;
    }
    if (ext0 == "never@:") {
        return;
    }
    const auto safeName = NormalizeDataName(name);
    const bool exists = safeName && mp.Owner().DataFileAge(*safeName) >= 0;
    if (!exists && (ext0 == "tst" || ext0 == "ts2" || ext0 == "rgi")) {
        return;
    }
    if (ext0 == "rgi") {
        mp.NoteUnreplayable();
        if (const auto reg = MatchRegisterInclude(line)) {
            if (mp.Output() == nullptr) {
                return;
            }
            std::array<std::string, 9> params;
            ReadIncludeParams(mp, args, params);
            const ITemplateCpu* cpu = TemplateCpu(mp.Owner());
            if (const auto error =
                    CollectRegisterInit(*mp.Output(), *reg, {params.begin(), params.end()},
                                        cpu != nullptr && cpu->HighByteFirst())) {
                mp.MacroError(*error);
            }
            return;
        }
    }
    std::optional<std::vector<std::string>> lines;
    if (safeName) {
        mp.RecordUsedFile(*safeName);
        lines = mp.Owner().LoadDataFile(*safeName);
    }
    if (!lines) {
        mp.MacroError("error in including " + Quoted(name));
        return;
    }
    if (mp.Owner().BeanMessageClass() == 4 && SameText(FileExtNoDot(name), "ts2")) {
        IncludeTestScript(mp, *lines);
        return;
    }
    if (IncludesItself(mp, *safeName) || !MayNestBlock(mp)) {
        return;
    }
    const auto index = static_cast<std::size_t>(mp.LineIndex());
    if (lines->empty()) {
        mp.SetWorkLine(index, "%-not included empty file " + name);
        return;
    }
    const auto count = static_cast<std::int32_t>(lines->size());
    const std::string paramText = ParamTextOf(mp.WorkLines()[index]);
    mp.SetWorkLine(index, "%included " + std::to_string(count) + " " + name);
    auto info = NewBlockRecord(mp, count);
    info->SetName(name);
    info->paramText = paramText;
    InsertAfterCurrent(mp, *lines, 0);
    mp.PushFileInfo(std::move(info));
    if (!paramText.empty()) {
        ReadIncludeParams(mp, args, mp.FileInfo()->paramValues);
    }
}

void DirectiveIncluded(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    std::int64_t count = MarkerCount(line, pos);
    // A marker written into a template may claim more lines than there are.
    const auto remaining = static_cast<std::int64_t>(mp.WorkLines().Size()) - (mp.LineIndex() + 1);
    count = std::clamp<std::int64_t>(count, 0, std::max<std::int64_t>(remaining, 0));
    const auto n = static_cast<std::int32_t>(count);
    // A loop comes back to the marker on every pass: the texts are read into the storage the
    // block records keep from block to block, and the arguments are expanded once more only
    // where that can change them.
    auto info = mp.NewFileInfo();
    std::string& rest = info->secondName;
    if (!mp.PlannedRestOfLine(line, pos, rest)) {
        rest = mp.ExpandRestOfLine(line, pos);
    }
    // The arguments are read from the expanded rest itself unless they need expanding again;
    // the rest is cut to the marker's name once they are read.
    const auto open = rest.find('(');
    std::string_view args;
    std::size_t nameSize = 0;
    if (open != std::string::npos) {
        args = std::string_view(rest).substr(open + 1);
        if (std::any_of(args.begin(), args.end(), [](char c) { return c == '%' || c == '\t'; })) {
            info->paramText.assign(args);
            mp.ExpandMacros(info->paramText);
            args = info->paramText;
        }
        nameSize = TrimRightBlanks(std::string_view(rest).substr(0, open)).size();
    } else {
        nameSize = TrimRightBlanks(rest).size();
    }
    const std::string_view name = std::string_view(rest).substr(0, nameSize);
    if (!MayNestBlock(mp)) {
        return;
    }
    if (TFileInfo* current = mp.FileInfo()) {
        current->lastIndex -= n;
    }
    FillBlockRecord(mp, *info, n);
    info->lineCount = n;
    const TSubRoutine* sub =
        !name.empty() && name.front() == '#' ? FindSubroutine(mp, name.substr(1)) : nullptr;
    if (sub != nullptr) {
        WriteOver(info->name, sub->fileName); // the marker's name stays in secondName
        info->paramNames = &sub->paramNames;
        info->paramNamesId = sub->paramNamesId;
        info->firstLineOffset -= sub->startLine;
        // The run writes the marker of a subroutine at its indentation.
        info->subroutineIndent = static_cast<std::int32_t>(line.find('%'));
    } else {
        info->name.assign(name);
    }
    TFileInfo& block = *info;
    mp.PushFileInfo(std::move(info));
    if (!args.empty()) {
        ReadIncludeParams(mp, args, block.paramValues);
    }
    block.secondName.resize(nameSize);
    // The arguments are read: the record keeps the directive's text from its "(" on.
    const auto paramOpen = line.find('(');
    WriteOver(block.paramText, paramOpen == std::string::npos
                                   ? std::string_view()
                                   : std::string_view(line).substr(paramOpen));
}

void DirectiveSubroutine(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    const std::string name = TMacroProcessor::ScanToken(line, pos, smDigits | smLetters);
    auto& subs = mp.Subroutines();
    const auto it =
        std::find_if(subs.begin(), subs.end(), [&](const auto& s) { return s.first == name; });
    if (it != subs.end()) {
        it->second->compareIndex = 0;
        mp.SetSubroutineBeingRecorded(it->second.get());
        return;
    }
    auto sub = std::make_unique<TSubRoutine>();
    sub->paramNamesId = mp.NewParamNamesId();
    const TFileInfo* file = mp.FileInfo();
    sub->fileName = file != nullptr ? file->name : std::string();
    sub->startLine = mp.LineIndex() - (file != nullptr ? file->firstLineOffset : 0) + 1;
    TMacroProcessor::SkipBlanks(line, pos);
    if (pos < line.size() && line[pos] == '(') {
        ++pos;
        for (std::size_t i = 0; i < sub->paramNames.size(); ++i) {
            sub->paramNames[i] =
                std::string(TrimBlanks(TMacroProcessor::ScanToken(line, pos, smArgument)));
            if (pos >= line.size() || line[pos] != ',') {
                break;
            }
            ++pos;
        }
        if (pos >= line.size() || line[pos] != ')') {
            mp.MacroError("\")\" expecred");
        }
    }
    TSubRoutine* recorded = sub.get();
    subs.emplace_back(name, std::move(sub));
    mp.SetSubroutineBeingRecorded(recorded);
}

void DirectiveSubroutineEnd(TMacroProcessor& mp, std::string&, std::size_t) {
    if (mp.SubroutineBeingRecorded() == nullptr) {
        mp.MacroError("%SUBROUTINE_END without %SUBROUTINE");
    }
}

void DirectiveInclSub(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    std::int64_t indent = static_cast<std::int64_t>(line.find('%'));
    if (pos < line.size() && line[pos] == '>') {
        ++pos;
        std::string text = TMacroProcessor::ScanToken(line, pos, smDigits | smLetters | smPercent);
        mp.ExpandMacros(text);
        indent = ParseDecimal(text).value_or(0);
    }
    if (indent < 0 || indent > 255) {
        mp.MacroError("%inclSUB indentation out of range: " + std::to_string(indent));
        return;
    }
    const std::string name = TMacroProcessor::ScanToken(line, pos, smDigits | smLetters);
    const TSubRoutine* found = FindSubroutine(mp, name);
    if (found == nullptr) {
        mp.MacroError("Unknown soubroutine: " + name);
        return;
    }
    if (!MayNestBlock(mp)) {
        return;
    }
    const TSubRoutine& sub = *found;
    const std::string rest = line.substr(pos);
    const auto count = static_cast<std::int32_t>(sub.lines.size());
    const std::string paramText = ParamTextOf(line);
    const auto open = rest.find('(');
    const std::string beforeArgs = open == std::string::npos ? rest : rest.substr(0, open);
    mp.SetWorkLine(static_cast<std::size_t>(mp.LineIndex()),
                   "%included " + std::to_string(count) + " #" + name + rest);
    const auto [ignored, args] = SplitAtParen(mp, rest);
    (void)ignored;
    InsertAfterCurrent(mp, sub.lines, static_cast<std::size_t>(std::min<std::int64_t>(indent, 16)));
    auto info = NewBlockRecord(mp, count);
    info->name = sub.fileName;
    info->secondName = "#" + name + beforeArgs;
    info->paramText = paramText;
    info->firstLineOffset -= sub.startLine;
    info->paramNames = &sub.paramNames;
    info->paramNamesId = sub.paramNamesId;
    info->subroutineIndent = static_cast<std::int32_t>(indent);
    mp.PushFileInfo(std::move(info));
    if (open != std::string::npos) {
        ReadIncludeParams(mp, args, mp.FileInfo()->paramValues);
    }
}

} // namespace ds
