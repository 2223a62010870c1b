// The object analyzer through its entry points on the test programs avr-gcc built for CTest
// (tests/tools/check_dbglib.py build): modules, lines, symbols with types and scopes, used and
// initialised memory, and the answers to missing, foreign, damaged and cancelled input.

#include "ksdbg_simavr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives the mask for one bit of the result words that initObjectInfo and getSymbolInfo return, so
// the tests can name a failure by its bit number; Bit(9) is 0x200. A word of 0 means success. n
// must be below 32, as a wider shift of a 32-bit value is undefined.
constexpr std::uint32_t Bit(unsigned n) {
    return 1u << n;
}

std::string Programs() {
    return DS_DBGLIB_PROGRAMS;
}

// Reads one program between construction and destruction.
class TLoadedProgram {
public:
    // The read happens in the initialiser and a failure does not throw; it is only kept as a word.
    // A test therefore checks Word() before it looks at any symbol. The null argument means that
    // no progress callback is passed.
    explicit TLoadedProgram(const std::string& name, const std::string& dir = Programs())
        : m_word(initObjectInfo(dir.c_str(), name.c_str(), nullptr)) {}
    // Clears after a failed read as well. The call takes no handle, so what was read is state of
    // the whole library: keep one object alive at a time, and use the symbol, type and module
    // pointers only while it lives.
    ~TLoadedProgram() { clearObjectInfo(); }
    // A copy's destructor would clear the library's state while the first object still stands for
    // it.
    TLoadedProgram(const TLoadedProgram&) = delete;
    TLoadedProgram& operator=(const TLoadedProgram&) = delete;
    [[nodiscard]] std::uint32_t Word() const { return m_word; }

private:
    std::uint32_t m_word;
};

// Searches the parallel arrays names and symbols for a name in one unit. The unit is needed
// because a name may occur twice: "counter" exists in unit 0 and in unit 1. The answer is null
// without a list or a match, and many callers dereference it at once, so they must ask for names
// the test program really has.
const ksdbgSymbol* Symbol(std::string_view name, std::uint16_t unit) {
    const ksdbgNameList* const list = getAllSymbols(0xFFFF);
    for (std::uint32_t i = 0; list != nullptr && i < list->count; ++i) {
        if (name == list->names[i] && list->symbols[i]->unit == unit) {
            return list->symbols[i];
        }
    }
    return nullptr;
}

// Collects names along one of the two links a symbol has: nextLocal for a function's local
// variables, next for its parameters and for the members of a type. The start is the first
// element, not its owner, and a null start gives an empty list.
std::vector<std::string> Chain(const ksdbgSymbol* first, bool locals) {
    std::vector<std::string> names;
    for (const ksdbgSymbol* s = first; s != nullptr; s = locals ? s->nextLocal : s->next) {
        names.emplace_back(s->name);
    }
    return names;
}

// Reads the file byte for byte; binary mode keeps line ends untouched. A file that cannot be
// opened gives an empty vector, not an error, so a caller that relies on the content checks the
// size.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    // An output stream creates the file but not its folders, so they must exist first. An empty
    // vector leaves a file of zero bytes.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A folder of the test's own with a blank and mixed case, removed at the end.
class TScratch {
public:
    // The folder carries the name of the running test, so two tests do not share one. An object
    // can only be made inside a test, because current_test_info() is null outside of it.
    TScratch()
        : m_path(fs::path(DS_DBGLIB_PROGRAMS) /
                 ("Scratch Dir " +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))) {
        // Removes what a run that ended early may have left, so the test starts with an empty
        // folder.
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TScratch() { fs::remove_all(m_path); }
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;
    [[nodiscard]] const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

TEST(ObjectAnalyzer, ListsModulesAndUnits) {
    const TLoadedProgram program("dbg_o0");
    ASSERT_EQ(program.Word(), 0u) << getLastError();
    EXPECT_EQ(objInitialized(), 1);
    const ksdbgNameList* const modules = getAllModules();
    ASSERT_NE(modules, nullptr);
    ASSERT_EQ(modules->count, 2u); // avr-libc's device unit is none
    EXPECT_TRUE(fs::path(modules->names[0]).is_absolute());
    EXPECT_EQ(fs::path(modules->names[0]).filename(), "dbg_main.c");
    EXPECT_EQ(fs::path(modules->names[1]).filename(), "dbg_other.c");
    const ksdbgUnit* unit = nullptr;
    // getRootUnit, findUnitName and findUnitNr answer 1 for found and 0 for not found, while calls
    // such as getUsedMemory, getNextAddr and getInitMemory answer 0 for success.
    ASSERT_EQ(getRootUnit(&unit), 1);
    EXPECT_EQ(unit->number, 0);
    EXPECT_STREQ(unit->name, "dbg_main");
    ASSERT_NE(unit->next, nullptr);
    EXPECT_STREQ(unit->next->name, "dbg_other");
    EXPECT_EQ(unit->next->next, nullptr);
    // The unit is called "dbg_other"; the capitals check that the lookup ignores case.
    ASSERT_EQ(findUnitName("DBG_OTHER", &unit), 1);
    EXPECT_EQ(unit->number, 1);
    EXPECT_EQ(findUnitName("nomod", &unit), 0);
    // The two units have the numbers 0 and 1, so 2 is the first number out of range.
    EXPECT_EQ(findUnitNr(2, &unit), 0);
}

// Declared here because the test that calls it stands above its definition. It needs a program
// that is already loaded.
void CheckCompositeTypes();

// One expected symbol. In the table kind is 1 for variables and 0 for functions, and a function's
// type fields describe its result: main gives int (5, 2 bytes) and __vector_16 gives void (13, 0
// bytes).
struct TSymbolCase {
    const char* name;
    std::uint16_t unit;
    std::uint8_t kind;
    std::uint8_t storageClass;
    std::uint8_t typeClass;
    std::uint16_t basicType;
    std::uint32_t size;
};

TEST(ObjectAnalyzer, GivesSymbolsWithTheirTypes) {
    const TLoadedProgram program("dbg_o0");
    ASSERT_EQ(program.Word(), 0u) << getLastError();
    const TSymbolCase cases[] = {
        {"gChar", 0, 1, 1, KSDBG_TYPE_BASIC, 1, 1},
        {"gUChar", 0, 1, 1, KSDBG_TYPE_BASIC, 2, 1},
        {"gShort", 0, 1, 1, KSDBG_TYPE_BASIC, 3, 2},
        {"gUShort", 0, 1, 1, KSDBG_TYPE_BASIC, 4, 2},
        {"gInt", 0, 1, 1, KSDBG_TYPE_BASIC, 5, 2},
        {"gUInt", 0, 1, 1, KSDBG_TYPE_BASIC, 6, 2},
        {"gLong", 0, 1, 1, KSDBG_TYPE_BASIC, 7, 4},
        {"gULong", 0, 1, 1, KSDBG_TYPE_BASIC, 8, 4},
        {"gFloat", 0, 1, 1, KSDBG_TYPE_BASIC, 10, 4},
        {"gDouble", 0, 1, 1, KSDBG_TYPE_BASIC, 10, 4},
        {"gLongLong", 0, 1, 1, KSDBG_TYPE_BASIC, 0, 8},
        {"gTicks", 0, 1, 1, KSDBG_TYPE_BASIC, 8, 4}, // typedef, const and volatile skipped
        {"gFlags", 0, 1, 1, KSDBG_TYPE_STRUCT, 0, 3},
        {"gWord", 0, 1, 1, KSDBG_TYPE_UNION, 0, 2},
        {"gColour", 0, 1, 1, KSDBG_TYPE_ENUM, 0, 2},
        {"gMatrix", 0, 1, 1, KSDBG_TYPE_ARRAY, 0, 12},
        {"gText", 0, 1, 1, KSDBG_TYPE_ARRAY, 0, 8},
        {"gBig", 0, 1, 1, KSDBG_TYPE_ARRAY, 0, 200},
        {"gMany", 0, 1, 1, KSDBG_TYPE_ARRAY, 0, 600},
        {"gIntPtr", 0, 1, 1, KSDBG_TYPE_POINTER, 0, 2},
        {"counter", 0, 1, 3, KSDBG_TYPE_BASIC, 5, 2},
        {"counter", 1, 1, 3, KSDBG_TYPE_BASIC, 5, 2},
        {"gOther", 1, 1, 1, KSDBG_TYPE_BASIC, 5, 2},
        {"gEeprom", 1, 1, 1, KSDBG_TYPE_BASIC, 2, 1},
        {"main", 0, 0, 1, KSDBG_TYPE_BASIC, 5, 2},
        {"Factorial", 0, 0, 3, KSDBG_TYPE_BASIC, 5, 2},
        {"__vector_16", 0, 0, 1, KSDBG_TYPE_BASIC, 13, 0},
        {"OtherCount", 1, 0, 1, KSDBG_TYPE_BASIC, 5, 2},
    };
    for (const TSymbolCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in unit " + std::to_string(c.unit));
        const ksdbgSymbol* const s = Symbol(c.name, c.unit);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->kind, c.kind);
        EXPECT_EQ(s->storageClass, c.storageClass);
        // Globals, statics and functions have no owner; a parameter or local points to its
        // function instead.
        EXPECT_EQ(s->owner, nullptr);
        ASSERT_NE(s->type, nullptr);
        EXPECT_EQ(s->type->typeClass, c.typeClass);
        EXPECT_EQ(s->type->basicType, c.basicType);
        EXPECT_EQ(s->type->size, c.size);
        // Functions are left out because their addresses lie in flash, far below the data
        // addresses.
        if (c.kind == 1) {
            EXPECT_GE(s->address, 0x800100u); // data from 0x800000, EEPROM from 0x810000
        }
    }
    // The two statics of the same name must stay two records with their own places.
    EXPECT_NE(Symbol("counter", 0)->address, Symbol("counter", 1)->address);
    EXPECT_EQ(Symbol("gLongLong", 0)->type->basicType, 0); // 8 bytes: no basic type number
}

// DWARF 4 writes a member's offset as a constant, DWARF 2 as an expression.
TEST(ObjectAnalyzer, DescribesCompositeTypes) {
    for (const char* name : {"dbg_o0", "dbg_dwarf2"}) {
        SCOPED_TRACE(name);
        // Declared inside the loop so that the first program is cleared before the second is read.
        const TLoadedProgram program(name);
        ASSERT_EQ(program.Word(), 0u) << getLastError();
        CheckCompositeTypes();
    }
}

void CheckCompositeTypes() {
    const ksdbgType* const matrix = Symbol("gMatrix", 0)->type;
    ASSERT_EQ(matrix->dimensions, 2);
    // Each dimension takes two entries, low bound then high bound: 0 to 1 and 0 to 2 are 2 rows of
    // 3 elements. With 2 bytes an element this makes the 12 bytes expected for gMatrix among the
    // symbols.
    EXPECT_EQ(std::vector<std::int32_t>(matrix->bounds, matrix->bounds + 4),
              (std::vector<std::int32_t>{0, 1, 0, 2}));
    EXPECT_EQ(matrix->elementSize, 2);
    EXPECT_EQ(matrix->element->basicType, 5);
    // Bounds are written in the smallest data form that holds them, unsigned: 199 is one byte.
    struct TArray {
        const char* name;
        std::int32_t high;
        std::uint16_t element;
    };
    // Read as a signed byte, 199 (0xC7) would come out as -57. 299 no longer fits one byte, so the
    // third case covers the wider form; the high bound is one less than the number of elements.
    for (const TArray& a :
         {TArray{"gText", 7, 1}, TArray{"gBig", 199, 1}, TArray{"gMany", 299, 5}}) {
        SCOPED_TRACE(a.name);
        const ksdbgType* const type = Symbol(a.name, 0)->type;
        ASSERT_EQ(type->dimensions, 1);
        EXPECT_EQ(type->bounds[0], 0);
        EXPECT_EQ(type->bounds[1], a.high);
        EXPECT_EQ(type->element->basicType, a.element);
    }

    const ksdbgType* const pointer = Symbol("gFlagsPtr", 0)->type;
    EXPECT_EQ(pointer->pointerKind, KSDBG_NEAR_POINTER);
    // Compares the pointers, not the contents: the pointer's target and the variable must share
    // one type record.
    EXPECT_EQ(pointer->element, Symbol("gFlags", 0)->type);

    struct TField {
        const char* name;
        std::uint32_t address;
        std::uint32_t offset;
        std::uint32_t width;
    };
    // The bit offset counts from the byte at address. c takes bits 4 to 12 of the structure and so
    // crosses into the second byte; d starts at bit 5 of byte 1, which is bit 13, and ends at bit
    // 16. That last bit is why gFlags has a size of 3 bytes.
    const TField fields[] = {{"a", 0, 0, 1}, {"b", 0, 1, 3}, {"c", 0, 4, 9}, {"d", 1, 5, 4}};
    const ksdbgSymbol* member = Symbol("gFlags", 0)->type->members;
    for (const TField& f : fields) {
        SCOPED_TRACE(f.name);
        ASSERT_NE(member, nullptr);
        EXPECT_STREQ(member->name, f.name);
        EXPECT_EQ(member->kind, KSDBG_SYM_MEMBER);
        EXPECT_EQ(member->bitField, KSDBG_BIT_FIELD);
        EXPECT_EQ(member->address, f.address);
        EXPECT_EQ(member->bitOffset, f.offset);
        EXPECT_EQ(member->bitWidth, f.width);
        member = member->next;
    }
    EXPECT_EQ(member, nullptr);

    const ksdbgSymbol* const whole = Symbol("gWord", 0)->type->members;
    EXPECT_EQ(Chain(whole, false), (std::vector<std::string>{"whole", "bytes"}));
    // Both members of a union start at offset 0.
    EXPECT_EQ(whole->next->address, 0u);
    EXPECT_EQ(whole->bitField, 0);

    std::vector<std::pair<std::string, std::uint32_t>> enumerators;
    // An enumerator keeps its value in the address field, which is unsigned; -3 is therefore
    // expected as 0xFFFFFFFD.
    for (const ksdbgSymbol* e = Symbol("gColour", 0)->type->members; e != nullptr; e = e->next) {
        EXPECT_EQ(e->kind, KSDBG_SYM_ENUMERATOR);
        enumerators.emplace_back(e->name, e->address);
    }
    EXPECT_EQ(enumerators, (std::vector<std::pair<std::string, std::uint32_t>>{
                               {"Red", 0},
                               {"Green", 5},
                               {"Blue", 6},
                               {"Infrared", 200},
                               {"Below", static_cast<std::uint32_t>(-3)}}));
}

TEST(ObjectAnalyzer, ChainsParametersAndLocalsOfAFunction) {
    const TLoadedProgram program("dbg_o0");
    ASSERT_EQ(program.Word(), 0u) << getLastError();
    const ksdbgSymbol* const factorial = Symbol("Factorial", 0);
    EXPECT_STREQ(factorial->frameRegister, "Y");
    // The field is 1 for Factorial and 0 for the interrupt handler __vector_16, the reverse of
    // what its name suggests. Code that looks for handlers has to test for 0.
    EXPECT_EQ(factorial->interrupt, 1);
    EXPECT_EQ(Symbol("__vector_16", 0)->interrupt, 0);
    EXPECT_EQ(Chain(factorial->next, false), (std::vector<std::string>{"n", "tag"}));
    // The local of the nested block is in the same chain as those of the function's outer block;
    // the chain alone does not tell the scopes apart.
    EXPECT_EQ(Chain(factorial->nextLocal, true),
              (std::vector<std::string>{"result", "below", "inner"}));
    struct TLocal {
        const ksdbgSymbol* symbol;
        std::uint8_t kind;
        std::int16_t offset;
        std::uint16_t basicType;
    };
    // Offsets count from Y. The locals lie lowest, with result at 1 and the one-byte inner at 5,
    // and the parameters follow: the two-byte n at 6, then tag at 8. The fourth row takes two
    // steps from result, past below, to reach inner.
    const TLocal locals[] = {
        {factorial->next, KSDBG_SYM_PARAMETER, 6, 5},
        {factorial->next->next, KSDBG_SYM_PARAMETER, 8, 1},
        {factorial->nextLocal, KSDBG_SYM_VARIABLE, 1, 5},
        {factorial->nextLocal->nextLocal->nextLocal, KSDBG_SYM_VARIABLE, 5, 2}};
    for (const TLocal& l : locals) {
        SCOPED_TRACE(l.symbol->name);
        EXPECT_EQ(l.symbol->kind, l.kind);
        EXPECT_EQ(l.symbol->storageClass, KSDBG_CLASS_STACK);
        // For a stack symbol the low 16 bits of address hold a signed offset from the frame
        // register, not a memory address.
        EXPECT_EQ(static_cast<std::int16_t>(l.symbol->address), l.offset);
        EXPECT_EQ(l.symbol->owner, factorial);
        EXPECT_EQ(l.symbol->type->basicType, l.basicType);
    }
}

TEST(ObjectAnalyzer, LooksSymbolsUpInTheScopeOfTheActualAddress) {
    const TLoadedProgram program("dbg_o0");
    ASSERT_EQ(program.Word(), 0u) << getLastError();
    // Line 59 lies in the innermost block of Factorial, line 53 outside it.
    const std::uint32_t inBlock = getAddrFromLine(0, 59, 1);
    const std::uint32_t inFunction = getAddrFromLine(0, 53, 1);
    const std::uint32_t inMain = Symbol("main", 0)->address;
    const std::uint32_t inOther = Symbol("OtherCount", 1)->address;
    ASSERT_NE(inBlock, 0u);
    ASSERT_NE(inFunction, 0u);
    struct TScopeCase {
        const char* name;
        std::uint32_t actual;
        const char* symbol;
        const char* module;
        std::uint32_t answer;
        std::uint32_t address; // of the record filled, 0 not checked
    };
    // Bit(19) answers for a name that exists but is not visible from the actual address, Bit(9)
    // for a name or module that is not known at all. At the actual address 0 globals are found,
    // but a static only when its module is named. The expected 5 and 6 are offsets in the frame,
    // the others are data addresses.
    const TScopeCase cases[] = {
        {"block_local_in_block", inBlock, "inner", "", 0, 5},
        {"block_local_outside_block", inFunction, "inner", "", Bit(19), 0},
        {"parameter_in_function", inFunction, "n", "", 0, 6},
        {"parameter_elsewhere", inMain, "n", "", Bit(19), 0},
        {"global_everywhere", inOther, "gInt", "", 0, Symbol("gInt", 0)->address},
        {"global_at_global_scope", 0, "gInt", "", 0, Symbol("gInt", 0)->address},
        {"static_of_own_module", inMain, "counter", "", 0, Symbol("counter", 0)->address},
        {"static_of_other_module", inOther, "counter", "", 0, Symbol("counter", 1)->address},
        {"static_at_global_scope", 0, "counter", "", Bit(19), 0},
        {"static_by_module", 0, "counter", "dbg_other", 0, Symbol("counter", 1)->address},
        {"static_by_unknown_module", 0, "counter", "nomod", Bit(9), 0},
        {"unknown_name", inBlock, "nothing", "", Bit(9), 0},
    };
    for (const TScopeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The library keeps this address, and getSymbolInfo judges the scope by it, so it has to
        // be set before each lookup.
        ASSERT_EQ(setActualAddr(c.actual), 0);
        EXPECT_EQ(getActualAddr(), c.actual);
        ksdbgSymbol info{};
        EXPECT_EQ(getSymbolInfo(c.symbol, &info, c.module), c.answer);
        if (c.address != 0) {
            EXPECT_EQ(info.address, c.address);
        }
    }
}

TEST(ObjectAnalyzer, OptimisedLocationsFollowTheProgramCounter) {
    const TLoadedProgram program("dbg_os");
    ASSERT_EQ(program.Word(), 0u) << getLastError();
    const ksdbgSymbol* const factorial = Symbol("Factorial", 0);
    ASSERT_NE(factorial, nullptr);
    // At its entry the parameter n comes in R24:R25, as avr-gcc passes an int.
    ASSERT_EQ(setActualAddr(factorial->address), 0);
    ksdbgSymbol info{};
    ASSERT_EQ(getSymbolInfo("n", &info, ""), 0u);
    EXPECT_EQ(info.storageClass, KSDBG_CLASS_REGISTER);
    EXPECT_STREQ(info.registerName, "R24:R25");
    // A global stays visible while the actual address lies inside a function.
    EXPECT_EQ(getSymbolInfo("gInt", &info, ""), 0u);
    // Further on it moves to other registers, and where only a computed value is known (its
    // value at the entry) it cannot be read.
    std::vector<std::string> places;
    int unreadable = 0;
    // Goes through the first 64 bytes of code in steps of 2, the size of the shortest AVR
    // instruction. Any nonzero word counts as unreadable, whichever bit it carries.
    for (std::uint32_t at = factorial->address; at < factorial->address + 0x40; at += 2) {
        ASSERT_EQ(setActualAddr(at), 0);
        if (getSymbolInfo("n", &info, "") != 0) {
            ++unreadable;
        } else if (std::find(places.begin(), places.end(), info.registerName) == places.end()) {
            places.emplace_back(info.registerName);
        }
    }
    EXPECT_GT(places.size(), 1u) << testing::PrintToString(places);
    EXPECT_GT(unreadable, 0);
    // A block with all of its function's code is the scope there, not the function.
    ASSERT_EQ(setActualAddr(Symbol("Tick", 1)->address), 0);
    EXPECT_EQ(getSymbolInfo("ticks", &info, ""), 0u);
}

TEST(ObjectAnalyzer, MapsLinesAndAddressesBothWays) {
    const TLoadedProgram program("dbg_o0");
    ASSERT_EQ(program.Word(), 0u) << getLastError();
    for (std::uint16_t module = 0; module < 2; ++module) {
        std::uint16_t last = 0;
        for (std::uint16_t line = getNextLine(0, module); line != 0;
             line = getNextLine(line, module)) {
            SCOPED_TRACE("module " + std::to_string(module) + " line " + std::to_string(line));
            const std::uint32_t address = getAddrFromLine(module, line, 1);
            ASSERT_NE(address, 0u);
            // Starts with values that the checks below would refuse, so an output the call leaves
            // unwritten shows up.
            std::uint16_t found = 99;
            std::int32_t lineFound = 0;
            EXPECT_EQ(getLineFromAddr(address, &found, &lineFound), line);
            EXPECT_EQ(found, module);
            EXPECT_EQ(lineFound, 1);
            std::uint32_t next = 0;
            ASSERT_EQ(getNextAddr(address, &next), 0);
            EXPECT_GT(next, address);
            // The next instruction word belongs to the same line exactly when the line's code is
            // longer than 2 bytes. For code from 0x100 with next at 0x102, the lookup of 0x102
            // must not give this line; with next at 0x106 it must.
            EXPECT_EQ(getLineFromAddr(address + 2, &found, &lineFound) == line, next > address + 2);
            last = line;
        }
        // The last line's code ends where its sequence does.
        const std::uint32_t address = getAddrFromLine(module, last, 1);
        std::uint32_t next = 0;
        std::uint32_t end = 0;
        ASSERT_EQ(getNextAddr(address, &next), 0);
        ASSERT_EQ(getLastAddr(address, &end), 0);
        EXPECT_EQ(next, end);
        EXPECT_EQ(getNextLine(last, module), 0);
    }
    // Line 51 (blank) has no code: exact gives none, otherwise the next line's.
    EXPECT_EQ(getAddrFromLine(0, 51, 1), 0u);
    EXPECT_EQ(getAddrFromLine(0, 51, 0), getAddrFromLine(0, 52, 1));
    EXPECT_EQ(getAddrFromLine(0, 9999, 0), 0u);
    // There is no module 7; an unknown module gets the same answer as a line without code.
    EXPECT_EQ(getAddrFromLine(7, 52, 1), 0u);
    // The vectors, the start-up code and avr-libc's routines have no lines: they are in no
    // module, so the front end shows them in the whole memory's disassembly.
    std::uint16_t module = 0;
    std::int32_t lineFound = 1;
    std::vector<std::string> labels;
    // The loop below expects no lines under this address, so it relies on __vector_16 being the
    // first function with lines in the linked program.
    const std::uint32_t firstLine = Symbol("__vector_16", 0)->address;
    for (std::uint32_t address = 0; address < firstLine; address += 2) {
        SCOPED_TRACE(address);
        // Both outputs are set to a plausible success before each call, so the call itself must
        // write "no module" and "not found".
        module = 0;
        lineFound = 1;
        EXPECT_EQ(getLineFromAddr(address, &module, &lineFound), 0);
        EXPECT_EQ(module, KSDBG_NO_MODULE);
        EXPECT_EQ(lineFound, 0);
        std::array<char, KSDBG_NAME_CAPACITY> name{};
        if (findSymbolAdvanced(address, 5, name.data(), name.size()) == 0) {
            labels.emplace_back(name.data());
        }
    }
    for (const char* label : {"__ctors_end", "__do_copy_data", "__bad_interrupt"}) {
        EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << label;
    }
    std::uint32_t end = 0;
    // For code without lines getLastAddr still answers, with the end of the whole code block,
    // while getNextAddr refuses because there is no next line to name.
    ASSERT_EQ(getLastAddr(0x68, &end), 0);
    const ksdbgUsedMemory* first = nullptr;
    ASSERT_EQ(getUsedMemory(&first), 0);
    EXPECT_EQ(end, first->start + first->size);
    std::uint32_t next = 0;
    EXPECT_NE(getNextAddr(0x68, &next), 0);
    EXPECT_NE(getLastAddr(0x7FFFFF, &end), 0);
}

TEST(ObjectAnalyzer, ReportsUsedAndInitialisedMemory) {
    const TLoadedProgram program("dbg_o0");
    ASSERT_EQ(program.Word(), 0u) << getLastError();
    const ksdbgUsedMemory* first = nullptr;
    ASSERT_EQ(getUsedMemory(&first), 0);
    std::vector<std::tuple<std::string, std::uint8_t, std::uint32_t>> blocks;
    std::uint32_t stackEnd = 0;
    for (const ksdbgUsedMemory* b = first; b != nullptr; b = b->next) {
        blocks.emplace_back(b->name, b->kind, b->start);
        if (b->kind == KSDBG_MEM_STACK) {
            stackEnd = b->start + b->size;
        }
    }
    // Must stop the test on a mismatch, since the checks below index the blocks directly.
    ASSERT_EQ(blocks.size(), 6u);
    EXPECT_EQ(blocks[0], std::make_tuple(std::string(".text"), KSDBG_MEM_CODE, 0u));
    EXPECT_EQ(blocks[1], std::make_tuple(std::string("io"), KSDBG_MEM_IO, 0x800000u));
    EXPECT_EQ(blocks[2], std::make_tuple(std::string(".data"), KSDBG_MEM_DATA, 0x800100u));
    EXPECT_EQ(std::get<0>(blocks[3]), ".bss");
    EXPECT_EQ(std::get<1>(blocks[4]), KSDBG_MEM_STACK);
    EXPECT_EQ(blocks[5], std::make_tuple(std::string(".eeprom"), KSDBG_MEM_CONST, 0x810000u));
    EXPECT_EQ(stackEnd, 0x800900u); // RAMEND 0x8FF included
    std::uint8_t eeprom = 0;
    ASSERT_EQ(getInitMemory(Symbol("gEeprom", 1)->address, &eeprom, 1), 0);
    EXPECT_EQ(eeprom, 0x5A);

    // The initial value of gText, at its data address and in flash after the code.
    const ksdbgSymbol* const text = Symbol("gText", 0);
    std::uint8_t bytes[4] = {};
    ASSERT_EQ(getInitMemory(text->address, bytes, 4), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), std::string("avr\0", 4));
    // The flash image of .data follows .text directly, so a variable's copy lies at the end of
    // .text plus its distance from the start of .data. A variable at 0x800108 would have its copy
    // 8 bytes after the code.
    const std::uint32_t flashCopy =
        std::get<2>(blocks[0]) + first->size + (text->address - 0x800100);
    std::uint8_t copy[4] = {};
    ASSERT_EQ(getInitMemory(flashCopy, copy, 4), 0);
    EXPECT_EQ(std::memcmp(bytes, copy, 4), 0);
    // Nothing is read outside the file's sections, not even partly.
    EXPECT_NE(getInitMemory(0x7FF0, bytes, 4), 0);
    std::vector<std::uint8_t> large(0x1000, 0xA5);
    // Starts 2 bytes before the end of .text and asks for 4096, so the first bytes could be read
    // but not the last. The fill value 0xA5 must survive, which shows that a refused read leaves
    // the buffer alone.
    EXPECT_NE(getInitMemory(first->size - 2, large.data(), 0x1000), 0);
    EXPECT_EQ(large[0], 0xA5);
    // The end of this range wraps in 32 bits: 0xFFFFFFFE + 4 is 2. A check that only compared the
    // sum with a limit would let it pass.
    EXPECT_NE(getInitMemory(0xFFFFFFFEu, bytes, 4), 0);

    std::uint32_t full = 0;
    // A 16-bit data address gets the base 0x800000 of the data space added; here 1 means success.
    EXPECT_EQ(nearToFarAddr(0x0123, &full), 1);
    EXPECT_EQ(full, 0x800123u);
    // The numbers are those of basicType in the symbol table: 2 is unsigned char and 8 unsigned
    // long. 9 is not in use and gives null.
    const ksdbgType* const unsignedChar = searchUserTypeNo(2);
    ASSERT_NE(unsignedChar, nullptr);
    EXPECT_EQ(unsignedChar->size, 1u);
    EXPECT_EQ(searchUserTypeNo(8)->size, 4u);
    EXPECT_EQ(searchUserTypeNo(9), nullptr);
    char name[KSDBG_NAME_CAPACITY] = {};
    EXPECT_EQ(findSymbolAdvanced(Symbol("__vector_16", 0)->address, 5, name, sizeof name), 0);
    EXPECT_STREQ(name, "__vector_16");
    // Only the exact start of a symbol matches, not an address inside it. The buffer still holds
    // the name from the call before, so the check for an empty string shows that a failed search
    // clears it.
    EXPECT_NE(findSymbolAdvanced(Symbol("__vector_16", 0)->address + 2, 5, name, sizeof name), 0);
    EXPECT_STREQ(name, "");
}

TEST(ObjectAnalyzer, FindsTheProgramInASubfolder) {
    const TScratch scratch;
    WriteBytes(scratch.Path() / "b Code" / "Prog.elf",
               ReadBytes(fs::path(Programs()) / "dbg_o0.elf"));
    // A folder without the wanted program, first by name, so the search must go on to the other
    // one.
    WriteBytes(scratch.Path() / "a Empty" / "Other.elf", {});
    // Declared after the scratch folder and so destroyed before it: the library lets go of the
    // program before its file is deleted.
    const TLoadedProgram program("Prog", scratch.Path().string());
    EXPECT_EQ(program.Word(), 0u) << getLastError();
}

// Missing, foreign, damaged and cancelled input: one bit each, never a crash, nothing kept.
TEST(ObjectAnalyzer, RefusesBadInputWithItsBit) {
    const TScratch scratch;
    const std::vector<std::uint8_t> good = ReadBytes(fs::path(Programs()) / "dbg_o0.elf");
    // Guards the fixed offsets below; a program that could not be read would be an empty vector.
    ASSERT_GT(good.size(), 0x1000u);
    std::vector<std::uint8_t> foreign = good;
    foreign[18] = 3; // e_machine: x86
    std::vector<std::uint8_t> relocatable = good;
    relocatable[16] = 1; // e_type: ET_REL
    // The first 0x800 bytes keep the ELF header intact, so the file still passes as an AVR program
    // and is refused for its missing rest with Bit(2), not as foreign with Bit(5).
    const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + 0x800);
    WriteBytes(scratch.Path() / "foreign.elf", foreign);
    WriteBytes(scratch.Path() / "relocatable.elf", relocatable);
    WriteBytes(scratch.Path() / "truncated.elf", truncated);
    WriteBytes(scratch.Path() / "text.elf", {'h', 'e', 'l', 'l', 'o'});
    struct TBadCase {
        const char* name;
        std::string dir;
        std::uint32_t word;
    };
    // No file is written for "missing". The last two programs come ready made from the folder of
    // the test programs, not from the scratch folder.
    const TBadCase cases[] = {
        {"missing", scratch.Path().string(), Bit(3)},
        {"foreign", scratch.Path().string(), Bit(5)},
        {"relocatable", scratch.Path().string(), Bit(5)},
        {"text", scratch.Path().string(), Bit(5)},
        {"truncated", scratch.Path().string(), Bit(2)},
        {"dbg_cycle", Programs(), Bit(7)},
        {"dbg_badline", Programs(), Bit(6)},
    };
    for (const TBadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TLoadedProgram program(c.name, c.dir);
        // Compares the whole word, so a second bit set beside the expected one fails the case too.
        EXPECT_EQ(program.Word(), c.word) << getLastError();
        EXPECT_EQ(objInitialized(), 0);
        EXPECT_EQ(getAllModules(), nullptr);
        EXPECT_STRNE(getLastError(), "");
    }
}

TEST(ObjectAnalyzer, CancelledProgressKeepsNothing) {
    // Static, so that the lambda can count without a capture; only a lambda without captures
    // converts to the plain function pointer the library takes.
    static int calls = 0;
    // The variable outlives the test, so a repeated run in the same process has to start from 0
    // again.
    calls = 0;
    // Returns 1 to go on at the first call and 0 to cancel from the second on, so the read is
    // broken off after it has begun.
    const auto cancelSecond = [](std::int32_t) -> std::int32_t { return ++calls < 2 ? 1 : 0; };
    EXPECT_EQ(initObjectInfo(Programs().c_str(), "dbg_o0", cancelSecond), Bit(21));
    EXPECT_EQ(objInitialized(), 0);
    EXPECT_EQ(getAllModules(), nullptr);
    // Cleared by hand because TLoadedProgram passes no callback and could not be used here.
    clearObjectInfo();
}

} // namespace
