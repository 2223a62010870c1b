/*
 * Matches a whole line against a pattern by recursion: Match handles the front of the pattern and
 * calls itself on the rest, going through Capture where a mark stands for text. Each step uses up
 * at least one pattern character, so the pattern's length bounds the depth.
 */
#include "codegen/template/line_pattern.h"

#include "foundation/ascii.h"

namespace ds {

namespace {

constexpr std::string_view AnyText = "#S#";
constexpr std::string_view Word = "#D#";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '\\' || c == '/' || c == '.' || c == ':';
}

class TMatcher {
public:
    TMatcher(bool caseSensitive, std::vector<std::string>* captured)
        : m_case(caseSensitive), m_captured(captured) {}

    // Depth-first with backtracking; captures are pushed on the way and popped on failure.
    bool Match(std::string_view s, std::string_view p) {
        // Text left over when the pattern ends is a mismatch, trailing blanks included, unless the
        // pattern itself ends with a blank.
        if (p.empty()) {
            return s.empty();
        }
        if (p.substr(0, AnyText.size()) == AnyText) {
            const std::string_view rest = p.substr(AnyText.size());
            // Tries the shortest text first, beginning with none. With "#S#.h" on "a.h.h", taking
            // "a" leaves ".h" over, so the search goes on until "a.h" is captured.
            for (std::size_t n = 0; n <= s.size(); ++n) {
                if (Capture(s.substr(0, n), s.substr(n), rest)) {
                    return true;
                }
            }
            return false;
        }
        if (p.substr(0, Word.size()) == Word) {
            const std::string_view rest = p.substr(Word.size());
            std::size_t n = 0;
            while (n < s.size() && IsWordChar(s[n])) {
                ++n;
            }
            // Tries the longest word first, then gives characters back, down to one. With "#D#.h"
            // on "io.h" the run covers all four characters; only after two are given back does
            // ".h" match, and "io" is captured.
            for (; n > 0; --n) {
                if (Capture(s.substr(0, n), s.substr(n), rest)) {
                    return true;
                }
            }
            return false;
        }
        if (p.front() == ' ') {
            std::size_t n = 0;
            while (n < s.size() && IsBlank(s[n])) {
                ++n;
            }
            // Blanks are taken greedily: the next pattern character is never a blank to match.
            return Match(s.substr(n), p.substr(1));
        }
        if (s.empty() || !Same(s.front(), p.front())) {
            return false;
        }
        return Match(s.substr(1), p.substr(1));
    }

private:
    bool Same(char a, char b) const { return m_case ? a == b : AsciiUpper(a) == AsciiUpper(b); }

    // The text is stored before the rest is tried, which keeps captures in pattern order; a failed
    // match leaves the list empty.
    bool Capture(std::string_view text, std::string_view s, std::string_view rest) {
        if (m_captured != nullptr) {
            m_captured->emplace_back(text);
        }
        if (Match(s, rest)) {
            return true;
        }
        if (m_captured != nullptr) {
            m_captured->pop_back();
        }
        return false;
    }

    bool m_case;
    std::vector<std::string>* m_captured;
};

} // namespace

bool MatchLinePattern(std::string_view line, std::string_view pattern, bool caseSensitive,
                      std::vector<std::string>* captured) {
    while (!line.empty() && IsBlank(line.front())) {
        line.remove_prefix(1);
    }
    while (!pattern.empty() && pattern.front() == ' ') {
        pattern.remove_prefix(1);
    }
    if (captured != nullptr) {
        captured->clear();
    }
    TMatcher matcher(caseSensitive, captured);
    return matcher.Match(line, pattern);
}

} // namespace ds
