#pragma once
// Small text services shared across the system: the digit and blank tests, trimming, quoting,
// the backslash escapes of description texts, hexadecimal parsing, a line tokenizer and look-ups
// in name tables. Letter case is folded for ASCII letters only. Character positions that callers
// pass around are 1-based (0 means none).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// "0" to "9", whatever the user's locale.
[[nodiscard]] constexpr bool IsDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}
// A blank that separates words on a line: space or tab.
[[nodiscard]] constexpr bool IsBlank(char c) noexcept {
    return c == ' ' || c == '\t';
}
// The first character of an identifier: an ASCII letter or "_". Other bytes (UTF-8 included)
// never are, whatever the user's locale.
[[nodiscard]] constexpr bool IsIdentifierStart(char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
// A character of an identifier: an ASCII letter, a digit or "_".
[[nodiscard]] constexpr bool IsIdentifierChar(char c) noexcept {
    return IsDigit(c) || IsIdentifierStart(c);
}
// A C identifier: not empty, IsIdentifierStart then IsIdentifierChar only. Blanks around it
// make it none.
[[nodiscard]] constexpr bool IsIdentifier(std::string_view text) noexcept {
    if (text.empty() || !IsIdentifierStart(text.front())) {
        return false;
    }
    for (const char c : text) {
        if (!IsIdentifierChar(c)) {
            return false;
        }
    }
    return true;
}
// Moves pos (0-based) past the blanks that start there; a pos at or past the end stays.
constexpr void SkipBlanks(std::string_view text, std::size_t& pos) noexcept {
    while (pos < text.size() && IsBlank(text[pos])) {
        ++pos;
    }
}

// True, with pos (0-based) moved past it, when the character at pos is c.
[[nodiscard]] constexpr bool SkipChar(std::string_view text, std::size_t& pos, char c) noexcept {
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}
// True when part occurs in text, letter case included (FindText ignores it).
[[nodiscard]] constexpr bool ContainsStr(std::string_view text, std::string_view part) noexcept {
    return text.find(part) != std::string_view::npos;
}
// A text of one or more digits and nothing else.
[[nodiscard]] constexpr bool AllDigits(std::string_view text) noexcept {
    for (const char c : text) {
        if (!IsDigit(c)) {
            return false;
        }
    }
    return !text.empty();
}

// The part of a "name=value" line after its first "="; empty when there is none.
[[nodiscard]] constexpr std::string_view LineValue(std::string_view line) noexcept {
    const std::size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

// Without leading and trailing blanks and control characters (bytes up to 32).
[[nodiscard]] std::string_view TrimText(std::string_view text) noexcept;

// Splits a and b at the delimiter; true as soon as a token of a equals one of b (ignoring ASCII
// case unless caseSensitive). Empty tokens take part.
[[nodiscard]] bool TokenListsIntersect(std::string_view a, std::string_view b, char delimiter,
                                       bool caseSensitive);

// Every occurrence of find, left to right without overlap, case-sensitively; an empty find
// replaces nothing. nothingReplaced tells whether the text came back unchanged.
[[nodiscard]] std::string ReplaceAllText(std::string_view find, std::string_view replace,
                                         std::string_view text, bool& nothingReplaced);
// The same, for callers that do not ask whether anything was replaced.
[[nodiscard]] std::string ReplaceAllText(std::string_view find, std::string_view replace,
                                         std::string_view text);

// Clears lines and adds the tokens of text: delimiter characters separate, every character of
// specials is a token of its own. A token starting with "//" ends the line; a token holding
// "//" further in is dropped.
void TokenizeLine(std::string_view text, std::string_view delimiters, std::string_view specials,
                  std::vector<std::string>& lines);

// "\n" gives CR LF, "\\" gives "\", "\x" gives x, a final "\" is dropped.
[[nodiscard]] std::string UnescapeText(std::string_view text);
// The same escapes, but "\n" ends a line added to lines (not cleared first); the last line is
// added only when not empty.
void UnescapeToLines(std::string_view text, std::vector<std::string>& lines);
// Removes every "\n" pair; one blank takes its place between two characters that are neither
// blank, tab, CR nor LF.
[[nodiscard]] std::string StripNewlineEscapes(std::string_view text);

// 0 to 15 for a hexadecimal digit in either case; -1 for any other character.
[[nodiscard]] int HexDigitValue(char c) noexcept;
// Hexadecimal digits in either case; empty gives 0. Throws "Unknown hex character" for another
// character and "Integer overflow" above 2147483647.
[[nodiscard]] std::int32_t HexToInt(std::string_view text);
// HexToInt cut to its low 16 bits.
[[nodiscard]] std::uint16_t HexToWord(std::string_view text);

[[nodiscard]] std::string ReplaceCharsInSet(std::string_view text, std::string_view charSet,
                                            char newChar);
// Double quotes around the trimmed text.
[[nodiscard]] std::string QuoteText(std::string_view text);
// Double quotes around the text as it is.
[[nodiscard]] inline std::string QuotedText(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}
// How much of a value a message quotes: it names the value, it does not carry megabytes of it.
inline constexpr std::size_t MessageExcerptLength = 200;
// The text when it has at most limit bytes; else its first bytes up to the limit, never half a
// UTF-8 character, followed by "…".
[[nodiscard]] std::string TextExcerpt(std::string_view text,
                                      std::size_t limit = MessageExcerptLength);
// The list holds the text exactly, letter case included.
[[nodiscard]] bool ListHolds(const std::vector<std::string>& list, std::string_view text);
// Appends the text unless the list holds it already (ListHolds).
void AddOnce(std::vector<std::string>& list, std::string_view text);
// QuoteText when the text holds a blank, else the text unchanged.
[[nodiscard]] std::string QuoteIfBlank(std::string_view text);
// First index 0..high whose entry equals text exactly, letter case included; def when none.
[[nodiscard]] int IndexOfStr(std::string_view text, std::span<const std::string_view> table,
                             int high, int def);

// The texts with the separator between each two of them ({"", "a"} gives ",a").
[[nodiscard]] std::string JoinTexts(const std::vector<std::string>& texts,
                                    std::string_view separator);
// First character in upper case (ASCII).
[[nodiscard]] std::string UpCaseFirst(std::string_view text);
// For a text of 3 or more characters starting with an upper-case and a lower-case letter, the
// first letter lowered ("Port" -> "port", "PORT" and "Ab" stay).
[[nodiscard]] std::string LowerCaseFirst(std::string_view text);
[[nodiscard]] constexpr char LowerCaseChar(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
// Item n (from 1) of a ";"-separated text, trimmed when asked; empty when there are fewer.
[[nodiscard]] std::string ExtractSemicolonItem(std::string_view text, int n, bool trim);
// 1-based position of c in text (from start), 0 when absent.
[[nodiscard]] int CharPos(char c, std::string_view text) noexcept;
[[nodiscard]] int CharPosFrom(char c, std::string_view text, int start) noexcept;
// The text after the first ": ", or the whole text.
[[nodiscard]] std::string_view TextAfterColon(std::string_view text) noexcept;
// The text before the first ": ", or empty.
[[nodiscard]] std::string_view TextBeforeColon(std::string_view text) noexcept;
// Removes every "&" that is not the last character ("&&" loses both).
[[nodiscard]] std::string StripAmpersands(std::string_view caption);
// "_" in front of a leading digit; every character but 0-9, A-Z, a-z becomes "_".
[[nodiscard]] std::string MakeIdentifier(std::string_view text);
// Case-sensitive search from line (0-based) and col (1-based) on; later lines from column 1. On
// a hit line and col give its place.
[[nodiscard]] bool FindTextInLines(const std::vector<std::string>& lines, std::string_view text,
                                   int& line, int& col);

} // namespace ds
