#include "template/macro_processor.h"

#include "foundation/path_utils.h"
#include "platform/repeat_caches.h"
#include "support/test_folder.h"
#include "template/project_path.h"
#include "template_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ds {
namespace {

using test::TTemplateBench;

TEST(TemplateRun, TextLinesDirectivesAndComments) {
    TTemplateBench b;
    b.mp.DefineGlobal("Name", "Timer");
    EXPECT_EQ(b.Run("text %-- note\n"
                    "   %-- note\n"
                    "%define X 1\n"
                    "%for\n"
                    "%unknownword stays\n"
                    "%% literal\n"
                    "%Name\n"),
              "text\n\n stays\n% literal\nTimer\n");
    // Too short, or not a directive word: the line is text, and its macros are expanded.
    EXPECT_EQ(b.Messages(), "at line 4: Unknown macro: \"for\" (file: Test.drv)\n"
                            "at line 5: Unknown macro: \"unknownword\" (file: Test.drv)\n");
    EXPECT_EQ(b.owner.generatedLines, 5);
}

// Text lines of plain macros are expanded from a plan kept across loop passes; every line the
// plan cannot stand for (or a value it cannot take) is expanded by the full scan, with the same
// text and messages.
TEST(TemplateRun, PlannedLinesExpandAsTheFullScanDoes) {
    TTemplateBench b;
    b.mp.DefineGlobal("N", "Tm");
    b.mp.DefineGlobal("A", "a");
    b.mp.DefineGlobal("B", "b");
    b.mp.DefineGlobal("Ab", "joined");
    b.mp.DefineGlobal("P", "%N!");
    b.mp.DefineGlobal("T", "x\ty");
    EXPECT_EQ(b.Run("%for i from [1..2]\n"
                    "%define! V v%i\n"
                    "%'N'_Set%i(void) %V\n" // quoted, "(" after a name that is no function
                    "%A%B|%A%i\n"           // a name the next value lengthens: "%Ab", "%A1"
                    "<%P> %N\n"             // a value holding a macro is scanned again
                    "%T|%i\n"               // a value with a tab
                    "a\t%N\n"               // a tab of the line itself
                    "%Missing %i\n"
                    "%endfor\n"),
              "Tm_Set1(void) v1\njoined|\n<Tm!> Tm\nx       y|1\na       Tm\n 1\n"
              "Tm_Set2(void) v2\njoined|\n<Tm!> Tm\nx       y|2\na       Tm\n 2\n");
    EXPECT_EQ(b.Messages(), "at line 4: Unknown macro: \"A1\" (file: Test.drv)\n"
                            "at line 8: Unknown macro: \"Missing\" (file: Test.drv)\n"
                            "at line 4: Unknown macro: \"A2\" (file: Test.drv)\n"
                            "at line 8: Unknown macro: \"Missing\" (file: Test.drv)\n");
}

// A quoted name followed straight by another macro ends at its quote, and its line keeps its
// plan; a function's name would take a value that opens with "(" as its arguments. In a loop,
// on the pass that plans the line and on the next, each line writes what the full scan writes
// ("%%" at the start of a line makes the run take the full scan), with the same messages.
TEST(TemplateRun, QuotedNamesBeforeAMacroExpandAsTheFullScanDoes) {
    const std::vector<std::string> lines = {
        "%'A'%B",         "%'A'%Ab",        "%\"A\"%B|%`A`%B", "%'N'_Set%'i'%i",
        "%A%'B'",         "%'uppercase'%P", "%'Missing'%i",    "%'for_index'%i",
        "%'A'%'B'%'A'%B", "%'A'%V",         "%'A'%%",
    };
    const auto setup = [](TTemplateBench& b) {
        b.mp.DefineGlobal("N", "Tm");
        b.mp.DefineGlobal("A", "a");
        b.mp.DefineGlobal("B", "b");
        b.mp.DefineGlobal("Ab", "joined");
        b.mp.DefineGlobal("P", "(B)");
        b.mp.DefineGlobal("uppercase", "U"); // a symbol of a function's name
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const test::TPlannedAndFull r = test::RunPlannedAndFull(setup, [&](std::string_view lead) {
            return "%for i from [1..2]\n"
                   "%define! V %'A'%i\n"
                   "%define! W %'N'%V\n" +
                   std::string(lead) + "[" + line + "|%W]\n%endfor\n";
        });
        EXPECT_EQ(r.planned, r.full);
        EXPECT_EQ(r.plannedMessages, r.fullMessages);
    }
    // Definitions read their values from the same plans.
    TTemplateBench b;
    b.mp.DefineGlobal("N", "Tm");
    EXPECT_EQ(b.Run("%for i from [1..2]\n"
                    "%define! V %'N'%i\n"
                    "%define! W %'V'%'N'%V\n"
                    "%W\n"
                    "%endfor\n"),
              "Tm1TmTm1\nTm2TmTm2\n");
    EXPECT_EQ(b.Messages(), "");
}

// A value is searched for a macro and a tab at every length and place, on the pass that finds
// its symbol and on the next one, which reads it from where it was found; a list value is
// written as a list on both.
TEST(TemplateRun, PlannedValuesHoldingAMacroOrATabAtAnyPlace) {
    TTemplateBench b;
    std::string body;
    std::string once;
    for (std::size_t length = 1; length <= 17; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            const std::string tag = std::to_string(length) + "at" + std::to_string(at);
            std::string tab(length, 'x');
            tab[at] = '\t';
            b.mp.DefineGlobal("T" + tag, tab);
            body += "%T" + tag + "|\n";
            once += std::string(at, 'x') + std::string(8 - at % 8, ' ') +
                    std::string(length - at - 1, 'x') + "|\n";
            if (at + 1 < length) {
                std::string percent(length, 'x');
                percent.replace(at, 2, "%%");
                b.mp.DefineGlobal("P" + tag, percent);
                body += "%P" + tag + "|\n";
                once += std::string(at, 'x') + "%" + std::string(length - at - 2, 'x') + "|\n";
            }
        }
    }
    b.mp.DefineGlobal("L", std::string{'\x01', 'a', '\x03', 'b', '\x02'});
    // A name used again in the line takes the value found first.
    body += "%L|%'L'|%L\n%T2at1|%T2at1|\n";
    once += "[a,b]|[a,b]|[a,b]\nx       |x      |\n";
    EXPECT_EQ(b.Run("%for i from [1..2]\n" + body + "%endfor\n"), once + once);
    EXPECT_EQ(b.Messages(), "");
}

// A loop's values go into planned lines unchecked only while its items hold neither "%" nor tab;
// the loop that follows in the same line gets its own look.
TEST(TemplateRun, LoopValuesHoldingAMacroOrATabInPlannedLines) {
    TTemplateBench b;
    b.mp.DefineGlobal("Y", "y");
    b.mp.DefineGlobal("Items", std::string{'\x01', 'a', '\t', 'b', '\x03', '%', '%', 'Y', '\x02'});
    EXPECT_EQ(b.Run("%for k from [1..2]\n"
                    "%for x from [7..8]\n"
                    "<%x>\n"
                    "%endfor\n"
                    "%for x from Items\n"
                    "<%x>\n"
                    "%endfor\n"
                    "%endfor\n"),
              "<7>\n<8>\n<a      b>\n<%Y>\n<7>\n<8>\n<a      b>\n<%Y>\n");
    EXPECT_EQ(b.Messages(), "");
}

// Conditions of the simple forms are read once per line and evaluated on every pass with the
// values of that pass; other forms keep the full reading.
TEST(TemplateRun, PlannedConditionsFollowTheValuesOfEachPass) {
    TTemplateBench b;
    b.mp.DefineGlobal("N", "Tm");
    EXPECT_EQ(b.Run("%for i from [1..5]\n"
                    "%define! V v%i\n"
                    "%if for_last_mod4\n"
                    "last %i\n"
                    "%elif %V == \"v2\"\n"
                    "two\n"
                    "%elif Missing = 'x'\n"
                    "missing\n"
                    "%elif V >= `v3`\n"
                    "three\n"
                    "%elif N <>\"Tm\" || V == \"v1\"\n" // not of a planned form
                    "or\n"
                    "%else\n"
                    "one\n"
                    "%endif\n"
                    "%endfor\n"),
              "or\ntwo\nthree\nlast 4\nlast 5\n");
    EXPECT_EQ(b.Messages(), "at line 7: Unknown macro: \"Missing\" (file: Test.drv)\n"
                            "at line 7: Unknown macro: \"Missing\" (file: Test.drv)\n");
}

// Chains of comparisons with modifiers are planned too; a comparison after the one that decides
// the chain is not read, so a missing name there is not reported.
TEST(TemplateRun, PlannedConditionChainsDecideAsTheFullReadingDoes) {
    TTemplateBench b;
    EXPECT_EQ(b.Run("%for i from [1..6]\n"
                    "%:M=%i\n"
                    "%:M%=3\n"
                    "%if i <. \"3\" | M == \"1\"\n"
                    "a%i\n"
                    "%elif M ==^ \"0\" & Missing == \"x\"\n"
                    "b%i\n"
                    "%elif M =1 \"12\"\n"
                    "c%i\n"
                    "%else\n"
                    "d%i\n"
                    "%endif\n"
                    "%endfor\n"),
              "a1\na2\nd3\na4\nc5\nd6\n");
    EXPECT_EQ(b.Messages(), "at line 6: Unknown macro: \"Missing\" (file: Test.drv)\n"
                            "at line 6: Unknown macro: \"Missing\" (file: Test.drv)\n");
}

// Definitions of a plain form are read once per line; each pass expands the value afresh, and
// every other form keeps the full reading.
TEST(TemplateRun, PlannedDefinitionsTakeTheValuesOfEachPass) {
    TTemplateBench b;
    b.mp.DefineGlobal("N", "Tm");
    b.mp.DefineGlobal("P", "%N");
    EXPECT_EQ(b.Run("%for i from [1..2]\n"
                    "%define! A   %'N'_%i(x)  \n"
                    "%define! B %P-%i\n"  // a value holding a macro
                    "%define! C %<%i >\n" // the bracketed form
                    "%define! D%i %i\n"   // a name with a macro
                    "%define! E %Missing\n"
                    "%A|%B|%C|%D1|%E\n"
                    "%endfor\n"),
              "Tm_1(x)|Tm-1|1 |1|\nTm_2(x)|Tm-2|2 |1|\n");
    EXPECT_EQ(b.Messages(), "at line 6: Unknown macro: \"Missing\" (file: Test.drv)\n"
                            "at line 6: Unknown macro: \"Missing\" (file: Test.drv)\n");
}

// Assignment statements of a plain form are read once per line; each pass takes the value
// afresh, and every other form and every value the plan cannot take keep the full reading.
TEST(TemplateRun, PlannedAssignmentsTakeTheValuesOfEachPass) {
    TTemplateBench b;
    b.mp.DefineGlobal("Step", "4");
    b.mp.DefineGlobal("Padded", "7 \t");
    b.mp.DefineGlobal("Macro", "%Step");
    b.mp.DefineGlobal("Word", "x");
    EXPECT_EQ(b.Run("%:Sum=0\n"
                    "%for i from [1..3]\n"
                    "%:Sum+=%i\n"
                    "%:N=%i\n"
                    "%:N*=%Step ; a comment\n"
                    "%:N-=-1\n"
                    "%:M=%i\n"
                    "%:M%=2\n"
                    "%:P=%Padded\n" // blanks after the value are cut
                    "%:P+=%Macro\n" // a value holding a macro is expanded again
                    "%:Q=%i\n"
                    "%:Q?=%M,0:10,1:11;\n"
                    "%:R=(%i*2)\n" // an expression
                    "%:W=%Word\n"
                    "%:W+=1\n"       // not a number
                    "%:Z+=%Word x\n" // more than a comment after the value
                    "%Sum %N %M %P %Q %R %W\n"
                    "%endfor\n"),
              "1 5 1 11 11 2 x\n3 9 0 11 10 4 x\n6 13 1 11 11 6 x\n");
    const std::string pass =
        "at line 15: Incorrect value of expression result (left-side) variable, not a number "
        "(file: Test.drv)\n"
        "at line 16: Incorrect expression parameter format (file: Test.drv)\n";
    EXPECT_EQ(b.Messages(), pass + pass + pass);
}

// Assignments of a loop body run from their plan on every pass after the first: results that
// are no whole number, or too large to be written as one, a left side written by another line
// of the same pass, an inner loop's passes and a failing statement give what the statement
// gives, its message naming its line on each pass.
TEST(TemplateRun, PlannedAssignmentsWriteEveryResultAsTheStatementDoes) {
    TTemplateBench b;
    EXPECT_EQ(b.Run("%for j from [1..2]\n"
                    "%for i from [1..3]\n"
                    "%:A=%i\n"
                    "%:A/=2\n"
                    "%:B=%j\n"
                    "%:B*=-2\n"
                    "%if %i == \"2\"\n"
                    "%:C=7\n"
                    "%else\n"
                    "%:C=%i\n"
                    "%endif\n"
                    "%:C+=10\n"
                    "%:L=4503599627370496\n"
                    "%:L*=%i\n"
                    "%:Z=%i\n"
                    "%:Z\\=0\n"
                    "<%A %B %C %L %Z>\n"
                    "%endfor\n"
                    "%endfor\n"),
              "<0.5 -2 11 4503599627370496 1>\n<1 -2 17 9007199254740992 2>\n"
              "<1.5 -2 13 13510798882111488 3>\n"
              "<0.5 -4 11 4503599627370496 1>\n<1 -4 17 9007199254740992 2>\n"
              "<1.5 -4 13 13510798882111488 3>\n");
    std::string perPass;
    for (int pass = 0; pass < 6; ++pass) {
        perPass += "at line 16: Division by zero (file: Test.drv)\n";
    }
    EXPECT_EQ(b.Messages(), perPass);
}

// Whole numbers past 2^26, as register addresses and masks are, give from a statement's plan what
// the statement gives, up to a result of 2^53 and past it, with the plans on and off.
TEST(TemplateRun, PlannedAssignmentsOfLargeWholeNumbersGiveWhatTheStatementGives) {
    const std::string text = "%for i from [1..3]\n"
                             "%:A=%i\n"
                             "%:A*=1073741824\n"
                             "%:A+=1074036736\n"
                             "%:M=%A\n"
                             "%:M&=1073807359\n"
                             "%:O=%A\n"
                             "%:O|=65535\n"
                             "%:X=%A\n"
                             "%:X~=4294967295\n"
                             "%:D=%A\n"
                             "%:D-=4503599627370496\n"
                             "%:P=%A\n"
                             "%:P*=4193000\n" // past 2^53 from the second pass on
                             "%:N=%i\n"
                             "%:N*=-100000000\n"
                             "%:N&=-4096\n"
                             "<%A %M %O %X %D %P %N>\n"
                             "%endfor\n";
    std::string written[2];
    for (const bool plans : {true, false}) {
        std::optional<TRepeatCachesOff> off;
        if (!plans) {
            off.emplace();
        }
        TTemplateBench b;
        written[plans ? 0 : 1] = b.Run(text);
        EXPECT_EQ(b.Messages(), "");
    }
    EXPECT_EQ(written[0], written[1]);
    EXPECT_EQ(written[0],
              "<2147778560 32768 2147811327 2147188735 -4503597479591936 9005635502080000 "
              "-100003840>\n"
              "<3221520384 1073774592 3221553151 1073446911 -4503596405850112 13507834970112000 "
              "-200003584>\n"
              "<4295262208 32768 4295294975 8589639679 -4503595332108288 18010034438144000 "
              "-300003328>\n");
}

// An assignment reads its operands as their texts read, on the pass that runs the statement and
// on those that run from its plan alike, whatever number or text the symbols held before.
TEST(TemplateRun, PlannedAssignmentsReadEveryValueAsItsText) {
    struct TRow {
        const char* value;
        const char* line; // of each pass
    };
    const std::vector<TRow> rows = {
        {"5", "<5 25 9> above"},
        {"08", "<8 40 15> above"},
        {" 5", "<5 25 9> above"},
        {"1e3", "<1000 5000 1999> above"},
        {"2.5", "<2.5 12.5 4> above"},
        {"-0", "<0 0 -1>"},
        {"-7", "<-7 -35 -15>"},
        {"9223372036854775807",
         "<9223372036854775808 46116860184273879040 18446744073709551616> above"},
        {"0x1F", "<0x1F 5 0x1F>"},
        {"word", "<word 5 word>"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.value);
        TTemplateBench b;
        b.mp.DefineGlobal("S", row.value);
        const std::string out = b.Run("%for i from [1..3]\n"
                                      "%:A=%S\n"
                                      "%:A+=0\n"
                                      "%:B=5\n"
                                      "%:B*=%S\n"
                                      "%:C=%S\n"
                                      "%:C-=1\n"
                                      "%:C+=%A\n"
                                      "%if S >. \"1\"\n"
                                      "<%A %B %C> above\n"
                                      "%else\n"
                                      "<%A %B %C>\n"
                                      "%endif\n"
                                      "%endfor\n");
        const std::string line = row.line + std::string("\n");
        EXPECT_EQ(out, line + line + line);
        const std::string messages = b.Messages();
        const std::string pass = messages.substr(0, messages.size() / 3);
        EXPECT_EQ(messages, pass + pass + pass);
    }
    // A symbol written as a number, then as text, then as a number again.
    TTemplateBench b;
    EXPECT_EQ(b.Run("%for i from [1..3]\n"
                    "%:N=%i\n"
                    "%:N*=3\n"
                    "%define! N word\n"
                    "%:M=%N\n"
                    "%define! N 08\n"
                    "%:N+=1\n"
                    "%:N*=%N\n"
                    "%:M+=1\n"
                    "<%N %M>\n"
                    "%endfor\n"),
              "<81 word>\n<81 word>\n<81 word>\n");
    std::string perPass;
    for (int pass = 0; pass < 3; ++pass) {
        perPass += "at line 9: Incorrect value of expression result (left-side) variable, not a "
                   "number (file: Test.drv)\n";
    }
    EXPECT_EQ(b.Messages(), perPass);
}

// Number formats of a plain macro or of digits are written from the line's plan; a value that
// is no number of the form's base, and a number the format refuses, take the full scan with
// its messages.
TEST(TemplateRun, PlannedNumberFormatsWriteAsTheFullScanDoes) {
    TTemplateBench b;
    b.mp.DefineGlobal("Big", "70000");
    b.mp.DefineGlobal("Neg", "-5");
    b.mp.DefineGlobal("Hx", "1f");
    b.mp.DefineGlobal("Bits", "101");
    b.mp.DefineGlobal("Text", "abc");
    EXPECT_EQ(
        b.Run("%for i from [254..256]\n"
              "%#l%i %#w%i %#d%i %#B%i %#dd%i %#Hw%Hx %#2d%Bits %#d-%i %#l65536\n"
              "%#b%i|%#w%Big|%#d%Neg|%#l%Text|%#l%'i'0\n" // the digit after lengthens it
              "%endfor\n"),
        "000000FE 00FE 254 11111110 254 001F 5 -254 00010000\nFE|%#w70000|-5|%#labc|000009EC\n"
        "000000FF 00FF 255 11111111 255 001F 5 -255 00010000\nFF|%#w70000|-5|%#labc|000009F6\n"
        "00000100 0100 256 100000000 256 001F 5 -256 00010000\n%#b256|%#w70000|-5|%#labc|"
        "00000A00\n");
    // The full scan goes from the right: per pass the text's error, then the word's.
    const std::string textAndWord =
        "at line 3: error in %# formating parameter (or bad number format) (file: Test.drv)\n"
        "at line 3: Error in %#w number, unsigned word expected (file: Test.drv)\n";
    EXPECT_EQ(b.Messages(),
              textAndWord + textAndWord + textAndWord +
                  "at line 3: Error in %#b number, unsigned byte expected (file: Test.drv)\n");
}

// A symbol's number, as its table remembers it (written by arithmetic, or read once from its
// text), and a short decimal value are formatted and computed without reading the text
// again: every format and expression writes, and refuses, what the full scan gives for the
// value's text, at the edges of each format and of the numbers a table remembers.
TEST(TemplateRun, NumberFormatsOfRememberedNumbersWriteAsTheFullScanDoes) {
    const std::vector<std::string> values = {"0",
                                             "00",
                                             "007",
                                             "255",
                                             "256",
                                             "65535",
                                             "65536",
                                             "4294967295",
                                             "4294967296",
                                             "-3",
                                             "-0",
                                             "1.5",
                                             "12 ",
                                             "999999999999999999",
                                             "9999999999999999999",
                                             "18446744073709551615",
                                             "18446744073709551616"};
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        const test::TPlannedAndFull r = test::RunPlannedAndFull(
            [&](TTemplateBench& b) { b.mp.DefineGlobal("X", value); },
            [](std::string_view lead) {
                return "%for i from [1..2]\n"
                       "%:W=%X\n"
                       "%:W+=0\n" +
                       std::string(lead) +
                       "[%#d%X|%#b%X|%#w%X|%#l%X|%#B%X|%#d-%X|%#B-%X|%#dd%X|%#2B%X|%#d%W|%#w%W|"
                       "%#l%W|%#B-%W|%#R%X|%EXPR(%X+1)|%EXPR(%W*2)]\n%endfor\n";
            });
        EXPECT_EQ(r.planned, r.full);
        EXPECT_EQ(r.plannedMessages, r.fullMessages);
    }
}

// A symbol that statements compute on keeps its number as a number between its readings: read
// as text in a line, a definition, a comparison with a literal of any form, a number format or
// an expression, and after the table changes meanwhile, it is what the full reading gives (the
// conditions in parentheses, which take no plan, and the lines after "%%").
TEST(TemplateRun, ComputedSymbolsReadAsTheFullReadingReadsThem) {
    const test::TPlannedAndFull r = test::RunPlannedAndFull(
        [](TTemplateBench& b) { b.mp.DefineGlobal("Base", "-3"); },
        [](std::string_view lead) {
            const std::string l(lead);
            const auto c = [&](const std::string& condition) {
                return lead.empty() ? condition : "(" + condition + ")";
            };
            return "%for i from [1..12]\n"
                   "%:N=%i\n"
                   "%:N*=7\n"
                   "%:N%=5\n"
                   "%:N+=%Base\n"
                   "%:M=%N\n"
                   "%:M*=%M\n"
                   "%if " +
                   c("N = \"0\"") + "\n" + l + "zero %N\n" + "%elif " +
                   c("N == \"-1\" & M = \"1\"") + "\n" + l + "minus one %M\n" + "%elif " +
                   c("N = \"01\" | N = \"-0\" | N != \"1\" & N = \"1\"") + "\n" + l + "never\n" +
                   "%elif " + c("N <. \"-2.5\"") + "\n" + l + "below %N\n" + "%elif " +
                   c("N >. \"1.5\" | N > \"-3\"") + "\n" + l + "above %N\n" + "%else\n" + l +
                   "else %N\n" +
                   "%endif\n"
                   "%define! D [%N]\n"
                   "%if " +
                   c("i = \"6\"") + "\n" +
                   "%define Extra %i\n"
                   "%endif\n" +
                   l + "%D %#d%M %#w%M %EXPR(%N+%M) %'N'%'M'\n" + "%endfor\n" + l +
                   "last %N %M %D\n";
        });
    EXPECT_EQ(r.planned, r.full);
    EXPECT_EQ(r.plannedMessages, r.fullMessages);
    EXPECT_EQ(r.plannedMessages, "");
    for (const char* line : {"minus one 1\n[-1] 1 0001 0 -11\n", "above 1\n", "else -2\n",
                             "zero 0\n", "below -3\n", "last 1 1 [1]\n"}) {
        EXPECT_NE(r.planned.find(line), std::string::npos) << line << " in\n" << r.planned;
    }
    EXPECT_EQ(r.planned.find("never"), std::string::npos);
}

// The time stamp takes no part in the tables a replayed run starts from, so a new minute does
// not make every run again; a run that reads it, in a line or in a condition, is never replayed.
TEST(TemplateRun, TheTimeStampLeavesTheTablesDigestAndMakesARunUnreplayable) {
    TTemplateBench b;
    b.mp.DefineGlobal("TimeStamp", "Tuesday, 07:59");
    b.mp.DefineGlobal("Port", "B");
    const std::uint64_t digest = b.mp.TablesDigest();
    b.mp.RedefineGlobal("TimeStamp", "Tuesday, 08:00");
    EXPECT_EQ(b.mp.TablesDigest(), digest);
    b.mp.RedefineGlobal("Port", "C");
    EXPECT_NE(b.mp.TablesDigest(), digest);
    const struct {
        const char* text;
        bool replayable;
    } runs[] = {
        {"port %Port\n", true},
        {"/* %TimeStamp */\n", false},
        {"%if TimeStamp == \"x\"\nx\n%endif\n", false},
    };
    for (const auto& run : runs) {
        TMacroProcessor::TRunTrace trace;
        b.mp.SetRunTrace(&trace);
        (void)b.Run(run.text);
        b.mp.SetRunTrace(nullptr);
        EXPECT_EQ(trace.replayable, run.replayable) << run.text;
    }
}

// A redefinition remembers where its name was found; any other change of the table, a name
// of another letter case among them, makes it look again.
TEST(TemplateRun, RedefinitionsInALoopFindTheirSymbolAfterEveryChange) {
    TTemplateBench b;
    EXPECT_EQ(b.Run("%for i from [1..2]\n"
                    "%define! V a%i\n"
                    "%undef V\n"
                    "%define! V b%i\n"
                    "%define! W %V\n"
                    "%define! w c%i\n"
                    "%V %W\n"
                    "%endfor\n"),
              "b1 \nb2 \n");
    // "w" took the place of "W", whose name is looked up in its own letter case.
    EXPECT_EQ(b.Messages(), "at line 7: Unknown macro: \"W\" (file: Test.drv)\n"
                            "at line 7: Unknown macro: \"W\" (file: Test.drv)\n");
}

// A planned line remembers where it found each symbol; a new value in the same place, a symbol
// deleted and defined again, and a loop variable of the same name are each seen on the next pass.
TEST(TemplateRun, PlannedLinesFindTheirSymbolsAfterEveryChange) {
    TTemplateBench b;
    b.mp.DefineGlobal("G", "g");
    EXPECT_EQ(b.Run("%define V v0\n"
                    "%for i from [1..3]\n"
                    "%V %G\n"
                    "%define! V v%i\n"
                    "%if %i == \"2\"\n"
                    "%undef V\n"
                    "%define V w%i\n"
                    "%endif\n"
                    "%for G from [7..7]\n"
                    "%V %G\n"
                    "%endfor\n"
                    "%endfor\n"),
              "v0 g\nv1 7\nv1 g\nw2 7\nw2 g\nv3 7\n");
    EXPECT_EQ(b.Messages(), "");
}

// A redefinition whose value is one macro puts each pass's value where the last one went; a
// table changed meanwhile (a symbol added in front of it) or a loop over values that hold a tab
// make it take the full way again.
TEST(TemplateRun, RedefinitionsInPlaceHoldOnlyWhileTheirTableAndLoopDo) {
    TTemplateBench b;
    b.mp.DefineGlobal("Plain", std::string{'\x01', '7', '\x03', '8', '\x03', '9', '\x02'});
    b.mp.DefineGlobal("Tabbed", std::string{'\x01', 'a', '\t', 'b', '\x03', 'c', '\t', 'd', '\x03',
                                            'e', '\t', 'f', '\x02'});
    EXPECT_EQ(b.Run("%for i from [1..5]\n"
                    "%define! V %i\n"
                    "%if %i == \"3\"\n"
                    "%define A a\n"
                    "%endif\n"
                    "%V\n"
                    "%endfor\n"
                    "%A %V\n"
                    "%for k from [1..2]\n"
                    "%if %k == \"1\"\n"
                    "%define! Src Plain\n"
                    "%else\n"
                    "%define! Src Tabbed\n"
                    "%endif\n"
                    "%for x from %Src\n"
                    "%define! W %x\n"
                    "<%W>\n"
                    "%endfor\n"
                    "%endfor\n"),
              "1\n2\n3\n4\n5\na 5\n<7>\n<8>\n<9>\n<a       b>\n<c       d>\n<e       f>\n");
    EXPECT_EQ(b.Messages(), "");
}

// From its third pass on, a loop body's planned line is written with its symbols' values as it
// last found them, for as long as none of them changed: a value written in place (of the same
// length as well), a symbol that comes in front of it, and a new scope with its own loop values
// are each seen on the pass that follows.
TEST(TemplateRun, LoopBodyLinesFollowEveryChangeOfTheirSymbols) {
    struct TCase {
        const char* name;
        const char* text;
        const char* output;
    };
    const TCase cases[] = {
        {"same_length_in_place",
         "%for i from [1..6]\n"
         "<%A|%i|%'A'|%i>\n"
         "%if %i == \"3\"\n"
         "%define_prj! A z\n"
         "%elif %i == \"5\"\n"
         "%define_prj! A a\n"
         "%endif\n"
         "%endfor\n",
         "<a|1|a|1>\n<a|2|a|2>\n<a|3|a|3>\n<z|4|z|4>\n<z|5|z|5>\n<a|6|a|6>\n"},
        {"shadowed",
         "%define C t\n"
         "%for i from [1..5]\n"
         "<%C|%i>\n"
         "%if %i == \"3\"\n"
         "%define_prj C g\n"
         "%endif\n"
         "%endfor\n",
         "<t|1>\n<t|2>\n<t|3>\n<g|4>\n<g|5>\n"},
        {"skipped_redefinition",
         "%define V v\n"
         "%for i from [1..5]\n"
         "<%V>\n"
         "%if %i != \"3\"\n"
         "%define! V %i\n"
         "%endif\n"
         "%endfor\n",
         "<v>\n<1>\n<2>\n<2>\n<4>\n"},
        {"scopes",
         "%for j from [1..2]\n"
         "%for i from [1..3]\n"
         "%define! Last %i\n"
         "<%j.%i %B>\n"
         "%endfor\n"
         "%define_prj! B c%j\n"
         "%endfor\n"
         "%for i from [4..6]\n"
         "<%i %B %Last>\n"
         "%endfor\n",
         "<1.1 b>\n<1.2 b>\n<1.3 b>\n<2.1 c1>\n<2.2 c1>\n<2.3 c1>\n"
         "<4 c2 3>\n<5 c2 3>\n<6 c2 3>\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTemplateBench b;
        b.mp.DefineGlobal("A", "a");
        b.mp.DefineGlobal("B", "b");
        EXPECT_EQ(b.Run(c.text), c.output);
        EXPECT_EQ(b.Messages(), "");
    }
}

// A line whose symbols a redefinition changes on every pass goes on reading them as they stand
// on each pass, and writes and reports as the full reading does (the plans off) whatever a value
// turns into: a tab, a macro, a list, nothing, a value of another length, a number its format
// refuses or no number, and after a new symbol changes the table.
TEST(TemplateRun, LinesOfSymbolsRedefinedOnEveryPassWriteAsTheFullReadingDoes) {
    const std::string text = "%define V v\n"
                             "%define W w\n"
                             "%for i from [1..14]\n"
                             "%if %i == \"6\"\n"
                             "%define! V %Tab\n"
                             "%elif %i == \"7\"\n"
                             "%define! V %Pct\n"
                             "%elif %i == \"8\"\n"
                             "%define! V %List\n"
                             "%elif %i == \"9\"\n"
                             "%define! V %None\n"
                             "%elif %i == \"11\"\n"
                             "%define New n\n"
                             "%define! V w%'i'x\n"
                             "%else\n"
                             "%define! V v%i\n"
                             "%endif\n"
                             "<%V|%i|%'V'|%W>\n"
                             "%define! W %'V'%i\n"
                             "%if %i == \"9\"\n"
                             "%define! N x\n"
                             "%elif %i == \"10\"\n"
                             "%define! N 300\n"
                             "%elif %i == \"12\"\n"
                             "%define! N %List\n"
                             "%else\n"
                             "%define! N %i\n"
                             "%endif\n"
                             "[%#b%N|%#l%i|%#d%N|%'V']\n"
                             "%endfor\n";
    std::string written[2];
    std::string reported[2];
    for (const bool plans : {true, false}) {
        std::optional<TRepeatCachesOff> off;
        if (!plans) {
            off.emplace();
        }
        TTemplateBench b;
        b.mp.DefineGlobal("Tab", "a\tb");
        b.mp.DefineGlobal("Pct", "%%Y");
        b.mp.DefineGlobal("Y", "y");
        b.mp.DefineGlobal("List", std::string{'\x01', 'p', '\x03', 'q', '\x02'});
        b.mp.DefineGlobal("None", "");
        written[plans ? 0 : 1] = b.Run(text);
        reported[plans ? 0 : 1] = b.Messages();
    }
    EXPECT_EQ(written[0], written[1]);
    EXPECT_EQ(reported[0], reported[1]);
    // The passes before the changes and after them as well.
    EXPECT_NE(written[0].find("<v4|4|v4|v33>\n[04|00000004|4|v4]\n<v5|5|v5|v44>\n"),
              std::string::npos)
        << written[0];
    EXPECT_NE(written[0].find("<w11x|11|w11x|v1010>\n[0B|0000000B|11|w11x]\n"
                              "<v12|12|v12|w11x11>\n"),
              std::string::npos)
        << written[0];
    EXPECT_NE(written[0].find("[0E|0000000E|14|v14]\n"), std::string::npos) << written[0];
    EXPECT_NE(reported[0].find("unsigned byte expected"), std::string::npos) << reported[0];
}

// Planned directives of an included file, whose lines the include puts among the run's own,
// follow each pass as the template's own lines do.
TEST(TemplateRun, PlannedDirectivesOfAnIncludeInALoop) {
    TTemplateBench b;
    b.owner.files["Drivers\\Inc.drv"] = {"%if %i == \"2\"", "two %i", "%elif for_last",
                                         "last %i",         "%endif", "%define! V %i"};
    EXPECT_EQ(b.Run("%for i from [1..4]\n"
                    "%include Inc.drv\n"
                    "<%V>\n"
                    "%endfor\n"),
              "<1>\ntwo 2\n<2>\n<3>\nlast 4\n<4>\n");
    EXPECT_EQ(b.Messages(), "");
}

// After its first pass a loop makes room in the output for the passes that remain, as many as
// the first one wrote; a first pass that writes much more than the others costs a bounded room.
TEST(TemplateRun, ALoopMakesRoomForItsOutputWithinABound) {
    TTemplateBench b;
    EXPECT_EQ(b.Run("%for i from [1..3]\n%i\n%endfor\nend\n"), "1\n2\n3\nend\n");
    // Room for all 1500 passes at once: the lines move no more after the first pass.
    b.output = {};
    int moves = 0;
    const std::string* lines = nullptr;
    b.owner.onGeneratedLine = [&] {
        if (b.output.data() != lines) {
            lines = b.output.data();
            ++moves;
        }
    };
    b.Run("%for i from [1..1500]\n%i\n%endfor\n");
    b.owner.onGeneratedLine = nullptr;
    ASSERT_EQ(b.output.size(), 1500U);
    EXPECT_EQ(moves, 2); // the first line's room, then the loop's
    b.output = {};
    b.Run("%for j from [1..5000]\n"
          "%if %j == \"1\"\n"
          "%for i from [1..1000]\n<%i>\n%endfor\n"
          "%endif\n"
          "%endfor\n");
    ASSERT_EQ(b.output.size(), 1000U);
    EXPECT_LE(b.output.capacity(), std::size_t{1200000}); // not 1000 lines for each pass
    EXPECT_EQ(b.Messages(), "");
}

// Runs text once for each line at which the owner reports a cancel: the output is what the
// lines reached until then wrote.
void CheckCancelPoints(const std::string& text, const std::vector<std::string>& written) {
    for (std::size_t cancelAt = 1; cancelAt <= written.size() + 1; ++cancelAt) {
        SCOPED_TRACE(written.size());
        TTemplateBench b;
        b.owner.cancelAtCheck = static_cast<int>(cancelAt);
        std::string expected;
        for (std::size_t n = 0; n < std::min(cancelAt, written.size()); ++n) {
            expected += written[n].empty() ? "" : written[n] + "\n";
        }
        EXPECT_EQ(b.Run(text), expected) << cancelAt;
        EXPECT_EQ(b.owner.cancelChecks, static_cast<int>(std::min(cancelAt, written.size())))
            << cancelAt;
    }
}

// The run looks for a cancel once after every line it runs, in a loop's body as elsewhere, and
// stops after the line it finds one at: the output is what the lines run until then wrote. A
// skipped branch it goes past to the next line of its chain runs none of its lines; with every
// line walked (RepeatCachesOn false) it runs them too.
TEST(TemplateRun, ACancelStopsTheRunAfterTheLineItIsFoundAt) {
    const std::string text = "%for i from [1..3]\n"
                             "a%i\n"
                             "%if %i == \"2\"\n"
                             "b%i\n"
                             "%endif\n"
                             "%endfor\n"
                             "c\n";
    // What each line the run reaches writes, in the order it reaches them.
    const std::vector<std::string> jumped = {"", "a1", "",   "", "", "a2", "", "b2",
                                             "", "",   "a3", "", "", "",   "c"};
    const std::vector<std::string> walked = {"", "a1", "",   "", "", "", "a2", "", "b2",
                                             "", "",   "a3", "", "", "", "",   "c"};
    for (const bool walk : {false, true}) {
        std::optional<TRepeatCachesOff> off;
        if (walk) {
            off.emplace();
        }
        CheckCancelPoints(text, walk ? walked : jumped);
    }
}

// The last pass of a loop and every m-th one ("for_last_mod4" and the like) counted from the
// loop's first value, up or down, over a range or a list.
TEST(TemplateRun, ForLastConditionsOfEveryModulus) {
    TTemplateBench b;
    b.mp.DefineGlobalList("Items", std::make_unique<TListInfo>(std::vector<std::string>{
                                       "p", "q", "r", "s", "t", "u", "v", "w", "x"}));
    for (const int mod : {0, 4, 8, 16}) {
        const std::string word = mod == 0 ? "for_last" : "for_last_mod" + std::to_string(mod);
        for (const char* from : {"from [1..19]", "fromdown [1..19]", "from Items"}) {
            const std::string_view walk(from);
            const bool down = walk.find("down") != std::string_view::npos;
            const int count = walk.find("Items") != std::string_view::npos ? 9 : 19;
            // A walk down a range counts its passes down to 0 and never tells its last one.
            std::string expected;
            for (int pass = 0; pass < count; ++pass) {
                const int counter = down ? count - 1 - pass : pass;
                const bool last =
                    (!down && pass == count - 1) || (mod != 0 && counter % mod == mod - 1);
                expected += last ? "L" : ".";
            }
            const std::string text = b.Run(std::string("%for i ") + from + "\n%if " + word +
                                           "\nL\n%else\n.\n%endif\n%endfor\n");
            std::string got;
            for (const char c : text) {
                got += c == '\n' ? "" : std::string(1, c);
            }
            EXPECT_EQ(got, expected) << word << " " << from;
        }
    }
    EXPECT_EQ(b.Messages(), "");
}

TEST(TemplateRun, ErrorsNameLineAndFile) {
    TTemplateBench b;
    b.Run("a\nb\n%Missing\n", "Drivers\\Timer.drv");
    ASSERT_EQ(b.owner.messages.size(), 1u);
    EXPECT_EQ(b.owner.messages[0].text,
              "at line 3: Unknown macro: \"Missing\" (file: Drivers\\Timer.drv)");
    EXPECT_EQ(b.owner.messages[0].flags, 0x20u);   // kind 5
    EXPECT_EQ(b.owner.messages[0].group, "Timer"); // the run title without a component
    EXPECT_EQ(b.mp.GroupText(), "Dadarev Studio");
}

TEST(TemplateRun, MessagesGoWhereTheDriverExtensionSays) {
    struct Row {
        const char* name;
        const char* extension;
        bool component;
        const char* groupText;
        std::size_t ownerMessages;
        std::size_t componentReports;
        std::size_t remembered;
    };
    const Row rows[] = {
        {"plain_without_component", "", false, "", 1, 0, 0},
        {"plain_with_component", "", true, "G", 0, 1, 0},
        {"change_script_group", "chg", true, "G", 1, 0, 0},
        {"change_script_no_group", "chg", true, "", 0, 1, 0},
        {"remember_runs", "never@:rmbr_all", false, "G", 0, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTemplateBench b;
        test::TFakeComponent component;
        b.mp.SetDriverExtension(row.extension);
        b.param.component = row.component ? &component : nullptr;
        b.param.groupText = row.groupText;
        b.Run("%Missing");
        EXPECT_EQ(b.owner.messages.size(), row.ownerMessages);
        EXPECT_EQ(component.reports.size(), row.componentReports);
        EXPECT_EQ(b.mp.RememberedErrors().size(), row.remembered);
    }
    // Flags: the bit of the kind, plus the script mark of bean-level class 1 or the tool mark.
    TTemplateBench script;
    test::TFakeComponent component;
    script.owner.messageClass = 1;
    script.mp.SetDriverExtension("chg");
    script.param.component = &component;
    script.param.groupText = "G";
    script.Run("%Missing");
    ASSERT_EQ(script.owner.messages.size(), 1u);
    EXPECT_EQ(script.owner.messages[0].flags, (1u << 5) | 0x2000u);
    EXPECT_EQ(script.owner.messages[0].group, "G");
    TTemplateBench tool;
    tool.mp.SetToolMessages(true);
    tool.Run("%Missing", "Drivers\\Tool.drv");
    ASSERT_EQ(tool.owner.messages.size(), 1u);
    EXPECT_EQ(tool.owner.messages[0].flags, (1u << 5) | 0x400u);
    EXPECT_EQ(tool.owner.messages[0].group, "Tool");
    TTemplateBench quiet;
    quiet.owner.messageClass = 4;
    quiet.Run("%Missing");
    EXPECT_TRUE(quiet.owner.messages.empty());
}

TEST(TemplateRun, GuardsOfTheRun) {
    TTemplateBench b;
    TMacroProcParam noDestination;
    EXPECT_THROW(b.mp.ProcessDriverFile(noDestination), std::runtime_error);
    EXPECT_FALSE(b.mp.Running());

    b.param.discardOutput = true;
    EXPECT_EQ(b.Run("a\nb"), "");
    EXPECT_EQ(b.mp.ScratchOutput().size(), 2u);
    b.param.discardOutput = false;

    // The template is read through the data roots when no lines are given.
    b.owner.files["Drivers\\T.drv"] = {"from file"};
    std::vector<std::string> out;
    TMacroProcParam p;
    p.sourceName = "Drivers\\T.drv";
    p.destination = &out;
    b.mp.ProcessDriverFile(p);
    EXPECT_EQ(out, std::vector<std::string>{"from file"});
    p.sourceName = "Drivers\\Missing.drv";
    b.mp.ProcessDriverFile(p);
    EXPECT_EQ(b.Messages(),
              "at line 1: Error in reading driver source: \"Drivers\\Missing.drv\" (file: "
              "Drivers\\Missing.drv)\n");
}

TEST(TemplateRun, ARunStartedInsideARunDoesNothing) {
    TTemplateBench b;
    std::vector<std::string> innerLines{"inner"};
    std::vector<std::string> innerOut;
    TMacroProcParam inner;
    inner.sourceLines = &innerLines;
    inner.destination = &innerOut;
    b.owner.onGeneratedLine = [&] { b.mp.ProcessDriverFile(inner); };
    EXPECT_EQ(b.Run("outer"), "outer\n");
    EXPECT_TRUE(innerOut.empty());
}

TEST(TemplateRun, ExitEndsTheRunWithoutEofChecks) {
    TTemplateBench b;
    EXPECT_EQ(b.Run("a\n%if \"1\" == \"1\"\n%exit^\nb\n"), "a\n");
    EXPECT_EQ(b.Messages(), "");
    EXPECT_EQ(b.Run("a\n%exit\nb\n"), "a\nb\n");
}

TEST(TemplateRun, UnclosedLevelsAreReportedOnce) {
    TTemplateBench b;
    b.Run("%if \"1\" == \"1\"\n%if \"1\" == \"1\"\nx");
    EXPECT_EQ(b.Messages(),
              "at line 4: \"%endif\" not found (EOF not expected) (file: Test.drv)\n");
    TTemplateBench s;
    s.Run("%SUBROUTINE Sub\nx");
    EXPECT_EQ(s.Messages(),
              "at line 3: %SUBROUTINE_END not found (EOF not expected) (file: Test.drv)\n");
    TTemplateBench c;
    c.Run("%for i from [1..2]\nx");
    EXPECT_EQ(c.Messages(),
              "at line 3: \"%endfor\" not found (EOF not expected) (file: Test.drv)\n");
}

TEST(ProjectPath, ExtraFileNamesStayInsideTheProject) {
    struct Row {
        const char* name;
        const char* stored;
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        {"plain", "Code\\Extra.txt", "/prj/Code/Extra.txt"},
        {"dot_steps_inside", "a\\..\\b\\.\\c.txt", "/prj/b/c.txt"},
        {"leaves_tree", "..\\outside.txt", std::nullopt},
        {"leaves_deeper", "a\\..\\..\\x", std::nullopt},
        {"absolute", "/etc/passwd", std::nullopt},
        {"absolute_inside", "/prj\\Code\\x.c", "/prj/Code/x.c"},
        {"absolute_steps_out", "/prj/Code/../../etc/x", std::nullopt},
        {"absolute_twin_folder", "/prjx/a.c", std::nullopt},
        {"absolute_folder_itself", "/prj/", std::nullopt},
        {"drive", "C:\\x.txt", std::nullopt},
        {"network", "\\\\server\\x", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ResolveInsideProject("/prj", row.stored), row.expected);
    }
}

// The project's extra files and the data files of %include fold "." and ".." by one rule: the
// steps the fold gives are the ones the project reader lands on.
TEST(ProjectPath, StepsAreFoldedByTheSharedRule) {
    struct Row {
        const char* name;
        const char* stored;
        std::optional<std::string> steps;
    };
    const Row rows[] = {
        {"plain", "Code\\x.c", "Code/x.c"},
        {"inner_parent", "CODE\\..\\OUT\\x.c", "OUT/x.c"},
        {"dot_and_doubles", ".\\Code\\\\.\\x.c", "Code/x.c"},
        {"native_separators", "Code/sub/../x.c", "Code/x.c"},
        {"trailing_blank", "Code\\x.c ", "Code/x.c "},
        {"leading_parent", "..\\X\\x.c", std::nullopt},
        {"climbs_after_a_step", "a\\..\\..\\x", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto steps = StepsInside(row.stored);
        std::optional<std::string> joined;
        if (steps) {
            joined = std::string();
            for (const std::string_view s : *steps) {
                *joined += (joined->empty() ? "" : "/") + std::string(s);
            }
        }
        EXPECT_EQ(joined, row.steps);
        EXPECT_EQ(ResolveInsideProject("/prj", row.stored),
                  row.steps ? std::optional<std::string>("/prj/" + *row.steps) : std::nullopt);
    }
}

TEST(ProjectPath, ExistingFoldersKeepTheirLetterCase) {
    test::TTestFolder dir;
    dir.Write("Code/Old.c", "x");
    EXPECT_EQ(ResolveInsideProject(dir.Path(), "CODE\\old.c"), dir.File("Code/Old.c"));
    EXPECT_EQ(ResolveInsideProject(dir.Path(), "code\\New.c"), dir.File("Code/New.c"));
}

TEST(TemplateRun, ExtraFilesAreWrittenOnlyInsideTheProject) {
    TTemplateBench b;
    b.owner.projectDir = "/prj";
    std::vector<TExtraFileEntry> extra;
    b.param.extraFiles = &extra;
    b.param.extraFileMode = 1;
    // The file directives are another unit's; the entries are made while the run is going.
    b.owner.onGeneratedLine = [&] {
        for (const char* name : {"ok.txt", "..\\evil.txt"}) {
            auto f = std::make_unique<TExtraFile>();
            f->lines = {"line"};
            extra.push_back({name, std::move(f)});
        }
    };
    b.Run("x");
    ASSERT_EQ(b.owner.saved.size(), 1u);
    EXPECT_EQ(b.owner.saved.begin()->first, "/prj/ok.txt");
    EXPECT_EQ(b.Messages(), "Error during writing file \"..\\evil.txt\"\n");
    ASSERT_EQ(extra.size(), 1u); // mode 1 keeps the entry without its object
    EXPECT_EQ(extra[0].name, "ok.txt");
    EXPECT_EQ(extra[0].file, nullptr);
}

} // namespace
} // namespace ds

namespace ds {
namespace {

TEST(TemplateRun, TimeStampLinesAreRecordedWhileExpanding) {
    test::TTemplateBench b;
    b.mp.DefineGlobal("TimeStamp", "12:00");
    std::vector<std::pair<std::string, std::size_t>> stamps;
    b.param.timeStampLines = &stamps;
    b.owner.onGeneratedLine = [&] { b.mp.SetOutputFileName("Cpu.c"); };
    EXPECT_EQ(b.Run("first\n/* %TimeStamp */\n%if %TimeStamp == \"12:00\"\nx\n%endif"),
              "first\n/* 12:00 */\nx\n");
    // Only the text line counts, at the index it gets in the output; the condition does not.
    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_EQ(stamps[0], (std::pair<std::string, std::size_t>{"Cpu.c", 1}));

    // By output list, a section without a module file records its stamps too; by name it
    // cannot.
    std::vector<std::pair<const TTextLines*, std::size_t>> outputs;
    b.param.timeStampOutputs = &outputs;
    b.owner.onGeneratedLine = [&] { b.mp.SetOutputFileName(""); };
    stamps.clear();
    EXPECT_EQ(b.Run("first\n/* %TimeStamp */"), "first\n/* 12:00 */\n");
    EXPECT_TRUE(stamps.empty());
    EXPECT_EQ(outputs, (std::vector<std::pair<const TTextLines*, std::size_t>>{{&b.output, 1}}));
}

TEST(TemplateRun, ChangedItemConditions) {
    test::TTemplateBench b;
    test::TFakeItem group;
    group.name = "Group";
    group.heldSymbol = "Baud";
    test::TFakeComponent component;
    component.items["Settings"] = &group;
    b.param.component = &component;
    const std::string text = "%if changed(Baud)\nbaud\n%endif\n"
                             "%if changed(Settings)\ngroup\n%endif\n"
                             "%if changed(_unKnown_)\nunknown\n%endif";
    b.mp.SetChangedItemName("Baud");
    EXPECT_EQ(b.Run(text), "baud\ngroup\n");
    b.mp.SetChangedItemName("");
    EXPECT_EQ(b.Run(text), "unknown\n");
    EXPECT_TRUE(component.reports.empty());
}

} // namespace
} // namespace ds

namespace ds {
namespace {

TEST(TemplateRun, IncludedFilesKeepTheirLineNumbers) {
    test::TTemplateBench b;
    b.owner.files["Drivers\\Inc.drv"] = {"a", "b", "%Missing", "%exit^"};
    b.owner.files["Drivers\\Inc2.drv"] = {"c", "%if \"1\" == \"1\""};
    EXPECT_EQ(b.Run("first\n%include Inc2.drv\nsecond\n%include Inc.drv\n%Missing\nnever"),
              "first\nc\nsecond\na\nb\n\n");
    EXPECT_EQ(b.Messages(),
              "at line 3: %if/%endif mismatch in including (file: Drivers\\Inc2.drv)\n"
              "at line 3: Unknown macro: \"Missing\" (file: Drivers\\Inc.drv)\n");
}

} // namespace
} // namespace ds

namespace ds {
namespace {

// A template that nests `depth` levels of one kind: its lines, the files it includes, and the
// output expected when nothing is refused.
struct TNested {
    std::string text;
    std::map<std::string, std::vector<std::string>> files;
    std::string output;
};

std::string Repeat(std::string_view s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) {
        r += s;
    }
    return r;
}

std::string IncludeName(int k) {
    return "F" + std::to_string(k) + ".inc";
}

TEST(TemplateRun, NestingStopsOneLevelPastTheLimitWithOneMessage) {
    struct Row {
        const char* name;
        std::function<TNested(int)> make;
        std::string where; // position of the message one level past the limit
    };
    const Row rows[] = {
        {"expression_parentheses",
         [](int n) {
             return TNested{
                 "%EXPR(" + Repeat("(", n - 1) + "2" + Repeat(")", n) + "\nend", {}, "2\nend\n"};
         },
         "at line 1: ~ (file: Test.drv)"},
        {"condition_parentheses",
         [](int n) {
             return TNested{"%if " + Repeat("(", n) + "defined(S)" + Repeat(")", n) +
                                "\nyes\n%endif\nend",
                            {},
                            "yes\nend\n"};
         },
         "at line 1: ~ (file: Test.drv)"},
        {"negations",
         [](int n) {
             return TNested{"%if (" + Repeat("!", n - 1) + "defined(Nope))\nyes\n%endif\nend",
                            {},
                            (n - 1) % 2 == 1 ? "yes\nend\n" : "end\n"};
         },
         "at line 1: ~ (file: Test.drv)"},
        {"includes",
         [](int n) {
             TNested t{"%include ..\\" + IncludeName(1) + "\nend", {}, "deep\nend\n"};
             for (int k = 1; k < n; ++k) {
                 t.files[IncludeName(k)] = {"%include ..\\" + IncludeName(k + 1)};
             }
             t.files[IncludeName(n)] = {"deep"};
             return t;
         },
         "at line 1: ~ (file: F256.inc)"},
        {"subroutine_calls",
         [](int n) {
             TNested t{"", {}, "deep\nend\n"};
             for (int k = 1; k <= n; ++k) {
                 t.text += "%SUBROUTINE S" + std::to_string(k) + "\n";
                 t.text += k < n ? "%inclSUB S" + std::to_string(k + 1) + "\n" : "deep\n";
                 t.text += "%SUBROUTINE_END\n";
             }
             t.text += "%inclSUB S1\nend";
             return t;
         },
         // The 256th subroutine is defined on lines 766 to 768 and calls the 257th.
         "at line 767: ~ (file: Test.drv)"},
        {"included_markers",
         [](int n) {
             return TNested{Repeat("%included 9999 M\n", n) + "deep", {}, "deep\n"};
         },
         "at line 1: ~ (file: M)"},
    };
    const std::string message = "Template nesting too deep (more than 256 levels)";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTemplateBench at;
        at.mp.DefineGlobal("S", "1");
        TNested nested = row.make(MaxTemplateNesting);
        at.owner.files = nested.files;
        EXPECT_EQ(at.Run(nested.text), nested.output);
        EXPECT_EQ(at.Messages(), "");

        TTemplateBench past;
        past.mp.DefineGlobal("S", "1");
        nested = row.make(MaxTemplateNesting + 1);
        past.owner.files = nested.files;
        EXPECT_EQ(past.Run(nested.text), "");
        std::string expected = row.where;
        expected.replace(expected.find('~'), 1, message);
        EXPECT_EQ(past.Messages(), expected + "\n");
        EXPECT_FALSE(past.mp.Running());
    }
}

TEST(TemplateRun, AFileThatIncludesItselfStopsTheRun) {
    struct Row {
        const char* name;
        std::map<std::string, std::vector<std::string>> files;
        std::string messages;
    };
    const Row rows[] = {
        {"directly",
         {{"A.inc", {"a", "%include ..\\a.INC"}}, {"a.INC", {"same file"}}},
         "at line 2: File includes itself: \"a.INC\" (file: A.inc)\n"},
        {"through_another",
         {{"A.inc", {"%include ..\\B.inc"}}, {"B.inc", {"b", "%include ..\\A.inc"}}},
         "at line 2: File includes itself: \"A.inc\" (file: B.inc)\n"},
        {"the_template",
         {{"A.inc", {"%include ..\\Test.drv"}}, {"Test.drv", {"t"}}},
         "at line 1: File includes itself: \"Test.drv\" (file: A.inc)\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTemplateBench b;
        b.owner.files = row.files;
        b.Run("%include ..\\A.inc\nend");
        EXPECT_EQ(b.Messages(), row.messages);
    }
    // A file included twice one after the other is no cycle.
    TTemplateBench twice;
    twice.owner.files = {{"A.inc", {"a"}}};
    EXPECT_EQ(twice.Run("%include ..\\A.inc\n%include ..\\A.inc"), "a\na\n");
    EXPECT_EQ(twice.Messages(), "");
}

// An included block joins the lines the run has worked out, and what the run knows of the
// others stays: each line is read once, however the files nest and however often a loop meets
// their markers. The templates below take from tens of seconds to minutes if an include, a
// marker or the end of a block makes the run read all its lines again.
TEST(TemplateRun, IncludesCostTheLinesTheyRead) {
    struct Row {
        const char* name;
        std::function<TNested()> make;
    };
    const Row rows[] = {
        // Each file includes the next twice: 4096 blocks of a few lines.
        {"repeated_includes",
         [] {
             constexpr int Depth = 12;
             TNested t{"%include ..\\" + IncludeName(1) + "\nend", {}, ""};
             for (int k = 1; k <= Depth; ++k) {
                 const std::string next = "%include ..\\" + IncludeName(k + 1);
                 t.files[IncludeName(k)] = {"%-- level " + std::to_string(k), next, next};
             }
             t.files[IncludeName(Depth + 1)] = {"%define! X x", "%X"};
             t.output = Repeat("x\n", 1 << Depth) + "end\n";
             return t;
         }},
        // A chain of 250 files of a few lines, read on the first of 50 loop passes and met as
        // markers on the others, before a long text.
        {"chain_in_a_loop",
         [] {
             constexpr int Length = 250;
             TNested t{"%for i from [1..50]\n%include ..\\" + IncludeName(1) + "\n%endfor\n" +
                           Repeat("t\n", 20000) + "end",
                       {},
                       ""};
             for (int k = 1; k < Length; ++k) {
                 t.files[IncludeName(k)] = {"%if %i == \"50\"",
                                            "%define! L" + std::to_string(k) + " 1", "%endif",
                                            "%include ..\\" + IncludeName(k + 1)};
             }
             t.files[IncludeName(Length)] = {"%ifdef L1", "last %i", "%endif"};
             t.output = "last 50\n" + Repeat("t\n", 20000) + "end\n";
             return t;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTemplateBench b;
        const TNested nested = row.make();
        b.owner.files = nested.files;
        EXPECT_EQ(b.Run(nested.text), nested.output);
        EXPECT_EQ(b.Messages(), "");
    }
}

TEST(TemplateRun, ARecursiveSubroutineStopsTheRun) {
    TTemplateBench b;
    EXPECT_EQ(b.Run("%SUBROUTINE R\n%inclSUB R\nr\n%SUBROUTINE_END\n%inclSUB R\nend"), "");
    EXPECT_EQ(b.owner.BareTexts(), "Template nesting too deep (more than 256 levels)\n");
    // The next run starts afresh and reports again.
    EXPECT_EQ(b.Run("%Nope"), "\n");
    EXPECT_EQ(b.owner.BareTexts(), "Template nesting too deep (more than 256 levels)\n"
                                   "Unknown macro: \"Nope\"\n");
}

} // namespace
} // namespace ds
