/*
 * Tests how hint text is parsed into lines of runs and then laid out as placed pieces. Stub
 * metrics with a fixed character width make the expected sizes computable by hand. Parse replaces
 * whatever the hint held before, so one hint object serves many texts in turn; Layout then wraps
 * the parsed lines to the current maximum width. That width is kept outside the hint, and tests
 * change it through a scope object that puts the old value back.
 */
#include "shell/html_hint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// Every character (UTF-8 code point) is 6 pixels wide; a line is as high as its font.
class TStubMetrics final : public ITextMetrics {
public:
    int TextWidth(const THintFont&, std::string_view text) override {
        int chars = 0;
        for (const char c : text) {
            chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        }
        return 6 * chars;
    }
    int TextHeight(const THintFont& font, std::string_view) override { return font.height; }
    // The one font reported as present, which is the name that <TT> text is expected to get.
    bool HasFont(std::string_view name) override { return name == "Courier"; }
};

// Joins the runs of a line, so the parser table does not depend on where tags split the text.
std::vector<std::string> Texts(const THtmlHint& hint) {
    std::vector<std::string> lines;
    for (const THintLine& line : hint.Lines()) {
        std::string text;
        for (const THintRun& run : line.runs) {
            text += run.text;
        }
        lines.push_back(text);
    }
    return lines;
}

class HtmlHintTest : public ::testing::Test {
protected:
    TStubMetrics metrics;
    // Built with the metrics, which therefore have to be declared first.
    THtmlHint hint{metrics, THintFont{"Sans", 12, false, false, false, 0x000000}};
};

TEST_F(HtmlHintTest, ParserTable) {
    struct Row {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    // A blank ends an entity as a semicolon does and is used up: "&NBSP z" gives a no-break space
    // directly before z, and the bare "&" of "a & b" becomes "&;". Nested lists indent by four
    // blanks a level; from the fourth bullet level on, sign and indent stay the same. The number
    // style counts numbered lists alone, so one inside a bulleted list still begins with "1.".
    const std::vector<Row> rows = {
        {"amp_blank_ends_entity", "<HTML>a & b", {"a &;b"}},
        {"nbsp_lower_case_and_blank", "<html>x&nbsp;y&NBSP z", {"x\u00A0y\u00A0z"}},
        {"known_and_unknown_entities",
         "<HTML>&lt;b&gt; &foo; &quot;&micro;",
         {"<b> &foo; \"\u00B5"}},
        {"br_with_attribute_is_text", "<HTML>a<BR x>b<br>c", {"a<BR x>b", "c"}},
        {"closing_html_is_text", "<HTML>a</HTML>", {"a</HTML>"}},
        {"paragraphs_and_spaces", "<HTML>  a   b<P>c\r\nd", {"a b", "c d"}},
        {"bullet_levels",
         "<HTML><UL><LI>a<UL><LI>b<UL><LI>c<UL><LI>d<UL><LI>e",
         {"\u2013 a", "    \u2022 b", "        \u00A4 c", "            - d", "            - e"}},
        {"ul_with_attribute", "<HTML><ul class=x><li>a", {"\u2013 a"}},
        {"numbered_inside_bulleted",
         "<HTML><UL><LI>x<OL><LI>p<LI>q</OL></UL>",
         {"\u2013 x", "    1. p", "    2. q"}},
        {"numbered_levels",
         "<HTML><OL><LI>a<OL><LI>b<LI>c<OL><LI>d</OL></OL></OL>",
         {"1. a", "    a) b", "    b) c", "        A) d"}},
        {"unclosed_tag_dropped", "<HTML>a<B", {"a"}},
        {"item_after_closing_tag_gets_its_line",
         "<HTML><UL><LI>a <TT>b</TT><LI>c",
         {"\u2013 a b", "\u2013 c"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        hint.Parse(row.text);
        EXPECT_TRUE(hint.HtmlMode());
        std::vector<std::string> lines = Texts(hint);
        EXPECT_EQ(lines, row.lines);
    }
}

TEST_F(HtmlHintTest, ColoursFontsAndPlainHints) {
    hint.Parse(
        "<HTML><FONT color=\"#0000FF\">r</FONT><font COLOR=\"#FF0000\">b</font><A href=x>l</A>"
        "<TT>t</TT><B>b</B><SMALL>s</SMALL>");
    // Refers to data inside the hint, so it must not be used after the next Parse.
    const std::vector<THintRun>& runs = hint.Lines().front().runs;
    const auto runOf = [&](std::string_view text) {
        // Takes the first run with the text. "b" occurs twice, and the one found is the blue
        // <font> run, not the later bold one.
        for (const THintRun& run : runs) {
            if (run.text == text) {
                return run;
            }
        }
        ADD_FAILURE() << "no run " << text;
        return THintRun{};
    };
    // The lowest byte is red: "#0000FF" is red, "#FF0000" blue, as links are.
    EXPECT_EQ(runOf("r").font.color, 0x0000FFu);
    EXPECT_EQ(runOf("b").font.color, 0xFF0000u);
    EXPECT_EQ(runOf("l").font.color, 0xFF0000u);
    EXPECT_EQ(runOf("t").font.name, "Courier");
    // <SMALL> lowers the base height of 12 to 10.
    EXPECT_EQ(runOf("s").font.height, 10);
    EXPECT_TRUE(runOf("s").small);
    // Without the leading <HTML> the same hint object leaves HTML mode again.
    hint.Parse("line one\r\nline two");
    EXPECT_FALSE(hint.HtmlMode());
}

// Runs are measured as the parser goes, at each tag; a run whose text or font changes after a
// measure (an unknown tag kept as text, an item's bullet, the same text in a new font, a tag
// left open at the end) keeps the measure of what it finally holds.
TEST_F(HtmlHintTest, EachRunKeepsTheMeasureOfItsFinalTextAndFont) {
    const std::string hints[] = {
        "<HTML>ab<X y>cd<BR>ab<B>ab</B>ab",
        "<HTML>a<font color=\"#00FF00\">a</font>a<SMALL>a</SMALL><SUP>a</SUP>a",
        "<HTML><UL><LI>a<LI>a <TT>a</TT></UL><OL><LI>a</OL>a <q r s",
        "<HTML>x<B>x<I>x</B>x&lt;y<TT>x</TT>x<U>x",
    };
    for (const std::string& text : hints) {
        SCOPED_TRACE(text);
        hint.Parse(text);
        for (const THintLine& line : hint.Lines()) {
            for (const THintRun& run : line.runs) {
                SCOPED_TRACE(run.text);
                // The stub's width depends on the text alone and its height on the font alone, so
                // the two checks tell an outdated text from an outdated font.
                EXPECT_EQ(run.width, metrics.TextWidth(run.font, run.text));
                EXPECT_EQ(run.height, metrics.TextHeight(run.font, run.text));
            }
        }
    }
}

TEST_F(HtmlHintTest, LongSentenceWrapsLongWordDoesNot) {
    const THintMaxWidthScope width(100);
    // 29 characters of 6 pixels make 174, which cannot fit in one row of 100.
    hint.Parse("<HTML>aaaa bbbb cccc dddd eeee ffff");
    const THintLayout wrapped = hint.Layout();
    int rows = 0;
    // No row yet, so the first piece counts as a new one.
    int lastY = -1;
    for (const THintPiece& piece : wrapped.pieces) {
        EXPECT_LT(piece.x + metrics.TextWidth(piece.font, piece.text), 100 + 6);
        if (piece.y != lastY) {
            ++rows;
            lastY = piece.y;
        }
    }
    EXPECT_GE(rows, 2);
    EXPECT_LE(wrapped.width, 100);

    hint.Parse("<HTML>" + std::string(30, 'w'));
    const THintLayout wide = hint.Layout();
    ASSERT_EQ(wide.pieces.size(), 1u);
    // A single word is not broken: 30 characters make 180 pixels, and the layout adds 8, although
    // the limit is 100.
    EXPECT_EQ(wide.width, 180 + 8);
}

TEST_F(HtmlHintTest, WidowIsPulledBackWithinTenPasses) {
    const THintMaxWidthScope width(100);
    // A long word takes 14 * 6 = 84 pixels, so two of them cannot share a row. The last one with a
    // blank and "d" takes 96, close enough to the limit for "d" to be at risk of a row of its own.
    hint.Parse("<HTML>aaaaaaaaaaaaaa bbbbbbbbbbbbbb cccccccccccccc d");
    const THintLayout layout = hint.Layout();
    EXPECT_LE(layout.passes, 10);
    // The check of the last two pieces below needs at least two.
    ASSERT_GE(layout.pieces.size(), 2u);
    const THintPiece& last = layout.pieces.back();
    EXPECT_EQ(last.text, "d");
    // The same height on the hint means that "d" shares the row of the word before it.
    EXPECT_EQ(last.y, layout.pieces[layout.pieces.size() - 2].y);
}

TEST_F(HtmlHintTest, MaxWidthScopeRestores) {
    {
        const THintMaxWidthScope scope(320);
        EXPECT_EQ(HTMLHintMaxWidth(), 320);
    }
    // Outside any scope the width is 512, so the scope has put back the value it found.
    EXPECT_EQ(HTMLHintMaxWidth(), 512);
}

} // namespace
} // namespace ds
