/*
 * Checks how macros within a template line are replaced: symbols, number formats, list items,
 * column marks, tabs and symbols inherited through a component. Most cases are table rows, each
 * run on a fresh bench with the same few symbols, so that output and messages depend on that row
 * alone. The inherited symbols need a component with items and beans, which their test builds from
 * fakes. In many of the failing cases the macro stays in the line as written and a message tells
 * why.
 */
#include "template/macro_processor.h"

#include "template/list_info.h"
#include "template_test_support.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

using test::TTemplateBench;

// The output is given without its final line break. An empty messages text is a check too: the
// line must then give no message at all.
struct InlineRow {
    std::string name;
    std::string line;
    std::string output;
    std::string messages; // texts without the position, one per line
};

void PrepareInline(TTemplateBench& b) {
    b.mp.DefineGlobal("Sym", "value");
    // The value contains a macro itself, which shows whether an inserted value is searched again.
    b.mp.DefineGlobal("Nested", "<%Sym>");
    // Replacing this symbol brings back the same text, so only the limit on replacements per line
    // can end it.
    b.mp.DefineGlobal("Self", "%Self");
    b.mp.DefineGlobal("Pct", "50%%");
    // A list packed into one value: \x01 opens it, \x03 separates the items and \x02 closes it.
    // The literal is split because a hex escape takes in all hex digits that follow; "\x01a" in
    // one piece would be the single character 0x1a.
    b.mp.DefineGlobal("Packed", "\x01"
                                "a\x03"
                                "b\x02");
    b.mp.AddToGlobalList("L", "first");
    b.mp.AddToGlobalList("L", "second");
}

void RunInlineRows(const std::vector<InlineRow>& rows, bool withCompiler = false) {
    for (const InlineRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new bench for each row, as messages and symbols of an earlier row would otherwise
        // carry over.
        TTemplateBench b;
        b.owner.hasCompiler = withCompiler;
        PrepareInline(b);
        EXPECT_EQ(b.Run(row.line), row.output + "\n");
        EXPECT_EQ(b.owner.BareTexts(), row.messages);
    }
}

// Two percent signs make one, so in "100%%%Sym" the first two give "%" and the third starts the
// macro. An unknown name is removed together with its "%", while a "%" without a name stays; both
// are reported. "%~Nested~" inserts the value without expanding the macro in it.
TEST(InlineMacros, NamesPercentRunsAndQuotes) {
    RunInlineRows({
        {"symbol", "a %Sym b", "a value b", ""},
        {"nested_value_expanded", "%Nested", "<value>", ""},
        {"double_percent", "100%%", "100%", ""},
        {"odd_run", "100%%%Sym", "100%value", ""},
        {"quoted_name", "x%'Sym'y", "xvaluey", ""},
        {"double_quoted_name", "x%\"Sym\"y", "xvaluey", ""},
        {"quote_blank_quote", "a%' 'b", "a b", ""},
        {"unexpanded_value", "%~Nested~", "<%Sym>", ""},
        {"unknown_removed", "a%Nope b", "a b", "Unknown macro: \"Nope\"\n"},
        {"percent_at_end", "50%", "50%", "Unknown macro\n"},
        {"other_character", "a%!b", "a%!b", "Unknown macro\n"},
        {"list_display_form", "%Packed", "[a,b]", ""},
        {"space_builtin", "a%'_space_'b", "a b", ""},
        {"value_with_percent", "%Pct", "50%", ""},
        {"tilde_missing_end", "%~Sym", "value", "error in %~<symbol>~ syntax\n"},
        {"wrapper_left_alone", "%<x>", "%<x>", ""},
        {"inherited_quote", "a%'\"Sym\"b", "avalueb", "Inherited quote: \"\"\"\n"},
        {"budget_on_self_reference", "%Self", "%Self",
         "Number of macro replace on single line exceeds max. limit\n"},
    });
}

// Long lines are searched for "%" several bytes at a time, and a value without "%" is passed
// over without reading it back: neither may miss a macro or find one that is not there.
TEST(InlineMacros, LongLinesAndValuesScannedAgain) {
    // "$" has the character code just below "%", 0x24 against 0x25, which makes it the likely
    // mistake of a search that compares several bytes at once. The last row shows the order of
    // work: in "%Sym%Sym" the right macro is replaced first, leaving "%Symvalue", an unknown name.
    // The quotes in "%'Sym'%Sym" end the left name before the inserted value.
    RunInlineRows({
        {"dollar_after_percent", "cost 100$ %Sym$ and %%$ then 12345678 $%Sym",
         "cost 100$ value$ and %$ then 12345678 $value", ""},
        {"dollars_around_percent_runs", "$$$$$$$$%%$$$$$$$$%%%Sym$$$$$$$$",
         "$$$$$$$$%$$$$$$$$%value$$$$$$$$", ""},
        {"macro_in_every_word", "%Sym-%Sym-%Sym-%Sym-%Sym-%Sym-%Sym-%Sym",
         "value-value-value-value-value-value-value-value", ""},
        {"value_rescanned_in_long_line", "abcdefghijklmnop %Nested abcdefghijklmnop %Pct.",
         "abcdefghijklmnop <value> abcdefghijklmnop 50%.", ""},
        {"value_glues_to_the_name_on_its_left", "%'Sym'%Sym %Sym%Sym", "valuevalue ",
         "Unknown macro: \"Symvalue\"\n"},
    });
}

// The limits are tried at their edges: 255 is the largest byte and 4294967296 is 2^32, one more
// than 32 bits hold. A number that does not fit leaves the whole macro in the line. The width
// comes with the type, so 65536 as a long is 00010000. A minus before a binary number gives the
// complement over 64 bits, so -0 is 64 ones.
TEST(InlineMacros, NumberFormats) {
    RunInlineRows({
        {"byte", "%#b255", "FF", ""},
        {"byte_too_big", "%#b256", "%#b256", "Error in %#b number, unsigned byte expected\n"},
        {"hex_word", "%#Hw1f", "001F", ""},
        {"decimal_negative", "%#d-5", "-5", ""},
        {"decimal_base_word", "%#dd42", "42", ""},
        {"long", "%#l65536", "00010000", ""},
        {"long_too_big", "%#l4294967296", "%#l4294967296", "Error in %#l number, too big\n"},
        {"long_negative", "%#l-1", "%#l-1", "Error in %#l number, unsigned long expected\n"},
        {"word_negative", "%#w-1", "%#w-1", "Error in %#w number, unsigned word expected\n"},
        {"binary", "%#B10", "1010", ""},
        {"binary_zero", "%#B0", "0", ""},
        {"binary_base", "%#2B101b", "101", ""},
        {"binary_complement", "%#B-0", std::string(64, '1'), ""},
        {"missing_number", "%#b", "%#b", "missing %# macro parametr - number\n"},
        {"bad_number", "%#d99999999999999999999", "%#d99999999999999999999",
         "error in %# number\n"},
        {"bad_format", "%#xyz1", "%#xyz1",
         "error in %# formating parameter (or bad number format)\n"},
        {"unknown_format", "%#q1", "%#q1", "unknown formating character for %#\n"},
        {"real", "%#R1.5", "1.50000000000000E+0000", ""},
        {"high_level_default", "%#h-12", "-12", ""},
        {"not_rescanned", "%#d1%Sym", "1value", ""},
    });
}

// Items count from 1, and the list and the index may come in either order. An index beyond the
// packed list gives empty text, but index 0 stops the work on the whole line, so even the "%Sym"
// to its left stays. A macro used as the index is replaced first: the unknown "%Idx" leaves
// "%[L,]", which then fails for lack of a number.
TEST(InlineMacros, ListItemsAndCompilerTexts) {
    RunInlineRows({
        {"named_list", "%[L,2]", "second", ""},
        {"index_first", "%[2,L]", "second", ""},
        {"packed_symbol", "%[Packed,1]", "a", ""},
        {"packed_beyond", "%[Packed,3]<", "<", "Index into list out of range\n"},
        {"zero_ends_expansion", "%Sym %[L,0]", "%Sym %[L,0]",
         "Index into list \"L\" out of range\n"},
        {"undefined", "%[Q,1]", "%[Q,1]", "list name undefined: Q\nUnknown macro\n"},
        {"missing_comma", "%[L 1]", "%[L 1]", "\",\" not found in list index %[,]\n"},
        {"missing_bracket", "%[L,1", "%[L,1", "\"]\" not found in list index %[,]\n"},
        {"bad_index", "%[L,x]", "%[L,x]", "incorrect number in list index %[,]\n"},
        {"loop_index_inside", "%[L,%Idx]", "%[L,]",
         "Unknown macro: \"Idx\"\nincorrect number "
         "in list index %[,]\n"},
        {"separator_default", "a%.b%;c%{d%}", "a_bcd", ""},
    });
    // The same line as in the last row above, now with a compiler present. The marks then give
    // that compiler's separator and comment signs, where before the separator was "_" and the
    // comment marks vanished.
    RunInlineRows({{"compiler_texts", "a%.b%;c%{d%}", "a__b//c/*d*/", ""}}, true);
}

// Columns count from 1. "x = 1;" has 6 characters, so "%>11" adds 4 blanks and the comment starts
// in column 11. Code that already reaches past the column gets one blank, and surplus blanks
// before the mark are taken away. Tabs lead to stops 8 columns apart, so "c" in "ab\tc" lands in
// column 9.
TEST(InlineMacros, ColumnMarksAndTabs) {
    RunInlineRows({
        {"pad_to_column", "x = 1;%>11/* c */", "x = 1;    /* c */", ""},
        {"column_40", "x;%>>y", "x;" + std::string(37, ' ') + "y", ""},
        {"quoted_column", "x%>'5'y", "x   y", ""},
        {"long_code_one_blank", "abcdefghij%>5z", "abcdefghij z", ""},
        {"blanks_removed_to_column", "ab        %>5z", "ab  z", ""},
        {"tab_at_column_3", "ab\tc", "ab      c", ""},
        {"tab_then_mark", "a\tb%>12c", "a       b  c", ""},
        {"marks_between_tabs", "\tab\t%>20c\tx%>30y",
         std::string(8, ' ') + "ab" + std::string(9, ' ') + "c" + std::string(7, ' ') + "x" + " y",
         ""},
        {"bad_number", "x%>q", "x q", "incorrect number in %>\n"},
        {"unclosed_quoted_column", "x%>'5y", "x '5y",
         "Error in parametr, end characted not found\n"},
    });
    std::string many;
    // Each mark is valid by itself; it is their number, 17 on one line, that is refused.
    for (int i = 0; i < 17; ++i) {
        many += "%>1x";
    }
    TTemplateBench b;
    b.Run(many);
    EXPECT_EQ(b.owner.BareTexts(), "too many %> formating command on single Line\n");
    b.mp.SetExpandTabs(false);
    EXPECT_EQ(b.Run("ab\tc"), "ab\tc\n");
}

// "%@Tim@Speed" looks up the item "Tim" in the component and then the symbol in that item's bean.
// Events and lists of the bean are reached the same way, and a packed symbol such as Modes can be
// indexed like a list.
TEST(InlineMacros, InheritedSymbolsAndLists) {
    TTemplateBench b;
    test::TFakeBean bean;
    (void)bean.symbols.Add("Speed=fast");
    (void)bean.symbols.Add("Modes=\x01"
                           "x\x03"
                           "y\x02");
    bean.lists.Add("BL", std::make_unique<TListInfo>(std::vector<std::string>{"p", "q"}));
    bean.eventItem = "OnEnd";
    test::TFakeItem item;
    // The item's own name differs from the key "Tim" it is stored under. Templates use the key,
    // while a message can show both, as in "Plain (Pl)".
    item.name = "Inherited Timer";
    item.bean = &bean;
    test::TFakeItem plain;
    plain.name = "Plain";
    plain.inherited = false;
    test::TFakeComponent component;
    component.items["Tim"] = &item;
    component.items["Pl"] = &plain;
    b.param.component = &component;
    EXPECT_EQ(b.Run("%@Tim@Speed %@Tim@\"Speed\" %@Tim@OnEnd %[@Tim@BL,2] %[@Tim@Modes,1]\n"),
              "fast fast Handler_OnEnd q x\n");
    EXPECT_TRUE(component.reports.empty());
    b.Run("%@Tim@Nope\n%@Pl@X\n%@Missing@X\n");
    EXPECT_EQ(component.reports,
              (std::vector<std::string>{
                  "gen5: at line 1: Inherited symbol not found: \"Nope\" (file: Test.drv)",
                  "gen5: at line 2: Plain (Pl) is not inherited or link-item (file: Test.drv)",
                  "gen5: at line 3: inherited item not found: \"Missing\" (file: Test.drv)"}));
    // The next comparison covers the complete list, so the three reports above have to go.
    component.reports.clear();
    // The failures differ in what is left behind. A missing end quote still gives the value and an
    // index past the end gives empty text, but a macro with broken syntax or an unknown item stays
    // as written. The unknown item in a list index is reported twice.
    EXPECT_EQ(b.Run("%@Tim@'Speed\n%@Tim\n%[@Tim,1]\n%[@Tim@BL,3]\n%[@Missing@BL,1] x"),
              "fast\n%@Tim\n%[@Tim,1]\n\n%[@Missing@BL,1] x\n");
    EXPECT_EQ(component.reports,
              (std::vector<std::string>{
                  "gen5: at line 1: End quote: \"'\" not found (file: Test.drv)",
                  "gen5: at line 2: Error in \"%@<name>@\" syntax (file: Test.drv)",
                  "gen5: at line 3: @ not found in %[@..@ (file: Test.drv)",
                  "gen5: at line 4: Index into inherited list out of range (file: Test.drv)",
                  "gen5: at line 5: inherited item not found: \"Missing\" (file: Test.drv)",
                  "gen5: at line 5: Inherited symbol not found: Missing (file: Test.drv)"}));
    // Without a component there is nobody to take the report, so the message goes to the owner.
    b.param.component = nullptr;
    b.Run("%@Tim@Speed");
    EXPECT_EQ(b.owner.BareTexts(), "Macro %@<name>@ is aplicable only on bean drivers\n");
}

} // namespace
} // namespace ds

namespace ds {
namespace {

// Each replacement adds 200 characters and two further uses of the same symbol, so the line would
// grow without end. Expansion must stop with the message, and the output may be at most 1000
// characters longer than 2^20.
TEST(InlineMacros, SelfMultiplyingValuesStayBounded) {
    test::TTemplateBench b;
    b.mp.DefineGlobal("Twice", std::string(200, 'x') + "%Twice%Twice");
    b.Run("%Twice");
    EXPECT_LE(b.output.at(0).size(), (std::size_t{1} << 20) + 1000);
    EXPECT_NE(b.Messages().find("Number of macro replace on single line exceeds max. limit"),
              std::string::npos);
}

} // namespace
} // namespace ds
