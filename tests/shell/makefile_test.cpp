/*
 * Checks how makefile text becomes a list of entries, and how macro references in a text are
 * replaced. Most parsing tests hand a vector of lines and an include folder to ParseMakefile, then
 * compare the entries through Describe, or the line and text left in TMakefileError.
 * ReadMakefileLines is tested on real files in a temporary folder, because it applies its limits
 * to the raw text. ExpandMakeMacros works apart from the parser, on a TMacroTable that each test
 * fills itself.
 */
#include "shell/makefile.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace ds {
namespace {

// An entry as "name|sourceExtension|dep,dep|action;action" ("-" for no action list).
std::string Describe(const TTarget& t) {
    std::string text = t.name + "|" + t.sourceExtension + "|";
    for (std::size_t i = 0; i < t.dependencies.size(); ++i) {
        text += (i == 0 ? "" : ",") + t.dependencies[i];
    }
    text += "|";
    // An absent action list and an empty one must stay distinguishable: "a: b" gives "a||b|-",
    // while a present list without actions would end in a bare "|".
    if (!t.actions) {
        return text + "-";
    }
    for (std::size_t i = 0; i < t.actions->size(); ++i) {
        text += (i == 0 ? "" : ";") + (*t.actions)[i];
    }
    return text;
}

// An empty entries vector is what marks a row as an expected failure, so a makefile that parses
// successfully to no entries cannot be written as a row here.
struct TParseRow {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> entries; // empty with an error line
    int errorLine;
    const char* errorText;
};

TEST(Makefile, ParsesEntriesOrNamesTheLineAtFault) {
    const TParseRow rows[] = {
        {"rule_with_actions",
         {"all: a.obj b.obj", "# note", "\tcc a", "\t  cc b", "x=1"},
         {"all||a.obj,b.obj|cc a;cc b", "x||..=,1|-"},
         0,
         ""},
        {"rule_without_actions", {"a: b", "c:"}, {"a||b|-", "c|||-"}, 0, ""},
        {"implicit_rule", {".c.obj:", "\tcc -c $<"}, {".obj|.c||cc -c $<"}, 0, ""},
        {"quoted_names",
         {"\"my app.elf\": \"a b.o\" c.o", "\tld"},
         {"my app.elf||a b.o,c.o|ld"},
         0,
         ""},
        {"continuation_keeps_blank",
         {"A=x\\", " y", "B=z\\\\"},
         {"A||..=,x y|-", "B||..=,z\\|-"},
         0,
         ""},
        {"continuation_at_end", {"A=x", "B=y\\"}, {}, 2, ""},
        {"implicit_rule_text_after", {".c.obj: x", "\tcc"}, {}, 1, "Error in implicit rule"},
        {"implicit_rule_eof",
         {".c.obj:", "# end"},
         {},
         1,
         "Action for implicit rule not found (EOF)."},
        {"implicit_rule_no_action",
         {".c.obj:", "all:"},
         {},
         1,
         "Action for implicit rule not found."},
        {"indented_entry", {"all:", "", " \tcc", "x:", "\x01"}, {}, 5, "Unexpected begin of line"},
        {"empty_quoted_name", {"\"\": a"}, {}, 1, "target name not found"},
        {"quote_at_end", {"\"a\""}, {}, 1, "target name not found"},
        {"no_colon_after_quote", {"\"a\" : b"}, {}, 1, "\":\" not found"},
        {"no_separator", {"all"}, {}, 1, "target not specified or EOLN"},
        {"open_quote_dependency", {"all: \"a b"}, {}, 1, "character \" not found at the end"},
        {"missing_include", {"include nothing.mk"}, {}, 1, "File not found: nothing.mk"},
    };
    for (const TParseRow& row : rows) {
        SCOPED_TRACE(row.name);
        TMakefileError error;
        const std::optional<std::vector<TTarget>> parsed = ParseMakefile(row.lines, "", error);
        if (row.entries.empty()) {
            EXPECT_FALSE(parsed);
            EXPECT_EQ(error.line, row.errorLine);
            EXPECT_EQ(error.text, row.errorText);
            continue;
        }
        // A fatal check, since the loop below dereferences the result; the message shows the
        // parser's own error.
        ASSERT_TRUE(parsed) << error.line << ": " << error.text;
        std::vector<std::string> entries;
        for (const TTarget& t : *parsed) {
            entries.push_back(Describe(t));
        }
        EXPECT_EQ(entries, row.entries);
    }
    TMakefileError error;
    EXPECT_FALSE(ParseMakefile({}, "", error));
    EXPECT_EQ(error.line, 0);
}

TEST(Makefile, IncludesInsertTheirLinesUnjoinedAndEndWhenTooMany) {
    test::TTestFolder folder;
    // The file holds "B=in\" and "C=2". In the makefile's own lines that backslash would join the
    // two; here B keeps it and C becomes an entry of its own, which makes four entries with A and
    // D.
    folder.Write("dir/rules.mk", "B=in\\\nC=2\n");
    TMakefileError error;
    // The doubled blank before the file name and the one after it must not become part of the
    // name.
    const auto parsed =
        ParseMakefile({"A=1", "include  rules.mk ", "D=4"}, folder.File("dir"), error);
    ASSERT_TRUE(parsed) << error.text;
    ASSERT_EQ(parsed->size(), 4U);
    EXPECT_EQ(Describe((*parsed)[1]), "B||..=,in\\|-");

    // An include file past the make's bounds is refused at its include line, before it is split.
    folder.Write("dir/big.mk", "X=" + std::string(std::size_t{1} << 20, 'x') + "\n");
    // With "X=" in front the line has 1048578 bytes, two too many. The line reported is that of
    // the include in the outer makefile, while the text names the included file.
    EXPECT_FALSE(ParseMakefile({"A=1", "include big.mk"}, folder.File("dir"), error));
    EXPECT_EQ(error.line, 2);
    EXPECT_EQ(error.text, "big.mk: the line is longer than 1048576 bytes");

    // A file that includes itself ends at the line limit, naming the line before the include.
    folder.Write("dir/self.mk", "X=1\ninclude self.mk\n");
    EXPECT_FALSE(ParseMakefile({"A=1", "include self.mk"}, folder.File("dir"), error));
    // The same error object still held the text about big.mk, so this also shows that a failure
    // without a reason clears the old text.
    EXPECT_EQ(error.text, "");
    EXPECT_GT(error.line, 1000);
}

// The line limit holds for the makefile's own lines too, counted after joining: a longer one
// ends at the first line too many, without a reason, as an include past the limit does.
TEST(Makefile, AMakefileOfMoreThan4096LinesEndsTheReading) {
    // Builds "t0: t1", "t1: t2" and so on, one entry a line, so the count of entries equals the
    // count of lines.
    const auto rules = [](int count) {
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i) {
            lines.push_back("t" + std::to_string(i) + ": t" + std::to_string(i + 1));
        }
        return lines;
    };
    TMakefileError error;
    const auto parsed = ParseMakefile(rules(4096), "", error);
    ASSERT_TRUE(parsed) << error.text;
    EXPECT_EQ(parsed->size(), 4096U);
    // These are 4097 lines before joining: "t0: t1\" and " t9999" become one, which leaves 4096
    // and is accepted.
    std::vector<std::string> joined = rules(4096);
    joined.front() += "\\";
    joined.insert(joined.begin() + 1, " t9999");
    EXPECT_TRUE(ParseMakefile(joined, "", error));
    for (const int count : {4097, 30000}) {
        SCOPED_TRACE(count);
        EXPECT_FALSE(ParseMakefile(rules(count), "", error));
        EXPECT_EQ(error.line, 4097);
        EXPECT_EQ(error.text, "");
    }
}

// A makefile is measured before its text is split: past its size, its count of lines or the
// length of a line it is refused with the line at fault (none for the size).
TEST(Makefile, AMakefilePastItsBoundsIsRefusedBeforeItIsSplit) {
    test::TTestFolder folder;
    struct TRow {
        const char* name;
        std::string text;
        int line;
        const char* reason;
    };
    // Without its newline this line has exactly 1048576 bytes, the longest allowed. Seventeen of
    // them therefore break the limit on the whole text but not the one on a line.
    const std::string megabyteLine = std::string(std::size_t{1} << 20, 'a') + "\n";
    std::string seventeen;
    for (int i = 0; i < 17; ++i) {
        seventeen += megabyteLine;
    }
    // A line of -1 stands for success. In "within" the tab takes the place of one dropped letter,
    // so the line is exactly at its limit; in "long_line" the tab and the extra letter bring it to
    // 1048578 bytes.
    const TRow rows[] = {
        {"within", "all:\n\t" + megabyteLine.substr(1), -1, ""},
        {"long_line", "all:\n\ta" + megabyteLine, 2, "the line is longer than 1048576 bytes"},
        {"too_large", seventeen, 0, "the text is larger than 16777216 bytes"},
        {"too_many_lines", std::string(65537, '\n'), 65537, "the text has more than 65536 lines"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        folder.Write("p.mak", row.text);
        TMakefileError error;
        const auto lines = ReadMakefileLines(folder.File("p.mak"), error);
        ASSERT_EQ(lines.has_value(), row.line < 0);
        // After a success the error line stays 0, hence the -1 is raised to 0.
        EXPECT_EQ(error.line, std::max(row.line, 0));
        EXPECT_EQ(error.text, row.reason);
    }
}

TEST(Makefile, EnvironmentValuesInAtSigns) {
    ::setenv("DS_TEST_CC_PATH", "/opt/cc/bin/cc", 1);
    ::unsetenv("DS_TEST_UNSET");
    TMakefileError error;
    const auto parsed =
        ParseMakefile({"CC=@DS_TEST_CC_PATH@", "LD=@DS_TEST_UNSET@", "X=@@"}, "", error);
    ASSERT_TRUE(parsed);
    // Index 1 is the macro's value, as index 0 holds the "..=" marker. A name that is not set, or
    // an empty one, leaves the text as it was, at signs included.
    EXPECT_EQ((*parsed)[0].dependencies[1], "/opt/cc/bin/cc");
    EXPECT_EQ((*parsed)[1].dependencies[1], "@DS_TEST_UNSET@");
    EXPECT_EQ((*parsed)[2].dependencies[1], "@@");
}

TEST(Makefile, ExpandsMacroReferences) {
    TMacroTable table;
    // A refers to B before B exists: values are stored unexpanded and resolved when used.
    EXPECT_TRUE(table.Define("A", "$(B)x"));
    EXPECT_TRUE(table.Define("B", "y"));
    // A second definition is refused and the first value stays, as the "y" in the results below
    // shows.
    EXPECT_FALSE(table.Define("B", "z"));
    EXPECT_TRUE(table.Define("SELF", "a$(SELF)"));
    EXPECT_TRUE(table.Define("P", "$(Q)"));
    // P and Q double the references on each round, while SELF adds one letter a round; both must
    // end in failure and not run on.
    EXPECT_TRUE(table.Define("Q", "$(P)$(P)"));
    struct TRow {
        const char* name;
        const char* text;
        std::optional<std::string> expanded;
    };
    // In "nested", $(A) becomes "$(B)x" and then "yx", so a macro's value is scanned again. The
    // "$" that comes from "$$" is not, or "$$(A)" would end as "yx".
    const TRow rows[] = {
        {"nested", "[$(A)] {${B}}", "[yx] {y}"},
        {"dollar_dollar_is_literal", "$$(A) $$", "$(A) $"},
        {"source_and_base", "cc $< -o $*.o", "cc m.c -o m.o"},
        {"undefined", "$(NONE)", std::nullopt},
        {"unclosed", "$(A", std::nullopt},
        {"empty_name", "$()", std::nullopt},
        {"other_character", "$x", std::nullopt},
        {"dollar_at_end", "a$", std::nullopt},
        {"self_reference", "$(SELF)", std::nullopt},
        {"growing_cycle", "$(P)", std::nullopt},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ExpandMakeMacros(table, row.text, "m.c", "m"), row.expanded);
    }
    EXPECT_EQ(ExpandMakeMacros(table, "$<", std::nullopt, std::nullopt), std::nullopt);
    // Source and base names go in as plain text: a source called "$<" is not expanded again,
    // unlike a macro's value.
    EXPECT_EQ(ExpandMakeMacros(table, "$< $* $(B)", "$<", "$*"), "$< $* y");
}

// What is already expanded counts towards the bound of 1 MiB: each reference moves a whole value
// into the result, so a line that names a long macro many times must stop at the bound.
TEST(Makefile, ExpansionStopsAtItsBoundCountingTheExpandedText) {
    constexpr std::size_t Bound = std::size_t{1} << 20;
    TMacroTable table;
    // Two of H and the four characters of the second reference fill the bound exactly.
    ASSERT_TRUE(table.Define("H", std::string((Bound - 4) / 2, 'h')));
    // One S fits, but two make 1,200,000 characters. A check that left out the 600,000 already
    // moved to the result would let the second through.
    ASSERT_TRUE(table.Define("S", std::string(600'000, 's')));
    ASSERT_TRUE(table.Define("E", ""));
    // References to an empty macro only shrink the text, so the size bound cannot stop them; a
    // separate limit of 2000 replacements does.
    std::string manyEmpty;
    for (int i = 0; i < 2000; ++i) {
        manyEmpty += "$(E)";
    }
    struct TRow {
        const char* name;
        std::string text;
        std::optional<std::size_t> length;
    };
    // The run of dollars shows that the input may be longer than the bound when its result is not,
    // and that its 1,048,576 "$$" pairs do not count as replacements.
    const TRow rows[] = {
        {"at_the_bound", "$(H)$(H)", Bound - 4},
        {"past_it_only_when_counted", "$(S)$(S)", std::nullopt},
        {"one_long_value", "x$(S)y", 600'002},
        {"2000_replacements", manyEmpty, 0},
        {"2001_replacements", manyEmpty + "$(E)", std::nullopt},
        {"a_long_run_of_dollars", std::string(2 * Bound, '$'), Bound},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<std::string> expanded =
            ExpandMakeMacros(table, row.text, std::nullopt, std::nullopt);
        // Comparing lengths keeps a failed check from printing up to a megabyte of text.
        EXPECT_EQ(expanded ? std::optional<std::size_t>(expanded->size()) : std::nullopt,
                  row.length);
    }
}

} // namespace
} // namespace ds
