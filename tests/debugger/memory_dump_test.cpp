/*
 * Checks the memory dump window without a screen or a device: its grid, reads, cell texts, address
 * dialog and desktop section. Open builds a TDumpPresenter on a fake target and a recording view;
 * the tests then change its address, format or size and look at the cells, the shared TDumpState
 * and the recorded reads and captions. Since byte n of the target holds the low byte of n, a
 * cell's text shows which address it came from. The last tests cover how debug windows follow a
 * session and where the address space ends.
 */
#include "debugger/memory_dump.h"

#include "debugger/i_debug_run_state.h"
#include "debugger/i_target_memory.h"

#include "cpu/memory_def.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ds {
namespace {

// Every character 7 pixels wide; captions and repaints recorded.
class TRecordingDumpView final : public IDumpView {
public:
    int TextWidth(std::string_view text) const override {
        return 7 * static_cast<int>(text.size());
    }
    void SetCaption(std::string_view caption) override { Captions.emplace_back(caption); }
    void GridChanged() override { ++Repaints; }
    void ScrollBarChanged() override {}

    std::vector<std::string> Captions;
    int Repaints = 0;
};

// 64 KiB of target memory; byte n holds n & 0xFF unless set otherwise.
class TFakeTarget final : public IDebugRunState, public ITargetMemory {
public:
    TFakeTarget() {
        for (std::size_t i = 0; i < Memory.size(); ++i) {
            Memory[i] = static_cast<std::uint8_t>(i);
        }
    }
    bool IsDebuggerInitialized() const override { return Initialized; }
    bool IsTargetHalted() const override { return Initialized && Halted; }
    bool IsTargetRunning() const override { return Initialized && !Halted; }
    bool ReadTargetMemory(std::uint32_t address, std::uint8_t* destination,
                          std::uint32_t count) override {
        // Recorded before the checks, so refused reads are listed too.
        Reads.push_back({address, count});
        // The sum is taken in 64 bits: with 32, address 0xFFFFFFFF and count 2 would wrap round to
        // 1 and pass as inside the memory.
        if (FailReads || std::uint64_t{address} + count > Memory.size()) {
            return false;
        }
        std::memcpy(destination, Memory.data() + address, count);
        return true;
    }
    bool WriteTargetMemory(std::uint32_t, const std::uint8_t*, std::uint32_t) override {
        return false;
    }

    std::vector<std::uint8_t> Memory = std::vector<std::uint8_t>(0x10000);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Reads;
    bool Initialized = true;
    bool Halted = true;
    bool FailReads = false;
};

// A grid of 16 value columns and 10 data rows in byte format: address column 62 pixels, value
// columns 25 + 1, rows 17 + 1 below a header of 16.
constexpr int GridWidth = 62 + 16 * 26;
// With the width of 478 this gives exactly 16 by 10 cells. The 160 bytes shown, 0xA0, are the
// basis of the addresses expected in byte format.
constexpr int GridHeight = 16 + 10 * 18;

class MemoryDump : public ::testing::Test {
protected:
    // The column widths are set before Resize, which needs them to work out how many columns fit.
    // A second call replaces the presenter, so a reference from an earlier one is then no longer
    // valid.
    TDumpPresenter& Open(std::uint64_t end = 0x10000) {
        m_presenter.emplace(state, target, target, view, end);
        m_presenter->SetColumnWidths();
        m_presenter->Resize(GridWidth, GridHeight, 17);
        return *m_presenter;
    }
    // Copies the texts of one row from left to right; Cell takes the column first and then the
    // row.
    std::vector<std::string> Row(int row) const {
        std::vector<std::string> cells;
        for (int c = 0; c < m_presenter->Columns(); ++c) {
            cells.push_back(m_presenter->Cell(c, row));
        }
        return cells;
    }

    TDumpState state;
    TFakeTarget target;
    TRecordingDumpView view;

private:
    // Declared after the state, target and view it is built on, so it is destroyed before them.
    std::optional<TDumpPresenter> m_presenter;
};

TEST_F(MemoryDump, TheGridFillsTheWindowAndEndsAtTheAddressSpace) {
    TDumpPresenter& dump = Open();
    ASSERT_EQ(dump.Columns(), 16);
    ASSERT_EQ(dump.Rows(), 10);
    EXPECT_EQ(dump.ColumnHeader(0), "+0");
    EXPECT_EQ(dump.ColumnHeader(15), "+F");
    dump.SetAddress(0xFFFF);
    // 0x10000 less the 0xA0 bytes of the grid. The bottom right cell is then 0xFF60 + 9 * 16 + 15,
    // which is 0xFFFF.
    EXPECT_EQ(state.Address, 0xFF60U) << "the last start that fills the grid";
    EXPECT_EQ(dump.RowHeader(0), "0000FF60");
    EXPECT_EQ(dump.Cell(0, 0), "60");
    EXPECT_EQ(dump.Cell(15, 9), "FF");
    // Scroll positions count rows of 16 bytes: 0xFF60 / 16 is 0xFF6, and position 2 further down
    // is address 0x20.
    EXPECT_EQ(dump.ScrollMax(), 0xFF6);
    EXPECT_EQ(dump.ScrollPosition(), 0xFF6);
    // One less than the 10 rows, so a row stays in sight when paging.
    EXPECT_EQ(dump.ScrollLargeStep(), 9);
    dump.ScrollTo(2);
    EXPECT_EQ(state.Address, 0x20U);
    EXPECT_EQ(view.Captions.back(), "Memory Dump");
    EXPECT_NE(std::find(view.Captions.begin(), view.Captions.end(), "Memory Dump - processing"),
              view.Captions.end());

    // Longs: 8 columns fit; the rows stay within the 4096-byte buffer.
    dump.SetFormat(4, 0);
    EXPECT_EQ(dump.ValueWidth(), 60);
    // There is height for 200 rows, but 8 longs take 32 bytes a row, so the 4096 bytes are used up
    // after 128.
    dump.Resize(62 + 8 * 61, 16 + 200 * 18, 17);
    EXPECT_EQ(dump.Columns(), 8);
    EXPECT_EQ(dump.Rows(), 4096 / 32);
    EXPECT_EQ(dump.ColumnHeader(1), "+4");
}

TEST_F(MemoryDump, ASpaceSmallerThanTheGridStartsAtZero) {
    TDumpPresenter& dump = Open(0x20);
    dump.SetAddress(0x10);
    // The grid holds 160 bytes and the space 32, so no start fills it and the address falls back
    // to 0. Rows 0 and 1 then show the whole space, and row 2 begins at its end.
    EXPECT_EQ(state.Address, 0U);
    EXPECT_EQ(Row(1)[15], "1F");
    EXPECT_EQ(Row(2)[0], "???") << "past the end nothing is read";
    EXPECT_EQ(target.Reads.back().first + target.Reads.back().second, 0x20U)
        << "reads stop at the end and add only what is missing";
}

TEST_F(MemoryDump, CellsShowTheirFormat) {
    // Four bytes that tell the formats apart: 0x41 is a printable character and 0x7F is not, so it
    // stays a number in character format. Words and longs put the low byte first, so 34 12 reads
    // as 1234 and all four as 12347F41.
    target.Memory[0x100] = 0x41;
    target.Memory[0x101] = 0x7F;
    target.Memory[0x102] = 0x34;
    target.Memory[0x103] = 0x12;
    TDumpPresenter& dump = Open();
    dump.SetAddress(0x100);
    dump.SetFormat(1, 1);
    EXPECT_EQ(Row(0)[0], "'A'");
    EXPECT_EQ(Row(0)[1], "7F");
    dump.SetFormat(2, 0);
    EXPECT_EQ(Row(0)[1], "1234");
    dump.SetFormat(4, 0);
    EXPECT_EQ(Row(0)[0], "12347F41");
    // The size is put straight into the state, without SetFormat. Cells of a size that has no
    // format show a question mark and not a wrong value.
    state.DataSize = 3;
    dump.SetColumnWidths();
    for (const std::string& cell : Row(0)) {
        EXPECT_EQ(cell, "?");
    }
}

TEST_F(MemoryDump, ReadsOnlyWhileHalted) {
    TDumpPresenter& dump = Open();
    // Opening the window has read the block already, so the list is emptied to count later reads
    // alone.
    target.Reads.clear();
    dump.RefreshValues(false);
    EXPECT_TRUE(target.Reads.empty()) << "everything shown is read already";
    // The argument true reads the values again even though they are known, and the whole grid
    // comes in one read.
    dump.RefreshValues(true);
    EXPECT_EQ(target.Reads.size(), 1U);

    target.Halted = false;
    dump.RefreshValues(true);
    EXPECT_EQ(Row(0)[1], "01") << "while running the cells keep their texts";
    // Without a run the old texts would mislead, so dashes replace them and editing is off.
    target.Initialized = false;
    dump.RefreshValues(true);
    EXPECT_EQ(Row(0)[1], "-");
    EXPECT_FALSE(dump.EditEnabled());

    target.Initialized = target.Halted = true;
    target.FailReads = true;
    // A failed read on a halted target marks the cells but leaves editing on, unlike the lack of a
    // run above.
    dump.RefreshValues(true);
    EXPECT_EQ(Row(0)[1], "???");
    EXPECT_TRUE(dump.EditEnabled());
}

TEST_F(MemoryDump, EditOpensTheCellAsAMemoryExpression) {
    TDumpPresenter& dump = Open();
    dump.SetAddress(0x1200);
    // Column 4 of row 3 is 0x1200 + 3 * 16 + 4 = 0x1234. The letter follows the format, and the
    // column is multiplied by the cell size: column 1 is 0x1202 for words and 0x1204 for longs.
    EXPECT_EQ(dump.EditExpression(4, 3), "@B0x00001234");
    dump.SetFormat(1, 1);
    EXPECT_EQ(dump.EditExpression(0, 0), "@C0x00001200");
    EXPECT_FALSE(dump.EditInHex());
    dump.SetFormat(2, 0);
    EXPECT_EQ(dump.EditExpression(1, 0), "@W0x00001202");
    dump.SetFormat(4, 0);
    EXPECT_EQ(dump.EditExpression(1, 0), "@L0x00001204");
}

TEST(MemoryDumpAddress, TheDialogReadsHexadecimalDigits) {
    // Reading stops at the first character that is no hexadecimal digit, so "12g" is 0x12 and "g"
    // is 0. An empty text and one beyond 32 bits are no numbers at all, while 7FFFFFFF is a number
    // outside the allowed range and gets the other message.
    const struct {
        std::string text;
        std::optional<std::uint32_t> address;
        std::string error;
    } cases[] = {
        {"12g", 0x12, ""},
        {"g", 0, ""},
        {"ff", 0xFF, ""},
        {"7FFFFFFF", std::nullopt, "Address is out of range: 0000 to FFFF"},
        {"", std::nullopt, "Error in hexadecimal address, not a number"},
        {"100000000", std::nullopt, "Error in hexadecimal address, not a number"},
    };
    for (const auto& c : cases) {
        const TDumpAddressCheck check = CheckDumpAddress(c.text, 0, 0xFFFF);
        EXPECT_EQ(check.Address, c.address) << c.text;
        EXPECT_EQ(check.Error, c.error) << c.text;
    }
    // The address that once stood for a cancelled dialog is an address like any other.
    EXPECT_EQ(CheckDumpAddress("7fffffff", 0, 0xFFFFFFFF).Address, 0x7FFFFFFFU);
    // The length is the number of hexadecimal digits in the highest address.
    EXPECT_EQ(DumpAddressMaxLength(0xFFFF), 4);
    EXPECT_EQ(DumpAddressMaxLength(0xFFFFFFF), 7);
    EXPECT_EQ(DumpAddressMaxLength(0x7FFFFFFF), 8);

    std::vector<std::string> history;
    // Nine addresses go into a history of eight: the oldest, 1A, drops out. Entries are kept in
    // capitals, newest last.
    for (int i = 1; i <= 9; ++i) {
        ConfirmDumpAddress(history, std::to_string(i) + "a");
    }
    ASSERT_EQ(history.size(), 8U);
    EXPECT_EQ(history.front(), "2A");
    // An address that is in the history already becomes the newest, and the size stays at eight.
    ConfirmDumpAddress(history, "5a");
    EXPECT_EQ(history.back(), "5A");
    EXPECT_EQ(history.size(), 8U);
}

TEST(MemoryDumpDesktop, TheSectionComesBackAndADamagedOneCannotStallIt) {
    TDumpState state;
    state.Address = 0xFF60;
    state.DataSize = 2;
    state.History = {"10", "FF60"};
    TDumpDesktopSection section(state, [] { return TRect{10, 20, 310, 220}; });
    TLines lines;
    section.SaveDesktop(lines, false);
    // The address is written in decimal, 0xFF60 being 65376, while the history keeps its texts as
    // they were entered.
    EXPECT_EQ(lines, (TLines{"WindowVisible=Yes", "Rect=[10|20|300|200]", "Address=65376",
                             "DataSize=2", "DataType=num", "HistoryAddrCount=2", "HistoryAddr0=10",
                             "HistoryAddr1=FF60"}));

    TDumpState loaded;
    TDumpDesktopSection reader(loaded, {});
    int cursor = 0;
    reader.LoadDesktop(lines, cursor, false);
    EXPECT_TRUE(loaded.Sync.WindowVisible);
    EXPECT_EQ(loaded.Rect, (TRect{10, 20, 310, 220}));
    EXPECT_EQ(loaded.Address, 0xFF60U);
    EXPECT_EQ(loaded.DataSize, 2);
    EXPECT_EQ(loaded.History, state.History);

    // Loaded over the values of the first load, which shows what a bad line leaves alone and what
    // it resets. The count promises two billion entries where one follows, so loading must end
    // with the lines and not with the count.
    const TLines damaged{"DataSize=0", "DataType=float", "HistoryAddrCount=2000000000",
                         "HistoryAddr0=AB"};
    cursor = 0;
    reader.LoadDesktop(damaged, cursor, false);
    // The section has no visibility line, and the yes from the first load must not survive that.
    EXPECT_FALSE(loaded.Sync.WindowVisible);
    EXPECT_EQ(loaded.DataSize, 2) << "a cell of no bytes is refused";
    EXPECT_EQ(loaded.DataType, 0);
    EXPECT_EQ(loaded.History, (std::vector<std::string>{"AB"}));
}

TEST(DebugWindowSync, WindowsFollowTheSession) {
    // WindowVisible remembers whether the next session should open the window. When a session
    // ends, an open window is closed and remembered as visible, and one that was already closed is
    // remembered as hidden. While the session goes on, a closed window is not opened again and the
    // memory is left as it was. With no session before or after, nothing changes.
    const struct {
        bool open, session, activeBefore, visibleBefore;
        TDebugWindowAction action;
        bool visibleAfter;
    } cases[] = {
        {true, true, false, false, TDebugWindowAction::Update, false},
        {true, false, true, false, TDebugWindowAction::Close, true},
        {false, true, false, true, TDebugWindowAction::Show, true},
        {false, true, true, true, TDebugWindowAction::None, true},
        {false, false, true, true, TDebugWindowAction::None, false},
        {false, false, false, true, TDebugWindowAction::None, true},
    };
    for (const auto& c : cases) {
        TDebugWindowSync sync;
        sync.SessionActive = c.activeBefore;
        sync.WindowVisible = c.visibleBefore;
        EXPECT_EQ(sync.Sync(c.open, c.session), c.action);
        EXPECT_EQ(sync.WindowVisible, c.visibleAfter);
        EXPECT_EQ(sync.SessionActive, c.session);
    }
}

TEST(MemoryDumpSpace, TheEndComesFromTheCpusAddressSpace) {
    // Without a memory description the end is 0x7FFFFFFF.
    EXPECT_EQ(DumpAddressSpaceEnd(std::nullopt), 0x7FFFFFFFU);
    EXPECT_EQ(DumpAddressSpaceEnd(std::vector<TMemoryDef>{TMemoryDef(0, 0x10000, 8, 0, "")}),
              0x10000U);
}

} // namespace
} // namespace ds
