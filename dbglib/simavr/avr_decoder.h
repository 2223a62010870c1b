#pragma once
// Decodes one instruction of the ATmega328P's instruction set into the text avr-objdump -d
// writes for it (mnemonic, a tab and the operands, without objdump's comment), its length in
// bytes and its kind. Words outside the chip's set are illegal instructions of two bytes.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ds {

// The library's instruction kinds, numbered as the front end's name table.
enum class TInstructionKind : std::uint8_t {
    Prefix = 0,
    AritLog = 1,
    Branch = 2,
    Compare = 3,
    Jump = 4,
    Call = 5,
    Move = 6,
    Special = 7,
    Normal = 8,
    Interrupt = 9,
    Return = 10,
    IntReturn = 11,
    String = 12,
    Illegal = 13
};

struct TAvrInstruction {
    std::string text;
    std::uint8_t length = 0; // 2 or 4; 0 when the bytes end inside the instruction
    TInstructionKind kind = TInstructionKind::Illegal;
};

// A range of data addresses (0 = R0) that an instruction reads or writes.
struct TDataAccess {
    std::uint16_t address = 0;
    std::uint8_t size = 0;
    bool read = false;
    bool write = false;
};

// What the data accesses of an instruction depend on: the registers and the stack pointer.
struct TCoreRegisters {
    std::array<std::uint8_t, 32> r{};
    std::uint16_t sp = 0;
};

class TAvrDecoder final {
public:
    // Decodes the instruction at address from count bytes of code (little-endian words). Fewer
    // than two bytes, or a four-byte instruction cut short, give length 0.
    [[nodiscard]] static TAvrInstruction Decode(const std::uint8_t* code, std::uint32_t count,
                                                std::uint32_t address);
    // The data the instruction at the code touches when it runs with these registers: loads,
    // stores, IN and OUT, the bit instructions on I/O, PUSH and POP, the return address of calls
    // and returns. Empty for every other instruction.
    [[nodiscard]] static std::vector<TDataAccess>
    DataAccesses(const std::uint8_t* code, std::uint32_t count, const TCoreRegisters& core);
};

} // namespace ds
