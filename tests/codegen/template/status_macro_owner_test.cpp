/*
 * Checks the object through which a status record serves its macro processor: messages, number
 * notations, compiler texts and temporary files. A new record comes with both objects already
 * linked. The notations and texts depend on the record's current compiler description, so the
 * tests set and clear that pointer on a live record.
 */
#include "codegen/template/status_macro_owner.h"

#include "codegen/template/compiler_desc.h"
#include "codegen/template/macro_processor.h"
#include "foundation/ks_sts.h"
#include "platform/file_system.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(StatusMacroOwner, RecordOwnsProcessorThatReportsIntoItsList) {
    const auto sts = NewStatusRecord();
    ASSERT_NE(sts->MacroProcessor, nullptr);
    EXPECT_EQ(&sts->MacroProcessor->Owner(), sts->MacroOwner.get());
    sts->MacroOwner->AddGroupMessage(0x01, "Template", "broken");
    EXPECT_EQ(sts->ErrorReport().ErrorCount(), 1);
}

TEST(StatusMacroOwner, MessageClassFollowsTheRunningScript) {
    const auto sts = NewStatusRecord();
    struct Row {
        const char* name;
        std::uint8_t phase;
        int messageClass;
    };
    // Only phases 1 and 4 give a message class of their own; the others, test runs included, fall
    // back to 0.
    const Row rows[] = {{"none", 0, 0},        {"change_script", 1, 1}, {"test_run", 2, 0},
                        {"second_test", 3, 0}, {"cached_run", 4, 4},    {"output", 5, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sts->RunningChangeScript = row.phase;
        EXPECT_EQ(sts->MacroOwner->BeanMessageClass(), row.messageClass);
    }
}

TEST(StatusMacroOwner, NumberNotations) {
    const auto sts = NewStatusRecord();
    const TStatusMacroOwner& owner = *sts->MacroOwner;
    EXPECT_EQ(owner.NumberFormatOption(1), 1);
    EXPECT_EQ(owner.NumberFormatOption(3), 2);
    EXPECT_EQ(owner.NumberFormatOption(5), 0);
    EXPECT_EQ(owner.FormatHighLevelNumber(1, false, 255), "255") << "no compiler: decimal";
    EXPECT_EQ(owner.FormatAsmNumber(1, true, 5), "-5");

    TCompilerDesc desc;
    desc.HexHighPrefix = "0x";
    desc.HexAsmPrefix = "$";
    desc.HexAsmPostfix = "";
    desc.BinAsmPrefix = "%";
    desc.BinAsmPostfix = "";
    desc.CommentLine = "//";
    sts->Compiler = &desc;
    struct Row {
        const char* name;
        bool asmNotation;
        int style;
        bool negative;
        std::uint64_t value;
        const char* text;
    };
    // Hex digits are padded to a full width: 0xA takes two digits in the high-level notation, 0xFF
    // takes four in assembler, and anything above 0xFFFF here takes eight. A negative hex value is
    // written as its 64-bit two's complement, so minus 1 is sixteen Fs, while decimal keeps the
    // sign. Binary is not padded: 5 gives 101.
    const Row rows[] = {
        {"high_byte", false, 1, false, 0xA, "0x0A"},
        {"high_word", false, 1, false, 0x1234, "0x1234"},
        {"high_long", false, 1, false, 0x12345, "0x00012345"},
        {"high_negative_all_bits", false, 1, true, 1, "0xFFFFFFFFFFFFFFFF"},
        {"high_decimal_style", false, 0, true, 12, "-12"},
        {"asm_hex_word", true, 1, false, 0xFF, "$00FF"},
        {"asm_hex_long", true, 1, false, 0x10000, "$00010000"},
        {"asm_binary", true, 2, false, 5, "%101"},
        {"asm_decimal", true, 3, false, 7, "7"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text =
            row.asmNotation ? owner.FormatAsmNumber(row.style, row.negative, row.value)
                            : owner.FormatHighLevelNumber(row.style, row.negative, row.value);
        EXPECT_EQ(text, row.text);
    }
    EXPECT_EQ(owner.CompilerText(TCompilerText::CommentLine), std::optional<std::string>("//"));
    // Without a compiler the text is nullopt rather than an empty string. Clearing the pointer
    // also matters because desc is declared after the record and destroyed before it.
    sts->Compiler = nullptr;
    EXPECT_EQ(owner.CompilerText(TCompilerText::CommentLine), std::nullopt);
}

TEST(StatusMacroOwner, TemporaryFilesGoWithTheRecord) {
    test::TTestFolder folder;
    std::string written;
    {
        // The inner scope ends the record's life while the folder still exists, so the check after
        // it shows that the record removed the file, not the folder's cleanup.
        const auto sts = NewStatusRecord();
        sts->ProjectDir = folder.Path() + "/";
        const auto name = sts->MacroOwner->SaveToTempFile({"line 1", "line 2"}, "Extra");
        ASSERT_TRUE(name.has_value());
        written = *name;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: the file must lie under the project directory.
        EXPECT_EQ(written.rfind(folder.Path(), 0), 0u) << written;
        EXPECT_EQ(ReadFileBytes(written), "line 1\nline 2\n");
    }
    EXPECT_FALSE(FileExists(written));
}

} // namespace
} // namespace ds
