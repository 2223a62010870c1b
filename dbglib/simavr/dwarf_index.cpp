/*
 * Turns the DWARF debug information of an AVR ELF file into units, line rows, symbols, types and
 * scopes, and answers address, line and name questions from them. The constructor does all the
 * reading: a nested reader walks each unit's line program first and then its DIE tree, filling the
 * index's containers. The queries are const lookups over those tables and no longer need the DWARF
 * handle. Records point at each other and at entries in the index's own containers, so those
 * containers must keep their elements in place while reading goes on. Damaged input ends in a
 * thrown analyzer error.
 */
#include "dwarf_index.h"

#include "analyzer_error.h"
#include "line_program.h"

#include <dwarf.h>
#include <elfutils/libdw.h>
#include <gelf.h>
#include <libelf.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace ds {

namespace {

// Deeper nesting or longer chains than any compiler writes for a program mean damaged
// information; the readers recurse, so the limit also bounds their stack.
constexpr int MaxDepth = 200;
// Bounds a chain of typedefs and qualifiers, which is followed in a loop; without it a chain that
// refers back to itself would never end.
constexpr int MaxTypeSteps = 64;
constexpr std::size_t MaxDimensions = 16;
// DWARF number of the low register of the Y pair (R28 and R29), so a frame slot appears as
// DW_OP_breg0 + 28 with a signed offset.
constexpr std::uint8_t FrameRegisterY = 28;
constexpr std::size_t MaxPlaces = 4096;
// Values in pieces are named "~" and a number of at most six digits, within a register name.
constexpr std::size_t MaxPieceValues = 999999;
// Plain register names begin with "R", so this first character is enough to tell a value in pieces
// from them.
constexpr char PiecesMark = '~';

// Cuts the name to capacity - 1 characters and always terminates it. The capacity must be at least
// 1, since 0 would wrap in the subtraction.
void CopyName(char* target, std::size_t capacity, std::string_view name) {
    const std::size_t n = std::min(name.size(), capacity - 1);
    std::memcpy(target, name.data(), n);
    target[n] = '\0';
}

// Gives an empty string both for a missing attribute and for one that is not a string. The
// integrating lookup also follows DW_AT_abstract_origin and DW_AT_specification, so an instance
// that carries only code still gets the name written at its abstract entry or declaration.
std::string AttrString(Dwarf_Die* die, unsigned name) {
    Dwarf_Attribute attr;
    if (dwarf_attr_integrate(die, name, &attr) == nullptr) {
        return {};
    }
    const char* const text = dwarf_formstring(&attr);
    return text != nullptr ? text : "";
}

std::optional<Dwarf_Word> AttrUnsigned(Dwarf_Die* die, unsigned name) {
    Dwarf_Attribute attr;
    Dwarf_Word value = 0;
    if (dwarf_attr_integrate(die, name, &attr) == nullptr || dwarf_formudata(&attr, &value) != 0) {
        return std::nullopt;
    }
    return value;
}

// An integer that may be negative: GCC writes negative values as sdata and others in the
// smallest data form, which holds them unsigned (an upper bound of 200 is the byte 0xC8).
std::optional<std::int64_t> AttrInteger(Dwarf_Die* die, unsigned name) {
    Dwarf_Attribute attr;
    if (dwarf_attr_integrate(die, name, &attr) == nullptr) {
        return std::nullopt;
    }
    if (dwarf_whatform(&attr) == DW_FORM_sdata || dwarf_whatform(&attr) == DW_FORM_implicit_const) {
        Dwarf_Sword value = 0;
        return dwarf_formsdata(&attr, &value) == 0 ? std::optional<std::int64_t>(value)
                                                   : std::nullopt;
    }
    Dwarf_Word value = 0;
    return dwarf_formudata(&attr, &value) == 0
               ? std::optional<std::int64_t>(static_cast<std::int64_t>(value))
               : std::nullopt;
}

// A missing or unreadable flag counts as false, so callers can test DW_AT_external or
// DW_AT_declaration without asking first whether it is there.
bool AttrFlag(Dwarf_Die* die, unsigned name) {
    Dwarf_Attribute attr;
    bool value = false;
    return dwarf_attr_integrate(die, name, &attr) != nullptr &&
           dwarf_formflag(&attr, &value) == 0 && value;
}

// Collapses "/./" and "//" so the rows' file names compare with the unit's module.
std::string NormalPath(std::string path) {
    std::string out;
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, end - at);
        // An empty part at position 0 is the root slash of an absolute path and has to stay; any
        // later empty part comes from a doubled slash. "/a/./b//c.c" becomes "/a/b/c.c", while
        // ".." parts are left as they are.
        if (part == "." || (part.empty() && at != 0)) {
            at = end + 1;
            continue;
        }
        out += (at == 0 ? "" : "/") + part;
        at = end + 1;
    }
    return out;
}

// Takes the text after the last slash of either kind and drops only the last extension:
// "src/main.c" gives "main" and "a.b.c" gives "a.b".
std::string Stem(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// Folds ASCII letters only, so the result does not depend on the locale.
bool SameText(std::string_view a, std::string_view b) {
    const auto fold = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return fold(x) == fold(y); });
}

using TRanges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Collects the half-open code ranges of a DIE, whether written as low and high pc or as a range
// list. Empty ranges and those starting at 0, where dropped code is left, are skipped, so an empty
// result means no code in the program. A read error simply ends the list, and the guard bounds a
// damaged one.
TRanges DieRanges(Dwarf_Die* die) {
    TRanges ranges;
    Dwarf_Addr base = 0;
    Dwarf_Addr start = 0;
    Dwarf_Addr end = 0;
    ptrdiff_t offset = 0;
    int guard = 0;
    while ((offset = dwarf_ranges(die, offset, &base, &start, &end)) > 0 && ++guard < 4096) {
        if (end > start && start != 0) {
            ranges.emplace_back(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end));
        }
    }
    return ranges;
}

bool Holds(const TRanges& ranges, std::uint32_t address) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [&](const auto& r) { return address >= r.first && address < r.second; });
}

// Accepts both spellings of a register, DW_OP_reg0 to reg31 and DW_OP_regx with an operand,
// limited to the 32 general registers.
std::optional<std::uint32_t> DwarfRegister(const Dwarf_Op& op) {
    if (op.atom >= DW_OP_reg0 && op.atom <= DW_OP_reg31) {
        return static_cast<std::uint32_t>(op.atom - DW_OP_reg0);
    }
    if (op.atom == DW_OP_regx && op.number < 32) {
        return static_cast<std::uint32_t>(op.number);
    }
    return std::nullopt;
}

// The pieces of a DW_OP_piece expression, each in registers or in the frame; none when a piece
// lies elsewhere or nowhere (a part optimised away), or the value is wider than a register
// value's 32 bits.
std::optional<std::vector<TValuePiece>> ExpressionPieces(const Dwarf_Op* ops, std::size_t count) {
    std::vector<TValuePiece> pieces;
    std::uint32_t bytes = 0;
    for (std::size_t i = 0; i < count; i += 2) {
        // Operations must come in pairs of a place and its DW_OP_piece. A part that was optimised
        // away has a DW_OP_piece with no place before it, which breaks the pairing and rejects the
        // whole expression rather than giving a value with a hole.
        if (i + 1 >= count || ops[i + 1].atom != DW_OP_piece || ops[i + 1].number == 0 ||
            ops[i + 1].number > 4) {
            return std::nullopt;
        }
        TValuePiece piece;
        piece.size = static_cast<std::uint32_t>(ops[i + 1].number);
        if (const auto number = DwarfRegister(ops[i])) {
            // A piece may span several registers upwards from its first, so it must end at R31: 2
            // bytes at R30 fit (32), 2 bytes at R31 do not (33).
            if (*number + piece.size > 32) {
                return std::nullopt;
            }
            piece.at = static_cast<std::int32_t>(*number);
        } else if (ops[i].atom == DW_OP_breg0 + FrameRegisterY) {
            // Here the piece's position is a signed offset from Y, not a register number; inFrame
            // must be checked before the position is used.
            piece.inFrame = true;
            piece.at = static_cast<std::int32_t>(ops[i].number);
        } else {
            return std::nullopt;
        }
        bytes += piece.size;
        pieces.push_back(piece);
    }
    if (pieces.empty() || bytes > 4) {
        return std::nullopt;
    }
    return pieces;
}

// The place one location expression names: a frame offset from Y, one register or a run of
// consecutive registers holding the value lowest byte first (one register for a value of size
// bytes, which avr-gcc keeps in the registers above it), or pieces (DW_OP_piece by piece) in
// registers and the frame, a run when they are consecutive registers and otherwise a value of
// pieces kept in pieceValues and named by its number there. False for anything else: computed
// values, places in memory, parts optimised away.
bool ExpressionPlace(const Dwarf_Op* ops, std::size_t count, std::uint32_t size, TPlace& place,
                     std::vector<std::vector<TValuePiece>>& pieceValues) {
    if (count == 1 && ops[0].atom == DW_OP_breg0 + FrameRegisterY) {
        place.storageClass = KSDBG_CLASS_STACK;
        // The signed offset goes through int32 into an unsigned field, so -2 is stored as
        // 0xFFFFFFFE and reads back correctly when cast to a signed 32-bit value.
        place.address = static_cast<std::uint32_t>(static_cast<std::int32_t>(ops[0].number));
        return true;
    }
    std::uint32_t first = 0;
    std::uint32_t bytes = 0;
    if (count == 1) {
        const auto number = DwarfRegister(ops[0]);
        if (!number) {
            return false;
        }
        first = *number;
        // The expression names only the first register, so the type's size sets the length of the
        // run, held between 1 and 4. Register 24 with size 2 gives "R24:R25"; register 30 with
        // size 4 would end at 34 and is refused below.
        bytes = std::clamp<std::uint32_t>(size, 1, 4);
        if (first + bytes > 32) {
            return false;
        }
    } else {
        const std::optional<std::vector<TValuePiece>> pieces = ExpressionPieces(ops, count);
        if (!pieces) {
            return false;
        }
        first = static_cast<std::uint32_t>(pieces->front().at);
        for (const TValuePiece& piece : *pieces) {
            // The pieces form a run only while each starts where the previous one ended. R24 and
            // R25 of one byte each pass with bytes going 0, 1, 2; R24 followed by R20 fails
            // because 20 is not 25.
            if (piece.inFrame || static_cast<std::uint32_t>(piece.at) != first + bytes) {
                bytes = 0;
                break;
            }
            bytes += piece.size;
        }
        // Every piece has at least one byte, so 0 can only mean that the run was broken.
        if (bytes == 0) {
            if (pieceValues.size() >= MaxPieceValues) {
                return false;
            }
            // The name carries the position in pieceValues, and PieceValue looks it up by that
            // number later. Entries must therefore never be removed or reordered: the third one
            // stays "~2".
            pieceValues.push_back(*pieces);
            place.storageClass = KSDBG_CLASS_REGISTER;
            CopyName(place.registerName.data(), place.registerName.size(),
                     PiecesMark + std::to_string(pieceValues.size() - 1));
            return true;
        }
    }
    const std::string name =
        "R" + std::to_string(first) + (bytes > 1 ? ":R" + std::to_string(first + bytes - 1) : "");
    place.storageClass = KSDBG_CLASS_REGISTER;
    CopyName(place.registerName.data(), place.registerName.size(), name);
    return true;
}

// Adds up the bytes of all ranges, which ScopeAt uses to compare how tightly scopes enclose an
// address.
std::uint32_t Span(const TRanges& ranges) {
    std::uint32_t total = 0;
    for (const auto& r : ranges) {
        total += r.second - r.first;
    }
    return total;
}

} // namespace

// Walks the DIE tree of each unit once; types are made on first use and kept by DIE offset.
class TDwarfIndex::TReader {
public:
    // The line section is found once for all units. It stays null when the file has none, which
    // matters only when a unit refers to a line program.
    TReader(TDwarfIndex& index, Dwarf* dwarf, Elf* elf) : m_index(index), m_dwarf(dwarf) {
        m_lines = SectionData(elf, ".debug_line");
    }

    // Steps from one unit header to the next. The unit's DIE lies directly behind its header, at
    // offset + headerSize. A positive answer from dwarf_nextcu is the normal end, a negative one
    // an error.
    void ReadUnits() {
        Dwarf_Off offset = 0;
        Dwarf_Off next = 0;
        std::size_t headerSize = 0;
        int answer = 0;
        while ((answer = dwarf_nextcu(m_dwarf, offset, &next, &headerSize, nullptr, nullptr,
                                      nullptr)) == 0) {
            Dwarf_Die cu;
            if (dwarf_offdie(m_dwarf, offset + headerSize, &cu) == nullptr) {
                ThrowAnalyzerError(CorruptedSymbols, "unreadable compilation unit");
            }
            offset = next;
            ReadUnit(&cu);
        }
        if (answer < 0) {
            ThrowAnalyzerError(CorruptedSymbols, dwarf_errmsg(-1));
        }
    }

private:
    // Builds the unit's record and line table, then reads its DIEs. For the name "src/main.c" and
    // the directory "/proj" the module is "/proj/src/main.c" and the record's name is "main".
    void ReadUnit(Dwarf_Die* cu) {
        const std::string name = AttrString(cu, DW_AT_name);
        // avr-libc's device unit has no name and no code: no module.
        if (name.empty()) {
            return;
        }
        auto unit = std::make_unique<TDwarfUnit>();
        const std::string dir = AttrString(cu, DW_AT_comp_dir);
        unit->module = NormalPath(name.front() == '/' || dir.empty() ? name : dir + "/" + name);
        // The number is the unit's position in m_units, which AddrFromLine and NextLine use as an
        // index. It must be taken before the unit is appended.
        unit->record.number = static_cast<std::uint16_t>(m_index.m_units.size());
        CopyName(unit->record.name, sizeof unit->record.name, Stem(name));
        unit->ranges = DieRanges(cu);
        // The records also form a linked list in reading order. This is sound because each unit
        // lives in its own heap object, so growth of m_units does not move the record.
        if (!m_index.m_units.empty()) {
            m_index.m_units.back()->record.next = &unit->record;
        }
        ReadLines(cu, dir, *unit);
        // Taken before ownership moves into m_units; the object itself stays where it is, and
        // NewSymbol needs m_unit while the children are read.
        m_unit = unit.get();
        m_index.m_units.push_back(std::move(unit));
        ReadChildren(cu, -1, 0);
    }

    void ReadLines(Dwarf_Die* cu, const std::string& dir, TDwarfUnit& unit) {
        // A unit without a line program (data only, or assembler) has no rows, which is no
        // fault.
        const std::optional<Dwarf_Word> offset = AttrUnsigned(cu, DW_AT_stmt_list);
        if (!offset) {
            return;
        }
        if (m_lines == nullptr) {
            ThrowAnalyzerError(CorruptedLines, "no line section");
        }
        TLineProgram program = ReadLineProgram(static_cast<const std::uint8_t*>(m_lines->d_buf),
                                               m_lines->d_size, *offset, dir);
        // Marks once per file number whether that file is the unit's own source. Rows from headers
        // are kept, since they bound address ranges, but they are not offered as lines of the
        // unit.
        std::vector<bool> own(program.files.size());
        for (std::size_t i = 0; i < own.size(); ++i) {
            own[i] = !program.files[i].empty() && NormalPath(program.files[i]) == unit.module;
        }
        // The linker leaves the code of a function it dropped at 0, where only the vectors are.
        auto& sequences = program.sequences;
        sequences.erase(std::remove_if(sequences.begin(), sequences.end(),
                                       [](const auto& q) { return q.front().address == 0; }),
                        sequences.end());
        // RowAt does a binary search over the unit's rows, so the sequences must be in address
        // order. The stable sort keeps the original order for sequences with the same start.
        std::stable_sort(sequences.begin(), sequences.end(), [](const auto& a, const auto& b) {
            return a.front().address < b.front().address;
        });
        for (const auto& sequence : sequences) {
            for (const TLineProgramRow& r : sequence) {
                TLineRow row;
                row.address = r.address;
                // Line numbers are stored in 16 bits; larger ones stop at 65535 instead of
                // wrapping round to a small, wrong line.
                row.line = static_cast<std::uint16_t>(std::min<std::uint32_t>(r.line, 65535));
                row.isStmt = r.isStmt;
                row.endSequence = r.endSequence;
                row.own = r.file < own.size() && own[r.file];
                unit.rows.push_back(row);
            }
        }
        for (std::size_t i = 0; i + 1 < unit.rows.size(); ++i) {
            const TLineRow& row = unit.rows[i];
            if (!row.own || !row.isStmt || row.endSequence || row.line == 0 ||
                unit.rows[i + 1].address == row.address) {
                continue;
            }
            const auto [it, added] = unit.lineStarts.emplace(row.line, row.address);
            if (!added) {
                it->second = std::min(it->second, row.address);
            }
        }
    }

    // Visits the direct children of a DIE; functions and blocks call back here with their own
    // scope. The scope is an index into m_scopes, or -1 at module level. A positive answer from
    // libdw means there are no more children, a negative one is an error.
    void ReadChildren(Dwarf_Die* parent, int scope, int depth) {
        if (depth > MaxDepth) {
            ThrowAnalyzerError(CorruptedSymbols, "nesting too deep");
        }
        Dwarf_Die child;
        int answer = dwarf_child(parent, &child);
        while (answer == 0) {
            ReadDie(&child, scope, depth);
            answer = dwarf_siblingof(&child, &child);
        }
        if (answer < 0) {
            ThrowAnalyzerError(CorruptedSymbols, dwarf_errmsg(-1));
        }
    }

    // Picks out the DIEs that become symbols or scopes and lets others pass. Types are not read
    // here but through TypeOf when a symbol needs them. Parameters and blocks count only inside a
    // function, and functions only at module level.
    void ReadDie(Dwarf_Die* die, int scope, int depth) {
        switch (dwarf_tag(die)) {
        case DW_TAG_variable:
            ReadVariable(die, scope, KSDBG_SYM_VARIABLE);
            break;
        case DW_TAG_formal_parameter:
            if (scope >= 0) {
                ReadVariable(die, scope, KSDBG_SYM_PARAMETER);
            }
            break;
        case DW_TAG_subprogram:
            if (scope < 0) {
                ReadFunction(die, depth);
            }
            break;
        case DW_TAG_lexical_block:
            if (scope >= 0) {
                ReadBlock(die, scope, depth);
            }
            break;
        default:
            break;
        }
    }

    // Creates the record only; the caller must link it into a unit, scope or member list. Members
    // and enumerators are never entered in m_allSymbols, so AllNamed does not find them. Callers
    // keep the returned reference while further symbols are added, so m_symbols must not move its
    // elements.
    ksdbgSymbol& NewSymbol(Dwarf_Die* die, std::uint8_t kind) {
        ksdbgSymbol& symbol = m_index.m_symbols.emplace_back();
        CopyName(symbol.name, sizeof symbol.name, AttrString(die, DW_AT_name));
        symbol.kind = kind;
        symbol.unit = m_unit->record.number;
        symbol.interrupt = 1;
        return symbol;
    }

    // Makes a function symbol with its scope, then reads its parameters, locals and blocks.
    // Declarations and abstract instances of inlined functions have no low pc and are left out.
    void ReadFunction(Dwarf_Die* die, int depth) {
        Dwarf_Addr low = 0;
        if (AttrFlag(die, DW_AT_declaration) || dwarf_lowpc(die, &low) != 0) {
            return;
        }
        const TRanges ranges = DieRanges(die);
        // A function the linker dropped keeps its DWARF with its code at 0.
        if (low == 0 || ranges.empty()) {
            return;
        }
        ksdbgSymbol& function = NewSymbol(die, KSDBG_SYM_FUNCTION);
        function.address = static_cast<std::uint32_t>(low);
        function.storageClass =
            AttrFlag(die, DW_AT_external) ? KSDBG_CLASS_GLOBAL : KSDBG_CLASS_STATIC;
        function.type = ResultType(die);
        CopyName(function.frameRegister, sizeof function.frameRegister, "Y");
        // avr-libc names interrupt handlers "__vector_" and a number; the prefix has 9 characters.
        // The field is 0 for such a function and 1 for others.
        function.interrupt = std::string_view(function.name).substr(0, 9) == "__vector_" ? 0 : 1;
        m_unit->symbols.push_back(&function);
        m_index.m_allSymbols.push_back(&function);
        TDwarfScope scope;
        scope.ranges = ranges;
        scope.function = &function;
        m_index.m_scopes.push_back(scope);
        // The parameter and local lists start anew at each function; a pointer left from the
        // previous one would hang this function's variables on that one's list.
        m_lastParameter = nullptr;
        m_lastLocal = nullptr;
        m_function = &function;
        // The scope is passed as an index and not as a reference, because nested blocks append to
        // m_scopes while this call runs.
        ReadChildren(die, static_cast<int>(m_index.m_scopes.size() - 1), depth + 1);
        m_function = nullptr;
    }

    // Opens a nested scope that remembers its parent and the enclosing function, then reads the
    // declarations inside it.
    void ReadBlock(Dwarf_Die* die, int parent, int depth) {
        TDwarfScope scope;
        scope.ranges = DieRanges(die);
        scope.parent = parent;
        scope.function = m_function;
        // A block without code of its own declares into its parent's scope.
        int own = parent;
        if (!scope.ranges.empty()) {
            m_index.m_scopes.push_back(scope);
            own = static_cast<int>(m_index.m_scopes.size() - 1);
        }
        ReadChildren(die, own, depth + 1);
    }

    // Locates the variable before making a symbol, so one the linker dropped leaves no record. At
    // module level the symbol joins the unit's list; inside a function it joins the scope's names
    // and one of the function's two lists.
    void ReadVariable(Dwarf_Die* die, int scope, std::uint8_t kind) {
        if (AttrFlag(die, DW_AT_declaration) && !HasLocation(die)) {
            return;
        }
        // A module-level variable without a place is a declaration of one defined elsewhere.
        if (scope < 0 && !HasLocation(die)) {
            return;
        }
        // The type comes first because its size decides how many registers a value in registers
        // takes; without a type, one byte is assumed.
        const ksdbgType* const type = TypeOf(die, 0);
        ksdbgSymbol candidate{};
        bool readable = true;
        std::vector<TPlace> places;
        if (!Locate(die, type != nullptr ? type->size : 1, candidate, readable, places,
                    m_index.m_pieceValues)) {
            return;
        }
        ksdbgSymbol& symbol = NewSymbol(die, kind);
        symbol.address = candidate.address;
        symbol.storageClass = candidate.storageClass;
        std::memcpy(symbol.registerName, candidate.registerName, sizeof symbol.registerName);
        // Locate reports every fixed address as global, since the expression does not tell
        // linkage. DW_AT_external does: without it the variable is static, which includes static
        // locals inside functions.
        if (symbol.storageClass == KSDBG_CLASS_GLOBAL ||
            symbol.storageClass == KSDBG_CLASS_STATIC) {
            if (!AttrFlag(die, DW_AT_external)) {
                symbol.storageClass = KSDBG_CLASS_STATIC;
            }
        }
        symbol.type = type;
        if (!readable) {
            // A value that cannot be read keeps its symbol, so the name is still found; Unreadable
            // and PlaceAt then report that there is no value.
            m_index.m_unreadable.push_back(&symbol);
        }
        if (!places.empty()) {
            m_index.m_places.emplace(&symbol, std::move(places));
        }
        if (scope < 0) {
            m_unit->symbols.push_back(&symbol);
            m_index.m_allSymbols.push_back(&symbol);
            return;
        }
        symbol.owner = m_function;
        m_index.m_scopes[static_cast<std::size_t>(scope)].names.push_back(&symbol);
        // Locals are held back and appended to m_allSymbols after all units are read, so a search
        // by name gives module-level symbols first.
        m_locals.push_back(&symbol);
        // Parameters are chained through next and other locals through nextLocal, both starting at
        // the function symbol and keeping declaration order. Each first element hangs on the
        // function itself.
        if (kind == KSDBG_SYM_PARAMETER) {
            (m_lastParameter != nullptr ? m_lastParameter->next : m_function->next) = &symbol;
            m_lastParameter = &symbol;
        } else {
            (m_lastLocal != nullptr ? m_lastLocal->nextLocal : m_function->nextLocal) = &symbol;
            m_lastLocal = &symbol;
        }
    }

    static bool HasLocation(Dwarf_Die* die) {
        Dwarf_Attribute attr;
        return dwarf_attr_integrate(die, DW_AT_location, &attr) != nullptr;
    }

    // Fills address, storage class and register of the symbol (size bytes). False for a
    // variable the linker dropped (address 0). Readable false for a value the target cannot be
    // read for (optimised away, computed). A place that moves with the program counter (a
    // location list, as optimised code has) goes to places, one per range that names one; the
    // symbol then takes the first of them.
    static bool Locate(Dwarf_Die* die, std::uint32_t size, ksdbgSymbol& symbol, bool& readable,
                       std::vector<TPlace>& places,
                       std::vector<std::vector<TValuePiece>>& pieceValues) {
        Dwarf_Attribute attr;
        symbol.storageClass = KSDBG_CLASS_NO_VALUE;
        if (dwarf_attr_integrate(die, DW_AT_location, &attr) == nullptr) {
            // Optimised away: the name stays known, its value does not.
            readable = false;
            return true;
        }
        const unsigned form = dwarf_whatform(&attr);
        // A block form holds one expression valid everywhere; other forms are taken as a reference
        // to a location list.
        const bool expression = form == DW_FORM_exprloc || form == DW_FORM_block ||
                                form == DW_FORM_block1 || form == DW_FORM_block2 ||
                                form == DW_FORM_block4;
        if (!expression) {
            ReadPlaces(&attr, size, places, pieceValues);
            readable = !places.empty();
            if (readable) {
                Take(places.front(), symbol);
            }
            return true;
        }
        Dwarf_Op* ops = nullptr;
        std::size_t count = 0;
        if (dwarf_getlocation(&attr, &ops, &count) != 0 || count == 0) {
            readable = false;
            return true;
        }
        if (count == 1 && ops[0].atom == DW_OP_addr) {
            // Dropped data keeps its DWARF with address 0. This is the only case that returns
            // false, and it makes ReadVariable skip the symbol altogether.
            if (ops[0].number == 0) {
                return false;
            }
            symbol.address = static_cast<std::uint32_t>(ops[0].number);
            symbol.storageClass = KSDBG_CLASS_GLOBAL;
            return true;
        }
        TPlace place;
        readable = ExpressionPlace(ops, count, size, place, pieceValues);
        if (readable) {
            Take(place, symbol);
        }
        return true;
    }

    // The ranges of a location list with the place each names; at most MaxPlaces, so a damaged
    // list cannot run on.
    static void ReadPlaces(Dwarf_Attribute* attr, std::uint32_t size, std::vector<TPlace>& places,
                           std::vector<std::vector<TValuePiece>>& pieceValues) {
        Dwarf_Addr base = 0;
        Dwarf_Addr start = 0;
        Dwarf_Addr end = 0;
        Dwarf_Op* ops = nullptr;
        std::size_t count = 0;
        ptrdiff_t offset = 0;
        while (places.size() < MaxPlaces &&
               (offset = dwarf_getlocations(attr, offset, &base, &start, &end, &ops, &count)) > 0) {
            TPlace place;
            // A range whose expression names no usable place is left out, so PlaceAt finds a gap
            // there and reports no value at those addresses.
            if (end > start && ExpressionPlace(ops, count, size, place, pieceValues)) {
                place.low = static_cast<std::uint32_t>(start);
                place.high = static_cast<std::uint32_t>(end);
                places.push_back(place);
            }
        }
    }

    // Copies the whole register name buffer, so the array in the place must be at least as large
    // as the one in the symbol.
    static void Take(const TPlace& place, ksdbgSymbol& symbol) {
        symbol.storageClass = place.storageClass;
        symbol.address = place.address;
        std::memcpy(symbol.registerName, place.registerName.data(), sizeof symbol.registerName);
    }

    // A function without DW_AT_type returns nothing, which is basic type 13, void. The basic types
    // must therefore exist before the reader runs.
    const ksdbgType* ResultType(Dwarf_Die* die) {
        const ksdbgType* const result = TypeOf(die, 0);
        return result != nullptr ? result : m_index.BasicType(13);
    }

    // The type the DIE's DW_AT_type names, through typedefs and qualifiers; null without one.
    const ksdbgType* TypeOf(Dwarf_Die* die, int depth) {
        Dwarf_Attribute attr;
        Dwarf_Die type;
        if (dwarf_attr_integrate(die, DW_AT_type, &attr) == nullptr) {
            return nullptr;
        }
        if (dwarf_formref_die(&attr, &type) == nullptr) {
            ThrowAnalyzerError(CorruptedSymbols, "broken type reference");
        }
        return MakeType(&type, depth + 1);
    }

    // Strips typedefs and qualifiers, then returns the one record kept for the DIE that remains,
    // making it if needed. Two typedefs of the same base type thus share a record, which bears the
    // base type's name.
    const ksdbgType* MakeType(Dwarf_Die* die, int depth) {
        if (depth > MaxDepth) {
            ThrowAnalyzerError(CorruptedSymbols, "type nesting too deep");
        }
        for (int step = 0;; ++step) {
            const int tag = dwarf_tag(die);
            if (tag != DW_TAG_typedef && tag != DW_TAG_const_type && tag != DW_TAG_volatile_type &&
                tag != DW_TAG_restrict_type) {
                break;
            }
            if (step > MaxTypeSteps) {
                ThrowAnalyzerError(CorruptedSymbols, "endless type chain");
            }
            Dwarf_Attribute attr;
            // A qualifier with nothing behind it stands for void, as in the target of a const void
            // pointer.
            if (dwarf_attr_integrate(die, DW_AT_type, &attr) == nullptr) {
                return m_index.BasicType(13);
            }
            if (dwarf_formref_die(&attr, die) == nullptr) {
                ThrowAnalyzerError(CorruptedSymbols, "broken type reference");
            }
        }
        const Dwarf_Off key = dwarf_dieoffset(die);
        if (const auto found = m_types.find(key); found != m_types.end()) {
            return found->second;
        }
        ksdbgType& type = m_index.m_types.emplace_back();
        // The record must be entered before it is filled. A struct with a pointer to itself comes
        // back here while its members are read and has to find this entry, or the recursion would
        // not end. The reference is also used after that recursion, so m_types of the index must
        // not move its elements.
        m_types.emplace(key, &type);
        CopyName(type.name, sizeof type.name, AttrString(die, DW_AT_name));
        type.size = static_cast<std::uint32_t>(AttrUnsigned(die, DW_AT_byte_size).value_or(0));
        FillType(die, type, depth);
        return &type;
    }

    // Sets the class and the parts that go with it. Name and size are already in place, and
    // BasicNumber and FillArray depend on them.
    void FillType(Dwarf_Die* die, ksdbgType& type, int depth) {
        switch (dwarf_tag(die)) {
        case DW_TAG_base_type:
            type.typeClass = KSDBG_TYPE_BASIC;
            type.basicType = BasicNumber(die, type);
            return;
        case DW_TAG_pointer_type:
        case DW_TAG_reference_type:
            type.typeClass = KSDBG_TYPE_POINTER;
            // Data pointers are 2 bytes on AVR, whatever size the DIE gives.
            type.size = 2;
            type.pointerKind = KSDBG_NEAR_POINTER;
            type.element = TypeOf(die, depth);
            if (type.element == nullptr) {
                type.element = m_index.BasicType(13);
            }
            return;
        case DW_TAG_structure_type:
        case DW_TAG_class_type:
            type.typeClass = KSDBG_TYPE_STRUCT;
            type.members = Members(die, depth);
            return;
        case DW_TAG_union_type:
            type.typeClass = KSDBG_TYPE_UNION;
            type.members = Members(die, depth);
            return;
        case DW_TAG_enumeration_type:
            type.typeClass = KSDBG_TYPE_ENUM;
            type.members = Enumerators(die, depth);
            return;
        case DW_TAG_array_type:
            FillArray(die, type, depth);
            return;
        case DW_TAG_subroutine_type:
            type.typeClass = KSDBG_TYPE_FUNCTION;
            type.element = ResultType(die);
            return;
        default:
            type.typeClass = KSDBG_TYPE_BASIC;
            return;
        }
    }

    // avr-gcc's int and short are both 2 bytes, its double 4: the name tells short from int.
    static std::uint16_t BasicNumber(Dwarf_Die* die, const ksdbgType& type) {
        // Maps encoding and size to the numbers of the table in the TDwarfIndex constructor; 0
        // means no number fits. A 2-byte "short unsigned int" gives 4, a 2-byte "unsigned int"
        // gives 6, a 4-byte double gives 10 and an 8-byte integer gives 0.
        const Dwarf_Word encoding = AttrUnsigned(die, DW_AT_encoding).value_or(0);
        const std::string_view name = type.name;
        const bool isShort = name.find("short") != std::string_view::npos;
        switch (encoding) {
        case DW_ATE_signed_char:
            return type.size == 1 ? 1 : 0;
        case DW_ATE_unsigned_char:
        case DW_ATE_boolean:
            return type.size == 1 ? 2 : 0;
        case DW_ATE_signed:
            return type.size == 1 ? 1 : type.size == 2 ? (isShort ? 3 : 5) : type.size == 4 ? 7 : 0;
        case DW_ATE_unsigned:
            return type.size == 1 ? 2 : type.size == 2 ? (isShort ? 4 : 6) : type.size == 4 ? 8 : 0;
        case DW_ATE_float:
            return type.size == 4 ? 10 : 0;
        default:
            return 0;
        }
    }

    // Chains the members through next in declaration order and returns the first, or null for an
    // empty or incomplete struct. Reading a member's type may create further symbols in between,
    // so neighbours in m_symbols need not belong together and only the links count.
    const ksdbgSymbol* Members(Dwarf_Die* die, int depth) {
        const ksdbgSymbol* first = nullptr;
        ksdbgSymbol* last = nullptr;
        ForEachChild(die, DW_TAG_member, [&](Dwarf_Die* member) {
            ksdbgSymbol& symbol = NewSymbol(member, KSDBG_SYM_MEMBER);
            symbol.storageClass = KSDBG_CLASS_GLOBAL;
            symbol.type = TypeOf(member, depth);
            symbol.address = MemberOffset(member);
            // The bit field is read last because it uses the member's type for the unit size and
            // may replace the address just set.
            ReadBitField(member, symbol);
            (last != nullptr ? last->next : first) = &symbol;
            last = &symbol;
        });
        return first;
    }

    // Without the attribute the offset is 0, as for the members of a union.
    static std::uint32_t MemberOffset(Dwarf_Die* member) {
        Dwarf_Attribute attr;
        if (dwarf_attr_integrate(member, DW_AT_data_member_location, &attr) == nullptr) {
            return 0;
        }
        Dwarf_Word value = 0;
        if (dwarf_formudata(&attr, &value) == 0) {
            return static_cast<std::uint32_t>(value);
        }
        // DWARF 2 writes the offset as an expression: DW_OP_plus_uconst.
        Dwarf_Op* ops = nullptr;
        std::size_t count = 0;
        if (dwarf_getlocation(&attr, &ops, &count) == 0 && count == 1 &&
            ops[0].atom == DW_OP_plus_uconst) {
            return static_cast<std::uint32_t>(ops[0].number);
        }
        ThrowAnalyzerError(CorruptedSymbols, "unreadable member offset");
    }

    // DW_AT_bit_offset counts from the most significant bit of the storage unit; the record
    // counts from the least.
    static void ReadBitField(Dwarf_Die* member, ksdbgSymbol& symbol) {
        const std::optional<Dwarf_Word> width = AttrUnsigned(member, DW_AT_bit_size);
        if (!width) {
            return;
        }
        symbol.bitField = KSDBG_BIT_FIELD;
        symbol.bitWidth = static_cast<std::uint32_t>(*width);
        // The storage unit is the size given on the member itself, otherwise that of its type,
        // otherwise one byte.
        const std::uint64_t unitBytes =
            AttrUnsigned(member, DW_AT_byte_size)
                .value_or(symbol.type != nullptr ? symbol.type->size : 1);
        const std::uint64_t unitBits = unitBytes * 8;
        if (const auto dataBit = AttrUnsigned(member, DW_AT_data_bit_offset);
            dataBit && unitBits != 0) {
            // This attribute counts bits from the start of the struct, so it yields both the
            // unit's address and the position within it. Bit 19 with a 2-byte unit gives address
            // 19 / 16 * 2 = 2 and bit offset 19 % 16 = 3.
            symbol.address = static_cast<std::uint32_t>(*dataBit / unitBits * unitBytes);
            symbol.bitOffset = static_cast<std::uint32_t>(*dataBit % unitBits);
            return;
        }
        const std::uint64_t fromTop = AttrUnsigned(member, DW_AT_bit_offset).value_or(0);
        // Keeps the unsigned subtraction below from wrapping. A field 3 bits wide, 2 bits from the
        // top of a one-byte unit, gets the offset 8 - 2 - 3 = 3.
        if (fromTop + *width > unitBits) {
            ThrowAnalyzerError(CorruptedSymbols, "bit field outside its unit");
        }
        symbol.bitOffset = static_cast<std::uint32_t>(unitBits - fromTop - *width);
    }

    const ksdbgSymbol* Enumerators(Dwarf_Die* die, int /*depth*/) {
        const ksdbgSymbol* first = nullptr;
        ksdbgSymbol* last = nullptr;
        ForEachChild(die, DW_TAG_enumerator, [&](Dwarf_Die* item) {
            ksdbgSymbol& symbol = NewSymbol(item, KSDBG_SYM_ENUMERATOR);
            const auto value = AttrInteger(item, DW_AT_const_value);
            // The enumerator's value is kept in the address field as 32 bits, so -1 becomes
            // 0xFFFFFFFF; a missing value counts as 0.
            symbol.address = static_cast<std::uint32_t>(value.value_or(0));
            (last != nullptr ? last->next : first) = &symbol;
            last = &symbol;
        });
        return first;
    }

    // Records low and high bound of each dimension and derives the size where the DIE has none.
    // For an array [3][4] of 2-byte elements the bounds are 0, 2, 0, 3, the count is 12 and the
    // size 24.
    void FillArray(Dwarf_Die* die, ksdbgType& type, int depth) {
        type.typeClass = KSDBG_TYPE_ARRAY;
        type.element = TypeOf(die, depth);
        if (type.element == nullptr) {
            ThrowAnalyzerError(CorruptedSymbols, "array without element type");
        }
        // Added only after the element type is complete, since an array as element adds bounds of
        // its own; this way the reference is not held across that recursion.
        std::vector<std::int32_t>& bounds = m_index.m_bounds.emplace_back();
        std::uint64_t count = 1;
        ForEachChild(die, DW_TAG_subrange_type, [&](Dwarf_Die* range) {
            if (bounds.size() / 2 >= MaxDimensions) {
                ThrowAnalyzerError(CorruptedSymbols, "too many array dimensions");
            }
            const std::int64_t low = AttrInteger(range, DW_AT_lower_bound).value_or(0);
            // With neither an upper bound nor a count, as for an array of unknown length, high
            // stays below low; the count and the derived size then become 0.
            std::int64_t high = low - 1;
            if (const auto upper = AttrInteger(range, DW_AT_upper_bound)) {
                high = *upper;
            } else if (const auto n = AttrUnsigned(range, DW_AT_count)) {
                high = low + static_cast<std::int64_t>(*n) - 1;
            }
            bounds.push_back(static_cast<std::int32_t>(low));
            bounds.push_back(static_cast<std::int32_t>(high));
            count *= high >= low ? static_cast<std::uint64_t>(high - low + 1) : 0;
            count = std::min<std::uint64_t>(count, 0xFFFFFFFFu);
        });
        type.dimensions = static_cast<std::uint8_t>(bounds.size() / 2);
        // Taken after the last push_back, because growth would move the buffer and leave the type
        // with a dangling pointer.
        type.bounds = bounds.data();
        type.elementSize = static_cast<std::uint16_t>(type.element->size);
        if (type.size == 0) {
            type.size = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(count * type.element->size, 0xFFFFFFFFu));
        }
    }

    // Calls the function for the direct children with one tag. The guard counts children of other
    // tags too, so it limits the length of the sibling chain and not the number of matches.
    template <typename F> void ForEachChild(Dwarf_Die* parent, int tag, F&& each) {
        Dwarf_Die child;
        int answer = dwarf_child(parent, &child);
        int guard = 0;
        while (answer == 0) {
            if (++guard > 65536) {
                ThrowAnalyzerError(CorruptedSymbols, "too many members");
            }
            if (dwarf_tag(&child) == tag) {
                each(&child);
            }
            answer = dwarf_siblingof(&child, &child);
        }
        if (answer < 0) {
            ThrowAnalyzerError(CorruptedSymbols, dwarf_errmsg(-1));
        }
    }

    // Finds a section by name, giving null when it is missing or has no bytes. The data belongs to
    // the Elf handle, which must stay open while it is used.
    static Elf_Data* SectionData(Elf* elf, std::string_view name) {
        std::size_t names = 0;
        if (elf_getshdrstrndx(elf, &names) != 0) {
            return nullptr;
        }
        for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn != nullptr;
             scn = elf_nextscn(elf, scn)) {
            GElf_Shdr sh{};
            const char* const found =
                gelf_getshdr(scn, &sh) != nullptr ? elf_strptr(elf, names, sh.sh_name) : nullptr;
            if (found != nullptr && name == found) {
                Elf_Data* const data = elf_getdata(scn, nullptr);
                return data != nullptr && data->d_buf != nullptr ? data : nullptr;
            }
        }
        return nullptr;
    }

    TDwarfIndex& m_index;
    Dwarf* m_dwarf;
    Elf_Data* m_lines = nullptr;
    TDwarfUnit* m_unit = nullptr;
    ksdbgSymbol* m_function = nullptr;
    ksdbgSymbol* m_lastParameter = nullptr;
    ksdbgSymbol* m_lastLocal = nullptr;
    // DIE offsets count from the start of the section, so one map serves all units without
    // clashes.
    std::map<Dwarf_Off, const ksdbgType*> m_types;

public:
    std::vector<ksdbgSymbol*> m_locals;
};

// Fills the basic types, which the reader falls back on for void, and then reads the whole
// program. With no debug information the index stays without units and the queries find nothing.
TDwarfIndex::TDwarfIndex(Elf* elf) {
    const std::pair<std::uint16_t, std::uint32_t> basics[] = {{1, 1},  {2, 1},  {3, 2},  {4, 2},
                                                              {5, 2},  {6, 2},  {7, 4},  {8, 4},
                                                              {10, 4}, {11, 8}, {12, 8}, {13, 0}};
    // Indexed by the basic type number; the empty entries stand at 0 and 9, for which no type is
    // made.
    constexpr std::string_view names[] = {
        "",      "char",     "unsigned char", "short",         "unsigned short",
        "int",   "unsigned", "long",          "unsigned long", "",
        "float", "double",   "long double",   "void"};
    for (const auto& [number, size] : basics) {
        ksdbgType& type = m_basicTypes[number];
        type.typeClass = KSDBG_TYPE_BASIC;
        type.basicType = number;
        type.size = size;
        CopyName(type.name, sizeof type.name, names[number]);
    }
    Dwarf* const dwarf = dwarf_begin_elf(elf, DWARF_C_READ, nullptr);
    if (dwarf == nullptr) {
        return; // no debug information: no units
    }
    try {
        TReader reader(*this, dwarf, elf);
        reader.ReadUnits();
        m_allSymbols.insert(m_allSymbols.end(), reader.m_locals.begin(), reader.m_locals.end());
    } catch (...) {
        dwarf_end(dwarf);
        throw;
    }
    dwarf_end(dwarf);
    // Unreadable does a binary search here, so the sort has to follow the last addition.
    std::sort(m_unreadable.begin(), m_unreadable.end());
}

TDwarfIndex::~TDwarfIndex() = default;

// Finds the row that covers an address: the last one that does not lie above it. With rows at
// 0x100, 0x104, 0x104 and 0x10A, the address 0x105 gives the second row at 0x104. Each unit is
// tried in turn.
std::optional<TDwarfIndex::TRowAt> TDwarfIndex::RowAt(std::uint32_t address) const {
    for (const auto& unit : m_units) {
        const auto& rows = unit->rows;
        const auto after =
            std::upper_bound(rows.begin(), rows.end(), address,
                             [](std::uint32_t a, const TLineRow& r) { return a < r.address; });
        // An address before the first row or at or beyond the last lies outside this unit's code.
        if (after == rows.begin() || after == rows.end()) {
            continue;
        }
        const std::size_t index = static_cast<std::size_t>(after - rows.begin()) - 1;
        // An end row marks the first address behind a sequence, so the address falls in a gap
        // between two sequences. Another unit may still cover it.
        if (rows[index].endSequence) {
            continue;
        }
        return TRowAt{unit.get(), index};
    }
    return std::nullopt;
}

// True only when the row that covers the address starts exactly there, opens a statement and
// belongs to the unit's own file.
bool TDwarfIndex::LineBeginsAt(std::uint32_t address) const {
    const std::optional<TRowAt> at = RowAt(address);
    if (!at) {
        return false;
    }
    const TLineRow& row = at->unit->rows[at->row];
    return row.own && row.isStmt && row.address == address;
}

// Gives the start addresses in ascending order without duplicates. Each candidate is checked again
// through LineBeginsAt, so a row overridden by a later one at the same address does not count.
std::vector<std::uint32_t> TDwarfIndex::LineStarts() const {
    std::vector<std::uint32_t> starts;
    for (const auto& unit : m_units) {
        for (const TLineRow& row : unit->rows) {
            if (row.own && row.isStmt && !row.endSequence && LineBeginsAt(row.address)) {
                starts.push_back(row.address);
            }
        }
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

std::uint32_t TDwarfIndex::AddrFromLine(std::uint16_t unit, std::uint16_t line, bool exact) const {
    if (unit >= m_units.size()) {
        return 0;
    }
    const auto& starts = m_units[unit]->lineStarts;
    const auto it = exact ? starts.find(line) : starts.lower_bound(line);
    return it != starts.end() ? it->second : 0;
}

std::uint16_t TDwarfIndex::NextLine(std::uint16_t unit, std::uint16_t line) const {
    if (unit >= m_units.size()) {
        return 0;
    }
    const auto& starts = m_units[unit]->lineStarts;
    const auto it = starts.upper_bound(line);
    return it != starts.end() ? it->first : 0;
}

std::optional<std::uint32_t> TDwarfIndex::RunEnd(std::uint32_t address) const {
    const std::optional<TRowAt> at = RowAt(address);
    if (!at) {
        return std::nullopt;
    }
    const auto& rows = at->unit->rows;
    const TLineRow& start = rows[at->row];
    for (std::size_t i = at->row + 1; i < rows.size(); ++i) {
        if (rows[i].endSequence || rows[i].line != start.line || rows[i].own != start.own) {
            return rows[i].address;
        }
    }
    return std::nullopt;
}

// Gives the first address behind the sequence that holds the address, passing over changes of
// line.
std::optional<std::uint32_t> TDwarfIndex::SequenceEnd(std::uint32_t address) const {
    const std::optional<TRowAt> at = RowAt(address);
    if (!at) {
        return std::nullopt;
    }
    const auto& rows = at->unit->rows;
    for (std::size_t i = at->row + 1; i < rows.size(); ++i) {
        if (rows[i].endSequence) {
            return rows[i].address;
        }
    }
    return std::nullopt;
}

// Matches the short name without regard to case, or the full module path exactly. When two units
// share a short name, the one read first is returned.
const TDwarfUnit* TDwarfIndex::FindUnit(std::string_view name) const {
    for (const auto& unit : m_units) {
        if (SameText(unit->record.name, name) || unit->module == name) {
            return unit.get();
        }
    }
    return nullptr;
}

// Gives the index of the innermost scope that holds the address, taking the one with the fewest
// bytes of code, or -1 when the address is in no function.
int TDwarfIndex::ScopeAt(std::uint32_t address) const {
    int best = -1;
    std::uint32_t bestSpan = 0;
    for (std::size_t i = 0; i < m_scopes.size(); ++i) {
        const TDwarfScope& scope = m_scopes[i];
        if (!Holds(scope.ranges, address)) {
            continue;
        }
        // A block is read after the scope that holds it: of two with the same code (optimised
        // code gives a block all of its function's) the inner one wins.
        const std::uint32_t span = Span(scope.ranges);
        if (best < 0 || span <= bestSpan) {
            best = static_cast<int>(i);
            bestSpan = span;
        }
    }
    return best;
}

const TDwarfUnit* TDwarfIndex::UnitAt(std::uint32_t address) const {
    for (const auto& unit : m_units) {
        if (Holds(unit->ranges, address)) {
            return unit.get();
        }
    }
    return nullptr;
}

// Compares names exactly and returns all matches, module-level symbols before locals, so the
// caller has to choose when several functions use the same name.
std::vector<const ksdbgSymbol*> TDwarfIndex::AllNamed(std::string_view name) const {
    std::vector<const ksdbgSymbol*> found;
    for (const ksdbgSymbol* symbol : m_allSymbols) {
        if (name == symbol->name) {
            found.push_back(symbol);
        }
    }
    return found;
}

bool TDwarfIndex::Unreadable(const ksdbgSymbol* symbol) const {
    return std::binary_search(m_unreadable.begin(), m_unreadable.end(), symbol);
}

// Brings info up to date for one address. A symbol with a fixed place returns true with info
// untouched, so the caller must have filled info from the symbol beforehand.
bool TDwarfIndex::PlaceAt(const ksdbgSymbol* symbol, std::uint32_t address,
                          ksdbgSymbol& info) const {
    if (Unreadable(symbol)) {
        return false;
    }
    const auto moving = m_places.find(symbol);
    if (moving == m_places.end()) {
        return true;
    }
    const auto& places = moving->second;
    const auto place = std::find_if(places.begin(), places.end(), [&](const TPlace& p) {
        return address >= p.low && address < p.high;
    });
    // The symbol has a place elsewhere but none at this address, so its value cannot be read here.
    if (place == places.end()) {
        return false;
    }
    info.storageClass = place->storageClass;
    info.address = place->address;
    std::memcpy(info.registerName, place->registerName.data(), sizeof info.registerName);
    return true;
}

// Turns a name such as "~12" back into the pieces it stands for. The number must fill the rest of
// the name and lie within the table; "R24", "~" and "~12x" give null. The pointer refers to the
// index's own table.
const std::vector<TValuePiece>* TDwarfIndex::PieceValue(std::string_view name) const {
    if (name.size() < 2 || name.front() != PiecesMark) {
        return nullptr;
    }
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), number);
    if (error != std::errc() || end != name.data() + name.size() ||
        number >= m_pieceValues.size()) {
        return nullptr;
    }
    return &m_pieceValues[number];
}

// Gives null for a number without a type, such as 0 or 9.
const ksdbgType* TDwarfIndex::BasicType(std::uint16_t number) const {
    const auto it = m_basicTypes.find(number);
    return it != m_basicTypes.end() ? &it->second : nullptr;
}

} // namespace ds
