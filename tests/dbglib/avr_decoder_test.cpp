// The disassembler through dumbDisass: one opcode of each group with its text, kind and
// length, as avr-objdump -d writes it without its comment.

#include "ksdbg_simavr.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Instruction words go through Decode, which lays them out as bytes for dumbDisass and hands back
// the record it fills. The table test compares text, kind and length per opcode, while the other
// two tests cover short byte counts and each possible first word. These numbers are the kinds the
// records are compared with, so they have to agree with what the library writes; 9 and 12 have no
// name here.
constexpr std::uint8_t iARITLOG = 1, iBRANCH = 2, iCOMPARE = 3, iJUMP = 4, iCALL = 5, iMOVE = 6,
                       iSPECIAL = 7, iNORMAL = 8, iRETURN = 10, iINTRETURN = 11, iILLEGAL = 13;

// The address is the byte address passed to the decoder, and the length is in bytes, so a two-word
// instruction expects 4.
struct TDecodeCase {
    const char* name;
    std::vector<std::uint16_t> words;
    std::uint32_t address;
    const char* text;
    std::uint8_t kind;
    std::uint8_t length;
};

// Count is the number of bytes the decoder may read, not the number of words given. By default it
// covers the whole buffer, so zero bytes follow the words. At most 16 words fit. The return value
// is dropped, and callers judge the result by the record alone.
ksdbgInstruction Decode(const std::vector<std::uint16_t>& words, std::uint32_t address,
                        std::uint32_t count = 32) {
    std::array<std::uint8_t, 32> code{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Program words are stored low byte first: 0x940C becomes 0x0C, 0x94.
        code[2 * i] = static_cast<std::uint8_t>(words[i] & 0xFF);
        code[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
    }
    // Starts zeroed, so a field the decoder leaves alone reads as zero instead of stack garbage.
    ksdbgInstruction instruction{};
    (void)dumbDisass(code.data(), count, address, &instruction);
    return instruction;
}

TEST(AvrDecoder, DecodesOneOpcodeOfEachGroup) {
    // Relative targets are expected as byte distances: 0xF7D9 holds the word offset -5, hence
    // ".-10", whatever the address. Absolute targets are word addresses doubled, so 0x0034 gives
    // 0x68.
    const TDecodeCase cases[] = {
        {"add", {0x0C01}, 0, "add\tr0, r1", iARITLOG, 2},
        {"eor_not_clr", {0x2411}, 0, "eor\tr1, r1", iARITLOG, 2},
        {"subi", {0x5F8F}, 0, "subi\tr24, 0xFF", iARITLOG, 2},
        {"adiw_lower_hex", {0x9607}, 0, "adiw\tr24, 0x07", iARITLOG, 2},
        {"mul", {0x9C23}, 0, "mul\tr2, r3", iARITLOG, 2},
        {"muls", {0x0212}, 0, "muls\tr17, r18", iARITLOG, 2},
        {"fmulsu", {0x03B9}, 0, "fmulsu\tr19, r17", iARITLOG, 2},
        {"cpi", {0x3AAA}, 0, "cpi\tr26, 0xAA", iCOMPARE, 2},
        {"cpc", {0x07B1}, 0, "cpc\tr27, r17", iCOMPARE, 2},
        {"brne_back", {0xF7D9}, 0x88, "brne\t.-10", iBRANCH, 2},
        {"breq_forward", {0xF011}, 0, "breq\t.+4", iBRANCH, 2},
        {"sbrs_skip", {0xFF87}, 0, "sbrs\tr24, 7", iBRANCH, 2},
        {"sbic_skip", {0x995D}, 0, "sbic\t0x0b, 5", iBRANCH, 2},
        {"cpse_skip", {0x1012}, 0, "cpse\tr1, r2", iBRANCH, 2},
        {"rjmp", {0xC002}, 0x7E, "rjmp\t.+4", iJUMP, 2},
        {"jmp", {0x940C, 0x0034}, 0, "jmp\t0x68", iJUMP, 4},
        {"jmp_zero", {0x940C, 0x0000}, 0xA2, "jmp\t0", iJUMP, 4},
        {"ijmp", {0x9409}, 0, "ijmp", iJUMP, 2},
        {"call", {0x940E, 0x00A7}, 0, "call\t0x14e", iCALL, 4},
        {"rcall", {0xDFFF}, 0, "rcall\t.-2", iCALL, 2},
        {"icall", {0x9509}, 0, "icall", iCALL, 2},
        {"ldi", {0xEFCF}, 0, "ldi\tr28, 0xFF", iMOVE, 2},
        {"lds", {0x9000, 0x005F}, 0, "lds\tr0, 0x005F", iMOVE, 4},
        {"sts", {0x9380, 0x013E}, 0, "sts\t0x013E, r24", iMOVE, 4},
        {"ldd", {0x8189}, 0, "ldd\tr24, Y+1", iMOVE, 2},
        {"ldd_zero_is_ld", {0x8188}, 0, "ld\tr24, Y", iMOVE, 2},
        {"std_z", {0x8383}, 0, "std\tZ+3, r24", iMOVE, 2},
        {"st_x_increment", {0x920D}, 0, "st\tX+, r0", iMOVE, 2},
        {"ld_predecrement", {0x918A}, 0, "ld\tr24, -Y", iMOVE, 2},
        {"lpm_increment", {0x9005}, 0, "lpm\tr0, Z+", iMOVE, 2},
        {"lpm_plain", {0x95C8}, 0, "lpm", iMOVE, 2},
        {"movw", {0x01FC}, 0, "movw\tr30, r24", iMOVE, 2},
        {"in", {0xB7CD}, 0, "in\tr28, 0x3d", iMOVE, 2},
        {"out", {0xBE1F}, 0, "out\t0x3f, r1", iMOVE, 2},
        {"push", {0x920F}, 0, "push\tr0", iMOVE, 2},
        {"pop", {0x91DF}, 0, "pop\tr29", iMOVE, 2},
        {"sei", {0x9478}, 0, "sei", iSPECIAL, 2},
        {"cli", {0x94F8}, 0, "cli", iSPECIAL, 2},
        {"sleep", {0x9588}, 0, "sleep", iSPECIAL, 2},
        {"wdr", {0x95A8}, 0, "wdr", iSPECIAL, 2},
        {"break", {0x9598}, 0, "break", iSPECIAL, 2},
        {"spm", {0x95E8}, 0, "spm", iSPECIAL, 2},
        {"nop", {0x0000}, 0, "nop", iNORMAL, 2},
        {"ret", {0x9508}, 0, "ret", iRETURN, 2},
        {"reti", {0x9518}, 0, "reti", iINTRETURN, 2},
        {"all_ones", {0xFFFF}, 0, ".word\t0xffff", iILLEGAL, 2},
        {"elpm_not_on_chip", {0x95D8}, 0, ".word\t0x95d8", iILLEGAL, 2},
        {"eijmp_not_on_chip", {0x9419}, 0, ".word\t0x9419", iILLEGAL, 2},
        {"eicall_not_on_chip", {0x9519}, 0, ".word\t0x9519", iILLEGAL, 2},
        {"undefined_ld", {0x9003}, 0, ".word\t0x9003", iILLEGAL, 2},
    };
    for (const TDecodeCase& c : cases) {
        // All rows share the expectations below, so the name tells which row failed.
        SCOPED_TRACE(c.name);
        const ksdbgInstruction instruction = Decode(c.words, c.address);
        // Compares characters; EXPECT_EQ would compare the two pointers.
        EXPECT_STREQ(instruction.text, c.text);
        EXPECT_EQ(instruction.kind, c.kind);
        EXPECT_EQ(instruction.length, c.length);
    }
}

// The view steps by the length; bytes cut short inside an instruction end the line.
TEST(AvrDecoder, CutShortBytesGiveNoLength) {
    // Three bytes hold the first word of the jmp but half of its second.
    EXPECT_EQ(Decode({0x940C, 0x0034}, 0, 3).length, 0);
    EXPECT_EQ(Decode({0x0000}, 0, 1).length, 0);
    EXPECT_EQ(Decode({0x0000}, 0, 2).length, 2);
    ksdbgInstruction instruction{};
    EXPECT_NE(dumbDisass(nullptr, 0, 0, &instruction), 0);
    EXPECT_EQ(dumbDisass(nullptr, 0, 0, nullptr), -1);
}

// The text field holds at most 50 characters and always its terminating zero.
TEST(AvrDecoder, EveryWordFitsTheRecord) {
    // The counter is wider than 16 bits because a 16-bit one would wrap after 0xFFFF and the loop
    // would not end.
    for (std::uint32_t word = 0; word <= 0xFFFF; ++word) {
        // The second word serves as the operand of two-word instructions.
        const ksdbgInstruction instruction = Decode({static_cast<std::uint16_t>(word), 0x1234}, 0);
        ASSERT_LT(std::string(instruction.text).size(), sizeof instruction.text) << word;
        // With enough bytes even an undefined word has a length, so a view stepping by it moves
        // on.
        ASSERT_TRUE(instruction.length == 2 || instruction.length == 4) << word;
        ASSERT_LE(instruction.kind, iILLEGAL) << word;
    }
}

} // namespace
