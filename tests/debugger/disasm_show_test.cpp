#include "debugger/disasm_show.h"

#include "debugger/scripted_code.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// Events.c: line 2 two instructions, line 3 starting inside line 2's code, line 4 two, line 5
// one and an undecodable byte, line 6 an illegal op-code; the rest without code.
class DisasmShow : public ::testing::Test {
protected:
    DisasmShow() {
        code.AddLine(2, 0x100, {0x02, 0x33, 0x02, 0x44});
        code.lineStarts[3] = 0x102;
        code.AddLine(4, 0x104, {0x01, 0x02, 0x55});
        code.AddLine(5, 0x107, {0x01, 0x00, 0x01});
        code.AddLine(6, 0x10A, {0xEE});
        for (int i = 1; i <= 10; ++i) {
            lines.push_back("line " + std::to_string(i));
        }
        lines[1] = "\tx = 1;";
        view.SetVisibleRows(30);
        view.SetModule("Events.c", &lines, false);
    }
    [[nodiscard]] std::vector<std::string> Texts(int count) {
        std::vector<std::string> texts;
        for (const TDisasmRow& row : view.Rows(count)) {
            texts.push_back(row.Text + (row.Instruction.empty() ? "" : " | " + row.Instruction));
        }
        return texts;
    }

    test::TScriptedCode code;
    std::vector<std::string> lines;
    TDisasmShow view{code};
};

TEST_F(DisasmShow, ListsSourceLinesWithTheirInstructions) {
    EXPECT_EQ(Texts(12), (std::vector<std::string>{
                             "line 1", " x = 1;", "000100: 0233 | OP2", "000102: 0244 | OP2",
                             "line 3", "line 4", "000104: 01 | OP1", "000105: 0255 | OP2", "line 5",
                             "000107: 01 | OP1", "000108: ", "line 6"}));
    EXPECT_EQ(Texts(13).back(), "00010A: ?EE | ?_illegal_?");
    // 10 lines, 2 + 0 + 2 + 2 + 1 instruction rows.
    view.Key(TDisasmShow::TKey::PageDown, true);
    EXPECT_EQ(view.TotalRows(), 17);
    EXPECT_EQ(view.CursorRow(), 16);
}

TEST_F(DisasmShow, CodeAfterTheEndOfAnAreaIsReadAfresh) {
    // Line 2's code ends an area (as one function's line sequence does); line 4's starts the
    // next, and its bytes are not the zeros the buffer was padded with.
    code.areaEnds.insert(0x104);
    EXPECT_EQ(Texts(8), (std::vector<std::string>{"line 1", " x = 1;", "000100: 0233 | OP2",
                                                  "000102: 0244 | OP2", "line 3", "line 4",
                                                  "000104: 01 | OP1", "000105: 0255 | OP2"}));
}

TEST_F(DisasmShow, WithoutRunEachLineIsOneRow) {
    code.initialized = false;
    view.DebugStatusChanged();
    EXPECT_EQ(view.Rows(30).size(), 10U);
    EXPECT_EQ(view.TotalRows(), 10);
    EXPECT_FALSE(view.Idle());
    // The start of a run gives the lines their instructions, the top staying on its line.
    view.SetVisibleRows(3);
    view.SetTopSourceLine(3);
    EXPECT_EQ(view.TopRow(), 3);
    code.initialized = true;
    view.DebugStatusChanged();
    EXPECT_EQ(view.TopRow(), 5);
    EXPECT_EQ(view.Rows(1).front().Text, "line 4");
}

TEST_F(DisasmShow, CountsFiveLinesPerIdleStep) {
    EXPECT_EQ(view.CountedUpTo(), -1);
    EXPECT_TRUE(view.Idle());
    EXPECT_EQ(view.CountedUpTo(), 4);
    EXPECT_EQ(view.TotalRows(), 16);
    EXPECT_TRUE(view.Idle());
    EXPECT_EQ(view.CountedUpTo(), 9);
    EXPECT_FALSE(view.Idle());
}

TEST_F(DisasmShow, ListingFormTakesCodeRangeLines) {
    const std::vector<std::string> listing = {"memory", " code from 00000104 to 0000010A",
                                              " code from 00000100 to 00000102"};
    view.SetModule(" MCU ", &listing, true);
    EXPECT_EQ(Texts(8), (std::vector<std::string>{
                            "memory", " code from 00000104 to 0000010A", "000104: 01 | OP1",
                            "000105: 0255 | OP2", "000107: 01 | OP1",
                            "000108: ", " code from 00000100 to 00000102", "000100: 0233 | OP2"}));
    view.GotoSourceAddr(0x105);
    EXPECT_EQ(view.CursorRow(), 3);
}

TEST_F(DisasmShow, ClicksAndKeysMoveTheCursorWithinTheRows) {
    view.ClickRow(25);
    EXPECT_EQ(view.CursorRow(), 16);
    view.Key(TDisasmShow::TKey::PageUp, true);
    EXPECT_EQ(view.CursorRow(), 0);
    view.Key(TDisasmShow::TKey::Up, false);
    EXPECT_EQ(view.CursorRow(), 0);
    view.Key(TDisasmShow::TKey::Down, false);
    EXPECT_EQ(view.CursorRow(), 1);
    EXPECT_EQ(view.CursorAddr(), 0x100U); // the source row gives its line's start
    EXPECT_EQ(view.AddrOfRelRow(1, true), 0U);
    EXPECT_EQ(view.AddrOfRelRow(3, true), 0x102U);
}

TEST_F(DisasmShow, GotoSourceAddrPlacesTheRowAThirdDown) {
    test::TScriptedCode longCode;
    std::vector<std::string> many;
    for (std::uint32_t i = 1; i <= 60; ++i) {
        longCode.AddLine(i, 0x100 + 2 * i, {0x02, 0x00});
        many.push_back("l" + std::to_string(i));
    }
    TDisasmShow longView(longCode);
    longView.SetVisibleRows(12);
    longView.SetModule("events.C", &many, false);
    longView.GotoSourceAddr(0x100 + 2 * 40);
    EXPECT_EQ(longView.CursorRow(), 78);
    EXPECT_EQ(longView.TopRow(), 74);
    EXPECT_EQ(longView.ExecAddr(), 0x150U);
    // A move one row below the view scrolls by one row.
    longView.SetCursorRow(74 + 12);
    EXPECT_EQ(longView.TopRow(), 75);
}

TEST_F(DisasmShow, MarksAndLooksShowBreakpointsAndTheExecutionPoint) {
    code.breakAddresses = {0x102, 0x105};
    code.breakLines = {{4, true}, {7, false}};
    view.SetExecLine(2);
    view.SetExecAddr(0x105);
    EXPECT_EQ(view.GutterMarks(0), 0);
    EXPECT_EQ(view.GutterMarks(2), 1);
    EXPECT_EQ(view.GutterMarks(3), 3);
    const std::vector<TDisasmRow> rows = view.Rows(20);
    EXPECT_EQ(rows[1].Look, TDisasmLook::Exec);
    EXPECT_EQ(rows[2].Look, TDisasmLook::Instruction);
    EXPECT_EQ(rows[3].Look, TDisasmLook::Break);
    EXPECT_EQ(rows[5].Look, TDisasmLook::Break);
    EXPECT_EQ(rows[7].Look, TDisasmLook::ExecOnBreak);
    EXPECT_EQ(rows[13].Look, TDisasmLook::BreakNoCode);
    EXPECT_TRUE(rows[0].Cursor);
}

// The execution line stopped at a line breakpoint: red text on aqua, as its instruction row.
TEST_F(DisasmShow, TheExecutionLineOnABreakpointIsRedOnAqua) {
    code.breakLines = {{2, true}, {4, false}};
    code.breakAddresses = {0x100};
    view.SetExecLine(2);
    view.SetExecAddr(0x100);
    std::vector<TDisasmRow> rows = view.Rows(4);
    EXPECT_EQ(rows[1].Text, " x = 1;");
    EXPECT_EQ(rows[1].Look, TDisasmLook::ExecOnBreak);
    EXPECT_EQ(rows[2].Look, TDisasmLook::ExecOnBreak);
    EXPECT_EQ(rows[3].Look, TDisasmLook::Instruction);
    // A breakpoint line the run could not place, as the execution line.
    view.SetExecLine(4);
    rows = view.Rows(6);
    EXPECT_EQ(rows[1].Look, TDisasmLook::Break);
    EXPECT_EQ(rows[5].Look, TDisasmLook::ExecOnBreak);
}

TEST_F(DisasmShow, UnreadableCodeShowsTheErrorInItsRow) {
    code.failFile = true;
    code.failTarget = true;
    EXPECT_EQ(Texts(3).back(), "Error in reading memory");
    code.failFile = false;
    code.failTarget = false;
    code.failNextAddr = true;
    view.SetModule("Other.c", &lines, false);
    view.SetModule("Events.c", &lines, false);
    EXPECT_EQ(Texts(3).back(), "Error in getNextAddr");
    // A line whose code cannot be read is one row, the error's, until the paint reads it.
    code.failNextAddr = false;
    code.failTarget = true;
    code.unreadableFrom = 0x100;
    code.unreadableTo = 0x104;
    view.SetModule("Other.c", &lines, false);
    view.SetModule("Events.c", &lines, false);
    view.Key(TDisasmShow::TKey::PageDown, true);
    EXPECT_EQ(view.TotalRows(), 16);
    EXPECT_EQ(view.CursorRow(), 15);
    EXPECT_EQ(Texts(4),
              (std::vector<std::string>{"line 1", " x = 1;", "Error in reading memory", "line 3"}));
    code.unreadableTo = 0;
    EXPECT_EQ(Texts(4).back(), "000102: 0244 | OP2");
    EXPECT_EQ(view.TotalRows(), 17);
    code.unreadableTo = 0x104;
    view.SetOpcodesFromTarget(false);
    EXPECT_EQ(Texts(4).back(), "line 3");
    EXPECT_EQ(view.TotalRows(), 16);
    code.unreadableTo = 0;
    code.failTarget = false;
    // Op-codes from the target when the option says so; the object file when that fails.
    code.failNextAddr = false;
    view.SetOpcodesFromTarget(true);
    code.fileReads = 0;
    view.SetModule("Other.c", &lines, false);
    view.SetModule("Events.c", &lines, false);
    (void)view.Rows(3);
    EXPECT_GT(code.targetReads, 0);
    EXPECT_EQ(code.fileReads, 0);
}

} // namespace
} // namespace ds
