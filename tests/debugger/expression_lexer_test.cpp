/*
 * Checks how the lexer behind watch expressions splits a text into tokens, and that its idea of an
 * identifier agrees with the other readers. Tokens runs a TLex through a whole text and turns each
 * token into a short string; Kind builds expected strings in the same form, so a table row
 * compares as one vector. Other tests call SetText and then NextToken themselves to check
 * positions and numeric limits. The last test puts the same texts through the lexer, IsIdentifier,
 * FirstIdentifier and ReadBlockDiagram.
 */
#include "debugger/expression_lexer.h"

#include "cpuviews/block_diagram.h"
#include "foundation/line_pattern.h"
#include "foundation/text_utils.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

using K = TTokenKind;

// The tokens of a text up to and with its end, each as kind and, where it has one, its value
// or text.
std::vector<std::string> Tokens(const std::string& text) {
    TLex lex;
    lex.SetText(text);
    std::vector<std::string> tokens;
    // The bound ends the loop even if tokEnd never comes, so a lexer that stops advancing gives a
    // failed comparison instead of an endless test.
    for (int guard = 0; guard < 100; ++guard) {
        lex.NextToken();
        const TFAttr& t = lex.Token();
        std::string token = std::to_string(static_cast<int>(t.Kind));
        // Value is shown for these three kinds alone, so that a row for another kind need not say
        // what Value holds.
        if (t.Kind == K::tokNumber || t.Kind == K::tokChar || t.Kind == K::tokMemory) {
            token += "=" + std::to_string(t.Value);
        }
        if (!t.Text.empty()) {
            token += ":" + t.Text;
        }
        tokens.push_back(token);
        if (t.Kind == K::tokEnd) {
            break;
        }
    }
    return tokens;
}

// Must build the same form as Tokens: Kind(K::tokNumber, "=31") equals the string Tokens makes for
// 0x1F.
std::string Kind(K kind, const std::string& suffix = {}) {
    return std::to_string(static_cast<int>(kind)) + suffix;
}

TEST(ExpressionLexer, SplitsTextsAsCDoes) {
    const std::string end = Kind(K::tokEnd);
    // The rows pin where the lexer differs from C: 017 is decimal 17, and 0X1F is the number 0
    // followed by a name. 0xFFFFFFFF fills all 32 bits and reads as -1. In a string, \x takes all
    // hex digits and keeps the low byte, so \x141 gives 0x41, "A". In a character constant '\n' is
    // the letter n, 110, while in a string it is a line feed. A memory token's value is its
    // letter's code: 87 for W, and 66, the letter B, when no letter is given.
    const struct {
        std::string text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"", {end}},
        {"0x1F", {Kind(K::tokNumber, "=31"), end}},
        {"0X1F", {Kind(K::tokNumber, "=0"), Kind(K::tokIdent, ":X1F"), end}},
        {"017", {Kind(K::tokNumber, "=17"), end}},
        {"0xFFFFFFFF", {Kind(K::tokNumber, "=-1"), end}},
        {"0xg", {Kind(K::tokBadHex), Kind(K::tokIdent, ":g"), end}},
        {"a->b", {Kind(K::tokIdent, ":a"), Kind(K::tokArrow), Kind(K::tokIdent, ":b"), end}},
        {"a - >b",
         {Kind(K::tokIdent, ":a"), Kind(K::tokMinus), Kind(K::tokGreater), Kind(K::tokIdent, ":b"),
          end}},
        {"_v1[2].x",
         {Kind(K::tokIdent, ":_v1"), Kind(K::tokLBracket), Kind(K::tokNumber, "=2"),
          Kind(K::tokRBracket), Kind(K::tokDot), Kind(K::tokIdent, ":x"), end}},
        {"(*p)+\\m<",
         {Kind(K::tokLParen), Kind(K::tokStar), Kind(K::tokIdent, ":p"), Kind(K::tokRParen),
          Kind(K::tokPlus), Kind(K::tokBackslash), Kind(K::tokIdent, ":m"), Kind(K::tokLess), end}},
        {"a % b", {Kind(K::tokIdent, ":a"), Kind(K::tokOther), Kind(K::tokIdent, ":b"), end}},
        {"\"a\\x41z\"", {Kind(K::tokString, ":aAz"), end}},
        {"\"\\q\\\"\\n\"", {Kind(K::tokString, ":q\"\n"), end}},
        {"\"\\x141\"", {Kind(K::tokString, ":A"), end}},
        {"\"open", {Kind(K::tokOpenString, ":open"), end}},
        {"\"a\\", {Kind(K::tokBadEscape), end}},
        {"\"a\\xq\"",
         {Kind(K::tokBadEscape), Kind(K::tokIdent, ":q"), Kind(K::tokOpenString), end}},
        {"'\\n'", {Kind(K::tokChar, "=110"), end}},
        {"'\\x41'", {Kind(K::tokChar, "=65"), end}},
        {"'''", {Kind(K::tokChar, "=39"), end}},
        {"'A' 5", {Kind(K::tokChar, "=65"), Kind(K::tokNumber, "=5"), end}},
        {"'", {Kind(K::tokBadChar), end}},
        {"'\\'' 5", {Kind(K::tokBadChar), Kind(K::tokNumber, "=5"), end}},
        {"'\\xg' 5", {Kind(K::tokBadChar), Kind(K::tokNumber, "=5"), end}},
        {"'ab' 5", {Kind(K::tokBadEscape), Kind(K::tokNumber, "=5"), end}},
        {"'ab", {Kind(K::tokBadEscape), end}},
        {"@W0x10", {Kind(K::tokMemory, "=87"), Kind(K::tokNumber, "=16"), end}},
        {"@0x10", {Kind(K::tokMemory, "=66"), Kind(K::tokNumber, "=16"), end}},
        {"@L", {Kind(K::tokMemory, "=76"), end}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
    }
}

// Start is the one-based position after the token's first character, and End the one after its
// last. In "  ab->c" the a is character 3 and the b is character 4, which gives 4 and 5.
TEST(ExpressionLexer, PositionsCountFromOneAfterTheFirstCharacter) {
    TLex lex;
    lex.SetText("  ab->c");
    lex.NextToken();
    EXPECT_EQ(lex.Token().Start, 4);
    EXPECT_EQ(lex.Token().End, 5);
    lex.NextToken();
    EXPECT_EQ(lex.Token().Kind, K::tokArrow);
    EXPECT_EQ(lex.Token().Start, 6);
    EXPECT_EQ(lex.Token().End, 7);
    // Two steps: the first reads c, the second the end of the text. The text has 7 characters, and
    // the end counts as one more read, hence 9.
    lex.NextToken();
    lex.NextToken();
    EXPECT_EQ(lex.Token().Kind, K::tokEnd);
    EXPECT_EQ(lex.Token().End, 9);
}

// The conversion happens in NextToken, so SetText stays outside the check. A decimal number must
// fit a signed 32-bit value, while a hexadecimal one may use all 32 bits: 0x100000000 needs a
// 33rd.
TEST(ExpressionLexer, NumbersThatDoNotFitRaise) {
    for (const std::string text :
         {"2147483648", "0x100000000", "'\\x100000000'", "\"\\x10000000000000000\""}) {
        TLex lex;
        lex.SetText(text);
        EXPECT_THROW(lex.NextToken(), std::runtime_error) << text;
    }
    // The largest decimal number that is accepted, one below the first row above.
    TLex lex;
    lex.SetText("2147483647");
    lex.NextToken();
    EXPECT_EQ(lex.Token().Value, 2147483647);
}

// A diagram reader that knows no device: only the names of its elements matter here.
class TNoDevices final : public IBlockDiagramCpu {
public:
    [[nodiscard]] bool IsDevice(std::string_view) const override { return false; }
    [[nodiscard]] std::string ResolveDeviceName(std::string_view name) const override {
        return std::string(name);
    }
    [[nodiscard]] std::string DeviceHint(std::string_view) const override { return {}; }
};

// One identifier rule: a watch expression's name token, a diagram element's name and the
// identifier runs of tool-output patterns agree on every text.
TEST(IdentifierRule, EveryReaderAgrees) {
    struct TRow {
        const char* name;
        std::string text;
        bool identifier; // a whole identifier
        bool chars;      // identifier characters only (a leading digit allowed)
    };
    // The two flags differ for texts that start with a digit, such as "1a": the characters are
    // fine, but the text is no identifier.
    const std::vector<TRow> rows = {
        {"letters", "abc", true, true},
        {"underscore_first", "_x1", true, true},
        {"word_maybe", "maybe", true, true},
        {"digit_first", "1a", false, true},
        {"hex_form", "0x40", false, true},
        {"dollar", "$40", false, false},
        {"trailing_blank", "a ", false, false},
        {"leading_blank", " a", false, false},
        {"dash", "a-b", false, false},
        {"stored_path", "CODE\\..\\OUT\\", false, false},
        {"non_ascii_letter", "\xC3\xA9t\xC3\xA9", false, false},
        {"empty", "", false, false},
    };
    const TNoDevices cpu;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsIdentifier(row.text), row.identifier);

        TLex lex;
        lex.SetText(row.text);
        lex.NextToken();
        // A copy, since the next call moves the lexer on while this token is still needed.
        const TFAttr first = lex.Token();
        lex.NextToken();
        // Comparing the text rules out blanks that the lexer skips: " a" yields the name a and
        // then the end, but a is not the whole text.
        EXPECT_EQ(first.Kind == K::tokIdent && first.Text == row.text &&
                      lex.Token().Kind == K::tokEnd,
                  row.identifier);

        // The empty text is excluded by hand, because an empty result would equal it and count as
        // a match.
        EXPECT_EQ(FirstIdentifier(row.text) == row.text && !row.text.empty(), row.chars);

        // An element's name is a prefix and the text: a leading digit is then inside it.
        const TBlockDiagram d = ReadBlockDiagram(
            "<blockdiagram>\r\n<l v=\"" + row.text + "\"/>\r\n</blockdiagram>", cpu, "");
        // An empty text must be read without an error too, although its chars flag is false.
        EXPECT_EQ(d.error.empty(), row.chars || row.text.empty()) << d.error;
    }
}

} // namespace
} // namespace ds
