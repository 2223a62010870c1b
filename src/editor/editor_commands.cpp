/*
 * Carries out the editor's text commands, partly in free functions that compute from plain values
 * and partly in a class that acts on the buffer and view handed to it. Text positions are
 * zero-based lines and columns, and each edit goes through the buffer's Replace, after which
 * Select places the caret or selection. FindNext keeps state between calls, from which
 * FindWithWrap decides whether to ask about starting over. BookmarkKey remembers a prefix key
 * between two calls, so characters must reach it one by one in typing order.
 */
#include "editor/editor_commands.h"

#include "editor/i_editor_text_buffer.h"
#include "editor/i_editor_win_view.h"
#include "foundation/ascii.h"
#include "foundation/message_box.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace ds {

namespace {

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

TTextPos Earlier(TTextPos a, TTextPos b) {
    return a.line < b.line || (a.line == b.line && a.col < b.col) ? a : b;
}

// Returns the argument that Earlier did not pick, so the two functions split a pair into start and
// end; equal positions give the same value from both.
TTextPos Later(TTextPos a, TTextPos b) {
    return Earlier(a, b) == a ? b : a;
}

constexpr char CtrlK = 11;
constexpr char CtrlQ = 17;

} // namespace

// A disassembly tab gets none of these commands, and a read-only text loses only the deletions.
// Find Next needs a search text but, unlike Find, stays available while the search dialog is open.
TEditCommandEnabling EditCommandEnabling(bool tab, bool disassembly, bool readOnly,
                                         bool searchDialogOpen, bool hasSearchText) {
    const bool text = tab && !disassembly;
    TEditCommandEnabling e;
    e.print = text;
    e.find = text && !searchDialogOpen;
    e.findNext = text && hasSearchText;
    e.deleteLineWord = text && !readOnly;
    return e;
}

TFileCommandEnabling FileCommandEnabling(bool tab, bool disassembly, bool stringList,
                                         bool anyModified) {
    TFileCommandEnabling e;
    e.save = tab && !disassembly && !stringList;
    // Looks past the current tab, so it stays enabled on a disassembly or string list while
    // something is modified.
    e.saveAll = tab && anyModified;
    e.close = tab;
    return e;
}

bool TreeDropAccepted(bool readOnly, bool compilerSelected, const TTreeDrag& drag) {
    return !readOnly && compilerSelected && drag.nodeKind >= 6 && drag.nodeKind <= 8 &&
           drag.selected == 1;
}

// With a height of 16, y = -1 and y = -16 both give row -1, and y = -17 gives row -2. Metrics of 0
// are raised to 1 so that the divisions hold.
TTextPos DropPosition(int x, int y, bool inLine, const TDropMetrics& metrics) {
    const int height = std::max(metrics.lineHeight, 1);
    // Integer division rounds towards zero: a point above the text is line -1, not line 0.
    const int row = y >= 0 ? y / height : -1 - (-y - 1) / height;
    if (inLine) {
        return {metrics.topLine + row, std::max(x, 0) / std::max(metrics.charWidth, 1)};
    }
    // With a height of 16, y = 24 is offset 8 in row 1 and goes before the next line, while y = 23
    // stays with row 1.
    const int lowerHalf = y >= 0 && y % height >= height / 2 ? 1 : 0;
    return {metrics.topLine + row + lowerHalf, 0};
}

std::string WholeLineDropText(std::string_view text, const std::vector<std::string>& lines,
                              int dropLine) {
    // A text that brings its own indentation is inserted as it is; an empty one goes on and yields
    // a line of indentation only.
    if (!text.empty() && (text.front() == '\t' || text.front() == ' ')) {
        return std::string(text) + "\r\n";
    }
    // A line of nothing but blanks and tabs counts as indentation in full.
    const auto indent = [](std::string_view line) {
        return line.substr(0, line.find_first_not_of(" \t") == std::string_view::npos
                                  ? line.size()
                                  : line.find_first_not_of(" \t"));
    };
    std::string_view above;
    std::string_view at;
    // dropLine may equal the line count, a drop after the last line, and both views then show the
    // last line. Outside that range they stay empty and no indentation is added.
    if (!lines.empty() && dropLine >= 0 && dropLine <= static_cast<int>(lines.size())) {
        above = lines[static_cast<std::size_t>(std::max(dropLine - 1, 0))];
        at = dropLine < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(dropLine)]
                                                       : above;
    }
    const std::string_view p = indent(above);
    const std::string_view n = indent(at);
    std::string prefix(p);
    // Two blanks above and four at the drop line give four; four above and two at the drop line
    // keep the four.
    if (n.size() > p.size() && n.substr(0, p.size()) == p) {
        prefix = std::string(n);
    }
    return prefix + std::string(text) + "\r\n";
}

std::string HintNameAt(std::string_view line, int caretCol) {
    // Starts at the character left of the caret. Column 0 is treated as column 1, and a column
    // past the end as the end.
    int at = std::clamp(caretCol, 1, std::max(1, static_cast<int>(line.size()))) - 1;
    int level = 0;
    for (; at >= 0 && at < static_cast<int>(line.size()); --at) {
        const char c = line[static_cast<std::size_t>(at)];
        // In "A_M(f(1), 2" with the caret at the end, the ")" raises level to 1 and the "(" after
        // f lowers it to 0; the next "(" to the left is met at level 0 and is the enclosing one.
        if (c == ')') {
            ++level;
        } else if (c == '(') {
            if (level == 0) {
                break;
            }
            --level;
        }
    }
    if (at < 0 || at >= static_cast<int>(line.size())) {
        return {};
    }
    int end = at;
    // If no word character lies to the left, end and then start reach 0 and the result is empty.
    while (end > 0 && !IsWordChar(line[static_cast<std::size_t>(end - 1)])) {
        --end;
    }
    int start = end;
    while (start > 0 && IsWordChar(line[static_cast<std::size_t>(start - 1)])) {
        --start;
    }
    return std::string(
        line.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

std::string MethodHintText(std::string_view name, const std::vector<THintMethod>& methods) {
    if (name.empty()) {
        return {};
    }
    std::vector<const THintMethod*> starting;
    for (const THintMethod& method : methods) {
        // An exact match wins at once, even when longer names have already been collected from
        // earlier methods.
        if (SameText(method.FullName, name)) {
            return method.Declaration;
        }
        if (StartsText(name, method.FullName)) {
            starting.push_back(&method);
        }
    }
    if (starting.size() == 1) {
        return starting.front()->Declaration;
    }
    std::string names;
    for (const THintMethod* method : starting) {
        names += (names.empty() ? "" : "\n") + method->FullName;
    }
    return names;
}

int CaretVisibleTopLine(int caretLine, int topLine, int visibleLines, int lineCount) {
    visibleLines = std::max(1, visibleLines);
    const int lastVisible = topLine + visibleLines - 1;
    if (caretLine < topLine) {
        return std::max(0, caretLine - 4);
    }
    if (caretLine <= lastVisible) {
        return topLine;
    }
    // With 20 lines shown from 100 on, the last visible is 119. Caret 125 is six below and scrolls
    // to 109, leaving three lines under it. Caret 127 is eight below and jumps to 123, or to
    // lineCount - 20 when that is smaller.
    if (caretLine - lastVisible >= 8) {
        return std::max(0, std::min(caretLine - 4, lineCount - visibleLines));
    }
    return std::max(0, caretLine - visibleLines + 4);
}

int CaretVisibleXOffset(int first, int last, int xOffset, int width, int charWidth) {
    const int w = std::max(charWidth, 1);
    if (first * w < xOffset) {
        // Goes back to offset 0 when the end fits into the view from there, otherwise keeps one
        // column before the start.
        return last * w <= width ? 0 : std::max(0, (first - 1) * w);
    }
    // At 8 pixels a column, 400 pixels wide and offset 0, columns 60 to 70 end at 560, so the
    // offset becomes min(472, 192) = 192.
    if (last * w > xOffset + width) {
        // The start of the selection stays in sight, the end comes in with a little room.
        return std::max(0, std::min((first - 1) * w, (last + 2) * w - width + 16));
    }
    return xOffset;
}

// Needs at to be no greater than the line's size, since substr throws beyond it. A tail shorter
// than the search text fails the size check.
bool TEditorCommands::Matches(const std::string& line, std::size_t at) const {
    const std::string_view part = std::string_view(line).substr(at, SearchText.size());
    if (part.size() != SearchText.size() ||
        !(Options.matchCase ? part == SearchText : SameText(part, SearchText))) {
        return false;
    }
    if (!Options.wholeWord) {
        return true;
    }
    const std::size_t end = at + SearchText.size();
    // Only the two neighbours matter: for "cat", "cat;" passes and "cat_1" does not.
    return (at == 0 || !IsWordChar(line[at - 1])) && (end >= line.size() || !IsWordChar(line[end]));
}

bool TEditorCommands::FindNext(bool fromStart) {
    if (SearchText.empty()) {
        return false;
    }
    const TTextPos caret = m_text.Caret();
    // True when this search began at the start or continues, with the same text, one that did; a
    // miss then only needs reporting. The comparison must come before m_previous is overwritten.
    m_wrapped = fromStart || caret == TTextPos{0, 0} || (m_wrapped && SearchText == m_previous);
    m_previous = SearchText;
    const TTextPos selStart = Earlier(caret, m_text.Anchor());
    const TTextPos selEnd = Later(caret, m_text.Anchor());
    const auto found = [this](int line, std::size_t at) {
        const int col = static_cast<int>(at);
        m_text.Select({line, col}, {line, col + static_cast<int>(SearchText.size())});
        return true;
    };
    if (Options.down) {
        // Starting behind the selection keeps the current match from being found again.
        const TTextPos from = fromStart ? TTextPos{0, 0} : selEnd;
        for (int line = from.line; line < m_text.LineCount(); ++line) {
            const std::string text = m_text.Line(line);
            for (std::size_t at = line == from.line ? static_cast<std::size_t>(from.col) : 0;
                 at < text.size(); ++at) {
                if (Matches(text, at)) {
                    return found(line, at);
                }
            }
        }
        return false;
    }
    const int lastLine = m_text.LineCount() - 1;
    // For an upward search, fromStart means the end of the last line.
    const TTextPos from =
        fromStart ? TTextPos{lastLine, static_cast<int>(m_text.Line(std::max(lastLine, 0)).size())}
                  : selStart;
    for (int line = from.line; line >= 0; --line) {
        const std::string text = m_text.Line(line);
        const std::size_t limit =
            line == from.line ? static_cast<std::size_t>(from.col) : text.size();
        // end is where a candidate stops. In "abab" searched for "ab" from column 4, this finds
        // column 2, and the next search column 0. SearchText is not empty here, so the unsigned
        // end drops below its size before it could wrap round.
        for (std::size_t end = limit; end >= SearchText.size(); --end) {
            if (Matches(text, end - SearchText.size())) {
                return found(line, end - SearchText.size());
            }
        }
    }
    return false;
}

void TEditorCommands::FindWithWrap() {
    if (SearchText.empty()) {
        m_view.Beep();
        return;
    }
    if (FindNext(false)) {
        return;
    }
    if (m_wrapped) {
        (void)ShowMessageBox(INFO, "Not found.");
        return;
    }
    // The search from the start leaves m_wrapped set, so a later miss for the same text is
    // reported without the question.
    if (ShowMessageBox(YN_CNFRM, "Not found. Search from begin of the text?") == ModalYes) {
        (void)FindNext(true);
    }
}

bool TEditorCommands::Replace(std::string_view replacement) {
    bool replaced = false;
    // Each pass replaces the selection if it holds the search text, then selects the next match. A
    // first press with something else selected therefore only finds; with replace-all, the
    // following pass replaces what FindNext selected.
    do {
        const TTextPos start = Earlier(m_text.Caret(), m_text.Anchor());
        const TTextPos end = Later(m_text.Caret(), m_text.Anchor());
        if (start.line == end.line && end.col - start.col == static_cast<int>(SearchText.size()) &&
            SameText(m_text.Line(start.line)
                         .substr(static_cast<std::size_t>(start.col), SearchText.size()),
                     SearchText)) {
            m_text.Replace(start, end, replacement);
            // The replacement stays selected; the next search starts after it.
            m_text.Select(start, {start.line, start.col + static_cast<int>(replacement.size())});
            replaced = true;
        }
        if (!FindNext(false)) {
            if (!replaced) {
                (void)ShowMessageBox(INFO, "Not found.");
            }
            break;
        }
    } while (Options.replaceAll);
    return Options.replaceAll && replaced;
}

bool TEditorCommands::GotoLine(std::string_view text) {
    int line = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), line);
    // The whole text must be a number: blanks, trailing letters and values too large for int are
    // refused, as are 0 and negatives.
    if (error != std::errc() || end != text.data() + text.size() || line <= 0) {
        return false;
    }
    if (line > m_text.LineCount()) {
        m_view.Beep();
    }
    const int target = std::min(line, std::max(m_text.LineCount(), 1)) - 1;
    m_text.Select({target, 0}, {target, 0});
    // Erasing first moves a repeated answer to the front instead of listing it twice. At most one
    // entry is added, so removing one keeps the limit.
    std::erase(m_gotoHistory, std::string(text));
    m_gotoHistory.insert(m_gotoHistory.begin(), std::string(text));
    if (m_gotoHistory.size() > GotoHistoryLimit) {
        m_gotoHistory.pop_back();
    }
    return true;
}

void TEditorCommands::DeleteLine() {
    const int line = m_text.Caret().line;
    if (line < 0 || line >= m_text.LineCount()) {
        m_view.Beep();
        return;
    }
    // The line goes with its own line end, whatever that is: counting two characters for it
    // took the next line's first character in a file with single-character line ends.
    const TTextPos end = line + 1 < m_text.LineCount()
                             ? TTextPos{line + 1, 0}
                             : TTextPos{line, static_cast<int>(m_text.Line(line).size())};
    // On the last line the range stops at its last character, so that line is emptied but stays.
    m_text.Select({line, 0}, end);
    m_text.BeginEdit();
    m_text.Replace({line, 0}, end, "");
    m_text.EndEdit();
    m_text.Select({line, 0}, {line, 0});
}

void TEditorCommands::DeleteWord() {
    const TTextPos caret = m_text.Caret();
    const std::string line = m_text.Line(caret.line);
    const auto col = static_cast<std::size_t>(caret.col);
    // At the end of a line this beeps rather than joining the next line.
    if (col >= line.size()) {
        m_view.Beep();
        return;
    }
    const std::string separators = m_text.Separators();
    std::size_t end = col;
    while (end < line.size() && separators.find(line[end]) == std::string::npos) {
        ++end;
    }
    // On a separator end has not moved, so one character is taken anyway. With the blank as a
    // separator, "foo  bar" at column 0 gives end 3 here and 5 after the blanks, leaving "bar".
    end = std::max(end, col + 1);
    while (end < line.size() && line[end] == ' ') {
        ++end;
    }
    m_text.BeginEdit();
    m_text.Replace(caret, {caret.line, static_cast<int>(end)}, "");
    m_text.EndEdit();
    m_text.Select(caret, caret);
}

std::string TEditorCommands::FileNameAtCaret() const {
    const TTextPos caret = m_text.Caret();
    const TTextPos anchor = m_text.Anchor();
    // A selection across lines falls through to the word at the caret.
    if (caret.line == anchor.line && caret.col != anchor.col) {
        const TTextPos start = Earlier(caret, anchor);
        return m_text.Line(caret.line)
            .substr(static_cast<std::size_t>(start.col),
                    static_cast<std::size_t>(std::abs(caret.col - anchor.col)));
    }
    // A path counts as one word: its dots and separators are no word ends here.
    std::string separators = m_text.Separators();
    std::erase_if(separators, [](char c) { return c == '.' || c == '\\' || c == '/'; });
    const std::string line = m_text.Line(caret.line);
    const auto isName = [&](std::size_t at) {
        return separators.find(line[at]) == std::string::npos;
    };
    // Both ends grow from the caret, so a caret just behind a name finds it too. With the blank as
    // a separator, "x dir/a.h y" at column 5 yields columns 2 to 9, "dir/a.h".
    std::size_t start = std::min(static_cast<std::size_t>(std::max(caret.col, 0)), line.size());
    std::size_t end = start;
    while (start > 0 && isName(start - 1)) {
        --start;
    }
    while (end < line.size() && isName(end)) {
        ++end;
    }
    return line.substr(start, end - start);
}

// Ctrl+K and a digit set or clear a bookmark, Ctrl+Q and a digit go to it. The first key only
// stores m_prefix; the second is reported as taken whatever it is.
bool TEditorCommands::BookmarkKey(char c) {
    if (m_prefix == TPrefix::None) {
        if (c == CtrlK || c == CtrlQ) {
            m_prefix = c == CtrlK ? TPrefix::Set : TPrefix::Go;
            return true;
        }
        return false;
    }
    const TPrefix prefix = m_prefix;
    // Cleared before the digit check, so a wrong key cancels the pair.
    m_prefix = TPrefix::None;
    if (c < '0' || c > '9') {
        m_view.Beep();
        return true;
    }
    const auto n = static_cast<std::size_t>(c - '0');
    // A copy: the refusals below return without storing it, which leaves the view's bookmarks as
    // they were.
    TBookmarks marks = m_view.Bookmarks();
    const int caretLine = m_text.Caret().line;
    if (prefix == TPrefix::Go) {
        if (marks[n] < 0) {
            m_view.Beep();
            return true;
        }
        m_text.Select({marks[n], 0}, {marks[n], 0});
        return true;
    }
    // The same number on its own line is cleared. A line bearing another number is refused, so
    // setting never puts two on one line. Otherwise the number moves here from wherever it was.
    if (marks[n] == caretLine) {
        marks[n] = -1;
    } else if (std::find(marks.begin(), marks.end(), caretLine) != marks.end()) {
        m_view.Beep();
        return true;
    } else {
        marks[n] = caretLine;
    }
    m_view.SetBookmarks(marks);
    return true;
}

} // namespace ds
