#pragma once
// Decodes one instruction of the ATmega328P's instruction set into the text avr-objdump -d
// writes for it (mnemonic, a tab and the operands, without objdump's comment), its length in
// bytes and its kind. Words outside the chip's set are illegal instructions of two bytes.

#include <cstdint>
#include <string>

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

class TAvrDecoder final {
public:
    // Decodes the instruction at address from count bytes of code (little-endian words). Fewer
    // than two bytes, or a four-byte instruction cut short, give length 0.
    [[nodiscard]] static TAvrInstruction Decode(const std::uint8_t* code, std::uint32_t count,
                                                std::uint32_t address);
};

} // namespace ds
