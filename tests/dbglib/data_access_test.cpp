// The data addresses an instruction touches, on which bus breakpoints stop: one opcode of each
// form with registers that make its address plain.

#include "avr_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each opcode is turned into bytes, low byte first, and given to DataAccesses together with one
// fixed set of registers. The single access that comes back must match in address, size and
// direction. A second loop feeds instructions that touch no data and expects an empty result.
TEST(DataAccesses, EachFormNamesItsAddressesAndDirection) {
    ds::TCoreRegisters core;
    // The stack pointer names the next free byte: push writes 0x08F0 itself, pop reads 0x08F1, and
    // a call stores its two bytes at 0x08EF and 0x08F0.
    core.sp = 0x08F0;
    core.r[26] = 0x10; // X = 0x0210
    core.r[27] = 0x02;
    core.r[28] = 0x20; // Y = 0x0320
    core.r[29] = 0x03;
    core.r[30] = 0x30; // Z = 0x0430
    core.r[31] = 0x04;
    // For a two-byte access the address is the lower one. Both flags are set for sbi, which reads
    // the register and writes it back.
    struct TCase {
        const char* name;
        std::vector<std::uint16_t> words;
        std::uint16_t address;
        std::uint8_t size;
        bool read;
        bool write;
    };
    // I/O numbers are shifted by 0x20 into data space: 0xB78F encodes I/O 0x3F, so 0x5F is
    // expected. Pre-decrement forms expect the lowered pointer, post-increment forms the old one.
    const TCase cases[] = {
        {"lds", {0x9180, 0x0101}, 0x0101, 1, true, false},
        {"sts", {0x9380, 0x0101}, 0x0101, 1, false, true},
        {"ld_x", {0x918C}, 0x0210, 1, true, false},
        {"st_minus_x", {0x938E}, 0x020F, 1, false, true},
        {"ld_y_plus", {0x9189}, 0x0320, 1, true, false},
        {"ldd_y_q", {0xAD8F}, 0x0320 + 63, 1, true, false},
        {"std_z_q", {0x8385}, 0x0435, 1, false, true},
        {"st_minus_z", {0x9382}, 0x042F, 1, false, true},
        {"in", {0xB78F}, 0x5F, 1, true, false},
        {"out", {0xBF8E}, 0x5E, 1, false, true},
        {"sbi", {0x9A2D}, 0x25, 1, true, true},
        {"sbis", {0x9B4A}, 0x29, 1, true, false},
        {"push", {0x93CF}, 0x08F0, 1, false, true},
        {"pop", {0x91CF}, 0x08F1, 1, true, false},
        {"call", {0x940E, 0x006D}, 0x08EF, 2, false, true},
        {"rcall", {0xD000}, 0x08EF, 2, false, true},
        {"icall", {0x9509}, 0x08EF, 2, false, true},
        {"ret", {0x9508}, 0x08F1, 2, true, false},
        {"reti", {0x9518}, 0x08F1, 2, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> code;
        for (const std::uint16_t w : c.words) {
            code.push_back(static_cast<std::uint8_t>(w & 0xFF));
            code.push_back(static_cast<std::uint8_t>(w >> 8));
        }
        const auto accesses = ds::TAvrDecoder::DataAccesses(
            code.data(), static_cast<std::uint32_t>(code.size()), core);
        // Must stop the test here on a mismatch, since the lines below index the first element.
        ASSERT_EQ(accesses.size(), 1u);
        EXPECT_EQ(accesses[0].address, c.address);
        EXPECT_EQ(accesses[0].size, c.size);
        EXPECT_EQ(accesses[0].read, c.read);
        EXPECT_EQ(accesses[0].write, c.write);
    }
    // Neither an instruction on registers only, nor a jump, nor LPM touch the data.
    for (const std::uint16_t word : {0x0F01, 0x940C, 0x9005, 0x0000}) {
        // The two zero bytes complete the second word of the jmp, 0x940C.
        const std::uint8_t code[] = {static_cast<std::uint8_t>(word & 0xFF),
                                     static_cast<std::uint8_t>(word >> 8), 0, 0};
        EXPECT_TRUE(ds::TAvrDecoder::DataAccesses(code, 4, core).empty()) << word;
    }
}

} // namespace
