/*
 * Runs small templates, given as lists of lines, and compares the output lines and the reported
 * messages with the expected ones. Two tables cover the "%:" assignments and the directives that
 * define symbols and lists; a last test attaches a bean symbol list and checks how it ranks
 * against temporary and global symbols. Since a failed statement does not end the run, many rows
 * print the variable afterwards to show what the failure left in it.
 */
#include "template_fixture.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

// Both expected lists are compared whole and in order, so an empty one means that nothing may be
// written or reported.
struct DefinitionRow {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> output;
    std::vector<std::string> messages;
};

std::string At(int line, const std::string& message) {
    return "5:at line " + std::to_string(line) + ": " + message + " (file: Test.drv)";
}

void RunDefinitionRows(const std::vector<DefinitionRow>& rows) {
    for (const DefinitionRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own runner, so symbols, lists and messages cannot carry over from the
        // row before.
        test::TTemplateRunner r;
        EXPECT_EQ(r.Run(row.lines), row.output);
        EXPECT_EQ(r.owner.messages, row.messages);
    }
}

// An operator that fails leaves the old value in place: after N=7, dividing by 0 reports the error
// and N still prints 7. An operand that expands to nothing depends on the operator: a plain =
// stores the empty text and X stays defined, while += rejects it as not being a number.
TEST(AssignmentStatements, ApplyEveryOperator) {
    // Some results traced: 4+2.5-0.5 = 6 and 6*3 = 18; 12&10 = 8, 12|3 = 15, 12~5 = 9. The right
    // shift fills with zeros, so -1 shifted by 60 keeps four set bits, 15. The table form picks
    // the value paired with its key: V = 2 in "1:10,2:20" gives 20.
    RunDefinitionRows({
        {"text", {"%:X=abc", "%X"}, {"abc"}, {}},
        {"text_then_add",
         {"%:X=abc", "%:X+=1", "%X"},
         {"abc"},
         {At(2, "Incorrect value of expression result (left-side) variable, not a number")}},
        {"plus_minus_times", {"%:N=4", "%:N+=2.5", "%:N-=0.5", "%:N*=3", "%N"}, {"18"}, {}},
        {"divide", {"%:N=7", "%:N/=2", "%N"}, {"3.5"}, {}},
        {"divide_by_zero", {"%:N=7", "%:N/=0", "%N"}, {"7"}, {At(2, "Division by zero")}},
        {"integer_quotient", {"%:N=7", "%:N\\=2", "%N"}, {"3"}, {}},
        {"remainder", {"%:N=7", "%:N%=4", "%N"}, {"3"}, {}},
        {"remainder_by_zero", {"%:N=7", "%:N%=0", "%N"}, {"7"}, {At(2, "Division by zero")}},
        {"power", {"%:N=2", "%:N^=10", "%N"}, {"1024"}, {}},
        {"power_zero", {"%:N=2", "%:N^=0", "%N"}, {"1"}, {}},
        {"power_negative", {"%:N=2", "%:N^=-1", "%N"}, {"2"}, {}},
        {"logarithm", {"%:N=8", "%:N@=2", "%N"}, {"3"}, {}},
        {"logarithm_of_zero",
         {"%:N=0", "%:N@=2", "%N"},
         {"0"},
         {At(2, "Error in expression: Invalid argument to logarithm")}},
        {"bits",
         {"%:N=12", "%:N&=10", "%:A=12", "%:A|=3", "%:B=12", "%:B~=5", "%N %A %B"},
         {"8 15 9"},
         {}},
        {"shift_left", {"%:N=3", "%:N<=4", "%N"}, {"48"}, {}},
        {"shift_right_zero_fill", {"%:N=-1", "%:N>=60", "%N"}, {"15"}, {}},
        {"shift_out_of_range",
         {"%:N=3", "%:N<=64", "%N"},
         {"3"},
         {At(2, "Error in expression: Shift count out of range")}},
        {"round_half_up", {"%:A$=2.5", "%:B$=3.5", "%:C$=2.4", "%A %B %C"}, {"3 4 2"}, {}},
        {"truncate", {"%:A.=2.9", "%:B.=-2.9", "%A %B"}, {"2 -2"}, {}},
        {"expression", {"%:N=(2+3)", "%N"}, {"5"}, {}},
        {"negative_value", {"%:N=5", "%:N+= -7", "%N"}, {"-2"}, {}},
        {"macro_value", {"%define V 6", "%:N=1", "%:N+=%V", "%N"}, {"7"}, {}},
        {"percent_operator_glued", {"%:N=7", "%:N%=4", "%N"}, {"3"}, {}},
        {"table", {"%define V 2", "%:K?=%V,1:10,2:20;", "%K"}, {"20"}, {}},
        {"table_missing",
         {"%define V 3", "%:K=0", "%:K?=%V,1:10,2:20;", "%K"},
         {"0"},
         {At(3, "Value not found in \"%?=\" Table")}},
        {"table_bad_comment",
         {"%:K?=3,1:10 x"},
         {},
         {At(1, "Bad table format, use \";\" for comments"),
          At(1, "Value not found in \"%?=\" Table")}},
        {"table_no_colon", {"%:K?=1,1"}, {}, {At(1, "Incorrect table format, \":\" not found")}},
        {"missing_left", {"%:Q+=1"}, {}, {At(1, "Expression variable (left-side) not found")}},
        {"not_real",
         {"%:N=1", "%:N+=x1"},
         {},
         {At(2, "Error in expression value, \"x1\" is not a real Value")}},
        {"missing_operator", {"%:N"}, {}, {At(1, "Incorrect or missing operator")}},
        {"bad_operator", {"%:N+1"}, {}, {At(1, "Incorrect Operator")}},
        {"unknown_operator", {"%:N=1", "%:N!=1"}, {}, {At(2, "Unknown Operator")}},
        {"trailing_text", {"%:N=1 2"}, {}, {At(1, "Incorrect expression parameter format")}},
        {"trailing_comment", {"%:N=1 ; note", "%N"}, {"1"}, {}},
        {"empty_expansion_stores_empty",
         {"%define E", "%:X=old", "%:X=%E", "[%X]", "%ifdef X", "defined", "%endif"},
         {"[]", "defined"},
         {}},
        {"no_value", {"%:X="}, {}, {At(1, "Incorrect expression parameter")}},
        {"empty_expansion_is_no_number",
         {"%define E", "%:N=1", "%:N+=%E", "%N"},
         {"1"},
         {At(3, "Error in expression value, \"\" is not a real Value")}},
    });
}

// A plain %define keeps the first value and reports a different second one, while %define!
// replaces it silently. The add directives skip a value already in the list, and the append ones
// keep it, so two equal entries give sizes 1 and 2. An empty value is likewise dropped by %add and
// stored by %append.
TEST(Definitions, WriteTheirTables) {
    // Positions in %substring count from 1: 2, 3 on "abcdef" takes "bcd". With 5, 3 the last
    // position would be 7 of 6, so the symbol stays unchanged and the call is reported.
    RunDefinitionRows({
        {"define_and_undef",
         {"%define X 1", "%X", "%undef X", "%ifdef X", "yes", "%endif"},
         {"1"},
         {}},
        {"define_twice_other_value",
         {"%define X 1", "%define X 2", "%X"},
         {"1"},
         {At(2, "Cannot redefine symbol \"X\" with new Value (or change case-sensitive name of the "
                "symbol)")}},
        {"define_replace", {"%define X 1", "%define! X 2", "%X"}, {"2"}, {}},
        {"define_empty_name", {"%define"}, {}, {At(1, "error in %define command")}},
        {"undef_missing", {"%undef Y"}, {}, {At(1, "Symbol for %undef not found: \"Y\"")}},
        {"undef_missing_quiet", {"%undef! Y"}, {}, {}},
        {"undef_local_list", {"%addloc L a", "%undef L", "%list_size(L)"}, {"0"}, {}},
        {"add_twice", {"%addloc L x", "%addloc L x", "%list_size(L)"}, {"1"}, {}},
        {"append_twice", {"%apploc L x", "%apploc L x", "%list_size(L)"}, {"2"}, {}},
        {"add_global",
         {"%add G x", "%add G x", "%append H x", "%append H x", "%list_size(G) %list_size(H)"},
         {"1 2"},
         {}},
        {"add_empty_value", {"%add G", "%append H", "%list_size(G) %list_size(H)"}, {"0 1"}, {}},
        {"list_name_missing", {"%add   "}, {}, {At(1, "error in %add command (list name)")}},
        {"substring", {"%define S abcdef", "%substring S, 2, 3", "%S"}, {"bcd"}, {}},
        {"substring_out",
         {"%define S abcdef", "%substring S,5,3", "%S"},
         {"abcdef"},
         {At(2, "%substring out of string {\"abcdef\",5,3}")}},
        {"substring_bad_number",
         {"%define S abcdef", "%substring S, x, 3"},
         {},
         {At(2, "Error during %substring: \"x\" is not a valid integer value")}},
        {"compute_fraction", {"%compute_fraction (F, 0.333, 10)", "%F_mul/%F_div"}, {"1/3"}, {}},
        {"compute_fraction_bad",
         {"%compute_fraction (F, 20, 10)"},
         {},
         {At(1, "compute_fraction failed: Incorrect input values")}},
        {"compute_fraction_no_paren",
         {"%compute_fraction F, 0.5, 4", "%F_mul/%F_div"},
         {"1/2"},
         {At(1, "Incorrect parameters")}},
    });
}

TEST(Definitions, KeepBeanSymbolsAndGlobalOnes) {
    test::TTemplateRunner r;
    TSymbolList bean;
    // The bean list is attached before Define is called, so the X set to "0" below ends up in the
    // bean.
    r.mp.SetPrgDefines(&bean);
    r.mp.DefineGlobal("G", "1");
    r.mp.Define("X", "0");
    const auto out = r.Run({"%define X 1", "%define! X 2", "%define_bean Y 3", "%appbean L a",
                            "%appbean L a", "%addbean M a", "%addbean M a", "%substring G, 1, 0",
                            "%X %Y %list_size(L) %list_size(M)"});
    // The bean's own X is found before the temporary one.
    EXPECT_EQ(out, std::vector<std::string>{"0 3 2 1"});
    EXPECT_EQ(r.owner.messages,
              (std::vector<std::string>{
                  At(1, "Error in symbol name, symbol \"X\" is already Defines"),
                  At(8, "Symbol not found or cannot change \"G\" (from %substring)")}));
}

} // namespace
} // namespace ds
