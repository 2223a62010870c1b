/*
 * Checks how plain readme text becomes HTML, from the test for a single underline up to placing
 * the result in a page. Tables of input and expected lines cover headings, lists, paragraphs,
 * links and line breaks. The last test starts from a finished page and replaces its readme include
 * lines with the converted text.
 */
#include "codegen/readme_html.h"

#include "foundation/sectioned_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

TEST(ReadmeHtml, UnderlineLines) {
    struct Row {
        const char* line;
        char mark;
        bool underline;
    };
    // Four marks are the least that count: "====" passes and "===" does not. Blanks and tabs
    // around or between the marks are ignored, but another character or the wrong mark spoils the
    // line.
    const Row rows[] = {{"====", '=', true},   {"===", '=', false},     {" = = = = ", '=', true},
                        {"====x", '=', false}, {"\t----\t", '-', true}, {"----", '=', false},
                        {"", '-', false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(IsUnderlineLine(row.line, row.mark), row.underline);
    }
}

TEST(ReadmeHtml, ConvertsHeadingsListsParagraphsAndLinks) {
    // These lengths sit on both sides of the break limit: 49 characters still get <br>, 50 do not.
    // The source line is what counts, since the link row grows past 50 characters through its
    // markup and keeps its break.
    const std::string fifty(50, 'x');
    const std::string fortyNine(49, 'x');
    struct Row {
        const char* name;
        TLines readme;
        TLines html;
    };
    // A section becomes a list when more than half its lines start with a dash: in
    // few_items_stay_text it is one of five, so the text stays. In a list the first dash gives way
    // to <li>, which turns "---" into "<li>--", and a line without a dash is kept without <br>.
    const Row rows[] = {
        {"title_over_equals", {"Title", "=====", "text"}, {"<H2>Title</H2>", "text<br>"}},
        {"title_over_dashes", {"Sub", "----", "text"}, {"<H3>Sub</H3>", "text<br>"}},
        {"three_dashes_stay_text", {"Title", "---"}, {"Title<br>", "---<br>"}},
        {"five_items_become_one_list",
         {"Items", "=====", "- one", "- two", "- three", "- four", "- five", ""},
         {"<H2>Items</H2>", "<UL>", "<li> one", "<li> two", "<li> three", "<li> four", "<li> five",
          "</UL>", "<p>"}},
        // Without the line of three dashes counting as a list line, two of five would not be
        // more than half.
        {"three_dashes_count_as_list_line",
         {"Head", "=====", "Title", "---", "- a", "- b", ""},
         {"<H2>Head</H2>", "<UL>", "Title", "<li>--", "<li> a", "<li> b", "</UL>", "<p>"}},
        {"paragraphs_below_the_heading_go",
         {"H", "=====", "", "- a", "- b", ""},
         {"<H2>H</H2>", "<UL>", "<li> a", "<li> b", "</UL>", "<p>"}},
        {"sections_end_at_the_next_heading",
         {"A", "=====", "- x", "- y", "", "B", "=====", "plain", ""},
         {"<H2>A</H2>", "<UL>", "<li> x", "<li> y", "</UL>", "<p>", "<H2>B</H2>", "plain<br>",
          "<p>"}},
        {"few_items_stay_text",
         {"A", "=====", "one", "two", "three", "- x", ""},
         {"<H2>A</H2>", "one<br>", "two<br>", "three<br>", "- x<br>", "<p>"}},
        {"link",
         {"See http://x.org/a for \"more\""},
         {"See <a href=\"http://x.org/a\" target=new>http://x.org/a</a> for \"more\"<br>"}},
        {"link_up_to_a_quote",
         {"<a href=\"http://x.org\">"},
         {"<a href=\"<a href=\"http://x.org\" target=new>http://x.org</a>\"><br>"}},
        {"long_line_keeps_no_break", {fifty, fortyNine}, {fifty, fortyNine + "<br>"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReadmeToHtml(row.readme), row.html);
    }
}

TEST(ReadmeHtml, EveryIncludeLineGetsTheTextInItsOrder) {
    // The include is recognised in either case and with extra blanks; an include of another file
    // stays as it is.
    TLines output{"<html>",  "  #include   README.TXT  ", "<hr>", "#include readme.txt",
                  "</html>", "#include other.txt"};
    InsertReadmeText(output, {"Hello", "world"});
    EXPECT_EQ(output, (TLines{"<html>", "Hello<br>", "world<br>", "<hr>", "Hello<br>", "world<br>",
                              "</html>", "#include other.txt"}));
}

} // namespace
} // namespace ds
