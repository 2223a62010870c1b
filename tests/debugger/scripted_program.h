/*
 * Builds type, symbol, memory and register data at construction and answers symbol lookups and
 * target reads and writes from it. The constructor works in three stages: type records first,
 * since later records point at them, then named symbols over those types, then the bytes and
 * registers that give the symbols their values. A lookup copies a record out of the name map,
 * while its type and member links still lead into this object's own stores. Memory, registers and
 * the access logs are public, so a test can prepare a case and check what was touched.
 */
#pragma once
// A program's debug information for the evaluator's tests and fuzz target: records as the
// library hands them out, over 64 KiB of target memory.

#include "debugger/debug_evaluator.h"
#include "debugger/i_target_memory.h"

#include <array>
#include <charconv>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds::test {

// Near addresses are the full ones. A structure "loop" holds itself, as a damaged record might.
// Registers written by name take their values.
class TScriptedProgram final : public IDebugSymbols, public ITargetMemory {
public:
    TScriptedProgram() {
        tChar = &Basic(1, 1);
        tUChar = &Basic(2, 1);
        tInt = &Basic(5, 2);
        tUWord = &Basic(6, 2);
        tULong = &Basic(8, 4);
        tFloat = &Basic(10, 4);
        const ksdbgType* tDouble = &Basic(11, 8);

        const ksdbgType& pair =
            Struct(KSDBG_TYPE_STRUCT, 4, {&Member("a", tInt, 0), &Member("b", tInt, 2)});
        ksdbgSymbol& c = Member("c", tUChar, 0);
        ksdbgSymbol& d = Member("d", tUChar, 0);
        // Both fields share byte 0: c takes bits 0 to 3, and d starts at bit 4 and takes the rest.
        c.bitField = d.bitField = KSDBG_BIT_FIELD;
        c.bitWidth = d.bitWidth = 4;
        d.bitOffset = 4;
        const ksdbgType& flags = Struct(KSDBG_TYPE_STRUCT, 1, {&c, &d});
        ksdbgSymbol& s4 = Member("s", tInt, 0);
        ksdbgSymbol& t5 = Member("t", tInt, 0);
        s4.bitField = t5.bitField = KSDBG_BIT_FIELD;
        s4.bitWidth = 4;
        t5.bitWidth = 5;
        // t starts at bit 4 and is five bits wide, so it ends in bit 8 and crosses into the second
        // byte.
        t5.bitOffset = 4;
        const ksdbgType& signedFlags = Struct(KSDBG_TYPE_STRUCT, 2, {&s4, &t5});
        const ksdbgType& chars =
            Struct(KSDBG_TYPE_STRUCT, 2, {&Member("ch", tChar, 0), &Member("u", tUChar, 1)});
        const ksdbgType& either =
            Struct(KSDBG_TYPE_UNION, 2, {&Member("w", tUWord, 0), &Member("lo", tUChar, 0)});
        ksdbgType& color =
            Struct(KSDBG_TYPE_ENUM, 1, {&Member("red", nullptr, 0), &Member("green", nullptr, 1)});
        color.typeClass = KSDBG_TYPE_ENUM;

        Variable("g", *tInt, 0x100);
        Variable("c", *tChar, 0x102);
        Variable("nl", *tChar, 0x103);
        Variable("ff", *tChar, 0x104);
        Variable("a", Array(*tInt, {0, 9}), 0x110);
        Variable("m", Array(*tInt, {0, 1, 0, 2}), 0x130);
        Variable("str", Array(*tChar, {0, 7}), 0x140);
        Variable("p", Pointer(*tChar), 0x150);
        Variable("q", Pointer(*tChar), 0x152);
        Variable("v", pair, 0x160);
        Variable("pv", Pointer(pair), 0x164);
        Variable("f", flags, 0x170);
        Variable("sf", signedFlags, 0x172);
        Variable("top", Pointer(*tChar), 0xFFFE);
        Variable("cm", chars, 0x178);
        Variable("e", color, 0x17A);
        Variable("un", either, 0x17C);
        Variable("fl", *tFloat, 0x180);
        ksdbgSymbol& inner = Member("inner", nullptr, 0);
        // Member made this an enumerator because its type was still null; the type can be set only
        // after the structure that holds it exists.
        inner.kind = KSDBG_SYM_MEMBER;
        ksdbgType& loop = Struct(KSDBG_TYPE_STRUCT, 2, {&inner});
        inner.type = &loop;
        Variable("loop", loop, 0x190);
        ksdbgSymbol& r = Variable("r", *tInt, 0);
        r.storageClass = KSDBG_CLASS_REGISTER;
        std::strcpy(r.registerName, "R24:R25");
        // Values the optimiser keeps in registers: a character, a float, a structure of two
        // characters, a union, two characters, a pointer, and what no run of registers holds.
        InRegisters("rc", *tChar, "R20");
        InRegisters("rf", *tFloat, "R12:R15");
        InRegisters("rt", chars, "R18:R19");
        InRegisters("rw", either, "R2:R3");
        InRegisters("rs", Array(*tChar, {0, 1}), "R16:R17");
        InRegisters("rp", Pointer(*tChar), "X");
        // Run accepts at most four registers, so neither the six bytes here nor the eight of rd
        // below fit the run they are given.
        InRegisters("rbig", Struct(KSDBG_TYPE_STRUCT, 6, {}), "R4:R7");
        InRegisters("rd", *tDouble, "R8:R11");
        // Added to the store directly and not through Variable, so GetSymbolInfo does not find the
        // name; the record only owns loc and names its frame register.
        ksdbgSymbol& function = m_symbolStore.emplace_back();
        std::strcpy(function.name, "work");
        std::strcpy(function.frameRegister, "Y");
        // The address is an offset of -2 in 16 bits: with Y at 0x08F0 the sum 0x108EE, cut to 16
        // bits, is 0x08EE, where 99 is stored below.
        ksdbgSymbol& loc = Variable("loc", *tInt, 0xFFFE);
        loc.storageClass = KSDBG_CLASS_STACK;
        loc.owner = &function;
        ksdbgSymbol& fn = Variable("fn", *tInt, 0x300);
        fn.kind = KSDBG_SYM_FUNCTION;

        Word(0x100, 42);
        Memory[0x102] = 'A';
        Memory[0x103] = 10;
        Memory[0x104] = 0xFF;
        for (int i = 0; i < 10; ++i) {
            Word(0x110 + 2 * static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i));
        }
        // Element 5 in row-major order is m[1][2], since 1 * 3 + 2 = 5.
        Word(0x130 + 2 * 5, 77);
        std::memcpy(&Memory[0x140], "abc", 4);
        Word(0x150, 0x200);
        // The 200 characters end at 0x2C7 and the zero byte at 0x2C8 terminates them, clear of the
        // text at 0x2E0.
        std::memset(&Memory[0x200], 'x', 200);
        Word(0x152, 0x2E0);
        std::memcpy(&Memory[0x2E0], "hi", 3);
        Word(0x160, 1);
        Word(0x162, 2);
        Word(0x164, 0x160);
        Memory[0x170] = 0xA5;
        // Negative values are two's complement in the width of the field: 16 - 3 = 13 and 32 - 7 =
        // 25. The word is 0x019D, and its bit 8 is the sign bit of t.
        Word(0x172, 13 | (25 << 4)); // s -3 in four bits, t -7 in five
        Word(0xFFFE, 0x2E0);
        Memory[0x178] = 0xFF;
        Memory[0x17A] = 1;
        Word(0x17C, 0x1234);
        const float value = 1.5F;
        std::memcpy(&Memory[0x180], &value, 4);
        Word(0x8EE, 99);
        // An int in R24:R25, and the frame pointer Y (R28:R29).
        Registers[24] = 300 & 0xFF;
        // 300 is 0x012C: R24 gets 0x2C and R25 gets 0x01.
        Registers[25] = 300 >> 8;
        Registers[28] = 0xF0;
        Registers[29] = 0x08;
        Registers[20] = 'H';
        const float minus = -2.5F; // 0xC0200000
        std::memcpy(&Registers[12], &minus, 4);
        Registers[18] = 0xFF;
        Registers[19] = 200;
        Registers[2] = 0x34;
        Registers[3] = 0x12;
        Registers[16] = 'o';
        Registers[17] = 'k';
        Registers[26] = 0xE0; // X: 0x2E0, "hi"
        Registers[27] = 0x02;
    }

    std::uint32_t GetSymbolInfo(std::string_view name, ksdbgSymbol& info,
                                std::string_view) override {
        const auto found = m_symbols.find(std::string(name));
        if (found == m_symbols.end()) {
            return 512;
        }
        info = *found->second;
        return 0;
    }
    bool FindUnitName(std::string_view name) override { return name == "main"; }
    std::optional<std::uint32_t> NearToFarAddr(std::uint32_t address) override { return address; }
    // The class is tested as well as the number because pointer, array and structure records never
    // set basicType. The first match in creation order wins.
    const ksdbgType* SearchUserTypeNo(std::uint16_t basicType) override {
        for (const ksdbgType& type : m_typeStore) {
            if (type.typeClass == KSDBG_TYPE_BASIC && type.basicType == basicType) {
                return &type;
            }
        }
        return nullptr;
    }
    // The names the simulator's library answers for values: "Rn", a run "Rn:Rm" and the pairs X,
    // Y and Z, lowest byte first; no other.
    std::optional<std::uint32_t> RegisterValue(std::string_view name) override {
        const auto run = Run(name);
        if (!run) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        // Goes from the highest register down so that the lowest ends in the low byte: R24:R25
        // gives 0x01, then 0x012C. The index runs one above the register, which lets the unsigned
        // counter stop at register 0.
        for (std::uint32_t i = run->second + 1; i > run->first; --i) {
            value = (value << 8) | Registers[i - 1];
        }
        return value;
    }
    // "NAME=value;" pairs.
    bool SetRegisters(std::string_view text) override {
        // Logged before parsing, so a text that is refused also appears.
        RegisterWrites.emplace_back(text);
        // Pairs take effect one by one: when a later pair is refused, the earlier ones stay
        // written. An empty text succeeds and changes no register.
        while (!text.empty()) {
            const std::size_t equals = text.find('=');
            const std::size_t end = text.find(';');
            std::uint64_t value = 0;
            const auto run = Run(text.substr(0, equals));
            // The separators are checked first because the pointers for parsing are built from
            // their positions. The last test refuses a value wider than its run: 300 for R24 alone
            // leaves 1 after the shift by 8, while R24:R25 takes it.
            if (equals == std::string_view::npos || end == std::string_view::npos || !run ||
                std::from_chars(text.data() + equals + 1, text.data() + end, value).ptr !=
                    text.data() + end ||
                value >> (8 * (run->second - run->first + 1)) != 0) {
                return false;
            }
            for (std::uint32_t i = run->first; i <= run->second; ++i, value >>= 8) {
                Registers[i] = static_cast<std::uint8_t>(value);
            }
            text.remove_prefix(end + 1);
        }
        return true;
    }
    bool ReadTargetMemory(std::uint32_t address, std::uint8_t* destination,
                          std::uint32_t count) override {
        ++Reads;
        // A range may end exactly at the size: two bytes at 0xFFFE give 0x10000 and pass, three do
        // not.
        if (address + count > Memory.size()) {
            return false;
        }
        std::memcpy(destination, &Memory[address], count);
        return true;
    }
    bool WriteTargetMemory(std::uint32_t address, const std::uint8_t* source,
                           std::uint32_t count) override {
        if (address + count > Memory.size()) {
            return false;
        }
        std::memcpy(&Memory[address], source, count);
        return true;
    }

    std::vector<std::uint8_t> Memory = std::vector<std::uint8_t>(0x10000);
    std::array<std::uint8_t, 32> Registers{};
    std::vector<std::string> RegisterWrites;
    int Reads = 0;
    const ksdbgType* tChar = nullptr;
    const ksdbgType* tUChar = nullptr;
    const ksdbgType* tInt = nullptr;
    const ksdbgType* tUWord = nullptr;
    const ksdbgType* tULong = nullptr;
    const ksdbgType* tFloat = nullptr;

private:
    // The first and last register of the names the simulator's library answers for values: "Rn",
    // a run "Rn:Rm" and the pairs X, Y and Z, lowest byte first; no other.
    static std::optional<std::pair<std::uint32_t, std::uint32_t>> Run(std::string_view name) {
        const auto number = [](std::string_view text) -> std::optional<std::uint32_t> {
            std::uint32_t n = 0;
            if (text.size() < 2 || text[0] != 'R' ||
                std::from_chars(text.data() + 1, text.data() + text.size(), n).ptr !=
                    text.data() + text.size() ||
                n > 31) {
                return std::nullopt;
            }
            return n;
        };
        std::optional<std::uint32_t> low;
        std::optional<std::uint32_t> high;
        if (name == "X" || name == "Y" || name == "Z") {
            low = 26u + 2u * static_cast<std::uint32_t>(name[0] - 'X');
            high = *low + 1;
        } else if (const std::size_t colon = name.find(':'); colon != std::string_view::npos) {
            low = number(name.substr(0, colon));
            high = number(name.substr(colon + 1));
        } else {
            low = high = number(name);
        }
        // The order is tested before the difference, which is unsigned and would wrap for a run
        // such as R5:R3. Four registers are the most RegisterValue can pack into 32 bits.
        if (!low || !high || *high < *low || *high - *low > 3) {
            return std::nullopt;
        }
        return std::make_pair(*low, *high);
    }
    // Stores the low 16 bits, low byte first, without a range check; 0xFFFE is the last address
    // that fits.
    void Word(std::uint32_t address, std::uint32_t value) {
        Memory[address] = static_cast<std::uint8_t>(value);
        Memory[address + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    ksdbgType& Basic(std::uint16_t number, std::uint32_t size) {
        ksdbgType& type = m_typeStore.emplace_back();
        type.typeClass = KSDBG_TYPE_BASIC;
        type.basicType = number;
        type.size = size;
        return type;
    }
    // Takes a lower and an upper bound per dimension, so {0, 1, 0, 2} gives two dimensions. The
    // record keeps a raw pointer to the bounds, which m_boundStore owns; they are counted before
    // the move empties the argument.
    ksdbgType& Array(const ksdbgType& element, std::vector<std::int32_t> bounds) {
        ksdbgType& type = m_typeStore.emplace_back();
        type.typeClass = KSDBG_TYPE_ARRAY;
        type.element = &element;
        type.elementSize = static_cast<std::uint16_t>(element.size);
        type.dimensions = static_cast<std::uint8_t>(bounds.size() / 2);
        type.bounds = m_boundStore.emplace_back(std::move(bounds)).data();
        return type;
    }
    ksdbgType& Pointer(const ksdbgType& target) {
        ksdbgType& type = m_typeStore.emplace_back();
        type.typeClass = KSDBG_TYPE_POINTER;
        type.pointerKind = KSDBG_NEAR_POINTER;
        type.size = 2;
        type.element = &target;
        return type;
    }
    // Chains the members through next in the order given, so a member record can belong to one
    // structure only. An empty list gives a null chain, and comparing i + 1 keeps the loop from
    // wrapping on it.
    ksdbgType& Struct(std::uint8_t typeClass, std::uint32_t size,
                      const std::vector<ksdbgSymbol*>& members) {
        ksdbgType& type = m_typeStore.emplace_back();
        type.typeClass = typeClass;
        type.size = size;
        for (std::size_t i = 0; i + 1 < members.size(); ++i) {
            members[i]->next = members[i + 1];
        }
        type.members = members.empty() ? nullptr : members.front();
        return type;
    }
    // A null type makes an enumerator, and the offset is then its value, as in green = 1. Members
    // do not enter the name map.
    ksdbgSymbol& Member(const char* name, const ksdbgType* type, std::uint32_t offset) {
        ksdbgSymbol& member = m_symbolStore.emplace_back();
        std::strcpy(member.name, name);
        member.kind = type == nullptr ? KSDBG_SYM_ENUMERATOR : KSDBG_SYM_MEMBER;
        member.storageClass = KSDBG_CLASS_GLOBAL;
        member.type = type;
        member.address = offset;
        return member;
    }
    void InRegisters(const char* name, const ksdbgType& type, const char* registers) {
        ksdbgSymbol& symbol = Variable(name, type, 0);
        symbol.storageClass = KSDBG_CLASS_REGISTER;
        std::strcpy(symbol.registerName, registers);
    }
    // A name used again replaces the map entry, while the earlier record stays in the store.
    ksdbgSymbol& Variable(const char* name, const ksdbgType& type, std::uint32_t address) {
        ksdbgSymbol& symbol = m_symbolStore.emplace_back();
        std::strcpy(symbol.name, name);
        symbol.kind = KSDBG_SYM_VARIABLE;
        symbol.storageClass = KSDBG_CLASS_GLOBAL;
        symbol.type = &type;
        symbol.address = address;
        m_symbols[name] = &symbol;
        return symbol;
    }

    // Deques, because adding at the end leaves references to existing elements valid; a vector
    // could move them and break the pointers between records.
    std::deque<ksdbgType> m_typeStore;
    std::deque<ksdbgSymbol> m_symbolStore;
    std::deque<std::vector<std::int32_t>> m_boundStore;
    std::map<std::string, const ksdbgSymbol*> m_symbols;
};

} // namespace ds::test
