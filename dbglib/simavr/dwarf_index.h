#pragma once
// What avr-gcc's DWARF says about a program: one unit per named compilation unit with its
// module (source file), its line rows, its symbols with their types and the scopes of its
// functions and blocks. The records are the interface's own and live as long as the index.
// Damaged debug information is refused ("Corrupted line information", "Corrupted symbol
// information"); nesting and type chains have limits, so no input makes the reader loop.

#include "debugger/ksdbg_abi.h"

#include "value_piece.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Elf;

namespace ds {

struct TLineRow {
    std::uint32_t address = 0;
    std::uint16_t line = 0;
    bool isStmt = false;
    bool own = false; // a row of the unit's own file (not of a header)
    bool endSequence = false;
};

struct TDwarfUnit {
    ksdbgUnit record{};
    std::string module;         // absolute path of the source file
    std::vector<TLineRow> rows; // in address order; sequences end at an end-sequence row
    std::map<std::uint16_t, std::uint32_t> lineStarts;           // line with code -> lowest address
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges; // code of the unit
    std::vector<ksdbgSymbol*> symbols; // globals, statics and functions of the unit
};

// Where a variable lives while the program counter lies in [low, high): a register, a run of
// them or a value of pieces (storage class 0), or a frame offset (5).
struct TPlace {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::uint8_t storageClass = KSDBG_CLASS_NO_VALUE;
    std::uint32_t address = 0;
    std::array<char, KSDBG_REGISTER_NAME_CAPACITY> registerName{};
};

// A function or a block inside one: where it is visible and what it declares.
struct TDwarfScope {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    int parent = -1; // -1 for a function's own scope
    ksdbgSymbol* function = nullptr;
    std::vector<ksdbgSymbol*> names; // parameters and locals declared here
};

class TDwarfIndex final {
public:
    // Reads the DWARF of the image; an image without DWARF gives no units.
    explicit TDwarfIndex(Elf* elf);
    ~TDwarfIndex();
    TDwarfIndex(const TDwarfIndex&) = delete;
    TDwarfIndex& operator=(const TDwarfIndex&) = delete;

    [[nodiscard]] const std::vector<std::unique_ptr<TDwarfUnit>>& Units() const noexcept {
        return m_units;
    }
    [[nodiscard]] const std::vector<TDwarfScope>& Scopes() const noexcept { return m_scopes; }

    // Lines.
    struct TRowAt {
        const TDwarfUnit* unit;
        std::size_t row;
    };
    // The row whose code holds the address, in any unit.
    [[nodiscard]] std::optional<TRowAt> RowAt(std::uint32_t address) const;
    // Whether the code of a line of a unit's own file begins at the address; and every address
    // where one does, in ascending order.
    [[nodiscard]] bool LineBeginsAt(std::uint32_t address) const;
    [[nodiscard]] std::vector<std::uint32_t> LineStarts() const;
    [[nodiscard]] std::uint32_t AddrFromLine(std::uint16_t unit, std::uint16_t line,
                                             bool exact) const;
    [[nodiscard]] std::uint16_t NextLine(std::uint16_t unit, std::uint16_t line) const;
    // The end of the line's run of code that holds the address, and of its sequence.
    [[nodiscard]] std::optional<std::uint32_t> RunEnd(std::uint32_t address) const;
    [[nodiscard]] std::optional<std::uint32_t> SequenceEnd(std::uint32_t address) const;

    // Symbols.
    [[nodiscard]] const TDwarfUnit* FindUnit(std::string_view name) const;
    // The innermost scope whose code holds the address; -1 for none.
    [[nodiscard]] int ScopeAt(std::uint32_t address) const;
    [[nodiscard]] const TDwarfUnit* UnitAt(std::uint32_t address) const;
    // Every symbol record with the name, module-level ones first.
    [[nodiscard]] std::vector<const ksdbgSymbol*> AllNamed(std::string_view name) const;
    [[nodiscard]] bool Unreadable(const ksdbgSymbol* symbol) const;
    // Whether the symbol's value can be read with the program counter at the address; a
    // variable whose place moves with it gets its place there in info.
    [[nodiscard]] bool PlaceAt(const ksdbgSymbol* symbol, std::uint32_t address,
                               ksdbgSymbol& info) const;
    // The pieces of the value a place names "~n"; null for any other name.
    [[nodiscard]] const std::vector<TValuePiece>* PieceValue(std::string_view name) const;
    // The library's own record of a basic type number; null for an unknown number.
    [[nodiscard]] const ksdbgType* BasicType(std::uint16_t number) const;

private:
    class TReader;
    std::vector<std::unique_ptr<TDwarfUnit>> m_units;
    std::vector<TDwarfScope> m_scopes;
    std::deque<ksdbgSymbol> m_symbols;
    std::deque<ksdbgType> m_types;
    std::deque<std::vector<std::int32_t>> m_bounds;
    std::vector<const ksdbgSymbol*> m_unreadable; // sorted
    std::map<const ksdbgSymbol*, std::vector<TPlace>> m_places;
    std::vector<ksdbgSymbol*> m_allSymbols; // module-level first, then locals
    std::map<std::uint16_t, ksdbgType> m_basicTypes;
    std::vector<std::vector<TValuePiece>> m_pieceValues;
};

} // namespace ds
