/*
 * Runs the editor's commands against an in-memory text, a view that records beeps and bookmarks,
 * and a responder that answers message boxes from a script. Commands wires these together: a test
 * places the caret or a selection, calls a command and reads back lines, caret, beeps and box
 * texts. Enabling rules, scroll offsets, drop positions and hint texts come from plain functions
 * that are checked with tables of rows. Lines and columns of a text position count from 0.
 */
#include "editor/editor_commands.h"

#include "editor/recording_editor_view.h"
#include "editor/text_lines_buffer.h"
#include "foundation/message_box.h"
#include "support/scripted_responder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

TTextPos Earlier(const struct Commands& c);

// Members are built in declaration order, and commands is built from text and view, so it has to
// stay below them. The responder starts out with Yes; a test can change its answers before a call.
struct Commands {
    explicit Commands(std::vector<std::string> lines) : text(std::move(lines)) {}
    test::TTextLinesBuffer text;
    test::TRecordingEditorView view;
    test::TScriptedResponder responder{ModalYes};
    TEditorCommands commands{text, view};
};

// Gives the start of the selection whichever end the caret is on, so upward and downward searches
// can be checked alike.
TTextPos Earlier(const Commands& c) {
    const TTextPos a = c.text.Anchor();
    const TTextPos b = c.text.Caret();
    return a.line < b.line || (a.line == b.line && a.col < b.col) ? a : b;
}

// Without a text tab nothing is enabled, even with a search text. Read-only text blocks only the
// deletions, and an open dialog blocks find but not find next, which depends on the search text.
TEST(EditorCommands, EnablingFollowsTheTab) {
    struct Row {
        const char* name;
        bool tab, disassembly, readOnly, dialogOpen, searchText;
        std::vector<bool> enabled; // print, find, find next, delete line and word
    };
    const std::vector<Row> rows = {
        {"no_tab", false, false, false, false, true, {0, 0, 0, 0}},
        {"text", true, false, false, false, false, {1, 1, 0, 1}},
        {"disassembly", true, true, false, false, true, {0, 0, 0, 0}},
        {"read_only", true, false, true, false, true, {1, 1, 1, 0}},
        {"dialog_open", true, false, false, true, true, {1, 0, 1, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TEditCommandEnabling e = EditCommandEnabling(row.tab, row.disassembly, row.readOnly,
                                                           row.dialogOpen, row.searchText);
        EXPECT_EQ((std::vector<bool>{e.print, e.find, e.findNext, e.deleteLineWord}), row.enabled);
    }
}

// Save all follows anyModified, not the current tab's own kind: a string list cannot be saved
// itself but leaves save all on. With no tab it is off even if something is modified.
TEST(EditorCommands, FileCommandsFollowTheTab) {
    struct Row {
        const char* name;
        bool tab, disassembly, stringList, anyModified;
        std::vector<bool> enabled; // save, save all, close
    };
    const std::vector<Row> rows = {
        {"no_tab", false, false, false, true, {0, 0, 0}},
        {"file", true, false, false, false, {1, 0, 1}},
        {"modified_file", true, false, false, true, {1, 1, 1}},
        {"string_list", true, false, true, true, {0, 1, 1}},
        {"disassembly", true, true, false, false, {0, 0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TFileCommandEnabling f =
            FileCommandEnabling(row.tab, row.disassembly, row.stringList, row.anyModified);
        EXPECT_EQ((std::vector<bool>{f.save, f.saveAll, f.close}), row.enabled);
    }
}

TEST(EditorCommands, FindNextWrapsOnceAfterAsking) {
    Commands c({"abc one", "two", "three", "four"});
    c.commands.FindWithWrap();
    EXPECT_EQ(c.view.beeps, 1); // no search text
    EXPECT_FALSE(c.commands.FindNext(false));

    c.commands.SearchText = "ABC";
    // The caret is on "three", below the only "abc", so the search finds nothing and asks. The
    // scripted Yes restarts it at the top, where "ABC" matches "abc" because case is ignored by
    // default.
    c.text.Select({2, 1}, {2, 1});
    c.commands.FindWithWrap();
    EXPECT_EQ(c.responder.texts,
              std::vector<std::string>{"Not found. Search from begin of the text?"});
    EXPECT_EQ(c.text.Anchor(), (TTextPos{0, 0}));
    EXPECT_EQ(c.text.Caret(), (TTextPos{0, 3}));
    // The only occurrence is already selected. After one wrap the last box is the plain "Not
    // found." and not another offer to start over.
    c.commands.FindWithWrap();
    EXPECT_EQ(c.responder.texts.back(), "Not found.");
    // No finds nothing and stays.
    c.responder.answers = {ModalNo};
    c.commands.SearchText = "one";
    c.commands.Options.matchCase = true;
    c.text.Select({3, 0}, {3, 0});
    c.commands.FindWithWrap();
    EXPECT_EQ(c.text.Caret(), (TTextPos{3, 0}));
}

TEST(EditorCommands, SearchOptions) {
    struct Row {
        const char* name;
        TSearchOptions options;
        std::string text;
        TTextPos caret;
        TTextPos found; // {-1, -1}: none
    };
    const std::vector<Row> rows = {
        {"down", {true, false, false, false}, "ab", {0, 0}, {0, 2}},
        {"up_from_the_end", {false, false, false, false}, "ab", {2, 4}, {2, 0}},
        {"whole_word", {true, true, false, false}, "ab", {0, 0}, {1, 3}},
        {"match_case", {true, false, true, false}, "AB", {0, 0}, {1, 3}},
        {"none", {true, true, true, false}, "xy", {0, 0}, {-1, -1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Commands c({"xxabx", "yy AB", "ab cd"});
        c.commands.SearchText = row.text;
        c.commands.Options = row.options;
        c.text.Select(row.caret, row.caret);
        const bool found = c.commands.FindNext(false);
        EXPECT_EQ(found, row.found.line >= 0);
        if (found) {
            EXPECT_EQ(Earlier(c), row.found);
        }
    }
}

TEST(EditorCommands, ReplaceAllReplacesEveryOccurrenceAfterTheCaret) {
    Commands c({"a cat", "cat cat", "dog"});
    c.commands.SearchText = "cat";
    c.commands.Options.replaceAll = true;
    // Starting after the "a" leaves three occurrences ahead on two lines. One call replaces them
    // and returns true without a box.
    c.text.Select({0, 1}, {0, 1});
    EXPECT_TRUE(c.commands.Replace("lion"));
    EXPECT_EQ(c.text.Lines(), (std::vector<std::string>{"a lion", "lion lion", "dog"}));
    EXPECT_TRUE(c.responder.texts.empty());
    // Nothing to replace: "Not found.", and the dialog stays.
    EXPECT_FALSE(c.commands.Replace("lion"));
    EXPECT_EQ(c.responder.texts, std::vector<std::string>{"Not found."});
    // One at a time: the selected occurrence goes, the next is selected.
    Commands one({"cat cat"});
    one.commands.SearchText = "cat";
    // The selected "cat" becomes "dog" and the next one, columns 4 to 7, is selected, which puts
    // the caret at 7. The result is false although text was replaced.
    one.text.Select({0, 0}, {0, 3});
    EXPECT_FALSE(one.commands.Replace("dog"));
    EXPECT_EQ(one.text.Lines(), std::vector<std::string>{"dog cat"});
    EXPECT_EQ(one.text.Caret(), (TTextPos{0, 7}));
}

// Typed numbers count from 1 and caret lines from 0. "0", "x" and "-3" are refused without a beep
// and the caret stays. "9" in a text of three lines goes to the last line, 2, with a beep, and
// still counts as moved, so it enters the history.
TEST(EditorCommands, GotoLineTakesOnlyLineNumbers) {
    struct Row {
        const char* name;
        std::string text;
        bool moved;
        int line;
        int beeps;
    };
    const std::vector<Row> rows = {
        {"zero", "0", false, 1, 0},        {"not_a_number", "x", false, 1, 0},
        {"negative", "-3", false, 1, 0},   {"second", "2", true, 1, 0},
        {"past_the_end", "9", true, 2, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Commands c({"one", "two", "three"});
        c.text.Select({1, 2}, {1, 2});
        EXPECT_EQ(c.commands.GotoLine(row.text), row.moved);
        EXPECT_EQ(c.text.Caret().line, row.line);
        EXPECT_EQ(c.view.beeps, row.beeps);
        EXPECT_EQ(c.commands.GotoHistory(),
                  row.moved ? std::vector<std::string>{row.text} : std::vector<std::string>{});
    }
    // Newest first, each once, and no more than the limit.
    Commands c({"one", "two", "three"});
    // The second "1" moves the existing entry to the front instead of adding another.
    for (const char* text : {"1", "2", "1"}) {
        (void)c.commands.GotoLine(text);
    }
    EXPECT_EQ(c.commands.GotoHistory(), (std::vector<std::string>{"1", "2"}));
    // Numbers beyond the third line are recorded too, so this loop fills the history up to its
    // limit.
    for (int i = 1; i <= 30; ++i) {
        (void)c.commands.GotoLine(std::to_string(i));
    }
    ASSERT_EQ(c.commands.GotoHistory().size(), TEditorCommands::GotoHistoryLimit);
    EXPECT_EQ(c.commands.GotoHistory().front(), "30");
}

// A caret above the view gets a top line four before it: 5 - 4 = 1, held at 0 for caret 2. Just
// below the view it is scrolled in with three lines left under it: 31 - 20 + 4 = 15. Far below,
// the top is again caret - 4, 60 - 4 = 56, but no more than 100 - 20 = 80.
TEST(EditorCommands, CaretVisibleTopLine) {
    struct Row {
        const char* name;
        int caret, top, visible, lines, expected;
    };
    const std::vector<Row> rows = {
        {"inside", 12, 10, 20, 100, 10},         {"above", 5, 10, 20, 100, 1},
        {"above_near_start", 2, 10, 20, 100, 0}, {"just_below", 31, 10, 20, 100, 15},
        {"far_below", 60, 10, 20, 100, 56},      {"far_below_near_end", 98, 10, 20, 100, 80},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CaretVisibleTopLine(row.caret, row.top, row.visible, row.lines), row.expected);
    }
}

// Going left, the offset is 0 when the end fits from there, 8 * 8 = 64 within 400; otherwise it is
// one column before the start, 60 * 8 - 8 = 472. Going right, four columns are kept behind the
// end: (62 + 4) * 8 - 400 = 128. For columns 10 to 100 that would be 432 and hide the start, so 10
// * 8 - 8 = 72 is used.
TEST(EditorCommands, CaretVisibleXOffset) {
    struct Row {
        const char* name;
        int first, last, xOffset, width;
        int expected;
    };
    // "W" is 8 pixels wide.
    const std::vector<Row> rows = {
        {"in_view", 10, 12, 0, 400, 0},
        {"left_fits_from_zero", 5, 8, 200, 400, 0},
        {"left_far_out", 60, 70, 800, 400, 472},
        {"right_brings_the_end_in", 60, 62, 0, 400, 128},
        {"right_keeps_the_start", 10, 100, 0, 400, 72},
        {"first_column", 0, 0, 80, 400, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CaretVisibleXOffset(row.first, row.last, row.xOffset, row.width, 8),
                  row.expected);
    }
}

// The last line has no line end of its own, so the second call removes "third" but keeps the end
// after "first", and an empty line remains.
TEST(EditorCommands, DeleteLineTakesTheLineWithItsOwnLineEnd) {
    Commands c({"first", "second", "third"});
    c.text.Select({1, 3}, {1, 3});
    c.commands.DeleteLine();
    EXPECT_EQ(c.text.Lines(), (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(c.text.Caret(), (TTextPos{1, 0}));
    c.commands.DeleteLine();
    EXPECT_EQ(c.text.Lines(), (std::vector<std::string>{"first", ""}));
}

// From column 1 "oo" and the three blanks go, so "f" meets "bar". At the end of the last line
// there is nothing to delete, and the command beeps.
TEST(EditorCommands, DeleteWordTakesTheRestOfTheWordAndTheBlanks) {
    Commands c({"foo   bar", "x"});
    c.text.Select({0, 1}, {0, 1});
    c.commands.DeleteWord();
    EXPECT_EQ(c.text.Lines().front(), "fbar");
    c.text.Select({1, 1}, {1, 1});
    c.commands.DeleteWord();
    EXPECT_EQ(c.view.beeps, 1);
}

// The view's bookmarks hold a line for each digit, with -1 for unset. Keys 11 and 17 are the
// control codes of Ctrl+K and Ctrl+Q: the first sets the bookmark of the digit that follows, the
// second goes to it. A result of true means the key was taken and must not be typed.
TEST(EditorCommands, BookmarkKeys) {
    Commands c({"a", "b", "c"});
    c.view.bookmarks.fill(-1);
    c.text.Select({1, 0}, {1, 0});
    EXPECT_TRUE(c.commands.BookmarkKey(11));
    EXPECT_TRUE(c.commands.BookmarkKey('3'));
    EXPECT_EQ(c.view.bookmarks[3], 1);
    // Another bookmark on the same line is refused; Ctrl+K A beeps and types nothing.
    EXPECT_TRUE(c.commands.BookmarkKey(11));
    EXPECT_TRUE(c.commands.BookmarkKey('4'));
    EXPECT_TRUE(c.commands.BookmarkKey(11));
    EXPECT_TRUE(c.commands.BookmarkKey('A'));
    EXPECT_EQ(c.view.beeps, 2);
    EXPECT_EQ(c.view.bookmarks[4], -1);
    // The "A" before this one ended the Ctrl+K sequence, so this one is an ordinary character and
    // is left to the editor.
    EXPECT_FALSE(c.commands.BookmarkKey('A'));
    c.text.Select({2, 0}, {2, 0});
    EXPECT_TRUE(c.commands.BookmarkKey(17));
    EXPECT_TRUE(c.commands.BookmarkKey('3'));
    EXPECT_EQ(c.text.Caret().line, 1);
    EXPECT_TRUE(c.commands.BookmarkKey(17));
    EXPECT_TRUE(c.commands.BookmarkKey('5'));
    EXPECT_EQ(c.view.beeps, 3);
}

// The deeper indentation of the two neighbouring lines wins: index 3 lies between 4 and 8 blanks
// and gets 8, and index 4, between 8 and 0, gets 8 as well. Text that starts with a tab of its own
// keeps just that. A line end is added in each row.
TEST(EditorCommands, WholeLineDropsTakeTheIndentation) {
    const std::vector<std::string> lines = {"void f(void) {", "    a();", "    b();",
                                            "        c();", "}"};
    struct Row {
        const char* name;
        std::string text;
        int line;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"between_four_blank_lines", "Bit1_SetVal();", 2, "    Bit1_SetVal();\r\n"},
        {"deeper_line_below", "x();", 3, "        x();\r\n"},
        {"shallower_line_below", "x();", 4, "        x();\r\n"},
        {"first_line", "x();", 0, "x();\r\n"},
        {"past_the_end", "x();", 5, "x();\r\n"},
        {"already_indented", "\tx();", 2, "\tx();\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WholeLineDropText(row.text, lines, row.line), row.expected);
    }
}

// A drop needs a single entry of an accepted kind, a writable text and a compiler. Each refused
// row breaks exactly one of these conditions.
TEST(EditorCommands, TreeDropsTakeOneMethodEventOrLibraryEntry) {
    struct Row {
        const char* name;
        bool readOnly, compiler;
        TTreeDrag drag;
        bool accepted;
    };
    const std::vector<Row> rows = {
        {"method", false, true, {6, 1}, true},        {"event", false, true, {7, 1}, true},
        {"library_entry", false, true, {8, 1}, true}, {"bean", false, true, {4, 1}, false},
        {"init_code", false, true, {5, 1}, false},    {"two_methods", false, true, {6, 2}, false},
        {"read_only", true, true, {6, 1}, false},     {"no_compiler", false, false, {6, 1}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TreeDropAccepted(row.readOnly, row.compiler, row.drag), row.accepted);
    }
}

TEST(EditorCommands, DropPositionGoesBetweenLinesUnlessInLine) {
    const TDropMetrics metrics{10, 16, 8}; // top line 10, 16 pixels a line, "X" 8 wide
    struct Row {
        const char* name;
        int x, y;
        bool inLine;
        TTextPos expected;
    };
    const std::vector<Row> rows = {
        {"upper_half", 50, 3, false, {10, 0}},
        {"lower_half", 50, 8, false, {11, 0}},
        {"third_line_lower_half", 50, 47, false, {13, 0}},
        {"in_line_cell", 50, 40, true, {12, 6}},
        {"in_line_left_of_text", -5, 0, true, {10, 0}},
        {"above_the_view", 0, -1, false, {9, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DropPosition(row.x, row.y, row.inLine, metrics), row.expected);
    }
    EXPECT_EQ(DropPosition(0, -1, false, TDropMetrics{0, 16, 8}).line, -1); // refused
}

TEST(EditorCommands, FileNameAtCaretKeepsPathsWhole) {
    struct Row {
        const char* name;
        std::string line;
        TTextPos anchor, caret;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"include_name", "#include \"Events.h\"", {0, 12}, {0, 12}, "Events.h"},
        {"backslash_path", "#include <Sub\\Dir\\Io.h>", {0, 10}, {0, 10}, "Sub\\Dir\\Io.h"},
        {"slash_path", "x = load(data/table.txt);", {0, 20}, {0, 20}, "data/table.txt"},
        {"caret_after_name", "open Cpu.h", {0, 10}, {0, 10}, "Cpu.h"},
        {"selection", "see Bit1.c here", {0, 4}, {0, 8}, "Bit1"},
        {"selection_backwards", "see Bit1.c here", {0, 10}, {0, 4}, "Bit1.c"},
        {"blank_at_caret", "a  b", {0, 2}, {0, 2}, ""},
        {"empty_line", "", {0, 0}, {0, 0}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Commands c({row.line, "second"});
        // The period and the slash are word separators here, so "Events.h" and "data/table.txt"
        // stay whole only if the command looks past them.
        c.text.separators = "\t #$%&()*+,-./:;<=>@[]|\"";
        c.text.Select(row.anchor, row.caret);
        EXPECT_EQ(c.commands.FileNameAtCaret(), row.expected);
    }
    // A selection over two lines falls back to the word at the caret.
    Commands c({"one.c", "two.h x"});
    c.text.Select({0, 0}, {1, 2});
    EXPECT_EQ(c.commands.FileNameAtCaret(), "two.h");
}

// The name belongs to the nearest parenthesis still open at the caret. In "Bit1_PutVal(f(a), b"
// the inner pair is closed and passed over, and "f(a) + 1" leaves none open.
TEST(EditorCommands, MethodParameterHint) {
    struct NameRow {
        const char* name;
        std::string line;
        int caret;
        std::string expected;
    };
    const std::vector<NameRow> names = {
        {"inside_the_call", "  Bit1_SetVal(x);", 14, "Bit1_SetVal"},
        {"after_inner_call", "  Bit1_PutVal(f(a), b", 21, "Bit1_PutVal"},
        {"blank_before_paren", "Bit1_Se (", 9, "Bit1_Se"},
        {"no_call", "x = 1;", 5, ""},
        {"closed_call", "f(a) + 1", 8, ""},
    };
    for (const NameRow& row : names) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HintNameAt(row.line, row.caret), row.expected);
    }
    const std::vector<THintMethod> methods = {
        {"Bit1_SetVal", "void Bit1_SetVal(void);"},
        {"Bit1_SetDir", "void Bit1_SetDir(bool Dir);"},
        {"Bit1_GetVal", "bool Bit1_GetVal(void);"},
    };
    EXPECT_EQ(MethodHintText("bit1_setval", methods), "void Bit1_SetVal(void);");
    // Two names start with "Bit1_Se", so the names are listed. "Bit1_G" fits a single method and
    // gives its declaration.
    EXPECT_EQ(MethodHintText("Bit1_Se", methods), "Bit1_SetVal\nBit1_SetDir");
    EXPECT_EQ(MethodHintText("Bit1_G", methods), "bool Bit1_GetVal(void);");
    EXPECT_EQ(MethodHintText("Bit2_", methods), "");
}

} // namespace
} // namespace ds
