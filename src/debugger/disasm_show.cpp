/*
 * Turns source lines or code-range lines into display rows: one row for the line, then one for
 * each instruction of its code. Lines are counted lazily from the top, so anything that needs a
 * row number first counts the lines above it, and the total of rows changes as counting goes on.
 * Finding a line's address range, filling the byte buffer and decoding form one chain, whose
 * result is cached for the last line and shared by counting, painting and address lookups. Failed
 * reads travel up as std::runtime_error; counting and painting turn them into a single row.
 */
#include "debugger/disasm_show.h"

#include "foundation/ascii.h"
#include "foundation/number_conv.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace ds {

IDisasmCode::~IDisasmCode() = default;

namespace {

constexpr std::string_view CodeFromPrefix = " code from ";

// Characters 12 to 19 and 24 to 31 of a code-range line, in hexadecimal.
bool ReadCodeRange(std::string_view line, std::uint32_t& start, std::uint32_t& end) {
    // The prefix has 11 characters, so the start stands at index 11 and the end at index 23: "
    // code from 00000100 to 00000180" has exactly 31 characters and gives 0x100 and 0x180. Text
    // after that is ignored.
    if (line.size() < 31 || line.substr(0, CodeFromPrefix.size()) != CodeFromPrefix) {
        return false;
    }
    const auto hex = [](std::string_view text, std::uint32_t& value) {
        value = 0;
        for (const char c : text) {
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                     : -1;
            // One character that is no hex digit rejects the line. The value may be partly written
            // by then, so callers test the result before using the range.
            if (digit < 0) {
                return false;
            }
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        return true;
    };
    return hex(line.substr(11, 8), start) && hex(line.substr(23, 8), end);
}

// Each tab becomes one blank, without regard to tab stops, so the text keeps its length.
std::string TabsAsBlanks(std::string text) {
    std::replace(text.begin(), text.end(), '\t', ' ');
    return text;
}

} // namespace

void TDisasmShow::SetModule(std::string_view module, const std::vector<std::string>* lines,
                            bool listing) {
    // Null lines for the same module and form keep the old lines, counts and scroll position; for
    // another module they empty the view.
    if (SameText(module, m_module) && listing == m_listing &&
        (lines == nullptr || *lines == m_lines)) {
        return;
    }
    m_top = 0;
    m_cursor = 0;
    m_cachedLine = -1;
    m_bufferValid = false;
    m_lines = lines != nullptr ? *lines : std::vector<std::string>{};
    m_module = std::string(module);
    m_listing = listing;
    // A listing takes its addresses from its own text and needs no module number. For a source
    // view -1 means not known yet, and DebugStatusChanged asks again.
    m_moduleNumber = !listing && m_code.IsDebuggerInitialized() ? m_code.ModuleIndex(module) : -1;
    m_counts.assign(m_lines.size(), 0);
    m_countedUpTo = -1;
    // m_totalRows is the number of lines plus the sum of m_counts; a line not yet counted adds
    // just its source row.
    m_totalRows = static_cast<int>(m_lines.size());
}

void TDisasmShow::DebugStatusChanged() {
    if (!m_code.IsDebuggerInitialized()) {
        int topLine = 0;
        int cursorLine = 0;
        int offset = 0;
        LineOfRow(m_top, topLine, offset);
        LineOfRow(m_cursor, cursorLine, offset);
        m_counts.assign(m_lines.size(), 0);
        m_moduleNumber = -1;
        m_countedUpTo = -1;
        m_totalRows = static_cast<int>(m_lines.size());
        m_top = topLine;
        m_cursor = cursorLine;
        m_execLine = 0;
        m_execAddr = 0;
        m_cachedLine = -1;
        m_bufferValid = false;
        return;
    }
    if (m_listing || m_moduleNumber >= 0) {
        return;
    }
    m_moduleNumber = m_code.ModuleIndex(m_module);
    if (m_moduleNumber < 0) {
        return;
    }
    // Each line was one row: the top and the cursor stay on their lines as rows appear.
    const int topLine = m_top;
    const int shift = m_cursor - m_top;
    // RowOfLine counts the lines above the top, which also raises m_totalRows before the clamp
    // below uses it.
    m_top = RowOfLine(topLine);
    m_cursor = std::clamp(m_top + shift, 0, std::max(0, m_totalRows - 1));
}

// While this is false CountUpTo does nothing, so the counts stay as they are and Idle reports no
// work.
bool TDisasmShow::CanCount() const {
    return m_code.IsDebuggerInitialized() && (m_listing || m_moduleNumber >= 0);
}

// The range is half open, Start included and End not; HasCode stays false for a line that has no
// code to show.
TDisasmShow::TLineCode TDisasmShow::CodeOfLine(int line) {
    TLineCode code;
    const std::string& text = m_lines.at(static_cast<std::size_t>(line));
    if (m_listing) {
        code.HasCode = ReadCodeRange(text, code.Start, code.End) && code.Start < code.End;
        return code;
    }
    if (!CanCount()) {
        return code;
    }
    const auto number = static_cast<std::uint32_t>(line + 1);
    code.Start = m_code.AddrFromLine(m_moduleNumber, number, false);
    const TAddrLine owner = m_code.LineFromAddr(code.Start);
    // The address is mapped back to its line. Unless that gives this very module and line, the
    // code belongs elsewhere and would be shown under the wrong line.
    if (owner.Module != m_moduleNumber || owner.Line != number || !owner.LineFound) {
        return code;
    }
    if (!m_code.NextAddr(code.Start, code.End)) {
        throw std::runtime_error("Error in getNextAddr");
    }
    // The next line with a start inside the range cuts it short: with Start 0x100, End 0x10A and
    // the next line at 0x106, End becomes 0x106. A next line placed before Start or past End
    // changes nothing.
    const std::uint32_t next = m_code.NextLine(number, m_moduleNumber);
    if (next > 0) {
        const std::uint32_t nextStart = m_code.AddrFromLine(m_moduleNumber, next, false);
        if (nextStart > code.Start && nextStart < code.End) {
            code.End = nextStart;
        }
    }
    code.End = std::min(code.End, m_code.LastAddr(code.Start));
    code.HasCode = code.Start < code.End;
    return code;
}

// Makes m_buffer begin at address. Successive instructions overlap in it, so bytes already held
// move to the front and only the rest is read: a full buffer of 32 bytes at 0x100, asked for
// 0x103, keeps 29 and reads 3 from 0x120.
void TDisasmShow::FillBuffer(std::uint32_t address) {
    std::uint32_t kept = 0;
    if (m_bufferValid && address >= m_bufferAddr && address < m_bufferAddr + m_bufferCount) {
        kept = m_bufferAddr + m_bufferCount - address;
        std::memmove(m_buffer.data(), m_buffer.data() + (address - m_bufferAddr), kept);
    }
    const std::uint32_t from = address + kept;
    const std::uint32_t end = m_code.LastAddr(address);
    const auto size = static_cast<std::uint32_t>(m_buffer.size());
    std::uint32_t count = size - kept;
    // The end from LastAddr is exclusive. If it were 0x121 in that case, 1 byte would be read and
    // the other 2 would stay zero.
    if (from >= end) {
        count = 0;
    } else if (end - from < count) {
        count = end - from;
    }
    std::fill(m_buffer.begin() + kept, m_buffer.end(), std::uint8_t{0});
    // The move has already changed the contents, so the buffer counts as invalid until the read
    // succeeds; a throw below leaves nothing for a later call to reuse.
    m_bufferValid = false;
    if (count > 0) {
        std::uint8_t* destination = m_buffer.data() + kept;
        const bool initialized = m_code.IsDebuggerInitialized();
        // The target goes first only when chosen, initialized and not running; otherwise, or when
        // that read fails, the object file is asked.
        const bool targetFirst = m_fromTarget && initialized && !m_code.IsTargetRunning();
        bool read = targetFirst && m_code.ReadTarget(from, destination, count);
        if (!read) {
            read = m_code.ReadObjectFile(from, destination, count);
        }
        if (!read && !initialized) {
            throw std::runtime_error("Error in reading memory");
        }
        // Reached with an initialized debugger once the object file has failed: the target is the
        // last resort, whatever the editor chose.
        if (!read && !m_code.ReadTarget(from, destination, count)) {
            throw std::runtime_error("Error in reading memory");
        }
    }
    m_bufferAddr = address;
    // Only what was read is kept: the padding past the end of a code area is not the code
    // of the area that follows it.
    m_bufferCount = kept + count;
    m_bufferValid = true;
}

TDisasmShow::TInstr TDisasmShow::DecodeAt(std::uint32_t address) {
    FillBuffer(address);
    TInstr instr;
    instr.Address = address;
    instr.Decoded =
        m_code.Decode(m_buffer.data(), static_cast<std::uint32_t>(m_buffer.size()), address);
    // Only the first byte is shown, marked with a question mark. The decoder's Length is kept,
    // since Instructions uses it to go on or stop.
    if (instr.Decoded.Kind == InstructionIllegal) {
        instr.Bytes = "?" + ByteToHex(m_buffer[0]);
        instr.Decoded.Text = "?_illegal_?";
        return instr;
    }
    // The length is limited to the buffer, so the loop never reads past its 32 bytes.
    const std::size_t length = std::min<std::size_t>(instr.Decoded.Length, m_buffer.size());
    for (std::size_t i = 0; i < length; ++i) {
        instr.Bytes += ByteToHex(m_buffer[i]);
    }
    return instr;
}

// The returned reference is to the one cached line: a call for another line, also one made through
// CountUpTo, replaces its contents. Callers therefore do their counting first and fetch the
// instructions afterwards.
const std::vector<TDisasmShow::TInstr>& TDisasmShow::Instructions(int line) {
    if (line == m_cachedLine) {
        return m_cachedCode;
    }
    // The cache is disowned before decoding, so a throw halfway cannot leave a partial list that
    // passes for the whole line.
    m_cachedLine = -1;
    m_cachedCode.clear();
    const TLineCode code = CodeOfLine(line);
    std::uint32_t address = code.Start;
    // An instruction that starts before End is kept whole: for 0x100 to 0x105 with lengths 2, 2
    // and 3, the rows are 0x100, 0x102 and 0x104.
    while (code.HasCode && address < code.End) {
        m_cachedCode.push_back(DecodeAt(address));
        const std::uint8_t length = m_cachedCode.back().Decoded.Length;
        // An undecodable byte ends the line: shown once, never stepped over.
        if (length == 0) {
            break;
        }
        address += length;
    }
    m_cachedLine = line;
    return m_cachedCode;
}

int TDisasmShow::RowsOfLine(int line) {
    try {
        return static_cast<int>(Instructions(line).size());
    } catch (const std::runtime_error&) {
        // The one row where the paint shows why: the lines below are still counted, reached by
        // the keys and drawn, and no key or click meets the error.
        return 1;
    }
}

// Adds only the difference, so m_totalRows stays right when a line is stored again: going from 1
// to 4 adds 3.
void TDisasmShow::StoreCount(int line, int count) {
    int& stored = m_counts.at(static_cast<std::size_t>(line));
    m_totalRows += count - stored;
    stored = count;
}

void TDisasmShow::CountLine(int line) {
    StoreCount(line, RowsOfLine(line));
    // The mark moves only for the next line in order, so every line up to m_countedUpTo has been
    // counted.
    if (line == m_countedUpTo + 1) {
        ++m_countedUpTo;
    }
}

void TDisasmShow::CountUpTo(int line) {
    if (!CanCount()) {
        return;
    }
    line = std::min(line, LineCount() - 1);
    while (m_countedUpTo < line) {
        CountLine(m_countedUpTo + 1);
    }
}

// Counts IdleLines more lines per call. With 12 lines the mark goes from -1 to 4, 9 and 11, each
// call returning true; the fourth returns false.
bool TDisasmShow::Idle() {
    if (!CanCount() || m_countedUpTo >= LineCount() - 1) {
        return false;
    }
    CountUpTo(m_countedUpTo + IdleLines);
    return true;
}

void TDisasmShow::LineOfRow(int row, int& line, int& offset) {
    line = 0;
    offset = 0;
    int first = 0;
    for (int i = 0; i < LineCount(); ++i) {
        CountUpTo(i);
        const int rows = 1 + m_counts[static_cast<std::size_t>(i)];
        line = i;
        if (row < first + rows || i == LineCount() - 1) {
            offset = std::clamp(row - first, 0, rows - 1);
            return;
        }
        first += rows;
    }
}

int TDisasmShow::RowOfLine(int line) {
    line = std::clamp(line, 0, std::max(0, LineCount() - 1));
    CountUpTo(line - 1);
    int row = 0;
    for (int i = 0; i < line; ++i) {
        row += 1 + m_counts[static_cast<std::size_t>(i)];
    }
    return row;
}

std::uint32_t TDisasmShow::AddrOfRow(int row, bool codeOnly) {
    if (row < 0 || row >= m_totalRows || LineCount() == 0) {
        return 0;
    }
    int line = 0;
    int offset = 0;
    LineOfRow(row, line, offset);
    const std::vector<TInstr>& code = Instructions(line);
    if (offset == 0) {
        return codeOnly || code.empty() ? 0 : code.front().Address;
    }
    // Offset 1 is the first instruction, hence the minus one. The size is checked because the
    // stored count can differ from what is decoded now.
    return static_cast<std::size_t>(offset) <= code.size()
               ? code[static_cast<std::size_t>(offset - 1)].Address
               : 0;
}

std::uint32_t TDisasmShow::AddrOfRelRow(int relRow, bool codeOnly) {
    return AddrOfRow(m_top + relRow, codeOnly);
}

int TDisasmShow::GutterMarks(int relRow) {
    // With codeOnly a source row answers 0, so only instruction rows get a mark.
    const std::uint32_t address = AddrOfRelRow(relRow, true);
    if (address == 0) {
        return 0;
    }
    return m_code.IsBreakAddress(address) ? 3 : 1;
}

void TDisasmShow::SetVisibleRows(int rows) {
    m_visible = std::max(1, rows);
    // A shrinking window keeps the cursor as its last row: cursor 20 with 8 visible rows puts the
    // top at 13.
    if (m_cursor >= m_top + m_visible) {
        ScrollTo(m_cursor - m_visible + 1);
    }
}

// The cursor is pulled along to the nearest row still in the window.
void TDisasmShow::ScrollTo(int topRow) {
    m_top = std::clamp(topRow, 0, std::max(0, m_totalRows - 1));
    if (m_cursor < m_top) {
        m_cursor = m_top;
    } else if (m_cursor >= m_top + m_visible) {
        m_cursor = m_top + m_visible - 1;
    }
}

void TDisasmShow::SetCursorRow(int row, bool centred) {
    int line = 0;
    int offset = 0;
    // Called for its counting, not its results: m_totalRows must cover the wanted row before the
    // clamp, or the cursor would stop short.
    LineOfRow(std::max(0, row), line, offset);
    row = std::clamp(row, 0, std::max(0, m_totalRows - 1));
    m_cursor = row;
    if (row < m_top) {
        ScrollTo(row);
    } else if (row == m_top + m_visible) {
        // One row below the window scrolls by one. A longer jump leaves context above: row 30 with
        // 12 visible rows puts the top at 24, or at 26 when centred.
        ScrollTo(m_top + 1);
    } else if (row > m_top + m_visible) {
        ScrollTo(row - (centred ? m_visible / 3 : m_visible / 2));
    }
    m_cursor = row;
}

void TDisasmShow::SetTopSourceLine(int line) {
    ScrollTo(RowOfLine(line));
}

void TDisasmShow::Key(TKey key, bool ctrl) {
    switch (key) {
    case TKey::PageUp:
        SetCursorRow(ctrl ? 0 : m_cursor - m_visible);
        break;
    case TKey::PageDown:
        if (ctrl) {
            // The last row is known only once every line is counted.
            CountUpTo(LineCount() - 1);
            SetCursorRow(m_totalRows - 1);
        } else {
            SetCursorRow(m_cursor + m_visible);
        }
        break;
    case TKey::Up:
        SetCursorRow(m_cursor - 1);
        break;
    case TKey::Down:
        SetCursorRow(m_cursor + 1);
        break;
    }
}

void TDisasmShow::ClickRow(int relRow) {
    SetCursorRow(m_top + std::max(0, relRow));
}

void TDisasmShow::GotoSourceAddr(std::uint32_t address) {
    // Kept even when no line is found, so InstructionLook can mark the address if it is shown
    // later.
    m_execAddr = address;
    int line = -1;
    if (m_listing) {
        for (int i = 0; i < LineCount() && line < 0; ++i) {
            std::uint32_t start = 0;
            std::uint32_t end = 0;
            if (ReadCodeRange(m_lines[static_cast<std::size_t>(i)], start, end) &&
                address >= start && address < end) {
                line = i;
            }
        }
    } else if (m_moduleNumber >= 0) {
        const TAddrLine owner = m_code.LineFromAddr(address);
        if (owner.Module == m_moduleNumber && owner.Line > 0 && LineCount() > 0) {
            line = std::min(static_cast<int>(owner.Line) - 1, LineCount() - 1);
        }
    }
    if (line < 0) {
        return;
    }
    int row = RowOfLine(line);
    const std::vector<TInstr>& code = Instructions(line);
    // In a source view an address that begins the line stays on the source row; otherwise the
    // cursor goes to the first instruction at or after it. With the line at row 10 and code at
    // 0x100 and 0x102, address 0x102 gives row 12, and 0x100 gives row 10, or 11 in a listing.
    if (m_listing || code.empty() || code.front().Address != address) {
        for (const TInstr& instr : code) {
            ++row;
            if (instr.Address >= address) {
                break;
            }
        }
    }
    SetCursorRow(row, true);
}

TDisasmLook TDisasmShow::SourceLook(int line) const {
    const auto number = static_cast<std::uint32_t>(line + 1);
    bool hasAddress = false;
    const bool breakLine = !m_listing && m_code.IsBreakLine(m_module, number, hasAddress);
    // Line numbers start at 1, so an m_execLine of 0 matches no line. The execution point is
    // tested first and wins over the breakpoint looks.
    if (number == m_execLine) {
        return breakLine ? TDisasmLook::ExecOnBreak : TDisasmLook::Exec;
    }
    if (!breakLine) {
        return TDisasmLook::Source;
    }
    return hasAddress || !m_code.IsDebuggerInitialized() ? TDisasmLook::Break
                                                         : TDisasmLook::BreakNoCode;
}

TDisasmLook TDisasmShow::InstructionLook(std::uint32_t address) const {
    const bool breakpoint = m_code.IsBreakAddress(address);
    if (address == m_execAddr && m_execAddr != 0) {
        return breakpoint ? TDisasmLook::ExecOnBreak : TDisasmLook::Exec;
    }
    return breakpoint ? TDisasmLook::Break : TDisasmLook::Instruction;
}

std::vector<TDisasmRow> TDisasmShow::Rows(int count) {
    std::vector<TDisasmRow> rows;
    if (LineCount() == 0) {
        return rows;
    }
    int line = 0;
    int offset = 0;
    LineOfRow(m_top, line, offset);
    int row = m_top;
    // Only the first line can start in the middle; the offset is 0 from the second line on.
    for (; line < LineCount() && static_cast<int>(rows.size()) < count; ++line, offset = 0) {
        if (offset == 0) {
            TDisasmRow& source = rows.emplace_back();
            source.Text = TabsAsBlanks(m_lines[static_cast<std::size_t>(line)]);
            source.Look = SourceLook(line);
            source.Cursor = row++ == m_cursor;
        }
        // The paint is the edge of the view: a line whose code cannot be read shows why and
        // the lines below still show.
        try {
            CountUpTo(line);
            const std::vector<TInstr>& code = Instructions(line);
            // Code that could not be read when the line was counted may be readable now.
            if (line <= m_countedUpTo) {
                StoreCount(line, static_cast<int>(code.size()));
            }
            // Offset 2 at the top means the source row and one instruction are scrolled off, so
            // drawing starts at index 1.
            for (std::size_t k = offset > 0 ? static_cast<std::size_t>(offset - 1) : 0;
                 k < code.size() && static_cast<int>(rows.size()) < count; ++k) {
                TDisasmRow& instr = rows.emplace_back();
                instr.Text = HexAtLeast(code[k].Address, 6) + ": " + code[k].Bytes;
                instr.Instruction = code[k].Decoded.Text;
                instr.Look = InstructionLook(code[k].Address);
                instr.IsInstruction = true;
                instr.Cursor = row++ == m_cursor;
            }
        } catch (const std::runtime_error& error) {
            // The error row is counted like an instruction row, which keeps the row numbers below
            // in step with what is drawn.
            if (line <= m_countedUpTo) {
                StoreCount(line, 1);
            }
            if (static_cast<int>(rows.size()) < count) {
                TDisasmRow& failed = rows.emplace_back();
                failed.Text = error.what();
                failed.Look = TDisasmLook::Instruction;
                failed.Cursor = row++ == m_cursor;
            }
        }
    }
    return rows;
}

} // namespace ds
