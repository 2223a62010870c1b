/*
 * Checks how numbers are written in a compiler's own notation and which extension it gives to each
 * kind of file. The functions take the compiler from the status record when they are called, so a
 * test first points the record at the fixture's description, or at null, and may change the
 * description between calls. Without a compiler, or without a notation for the format, numbers
 * come out in decimal.
 */
#include "template/compiler_notation.h"

#include "foundation/ks_sts.h"
#include "template/compiler_desc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

class CompilerNotation : public ::testing::Test {
protected:
    CompilerNotation() {
        compiler.HexHighPrefix = "0x";
        compiler.HexHighPostfix = "U";
        compiler.HexAsmPrefix = "$";
        compiler.HexAsmPostfix = "no"; // the compiler has no such text: nothing is written
        compiler.BinAsmPrefix = "%";
        compiler.BinAsmPostfix = "b";
        // The index is the file kind that GetCompilerFileExt takes: 0 gives the header extension
        // and 1 the code extension.
        compiler.ModuleExt[0] = "h";
        compiler.ModuleExt[1] = "c";
    }
    // The sign travels apart from the magnitude: -1 is passed as true and 1.
    [[nodiscard]] std::string High(int format, bool negative, std::uint64_t magnitude) const {
        return FormatHighLevelNumber(*sts, format, negative, magnitude);
    }
    [[nodiscard]] std::string Asm(int format, bool negative, std::uint64_t magnitude) const {
        return FormatAsmNumber(*sts, format, negative, magnitude);
    }

    std::unique_ptr<TKS_Sts> sts = NewStatusRecord();
    TCompilerDesc compiler;
};

TEST_F(CompilerNotation, NumbersInTheCompilersNotation) {
    struct Row {
        std::string name;
        // The underscore is needed because asm is a keyword of C++.
        bool asm_;
        int format;
        bool negative;
        std::uint64_t magnitude;
        std::string text;
    };
    // Format 1 is hexadecimal and 2 binary, the latter for the assembler alone; 0 and the unknown
    // 3 give decimal. Hexadecimal digits are filled up to 2, 4, 8 or 16, from 4 on for the
    // assembler: 256 needs three and gets 0100, and 0x10000 gets eight. A negative number is
    // written as its 64-bit two's complement, so -2 ends in FE. Binary digits are not filled up: 5
    // is 101.
    const std::vector<Row> rows = {
        {"hex_byte", false, 1, false, 0xA, "0x0AU"},
        {"hex_255", false, 1, false, 255, "0xFFU"},
        {"hex_256", false, 1, false, 256, "0x0100U"},
        {"hex_17_bits", false, 1, false, 0x10000, "0x00010000U"},
        {"hex_33_bits", false, 1, false, 0x100000000, "0x0000000100000000U"},
        {"hex_minus_one", false, 1, true, 1, "0xFFFFFFFFFFFFFFFFU"},
        {"decimal", false, 0, true, 12, "-12"},
        {"binary_is_decimal_in_c", false, 2, false, 5, "5"},
        {"asm_hex_small", true, 1, false, 5, "$0005"},
        {"asm_hex_word", true, 1, false, 0xFFFF, "$FFFF"},
        {"asm_hex_large", true, 1, false, 0x12345, "$00012345"},
        {"asm_hex_33_bits", true, 1, false, 0x100000000, "$0000000100000000"},
        {"asm_hex_negative", true, 1, true, 2, "$FFFFFFFFFFFFFFFE"},
        {"asm_binary", true, 2, false, 5, "%101b"},
        {"asm_binary_zero", true, 2, false, 0, "%0b"},
        {"asm_binary_negative", true, 2, true, 1, "%" + std::string(64, '1') + "b"},
        {"asm_decimal", true, 0, false, 7, "7"},
        {"asm_unknown_format", true, 3, true, 7, "-7"},
    };
    sts->Compiler = &compiler;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.asm_ ? Asm(row.format, row.negative, row.magnitude)
                           : High(row.format, row.negative, row.magnitude),
                  row.text);
    }
}

TEST_F(CompilerNotation, FourDigitFlagAndMissingNotations) {
    sts->Compiler = &compiler;
    // Raises the smallest width from two digits to four, so 255 becomes 00FF; longer numbers keep
    // their width.
    compiler.FourHexDigitsAtLeast = true;
    EXPECT_EQ(High(1, false, 255), "0x00FFU");
    EXPECT_EQ(High(1, false, 0x12345), "0x00012345U");
    EXPECT_EQ(Asm(1, false, 5), "$0005") << "assembler numbers have four digits anyway";
    // Without a hexadecimal notation of its own the high-level language gets decimal numbers.
    compiler.HexHighPrefix = "no";
    // The postfix U goes together with the hexadecimal form and is not added to a decimal number.
    EXPECT_EQ(High(1, false, 255), "255");
    EXPECT_EQ(High(1, true, 255), "-255");

    // The sign is kept here as a minus, since no two's complement is formed for decimal text.
    sts->Compiler = nullptr;
    EXPECT_EQ(High(1, false, 255), "255");
    EXPECT_EQ(Asm(1, true, 5), "-5");
    EXPECT_EQ(Asm(2, false, 5), "5");
}

TEST_F(CompilerNotation, ExtensionsOfFileKinds) {
    struct Row {
        std::string name;
        bool withCompiler;
        int kind;
        std::string ext;
    };
    // Kinds outside the range give an empty text instead of an index past the table. The text kind
    // has its extension even without a compiler, and "lib" is a default that the fixture leaves
    // untouched.
    const std::vector<Row> rows = {
        {"no_compiler_text", false, 11, "txt"},
        {"no_compiler_code", false, 1, ""},
        {"code", true, 1, "c"},
        {"header", true, 0, "h"},
        {"library_default", true, 9, "lib"},
        {"kind_too_large", true, 12, ""},
        {"negative_kind", false, -1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sts->Compiler = row.withCompiler ? &compiler : nullptr;
        EXPECT_EQ(GetCompilerFileExt(*sts, row.kind), row.ext);
    }
}

} // namespace
} // namespace ds
