/*
 * Splits an expression into tokens, one for each NextToken call, working on its own copy of the
 * text. NextToken skips blanks, chooses by the first character and hands numbers, strings and
 * character constants to readers that fill the same m_token. They move through the text with Read
 * and Back, looking one character ahead and stepping back when it belongs to the next token.
 * SetText must come before the tokens of a new text are read, since it also resets the position.
 */
#include "debugger/expression_lexer.h"

#include "foundation/text_utils.h"

#include <limits>
#include <stdexcept>

namespace ds {
namespace {

// The value of hexadecimal digits that must fit in bits; more raises the overflow error.
std::uint64_t HexValue(std::string_view digits, int bits) {
    std::uint64_t value = 0;
    // Shifting a 64-bit value by 64 is undefined, so the full width takes the type's maximum
    // instead.
    const std::uint64_t limit =
        bits >= 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1;
    for (const char c : digits) {
        // Tested before the shift, while no bit is lost yet. With 32 bits the bound is 0x0FFFFFFF,
        // so 100000000 throws at its ninth digit, while leading zeros do no harm.
        if (value > (limit >> 4)) {
            throw std::runtime_error("Integer overflow");
        }
        value = (value << 4) | static_cast<std::uint64_t>(HexDigitValue(c));
    }
    return value;
}

// A character without a control meaning stands for itself, which is how an escaped quote or
// backslash gets into a string.
char EscapedControl(char c) noexcept {
    switch (c) {
    case 'a':
        return 7;
    case 'b':
        return 8;
    case 'f':
        return 12;
    case 'n':
        return 10;
    case 'r':
        return 13;
    case 't':
        return 9;
    case 'v':
        return 11;
    default:
        return c;
    }
}

TTokenKind SingleCharKind(char c) noexcept {
    switch (c) {
    case '\0':
        return TTokenKind::tokEnd;
    case '(':
        return TTokenKind::tokLParen;
    case ')':
        return TTokenKind::tokRParen;
    case '+':
        return TTokenKind::tokPlus;
    case '*':
        return TTokenKind::tokStar;
    case '.':
        return TTokenKind::tokDot;
    case '>':
        return TTokenKind::tokGreater;
    case '<':
        return TTokenKind::tokLess;
    case ']':
        return TTokenKind::tokRBracket;
    case '[':
        return TTokenKind::tokLBracket;
    case '\\':
        return TTokenKind::tokBackslash;
    default:
        return TTokenKind::tokOther;
    }
}

} // namespace

void TLex::SetText(std::string_view text) {
    m_text = text;
    m_pos = 1;
    m_token = {};
}

// The position moves past the end too, so one Back undoes exactly one Read there as well.
char TLex::Read() noexcept {
    const auto index = static_cast<std::size_t>(m_pos - 1);
    ++m_pos;
    return index < m_text.size() ? m_text[index] : '\0';
}

void TLex::Back() noexcept {
    if (m_pos > 1) {
        --m_pos;
    }
}

std::string TLex::ReadHexDigits() {
    std::string digits;
    for (char c = Read(); HexDigitValue(c) >= 0; c = Read()) {
        digits += c;
    }
    Back();
    return digits;
}

void TLex::NextToken() {
    m_token.Text.clear();
    m_token.Value = 0;
    char c = Read();
    while (c == ' ' || c == '\t') {
        c = Read();
    }
    // The first character is already read here. For "ab" after two blanks Start is 4 and End is 5,
    // so the token begins at Start - 1 and stops before End.
    m_token.Start = m_pos;
    if (IsDigit(c)) {
        ReadNumber(c);
    } else if (IsIdentifierStart(c)) {
        std::string name(1, c);
        for (c = Read(); IsIdentifierChar(c); c = Read()) {
            name += c;
        }
        Back();
        m_token.Kind = TTokenKind::tokIdent;
        m_token.Text = std::move(name);
    } else if (c == '-') {
        if (Read() == '>') {
            m_token.Kind = TTokenKind::tokArrow;
        } else {
            Back();
            m_token.Kind = TTokenKind::tokMinus;
        }
    } else if (c == '"') {
        ReadString();
    } else if (c == '\'') {
        ReadCharConstant();
    } else if (c == '@') {
        m_token.Kind = TTokenKind::tokMemory;
        const char size = Read();
        if (size == 'B' || size == 'C' || size == 'L' || size == 'W') {
            m_token.Value = size;
        } else {
            // The character is no size letter, so it stays for the next token and the size falls
            // back to B.
            Back();
            m_token.Value = 'B';
        }
    } else {
        m_token.Kind = SingleCharKind(c);
    }
    m_token.End = m_pos;
}

void TLex::ReadNumber(char first) {
    if (first == '0') {
        if (Read() == 'x') {
            const std::string digits = ReadHexDigits();
            if (digits.empty()) {
                m_token.Kind = TTokenKind::tokBadHex;
                return;
            }
            m_token.Kind = TTokenKind::tokNumber;
            // The 32 bits are kept as they are, so 0xFFFFFFFF becomes -1.
            m_token.Value =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(HexValue(digits, 32)));
            return;
        }
        // No x followed, so the character goes back to the decimal loop: 010 reads as 10.
        Back();
    }
    std::int64_t value = first - '0';
    std::string digits(1, first);
    for (char c = Read(); IsDigit(c); c = Read()) {
        digits += c;
        value = value * 10 + (c - '0');
        // Tested after each digit, while the 64-bit sum still has room: 2147483647 passes and
        // 2147483648 throws. A minus sign is a token of its own, so the value is not negative
        // here.
        if (value > std::numeric_limits<std::int32_t>::max()) {
            throw std::runtime_error("'" + digits + "' is not a valid integer value");
        }
    }
    Back();
    m_token.Kind = TTokenKind::tokNumber;
    m_token.Value = static_cast<std::int32_t>(value);
}

void TLex::ReadString() {
    std::string text;
    for (char c = Read();; c = Read()) {
        if (c == '\0') {
            m_token.Kind = TTokenKind::tokOpenString;
            break;
        }
        if (c == '"') {
            m_token.Kind = TTokenKind::tokString;
            break;
        }
        if (c == '\\') {
            c = Read();
            if (c == '\0') {
                // Returning here skips the store at the end, so a bad escape leaves Text empty,
                // while an unclosed string keeps what was read.
                m_token.Kind = TTokenKind::tokBadEscape;
                return;
            }
            if (c == 'x') {
                const std::string digits = ReadHexDigits();
                if (digits.empty()) {
                    m_token.Kind = TTokenKind::tokBadEscape;
                    return;
                }
                // The escape takes all the hexadecimal digits that follow and keeps the low byte:
                // \x141 gives 0x41, the letter A.
                c = static_cast<char>(HexValue(digits, 64) & 0xFF);
            } else {
                c = EscapedControl(c);
            }
        }
        text += c;
    }
    m_token.Text = std::move(text);
}

void TLex::ReadCharConstant() {
    // Set when the character that made the constant bad already ends it (a quote or the end).
    bool ended = false;
    TTokenKind kind = TTokenKind::tokChar;
    char c = Read();
    if (c == '\0') {
        kind = TTokenKind::tokBadChar;
        ended = true;
    } else if (c == '\\') {
        c = Read();
        if (c == '\'' || c == '\0') {
            // An escaped quote makes the constant bad without closing it, so the loop at the end
            // reads on to the next quote.
            kind = TTokenKind::tokBadChar;
            ended = c == '\0';
        } else if (c == 'x') {
            const std::string digits = ReadHexDigits();
            if (digits.empty()) {
                kind = TTokenKind::tokBadChar;
            } else {
                m_token.Value = static_cast<std::int32_t>(HexValue(digits, 32) & 0xFF);
            }
        } else {
            m_token.Value = static_cast<unsigned char>(c);
        }
    } else {
        m_token.Value = static_cast<unsigned char>(c);
    }
    if (kind == TTokenKind::tokChar) {
        c = Read();
        if (c == '\'') {
            m_token.Kind = kind;
            return;
        }
        kind = TTokenKind::tokBadEscape;
        ended = c == '\0';
    }
    m_token.Kind = kind;
    // The value may have been stored before the constant proved too long.
    m_token.Value = 0;
    // Skips the rest of a bad constant, so 'ab' is one bad token and reading resumes after its
    // closing quote. Starting from a quote when the text has ended keeps the loop from reading
    // further.
    for (c = ended ? '\'' : Read(); c != '\'' && c != '\0'; c = Read()) {
    }
}

} // namespace ds
