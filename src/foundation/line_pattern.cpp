/*
 * Compares one line of text with a pattern of literals and "#x#" tokens, and prepares the
 * templates and texts used for that. MatchLinePattern builds a TLineMatcher, whose Run walks one
 * cursor through the text and one through the pattern and hands each pattern element to Token or
 * Literal. Neither cursor moves back, so a choice made early, such as where a skip ends, is final.
 * A skip token only sets a flag; the element after it decides how much text is taken. The template
 * functions work on plain strings and share no state with the matcher.
 */
#include "foundation/line_pattern.h"

#include "foundation/ascii.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"

#include <cstddef>

namespace ds {

namespace {

// Everything but the characters that end a file or path name (blanks and commas included).
bool IsNameChar(char c) {
    // The dot counts as an end so that Path can split off an extension, and the colon so that it
    // can spot a drive. Underscores pass, which is why CutBeforeUnderscore exists.
    switch (c) {
    case '"':
    case '\'':
    case '.':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
        return false;
    default:
        return true;
    }
}

// Capital letters fail here even when the match ignores case.
bool IsLowerOrUnderscore(char c) {
    return (c >= 'a' && c <= 'z') || c == '_';
}

bool IsPlaceholderAt(std::string_view text, std::size_t i) {
    return i + 3 <= text.size() && text[i] == '#' && text[i + 2] == '#' &&
           (text[i + 1] == 'C' || text[i + 1] == 'D' || text[i + 1] == 'M');
}

// Position after the parenthesised group that opens at i (the end when it never closes).
std::size_t GroupEnd(std::string_view s, std::size_t i) {
    // Expects s[i] to be "(". For "(a(b)c)d" and i = 0 the depth returns to 0 at index 6, so the
    // result is 7.
    int depth = 0;
    for (std::size_t j = i; j < s.size(); ++j) {
        if (s[j] == '(') {
            ++depth;
        } else if (s[j] == ')' && --depth == 0) {
            return j + 1;
        }
    }
    return s.size();
}

// Serves a single Run, because the cursors are not reset. It holds views and a reference, so the
// text, the pattern and the captures must outlive it.
class TLineMatcher {
public:
    TLineMatcher(std::string_view text, std::string_view pattern, TLineCaptures& captures,
                 bool caseSensitive, bool parentheses)
        : m_text(text), m_pattern(pattern), m_cap(captures), m_caseSensitive(caseSensitive),
          m_parentheses(parentheses) {}

    bool Run();

private:
    using TCharTest = bool (*)(char);

    [[nodiscard]] bool TextEnded() const { return m_t >= m_text.size(); }
    [[nodiscard]] bool Same(char a, char b) const {
        return m_caseSensitive ? a == b : AsciiUpper(a) == AsciiUpper(b);
    }
    [[nodiscard]] bool IsTokenAt(std::size_t p) const {
        if (p + 3 > m_pattern.size() || m_pattern[p] != '#' || m_pattern[p + 2] != '#') {
            return false;
        }
        // A letter added here without its own case in Token falls to the default there and is
        // captured like "#e#".
        const std::string_view kinds = "MCEeDPSnl #";
        return kinds.find(m_pattern[p + 1]) != std::string_view::npos;
    }
    std::size_t RunEnd(std::size_t from, TCharTest test) const {
        while (from < m_text.size() && test(m_text[from])) {
            ++from;
        }
        return from;
    }
    // In skip mode, the skip takes text up to the first character that passes the test.
    void EndSkipAt(TCharTest test) {
        if (!m_skipMode) {
            return;
        }
        // When no character passes the test, the rest of the text goes into the skip. A token that
        // needs a character then fails, but a blank in the pattern still succeeds.
        while (!TextEnded() && !test(m_text[m_t])) {
            m_cap.skip += m_text[m_t++];
        }
        m_skipMode = false;
    }
    std::size_t CutBeforeUnderscore(std::string_view name, bool useKnown) const;
    bool Token(char kind);
    bool Name(char kind);
    bool Path(char kind);
    bool Literal(char pc);

    std::string_view m_text;
    std::string_view m_pattern;
    TLineCaptures& m_cap;
    bool m_caseSensitive;
    bool m_parentheses;
    std::string m_known;
    std::size_t m_t = 0;
    std::size_t m_p = 0;
    bool m_skipMode = false;
};

bool TLineMatcher::Run() {
    // The known name must be saved before first is cleared for the result. The other two captures
    // keep the caller's contents until a token writes them.
    m_known = std::move(m_cap.first);
    m_cap.first.clear();
    // Leading blanks of the text pass whatever the pattern says; trailing ones need a blank or a
    // skip at the end of the pattern.
    m_t = RunEnd(0, IsBlank);
    for (;;) {
        const bool patternEnded = m_p >= m_pattern.size();
        // Without a pending skip the loop goes on after the text has ended, so that trailing
        // blanks or a final "#S#" in the pattern can still match nothing.
        if (TextEnded() && (patternEnded || m_skipMode)) {
            return patternEnded;
        }
        if (patternEnded) {
            // Only a final skip takes the rest of the line.
            if (!m_skipMode) {
                return false;
            }
            m_cap.skip.append(m_text.substr(m_t));
            return true;
        }
        const char pc = m_pattern[m_p];
        if (IsBlank(pc)) {
            EndSkipAt(IsBlank);
            m_t = RunEnd(m_t, IsBlank);
            ++m_p;
            continue;
        }
        if (IsTokenAt(m_p)) {
            if (!Token(m_pattern[m_p + 1])) {
                return false;
            }
            m_p += 3;
            continue;
        }
        if (!Literal(pc)) {
            return false;
        }
    }
}

bool TLineMatcher::Token(char kind) {
    switch (kind) {
    case 'S':
        // Each "#S#" starts afresh, so the text of an earlier one is lost.
        m_cap.skip.clear();
        m_skipMode = true;
        return true;
    case ' ':
        EndSkipAt([](char c) { return c == ' '; });
        // The cursor moves even on a mismatch, which does no harm since Run then fails at once.
        return !TextEnded() && m_text[m_t++] == ' ';
    case '#':
        EndSkipAt([](char c) { return c == '#'; });
        return !TextEnded() && m_text[m_t++] == '#';
    case 'n': {
        EndSkipAt(IsDigit);
        const std::size_t end = RunEnd(m_t, IsDigit);
        const bool any = end > m_t;
        m_t = end;
        return any;
    }
    case 'l':
        EndSkipAt(IsLowerOrUnderscore);
        return !TextEnded() && IsLowerOrUnderscore(m_text[m_t++]);
    case 'D':
    case 'P':
        EndSkipAt(IsNameChar);
        return Path(kind);
    default:
        EndSkipAt(kind == 'M' || kind == 'C' ? IsIdentifierChar : IsNameChar);
        return Name(kind);
    }
}

// How much of a name a token keeps when the pattern goes on with "_", so that the "_" stays
// for the pattern: right after the known module name, else before the last "_".
std::size_t TLineMatcher::CutBeforeUnderscore(std::string_view name, bool useKnown) const {
    // Run advances m_p only after Token returns, so m_p + 3 is the pattern character right behind
    // the token.
    if (m_p + 3 >= m_pattern.size() || m_pattern[m_p + 3] != '_') {
        return name.size();
    }
    // With "my_mod" known, "#M#_#C#" splits "my_mod_do_it" into "my_mod" and "do_it"; without it
    // the last "_" decides, giving "my_mod_do" and "it".
    if (useKnown && !m_known.empty() && name.size() > m_known.size() && StartsText(m_known, name) &&
        name[m_known.size()] == '_') {
        return m_known.size();
    }
    // A name whose only "_" comes first is kept whole, as a cut there would capture an empty name.
    const std::size_t last = name.rfind('_');
    return (last == std::string_view::npos || last == 0) ? name.size() : last;
}

bool TLineMatcher::Name(char kind) {
    const bool identifier = kind == 'M' || kind == 'C';
    const std::size_t end = RunEnd(m_t, identifier ? IsIdentifierChar : IsNameChar);
    if (end == m_t) {
        return false;
    }
    const std::string_view name = m_text.substr(m_t, end - m_t);
    const std::size_t keep = CutBeforeUnderscore(name, kind == 'M');
    const bool toFirst = kind == 'M' || kind == 'E';
    (toFirst ? m_cap.first : m_cap.second) = std::string(name.substr(0, keep));
    m_t += keep;
    return true;
}

// For "c:/src/main.c" the skip capture gets "c:/src/" and first gets "main.c" with "#P#". With
// "#D#" first gets "main", and ".c" is left for the pattern.
bool TLineMatcher::Path(char kind) {
    const std::size_t start = m_t;
    std::string directory;
    const std::size_t driveEnd = RunEnd(m_t, IsNameChar);
    if (driveEnd + 1 < m_text.size() && m_text[driveEnd] == ':') {
        directory.append(m_text.substr(m_t, driveEnd + 1 - m_t));
        m_t = driveEnd + 1;
    }
    // Blanks and dots before a separator belong to the directory name.
    for (;;) {
        const std::size_t end = RunEnd(m_t, [](char c) { return IsNameChar(c) || c == '.'; });
        if (end >= m_text.size() || !IsPathSeparator(m_text[end])) {
            break;
        }
        directory.append(m_text.substr(m_t, end + 1 - m_t));
        m_t = end + 1;
    }
    const std::size_t nameEnd = RunEnd(m_t, IsNameChar);
    const std::string_view name = m_text.substr(m_t, nameEnd - m_t);
    const std::size_t keep = CutBeforeUnderscore(name, false);
    std::string last(name.substr(0, keep));
    m_t += keep;
    if (kind == 'P' && keep == name.size() && !TextEnded() && m_text[m_t] == '.') {
        const std::size_t extEnd = RunEnd(m_t + 1, IsNameChar);
        if (extEnd > m_t + 1) {
            last.append(m_text.substr(m_t, extEnd - m_t));
            m_t = extEnd;
        }
    }
    // This replaces any text an earlier "#S#" collected, since both use the same capture.
    m_cap.skip = std::move(directory);
    m_cap.first = std::move(last);
    // A directory without a last name, such as "src/", is enough to match and leaves first empty.
    return m_t > start;
}

bool TLineMatcher::Literal(char pc) {
    const bool equal = !TextEnded() && Same(pc, m_text[m_t]);
    if (equal && m_skipMode) {
        // The skip ends only where the whole literal word of the pattern follows.
        std::size_t q = m_p + 1;
        // For "#S#end" and the text "a en end", the "e" of "en" is refused because "d" meets a
        // blank, so the skip becomes "a en ".
        while (q < m_pattern.size() && m_pattern[q] != ' ' && m_pattern[q] != '#' &&
               m_pattern[q] != '(') {
            ++q;
        }
        bool agree = true;
        for (std::size_t k = 1; agree && m_p + k < q; ++k) {
            agree = m_t + k < m_text.size() && Same(m_pattern[m_p + k], m_text[m_t + k]);
        }
        if (!agree) {
            // m_p stays put, so Run tries the same literal again at the next text character.
            m_cap.skip += m_text[m_t++];
            return true;
        }
        m_skipMode = false;
    }
    if (equal) {
        // Both cursors stand on "(", and each group is passed on its own side, so the pattern
        // "f()" accepts "f(int a)".
        if (pc == '(' && m_parentheses) {
            m_p = GroupEnd(m_pattern, m_p);
            m_t = GroupEnd(m_text, m_t);
            return true;
        }
        ++m_p;
        ++m_t;
        return true;
    }
    if (m_skipMode) {
        m_cap.skip += m_text[m_t++];
        return true;
    }
    return false;
}

} // namespace

void ExpandNameTemplate(std::string& nameTemplate, std::string_view prefix,
                        std::string_view moduleName, std::string_view secondName) {
    nameTemplate = ReplaceAllText("#M#", moduleName, nameTemplate);
    nameTemplate = ReplaceAllText("#C#", secondName, nameTemplate);
    // This pass comes last, so a "#M#" or "#C#" inside the prefix stays as it is.
    nameTemplate =
        ReplaceAllText("#D#", std::string(prefix) + std::string(moduleName), nameTemplate);
}

std::string FirstIdentifier(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Without this test "#M#_x" would yield "M" instead of "_x".
        if (IsPlaceholderAt(text, i)) {
            i += 3;
            continue;
        }
        if (!IsIdentifierChar(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && IsIdentifierChar(text[end])) {
            ++end;
        }
        return std::string(text.substr(i, end - i));
    }
    return {};
}

void NormalizeLinePattern(std::string& text) {
    static constexpr std::string_view Spaced = "#()*,;^{}";
    // The starting blank also keeps out.back() valid throughout. "f(a)" becomes " f ( a ) ", and
    // an empty text becomes a single blank.
    std::string out = " ";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsPlaceholderAt(text, i)) {
            out.append(text, i, 3);
            i += 2;
            continue;
        }
        const char c = text[i] == '\t' ? ' ' : text[i];
        // Drops only a blank at the very start, which out already has; runs of blanks further in
        // are kept.
        if (c == ' ' && out.back() == ' ' && i == 0) {
            continue;
        }
        if (Spaced.find(c) == std::string_view::npos) {
            out += c;
            continue;
        }
        if (out.back() != ' ') {
            out += ' ';
        }
        out += c;
        const bool blankFollows = i + 1 < text.size() && IsBlank(text[i + 1]);
        if (!blankFollows) {
            out += ' ';
        }
    }
    if (out.back() != ' ') {
        out += ' ';
    }
    text = std::move(out);
}

// Neither view may point into captures, because Run moves and clears first before it reads the
// text.
bool MatchLinePattern(std::string_view text, std::string_view pattern, TLineCaptures& captures,
                      bool caseSensitive, bool parentheses) {
    TLineMatcher matcher(text, pattern, captures, caseSensitive, parentheses);
    return matcher.Run();
}

} // namespace ds
