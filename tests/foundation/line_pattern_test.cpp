/*
 * Pins the small pattern language in which placeholders such as #M# stand for parts of a name or
 * line. It is used in two directions: ExpandNameTemplate puts given parts into a template, and
 * MatchLinePattern takes a line apart and returns the parts in a TLineCaptures. FirstIdentifier
 * and NormalizeLinePattern treat the same placeholders as units while they scan or space out a
 * text. The tests are tables of literal rows with no shared state, apart from one capture field
 * that is also an input.
 */
#include "foundation/line_pattern.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(LinePattern, ExpandsNameTemplatesInPlaceholderOrder) {
    struct Row {
        const char* name;
        const char* tmpl;
        const char* prefix;
        const char* module;
        const char* second;
        const char* expected;
    };
    // #D# gives prefix and module together, so "Cpu" and "TI1" make "CpuTI1_Init". #C# is replaced
    // before #D#: "#C#" first becomes "x#D#" and then "xPM". Text put in for #M# is not searched
    // for #M# again, otherwise the row whose module is "#M#" would never end.
    const Row rows[] = {
        {"prefixed_module", "#D#_Init", "Cpu", "TI1", "", "CpuTI1_Init"},
        {"module_and_second", "#M#_#C#", "", "AD1", "Measure", "AD1_Measure"},
        {"every_occurrence", "#M##M#", "", "A", "", "AA"},
        {"second_holds_later_placeholder", "#C#", "P", "M", "x#D#", "xPM"},
        {"module_holds_earlier_placeholder", "#M#", "", "#M#", "", "#M#"},
        {"lower_case_is_literal", "#m#", "", "A", "", "#m#"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string text = row.tmpl;
        ExpandNameTemplate(text, row.prefix, row.module, row.second);
        EXPECT_EQ(text, row.expected);
    }
}

TEST(LinePattern, FirstIdentifierSkipsPlaceholders) {
    EXPECT_EQ(FirstIdentifier("#M#_Init(void)"), "_Init");
    EXPECT_EQ(FirstIdentifier("  #C#  "), "");
    EXPECT_EQ(FirstIdentifier("void #D#Handler"), "void");
    // #X# is no placeholder here, so its hashes merely separate and X is the identifier found; #M#
    // above is skipped as a whole.
    EXPECT_EQ(FirstIdentifier("#X#y"), "X");
}

TEST(LinePattern, NormalizeSpacesPunctuation) {
    struct Row {
        const char* name;
        const char* text;
        const char* expected;
    };
    // Punctuation gets one blank on either side and neighbours share it, so ");" becomes " ) ; ".
    // Text that is already spaced stays as it is. Even an empty pattern ends up as a single blank,
    // and a hash outside a known placeholder counts as punctuation.
    const Row rows[] = {
        {"call", "f(a,b);", " f ( a , b ) ; "},
        {"tabs_and_ends", "\tx\ty", " x y "},
        {"already_spaced", " a ( b ) ", " a ( b ) "},
        {"placeholders_whole", "#M#_Init(void)", " #M#_Init ( void ) "},
        {"other_hash", "#define X", " # define X "},
        {"nested", "{(*p)^}", " { ( * p ) ^ } "},
        {"empty", "", " "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string text = row.text;
        NormalizeLinePattern(text);
        EXPECT_EQ(text, row.expected);
    }
}

TEST(LinePattern, MatchesLinesAndCapturesParts) {
    struct Row {
        const char* name;
        const char* text;
        const char* pattern;
        bool caseSensitive;
        bool parentheses;
        const char* known; // module name given in the first capture
        bool matches;
        const char* skip;
        const char* second;
        const char* first;
    };
    // Later placeholders overwrite the capture of earlier ones: in html_link skip holds the third
    // #S#, and in underscore_split_last #E# replaces the name that #M# had put in first. A partial
    // hit does not end a skip: "#S#abd y" passes over "abc" in "x abcabd y" and captures "x abc".
    // The whole line has to match, so "%if" refuses "%if x". #n# needs at least one digit, and #l#
    // refuses "X" although case is ignored there.
    const Row rows[] = {
        {"include_path", "   %include  Common\\Init.prg", " %include #P#", false, false, "", true,
         "Common\\", "", "Init.prg"},
        {"include_drive", "%include C:\\a b.x\\/Lib.h", " %include #P#", false, false, "", true,
         "C:\\a b.x\\/", "", "Lib.h"},
        {"directory_stops_at_dot", "%include Common\\Init.prg", " %include #D#.prg", false, false,
         "", true, "Common\\", "", "Init"},
        {"final_skip_takes_rest", "%- readyCPU any rest  here", "%- readyCPU #S#", false, false, "",
         true, "any rest  here", "", ""},
        {"final_skip_empty_rest", "%- readyCPU", "%- readyCPU #S#", false, false, "", true, "", "",
         ""},
        {"ignores_case", "%IF x", " %if #S#", false, false, "", true, "x", "", ""},
        {"case_sensitive", "%IF x", " %if #S#", true, false, "", false, "", "", ""},
        {"text_longer_than_pattern", "%if x", "%if", false, false, "", false, "", "", ""},
        {"revision_digits", " %apploc revCmnt_12 Rev 1.2", " %apploc revCmnt_#n# #S#", false, false,
         "", true, "Rev 1.2", "", ""},
        {"digits_missing", "%apploc revCmnt_x", "%apploc revCmnt_#n#", false, false, "", false, "",
         "", ""},
        {"underscore_split_last", "Bit1_OnInterrupt", "#M#_#E#", false, false, "", true, "", "",
         "OnInterrupt"},
        {"underscore_split_no_known", "AD1_Ch_OnEnd", "#M#_#e#", false, false, "", true, "",
         "OnEnd", "AD1_Ch"},
        {"underscore_split_known", "ad1_Ch_OnEnd", "#M#_#e#", false, false, "AD1", true, "",
         "Ch_OnEnd", "ad1"},
        {"identifier_and_second", "void TI1_Enable(void)", "void #M#_#C# (#S#)", false, false, "",
         true, "void", "Enable", "TI1"},
        {"parentheses_balanced", "f(a(b)c) x", "f() x", false, true, "", true, "", "", ""},
        {"parentheses_off", "f(a) x", "f() x", false, false, "", false, "", "", ""},
        {"html_link", "see <a href = \"page.htm\" >here</a>", "#S#<a href = \"#S#\"#S#", false,
         false, "", true, " >here</a>", "", ""},
        {"skip_to_literal_word", "x abcabd y", "#S#abd y", false, false, "", true, "x abc", "", ""},
        {"blank_token", "a b", "a# #b", false, false, "", true, "", "", ""},
        {"hash_token_after_skip", "ab#c", "#S####c", false, false, "", true, "ab", "", ""},
        {"lower_token", "_x", "#l#x", false, false, "", true, "", "", ""},
        {"lower_token_refuses_upper", "Xx", "#l#x", false, false, "", false, "", "", ""},
        {"other_hash_literal", "#x#", "#x#", false, false, "", true, "", "", ""},
        {"empty_identifier", "(", "#M#(", false, false, "", false, "", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TLineCaptures cap;
        // An input as well as a result: a known module name decides where #M#_#e# splits.
        // "ad1_Ch_OnEnd" with "AD1" known gives "ad1" and "Ch_OnEnd", in the case of the line;
        // "AD1_Ch_OnEnd" with nothing known splits at the last underscore into "AD1_Ch" and
        // "OnEnd".
        cap.first = row.known;
        const bool ok =
            MatchLinePattern(row.text, row.pattern, cap, row.caseSensitive, row.parentheses);
        EXPECT_EQ(ok, row.matches);
        // The captures are compared after a match only, so the empty strings in the refusing rows
        // promise nothing about what a failed match leaves behind.
        if (!ok || !row.matches) {
            continue;
        }
        EXPECT_EQ(cap.skip, row.skip);
        EXPECT_EQ(cap.second, row.second);
        EXPECT_EQ(cap.first, row.first);
    }
}

} // namespace
} // namespace ds
