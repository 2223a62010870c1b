#pragma once
// The tokens of a watch expression or of a new value typed for a variable: numbers,
// identifiers, strings and character constants with C escapes, the operators of member access,
// indexing and dereferencing, and the memory access "@" with its size letter. Malformed text
// gives the bad kinds and raises nothing; only numbers that do not fit raise.

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

enum class TTokenKind : std::uint8_t {
    tokEnd,
    tokNumber,
    tokIdent,
    tokLParen,
    tokRParen,
    tokPlus,
    tokMinus,
    tokStar,
    tokDot,
    tokGreater,
    tokLess,
    tokOther,
    tokRBracket,
    tokLBracket,
    tokArrow,
    tokString,
    tokOpenString,
    tokChar,
    tokBadEscape,
    tokBadChar,
    tokBadHex,
    tokMemory,
    tokBackslash,
};

struct TFAttr {
    // The reading position after the token's first character (blanks skipped) and after the
    // token, both 1-based.
    int Start = 0;
    int End = 0;
    TTokenKind Kind = TTokenKind::tokEnd;
    // An identifier or a string's contents.
    std::string Text;
    // A number's value; a character constant's character and the memory access's size letter
    // in the low byte.
    std::int32_t Value = 0;
};

class TLex final {
public:
    void SetText(std::string_view text);
    // Reads the next token into Token(). Throws when a number does not fit.
    void NextToken();
    [[nodiscard]] const TFAttr& Token() const noexcept { return m_token; }
    [[nodiscard]] int Position() const noexcept { return m_pos; }

private:
    // The character at the position, a zero character past the end; advances either way.
    char Read() noexcept;
    void Back() noexcept;
    // The hexadecimal digits from the position, left after the last one.
    std::string ReadHexDigits();
    void ReadNumber(char first);
    void ReadString();
    void ReadCharConstant();

    std::string m_text;
    int m_pos = 1;
    TFAttr m_token;
};

} // namespace ds
