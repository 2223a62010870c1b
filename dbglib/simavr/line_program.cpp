/*
 * Turns one DWARF line program into rows that tie code addresses to source lines, grouped into
 * sequences, together with the file names the rows refer to. ReadLineProgram finds the program's
 * bounds, ReadHeader takes its parameters and tables and leaves the cursor on the first opcode,
 * and TMachine then runs the opcodes, which change m_row until a row is emitted. Both read through
 * TCursor, which checks each read against the program's end, so truncated data ends in
 * ThrowAnalyzerError.
 */
#include "line_program.h"

#include "analyzer_error.h"

#include <dwarf.h>

namespace ds {

namespace {

// More rows than any AVR program's flash can hold code for: a program that claims them loops.
constexpr std::size_t MaxRows = 1u << 20;

class TCursor {
public:
    TCursor(const std::uint8_t* data, std::size_t end, std::size_t at)
        : m_data(data), m_end(end), m_at(at) {}

    [[nodiscard]] bool AtEnd() const { return m_at >= m_end; }
    [[nodiscard]] std::size_t At() const { return m_at; }

    // Little-endian: the bytes 34 12 give 0x1234. Callers ask for at most 8 bytes, as a larger
    // count would shift past the 64-bit value.
    std::uint64_t Fixed(unsigned bytes) {
        Need(bytes);
        std::uint64_t value = 0;
        for (unsigned i = 0; i < bytes; ++i) {
            value |= static_cast<std::uint64_t>(m_data[m_at + i]) << (8 * i);
        }
        m_at += bytes;
        return value;
    }
    // LEB128, seven bits per byte with the lowest first: 80 01 gives 0 + (1 << 7) = 128. Bytes
    // beyond 64 bits are still consumed, but not shifted in, since such a shift is undefined.
    std::uint64_t Unsigned() {
        std::uint64_t value = 0;
        for (unsigned shift = 0;; shift += 7) {
            const std::uint8_t byte = static_cast<std::uint8_t>(Fixed(1));
            if (shift < 64) {
                value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            }
            if ((byte & 0x80) == 0) {
                return value;
            }
        }
    }
    std::int64_t Signed() {
        std::uint64_t value = 0;
        unsigned shift = 0;
        std::uint8_t byte = 0;
        do {
            byte = static_cast<std::uint8_t>(Fixed(1));
            if (shift < 64) {
                value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            }
            shift += 7;
        } while ((byte & 0x80) != 0);
        // Bit 0x40 of the last byte is the sign. For the single byte 7F, shift is 7 and filling
        // the bits above it gives -1.
        if (shift < 64 && (byte & 0x40) != 0) {
            value |= ~0ull << shift;
        }
        return static_cast<std::int64_t>(value);
    }
    std::string Text() {
        std::string text;
        for (char c = static_cast<char>(Fixed(1)); c != '\0'; c = static_cast<char>(Fixed(1))) {
            text += c;
        }
        return text;
    }
    void Skip(std::uint64_t bytes) {
        Need(bytes);
        m_at += static_cast<std::size_t>(bytes);
    }

private:
    void Need(std::uint64_t bytes) const {
        // Compares with what is left instead of adding to m_at, so a huge count cannot overflow.
        // This relies on m_at never passing m_end, which holds because each advance is checked
        // here first.
        if (bytes > m_end - m_at) {
            ThrowAnalyzerError(CorruptedLines, "a line program runs past its end");
        }
    }
    const std::uint8_t* m_data;
    std::size_t m_end;
    std::size_t m_at;
};

// An absolute name stands by itself; otherwise "src" and "main.c" give "src/main.c".
std::string Joined(const std::string& dir, const std::string& name) {
    if (name.empty() || name.front() == '/' || dir.empty()) {
        return name;
    }
    return dir + "/" + name;
}

struct THeader {
    std::uint8_t minLength = 1;
    bool defaultStmt = true;
    std::int8_t lineBase = 0;
    std::uint8_t lineRange = 1;
    std::uint8_t opcodeBase = 1;
    std::vector<std::uint8_t> argumentCounts;
};

THeader ReadHeader(TCursor& c, const std::string& compDir, TLineProgram& program) {
    const std::uint16_t version = static_cast<std::uint16_t>(c.Fixed(2));
    if (version < 2 || version > 4) {
        ThrowAnalyzerError(CorruptedLines, "unknown line program version");
    }
    const std::uint64_t headerLength = c.Fixed(4);
    // The copy reads the header fields while the caller's cursor jumps by the stated length to the
    // first opcode, so header bytes that are not read here do no harm.
    TCursor header = c;
    c.Skip(headerLength);
    THeader h;
    h.minLength = static_cast<std::uint8_t>(header.Fixed(1));
    if (version >= 4) {
        (void)header.Fixed(1); // maximum operations per instruction: 1 on AVR
    }
    h.defaultStmt = header.Fixed(1) != 0;
    h.lineBase = static_cast<std::int8_t>(header.Fixed(1));
    h.lineRange = static_cast<std::uint8_t>(header.Fixed(1));
    h.opcodeBase = static_cast<std::uint8_t>(header.Fixed(1));
    // Run divides by lineRange, and the argument counts cover opcodes 1 to opcodeBase - 1, so
    // neither may be zero.
    if (h.lineRange == 0 || h.opcodeBase == 0) {
        ThrowAnalyzerError(CorruptedLines, "invalid line program header");
    }
    for (unsigned i = 1; i < h.opcodeBase; ++i) {
        h.argumentCounts.push_back(static_cast<std::uint8_t>(header.Fixed(1)));
    }
    // Directory 0 is the compilation directory, which lets the numbers in the file entries index
    // this list directly.
    std::vector<std::string> dirs{compDir};
    for (std::string dir = header.Text(); !dir.empty(); dir = header.Text()) {
        dirs.push_back(Joined(compDir, dir));
    }
    // File numbers start at 1, so an empty entry takes index 0 and row.file can be used as an
    // index unchanged.
    program.files.emplace_back();
    for (std::string name = header.Text(); !name.empty(); name = header.Text()) {
        const std::uint64_t dir = header.Unsigned();
        (void)header.Unsigned();
        (void)header.Unsigned();
        program.files.push_back(Joined(dir < dirs.size() ? dirs[dir] : compDir, name));
    }
    return h;
}

// The state machine of the line program.
class TMachine {
public:
    TMachine(const THeader& header, TLineProgram& program) : m_h(header), m_program(program) {
        Reset();
    }

    void Run(TCursor& c) {
        while (!c.AtEnd()) {
            const std::uint8_t op = static_cast<std::uint8_t>(c.Fixed(1));
            if (op >= m_h.opcodeBase) {
                const unsigned adjusted = op - m_h.opcodeBase;
                // One opcode moves both address and line. With opcodeBase 13, lineRange 14,
                // lineBase -5 and minLength 2, opcode 75 gives adjusted 62: the address grows by 4
                // * 2 = 8 and the line by -5 + 6 = 1.
                m_row.address += (adjusted / m_h.lineRange) * m_h.minLength;
                m_row.line += static_cast<std::uint32_t>(
                    m_h.lineBase + static_cast<int>(adjusted % m_h.lineRange));
                Emit();
            } else if (op == 0) {
                Extended(c);
            } else {
                Standard(op, c);
            }
        }
    }

private:
    void Reset() {
        m_row = TLineProgramRow{};
        m_row.line = 1;
        m_row.file = 1;
        m_row.isStmt = m_h.defaultStmt;
    }
    void Emit() {
        // Counts rows over all sequences; Reset leaves it alone, so many short sequences cannot
        // get round the limit.
        if (++m_rows > MaxRows) {
            ThrowAnalyzerError(CorruptedLines, "too many line rows");
        }
        m_sequence.push_back(m_row);
        if (m_row.endSequence) {
            // Rows reach the result at the end of their sequence; those without an end_sequence
            // after them are dropped with the machine.
            m_program.sequences.push_back(std::move(m_sequence));
            m_sequence.clear();
            Reset();
        }
    }
    void Extended(TCursor& c) {
        // The length includes the sub-opcode byte, so a length of 5 leaves 4 bytes for an address.
        const std::uint64_t length = c.Unsigned();
        if (length == 0) {
            return;
        }
        const std::size_t start = c.At();
        const std::uint8_t sub = static_cast<std::uint8_t>(c.Fixed(1));
        if (sub == DW_LNE_end_sequence) {
            m_row.endSequence = true;
            Emit();
        } else if (sub == DW_LNE_set_address) {
            const std::uint64_t bytes = length - 1;
            m_row.address =
                static_cast<std::uint32_t>(c.Fixed(bytes <= 8 ? static_cast<unsigned>(bytes) : 8));
        }
        // Steps over unknown sub-opcodes and unread operand bytes, so that the next opcode is read
        // from the right place. An address of length 11 uses 9 bytes and skips 2.
        const std::size_t used = c.At() - start;
        if (used < length) {
            c.Skip(length - used);
        }
    }
    void Standard(std::uint8_t op, TCursor& c) {
        switch (op) {
        case DW_LNS_copy:
            Emit();
            return;
        case DW_LNS_advance_pc:
            m_row.address += static_cast<std::uint32_t>(c.Unsigned() * m_h.minLength);
            return;
        case DW_LNS_advance_line:
            // A negative step wraps in unsigned arithmetic: adding 0xFFFFFFFF takes the line back
            // by one.
            m_row.line += static_cast<std::uint32_t>(c.Signed());
            return;
        case DW_LNS_set_file:
            m_row.file = static_cast<std::uint32_t>(c.Unsigned());
            return;
        case DW_LNS_negate_stmt:
            m_row.isStmt = !m_row.isStmt;
            return;
        case DW_LNS_const_add_pc:
            // Applies the address step of special opcode 255 without touching the line or emitting
            // a row: (255 - 13) / 14 * 2 = 34 with the numbers used in Run.
            m_row.address += ((255u - m_h.opcodeBase) / m_h.lineRange) * m_h.minLength;
            return;
        case DW_LNS_fixed_advance_pc:
            // The operand is a plain two-byte number and, unlike that of advance_pc, is not scaled
            // by minLength.
            m_row.address += static_cast<std::uint32_t>(c.Fixed(2));
            return;
        default:
            // Opcodes that do not affect the rows are skipped by the argument counts from the
            // header, which also covers opcodes unknown here. Run passes 1 to opcodeBase - 1, so
            // the index is in range.
            for (unsigned i = 0; i < m_h.argumentCounts[op - 1u]; ++i) {
                (void)c.Unsigned();
            }
            return;
        }
    }

    // Held by reference, so the header must outlive the machine.
    const THeader& m_h;
    TLineProgram& m_program;
    TLineProgramRow m_row;
    std::vector<TLineProgramRow> m_sequence;
    std::size_t m_rows = 0;
};

} // namespace

TLineProgram ReadLineProgram(const std::uint8_t* section, std::size_t size, std::uint64_t offset,
                             const std::string& compDir) {
    // The first test must come first, or size - offset would wrap for an offset beyond the
    // section.
    if (offset > size || size - offset < 4) {
        ThrowAnalyzerError(CorruptedLines, "the line program lies outside its section");
    }
    TCursor c(section, size, static_cast<std::size_t>(offset));
    const std::uint64_t length = c.Fixed(4);
    // Values from 0xFFFFFFF0 up are reserved by DWARF, among them the mark of the 64-bit format,
    // and are not lengths.
    if (length >= 0xFFFFFFF0u || length > size - c.At()) {
        ThrowAnalyzerError(CorruptedLines, "invalid length of the line program");
    }
    // Keeps the section's base but ends with this program, so a read cannot stray into the one
    // that follows.
    TCursor program(section, c.At() + static_cast<std::size_t>(length), c.At());
    TLineProgram result;
    const THeader header = ReadHeader(program, compDir, result);
    TMachine(header, result).Run(program);
    return result;
}

} // namespace ds
