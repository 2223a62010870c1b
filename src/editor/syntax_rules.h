#pragma once
// The editor's syntax colouring: which compiler description colours a tab, the rule set built
// from its token strings, keywords and number notations, and the styling of text lines by those
// rules. The text control's lexer asks TSyntaxHighlighter for the classes of each line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

struct TCompilerDesc;
class TCompilerDescriptions;

enum class TSyntaxNotation { C, Asm };

// Highlight classes; the numbers are the text control's style numbers.
enum class TSyntaxClass : std::uint8_t {
    Plain = 0,
    Keyword = 1,
    String = 2,
    SingleLineComment = 3,
    MultiLineComment = 4,
    Number = 5,
    Delimiter = 6,
};
inline constexpr int SyntaxClassCount = 7;

struct TStartStopKey {
    std::string start, stop; // stop empty: to the end of the line
    bool endsAtLineEnd = true;
    TSyntaxClass cls = TSyntaxClass::String;
    int context = 0;
};

struct TKeywordRule {
    std::string word;
    char leading = 0, trailing = 0; // delimiter that must stand before or after, 0 for none
    TSyntaxClass cls = TSyntaxClass::Keyword;
    int context = 0;
    bool wholeWord = true; // false: matched anywhere, with case
};

struct TSyntaxRules {
    std::string description = "---";
    std::vector<TStartStopKey> keys;
    std::vector<TKeywordRule> keywords; // in the order added
    std::string separators;             // word delimiters of the highlighter and the control
    bool caseSensitive = true;
    std::string hexPrefix, binPrefix, hexPostfix, binPostfix;
    bool plain = true; // no description: nothing is coloured
};

// Token strings ("Syntax", "AsmSyntax"): a digit N and N characters each; reading stops at the
// end or at a character that is not a digit, which gives an empty token.
[[nodiscard]] std::vector<std::string> ReadSyntaxTokens(std::string_view text);

// More lines than the text control colours.
inline constexpr std::size_t MaxColouredLines = 1048576;

struct TSyntaxChoice {
    const TCompilerDesc* desc = nullptr; // none: plain
    TSyntaxNotation notation = TSyntaxNotation::C;
};

// Which description and notation colour a tab. tabKind is the tab's kind: 0-5 a module showing
// that companion, 6 another file, 7 a string list, 8 a disassembly; noTab when nothing shows.
[[nodiscard]] TSyntaxChoice ChooseSyntax(const TCompilerDesc* target,
                                         const TCompilerDescriptions* all, bool noTab, int tabKind,
                                         std::string_view captionExt, bool highlighting,
                                         std::size_t lineCount);

// The rules of a description; none gives the plain "---" rules.
[[nodiscard]] TSyntaxRules BuildSyntaxRules(const TCompilerDesc* desc, TSyntaxNotation notation);

// "Syntax highlighting for: " + the description's name.
[[nodiscard]] std::string SyntaxStatusText(const TSyntaxRules& rules);

// Styles lines by a rule set. State between lines: -1 outside a multi-line key, else the index
// of the open key.
class TSyntaxHighlighter final {
public:
    explicit TSyntaxHighlighter(TSyntaxRules rules);
    [[nodiscard]] const TSyntaxRules& Rules() const noexcept { return m_rules; }
    [[nodiscard]] bool IsSeparator(char c) const noexcept;
    // One class per byte of the line; state carries an open multi-line key into the next line.
    [[nodiscard]] std::vector<TSyntaxClass> StyleLine(std::string_view line, int& state) const;

private:
    [[nodiscard]] std::size_t NumberLength(std::string_view line, std::size_t pos) const;
    [[nodiscard]] std::size_t KeywordLength(std::string_view line, std::size_t pos,
                                            TSyntaxClass& cls) const;
    TSyntaxRules m_rules;
};

} // namespace ds
