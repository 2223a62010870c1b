/*
 * Runs short templates through the macro processor and compares both the text written and the
 * messages reported, so correct output with an unexpected message still fails. Condition rows
 * share one runner, which pastes them into an %if/%else on a bench prepared with the same symbols.
 * The expression tests put a formula into %EXPR, compare the planned computation with the full
 * scan, or call EvalExpression directly.
 */
#include "template/macro_processor.h"

#include "template_test_support.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

using test::TTemplateBench;

struct ConditionRow {
    std::string name;
    std::string condition;
    std::string result; // "yes", "no"
    // A row that leaves this out demands silence. Otherwise it holds the texts in order, each
    // closed by a newline.
    std::string messages = {};
};

// X differs from "10" as text but equals it as a real number. Nope and _unKnown_ have to stay
// undefined here, because rows below rely on unknown names.
void PrepareConditions(TTemplateBench& b) {
    b.mp.DefineGlobal("X", "10.0");
    b.mp.DefineGlobal("N", "234");
    b.mp.DefineGlobal("S", "abc");
    // Defined but empty: E == "" is true and silent, while the undefined Nope also equals "" but
    // adds an "Unknown macro" message.
    b.mp.DefineGlobal("E", "");
    // The literal is split because a hex escape swallows the hex digits that follow it: "\x01a"
    // would be the single character \x1a, not \x01 and the letter a.
    b.mp.DefineGlobal("Packed", "\x01"
                                "a\x03"
                                "b\x02");
    b.mp.AddToGlobalList("L", "Red");
    b.mp.AddToGlobalList("ListOnly", "x");
}

void RunConditions(const std::vector<ConditionRow>& rows) {
    for (const ConditionRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new bench for each row keeps the symbols and messages of one row out of the next.
        TTemplateBench b;
        PrepareConditions(b);
        // One branch is written, hence one line of output. A malformed condition still picks a
        // branch, so rows with messages expect "yes" or "no" too.
        const std::string out = b.Run("%if " + row.condition + "\nyes\n%else\nno\n%endif");
        EXPECT_EQ(out, row.result + "\n");
        EXPECT_EQ(b.owner.BareTexts(), row.messages);
    }
}

// A modifier glued to the operator changes the comparison. As texts "9" sorts after "10", so <
// gives no, while <0 compares as "09" against "10" and gives yes. With ==3, 234 matches the last
// three characters of "1234". With ==. a text that is not a number is unequal, without a message.
TEST(Conditions, ComparisonsAndModifiers) {
    RunConditions({
        {"equal", "S == \"abc\"", "yes"},
        {"single_equal", "S = \"abc\"", "yes"},
        {"case_counts", "S == \"ABC\"", "no"},
        {"case_ignored", "S ==^ \"ABC\"", "yes"},
        {"real_modifier", "X ==. \"10\"", "yes"},
        {"text_without_modifier", "X == \"10\"", "no"},
        {"real_not_a_number", "S ==. \"10\"", "no"},
        {"width_three", "N ==3 \"1234\"", "yes"},
        {"width_zero_pads", "\"9\" <0 \"10\"", "yes"},
        {"text_order", "\"9\" < \"10\"", "no"},
        {"not_equal_bang", "S ! \"x\"", "yes"},
        {"not_equal", "S != \"abc\"", "no"},
        {"not_equal_angles", "S <> \"x\"", "yes"},
        {"greater_equal", "N >= \"234\"", "yes"},
        {"less_equal", "N <= \"233\"", "no"},
        {"tilde_literal_expanded", "~%S~ == S", "yes"},
        {"empty_symbol", "E == \"\"", "yes"},
        {"in_named_list_ignores_case", "\"red\" in L", "yes"},
        {"in_packed_symbol", "\"b\" in Packed", "yes"},
        {"in_packed_case_counts", "\"B\" in Packed", "no"},
        {"in_nothing", "\"b\" in S", "no"},
        {"digit_is_file_parameter", "1 == \"\"", "yes"},
        {"unknown_operator_word", "S is \"abc\"", "no",
         "Operator expected\nerror in %if parametrs, incorrect char after LvlCondition\n"},
        {"bad_operator_counts_as_equal", "S # \"abc\"", "yes", "error in %if operator\n"},
        {"unclosed_text", "S == \"abc", "no", "error in %if parameter (string)\n"},
        {"unknown_macro", "Nope == \"\"", "yes", "Unknown macro: \"Nope\"\n"},
        {"boolean_compared", "S == defined(S)", "no",
         "Macroprocessor cannot compare boolean values\n"},
    });
}

// Inside parentheses && does not bind tighter than ||; the rest of the chain groups to the right.
// (F && F || T) is F && (F || T) and gives no, where C++ would give yes. A ! also takes the rest,
// so !T && F is !(T && F), yes, unless its operand has its own parentheses.
TEST(Conditions, BooleanOperandsAndChains) {
    // Once the left side decides the result, an unknown macro on the right goes unreported. In
    // parentheses the rest is still read to find the closing bracket, so a stray character there
    // is reported although the result stands. An error does not by itself force "no":
    // "(defined(S)" stays true.
    RunConditions({
        {"defined_symbol", "defined(S)", "yes"},
        {"defined_list", "defined(ListOnly)", "yes"},
        {"ndefined", "ndefined(Nope)", "yes"},
        {"defined_missing_paren", "defined(S", "yes", "error in %defined() parameter\n"},
        {"for_last_outside_loop", "for_last", "no"},
        {"changed_unknown", "changed(_unKnown_)", "yes"},
        {"changed_missing_paren", "changed(X", "no", "error in %changed() parameter\n"},
        {"and_chain", "defined(S) && S == \"abc\"", "yes"},
        {"or_short_circuit_reports_nothing", "S == \"abc\" || Nope == \"x\"", "yes"},
        {"false_and_reports_nothing", "S == \"x\" && Nope == \"x\"", "no"},
        {"paren_and_or_group_right", "(S == \"x\" && S == \"x\" || S == \"abc\")", "no"},
        {"paren_or_first", "(S == \"abc\" || S == \"x\" && S == \"x\")", "yes"},
        {"not_covers_rest", "(!S == \"abc\" && S == \"x\")", "yes"},
        {"not_of_group_only", "(!(S == \"abc\") && S == \"x\")", "no"},
        {"triple_ampersand", "(defined(S) &&& defined(N))", "yes"},
        {"unexpected_char", "(defined(S) defined(N))", "yes",
         "unexpected char in bool expresion:d\nright bracket not found in boolean "
         "expression\n"},
        {"unexpected_char_after_decided_or", "(S == \"abc\" || S == \"x\" junk)", "yes",
         "unexpected char in bool expresion:j\nright bracket not found in boolean "
         "expression\n"},
        {"unexpected_char_after_decided_and", "(S == \"x\" && S == \"abc\" junk)", "no",
         "unexpected char in bool expresion:j\nright bracket not found in boolean "
         "expression\n"},
        // A decided rest read in a nested group or a negation leaves the stray character to the
        // level that reads it.
        {"unexpected_char_in_decided_group", "(S == \"abc\" || (S == \"x\" junk))", "yes",
         "unexpected char in bool expresion:j\nright bracket not found in boolean "
         "expression\n"},
        {"unexpected_char_in_decided_and_group", "(S == \"x\" && (S == \"abc\" junk))", "no",
         "unexpected char in bool expresion:j\nright bracket not found in boolean "
         "expression\n"},
        {"unexpected_char_after_decided_negation", "(S == \"abc\" || !S == \"x\" junk)", "yes",
         "unexpected char in bool expresion:j\nright bracket not found in boolean "
         "expression\n"},
        {"missing_bracket", "(defined(S)", "yes",
         "right bracket not found in boolean expression\n"},
        {"incorrect_char_after", "defined(S) x", "yes",
         "error in %if parametrs, incorrect char after LvlCondition\n"},
        {"semicolon_ends", "defined(S) ; remark", "yes"},
    });
}

TEST(Conditions, ContinuationLines) {
    TTemplateBench b;
    PrepareConditions(b);
    EXPECT_EQ(b.Run("%if (defined(S) &&\n defined(N))\nyes\n%endif"), "yes\n");
    EXPECT_EQ(b.Messages(), "");
    // This reuses the bench, so the check for no messages has to come before it. The input ends
    // after &&, and the expression, its bracket and the open %if are reported in that order.
    b.Run("%if (defined(S) &&");
    EXPECT_EQ(b.owner.BareTexts(),
              "EOF not expected, inside bool expr\nright bracket not found in boolean "
              "expression\n\"%endif\" not found (EOF not expected)\n");
}

// A formula that cannot be computed is written back, with its macros expanded, inside one more
// pair of parentheses: "(1+2" comes out as "((1+2)". The reason goes to the messages.
TEST(Expressions, PrecedenceAndOperators) {
    struct ExprRow {
        std::string name;
        std::string expression;
        std::string output; // of the line "[%EXPR(expression)]"
        std::string messages = {};
    };
    // The longest row goes 3^2 = 9, 2*9 = 18, 8/4 = 2, 1+18-2 = 17, 17&7 = 1, 1|8 = 9. Power also
    // runs left to right, so 2^3^2 is 8^2 = 64, not 512. A negative exponent gives back the base.
    const std::vector<ExprRow> rows = {
        {"power", "2^3", "[8]"},
        {"negative_exponent_keeps_base", "2^-1", "[2]"},
        {"zero_exponent", "5^0", "[1]"},
        {"integer_quotient", "7\\2", "[3]"},
        {"real_quotient", "7/2", "[3.5]"},
        {"shift_left", "1<<4", "[16]"},
        {"shift_single_angle", "256>4", "[16]"},
        {"and_before_or", "6&3|8", "[10]"},
        {"xor", "6~3", "[5]"},
        {"product_before_sum", "2+3*4", "[14]"},
        {"sign_belongs_to_primary", "-5+2", "[-3]"},
        {"parentheses", "(2+3)*4", "[20]"},
        {"one_level_left_to_right", "10-2-3", "[5]"},
        {"power_left_to_right", "2^3^2", "[64]"},
        {"levels_rise_and_fall", "1+2*3^2-8/4&7|8", "[9]"},
        // In a text line the arguments are expanded first: a remainder sign is written "%%".
        {"remainder", "7 %% 3", "[1]"},
        {"hex_operands", "0x10|0X1", "[17]"},
        {"symbol_operand", "%Two*%Two", "[4]"},
        {"nested_function", "%EXPR(1+1)*3", "[6]"},
        {"division_by_zero", "7\\0", "[(7\\0)]", "incorrect expression, Division by zero\n"},
        {"remainder_by_zero", "7 %% 0", "[(7 % 0)]", "incorrect expression, Division by zero\n"},
        {"real_division_by_zero", "1/0", "[(1/0)]",
         "incorrect expression, Floating point division by zero\n"},
        {"min_by_minus_one", "-9223372036854775808\\-1", "[(-9223372036854775808\\-1)]",
         "incorrect expression, Integer overflow\n"},
        {"min_remainder_minus_one", "-9223372036854775808 %% -1", "[0]"},
        {"shift_64_gives_0", "1<<64", "[0]"},
        {"shift_negative", "1<<-1", "[(1<<-1)]", "incorrect expression, Invalid shift count\n"},
        {"overflowing_power", "10^400", "[(10^400)]",
         "incorrect expression, Floating point overflow\n"},
        {"huge_exponent_is_quick", "1^4000000000000000000", "[1]"},
        {"not_a_number", "a+1", "[(a+1)]", "incorrect expression, Incorrect number format\n"},
        {"incorrect_operator", "1,2", "[(1,2)]", "incorrect operator\n"},
        {"operator_at_end", "1+", "[(1+)]", "incorrect expression\n"},
        {"missing_bracket", "(1+2", "[((1+2)]", "incorrect operator\n"},
    };
    for (const ExprRow& row : rows) {
        SCOPED_TRACE(row.name);
        TTemplateBench b;
        b.mp.DefineGlobal("Two", "2");
        EXPECT_EQ(b.Run("[%EXPR(" + row.expression + ")]"), row.output + "\n");
        EXPECT_EQ(b.owner.BareTexts(), row.messages);
    }
}

// A text line's "%EXPR(...)" whose operands are numbers and plain macros is computed from
// the line's plan; it writes what the full scan of the line writes ("%%" at the start of a line
// makes the run take the full scan), and reports the same when it fails. Among the values are
// texts that read as numbers without being a whole number's own text, and the limits of the
// whole numbers.
TEST(Expressions, PlannedExpressionsComputeAsTheFullScanDoes) {
    // No results are listed, since the two ways of computing are checked against each other. Some
    // entries have to fail so that messages are compared too: %Two/(%Two-2) divides by zero, and
    // Nope is not defined in the setup.
    const std::vector<std::string> expressions = {
        "%Two*%Neg+1",  "-%Two-%Neg",    "%Neg*%Neg^3",
        "1/3*3",        "%Half*%Two",    "(%Two+(%Neg*(2-%Two)))>>1",
        "%Two<<%Two|1", "%Big\\%Two",    "%Word+1",
        "-%Neg",        "%Two %% 2",     "%Two+%Pad",
        "%Two+%Nope",   "%Two/(%Two-2)", "%Two(1)",
        "%Two",         "%Half",         "%Two+3x",
        "(%Two)",       "1.5.1+1",       "%Lead+1",
        "%Lead|1",      "%Blank+1",      "%Hex|0",
        "%Hex+1",       "%Exp+1",        "%NegZero*-1",
        "-%NegZero",    "-0+0",          "-%Zero|0",
        "%Max|0",       "%Max+0",        "%Min\\-1",
        "%Min%-1",      "%Min-1",        "%Max*%Max",
        "%Long+1",      "%Long|%Long",   "1<<62",
        "(1<<62)+1",    "2^52+1",        "2^53+1",
        "%Two/0",       "1/%Half",
    };
    const auto setup = [](TTemplateBench& b) {
        b.mp.DefineGlobal("Two", "2");
        b.mp.DefineGlobal("Neg", "-3");
        b.mp.DefineGlobal("Half", "0.5");
        // This is 2^53 + 1, which a double cannot hold exactly, so converting it to a real would
        // change the value.
        b.mp.DefineGlobal("Big", "9007199254740993");
        b.mp.DefineGlobal("Word", "abc");
        b.mp.DefineGlobal("Pad", "4 ");
        b.mp.DefineGlobal("Lead", "08");
        b.mp.DefineGlobal("Blank", " 5");
        b.mp.DefineGlobal("Hex", "0x1F");
        b.mp.DefineGlobal("Exp", "1e3");
        b.mp.DefineGlobal("NegZero", "-0");
        b.mp.DefineGlobal("Zero", "0");
        b.mp.DefineGlobal("Max", "9223372036854775807");
        b.mp.DefineGlobal("Min", "-9223372036854775808");
        b.mp.DefineGlobal("Long", "123456789012345678");
    };
    for (const std::string& e : expressions) {
        SCOPED_TRACE(e);
        // The lead selects how the line is processed. The text after it must be the same in both
        // runs, or the comparison means nothing.
        const test::TPlannedAndFull r = test::RunPlannedAndFull(
            setup, [&](std::string_view lead) { return std::string(lead) + "[%EXPR(" + e + ")]"; });
        EXPECT_EQ(r.planned, r.full);
        EXPECT_EQ(r.plannedMessages, r.fullMessages);
    }
}

// In a loop body the planned expression takes each pass's values: of the loop, of an
// assignment and of a redefinition made earlier in the same pass, and it fails on the pass
// whose values it cannot compute, naming that line.
TEST(Expressions, PlannedExpressionsInALoopFollowEachPass) {
    TTemplateBench b;
    // On pass 2, A is 2*3 = 6, D is 2 and E is 6-2 = 4, giving 6+2*2 = 10, 2*2 = 4 and 4. On pass
    // 3, D is x, so that formula alone is written back while its neighbours still give 15 and 6.
    // The ! is needed because a plain %define refuses a different value.
    EXPECT_EQ(b.Run("%for i from [1..4]\n"
                    "%:A=%i\n"
                    "%:A*=3\n"
                    "%if %i == \"3\"\n"
                    "%define! D x\n"
                    "%else\n"
                    "%define! D %i\n"
                    "%endif\n"
                    "%define! E %EXPR(%A-%i)\n"
                    "<%EXPR(%A+%i*2) %EXPR(%D*%D) %E>\n"
                    "%endfor\n"),
              "<5 1 2>\n<10 4 4>\n<15 (x*x) 6>\n<20 16 8>\n");
    EXPECT_EQ(b.Messages(),
              "at line 10: incorrect expression, Incorrect number format (file: Test.drv)\n");
}

TEST(Expressions, MacroValuesInHexadecimal) {
    // Outside text lines the macros of an expression are expanded as its operands are read.
    TTemplateBench b;
    b.mp.DefineGlobal("Hex", "$10");
    // Serves as input and output: reading starts here, and the call leaves it just past the
    // closing parenthesis, at 8. The value $10 is hexadecimal 16, and 16|1 = 17.
    std::size_t pos = 0;
    EXPECT_EQ(b.mp.EvalExpression("(%Hex|1)", pos), "17");
    EXPECT_EQ(pos, 8u);
    EXPECT_EQ(b.Messages(), "");
    // The first call left the position at 8, so it must be reset. The next text closes its inner
    // group but not the outer one.
    pos = 0;
    (void)b.mp.EvalExpression("((1+2)", pos);
    EXPECT_EQ(b.Messages(), "incorrect expression, operator or \")\" not found\n");
}

} // namespace
} // namespace ds
