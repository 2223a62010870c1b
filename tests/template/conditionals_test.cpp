/*
 * Runs whole templates with %if, %ifdef and %for and compares the lines written, the messages and
 * the levels left open at the end. Rows of the plain tables each get a new bench with the same
 * prepared symbols and lists. Tests on repeated loop bodies run their template twice, with the
 * repeat caches on and then off, and hold both runs to the same expectation, because the caches
 * may save work but not change a result. Further tests go to the limits of ranges and nesting, to
 * inherited names and to leaving or freeing a loop while it runs.
 */
#include "template/conditionals.h"

#include "platform/repeat_caches.h"
#include "template/list_info.h"
#include "template/macro_processor.h"
#include "template_test_support.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

using test::TTemplateBench;

struct TConditionalRow {
    std::string name;
    std::string text;
    std::string output;
    // Empty unless given, so a row without it expects that nothing is reported.
    std::string messages = {};
};

// check(true) with the repeat caches on, then check(false) with them off (every line then takes
// the full reading).
template <class Check> void WithCachesOnAndOff(const Check& check) {
    check(true);
    // Switches the caches off for as long as it lives, so it has to be created after the first
    // check and stay until the second is done.
    const TRepeatCachesOff off;
    check(false);
}

void PrepareConditionals(TTemplateBench& b) {
    b.mp.DefineGlobal("T", "1");
    // The pieces keep each hex escape apart from the letter after it, since a, b and c are hex
    // digits too.
    b.mp.DefineGlobal("Packed", "\x01"
                                "a\x03"
                                "b\x03"
                                "c\x02");
    // A list of two items: the first is itself the list of a and b, the second the plain text c.
    b.mp.DefineGlobal("Nest", "\x01\x01"
                              "a\x03"
                              "b\x02\x03"
                              "c\x02");
    // One separator stands between two empty items, so a loop makes two passes. Escapes that
    // follow one another need no cutting, as the backslash ends the one before.
    b.mp.DefineGlobal("EmptyItems", "\x01\x03\x02");
    b.mp.DefineGlobal("Plain", "text");
    b.mp.AddToGlobalList("L", "x");
    b.mp.AddToGlobalList("L", "y");
    // A list that exists and has no items, unlike the name Nothing in the rows, which is not known
    // at all.
    b.mp.DefineGlobalList("Empty", MakeListInfo(0, {}));
}

void RunRows(const std::vector<TConditionalRow>& rows) {
    for (const TConditionalRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new bench for each row, so that symbols, messages and levels of a faulty template do
        // not reach the next one.
        TTemplateBench b;
        PrepareConditionals(b);
        EXPECT_EQ(b.Run(row.text), row.output);
        EXPECT_EQ(b.owner.BareTexts(), row.messages);
        // Has to hold after structure errors as well: a level left open would make later templates
        // start inside a branch.
        EXPECT_EQ(b.mp.ConditionLevel(), 0);
    }
}

TEST(Conditionals, IfElifElseMatrix) {
    const std::string chain = "%if %A == \"1\"\nif\n%elif %B == \"1\"\nelif\n%else\nelse\n%endif\n";
    struct Case {
        const char* name;
        const char* a;
        const char* b;
        const char* output;
    };
    // In the first case both conditions are true, and still just the first branch is written.
    const Case cases[] = {
        {"a_true", "1", "1", "if\n"},
        {"a_false_b_true", "0", "1", "elif\n"},
        {"both_false", "0", "0", "else\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTemplateBench b;
        b.mp.DefineGlobal("A", c.a);
        b.mp.DefineGlobal("B", c.b);
        EXPECT_EQ(b.Run(chain), c.output);
        EXPECT_EQ(b.Messages(), "");
    }
}

TEST(Conditionals, IfStructureErrors) {
    // An error does not stop the template. After a second %else the rest of the chain stays
    // skipped, whereas an %elif after %else is reported and then still tested, so c is written. An
    // %endif that meets a loop is reported and closes that loop: in the row with two loops the
    // single %endfor therefore belongs to j, and x comes out three times. %ifdef expands its name
    // first, so %Plain asks for a symbol called text.
    RunRows({
        {"second_else", "%if T == \"1\"\na\n%else\nb\n%else\nc\n%endif", "a\n",
         "%else without %if\n"},
        {"elif_after_else", "%if T == \"0\"\na\n%else\nb\n%elif T == \"1\"\nc\n%endif", "b\nc\n",
         "%elif without %if\n"},
        {"endif_alone", "%endif\nx", "x\n", "%endif not expected\n"},
        {"else_alone", "%else\nx", "x\n", "%else without %if\n"},
        {"nested_in_skipped", "%if T == \"0\"\n%if T == \"1\"\na\n%else\nb\n%endif\n%endif\nc",
         "c\n"},
        {"endif_closes_for", "%for i from [1..2]\n%endif\nx", "x\n", "%endfor expected\n"},
        {"endif_closes_for_on_every_pass",
         "%for j from [1..3]\n%for i from [1..2]\n%endif\nx\n%endfor", "x\nx\nx\n",
         "%endfor expected\n%endfor expected\n%endfor expected\n"},
        {"ifdef", "%ifdef T\na\n%endif\n%ifdef Nope\nb\n%endif\n%ifndef Nope\nc\n%endif", "a\nc\n"},
        {"ifdef_list", "%ifdef L\na\n%endif", "a\n"},
        {"ifdef_expanded_name", "%ifdef %Plain\na\n%endif", ""},
        {"ifdef_no_condition_chains", "%ifdef T & T\na\n%endif", "a\n",
         "LvlCondition is not allowed in %ifdef\n"},
        {"ifdef_empty_name", "%ifdef\na\n%endif", "", "No parameter (ifdef)\n"},
    });
}

// A skipped branch goes on at the next line of its chain where the lines between do nothing
// while skipped; each template runs in a loop (its first pass and the passes that repeat it)
// with that and with every line walked (RepeatCachesOn false), and both write and report alike,
// line numbers included.
TEST(Conditionals, ChainsJumpedOverRunAsWhenWalked) {
    // M becomes the remainder of i by 3, so the four passes see 1, 2, 0 and 1. The fourth pass
    // repeats the branch of the first. Each row has to bring its own %endfor.
    const std::string loop = "%for i from [1..4]\n%:M=%i\n%:M%=3\n";
    // When a branch changes M, the rest of its chain is not tried again: in pass 1 M goes from 1
    // to 2, "late" is not written, and the next %if finds 2 and writes "now 1". A faulty %elif
    // inside a skipped branch is reported in each of the four passes, so a jump must not pass over
    // it.
    const std::vector<TConditionalRow> rows = {
        {"four_way",
         loop + "%if M = \"0\"\nzero %i\n%elif M = \"1\"\none\n%elif %i == "
                "\"2\"\ntwo\n%else\nelse\n%endif\n%endfor",
         "one\ntwo\nzero 3\none\n"},
        {"nested_and_ifdef",
         loop + "%if M = \"1\"\n%ifdef T\nt%i\n%else\nu\n%endif\n"
                "%elif M = \"2\"\n%if T == \"1\"\n%if %i == \"2\"\nv\n"
                "%endif\n%endif\nw\n%else\n%ifndef T\nx\n%endif\n%endif\n"
                "%endfor",
         "t1\nv\nw\nt4\n"},
        {"condition_changes_in_branch",
         loop + "%if M = \"1\"\n%:M=2\n%elif M = \"2\"\nlate\n"
                "%endif\n%if M = \"2\"\nnow %i\n%endif\n%endfor",
         "now 1\nlate\nnow 2\nnow 4\n"},
        {"elif_after_else",
         loop + "%if M = \"0\"\na\n%else\nb\n%elif M = \"1\"\nc\n%endif\n"
                "%endfor",
         "b\nc\nb\nc\na\nb\nc\n",
         "%elif without %if\n%elif without %if\n%elif without %if\n%elif without %if\n"},
        {"elif_after_else_nested_in_skipped",
         loop + "%if M = \"5\"\n%if T == \"1\"\n%else\n%elif T == \"1\"\n%endif\n%else\n"
                "e%i\n%endif\n%endfor",
         "e1\ne2\ne3\ne4\n",
         "%elif without %if\n%elif without %if\n%elif without %if\n%elif without %if\n"},
        {"skipped_lines_that_act",
         loop + "%if M = \"5\"\n%-BW_METHOD_BEGIN X\n%errorBeep! beep\n"
                "%for j from [1..2]\n%endfor\n%define Q 1\n%- note\n"
                "%else\nk\n%endif\n%endfor",
         "k\nk\nk\nk\n"},
        {"unclosed", loop + "%if M = \"9\"\na\n%elif M = \"8\"\nb\n%endfor\nend", "",
         "%endfor not expected at this level\n\"%endfor\" not found (EOF not expected)\n"},
        {"unclosed_outside_loop", "%if T == \"0\"\na\n%else\nb\n", "b\n",
         "\"%endif\" not found (EOF not expected)\n"},
    };
    for (const TConditionalRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::string walked[2];
        WithCachesOnAndOff([&](bool jumps) {
            TTemplateBench b;
            PrepareConditionals(b);
            EXPECT_EQ(b.Run(row.text), row.output);
            EXPECT_EQ(b.owner.BareTexts(), row.messages);
            // Keeps the complete messages of each run, caches on in the first place and off in the
            // second. BareTexts leaves out the line numbers, so the check above could not notice a
            // jump that reports the wrong line.
            walked[jumps ? 0 : 1] = b.Messages();
        });
        EXPECT_EQ(walked[0], walked[1]);
    }
}

// A loop's value is read as a number once for each value it takes, for the statements,
// "." comparisons, number formats and %EXPR that compute on it: each gives what reading the
// text gives, with the repeat caches on and off (every line then takes the full reading).
TEST(Conditionals, LoopValuesAsNumbers) {
    // In the first row X is i * j. For i = 10 and j = 2 it is 20, which is not above 20, and i is
    // not below 10, so nothing is written; for i = 11 X is 22 and the line appears. Computing on
    // "007" gives 7 + 1 = 8, and a loop that hides v of the outer one must not leave its number
    // behind: after 7 and 8 the outer v still gives 1 * 3 = 3.
    const std::vector<TConditionalRow> rows = {
        {"range_arithmetic",
         "%for j from [1..2]\n%for i from [9..11]\n%:X=%i\n%:X*=%j\n%:Y=%X\n%:Y+=1\n"
         "%if i <. \"10\" | X >. \"20\"\n%i %j %X %Y %EXPR(%i+%j)\n%endif\n%endfor\n%endfor",
         "9 1 9 10 10\n9 2 18 19 11\n11 2 22 23 13\n"},
        {"formats", "%for i from [254..257]\n0x%#w%i %#d%i\n%endfor",
         "0x00FE 254\n0x00FF 255\n0x0100 256\n0x0101 257\n"},
        {"items_not_in_their_one_text",
         "%for v from Nums\n%:X=%v\n%:X+=1\n%X\n%if v <. \"0\"\nbelow %v\n%endif\n%endfor",
         "8\n8\n-3\nbelow -4\n"},
        {"digits_with_leading_zero", "%for v from Digits\n%#d%v %#w%v\n%endfor",
         "7 0007\n12 000C\n"},
        {"shadowed_and_outer",
         "%for v from [1..2]\n%for v from [7..8]\n%:X=%v\n%:X+=%v\n%X\n%endfor\n%:X=%v\n"
         "%:X*=3\n%X\n%endfor",
         "14\n16\n3\n14\n16\n6\n"},
        // Chains of "!=" and "." comparisons on values that are numbers and one that is not,
        // which no "." comparison holds true, not even "<>.".
        {"chains_on_numbers_and_text",
         "%for v from Mixed\n%:N=%v\n%if v != \"x\" & N >=. \"2\"\nA %v\n%endif\n"
         "%if v <>. \"5\" & N != \"7\"\nB %v\n%endif\n%endfor",
         "B 1\nA 5\nA 7\n"},
    };
    for (const TConditionalRow& row : rows) {
        SCOPED_TRACE(row.name);
        WithCachesOnAndOff([&](bool) {
            // Created inside the check, so the second run starts without anything the first one
            // defined or kept.
            TTemplateBench b;
            b.mp.DefineGlobal("Nums", "\x01"
                                      "7\x03"
                                      "007\x03"
                                      "-4\x02");
            b.mp.DefineGlobal("Digits", "\x01"
                                        "007\x03"
                                        "12\x02");
            b.mp.DefineGlobal("Mixed", "\x01"
                                       "1\x03"
                                       "x\x03"
                                       "5\x03"
                                       "7\x02");
            EXPECT_EQ(b.Run(row.text), row.output);
            EXPECT_EQ(b.owner.BareTexts(), row.messages);
        });
    }
}

// Statements and comparisons of a loop body on whole numbers, in and past the range that is
// computed without reals, with errors, redefinitions, nested loops and "%exit" in the body:
// the same lines and the same messages (with their lines) with the repeat caches on and off.
TEST(Conditionals, BodyStatementsOnWholeNumbers) {
    // With i = -5 the first row gives -5 % 3 = -2 with the sign of the left side, -5 & 6 = 2, -5 |
    // -4 = -1, -5 xor 5 = -2, -5 * -3 - 2 = 13 and -5 % -4 = -1. A division by zero leaves X as it
    // was, so adding 1 gives 2 and 3. In the row that redefines S, pass 2 has Y = 4, S becomes 5,
    // and the last addition must use the new value and give 9. A zero result is written without a
    // minus.
    const std::vector<TConditionalRow> rows = {
        {"operators_on_signs",
         "%for i from [-5..5]\n%:A=%i\n%:A%=3\n%:B=%i\n%:B&=6\n%:C=%i\n%:C|=-4\n%:D=%i\n"
         "%:D~=5\n%:E=%i\n%:E*=-3\n%:E-=2\n%:F=%i\n%:F%=-4\n%if A = \"-2\" | E == \"-5\"\n"
         "%A %B %C %D %E %F\n%endif\n%endfor",
         "-2 2 -1 -2 13 -1\n-2 6 -2 -5 4 -2\n1 0 -3 4 -5 1\n"},
        {"at_and_past_the_limit",
         "%:X=67108863\n%:X*=67108863\n%:Y=67108863\n%:Y*=67108864\n%:Z=-67108864\n"
         "%:Z%=7\n%:W=67108863\n%:W+=0.5\n%X %Y %Z %W",
         "4503599493152769 4503599560261632 -4 67108863.5\n"},
        {"remainder_by_zero_in_body", "%for i from [1..2]\n%:X=%i\n%:X%=0\n%:X+=1\n%X\n%endfor",
         "2\n3\n", "at line 3: Division by zero\nat line 3: Division by zero\n"},
        {"redefined_operand",
         "%for i from [1..3]\n%define! S %i\n%:X=%S\n%:X*=%S\n%:X%=%S\n%:Y=%S\n%:Y*=%S\n"
         "%if Y = \"4\"\n%define! S 5\n%endif\n%:Y+=%S\n%X %Y\n%endfor",
         "0 2\n0 9\n0 12\n"},
        {"nested_and_exit",
         "%for j from [1..3]\n%for i from [1..3]\n%:X=%i\n%:X*=%j\n%if X = \"6\"\n%exit^\n"
         "%endif\n%X\n%endfor\n%endfor\nafter",
         "1\n2\n3\n2\n4\n"},
        {"zero_times_negative",
         "%for i from [0..0]\n%:E=%i\n%:E*=-3\n%:F=-4\n%:F%=2\n%E %F\n%endfor", "0 0\n"},
    };
    for (const TConditionalRow& row : rows) {
        SCOPED_TRACE(row.name);
        WithCachesOnAndOff([&](bool) {
            TTemplateBench b;
            EXPECT_EQ(b.Run(row.text), row.output);
            std::string messages;
            for (const std::string& line : test::SplitLines(b.Messages())) {
                if (!line.empty()) {
                    messages += line.substr(0, line.find(" (file: ")) + "\n";
                }
            }
            EXPECT_EQ(messages, row.messages);
        });
    }
}

TEST(Conditionals, ForLoops) {
    // The index belongs to the item and not to the pass: going down, L gives 1:y and then 0:x.
    // for_last_mod4 holds on each fourth pass and on the last, so 0..5 gives 3 and 5. In [-2-0]
    // the second dash separates the limits. A missing "from", a bad low limit or a missing bracket
    // is reported and the loop still runs, while a loop without any interval is skipped. When o is
    // the plain text c, the inner loop has nothing to walk.
    RunRows({
        {"range", "%for i from [1..3]\n%i\n%endfor", "1\n2\n3\n"},
        {"range_down", "%for i fromdown [1..3]\n%i\n%endfor", "3\n2\n1\n"},
        {"range_empty", "%for i from [3..1]\n%i\n%endfor\nend", "end\n"},
        {"range_dash", "%for i from [-2-0]\n%i\n%endfor", "-2\n-1\n0\n"},
        {"range_widths", "%for i from [-10..-9]\n%i\n%endfor\n%for i from [9..10]\n%i\n%endfor",
         "-10\n-9\n9\n10\n"},
        {"named_list", "%for v from L\n%for_index:%v\n%endfor", "1:x\n2:y\n"},
        {"named_list_down", "%for v fromdown L\n%for_index_0:%v\n%endfor", "1:y\n0:x\n"},
        {"packed_symbol", "%for v from Packed\n%v\n%endfor", "a\nb\nc\n"},
        {"packed_down", "%for v fromdown Packed\n%v\n%endfor", "c\nb\na\n"},
        {"empty_items_kept", "%for v from EmptyItems\n[%v]\n%endfor", "[]\n[]\n"},
        {"nested_list_walked_by_inner_loop",
         "%for o from Nest\n%for i from o\n%i\n%endfor\n%endfor", "a\nb\n"},
        {"empty_list", "%for v from Empty\n%v\n%endfor\nend", "end\n"},
        {"unknown_list", "%for v from Nothing\n%v\n%endfor\nend", "end\n"},
        {"plain_symbol_is_no_list", "%for v from Plain\n%v\n%endfor\nend", "end\n"},
        {"for_last", "%for v from Packed\n%if for_last\nlast %v\n%else\n%v\n%endif\n%endfor",
         "a\nb\nlast c\n"},
        {"for_last_mod4", "%for i from [0..5]\n%if for_last_mod4\n%i\n%endif\n%endfor", "3\n5\n"},
        {"for_last_mod8", "%for i from [0..9]\n%if for_last_mod8\n%i\n%endif\n%endfor", "7\n9\n"},
        {"inner_hides_outer", "%for v from [1..2]\n%for v from [7..7]\n%v\n%endfor\n%v\n%endfor",
         "7\n1\n7\n2\n"},
        {"for_in_false_if", "%if T == \"0\"\n%for i from [1..3]\n%i\n%endfor\n%endif\nend",
         "end\n"},
        {"missing_from", "%for i in [1..2]\n%i\n%endfor", "1\n2\n",
         "\"from\" not found in \"for\" command\n"},
        {"empty_interval", "%for i from\nx\n%endfor\nend", "end\n",
         "Error in interval in for command\n"},
        {"bad_low", "%for i from [..2]\n%i\n%endfor", "1\n2\n",
         "Error in number (low limit of the interval)\n"},
        {"missing_bracket", "%for i from [1..2\n%i\n%endfor", "1\n2\n",
         "Error in for range format, \"]\" not found\n"},
        {"endfor_alone", "%endfor\nx", "x\n", "%endfor not expected at this level\n"},
        {"for_index_outside", "%for_index", "\n", "Unknown macro: \"for_index\"\n"},
    });
}

TEST(Conditionals, RangeLimits) {
    TTemplateBench b;
    b.Run("%for i from [0..16384]\n%i\n%endfor");
    // 16385 passes are the most a range may have; the range to 16385 below has one more and is
    // refused.
    ASSERT_EQ(b.output.size(), 16385u);
    for (std::size_t k = 0; k < b.output.size(); ++k) {
        // Stops at the first wrong line, where a check that goes on could report thousands.
        ASSERT_EQ(b.output[k], std::to_string(k)); // across every carry of the digits
    }
    // Numbers are written as numbers; the largest ones fill their digits.
    EXPECT_EQ(b.Run("%for i from [007..011]\n%i\n%endfor"), "7\n8\n9\n10\n11\n");
    // The last value is the largest a signed 64-bit number holds, so the loop must end without
    // stepping past it.
    EXPECT_EQ(b.Run("%for i from [9223372036854775805..9223372036854775807]\n%i\n%endfor"),
              "9223372036854775805\n9223372036854775806\n9223372036854775807\n");
    EXPECT_EQ(b.Run("%for i from [999999999999999999..1000000000000000001]\n%i\n%endfor"),
              "999999999999999999\n1000000000000000000\n1000000000000000001\n");
    b.Run("%for i from [0..16385]\n%i\n%endfor\nend");
    // A refused loop is skipped as a whole and the template goes on after its %endfor. The output
    // holds the lines of the latest run alone.
    EXPECT_EQ(b.output, std::vector<std::string>{"end"});
    EXPECT_EQ(b.owner.BareTexts(), "%for [] - range too big\n");
    // The span of the widest range does not overflow.
    TTemplateBench c;
    // The distance between these limits is 2^64 - 1, which a signed 64-bit number cannot hold. If
    // it wrapped round, the range could pass for a small one.
    c.Run("%for i from [-9223372036854775808..9223372036854775807]\n%i\n%endfor\nend");
    EXPECT_EQ(c.output, std::vector<std::string>{"end"});
    EXPECT_EQ(c.owner.BareTexts(), "%for [] - range too big\n");
}

TEST(Conditionals, NestingLimits) {
    std::string ifs;
    // One level more than can be open. The text inside is still written because the 63 levels
    // around it are true.
    for (int i = 0; i < 64; ++i) {
        ifs += "%if \"1\" == \"1\"\n";
    }
    ifs += "in\n";
    for (int i = 0; i < 64; ++i) {
        ifs += "%endif\n";
    }
    TTemplateBench b;
    EXPECT_EQ(b.Run(ifs), "in\n");
    // The 64th level is not opened; its %endif then finds no level.
    EXPECT_EQ(b.owner.BareTexts(), "Can't generate next conditional level\n%endif not expected\n");

    // The 17th loop is refused once and skipped; the 16th goes on with its passes.
    std::string fors;
    // Fifteen loops of one pass around a sixteenth of three, so that the refused loop inside is
    // met three times while its message must come once.
    for (int i = 1; i <= 16; ++i) {
        fors += "%for v" + std::to_string(i) + (i == 16 ? " from [1..3]\n" : " from [1..1]\n");
    }
    // The loop v18 lies in the refused one. Its %endfor has to be matched with it while skipping,
    // or the skip would end too early and the line after the refused loop would be lost or
    // misplaced.
    fors += "pass %v16\n%for v17 from [1..2]\nin\n%for v18 from [1..2]\n%endfor\n%endfor\n";
    fors += "after %v16\n";
    for (int i = 0; i < 16; ++i) {
        fors += "%endfor\n";
    }
    fors += "end\n";
    TTemplateBench c;
    EXPECT_EQ(c.Run(fors), "pass 1\nafter 1\npass 2\nafter 2\npass 3\nafter 3\nend\n");
    EXPECT_EQ(c.owner.BareTexts(), "Nesting into \"for\" cycles too deep\n");
    EXPECT_EQ(c.mp.ConditionLevel(), 0);
    // Shows that the refused loops did not disturb the count of open ones.
    EXPECT_EQ(c.mp.ForDepth(), 0);
}

TEST(Conditionals, InheritedForms) {
    TTemplateBench b;
    test::TFakeBean bean;
    (void)bean.symbols.Add("Sym=1");
    (void)bean.symbols.Add("Modes=\x01"
                           "p\x03"
                           "q\x02");
    bean.lists.Add("BL", std::make_unique<TListInfo>(std::vector<std::string>{"u", "v"}));
    test::TFakeItem item;
    item.name = "Inh";
    item.bean = &bean;
    test::TFakeItem noBean;
    noBean.name = "NoBean";
    // Maps the name between the @ signs to an item, and the item leads to the bean whose symbols
    // and lists are searched. N leads to no bean.
    test::TFakeComponent component;
    component.items["I"] = &item;
    component.items["N"] = &noBean;
    b.param.component = &component;
    // For the item without a bean neither %ifdef nor %ifndef is true, so both d and e are missing
    // from the output.
    EXPECT_EQ(b.Run("%ifdef @I@Sym\na\n%endif\n"
                    "%ifndef @I@Sym\nb\n%endif\n"
                    "%ifdef @I@Nope\nc\n%endif\n"
                    "%ifdef @N@Sym\nd\n%endif\n"
                    "%ifndef @N@Sym\ne\n%endif\n"
                    "%for x from @I@BL\n%x\n%endfor\n"
                    "%for x from @I@Modes\n%x\n%endfor\n"),
              "a\nu\nv\np\nq\n");
    EXPECT_TRUE(component.reports.empty());
    // A disabled item counts as having no such symbol: %ifndef is true now, which sets it apart
    // from an item without a bean.
    item.enabled = false;
    EXPECT_EQ(b.Run("%ifdef @I@Sym\na\n%endif\n%ifndef @I@Sym\nb\n%endif\n"), "b\n");
    // An item that is not known is reported, and the branch of its %ifdef is written nevertheless.
    // The defined() on the disabled item is just false and reports nothing.
    EXPECT_EQ(b.Run("%if defined(@I@Sym)\na\n%endif\n%ifdef @Missing@X\nm\n%endif"), "m\n");
    ASSERT_EQ(component.reports.size(), 1u);
    EXPECT_EQ(component.reports[0],
              "gen5: at line 4: inherited item not found: \"Missing\" (file: Test.drv)");
    item.enabled = true;
    // The component collects reports over several runs, so the old one is removed before the next
    // comparison.
    component.reports.clear();
    // Both forms are reported, but they end differently: without the second @ the condition is
    // false, while without the closing bracket it is still true and b is written.
    EXPECT_EQ(b.Run("%if defined(@I Sym)\na\n%endif\n%if defined(@I@Sym\nb\n%endif"), "b\n");
    EXPECT_EQ(component.reports,
              (std::vector<std::string>{
                  "gen5: at line 1: error in %defined(@...@...) parameter (file: Test.drv)",
                  "gen5: at line 4: error in %defined(@...@...) parameter (file: Test.drv)"}));
}

TEST(Conditionals, ExitInsideLoopsAndIfs) {
    TTemplateBench b;
    // %exit^ leaves the whole template from inside an open loop and an open %if. Neither may then
    // be reported as unclosed, and "end" is not written.
    EXPECT_EQ(b.Run("%for i from [1..3]\n%i\n%if %i == \"2\"\n%exit^\n%endif\n%endfor\nend"),
              "1\n2\n");
    EXPECT_EQ(b.Messages(), "");
}

} // namespace
} // namespace ds

namespace ds {
namespace {

TEST(Conditionals, FreeingTheWalkedListEndsTheLoop) {
    test::TTemplateBench b;
    // The list goes away during the first pass, after a has been written. The loop has to notice
    // this at %endfor and stop, without reading b from the freed list and without a message, and
    // the template goes on behind it.
    EXPECT_EQ(b.Run("%addloc LL a\n%addloc LL b\n%for v from LL\n%v\n%undef LL\n%endfor\nend"),
              "a\nend\n");
    EXPECT_EQ(b.Messages(), "");
}

} // namespace
} // namespace ds
