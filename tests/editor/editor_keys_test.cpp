/*
 * Runs the editor's key commands on a plain buffer of lines, without a window. A test sets the
 * lines and the selection, sends key-up events or command numbers, and compares the text, the
 * caret or the marks. Two objects carry state from one call to the next: TEditorKeys remembers the
 * first key of a two-key sequence, and TMatchState holds the marks, so that a later call can tell
 * that old ones have to be removed.
 */
#include "editor/editor_keys.h"

#include "editor/text_lines_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

using test::TTextLinesBuffer;

TEST(EditorKeys, LineCommandsOnASelection) {
    struct Row {
        const char* name;
        std::uint16_t key;
        std::uint8_t modifiers;
        std::vector<std::string> before, after;
    };
    // The block has directive lines, an indented line and one that starts with a tab. Alt moves
    // the selected lines by two spaces, directives included; Ctrl+Alt moves just the lines that
    // begin with a directive. Moving left takes away spaces at most, so the tab stays, and three
    // spaces become one.
    const std::vector<std::string> block = {"%if A", "  x = 1;", "\ty", "%endif", "tail"};
    const Row rows[] = {
        {"indent", KeyRight, KeyAlt, block, {"  %if A", "    x = 1;", "  \ty", "%endif", "tail"}},
        {"unindent_keeps_tabs",
         KeyLeft,
         KeyAlt,
         block,
         {"%if A", "x = 1;", "\ty", "%endif", "tail"}},
        {"indent_directives",
         KeyRight,
         KeyCtrl | KeyAlt,
         block,
         {"  %if A", "  x = 1;", "\ty", "%endif", "tail"}},
        {"unindent_directives",
         KeyLeft,
         KeyCtrl | KeyAlt,
         {"   %if A", "  x = 1;", "\ty", "%endif", "tail"},
         {" %if A", "  x = 1;", "\ty", "%endif", "tail"}},
        {"shift_is_no_alt", KeyRight, KeyAlt | KeyShift, block, block},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTextLinesBuffer text(row.before);
        text.Select({0, 2}, {2, 1}); // three lines, partly
        TEditorKeys keys;
        keys.HandleKeyUp(row.key, row.modifiers, text);
        EXPECT_EQ(text.Lines(), row.after);
        // The row with Shift changes nothing, so there is no new selection to look at.
        if (row.before != row.after) {
            // The handled lines stay selected whole, the caret at their start.
            EXPECT_EQ(text.Caret(), (TTextPos{0, 0}));
            // The anchor is at the start of the line after the last handled one, which takes in
            // that line's end.
            EXPECT_EQ(text.Anchor(), (TTextPos{3, 0}));
            EXPECT_EQ(text.openEdits, 0);
        }
    }
}

// Ctrl+K is the prefix; Ctrl+B after it puts the mark "%-" before the selected lines and Ctrl+N
// takes it away.
TEST(EditorKeys, TwoKeySequencesComment) {
    TTextLinesBuffer text({"a", "%-b", "c"});
    text.Select({0, 0}, {2, 1});
    TEditorKeys keys;
    // The prefix changes no text and is not reported as handled; it is just remembered for the
    // next key.
    EXPECT_FALSE(keys.HandleKeyUp('K', KeyCtrl, text));
    EXPECT_TRUE(keys.HandleKeyUp('B', KeyCtrl, text));
    EXPECT_EQ(text.Lines(), (std::vector<std::string>{"%-a", "%-b", "%-c"}));
    // Again: no line gets a second mark.
    keys.HandleKeyUp('K', KeyCtrl, text);
    keys.HandleKeyUp('B', KeyCtrl, text);
    EXPECT_EQ(text.Lines(), (std::vector<std::string>{"%-a", "%-b", "%-c"}));
    // Ctrl+B without the prefix does nothing; another key between breaks the sequence.
    keys.HandleKeyUp('X', KeyCtrl, text);
    EXPECT_FALSE(keys.HandleKeyUp('N', KeyCtrl, text));
    keys.HandleKeyUp('K', KeyCtrl, text);
    EXPECT_TRUE(keys.HandleKeyUp('N', KeyCtrl, text));
    // The middle line loses its mark too, although it had it before the first command: nothing
    // records which marks the command itself has set.
    EXPECT_EQ(text.Lines(), (std::vector<std::string>{"a", "b", "c"}));
}

// Command 3 indents. With an empty selection it works on the line of the caret.
TEST(EditorKeys, WithoutSelectionOnlyTheCaretLine) {
    TTextLinesBuffer text({"one", "two", "three"});
    text.Select({1, 1}, {1, 1});
    EditorKeyCommand(text, 3);
    EXPECT_EQ(text.Lines(), (std::vector<std::string>{"one", "  two", "three"}));
}

TEST(EditorKeys, WordCompletion) {
    struct Row {
        const char* name;
        std::vector<std::string> lines;
        TTextPos caret;
        int command;
        std::string expectedLine;
    };
    const Row rows[] = {
        {"nearest_earlier",
         {"TimerStart(); Timer2;", "x = TimerStop;", "Tim"},
         {2, 3},
         1,
         "TimerStop"},
        {"with_case", {"timerA", "Tim"}, {1, 3}, 1, "Tim"},
        {"none_found", {"abc", "Tim"}, {1, 3}, 1, "Tim"},
        {"forwards", {"Tim", "x TimeOut TimerB"}, {0, 3}, 2, "TimeOut"},
        {"equal_word_skipped", {"TimerX", "Tim", "Tim"}, {2, 3}, 1, "TimerX"},
        {"empty_fragment", {"Timer", "a "}, {1, 2}, 1, "a "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTextLinesBuffer text(row.lines);
        text.Select(row.caret, row.caret);
        EditorKeyCommand(text, row.command);
        EXPECT_EQ(text.Line(row.caret.line), row.expectedLine);
    }
}

// The bracket is the character before the caret: column 4 in "if (a[i] == b)" is just behind the
// "(", whose 1-based position is 4 as well. Its partner is at 14.
TEST(EditorKeys, BracketMarks) {
    struct Row {
        const char* name;
        std::vector<std::string> lines;
        TTextPos caret;
        bool marked;
        TTextPos second; // line and 1-based position
    };
    const Row rows[] = {
        {"round_forwards", {"if (a[i] == b)"}, {0, 4}, true, {0, 14}},
        {"square", {"if (a[i] == b)"}, {0, 6}, true, {0, 8}},
        {"closing_backwards", {"if (a[i] == b)"}, {0, 14}, true, {0, 4}},
        {"over_lines", {"{", "  x;", "}"}, {0, 1}, true, {2, 1}},
        {"in_line_comment", {"x; // (a)"}, {0, 7}, false, {}},
        {"after_template_comment", {"%- (a)"}, {0, 4}, false, {}},
        {"quote_back", {"c = 'x';"}, {0, 7}, true, {0, 5}},
        {"quote_not_over_lines", {"'", "'"}, {0, 1}, false, {}},
        {"caret_at_start", {"(a)"}, {0, 0}, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTextLinesBuffer text(row.lines);
        text.Select(row.caret, row.caret);
        TMatchState state;
        bool repaint = false;
        EXPECT_EQ(MatchBracketAtCaret(text, state, repaint), row.marked);
        // Each row starts with an empty state, so a repaint is due exactly when marks were set.
        EXPECT_EQ(repaint, row.marked);
        if (row.marked) {
            EXPECT_EQ(state.second.line, row.second.line);
            EXPECT_EQ(state.second.pos, row.second.col);
            // The ranges count from 0 while the marks count from 1, hence the minus 1. The bracket
            // at the caret comes first even when its partner stands to the left of it.
            EXPECT_EQ(MatchedCharsOfLine(state, row.caret.line).front(),
                      (TCharRange{row.caret.col - 1, 1}));
        }
    }
}

TEST(EditorKeys, KeywordMarks) {
    const std::vector<std::string> lines = {
        "%if A",      // 0
        "  %IFDEF B", // 1 nested, other capitals
        "  %else",    // 2 inner
        "  %endif",   // 3
        "%elif C",    // 4
        "x %else",    // 5 not a first token
        "%else // c", // 6
        "%-%endif",   // 7 commented out
        "  %endif",   // 8
    };
    TTextLinesBuffer text(lines);
    TMatchState state;
    bool repaint = false;
    text.Select({8, 5}, {8, 5}); // inside "%endif"
    ASSERT_TRUE(MatchKeywordAtCaret(text, state, repaint));
    EXPECT_EQ(state.second.line, 0);
    // The mark starts at the "%" behind two spaces, position 3 counted from 1, wherever in the
    // word the caret is.
    EXPECT_EQ(state.first.pos, 3);
    std::vector<int> middleLines;
    for (const TMatchMark& m : state.middle) {
        middleLines.push_back(m.line);
    }
    EXPECT_EQ(middleLines, (std::vector<int>{6, 4}));
    EXPECT_EQ(MatchedCharsOfLine(state, 4), (std::vector<TCharRange>{{0, 5}}));

    // From the opening line the search goes down and ends at the same pair.
    text.Select({0, 2}, {0, 2});
    ASSERT_TRUE(MatchKeywordAtCaret(text, state, repaint));
    EXPECT_EQ(state.second.line, 8);

    // Other capitals at the caret are not recognised.
    text.Select({1, 5}, {1, 5});
    EXPECT_FALSE(MatchKeywordAtCaret(text, state, repaint));
    EXPECT_TRUE(repaint); // the former marks go away
    EXPECT_TRUE(MatchedCharsOfLine(state, 0).empty());
}

} // namespace
} // namespace ds
