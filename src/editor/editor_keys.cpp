/*
 * Serves the editor in two ways: key strokes run editing commands, and the text at the caret is
 * searched for its matching bracket or directive. HandleKeyUp looks a stroke up in the registered
 * table, remembering the stroke before it for two-stroke commands, and calls the entry's handler;
 * for the default keys that is EditorKeyCommand, which completes a word or changes the selected
 * lines. The two caret searches leave the text alone and fill a TMatchState, which
 * MatchedCharsOfLine turns into the character ranges of one line. Buffer columns are 0-based,
 * positions in match marks 1-based.
 */
#include "editor/editor_keys.h"

#include "editor/i_editor_text_buffer.h"
#include "foundation/ascii.h"

#include <algorithm>
#include <array>

namespace ds {

IEditorTextBuffer::~IEditorTextBuffer() = default;

TEditorKeys::TEditorKeys() {
    struct TDefault {
        std::uint16_t key;
        std::uint8_t modifiers;
        int command;
        std::uint8_t prefixModifiers;
        std::uint16_t prefixKey;
    };
    static constexpr std::array<TDefault, 10> Defaults{{
        {'P', KeyAlt, 1, 0, 0},
        {'N', KeyAlt, 2, 0, 0},
        {KeyRight, KeyCtrl | KeyAlt, 7, 0, 0},
        {KeyLeft, KeyCtrl | KeyAlt, 8, 0, 0},
        {KeyRight, KeyAlt, 3, 0, 0},
        {KeyLeft, KeyAlt, 4, 0, 0},
        {'I', KeyCtrl, 3, KeyCtrl, 'K'},
        {'U', KeyCtrl, 4, KeyCtrl, 'K'},
        {'B', KeyCtrl, 5, KeyCtrl, 'K'},
        {'N', KeyCtrl, 6, KeyCtrl, 'K'},
    }};
    for (const TDefault& d : Defaults) {
        Register(d.key, d.modifiers, d.command, d.prefixModifiers, d.prefixKey, EditorKeyCommand);
    }
}

void TEditorKeys::Register(std::uint16_t key, std::uint8_t modifiers, int command,
                           std::uint8_t prefixModifiers, std::uint16_t prefixKey,
                           TEditorKeyHandler handler) {
    m_entries.push_back({modifiers, key, command, std::move(handler), prefixModifiers, prefixKey});
}

// A two-stroke entry whose prefix equals the previous stroke beats a single-stroke one, whichever
// was registered first. Among fitting two-stroke entries the latest registered wins, since the
// loop runs backwards and stops there. Ctrl+N gives command 6 after Ctrl+K and, with the defaults
// alone, nothing otherwise. Entries without a handler are passed over.
const TEditorKeyEntry* TEditorKeys::Match(std::uint16_t key, std::uint8_t modifiers) const {
    const TEditorKeyEntry* taken = nullptr;
    const TEditorKeyEntry* single = nullptr;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->key != key || it->modifiers != modifiers || !it->handler) {
            continue;
        }
        if (it->prefixKey == 0) {
            single = &*it; // the earliest registered wins, as the loop runs backwards
            continue;
        }
        if (it->prefixKey == m_lastKey && it->prefixModifiers == m_lastModifiers) {
            taken = &*it;
            break;
        }
    }
    return taken != nullptr ? taken : single;
}

// Leaves the remembered stroke alone, so asking does not disturb a two-stroke command under way.
bool TEditorKeys::Takes(std::uint16_t key, std::uint8_t modifiers) const {
    return Match(key, modifiers) != nullptr;
}

bool TEditorKeys::HandleKeyUp(std::uint16_t key, std::uint8_t modifiers, IEditorTextBuffer& text) {
    // Has to come before the stroke is remembered, or the key would be compared with itself as its
    // own prefix. A stroke without an entry is remembered too: that is how Ctrl+K returns false
    // and still prepares the next one.
    const TEditorKeyEntry* taken = Match(key, modifiers);
    m_lastKey = key;
    m_lastModifiers = modifiers;
    if (taken == nullptr) {
        return false;
    }
    taken->handler(text, taken->command);
    return true;
}

namespace {

int LineLength(const IEditorTextBuffer& text, int line) {
    return static_cast<int>(text.Line(line).size());
}

// The selection's length as the control counts it: each line break two characters.
int SelectionLength(const IEditorTextBuffer& text, TTextPos a, TTextPos b) {
    if (b.line < a.line || (b.line == a.line && b.col < a.col)) {
        std::swap(a, b);
    }
    if (a.line == b.line) {
        return b.col - a.col;
    }
    // From column 1 of "abc" over "de" to column 2 of "fgh": 3 - 1 + 2 is 4, the middle line adds
    // 2 + 2, and the final 2 columns make 10.
    int length = LineLength(text, a.line) - a.col + 2;
    for (int l = a.line + 1; l < b.line; ++l) {
        length += LineLength(text, l) + 2;
    }
    return length + b.col;
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    return s;
}

// The new text of a line for commands 3 to 8, or nullopt to pass it over.
std::optional<std::string> ChangedLine(const std::string& line, int command) {
    const bool directive = TrimLeft(line).starts_with("%");
    switch (command) {
    case 3:
        return "  " + line;
    // Takes away at most two leading spaces; a tab stops it, and a line without indent comes back
    // unchanged.
    case 4: {
        std::size_t n = 0;
        while (n < 2 && n < line.size() && line[n] == ' ') {
            ++n;
        }
        return line.substr(n);
    }
    // Looks at column 0 without trimming, so an indented "%-" does not count as present for
    // command 5 or 6.
    case 5:
        return line.starts_with("%-") ? std::optional<std::string>() : "%-" + line;
    case 6:
        return line.starts_with("%-") ? std::optional<std::string>(line.substr(2)) : std::nullopt;
    // Commands 7 and 8 are 3 and 4 limited to lines whose first non-blank character is "%".
    case 7:
        return directive ? ChangedLine(line, 3) : std::nullopt;
    case 8:
        return directive ? ChangedLine(line, 4) : std::nullopt;
    default:
        return std::nullopt;
    }
}

void ChangeLines(IEditorTextBuffer& text, int command) {
    const TTextPos caret = text.Caret();
    const TTextPos anchor = text.Anchor();
    const int first = std::min(caret.line, anchor.line);
    // Measured from the first line's start, so a selection that starts inside a line still
    // reaches its last line.
    const bool caretLast =
        caret.line > anchor.line || (caret.line == anchor.line && caret.col > anchor.col);
    // Lines of 5 and 4 characters selected from inside the first to column 2 of the second give 5
    // + 2 + 2 = 9. The loop counts 7, goes on, reaches 13 and stops after both. Ending at column 0
    // of the second gives 7, so the second line stays untouched. Without a selection the caret's
    // line alone is changed.
    const int selLength = SelectionLength(text, {first, 0}, caretLast ? caret : anchor);
    int count = 0;
    int last = first;
    text.BeginEdit();
    for (int l = first; l < text.LineCount(); ++l) {
        const std::string line = text.Line(l);
        if (const auto changed = ChangedLine(line, command); changed && *changed != line) {
            text.Replace({l, 0}, {l, static_cast<int>(line.size())}, *changed);
        }
        // Counts the old length, because selLength was measured before any line changed.
        count += static_cast<int>(line.size()) + 2;
        last = l;
        if (count >= selLength) {
            break;
        }
    }
    // Whole lines are selected afterwards, up to the start of the next line or, at the end of the
    // text, the end of the last one. Repeating the command therefore covers the same lines again.
    // LineLength is asked only now, so it includes the change.
    const TTextPos end = last + 1 < text.LineCount() ? TTextPos{last + 1, 0}
                                                     : TTextPos{last, LineLength(text, last)};
    text.Select(end, {first, 0});
    text.EndEdit();
}

// A half-open range of 0-based columns: end is the first column after the word.
struct TWord {
    int start = 0;
    int end = 0;
};

// The words of a line: runs of characters that are not separators.
std::vector<TWord> WordsOfLine(std::string_view line, std::string_view separators) {
    std::vector<TWord> words;
    int i = 0;
    const int n = static_cast<int>(line.size());
    while (i < n) {
        if (separators.find(line[static_cast<std::size_t>(i)]) != std::string_view::npos) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < n &&
               separators.find(line[static_cast<std::size_t>(i)]) == std::string_view::npos) {
            ++i;
        }
        words.push_back({start, i});
    }
    return words;
}

void CompleteWord(IEditorTextBuffer& text, bool backwards) {
    const TTextPos caret = text.Caret();
    const std::string separators = text.Separators();
    const std::string line = text.Line(caret.line);
    // The caret may stand beyond the end of the line; the fragment then ends with the line.
    int start = std::min(caret.col, static_cast<int>(line.size()));
    const int end = start;
    while (start > 0 &&
           separators.find(line[static_cast<std::size_t>(start - 1)]) == std::string::npos) {
        --start;
    }
    const std::string fragment =
        line.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    if (fragment.empty()) {
        return;
    }
    // A word equal to the fragment completes nothing; the search goes on past it.
    const auto completes = [&](std::string_view word) {
        return word.size() > fragment.size() && word.starts_with(fragment);
    };
    const int step = backwards ? -1 : 1;
    // Runs from the caret's line to the first or last line of the text and does not wrap round.
    for (int l = caret.line; l >= 0 && l < text.LineCount(); l += step) {
        // A copy of the line, so the word viewed inside it stays valid while Replace changes the
        // buffer.
        const std::string current = text.Line(l);
        std::vector<TWord> words = WordsOfLine(current, separators);
        if (backwards) {
            std::reverse(words.begin(), words.end());
        }
        for (const TWord& w : words) {
            // On the caret's own line only words on the searched side count, which also leaves out
            // the fragment itself. In "abc ab" with the caret at column 6 the fragment spans 4 to
            // 6; backwards, the word ending at 6 is skipped and "abc", ending at 3, is taken.
            if (l == caret.line && (backwards ? w.end > start : w.start < end)) {
                continue;
            }
            const std::string_view word = std::string_view(current).substr(
                static_cast<std::size_t>(w.start), static_cast<std::size_t>(w.end - w.start));
            if (completes(word)) {
                text.BeginEdit();
                text.Replace({caret.line, start}, {caret.line, end}, word);
                text.EndEdit();
                return;
            }
        }
    }
}

} // namespace

// Command 1 searches backwards and 2 forwards; numbers outside 1 to 8 do nothing.
void EditorKeyCommand(IEditorTextBuffer& text, int command) {
    if (command == 1 || command == 2) {
        CompleteWord(text, command == 1);
        return;
    }
    if (command >= 3 && command <= 8) {
        ChangeLines(text, command);
    }
}

namespace {

// The three strings run in parallel: the same index gives an opening character, its partner and
// whether the search may cross lines. Quotes, flagged 'n', are matched within their line.
constexpr std::string_view OpeningChars = "([{'\"";
constexpr std::string_view ClosingChars = ")]}'\"";
constexpr std::string_view SpanFlags = "yyynn";

// Comments end the part of a line that counts: after the first character of "%-" and of "//".
std::string CutComments(std::string line) {
    // Both marks are tried in turn, so the earlier one decides in the end: "a // (b" becomes "a
    // /", and its bracket no longer counts.
    for (const std::string_view mark : {"%-", "//"}) {
        const std::size_t pos = line.find(mark);
        if (pos != std::string::npos) {
            line.resize(pos + 1);
        }
    }
    return line;
}

// pos is 1-based; returns the line and 1-based position of the match.
std::optional<TTextPos> FindMatchingBracket(const IEditorTextBuffer& text, char from, char to,
                                            bool overLines, int line, int pos, bool backwards) {
    const int step = backwards ? -1 : 1;
    int depth = 0;
    // With different characters the search starts on the bracket itself, which raises depth to 1.
    // In "(a(b))" from position 1, depth goes 1, 2, 1 and the match is at 6. Equal quotes cannot
    // be told apart as opening and closing, so the start is stepped over and depth set to 1 by
    // hand; the next quote matches.
    if (from == to) {
        depth = 1;
        pos += step;
    }
    std::string current = CutComments(text.Line(line));
    for (;;) {
        while (pos >= 1 && pos <= static_cast<int>(current.size())) {
            const char c = current[static_cast<std::size_t>(pos - 1)];
            if (c == to) {
                if (depth == 1) {
                    return TTextPos{line, pos};
                }
                --depth;
            } else if (c == from) {
                ++depth;
            }
            pos += step;
        }
        line += step;
        if (!overLines || line < 0 || line >= text.LineCount()) {
            return std::nullopt;
        }
        current = CutComments(text.Line(line));
        pos = backwards ? static_cast<int>(current.size()) : 1;
    }
}

// A repaint is also due when a match has just vanished, so that its old marks are cleared.
bool FinishMatch(TMatchState& state, bool wasActive, bool& repaint) {
    repaint = wasActive || state.active;
    return state.active;
}

} // namespace

bool MatchBracketAtCaret(const IEditorTextBuffer& text, TMatchState& state, bool& repaint) {
    const bool wasActive = state.active;
    // Cleared on entry here and in MatchKeywordAtCaret, so of two calls on one state the later
    // decides what is marked.
    state.active = false;
    const TTextPos caret = text.Caret();
    const std::string line = caret.line < text.LineCount() ? text.Line(caret.line) : std::string();
    if (caret.col == 0 || caret.col > static_cast<int>(line.size())) {
        return FinishMatch(state, wasActive, repaint);
    }
    // The character before the caret is examined. Its 0-based index is col - 1, which makes
    // caret.col its 1-based position for the search.
    const char c = line[static_cast<std::size_t>(caret.col - 1)];
    std::optional<TTextPos> found;
    if (const std::size_t i = OpeningChars.find(c); i != std::string_view::npos) {
        const char close = ClosingChars[i];
        const bool span = SpanFlags[i] == 'y';
        found = FindMatchingBracket(text, c, close, span, caret.line, caret.col, false);
        // A quote stands in both strings and is found here as an opening one, so a closing quote
        // is reached by this second search to the left.
        if (!found && close == c) {
            found = FindMatchingBracket(text, close, c, span, caret.line, caret.col, true);
        }
    } else if (const std::size_t j = ClosingChars.find(c); j != std::string_view::npos) {
        found = FindMatchingBracket(text, c, OpeningChars[j], SpanFlags[j] == 'y', caret.line,
                                    caret.col, true);
    }
    if (found) {
        state.first = {std::string(1, c), caret.line, caret.col};
        state.second = {std::string(1, c), found->line, found->col};
        state.middle.clear();
        state.colour = TMatchState::TColour::Parenthesis;
        state.active = true;
    }
    return FinishMatch(state, wasActive, repaint);
}

namespace {

// Lists are separated by semicolons. A word at the caret has to equal an item of atCaret exactly,
// while the tokens met on the way are compared through SameText. The search runs backwards when
// the word equals backwardsWhen.
struct TKeywordFamily {
    std::string_view atCaret, opening, closing, middle, backwardsWhen;
};

constexpr std::array<TKeywordFamily, 3> Families{{
    {"%if;%ifdef;%ifndef;%endif", "%if;%ifdef;%ifndef", "%endif", "%else;%elif", "%endif"},
    {"%for;%endfor", "%for", "%endfor", "", "%endfor"},
    {"%SUBROUTINE;%SUBROUTINE_END", "%SUBROUTINE", "%SUBROUTINE_END", "", "%SUBROUTINE_END"},
}};

// Compares whole items, so "%if" does not match "%ifdef", and an empty list, as some families have
// for middle, matches nothing.
bool InList(std::string_view list, std::string_view word, bool matchCase) {
    while (!list.empty()) {
        const std::size_t semi = list.find(';');
        const std::string_view item = list.substr(0, semi);
        if (matchCase ? item == word : SameText(item, word)) {
            return true;
        }
        if (semi == std::string_view::npos) {
            break;
        }
        list.remove_prefix(semi + 1);
    }
    return false;
}

std::string FirstToken(const std::string& line) {
    // A commented line such as "%- %if" shrinks to "%", which is in no list, so disabled
    // directives do not count.
    const std::string cut = CutComments(std::string(TrimLeft(line)));
    const std::size_t end = cut.find_first_of(" \t");
    std::string token = cut.substr(0, end);
    // Drops control characters left at the end, such as a carriage return.
    while (!token.empty() && static_cast<unsigned char>(token.back()) <= ' ') {
        token.pop_back();
    }
    return token;
}

int FirstPosition(const std::string& line, std::string_view word) {
    const std::size_t pos = line.find(word);
    // Falls back to 1 when the word is not in the line as spelled, which can happen when the
    // caller put the "%" in front itself.
    return pos == std::string::npos ? 1 : static_cast<int>(pos) + 1;
}

std::optional<TMatchMark> FindMatchingKeyword(const IEditorTextBuffer& text,
                                              const TKeywordFamily& family, int line,
                                              bool backwards, std::vector<TMatchMark>& middle) {
    const int step = backwards ? -1 : 1;
    // Openings add one and closings take one in both directions. Forwards the starting line makes
    // depth 1 and the closing that finds it at 1 is the match; backwards it makes -1 and the
    // opening that finds it at -1 is. Forwards through %if, %if, %endif, %endif the depth goes 1,
    // 2, 1, and the last one matches.
    int depth = 0;
    for (int l = line; l >= 0 && l < text.LineCount(); l += step) {
        const std::string current = text.Line(l);
        const std::string token = FirstToken(current);
        if (token.empty()) {
            continue;
        }
        if (InList(family.opening, token, false)) {
            if (depth++ == -1) {
                return TMatchMark{token, l, FirstPosition(current, token)};
            }
        } else if (InList(family.closing, token, false)) {
            if (depth-- == 1) {
                return TMatchMark{token, l, FirstPosition(current, token)};
            }
        } else if (InList(family.middle, token, false) && depth == step) {
            // Depth equals step only at the starting keyword's own level, so an %else of a nested
            // %if is left out.
            middle.push_back({token, l, FirstPosition(current, token)});
        }
    }
    return std::nullopt;
}

} // namespace

bool MatchKeywordAtCaret(const IEditorTextBuffer& text, TMatchState& state, bool& repaint) {
    const bool wasActive = state.active;
    state.active = false;
    // Emptied before the early return, so marks of an earlier match do not linger.
    state.middle.clear();
    const TTextPos caret = text.Caret();
    const std::string line = caret.line < text.LineCount() ? text.Line(caret.line) : std::string();
    if (caret.col == 0 || caret.col > static_cast<int>(line.size()) ||
        !TrimLeft(line).starts_with("%")) {
        return FinishMatch(state, wasActive, repaint);
    }
    const std::string separators = text.Separators();
    const auto isWordChar = [&](char c) { return separators.find(c) == std::string::npos; };
    int start = caret.col;
    int end = caret.col;
    while (start > 0 && isWordChar(line[static_cast<std::size_t>(start - 1)])) {
        --start;
    }
    while (end < static_cast<int>(line.size()) && isWordChar(line[static_cast<std::size_t>(end)])) {
        ++end;
    }
    std::string word =
        line.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    // Where "%" is no word delimiter, the control's word holds it already.
    if (!word.starts_with("%")) {
        word.insert(0, "%");
    }
    for (const TKeywordFamily& family : Families) {
        if (!InList(family.atCaret, word, true)) {
            continue;
        }
        const bool backwards = word == family.backwardsWhen;
        // Gathered apart and moved into the state only on success; a search that runs off the text
        // leaves no stray middle marks.
        std::vector<TMatchMark> middle;
        const auto found = FindMatchingKeyword(text, family, caret.line, backwards, middle);
        if (found) {
            state.first = {word, caret.line, FirstPosition(line, word)};
            state.second = *found;
            state.middle = std::move(middle);
            state.colour = TMatchState::TColour::Keywords;
            state.active = true;
        }
        // The first family that knows the word settles the matter, found or not.
        break;
    }
    return FinishMatch(state, wasActive, repaint);
}

std::vector<TCharRange> MatchedCharsOfLine(const TMatchState& state, int line) {
    std::vector<TCharRange> ranges;
    if (!state.active) {
        return ranges;
    }
    const auto add = [&](const TMatchMark& mark) {
        if (mark.line == line) {
            // Turns the 1-based position into a 0-based start with a length: "%if" at position 3
            // gives 2 and 3.
            ranges.push_back({mark.pos - 1, static_cast<int>(mark.word.size())});
        }
    };
    add(state.first);
    add(state.second);
    for (const TMatchMark& mark : state.middle) {
        add(mark);
    }
    return ranges;
}

} // namespace ds
