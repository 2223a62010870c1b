/*
 * Pins the conversion of HTML to plain text, the escaping of text for markup, and the turning of a
 * Windows path into a URL path. A table drives HtmlToText and compares the text and both flags for
 * every row, so refused input can be told from input that merely held no markup. The other tests
 * are single calls with literal results and share no state.
 */
#include "foundation/html_text.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(HtmlText, ConvertsHtmlToText) {
    struct Row {
        const char* name;
        const char* html;
        const char* text;
        bool isHtml;
        bool failed;
    };
    // A failed row expects its input back unchanged with isHtml false: "a <b" stays "a <b". An
    // ampersand that starts no entity is no failure, so "a & b" comes back with both flags false.
    const Row rows[] = {
        {"bold", "a<b>c</b>", "a[c]", true, false},
        {"stray_greater", "x > y", "x > y", false, true},
        {"stray_less_in_tag", "<a<b>", "<a<b>", false, true},
        {"unclosed_tag", "a <b", "a <b", false, true},
        {"entity", "2 &lt; 3", "2 < 3", true, false},
        {"numeric_entity_last_row_first", "&#177;1 &copy;",
         "\xB1"
         "1 (c)",
         true, false},
        {"unknown_entity_only", "a & b", "a & b", false, false},
        {"plain", "just text", "just text", false, false},
        {"breaks", "one<br>two<p>", "one\r\ntwo", true, false},
        {"blanks_collapse", "a  \t\n b<br>", "a b", true, false},
        {"list", "Items:<ul><li>one<li>two</ul>", "Items:\r\n  - one\r\n  - two", true, false},
        {"nested_list", "<ul><li>a<ol><li>b</ol></ul>", "  - a\r\n    - b", true, false},
        {"marks", "x<sub>1</sub>y<sup>2</sup><u>u</u><i>i</i><tt>t</tt>", "x_[1]y^[2]_u__/i/_[t]",
         true, false},
        {"link", "<a href=\"x\">here</a> <small>s</small> <br/>", "<here> s", true, false},
        {"upper_case_tags", "<B>c</B>", "[c]", true, false},
        {"literal_newlines", "<b>a\\nb</b> \\n end\\n", "[a b]  end", true, false},
        {"trailing_blanks", "<p>text   ", "\r\ntext", true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const THtmlText r = HtmlToText(row.html);
        EXPECT_EQ(r.text, row.text);
        EXPECT_EQ(r.isHtml, row.isHtml);
        EXPECT_EQ(r.failed, row.failed);
    }
}

TEST(HtmlText, EscapesText) {
    EXPECT_EQ(XmlEscapeText("a & b", false), "a &amp; b");
    EXPECT_EQ(XmlEscapeText("<~\"\xB1>", false), "&lt;&tilde;&quot;&plusmn;&gt;");
    EXPECT_EQ(XmlEscapeText("1\r\n2\r3\n4", false), "1<br/>2<br/>3\n4");
    // With true an entity already present is kept, with false its ampersand is escaped again; a
    // bare < is escaped even with true.
    EXPECT_EQ(XmlEscapeText("x &lt; y", true), "x &lt; y");
    EXPECT_EQ(XmlEscapeText("x &lt; y", false), "x &amp;lt; y");
    EXPECT_EQ(XmlEscapeText("x < y", true), "x &lt; y");
    EXPECT_EQ(EscapeMarkupChars("a<b>&\"c' ~\r\n", false), "a&lt;b&gt;&amp;&quot;c' ~\r\n");
    EXPECT_EQ(EscapeMarkupChars("it's \"x\"", true), "it&apos;s &quot;x&quot;");
}

TEST(HtmlText, PathToUrlPath) {
    // The colon of the drive becomes a bar, a later colon stays, and blanks are not
    // percent-encoded.
    EXPECT_EQ(PathToUrlPath("C:\\Help\\a b.htm"), "C|/Help/a b.htm");
    EXPECT_EQ(PathToUrlPath("Help\\x:y"), "Help/x:y");
    EXPECT_EQ(PathToUrlPath(""), "");
}

} // namespace
} // namespace ds
