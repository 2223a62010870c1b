/*
 * Decodes AVR instruction words into text, length and kind, and works out which data addresses an
 * instruction touches. Decode lets FindOpcode pick the first table line whose fixed bits agree
 * with the word, then has Operand turn the line's constraint letters into text; a flag passed by
 * reference makes the word illegal when an operand has no valid form. DataAccesses does not use
 * the table but tests the opcode bits itself, so a new instruction that touches data needs a
 * change on both sides. Neither keeps state between calls.
 */
#include "avr_decoder.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace ds {

namespace {

using K = TInstructionKind;

// One line of the opcode table: the bit pattern has '0' and '1' for fixed bits and letters for
// operand fields; '+' marks the post-increment bit of LPM. The first matching line wins, so the
// order is that of the assembler's own table (EOR before its alias CLR, the named branches before
// BRBS and BRBC).
struct TOpcode {
    std::string_view name;
    // One letter per operand with a comma between, so the size is 0, 1 or 3. A leading '?' makes
    // Decode print the mnemonic without operands.
    std::string_view constraints;
    std::string_view pattern;
    // Length in 16-bit words; Decode doubles it to get bytes.
    std::uint8_t words;
    TInstructionKind kind;
};

// The ld and st patterns leave their low four bits open and so also match the words of lpm, pop,
// push, lds and sts; they must stay below those lines. Where two names share a pattern, as brcc
// and brsh or brcs and brlo do, the upper one is the name printed.
constexpr std::array Opcodes{
    TOpcode{"clc", "", "1001010010001000", 1, K::AritLog},
    TOpcode{"clh", "", "1001010011011000", 1, K::AritLog},
    TOpcode{"cli", "", "1001010011111000", 1, K::Special},
    TOpcode{"cln", "", "1001010010101000", 1, K::AritLog},
    TOpcode{"cls", "", "1001010011001000", 1, K::AritLog},
    TOpcode{"clt", "", "1001010011101000", 1, K::AritLog},
    TOpcode{"clv", "", "1001010010111000", 1, K::AritLog},
    TOpcode{"clz", "", "1001010010011000", 1, K::AritLog},
    TOpcode{"sec", "", "1001010000001000", 1, K::AritLog},
    TOpcode{"seh", "", "1001010001011000", 1, K::AritLog},
    TOpcode{"sei", "", "1001010001111000", 1, K::Special},
    TOpcode{"sen", "", "1001010000101000", 1, K::AritLog},
    TOpcode{"ses", "", "1001010001001000", 1, K::AritLog},
    TOpcode{"set", "", "1001010001101000", 1, K::AritLog},
    TOpcode{"sev", "", "1001010000111000", 1, K::AritLog},
    TOpcode{"sez", "", "1001010000011000", 1, K::AritLog},
    TOpcode{"icall", "", "1001010100001001", 1, K::Call},
    TOpcode{"ijmp", "", "1001010000001001", 1, K::Jump},
    TOpcode{"lpm", "?", "1001010111001000", 1, K::Move},
    TOpcode{"lpm", "r,z", "1001000ddddd010+", 1, K::Move},
    TOpcode{"nop", "", "0000000000000000", 1, K::Normal},
    TOpcode{"ret", "", "1001010100001000", 1, K::Return},
    TOpcode{"reti", "", "1001010100011000", 1, K::IntReturn},
    TOpcode{"sleep", "", "1001010110001000", 1, K::Special},
    TOpcode{"break", "", "1001010110011000", 1, K::Special},
    TOpcode{"wdr", "", "1001010110101000", 1, K::Special},
    TOpcode{"spm", "?", "1001010111101000", 1, K::Special},
    TOpcode{"adc", "r,r", "000111rdddddrrrr", 1, K::AritLog},
    TOpcode{"add", "r,r", "000011rdddddrrrr", 1, K::AritLog},
    TOpcode{"and", "r,r", "001000rdddddrrrr", 1, K::AritLog},
    TOpcode{"cp", "r,r", "000101rdddddrrrr", 1, K::Compare},
    TOpcode{"cpc", "r,r", "000001rdddddrrrr", 1, K::Compare},
    TOpcode{"cpse", "r,r", "000100rdddddrrrr", 1, K::Branch},
    TOpcode{"eor", "r,r", "001001rdddddrrrr", 1, K::AritLog},
    TOpcode{"mov", "r,r", "001011rdddddrrrr", 1, K::Move},
    TOpcode{"mul", "r,r", "100111rdddddrrrr", 1, K::AritLog},
    TOpcode{"or", "r,r", "001010rdddddrrrr", 1, K::AritLog},
    TOpcode{"sbc", "r,r", "000010rdddddrrrr", 1, K::AritLog},
    TOpcode{"sub", "r,r", "000110rdddddrrrr", 1, K::AritLog},
    TOpcode{"andi", "d,M", "0111KKKKddddKKKK", 1, K::AritLog},
    TOpcode{"ldi", "d,M", "1110KKKKddddKKKK", 1, K::Move},
    TOpcode{"ori", "d,M", "0110KKKKddddKKKK", 1, K::AritLog},
    TOpcode{"cpi", "d,M", "0011KKKKddddKKKK", 1, K::Compare},
    TOpcode{"sbci", "d,M", "0100KKKKddddKKKK", 1, K::AritLog},
    TOpcode{"subi", "d,M", "0101KKKKddddKKKK", 1, K::AritLog},
    TOpcode{"sbrc", "r,s", "1111110rrrrr0sss", 1, K::Branch},
    TOpcode{"sbrs", "r,s", "1111111rrrrr0sss", 1, K::Branch},
    TOpcode{"bld", "r,s", "1111100ddddd0sss", 1, K::AritLog},
    TOpcode{"bst", "r,s", "1111101ddddd0sss", 1, K::AritLog},
    TOpcode{"in", "r,P", "10110PPdddddPPPP", 1, K::Move},
    TOpcode{"out", "P,r", "10111PPrrrrrPPPP", 1, K::Move},
    TOpcode{"adiw", "w,K", "10010110KKddKKKK", 1, K::AritLog},
    TOpcode{"sbiw", "w,K", "10010111KKddKKKK", 1, K::AritLog},
    TOpcode{"cbi", "p,s", "10011000pppppsss", 1, K::AritLog},
    TOpcode{"sbi", "p,s", "10011010pppppsss", 1, K::AritLog},
    TOpcode{"sbic", "p,s", "10011001pppppsss", 1, K::Branch},
    TOpcode{"sbis", "p,s", "10011011pppppsss", 1, K::Branch},
    TOpcode{"brcc", "l", "111101lllllll000", 1, K::Branch},
    TOpcode{"brcs", "l", "111100lllllll000", 1, K::Branch},
    TOpcode{"breq", "l", "111100lllllll001", 1, K::Branch},
    TOpcode{"brge", "l", "111101lllllll100", 1, K::Branch},
    TOpcode{"brhc", "l", "111101lllllll101", 1, K::Branch},
    TOpcode{"brhs", "l", "111100lllllll101", 1, K::Branch},
    TOpcode{"brid", "l", "111101lllllll111", 1, K::Branch},
    TOpcode{"brie", "l", "111100lllllll111", 1, K::Branch},
    TOpcode{"brlo", "l", "111100lllllll000", 1, K::Branch},
    TOpcode{"brlt", "l", "111100lllllll100", 1, K::Branch},
    TOpcode{"brmi", "l", "111100lllllll010", 1, K::Branch},
    TOpcode{"brne", "l", "111101lllllll001", 1, K::Branch},
    TOpcode{"brpl", "l", "111101lllllll010", 1, K::Branch},
    TOpcode{"brsh", "l", "111101lllllll000", 1, K::Branch},
    TOpcode{"brtc", "l", "111101lllllll110", 1, K::Branch},
    TOpcode{"brts", "l", "111100lllllll110", 1, K::Branch},
    TOpcode{"brvc", "l", "111101lllllll011", 1, K::Branch},
    TOpcode{"brvs", "l", "111100lllllll011", 1, K::Branch},
    TOpcode{"rcall", "L", "1101LLLLLLLLLLLL", 1, K::Call},
    TOpcode{"rjmp", "L", "1100LLLLLLLLLLLL", 1, K::Jump},
    TOpcode{"call", "h", "1001010hhhhh111h", 2, K::Call},
    TOpcode{"jmp", "h", "1001010hhhhh110h", 2, K::Jump},
    TOpcode{"asr", "r", "1001010rrrrr0101", 1, K::AritLog},
    TOpcode{"com", "r", "1001010rrrrr0000", 1, K::AritLog},
    TOpcode{"dec", "r", "1001010rrrrr1010", 1, K::AritLog},
    TOpcode{"inc", "r", "1001010rrrrr0011", 1, K::AritLog},
    TOpcode{"lsr", "r", "1001010rrrrr0110", 1, K::AritLog},
    TOpcode{"neg", "r", "1001010rrrrr0001", 1, K::AritLog},
    TOpcode{"pop", "r", "1001000rrrrr1111", 1, K::Move},
    TOpcode{"push", "r", "1001001rrrrr1111", 1, K::Move},
    TOpcode{"ror", "r", "1001010rrrrr0111", 1, K::AritLog},
    TOpcode{"swap", "r", "1001010rrrrr0010", 1, K::AritLog},
    TOpcode{"movw", "v,v", "00000001ddddrrrr", 1, K::Move},
    TOpcode{"muls", "d,d", "00000010ddddrrrr", 1, K::AritLog},
    TOpcode{"mulsu", "a,a", "000000110ddd0rrr", 1, K::AritLog},
    TOpcode{"fmul", "a,a", "000000110ddd1rrr", 1, K::AritLog},
    TOpcode{"fmuls", "a,a", "000000111ddd0rrr", 1, K::AritLog},
    TOpcode{"fmulsu", "a,a", "000000111ddd1rrr", 1, K::AritLog},
    TOpcode{"sts", "i,r", "1001001ddddd0000", 2, K::Move},
    TOpcode{"lds", "r,i", "1001000ddddd0000", 2, K::Move},
    // LDD and STD with displacement 0 are written as LD and ST: the line after each.
    TOpcode{"ldd", "r,b", "10o0oo0dddddbooo", 1, K::Move},
    TOpcode{"ld", "r,e", "100!000dddddee-+", 1, K::Move},
    TOpcode{"std", "b,r", "10o0oo1rrrrrbooo", 1, K::Move},
    TOpcode{"st", "e,r", "100!001rrrrree-+", 1, K::Move},
};

// Sets a bit for each fixed position, the pattern's first character ending up in bit 15:
// "1101LLLLLLLLLLLL" gives 0xF000. Each pattern must therefore have exactly 16 characters.
constexpr std::uint16_t MaskOf(std::string_view pattern) {
    std::uint16_t mask = 0;
    for (const char c : pattern) {
        mask = static_cast<std::uint16_t>((mask << 1) | (c == '0' || c == '1' ? 1 : 0));
    }
    return mask;
}

// Operand letters count as 0, the same as in a word after masking, so the two can be compared
// directly: "1101LLLLLLLLLLLL" gives 0xD000.
constexpr std::uint16_t ValueOf(std::string_view pattern) {
    std::uint16_t value = 0;
    for (const char c : pattern) {
        value = static_cast<std::uint16_t>((value << 1) | (c == '1' ? 1 : 0));
    }
    return value;
}

// The mask covers the six displacement bits (13, 11, 10 and 2 to 0) and the fixed bits 15, 14 and
// 12. It leaves out load or store, the register and the choice of Y or Z: 0x8188 passes and is
// written "ld r24, Y", while 0x8189 fails and stays "ldd r24, Y+1".
bool IsDisplacementZero(std::uint16_t word) {
    return (word & 0xFC07) == 0x8000;
}

// Decode asks this about the first operand. Only after a register does a second register sit in
// the source field; in out, sts, std and st the register comes second but still uses the
// destination field.
bool IsRegisterConstraint(char c) {
    return c == 'r' || c == 'd' || c == 'w' || c == 'a' || c == 'v';
}

std::string Format(const char* format, int value) {
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(), buffer.size(), format, value);
    return buffer.data();
}

// Bit 12 separates the displacement forms (0) from the forms with their own addressing mode (1),
// and the low four bits name the mode: 0x900D gives the key 0x100D, "X+". A combination without a
// case, such as 0x9003, matches the ld pattern but is no instruction, so clearing ok makes Decode
// print it as a plain word.
std::string PointerOperand(std::uint16_t word, bool& ok) {
    switch (word & 0x100F) {
    case 0x0000:
        return "Z";
    case 0x1001:
        return "Z+";
    case 0x1002:
        return "-Z";
    case 0x0008:
        return "Y";
    case 0x1009:
        return "Y+";
    case 0x100A:
        return "-Y";
    case 0x100C:
        return "X";
    case 0x100D:
        return "X+";
    case 0x100E:
        return "-X";
    default:
        ok = false;
        return "??";
    }
}

// One operand; source is true for the second of two register operands, which sits in the
// source field.
std::string Operand(const TOpcode& op, char constraint, std::uint16_t word, std::uint16_t word2,
                    bool source, bool& ok) {
    const int w = word;
    switch (constraint) {
    case 'r':
        // The source register's top bit lies apart in bit 9, and the shift by 5 brings it to bit
        // 4. In 0x2F8E the source is 0xE | 0x10 = 30 and the destination 0x18 = 24, so the
        // operands are "r24, r30".
        return Format("r%d", source ? ((w & 0xF) | ((w & 0x200) >> 5)) : ((w & 0x1F0) >> 4));
    case 'd':
        // Four bits reach only the upper half of the registers, r16 to r31.
        return Format("r%d", 16 + (source ? (w & 0xF) : ((w & 0xF0) >> 4)));
    case 'w':
        // The two-bit field selects r24, r26, r28 or r30; shifting by 3 instead of 4 doubles it on
        // the way.
        return Format("r%d", 24 + ((w & 0x30) >> 3));
    case 'a':
        return Format("r%d", 16 + (source ? (w & 7) : ((w >> 4) & 7)));
    case 'v':
        // Names the lower register of an even pair, so the field is doubled: 0x01CF has the fields
        // 12 and 15 and gives "r24, r30".
        return Format("r%d", source ? (w & 0xF) * 2 : ((w & 0xF0) >> 3));
    case 'e':
        return PointerOperand(word, ok);
    case 'z': {
        // The index of '+' in the pattern counts from bit 15 downwards, so index 15 is bit 0:
        // 0x9004 gives "Z" and 0x9005 gives "Z+".
        const std::size_t plus = op.pattern.find('+');
        const bool increment = plus != std::string_view::npos && (w & (1 << (15 - plus))) != 0;
        return increment ? "Z+" : "Z";
    }
    case 'b': {
        // Gathers the scattered displacement, 0 to 63: bits 2 to 0 stay, bits 11 and 10 move to 4
        // and 3, bit 13 moves to 5. With all six set, as in 0xAD8F, the result is "Y+63".
        const int x = (w & 7) | ((w >> 7) & (3 << 3)) | ((w >> 8) & (1 << 5));
        return Format((w & 8) != 0 ? "Y+%d" : "Z+%d", x);
    }
    case 'h': {
        // The first word holds the upper six bits of a 22-bit word address and the second word the
        // lower sixteen; doubling gives the byte address. The words 0x940E 0x0048 print "0x90".
        // For target 0 the '#' flag adds no prefix, so the text is just "0".
        const unsigned long target =
            ((static_cast<unsigned long>((w & 1) | ((w & 0x1F0) >> 3)) << 16) | word2) * 2;
        std::array<char, 32> buffer{};
        std::snprintf(buffer.data(), buffer.size(), "%#lx", target);
        return buffer.data();
    }
    case 'L':
        // The exclusive or followed by the subtraction extends the sign of the 12-bit field, and
        // doubling turns words into bytes: 0xCFFF gives 0x7FF - 0x800 = -1 and prints ".-2". The
        // offset counts from the following instruction, which is why no address is needed.
        return Format(".%+d", (((w & 0xFFF) ^ 0x800) - 0x800) * 2);
    case 'l':
        // The same for a 7-bit field: 0xF7F1 holds 0x7E, which becomes 62 - 64 = -2 words and
        // prints ".-4".
        return Format(".%+d", ((((w >> 3) & 0x7F) ^ 0x40) - 0x40) * 2);
    case 'i':
        return Format("0x%04X", word2);
    case 'M':
        return Format("0x%02X", ((w & 0xF00) >> 4) | (w & 0xF));
    case 'K':
        return Format("0x%02x", (w & 0xF) | ((w >> 2) & 0x30));
    case 's':
        return Format("%d", w & 7);
    case 'P':
        // This is the I/O address, 0 to 0x3F, as the assembler writes it; DataAccesses adds 0x20
        // for the data address. 0xB78D gives 0x3d here.
        return Format("0x%02x", (w & 0xF) | ((w >> 5) & 0x30));
    case 'p':
        return Format("0x%02x", (w >> 3) & 0x1F);
    default:
        ok = false;
        return "??";
    }
}

// Lies at the same index in Matches as its line in Opcodes.
struct TMatch {
    std::uint16_t mask;
    std::uint16_t value;
};

// The fixed bits of each pattern, worked out once by the compiler.
constexpr auto Matches = [] {
    std::array<TMatch, Opcodes.size()> matches{};
    for (std::size_t i = 0; i < Opcodes.size(); ++i) {
        matches[i] = {MaskOf(Opcodes[i].pattern), ValueOf(Opcodes[i].pattern)};
    }
    return matches;
}();

const TOpcode* FindOpcode(std::uint16_t word) {
    for (std::size_t i = 0; i < Opcodes.size(); ++i) {
        const TOpcode& op = Opcodes[i];
        if ((word & Matches[i].mask) != Matches[i].value) {
            continue;
        }
        if (op.name == "ldd" || op.name == "std") {
            // Both spellings share one encoding. Returning the next line relies on ld standing
            // directly after ldd, and st directly after std; nothing may be inserted between them.
            return IsDisplacementZero(word) ? &Opcodes[i + 1] : &op;
        }
        return &op;
    }
    return nullptr;
}

// Reads two bytes without a check, so the caller must have tested the count first.
std::uint16_t WordAt(const std::uint8_t* code) {
    return static_cast<std::uint16_t>(code[0] | (code[1] << 8));
}

} // namespace

TAvrInstruction TAvrDecoder::Decode(const std::uint8_t* code, std::uint32_t count,
                                    std::uint32_t /*address*/) {
    TAvrInstruction result;
    if (code == nullptr || count < 2) {
        return result;
    }
    const std::uint16_t word = WordAt(code);
    const TOpcode* const op = FindOpcode(word);
    bool ok = op != nullptr;
    std::string operands;
    std::uint16_t word2 = 0;
    if (ok && op->words == 2) {
        if (count < 4) {
            // The result is still untouched here: empty text and length 0, which a caller can tell
            // apart from an illegal word of length 2.
            return result;
        }
        word2 = WordAt(code + 2);
    }
    if (ok && !op->constraints.empty() && op->constraints[0] != '?') {
        const std::string_view c = op->constraints;
        operands = Operand(*op, c[0], word, word2, false, ok);
        // Size 3 means two operands, and index 2 skips the comma.
        if (ok && c.size() == 3) {
            operands += ", " + Operand(*op, c[2], word, word2, IsRegisterConstraint(c[0]), ok);
        }
    }
    // Reached both when no pattern matches and when an operand was rejected. The length of 2 lets
    // a caller go on with the next word.
    if (!ok) {
        result.text = Format(".word\t0x%04x", word);
        result.length = 2;
        result.kind = TInstructionKind::Illegal;
        return result;
    }
    result.text = std::string(op->name) + (operands.empty() ? "" : "\t" + operands);
    result.length = static_cast<std::uint8_t>(op->words * 2);
    result.kind = op->kind;
    return result;
}

namespace {

// Low byte first: r30 = 0x34 and r31 = 0x12 give 0x1234. low may be at most 30, since low + 1 is
// read too.
std::uint16_t Pair(const TCoreRegisters& core, unsigned low) {
    return static_cast<std::uint16_t>(core.r[low] | (core.r[low + 1] << 8));
}

// The address is cut to 16 bits, so sp - 1 wraps to 0xFFFF when the stack pointer is 0.
TDataAccess Access(unsigned address, unsigned size, bool read, bool write) {
    return {static_cast<std::uint16_t>(address), static_cast<std::uint8_t>(size), read, write};
}

// LD, ST, LDD and STD: the pointer (26 X, 28 Y, 30 Z) with its displacement or its pre-decrement.
std::vector<TDataAccess> Indirect(const TCoreRegisters& core, unsigned pointer, int offset,
                                  bool store) {
    // The cast wraps the sum as a 16-bit pointer does: 0 with offset -1 gives 0xFFFF.
    const unsigned address = static_cast<std::uint16_t>(Pair(core, pointer) + offset);
    return {Access(address, 1, !store, store)};
}

} // namespace

// The registers must be those from before the instruction runs, since pre-decrement and stack
// addresses are worked out from them. The tests go from whole words and wide groups to the 0x9000
// block, whose low four bits choose the addressing mode.
std::vector<TDataAccess> TAvrDecoder::DataAccesses(const std::uint8_t* code, std::uint32_t count,
                                                   const TCoreRegisters& core) {
    if (count < 2) {
        return {};
    }
    const std::uint16_t word = WordAt(code);
    const unsigned sp = core.sp;
    // The return address the call writes below the stack pointer, and a return reads above it.
    if (word == 0x9509 || (word & 0xF000) == 0xD000 || (word & 0xFE0E) == 0x940E) {
        // AVR stores at the stack pointer and then lowers it, so the two bytes lie at sp - 1 and
        // sp. With sp = 0x8FD the call writes 0x8FC and 0x8FD and leaves sp = 0x8FB; the return
        // then reads from sp + 1 = 0x8FC.
        return {Access(sp - 1, 2, false, true)};
    }
    if (word == 0x9508 || word == 0x9518) {
        return {Access(sp + 1, 2, true, false)};
    }
    if ((word & 0xF800) == 0xB000) { // IN
        // Data addresses 0 to 0x1F are the registers, so I/O address 0x3D is data address 0x5D.
        return {Access(0x20 + (((word >> 5) & 0x30) | (word & 0x0F)), 1, true, false)};
    }
    if ((word & 0xF800) == 0xB800) { // OUT
        return {Access(0x20 + (((word >> 5) & 0x30) | (word & 0x0F)), 1, false, true)};
    }
    // The mask leaves out bit 9, the only opcode bit in which CBI and SBI differ; the same holds
    // for SBIC and SBIS below.
    if ((word & 0xFD00) == 0x9800) { // CBI, SBI: read, change one bit, write back
        return {Access(0x20 + ((word >> 3) & 0x1F), 1, true, true)};
    }
    if ((word & 0xFD00) == 0x9900) { // SBIC, SBIS
        return {Access(0x20 + ((word >> 3) & 0x1F), 1, true, false)};
    }
    if ((word & 0xD000) == 0x8000) { // LDD and STD with Y or Z (LD and ST at displacement 0)
        // The same bit gathering as for constraint 'b' in Operand; the two must agree.
        const unsigned q = ((word >> 8) & 0x20) | ((word >> 7) & 0x18) | (word & 0x07);
        return Indirect(core, (word & 0x0008) != 0 ? 28 : 30, static_cast<int>(q),
                        (word & 0x0200) != 0);
    }
    // Past this test only 0x9000 to 0x93FF remain. LPM with a register lies in that range too, but
    // it reads flash, so it falls to the default and reports nothing.
    if ((word & 0xFC00) != 0x9000) {
        return {};
    }
    const bool store = (word & 0x0200) != 0;
    switch (word & 0x000F) {
    case 0x0: // LDS, STS
        if (count < 4) {
            return {};
        }
        return {Access(WordAt(code + 2), 1, !store, store)};
    case 0x1: // Z+
        // Post-increment touches the address before the pointer changes, hence offset 0.
        return Indirect(core, 30, 0, store);
    case 0x2: // -Z
        return Indirect(core, 30, -1, store);
    case 0x9: // Y+
        return Indirect(core, 28, 0, store);
    case 0xA: // -Y
        return Indirect(core, 28, -1, store);
    case 0xC: // X
    case 0xD: // X+
        return Indirect(core, 26, 0, store);
    case 0xE: // -X
        return Indirect(core, 26, -1, store);
    case 0xF: // PUSH writes at the stack pointer, POP reads above it
        return {store ? Access(sp, 1, false, true) : Access(sp + 1, 1, true, false)};
    default:
        return {};
    }
}

} // namespace ds
