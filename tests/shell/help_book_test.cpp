/*
 * Tests reading the search index of the help book, searching it and writing the result page. The
 * index is script text that assigns a list of entries; the reader returns them in order or throws
 * a runtime_error that starts with the name it was given and, where an entry is at fault, the
 * line. The search takes these entries and returns the hits, which the page writer turns into
 * links. The last test sends the index that ships with the program through the same reader and
 * search.
 */
#include "shell/help_book.h"

#include "platform/file_system.h"
#include "support/plain_file_name_rows.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

TEST(HelpBook, ReadsTheIndexOrNamesTheLineOfItsFault) {
    struct Row {
        const char* name;
        std::string text;
        std::vector<std::string> titles; // when no error
        // The whole message, or empty when the text must be read without an error.
        std::string error;
    };
    const std::string head = "// Written by the book's tool.\nvar HELP_INDEX = [\n";
    const std::vector<Row> rows = {
        {"writer_form",
         head + "{\n\"page\": \"A.html\",\n\"title\": \"Alpha\",\n\"words\": \"a b\"\n},\n{\n"
                "\"page\": \"B.html\",\n\"title\": \"Beta\",\n\"words\": \"c\"\n}\n];\n",
         {"Alpha", "Beta"},
         ""},
        {"empty_list", "var HELP_INDEX = [];", {}, ""},
        {"escapes_and_other_keys",
         head + "{\"page\": \"A.html\", \"rank\": \"1\", \"title\": "
                "\"say \\\"hi\\\" \\u00e9 \\ud83d\\ude00 \\\\ \\/\"}]",
         {"say \"hi\" \xC3\xA9 \xF0\x9F\x98\x80 \\ /"},
         ""},
        {"no_list", "var HELP_INDEX = 1;", {}, "idx.js: The search index holds no list of pages"},
        {"missing_title",
         head + "{\n\"page\": \"A.html\"\n}\n]",
         {},
         "idx.js(5): An entry of the search index has no page or no title"},
        {"page_leaving_the_book",
         head + "{\"page\": \"../secret.html\", \"title\": \"x\"}]",
         {},
         "idx.js(3): Invalid page name \"../secret.html\" in the search index"},
        {"page_with_folder",
         head + "{\"page\": \"sub/a.html\", \"title\": \"x\"}]",
         {},
         "idx.js(3): Invalid page name \"sub/a.html\" in the search index"},
        {"unterminated_string",
         head + "{\"page\": \"A.html\n\"}]",
         {},
         "idx.js(3): Unterminated string in the search index"},
        {"number_value",
         head + "{\"page\": 3}]",
         {},
         "idx.js(3): The value of \"page\" is not a string in the search index"},
        {"cut_short",
         head + "{\"page\": \"A.html\", \"title\": \"x\"},\n",
         {},
         "idx.js(4): Unexpected end of the search index"},
        {"bad_escape",
         head + "{\"page\": \"A.html\", \"title\": \"\\q\"}]",
         {},
         "idx.js(3): Invalid escape in the search index"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both kinds of row are checked on both ways out: a missing error fails on the first check
        // after reading, and an unexpected one fails in the handler because its message differs
        // from the empty string.
        try {
            const std::vector<THelpIndexEntry> entries = ReadHelpSearchIndex(row.text, "idx.js");
            EXPECT_TRUE(row.error.empty()) << "no error";
            std::vector<std::string> titles;
            for (const THelpIndexEntry& entry : entries) {
                titles.push_back(entry.title);
            }
            EXPECT_EQ(titles, row.titles);
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), row.error);
        }
    }
}

// A page is a plain file name as every other file name read from data is, and a link also ends
// it at "?" or "#".
TEST(HelpBook, RefusesPagesThatAreNoPlainFileName) {
    // Writes a raw name as it must stand inside a string of the index, so that a backslash or tab
    // reaches the page check instead of failing as a bad escape. The reader turns it back, which
    // is why the expected message quotes row.text unescaped.
    const auto escaped = [](std::string_view text) {
        std::string out;
        for (const char c : text) {
            out += c == '\\'   ? std::string("\\\\")
                   : c == '\t' ? std::string("\\t")
                               : std::string(1, c);
        }
        return out;
    };
    std::vector<test::TPlainNameRow> rows = test::NotPlainFileNames();
    rows.push_back({"query", "a.html?x"});
    rows.push_back({"fragment", "a.html#x"});
    for (const test::TPlainNameRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text =
            "var HELP_INDEX = [\n{\"page\": \"" + escaped(row.text) + "\", \"title\": \"x\"}]";
        try {
            (void)ReadHelpSearchIndex(text, "idx.js");
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << "taken";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "idx.js(2): Invalid page name \"" + row.text + "\" in the search index");
        }
    }
}

TEST(HelpBook, SearchWantsEveryWordAndPutsTitleHitsFirst) {
    // "timer" is in the words of A.html but in the title of B.html, so B.html has to overtake the
    // entry listed before it.
    const std::vector<THelpIndexEntry> index = {
        {"A.html", "Errors", "the timer reports its period"},
        {"B.html", "Timer beans", "period of a timer"},
        {"C.html", "Ports", "pins"},
    };
    const auto pages = [&](std::string_view query) {
        std::vector<std::string> found;
        for (const THelpIndexEntry& hit : SearchHelpIndex(index, query)) {
            found.push_back(hit.page);
        }
        return found;
    };
    EXPECT_EQ(pages("timer"), (std::vector<std::string>{"B.html", "A.html"}));
    // Case, tabs and surplus blanks make no difference to the words searched for.
    EXPECT_EQ(pages("  PERIOD\ttimer "), (std::vector<std::string>{"B.html", "A.html"}));
    // A.html and B.html hold "period" and C.html holds "pins", but no entry holds both.
    EXPECT_EQ(pages("period pins"), std::vector<std::string>{});
    // A query without words finds nothing rather than everything.
    EXPECT_EQ(pages("  "), std::vector<std::string>{});
}

TEST(HelpBook, SearchPageLinksTheHitsAndEscapesTheQuery) {
    const std::string found = HelpSearchPageHtml({{"B.html", "Timer <beans>", ""}}, "timer & <b>");
    EXPECT_NE(found.find("<title>Search the help</title>"), std::string::npos);
    EXPECT_NE(found.find("<li><a href=\"B.html\">Timer &lt;beans&gt;</a></li>"), std::string::npos);
    // The query is repeated on the page, so its markup characters must be escaped just as those in
    // the titles are.
    EXPECT_NE(found.find("timer &amp; &lt;b&gt;"), std::string::npos);
    EXPECT_EQ(found.find("No page holds every word."), std::string::npos);
    EXPECT_NE(HelpSearchPageHtml({}, "zzz").find("<li>No page holds every word.</li>"),
              std::string::npos);
    // With an empty query nothing was searched for, so the page does not claim that nothing was
    // found.
    EXPECT_EQ(HelpSearchPageHtml({}, "").find("No page holds"), std::string::npos);
}

TEST(HelpBook, ShippedIndexNamesPagesOfTheBook) {
    // Reached from the fixtures folder, so the test needs the data folder at its place in the
    // source tree.
    const std::string book = std::string(DS_FIXTURES_DIR) + "/../../data/DOCs/";
    const std::vector<THelpIndexEntry> index =
        ReadHelpSearchIndex(ReadFileBytes(book + "search_index.js"), "search_index.js");
    // Guards the loop below, which would pass without checking anything if the index came back
    // empty.
    ASSERT_GE(index.size(), 30u);
    for (const THelpIndexEntry& entry : index) {
        EXPECT_TRUE(FileExists(book + entry.page)) << entry.page;
        EXPECT_FALSE(entry.title.empty()) << entry.page;
    }
    EXPECT_FALSE(SearchHelpIndex(index, "inspector").empty());
}

} // namespace
} // namespace ds
