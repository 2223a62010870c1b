/*
 * Checks the path from a compiler description to coloured text: count-prefixed token strings are
 * read, rules are built from them, and a highlighter gives each character of a line a class. An
 * int state passed by reference carries an open comment from one line to the next, so calls that
 * share it must run in text order. The last test checks which description, if any, and which
 * notation a file gets from its kind, extension and line count.
 */
#include "editor/syntax_rules.h"

#include "template/compiler_desc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

TCompilerDesc CDesc() {
    TCompilerDesc d;
    d.Description = "Test C";
    // Each token is a digit followed by that many characters, so "2//" gives "//" and "1+" gives
    // "+". The place in the string decides the role: the line comment is third, and the comment
    // start and end follow it.
    d.Syntax = "2\"\"2''2//2/*2*/1+2->";
    // The 0 gives an empty token that holds the second place, so ";" comes third and becomes the
    // line comment.
    d.AsmSyntax = "2\"\"01;";
    d.KeyWord = {"#define", "int", "return"};
    d.ExtraWordDelimiters = "#";
    d.HexHighPrefix = "0x";
    d.HexAsmPrefix = "$";
    d.TargetExt = {"inc"};
    return d;
}

// One letter per class, so a row shows the whole styling of a line at a glance.
std::string Styles(const TSyntaxHighlighter& h, std::string_view line, int& state) {
    std::string out;
    for (const TSyntaxClass c : h.StyleLine(line, state)) {
        // The enum value is the index into these seven letters, so a TSyntaxClass value added or
        // moved needs the same change here.
        out += ".KSCMND"[static_cast<int>(c)];
    }
    return out;
}

TEST(SyntaxRules, TokenStrings) {
    struct Row {
        const char* name;
        const char* text;
        std::vector<std::string> tokens;
    };
    // In "ends_early" the count 3 meets two characters, and those two still form a token. A
    // non-digit where a count is due ends the reading, while a count of 0 adds an empty token and
    // reading goes on.
    const Row rows[] = {
        {"plain", "2\"\"1;", {"\"\"", ";"}},
        {"ends_early", "2\"\"3ab", {"\"\"", "ab"}},
        {"non_digit_stops", "1+x2--", {"+"}},
        {"empty", "", {}},
        {"zero_length_token", "1+01-", {"+", "", "-"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReadSyntaxTokens(row.text), row.tokens);
    }
}

TEST(SyntaxRules, RulesFromTheDescription) {
    const TCompilerDesc d = CDesc();
    const TSyntaxRules rules = BuildSyntaxRules(&d, TSyntaxNotation::C);
    EXPECT_EQ(SyntaxStatusText(rules), "Syntax highlighting for: Test C");
    ASSERT_EQ(rules.keys.size(), 4U);
    EXPECT_EQ(rules.keys[0].start, "\"");
    EXPECT_EQ(rules.keys[2].cls, TSyntaxClass::SingleLineComment);
    EXPECT_EQ(rules.keys[3].stop, "*/");
    EXPECT_EQ(rules.separators, " \t\b\"'+#");
    // Keywords last to first; "#define" becomes define after "#"; the extra delimiters last.
    ASSERT_EQ(rules.keywords.size(), 6U);
    EXPECT_EQ(rules.keywords[2].word, "return");
    EXPECT_EQ(rules.keywords[4].word, "define");
    EXPECT_EQ(rules.keywords[4].leading, '#');
    EXPECT_EQ(rules.keywords[5].word, "#");
    EXPECT_EQ(rules.keywords[5].cls, TSyntaxClass::Delimiter);

    const TSyntaxHighlighter h(rules);
    int state = -1;
    EXPECT_EQ(Styles(h, "#define X 0x1F // c", state), "DKKKKKK...NNNN.CCCC");
    EXPECT_EQ(Styles(h, "int a=\"s\"+'c';", state), "KKK...SSSDSSS.");
    EXPECT_EQ(Styles(h, "x /* a", state), "..MMMM");
    EXPECT_EQ(state, 3);
    EXPECT_EQ(Styles(h, "b */ return", state), "MMMM.KKKKKK");
    EXPECT_EQ(state, -1);
}

// Keys and delimiter words start anywhere, also right after code with no blank between; a
// comment opened so carries over to the next line.
TEST(SyntaxRules, KeysAndDelimiterWordsStartInsideAWord) {
    TCompilerDesc sample; // strings, and comments only through MultiLineComment*
    sample.Description = "Sample C";
    sample.Syntax = "2\"\"2''";
    sample.MultiLineCommentBeg = "/*";
    sample.MultiLineCommentEnd = "*/";
    sample.KeyWord = {"int", "return"};
    // Two tokens give two keys, so the MultiLineComment pair lands at index 2, the state the rows
    // below use for this highlighter.
    const TSyntaxHighlighter s(BuildSyntaxRules(&sample, TSyntaxNotation::C));
    const TCompilerDesc c = CDesc();
    const TSyntaxHighlighter h(BuildSyntaxRules(&c, TSyntaxNotation::C));
    struct Row {
        const char* name;
        // A reference, so s and h must outlive the rows.
        const TSyntaxHighlighter& rules;
        int stateBefore;
        const char* line;
        const char* styles;
        int stateAfter;
    };
    const Row rows[] = {
        {"comment_after_code", s, -1, "int x;/* note */", "KKK...MMMMMMMMMM", -1},
        {"comment_opened_after_a_number", s, -1, "return 0;/* open", "KKKKKK.N.MMMMMMM", 2},
        {"carried_over", s, 2, "still */ int y;", "MMMMMMMM.KKK...", -1},
        {"line_comment_after_code", h, -1, "x;// c", "..CCCC", -1},
        {"delimiter_word_inside_a_word", h, -1, "a->b", ".DD.", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int state = row.stateBefore;
        EXPECT_EQ(Styles(row.rules, row.line, state), row.styles);
        EXPECT_EQ(state, row.stateAfter);
    }
}

TEST(SyntaxRules, AssemblerNotationAndPlainText) {
    const TCompilerDesc d = CDesc();
    const TSyntaxHighlighter asmH(BuildSyntaxRules(&d, TSyntaxNotation::Asm));
    int state = -1;
    EXPECT_EQ(Styles(asmH, "ld $FF;", state), "...NNNC");
    // Without a description "int", "//" and "1" all stay plain.
    const TSyntaxHighlighter plain(BuildSyntaxRules(nullptr, TSyntaxNotation::C));
    EXPECT_EQ(SyntaxStatusText(plain.Rules()), "Syntax highlighting for: ---");
    EXPECT_EQ(Styles(plain, "int x; // 1", state), "...........");
}

TEST(SyntaxRules, ChoiceByKindAndTargetExt) {
    TCompilerDescriptions all;
    // Differs from the target by Name alone, so the checks below compare addresses to tell which
    // one was chosen.
    TCompilerDesc other = CDesc();
    other.Name = "Other";
    all.Add(other);
    const TCompilerDesc target = CDesc();
    struct Row {
        const char* name;
        int kind;
        const char* ext;
        bool highlighting;
        std::size_t lines;
        bool expectTarget, expectOther;
        TSyntaxNotation notation;
    };
    // The target lists "inc" too, yet kind 6 must take the entry from the list, and "INC" matches
    // it in either case. The line limit is inclusive: one line more and no description is chosen.
    const Row rows[] = {
        {"code", 0, "c", true, 10, true, false, TSyntaxNotation::C},
        {"header", 1, "h", true, 10, true, false, TSyntaxNotation::C},
        {"assembler", 3, "asm", true, 10, true, false, TSyntaxNotation::Asm},
        {"listing", 4, "lst", true, 10, true, false, TSyntaxNotation::Asm},
        {"java_plain", 5, "java", true, 10, false, false, TSyntaxNotation::C},
        {"other_by_target_ext", 6, "INC", true, 10, false, true, TSyntaxNotation::C},
        {"string_list_plain", 7, "", true, 10, false, false, TSyntaxNotation::C},
        {"highlighting_off", 0, "c", false, 10, false, false, TSyntaxNotation::C},
        {"too_many_lines", 0, "c", true, MaxColouredLines + 1, false, false, TSyntaxNotation::C},
        {"at_the_limit", 0, "c", true, MaxColouredLines, true, false, TSyntaxNotation::C},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TSyntaxChoice c =
            ChooseSyntax(&target, &all, false, row.kind, row.ext, row.highlighting, row.lines);
        EXPECT_EQ(c.desc == &target, row.expectTarget);
        EXPECT_EQ(c.desc != nullptr && c.desc != &target, row.expectOther);
        EXPECT_EQ(c.notation, row.notation);
    }
    // Kind and extension are those of the "code" row; the true in third place alone leaves the
    // file without a description.
    EXPECT_EQ(ChooseSyntax(&target, &all, true, 0, "c", true, 1).desc, nullptr);
}

} // namespace
} // namespace ds
