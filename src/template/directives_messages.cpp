// Messages, output editing and library calls: the directives that report to the user, join and
// wrap generated lines, rewrite the end of the last line and hand text to a library.

#include "template/template_directives.h"

#include "foundation/ascii.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "template/i_template_component.h"
#include "template/i_template_host.h"
#include "template/library_call.h"
#include "template/macro_processor.h"
#include "template/macro_text.h"
#include "template/template_run_state.h"
#include "template/text_lines.h"

#include <algorithm>

namespace ds {

// "!" is tested before "^", so at most one of them is consumed and a second mark stays in the
// message. Both request the exit before reporting; the plain form reports and lets the run go on.
// With "!" the rest of the line is still expanded, but the fixed text is reported in its place.
void DirectiveError(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    const bool bang = SkipChar(line, pos, '!');
    const bool caret = !bang && SkipChar(line, pos, '^');
    const std::string message = mp.ExpandRestOfLine(line, pos);
    if (bang) {
        mp.RequestExit();
        mp.ReportError(5, true, "Unexpected status, please contact our support department!");
        return;
    }
    if (caret) {
        mp.RequestExit();
    }
    mp.ReportError(0, false, message);
}

void DirectiveWarning(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    const bool always = SkipChar(line, pos, '!');
    // Expanded before the check, so whatever the expansion does also happens when the warning is
    // muted.
    const std::string message = mp.ExpandRestOfLine(line, pos);
    if (always || mp.NoticesEnabled()) {
        mp.ReportError(2, false, message);
    }
}

void DirectiveHint(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    const bool always = SkipChar(line, pos, '!');
    const std::string message = mp.ExpandRestOfLine(line, pos);
    if (always || mp.NoticesEnabled()) {
        mp.ReportError(3, false, message);
    }
}

void DirectiveErrorBeep(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    const bool bang = SkipChar(line, pos, '!');
    // Unlike the message directives above, this one checks for a live block itself: "!" beeps in a
    // skipped block too. The run is marked unreplayable only when it does beep.
    if (mp.IsLive() || bang) {
        mp.NoteUnreplayable();
        TemplateHost(mp.Owner()).Beep();
    }
}

namespace {

// Only the piece joined to an existing line may end after a ")"; the lines that follow break at
// the other characters alone.
constexpr std::string_view FirstBreaks = " !),.:;?";
constexpr std::string_view NextBreaks = " !,.:;?";

// The 1-based position of the last break character at or before from; 0 when there is none.
std::size_t LastBreak(std::string_view text, std::size_t from, std::string_view breaks) {
    // The 1-based result is also the length of the piece to cut, so the break character stays on
    // the upper line: "ab, cd" from 5 gives 4, which cuts "ab, ". A from past the end starts at
    // the last character.
    for (std::size_t i = std::min(from, text.size()); i > 0; --i) {
        if (breaks.find(text[i - 1]) != std::string_view::npos) {
            return i;
        }
    }
    return 0;
}

// Adds and counts a line in one step. The output must not be null here, which the callers check
// first.
void OutputLine(TMacroProcessor& mp, std::string line) {
    mp.Output()->push_back(std::move(line));
    mp.CountGeneratedLine();
}

// First fills up the last line as far as a break allows, then puts the rest on new lines behind
// the prefix. With maxLen 20, a last line of 12 and a separator of 1, the first 7 characters are
// searched for a break. Without one the last line stays as it is, and no separator is written.
void AppendWrapped(TMacroProcessor& mp, std::string text, const std::string& prefix,
                   const std::string& separator, int maxLen) {
    TTextLines& out = *mp.Output();
    if (!out.empty()) {
        // Signed, because the last line may already be longer than maxLen; an unsigned difference
        // would wrap to a huge room.
        const auto room = static_cast<std::int64_t>(maxLen) -
                          static_cast<std::int64_t>(out.back().size()) -
                          static_cast<std::int64_t>(separator.size());
        if (room > 0) {
            const std::size_t cut = LastBreak(text, static_cast<std::size_t>(room), FirstBreaks);
            if (cut > 0) {
                out.back() += separator + text.substr(0, cut);
                text.erase(0, cut);
            }
        }
    }
    // A prefix that leaves no room still lets one character per line through.
    const std::size_t room = static_cast<std::size_t>(std::max<std::int64_t>(
        1, static_cast<std::int64_t>(maxLen) - static_cast<std::int64_t>(prefix.size())));
    while (!text.empty()) {
        // Blanks left over from a cut must not follow the prefix. A rest of blanks alone becomes
        // empty and ends the loop without writing a line.
        text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
        if (text.empty()) {
            break;
        }
        std::size_t cut = text.size();
        if (text.size() > room) {
            cut = LastBreak(text, room, NextBreaks);
            // A word longer than the room is cut hard: "abcdefgh" with room 5 gives "abcde" and
            // "fgh". As room is at least 1, each pass shortens the text and the loop ends.
            if (cut == 0) {
                cut = room;
            }
        }
        OutputLine(mp, prefix + text.substr(0, cut));
        text.erase(0, cut);
    }
}

} // namespace

void DirectiveAppendText(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    if (mp.Output() == nullptr) {
        return;
    }
    bool wrap = false;
    // "#" asks for wrapping only directly before a quote; elsewhere it belongs to the text.
    if (pos + 1 < line.size() && line[pos] == '#' && MpIsQuote(line[pos + 1])) {
        wrap = true;
        ++pos;
    }
    std::string prefix;
    std::string separator;
    // The first quoted text is the prefix for new lines, the second the separator for joining, so
    // an output text that itself starts with a quote is read as the prefix.
    if (pos < line.size() && MpIsQuote(line[pos])) {
        (void)mp.ReadDelimitedText(line, prefix, pos);
        if (pos < line.size() && MpIsQuote(line[pos])) {
            (void)mp.ReadDelimitedText(line, separator, pos);
        }
    }
    const std::string text = mp.ExpandRestOfLine(line, pos);
    if (text.empty()) {
        return;
    }
    TTextLines& out = *mp.Output();
    mp.NoteUnreplayable(); // it may change a line written before the run
    const int maxLen = TemplateHost(mp.Owner()).MaxOutputLineLen();
    // A line of exactly maxLen still fits: with 80, a last line of 70 and a separator of 2 take a
    // text of 8, but not of 9.
    if (!out.empty() &&
        out.back().size() + separator.size() + text.size() <= static_cast<std::size_t>(maxLen)) {
        out.back() += separator + text;
        return;
    }
    // Without wrapping the text stays in one piece, even when it is longer than maxLen.
    if (!wrap) {
        OutputLine(mp, prefix + text);
        return;
    }
    AppendWrapped(mp, text, prefix, separator, maxLen);
}

namespace {

bool IsReplaceDelimiter(char c) {
    return MpIsQuote(c) || c == '~';
}

// The comma is optional and at most one is passed, so a second one is left for the next read.
void SkipComma(std::string_view line, std::size_t& pos) {
    TMacroProcessor::SkipBlanks(line, pos);
    if (pos < line.size() && line[pos] == ',') {
        ++pos;
    }
    TMacroProcessor::SkipBlanks(line, pos);
}

} // namespace

void DirectiveReplaceGenLineEnd(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    mp.NoteUnreplayable();
    TTextLines* out = mp.Output();
    if (out == nullptr || out->empty()) {
        mp.MacroError("No lines generated");
        return;
    }
    std::string q1;
    std::string q2;
    TMacroProcessor::SkipBlanks(line, pos);
    if (pos >= line.size() || !IsReplaceDelimiter(line[pos]) ||
        !mp.ReadDelimitedText(line, q1, pos)) {
        mp.MacroError("replaceGenLineEnd - string1 not found");
        return;
    }
    SkipComma(line, pos);
    if (pos >= line.size() || !IsReplaceDelimiter(line[pos]) ||
        !mp.ReadDelimitedText(line, q2, pos)) {
        mp.MacroError("replaceGenLineEnd - string2 not found");
        return;
    }
    // Kept from before the comma, so that the end can tell whether anything at all followed
    // string2.
    const std::size_t afterQ2 = pos;
    std::optional<std::string> q3;
    SkipComma(line, pos);
    if (pos < line.size()) {
        std::string text;
        if (mp.ReadDelimitedText(line, text, pos)) {
            q3 = std::move(text);
        }
    }
    // An empty string1 would match the end of any line and simply append string2.
    if (q1.empty()) {
        mp.MacroError("replaceGenLineEnd - cannot replace empty string, string1 empty");
        return;
    }
    std::string& last = out->back();
    // The line must be longer than string1, so a line equal to it counts as no match. With ";" and
    // ",", "x := 1;" becomes "x := 1,".
    if (last.size() > q1.size() && last.compare(last.size() - q1.size(), q1.size(), q1) == 0) {
        last.replace(last.size() - q1.size(), q1.size(), q2);
        return;
    }
    if (q3) {
        // The new line takes the directive's own indentation, at most 16; a line without "%" also
        // gives 16, as npos is the larger value.
        const std::size_t column = std::min<std::size_t>(line.find('%'), 16);
        OutputLine(mp, std::string(column, ' ') + *q3);
        return;
    }
    // A mismatch is an error only when nothing follows string2; a lone comma there is enough to
    // keep it silent.
    if (TrimBlanks(std::string_view(line).substr(afterQ2)).empty()) {
        mp.MacroError("End line does not match");
    }
}

void DirectiveLaunchDll(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    mp.NoteUnreplayable();
    TMacroProcessor::SkipBlanks(line, pos);
    std::string first;
    if (pos < line.size() && line[pos] == '"') {
        const auto close = line.find('"', pos + 1);
        // An unclosed quote takes the whole rest of the line, which leaves no library name and
        // ends in the error below.
        const auto end = close == std::string::npos ? line.size() : close;
        first = line.substr(pos + 1, end - pos - 1);
        pos = close == std::string::npos ? line.size() : close + 1;
        SkipComma(line, pos);
    }
    std::string library(TrimBlanks(TMacroProcessor::ScanToken(line, pos, smArgument)));
    SkipComma(line, pos);
    const std::string function(TrimBlanks(TMacroProcessor::ScanToken(line, pos, smArgument)));
    SkipComma(line, pos);
    if (library.empty() || function.empty()) {
        mp.MacroError("Error in DLL or function Name");
        return;
    }
    // Only this text is expanded; the library and function names are used as written.
    const std::string text = mp.ExpandRestOfLine(line, pos);
    if (FileExtNoDot(library).empty()) {
        library += ".dll";
    }
    ITemplateHost& host = TemplateHost(mp.Owner());
    ITemplateComponent* const component = mp.Component();
    // Remembered so that the hold is restored only if this call released it.
    const bool released = component != nullptr && component->ReleaseRedraw();
    const TLibraryCallResult result = CallTemplateLibrary(
        host.InstallRoot(), {first, library, function, text}, host.LibraryWindow(),
        [&mp](const std::string& message) { mp.MacroError(message); });
    if (released) {
        component->HoldRedraw();
    }
    if (result.loaded) {
        mp.RecordUsedFile(library);
    }
    for (const std::string& l : result.outputLines) {
        if (mp.Output() != nullptr) {
            mp.Output()->push_back(l);
        }
    }
    // Run after the output lines are added, so a directive that edits the last line finds the
    // library's text there. The library returns these lines without the leading "%".
    for (const std::string& d : result.directiveLines) {
        mp.RunDirectiveLine("%" + d);
    }
}

} // namespace ds
