/*
 * Checks the edit commands on a string list, the comma text a list turns into and back, and which
 * texts count as true. The command rows each get a fresh owner and processor, so the messages
 * compared belong to one row alone. A refused command must leave the list as it was and report
 * why.
 */
#include "template/string_list_edit.h"

#include "template/macro_processor.h"
#include "template_test_support.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

using Lines = std::vector<std::string>;

TEST(StringListEdit, CommandsOnAList) {
    struct TRow {
        std::string name;
        std::string value;
        Lines before;
        Lines after;
        bool ok;
        std::string message;
    };
    const std::vector<TRow> rows = {
        {"add", "+c", {"a", "b"}, {"a", "b", "c"}, true, ""},
        {"add_present_any_case", "+A", {"a", "b"}, {"a", "b"}, true, ""},
        {"delete_first_equal", "-B", {"b", "a", "b"}, {"a", "b"}, true, ""},
        {"delete_absent", "-x", {"a"}, {"a"}, true, ""},
        {"replace_whole", "[x, \"y z\",w]", {"a"}, {"x", "y z", "w"}, true, ""},
        {"replace_same_text", "[a,b]", {"a", "b"}, {"a", "b"}, true, ""},
        {"quoted_quote", "[\"say \"\"hi\"\"\"]", {}, {"say \"hi\""}, true, ""},
        {"empty_value", "", {"a"}, {"a"}, false, "%set Strings -no value specified"},
        {"unclosed_list", "[a,b", {"a"}, {"a"}, false, "%set Strings -incorrect list Format"},
        {"other_first_char", "a", {"a"}, {"a"}, false, "%set Strings -incorrect value Format"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        test::TRecordingMacroOwner owner;
        TMacroProcessor mp(owner);
        Lines list = row.before;
        EXPECT_EQ(EditStringList(mp, list, "%set Strings -", row.value), row.ok);
        EXPECT_EQ(list, row.after);
        // The expected message is the prefix given to the call plus the reason, ended by a line
        // feed; a row with no message must leave the owner's texts wholly empty.
        EXPECT_EQ(owner.BareTexts(), row.message.empty() ? "" : row.message + "\n");
    }
}

TEST(StringListEdit, CommaTextRoundTrips) {
    const Lines lines = {"plain", "", "with blank", "a,b", "q\"q"};
    EXPECT_EQ(ListCommaText(lines), "plain,\"\",\"with blank\",\"a,b\",\"q\"\"q\"");
    EXPECT_EQ(SplitListCommaText(ListCommaText(lines)), lines);
    // Unquoted blanks split items just as commas do, and a run of them splits once, which is why
    // "with blank" and the empty item need their quotes above.
    EXPECT_EQ(SplitListCommaText("  a  b,c "), (Lines{"a", "b", "c"}));
}

TEST(StringListEdit, TrueTexts) {
    EXPECT_TRUE(IsTrueText("yes"));
    EXPECT_TRUE(IsTrueText("TRUE"));
    EXPECT_FALSE(IsTrueText("1"));
    EXPECT_FALSE(IsTrueText(""));
}

} // namespace
} // namespace ds
