/*
 * Drives TBreakpoints against a scripted IBreakpointTarget and checks how breakpoints are stored,
 * resolved, removed, saved and loaded. The store asks the target for a line's address and tells it
 * to set or clear a break, so a test steers the outcome through Initialized, FailClear and NoCode.
 * ApplyAllBreakpoints resolves stored lines while the target is initialized and puts their
 * addresses back to 0 when it is not. In each test the target is declared before the store built
 * on it, so it outlives the store.
 */
#include "debugger/breakpoints.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ds {
namespace {

// A run whose line N of any module has code at 0x1000 + N, except the lines in NoCode.
class TRecordingTarget final : public IBreakpointTarget {
public:
    bool IsDebuggerInitialized() const override { return Initialized; }
    std::uint32_t AddressOfLine(std::string_view, std::uint32_t line) override {
        return line == NoCode ? 0 : 0x1000 + line;
    }
    int SetBreak(std::uint32_t address) override {
        Calls.push_back("set " + std::to_string(address));
        return 0;
    }
    int ClearBreak(std::uint32_t address) override {
        Calls.push_back("clear " + std::to_string(address));
        // A nonzero result is a failure, and the store must then keep the breakpoint.
        return FailClear ? 1 : 0;
    }
    int ClearAllBreaks() override { return FailClear ? 1 : 0; }
    void ShowBreakError(std::string_view message) override { Errors.emplace_back(message); }
    void BreakpointsChanged() override { ++Changes; }

    bool Initialized = false;
    bool FailClear = false;
    // One line number without code; the default 0 takes nothing away from lines counted from 1.
    std::uint32_t NoCode = 0;
    std::vector<std::string> Calls;
    std::vector<std::string> Errors;
    int Changes = 0;
};

// Flattens the blocks of the first module, taking only the first Count entries of each.
// Modules().at(0) throws when nothing is stored, so call it only while a module remains.
std::vector<std::uint32_t> Lines(const TBreakpoints& breaks, std::size_t* blocks = nullptr) {
    std::vector<std::uint32_t> lines;
    for (const auto& block : breaks.Modules().at(0).Blocks) {
        lines.insert(lines.end(), block.Lines.begin(),
                     block.Lines.begin() + static_cast<std::ptrdiff_t>(block.Count));
    }
    if (blocks != nullptr) {
        *blocks = breaks.Modules().at(0).Blocks.size();
    }
    return lines;
}

TEST(Breakpoints, SeventeenLinesFillTwoBlocksInOrder) {
    TRecordingTarget target;
    TBreakpoints breaks(target);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 0; i < 17; ++i) {
        const std::uint32_t line = (i * 7) % 17 + 1; // every line 1..17, out of order
        ASSERT_TRUE(breaks.AddBreakpoint("main.c", line));
        expected.push_back(i + 1);
    }
    std::size_t blocks = 0;
    EXPECT_EQ(Lines(breaks, &blocks), expected);
    EXPECT_EQ(blocks, 2U);
    EXPECT_EQ(breaks.Modules()[0].Blocks[1].Count, 1U);
    EXPECT_EQ(breaks.Modules()[0].Blocks[1].Lines[0], 17U);
}

TEST(Breakpoints, DuplicatesAreStoredTwiceAndRemovedTogether) {
    TRecordingTarget target;
    TBreakpoints breaks(target);
    (void)breaks.AddBreakpoint("main.c", 5);
    (void)breaks.AddBreakpoint("main.c", 9);
    (void)breaks.AddBreakpoint("MAIN.C", 5);
    EXPECT_EQ(Lines(breaks), (std::vector<std::uint32_t>{5, 5, 9}));
    EXPECT_TRUE(breaks.RemoveBreakpoint("main.c", 5));
    EXPECT_EQ(Lines(breaks), std::vector<std::uint32_t>{9});
    EXPECT_FALSE(breaks.RemoveBreakpoint("main.c", 5));
    EXPECT_FALSE(breaks.RemoveBreakpoint("other.c", 9));
}

TEST(Breakpoints, RemovingTheFirstBlocksLinesPullsTheNextForward) {
    TRecordingTarget target;
    TBreakpoints breaks(target);
    for (std::uint32_t line = 1; line <= 16; ++line) {
        (void)breaks.AddBreakpoint("main.c", 1);
    }
    (void)breaks.AddBreakpoint("main.c", 40);
    std::size_t blocks = 0;
    (void)Lines(breaks, &blocks);
    ASSERT_EQ(blocks, 2U);
    EXPECT_TRUE(breaks.RemoveBreakpoint("main.c", 1));
    EXPECT_EQ(Lines(breaks, &blocks), std::vector<std::uint32_t>{40});
    EXPECT_EQ(blocks, 1U);
}

TEST(Breakpoints, AFailedClearKeepsItsLine) {
    TRecordingTarget target;
    target.Initialized = true;
    TBreakpoints breaks(target);
    (void)breaks.AddBreakpoint("main.c", 3);
    EXPECT_EQ(breaks.Modules()[0].Blocks[0].Addresses[0], 0x1003U);
    target.FailClear = true;
    EXPECT_FALSE(breaks.RemoveBreakpoint("main.c", 3));
    EXPECT_EQ(target.Errors, std::vector<std::string>{"Error during removing breakpoint"});
    EXPECT_EQ(Lines(breaks), std::vector<std::uint32_t>{3});
    // Clearing everything follows the same rule: if the target refuses, the module stays.
    EXPECT_FALSE(breaks.ClearAllBreakpoints());
    EXPECT_EQ(breaks.Modules().size(), 1U);
}

TEST(Breakpoints, ApplyResolvesAndReportsLinesWithoutCode) {
    TRecordingTarget target;
    TBreakpoints breaks(target);
    (void)breaks.AddBreakpoint("a.c", 4);
    (void)breaks.AddBreakpoint("b.c", 8);
    target.Initialized = true;
    target.NoCode = 8;
    // One line without code makes the whole call return false, yet a.c is still resolved, to
    // 0x1000 + 4.
    EXPECT_FALSE(breaks.ApplyAllBreakpoints(true));
    EXPECT_EQ(breaks.Modules()[0].Blocks[0].Addresses[0], 0x1004U);
    EXPECT_EQ(breaks.Modules()[1].Blocks[0].Addresses[0], 0U);
    target.Initialized = false;
    // With nothing to resolve against, the call succeeds and drops the address found before.
    EXPECT_TRUE(breaks.ApplyAllBreakpoints(false));
    EXPECT_EQ(breaks.Modules()[0].Blocks[0].Addresses[0], 0U);
}

TEST(Breakpoints, FindNextBreakAddressStartsBelowTheLargestPositive) {
    TRecordingTarget target;
    target.Initialized = true;
    TBreakpoints breaks(target);
    (void)breaks.AddBreakpoint("a.c", 0x20);
    (void)breaks.AddBreakpoint("a.c", 0x10);
    breaks.StartAddressBreakpoints();
    (void)breaks.AddAddressBreakpoint(0x1018);
    (void)breaks.AddAddressBreakpoint(0x7FFFFFFF);
    std::uint32_t address = 0x1010;
    // Line breaks sit at 0x1010 and 0x1020, address breaks at 0x1018 and 0x7FFFFFFF. The search
    // looks strictly above the given address, so 0x1010 leads to 0x1018, and 0x1018 to 0x1020.
    EXPECT_TRUE(breaks.FindNextBreakAddress(false, address));
    EXPECT_EQ(address, 0x1018U);
    address = 0x1018;
    EXPECT_TRUE(breaks.FindNextBreakAddress(false, address));
    EXPECT_EQ(address, 0x1020U);
    // With true the line break at 0x1020 is passed over, which leaves no hit.
    address = 0x1018;
    EXPECT_FALSE(breaks.FindNextBreakAddress(true, address)); // 0x7FFFFFFF is never found
    EXPECT_EQ(address, 0x7FFFFFFFU);
}

TEST(Breakpoints, TheDesktopSectionEndsWithLineZeroAndLoadsBack) {
    TRecordingTarget target;
    TBreakpoints breaks(target);
    (void)breaks.AddBreakpoint("main.c", 12);
    (void)breaks.AddBreakpoint("events.c", 3);
    (void)breaks.AddBreakpoint("main.c", 7);
    TLines lines;
    breaks.SaveBreakpoints(lines);
    // Modules are written in name order and their lines ascending, so events.c comes first though
    // main.c was added before it.
    EXPECT_EQ(lines, (TLines{"BreakLine1=3", "BreakModule1=events.c", "BreakLine2=7",
                             "BreakModule2=main.c", "BreakLine3=12", "BreakModule3=main.c",
                             "BreakLine4=0", "BreakModule4="}));
    lines.push_back("BreakLine5=99");
    lines.push_back("BreakModule5=ignored.c");
    TBreakpoints loaded(target);
    int cursor = 0;
    loaded.LoadBreakpoints(lines, cursor);
    TLines again;
    loaded.SaveBreakpoints(again);
    EXPECT_EQ(again, TLines(lines.begin(), lines.end() - 2));
}

// Modules inside the installation are kept relative to it, so a moved installation finds them.
TEST(Breakpoints, ModulesInsideHomeAreWrittenRelativeToIt) {
    TRecordingTarget target;
    TBreakpoints breaks(target);
    (void)breaks.AddBreakpoint("/opt/ds/Projects/main.c", 4);
    (void)breaks.AddBreakpoint("/home/u/x.c", 9);
    TLines lines;
    breaks.SaveBreakpoints(lines, "/opt/ds/");
    EXPECT_EQ(lines, (TLines{"BreakLine1=9", "BreakModule1=/home/u/x.c", "BreakLine2=4",
                             "BreakModule2=Projects/main.c", "BreakLine3=0", "BreakModule3="}));
    TBreakpoints loaded(target);
    int cursor = 0;
    // Loading needs the same home folder to turn Projects/main.c back into its full path;
    // /home/u/x.c lies outside and is kept as written.
    loaded.LoadBreakpoints(lines, cursor, "/opt/ds/");
    ASSERT_EQ(loaded.Modules().size(), 2U);
    EXPECT_EQ(loaded.Modules()[0].Name, "/home/u/x.c");
    EXPECT_EQ(loaded.Modules()[1].Name, "/opt/ds/Projects/main.c");
}

} // namespace
} // namespace ds
