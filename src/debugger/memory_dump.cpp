/*
 * Shows a window of target memory as a grid of hexadecimal or character cells, and keeps its
 * address, format and address history in the desktop file. Changes of size or format go through
 * Layout, which shapes the grid and ends in SetAddress; that limits the start address, refreshes
 * the cells and updates the scroll bar. The bytes sit in a buffer starting at the current address,
 * with m_read counting how many of them are valid, so a new layout at the same address reads just
 * what is lacking. Target memory is read only while the target is halted.
 */
#include "debugger/memory_dump.h"

#include "debugger/i_debug_run_state.h"
#include "debugger/i_target_memory.h"

#include "cpu/memory_def.h"
#include "foundation/ascii.h"
#include "foundation/number_conv.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <charconv>

namespace ds {
namespace {

// The end assumed when the CPU gives no usable address space.
constexpr std::uint64_t NoAddressSpaceEnd = 0x7FFFFFFF;

char SizeLetter(const TDumpState& state) {
    if (state.DataType == 1) {
        return 'C';
    }
    switch (state.DataSize) {
    case 2:
        return 'W';
    case 4:
        return 'L';
    default:
        return 'B';
    }
}

} // namespace

IDumpView::~IDumpView() = default;
IDebugRunState::~IDebugRunState() = default;

// Only the first memory definition counts. An absent or empty list, an end of 0 or below, and an
// exception from GetEnd all lead to the same fallback, so the caller always gets a nonzero end.
std::uint64_t DumpAddressSpaceEnd(const std::optional<std::vector<TMemoryDef>>& addressSpace) {
    if (!addressSpace || addressSpace->empty()) {
        return NoAddressSpaceEnd;
    }
    try {
        const std::int64_t end = addressSpace->front().GetEnd();
        return end <= 0 ? NoAddressSpaceEnd : static_cast<std::uint64_t>(end);
    } catch (const std::exception&) {
        return NoAddressSpaceEnd;
    }
}

TDumpAddressCheck CheckDumpAddress(std::string_view text, std::uint32_t lowest,
                                   std::uint32_t highest) {
    TDumpAddressCheck check;
    std::uint64_t value = 0;
    bool tooBig = false;
    for (const char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            break;
        }
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // The flag stays set once raised, because the 64-bit value itself can wrap: a 1 followed
        // by sixteen zeros ends as 0 and would otherwise pass as a small address.
        tooBig = tooBig || value > 0xFFFFFFFF;
    }
    if (text.empty() || tooBig) {
        check.Error = "Error in hexadecimal address, not a number";
    } else if (value < lowest || value > highest) {
        check.Error =
            "Address is out of range: " + HexAtLeast(lowest, 4) + " to " + HexAtLeast(highest, 4);
    } else {
        check.Address = static_cast<std::uint32_t>(value);
    }
    return check;
}

// A highest address of 0xFFFF allows 4 digits, and 0xFFFFFFFF allows 8.
int DumpAddressMaxLength(std::uint32_t highest) {
    const auto digits = static_cast<int>(HexAtLeast(highest, 1).size());
    return digits <= 7 ? digits : 8;
}

// The newest entry stands last. Confirming "1f" with a history of "1F", "20" gives "20", "1F": the
// old entry is removed whatever its case, and the upper-case text is appended. Over the limit,
// entries drop from the front, the oldest first.
void ConfirmDumpAddress(std::vector<std::string>& history, std::string_view text) {
    const std::string upper = UpperCase(text);
    std::erase_if(history, [&](const std::string& entry) { return UpperCase(entry) == upper; });
    history.push_back(upper);
    while (history.size() > DumpHistoryLimit) {
        history.erase(history.begin());
    }
}

void TDumpDesktopSection::SaveDesktop(TLines& lines, bool userLayout) const {
    m_state.Sync.TakePlace(m_openRect ? m_openRect() : std::nullopt, m_state.Rect, false);
    WriteBoolField(lines, "WindowVisible", m_state.Sync.WindowVisible);
    WriteRectField(lines, "Rect", m_state.Rect);
    // A user layout holds only the window's visibility and bounds; LoadDesktop stops at the same
    // point.
    if (userLayout) {
        return;
    }
    WriteStrField(lines, "Address", std::to_string(m_state.Address));
    WriteInt64Field(lines, "DataSize", m_state.DataSize);
    WriteStrField(lines, "DataType", m_state.DataType == 1 ? "char" : "num");
    WriteInt64Field(lines, "HistoryAddrCount", static_cast<std::int64_t>(m_state.History.size()));
    for (std::size_t i = 0; i < m_state.History.size(); ++i) {
        WriteStrField(lines, "HistoryAddr" + std::to_string(i), m_state.History[i]);
    }
}

// Fields are read through one cursor in the order SaveDesktop writes them, so a field added to one
// must take the same place in the other. Values out of range leave the current state as it is.
void TDumpDesktopSection::LoadDesktop(TLinesView lines, int& cursor, bool userLayout) {
    m_state.Sync.WindowVisible = ReadBoolField(lines, cursor, "WindowVisible", false);
    TRect rect = m_state.Rect;
    if (ReadRectField(lines, cursor, "Rect", rect, UnclampedScreen)) {
        m_state.Rect = rect;
    }
    if (userLayout) {
        return;
    }
    const std::int64_t address = ReadInt64Field(lines, cursor, "Address", m_state.Address);
    if (address >= 0 && address <= 0xFFFFFFFF) {
        m_state.Address = static_cast<std::uint32_t>(address);
    }
    // A cell of 0 bytes would leave the grid without rows; sizes beyond a long show nothing.
    const std::int64_t size = ReadInt64Field(lines, cursor, "DataSize", m_state.DataSize);
    if (size >= 1 && size <= 4) {
        m_state.DataSize = static_cast<int>(size);
    }
    const std::string type = ReadStrField(lines, cursor, "DataType", "");
    if (type == "num" || type == "char") {
        m_state.DataType = type == "char" ? 1 : 0;
    }
    // The writer numbers the entries without a gap: the first one missing ends the list, so a
    // damaged count costs no more than the lines that follow it.
    const TListCount count = ReadListCount(lines, cursor, "HistoryAddrCount");
    // A count of 0 or less keeps the present history instead of clearing it.
    if (count.count > 0) {
        std::vector<std::string> history;
        for (std::int64_t i = 0; i < count.count; ++i) {
            const std::string key = "HistoryAddr" + std::to_string(i);
            // The search runs on a copy of the cursor, so a missing entry does not move the real
            // one.
            if (int at = cursor; !FindField(lines, at, key)) {
                ReportShortList("HistoryAddrCount", count, i);
                break;
            }
            std::string entry = ReadStrField(lines, cursor, key, "");
            if (!entry.empty()) {
                history.push_back(std::move(entry));
            }
        }
        // Entries are stored oldest first, so a list that is too long loses its beginning.
        if (history.size() > DumpHistoryLimit) {
            history.erase(history.begin(),
                          history.end() - static_cast<std::ptrdiff_t>(DumpHistoryLimit));
        }
        m_state.History = std::move(history);
    }
}

// Only stores its arguments; the grid takes shape through SetColumnWidths and Resize, which both
// end in Layout. The state and the interfaces are held by reference and must outlive the
// presenter.
TDumpPresenter::TDumpPresenter(TDumpState& state, IDebugRunState& run, ITargetMemory& memory,
                               IDumpView& view, std::uint64_t end)
    : m_state(state), m_run(run), m_memory(memory), m_view(view), m_end(end) {}

// Layout and UpdateScrollBar divide by this, so neither factor may be 0: Layout ensures at least
// one column, and callers of SetFormat must pass a nonzero size.
std::uint32_t TDumpPresenter::BytesPerRow() const noexcept {
    return static_cast<std::uint32_t>(m_columns) * static_cast<std::uint32_t>(m_state.DataSize);
}

// The highest start address that still fills the grid: an end of 0x10000 with 16 rows of 16 bytes
// gives 0xFF00.
std::uint64_t TDumpPresenter::LastStart() const noexcept {
    // A space smaller than the grid starts at 0.
    const std::uint64_t grid = static_cast<std::uint64_t>(m_rows) * BytesPerRow();
    return m_end > grid ? m_end - grid : 0;
}

void TDumpPresenter::SetColumnWidths() {
    if (m_state.DataSize == 4) {
        m_valueWidth = m_view.TextWidth("FFFFFFFF") + 4;
    } else {
        const std::string_view sample = m_state.DataSize == 2 ? "FFFF" : "'W'";
        // Byte and word columns must also hold the "+00" header, which can be wider than the value
        // itself.
        m_valueWidth = std::max(m_view.TextWidth("+00"), m_view.TextWidth(sample)) + 4;
    }
    m_addressWidth = m_view.TextWidth("FFFFFFFF") + 6;
    Layout();
}

void TDumpPresenter::Resize(int clientWidth, int clientHeight, int rowHeight) {
    m_clientWidth = clientWidth;
    m_clientHeight = clientHeight;
    // Layout's row loop advances by this height plus 1, so a height of -1 would never let it end.
    m_rowHeight = std::max(rowHeight, 1);
    Layout();
}

void TDumpPresenter::Layout() {
    // One cell at least, however small the window: the arithmetic divides by the row's bytes.
    m_columns = 0;
    // Each column takes its value width plus a 1-pixel line. With an address width of 70, a value
    // width of 30 and a client width of 200, the tested widths are 101, 132, 163 and 194, which
    // makes 4 columns.
    for (int width = m_addressWidth + m_valueWidth + 1; width <= m_clientWidth;
         width += m_valueWidth + 1) {
        ++m_columns;
    }
    m_columns = std::max(m_columns, 1);
    m_rows = 0;
    // The starting height covers the header and one data row. For a row height of 16 and a client
    // height of 100 it runs 32, 49, 66, 83, 100, which makes 5 rows.
    for (int height = m_rowHeight - 1 + m_rowHeight + 1; height <= m_clientHeight;
         height += m_rowHeight + 1) {
        ++m_rows;
    }
    // Cell offsets index m_buffer directly, so the row count is limited by how many rows fit into
    // BufferSize.
    const auto most = static_cast<int>(BufferSize / BytesPerRow());
    m_rows = std::clamp(m_rows, 1, std::max(most, 1));
    m_columnHeaders.clear();
    for (int c = 0; c < m_columns; ++c) {
        // Headers are byte offsets within the row: four columns of size 4 read +0, +4, +8, +C.
        m_columnHeaders.push_back("+" + HexAtLeast(static_cast<std::uint64_t>(c) *
                                                       static_cast<std::uint64_t>(m_state.DataSize),
                                                   1));
    }
    m_rowHeaders.assign(static_cast<std::size_t>(m_rows), {});
    m_cells.assign(static_cast<std::size_t>(m_rows * m_columns), {});
    // Must come last: the cells were just emptied and need refilling, and a larger grid may lower
    // the highest permitted start.
    SetAddress(m_state.Address);
}

void TDumpPresenter::SetAddress(std::uint32_t address) {
    // Drops calls that come back through a view callback during an update, such as a scroll bar
    // reporting its new position.
    if (m_busy) {
        return;
    }
    m_busy = true;
    m_view.SetCaption("Memory Dump -processing");
    const std::uint64_t last = LastStart();
    if (address > last) {
        // The cast loses nothing, since last is below a 32-bit address here.
        address = static_cast<std::uint32_t>(last);
    }
    // Compared after limiting, so scrolling further at the end of memory counts as no change and
    // keeps the bytes already read.
    const bool changed = address != m_state.Address;
    m_state.Address = address;
    for (int r = 0; r < m_rows; ++r) {
        m_rowHeaders[static_cast<std::size_t>(r)] = HexAtLeast(
            static_cast<std::uint64_t>(address) + static_cast<std::uint64_t>(r) * BytesPerRow(), 8);
    }
    RefreshValues(changed);
    UpdateScrollBar();
    m_busy = false;
}

std::string TDumpPresenter::CellText(std::uint32_t offset) const {
    const auto size = static_cast<std::uint32_t>(m_state.DataSize);
    // The whole cell must lie within the valid bytes; a partly read value shows question marks.
    const bool read = offset + size <= m_read;
    const std::uint8_t* bytes = m_buffer.data() + offset;
    switch (size) {
    case 1:
        if (!read) {
            return "???";
        }
        // Character mode quotes printable ASCII only: 0x41 shows as 'A', while 0x0A falls through
        // to hexadecimal.
        if (m_state.DataType == 1 && bytes[0] >= 32 && bytes[0] <= 126) {
            return std::string{'\'', static_cast<char>(bytes[0]), '\''};
        }
        return ByteToHex(bytes[0]);
    case 2:
        // Values are put together low byte first: the bytes 34 12 show as 1234.
        return read ? HexAtLeast(static_cast<std::uint32_t>(bytes[0] | (bytes[1] << 8)), 4)
                    : "????";
    case 4:
        return read ? HexAtLeast(static_cast<std::uint32_t>(bytes[0]) |
                                     (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                     (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                     (static_cast<std::uint32_t>(bytes[3]) << 24),
                                 8)
                    : "????????";
    default:
        return "?";
    }
}

// Brings the cells up to date with the target. With reread the buffered bytes are discarded first,
// which is needed whenever the start address or the target's memory may have changed.
void TDumpPresenter::RefreshValues(bool reread) {
    if (reread) {
        m_read = 0;
    }
    const std::uint64_t grid = static_cast<std::uint64_t>(m_rows) * BytesPerRow();
    // Limits the read to the address space when the grid reaches past its end.
    const std::uint64_t left = m_end > m_state.Address ? m_end - m_state.Address : 0;
    const auto shown = static_cast<std::uint32_t>(std::min(grid, left));
    if (m_run.IsTargetHalted()) {
        if (m_read < shown) {
            m_view.SetCaption("Memory Dump - processing");
            // Fetches only the missing tail: if the grid grew from 256 to 320 bytes, 64 bytes are
            // read at the start address plus 256. On failure m_read stays, so cells beyond it show
            // question marks and the next refresh tries again.
            if (m_memory.ReadTargetMemory(m_state.Address + m_read, m_buffer.data() + m_read,
                                          shown - m_read)) {
                m_read = shown;
            }
        }
        for (int r = 0; r < m_rows; ++r) {
            for (int c = 0; c < m_columns; ++c) {
                const std::uint32_t offset = static_cast<std::uint32_t>(r) * BytesPerRow() +
                                             static_cast<std::uint32_t>(c * m_state.DataSize);
                // Cells past the end of the address space were never read.
                m_cells[static_cast<std::size_t>(r * m_columns + c)] = CellText(offset);
            }
        }
    } else {
        // A running target may change its memory, so the buffer no longer counts and the next
        // halted refresh reads everything. The cells keep their last texts while it runs and turn
        // to "-" only without an initialized run.
        m_read = 0;
        if (!m_run.IsDebuggerInitialized()) {
            std::fill(m_cells.begin(), m_cells.end(), "-");
        }
    }
    m_view.SetCaption(DumpCaption);
    m_view.GridChanged();
}

void TDumpPresenter::UpdateScrollBar() {
    const std::uint64_t row = BytesPerRow();
    const std::uint64_t last = LastStart();
    // The scroll bar counts rows. The maximum is rounded up so that an unaligned last start can be
    // reached: with 16 bytes a row and a last start of 65288 it is 4081, and ScrollTo(4081) asks
    // for 65296, which SetAddress limits to 65288.
    m_scrollMax = static_cast<std::int64_t>((last + row - 1) / row);
    // Rounded to the nearest row: address 24 with 16 bytes a row gives (24 + 8) / 16 = 2.
    m_scrollPosition = static_cast<std::int64_t>((m_state.Address + row / 2) / row);
    m_scrollLargeStep = std::max(m_rows - 1, 1);
    m_view.ScrollBarChanged();
}

void TDumpPresenter::ScrollTo(std::int64_t position) {
    const std::uint64_t address =
        static_cast<std::uint64_t>(std::max<std::int64_t>(position, 0)) * BytesPerRow();
    // Limited before the cast, since a larger product would wrap round to a low address.
    SetAddress(static_cast<std::uint32_t>(std::min<std::uint64_t>(address, 0xFFFFFFFF)));
}

void TDumpPresenter::SetFormat(int size, int type) {
    m_state.DataSize = size;
    // Character display exists for single bytes only; other sizes fall back to numbers.
    m_state.DataType = size == 1 ? type : 0;
    SetColumnWidths();
}

TDebugWindowAction TDumpPresenter::Sync(bool sessionActive) {
    const TDebugWindowAction action = m_state.Sync.Sync(true, sessionActive);
    if (action == TDebugWindowAction::Update) {
        // Memory may have changed while the address stayed the same, so the buffered bytes cannot
        // be reused.
        RefreshValues(true);
    }
    return action;
}

bool TDumpPresenter::EditEnabled() const {
    return m_run.IsTargetHalted();
}

// From address 0x1000 with 8 columns of words, column 2 of row 1 lies at 0x1000 + 16 + 4 and gives
// "@W0x00001014". The mask keeps the address to 32 bits.
std::string TDumpPresenter::EditExpression(int column, int row) const {
    const std::uint64_t address =
        m_state.Address + static_cast<std::uint64_t>(row) * BytesPerRow() +
        static_cast<std::uint64_t>(column) * static_cast<std::uint64_t>(m_state.DataSize);
    return std::string("@") + SizeLetter(m_state) + "0x" + HexAtLeast(address & 0xFFFFFFFF, 8);
}

const std::string& TDumpPresenter::Cell(int column, int row) const {
    // Cells are stored row by row; at() throws when the index lies outside the stored grid.
    return m_cells.at(static_cast<std::size_t>(row * m_columns + column));
}

} // namespace ds
