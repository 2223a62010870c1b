#pragma once
// The disassembly view without a widget (TDisasmShow): a module's source lines, each followed by
// the instructions of its code, counted lazily; the listing form over code-range lines; the
// cursor row, the scrolling, the execution point and breakpoints as row looks, and the gutter
// marks. The editor owns one per window; TDisasmView draws it.

#include "debugger/i_disasm_code.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

enum class TDisasmLook {
    Source,      // black on the window colour
    Instruction, // green on the window colour
    Break,       // window colour on red
    BreakNoCode, // window colour on green: a breakpoint line the run could not place
    Exec,        // black on aqua
    ExecOnBreak, // red on aqua
};

struct TDisasmRow {
    std::string Text;        // the source line (tabs as blanks), or address and op-code bytes
    std::string Instruction; // drawn at the instruction column
    TDisasmLook Look = TDisasmLook::Source;
    bool Cursor = false;
    bool IsInstruction = false;
};

class TDisasmShow final {
public:
    static constexpr int InstructionColumnX = 200;
    static constexpr int IdleLines = 5;

    // The code stays the caller's and outlives the view.
    explicit TDisasmShow(IDisasmCode& code) : m_code(code) {}

    // Binds the view to a module's lines (the same module with the same lines, or none, keeps
    // everything); the listing form takes code-range lines instead of a module's source.
    void SetModule(std::string_view module, const std::vector<std::string>* lines, bool listing);
    void DebugStatusChanged();
    void GotoSourceAddr(std::uint32_t address);
    void SetExecLine(std::uint32_t line) { m_execLine = line; }
    void SetExecAddr(std::uint32_t address) { m_execAddr = address; }
    // The editor's choice: op-codes from the target rather than from the object file.
    void SetOpcodesFromTarget(bool fromTarget) {
        m_fromTarget = fromTarget;
        m_bufferValid = false;
        m_cachedLine = -1;
    }
    [[nodiscard]] std::uint32_t ExecLine() const noexcept { return m_execLine; }
    [[nodiscard]] std::uint32_t ExecAddr() const noexcept { return m_execAddr; }
    void SetTopSourceLine(int line);
    void SetCursorRow(int row, bool centred = false);
    // The visible rows of the widget (at least 1).
    void SetVisibleRows(int rows);
    void ScrollTo(int topRow);

    // The instruction address of a row relative to the top; a source line's own row gives the
    // line's start (0 with codeOnly). 0 when there is none. Throws the decoding errors.
    [[nodiscard]] std::uint32_t AddrOfRelRow(int relRow, bool codeOnly);
    [[nodiscard]] std::uint32_t CursorAddr() { return AddrOfRelRow(m_cursor - m_top, false); }
    // Bit 0: an instruction row; bit 1 as well: a breakpoint at its address.
    [[nodiscard]] int GutterMarks(int relRow);
    // Counts the next lines; true when lines remained to count.
    bool Idle();

    enum class TKey { PageUp, PageDown, Up, Down };
    void Key(TKey key, bool ctrl);
    // A click (or a move with the button held) at a row relative to the top.
    void ClickRow(int relRow);

    // The rows from the top, at most count; a row whose code cannot be read shows the error.
    [[nodiscard]] std::vector<TDisasmRow> Rows(int count);

    [[nodiscard]] const std::string& Module() const noexcept { return m_module; }
    [[nodiscard]] int ModuleNumber() const noexcept { return m_moduleNumber; }
    [[nodiscard]] bool Listing() const noexcept { return m_listing; }
    [[nodiscard]] int LineCount() const noexcept { return static_cast<int>(m_lines.size()); }
    [[nodiscard]] int CountedUpTo() const noexcept { return m_countedUpTo; }
    [[nodiscard]] int TotalRows() const noexcept { return m_totalRows; }
    [[nodiscard]] int TopRow() const noexcept { return m_top; }
    [[nodiscard]] int CursorRow() const noexcept { return m_cursor; }
    [[nodiscard]] int VisibleRows() const noexcept { return m_visible; }
    // The source line (0-based) a row belongs to and how many rows of it lie above.
    void LineOfRow(int row, int& line, int& offset);
    [[nodiscard]] int RowOfLine(int line);

private:
    struct TInstr {
        std::uint32_t Address = 0;
        std::string Bytes;
        TDecodedInstruction Decoded;
    };
    struct TLineCode {
        std::uint32_t Start = 0;
        std::uint32_t End = 0;
        bool HasCode = false;
    };
    [[nodiscard]] TLineCode CodeOfLine(int line);
    [[nodiscard]] const std::vector<TInstr>& Instructions(int line);
    void FillBuffer(std::uint32_t address);
    [[nodiscard]] TInstr DecodeAt(std::uint32_t address);
    [[nodiscard]] bool CanCount() const;
    void CountUpTo(int line);
    // The instruction rows of a line; 1 for a line whose code cannot be read.
    [[nodiscard]] int RowsOfLine(int line);
    void CountLine(int line);
    // A line's rows as counted or as the paint found them.
    void StoreCount(int line, int count);
    [[nodiscard]] TDisasmLook SourceLook(int line) const;
    [[nodiscard]] TDisasmLook InstructionLook(std::uint32_t address) const;
    [[nodiscard]] std::uint32_t AddrOfRow(int row, bool codeOnly);

    IDisasmCode& m_code;
    std::vector<std::string> m_lines;
    std::vector<int> m_counts;
    std::string m_module;
    int m_moduleNumber = -1;
    bool m_listing = false;
    int m_countedUpTo = -1;
    int m_totalRows = 0;
    int m_top = 0;
    int m_cursor = 0;
    int m_visible = 1;
    std::uint32_t m_execLine = 0;
    std::uint32_t m_execAddr = 0;
    bool m_fromTarget = false;
    std::array<std::uint8_t, 32> m_buffer{};
    std::uint32_t m_bufferAddr = 0;
    std::uint32_t m_bufferCount = 0;
    bool m_bufferValid = false;
    // The last line decoded: the gutter and the paint ask row by row.
    int m_cachedLine = -1;
    std::vector<TInstr> m_cachedCode;
};

} // namespace ds
