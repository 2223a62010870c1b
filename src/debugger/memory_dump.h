#pragma once
// The Memory Dump: target memory as a grid of hexadecimal bytes, characters, 16-bit words or
// 32-bit longs with each row's address at its left, scrolled over the CPU's whole address space.
// It reads only while the target is halted. The presenter holds the grid's shape and texts; the
// window measures texts and paints what the presenter holds.

#include "debugger/debug_window_sync.h"
#include "shell/desktop_file.h"

#include "foundation/rect.h"
#include "foundation/sectioned_text.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IDebugRunState;
class ITargetMemory;
struct TMemoryDef;

inline constexpr std::string_view DumpCaption = "Memory Dump";
inline constexpr std::size_t DumpHistoryLimit = 8;

// Kept while the window is closed.
struct TDumpState {
    std::uint32_t Address = 0;
    // Bytes per cell: 1, 2 or 4 (a desktop file may give another size up to 4, shown as "?").
    int DataSize = 1;
    // 0 numbers, 1 characters.
    int DataType = 0;
    bool StayOnTop = false;
    TRect Rect;
    TDebugWindowSync Sync;
    // Confirmed addresses as upper-case hexadecimal texts, oldest first.
    std::vector<std::string> History;
};

// The end of the address space (exclusive) from the CPU's whole address space; 0x7FFFFFFF
// without one.
[[nodiscard]] std::uint64_t
DumpAddressSpaceEnd(const std::optional<std::vector<TMemoryDef>>& addressSpace);

// The address dialog's check of the typed text: hexadecimal digits up to the first other
// character. Either an address or the error message to show.
struct TDumpAddressCheck {
    std::optional<std::uint32_t> Address;
    std::string Error;
};
[[nodiscard]] TDumpAddressCheck CheckDumpAddress(std::string_view text, std::uint32_t lowest,
                                                 std::uint32_t highest);
// The combo box's length: the hex digits of the highest address, 8 from 8 digits on.
[[nodiscard]] int DumpAddressMaxLength(std::uint32_t highest);
// A confirmed text replaces its equal (any case) at the history's end; the oldest go past 8.
void ConfirmDumpAddress(std::vector<std::string>& history, std::string_view text);

// The section "Dump" of the desktop file. openRect answers the window's rectangle while it
// exists.
class TDumpDesktopSection final : public IDesktopSection {
public:
    TDumpDesktopSection(TDumpState& state, std::function<std::optional<TRect>()> openRect)
        : m_state(state), m_openRect(std::move(openRect)) {}
    [[nodiscard]] std::string_view SectionName() const override { return "Dump"; }
    void SaveDesktop(TLines& lines, bool userLayout) const override;
    void LoadDesktop(TLinesView lines, int& cursor, bool userLayout) override;

private:
    TDumpState& m_state;
    std::function<std::optional<TRect>()> m_openRect;
};

class IDumpView {
public:
    virtual ~IDumpView();
    [[nodiscard]] virtual int TextWidth(std::string_view text) const = 0;
    virtual void SetCaption(std::string_view caption) = 0;
    // The shape, headers or cells changed: repaint from the presenter.
    virtual void GridChanged() = 0;
    virtual void ScrollBarChanged() = 0;
};

class TDumpPresenter final {
public:
    static constexpr std::uint32_t BufferSize = 4096;

    // All must outlive the presenter.
    TDumpPresenter(TDumpState& state, IDebugRunState& run, ITargetMemory& memory, IDumpView& view,
                   std::uint64_t end);

    // The column widths of the format, then the grid laid out again.
    void SetColumnWidths();
    // Fits columns and rows into the client area; rowHeight is the font's height + 5.
    void Resize(int clientWidth, int clientHeight, int rowHeight);
    // Moves the first shown address (lowered to the last start that fills the grid).
    void SetAddress(std::uint32_t address);
    // Fills the cells from the target, reading what is missing or, with reread, everything.
    void RefreshValues(bool reread);
    void ScrollTo(std::int64_t position);
    // The menu's formats: size 1, 2 or 4; characters only with size 1.
    void SetFormat(int size, int type);
    // The session's view refresh: an open window re-reads while a session runs.
    [[nodiscard]] TDebugWindowAction Sync(bool sessionActive);

    [[nodiscard]] bool EditEnabled() const;
    // The Evaluate/Modify expression of a data cell (0-based), e.g. "@B0x00001234".
    [[nodiscard]] std::string EditExpression(int column, int row) const;
    [[nodiscard]] bool EditInHex() const noexcept { return m_state.DataType != 1; }

    [[nodiscard]] std::uint64_t End() const noexcept { return m_end; }
    [[nodiscard]] std::uint32_t BytesPerRow() const noexcept;
    // The first start that still fills the grid.
    [[nodiscard]] std::uint64_t LastStart() const noexcept;
    [[nodiscard]] int Columns() const noexcept { return m_columns; }
    [[nodiscard]] int Rows() const noexcept { return m_rows; }
    [[nodiscard]] int AddressWidth() const noexcept { return m_addressWidth; }
    [[nodiscard]] int ValueWidth() const noexcept { return m_valueWidth; }
    [[nodiscard]] const std::string& ColumnHeader(int column) const {
        return m_columnHeaders.at(column);
    }
    [[nodiscard]] const std::string& RowHeader(int row) const { return m_rowHeaders.at(row); }
    [[nodiscard]] const std::string& Cell(int column, int row) const;
    [[nodiscard]] std::int64_t ScrollMax() const noexcept { return m_scrollMax; }
    [[nodiscard]] std::int64_t ScrollPosition() const noexcept { return m_scrollPosition; }
    [[nodiscard]] int ScrollLargeStep() const noexcept { return m_scrollLargeStep; }

private:
    void Layout();
    void UpdateScrollBar();
    [[nodiscard]] std::string CellText(std::uint32_t offset) const;

    TDumpState& m_state;
    IDebugRunState& m_run;
    ITargetMemory& m_memory;
    IDumpView& m_view;
    std::uint64_t m_end;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_rowHeight = 1;
    int m_addressWidth = 0;
    int m_valueWidth = 0;
    int m_columns = 1;
    int m_rows = 1;
    bool m_busy = false;
    std::array<std::uint8_t, BufferSize> m_buffer{};
    std::uint32_t m_read = 0;
    std::vector<std::string> m_columnHeaders;
    std::vector<std::string> m_rowHeaders;
    std::vector<std::string> m_cells;
    std::int64_t m_scrollMax = 0;
    std::int64_t m_scrollPosition = 0;
    int m_scrollLargeStep = 0;
};

} // namespace ds
