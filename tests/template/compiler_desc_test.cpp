/*
 * Feeds short description texts to the parser and checks the values read, the defaults and the
 * refusals, then loads folders of descriptions and looks them up by name, product text, extension
 * and target. A text can end in three ways: a description, no value when it is not the description
 * asked for, or an exception when a value is not allowed. Loading a folder turns a refused file
 * into an entry of Problems and goes on with the others. The last test renames identifiers in
 * source lines, where a description tells include lines from string literals.
 */
#include "template/compiler_desc.h"

#include "foundation/data_files.h"
#include "foundation/sectioned_text.h"
#include "support/test_folder.h"
#include "template/text_lines.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

// Parses a text without touching the disk. The name has to match the first section, so the rows
// here head their text with Cc. An empty result means that this is not a usable description of
// that name; a forbidden value throws instead.
std::optional<TCompilerDesc> Read(std::string_view text, std::string_view name = "Cc") {
    return ReadCompilerDescription("Cc.cmplr", name, SplitTextLines(text));
}

// Language stands in the text three times. C_Language comes after the plain key and wins, while
// the one under [Properties] lies outside the options and must not be taken.
TEST(CompilerDesc, ReadsKeysWrittenInAnyOrderAndWithPrefix) {
    const auto d = Read("[Cc]\nDescription=Head\nVersion=2.1\nFileVersion=4\n"
                        "[Options]\n"
                        "MaxOutputLineLen=120\n" // late in the pass order, read by a later pass
                        "Language=C\n"
                        "Unknown=1\n" // passed over
                        "C_Language=ANSIC\n"
                        "TargetExt=H\nTargetExt=c\n"
                        "CodeExt=asm\nAsemblExt=ASM\nHeaderExt=h\n"
                        "HexHighPrefix=0xABC\n"
                        "ListingExt=listing\n"
                        "C_NoBytes=yes\n"
                        "KeyWord=int\nKeyWord=INT\nKeyWord=char\n"
                        "IdentifierType=Bogus\n"
                        "MacroDefine=#define \\\n  #F# #T#\n"
                        "Syntax=2\"\"2''\n"
                        "InterruptImplementCode=a\\nb\n"
                        "[Properties]\nLanguage=Pascal\n");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Description, "Head");
    EXPECT_EQ(d->HeadDescription, "Head");
    EXPECT_EQ(d->Version, "2.1");
    EXPECT_EQ(d->Language, "ANSIC"); // read last wins
    EXPECT_EQ(d->MaxOutputLineLen, 120);
    EXPECT_EQ(d->Ext(TModuleKind::Code), "asm");
    // The two extensions differ in case, asm and ASM, and still count as equal.
    EXPECT_EQ(d->Ext(TModuleKind::Asembl), ""); // equal to the code extension
    // Extensions are cut to five characters, so "listing" loses its last two.
    EXPECT_EQ(d->Ext(TModuleKind::Listing), "listi");
    // Cut to three characters: "0xABC" leaves "0xA".
    EXPECT_EQ(d->HexHighPrefix, "0xA");
    // The code extension is added to the two that are listed, and the order ignores case; by
    // character codes H would come first.
    EXPECT_EQ(d->TargetExt, (std::vector<std::string>{"asm", "c", "H"}));
    EXPECT_TRUE(d->NoBytes);
    // Sorted, with INT dropped as a repeat of int. A repeated TargetExt, by contrast, makes the
    // file refused.
    EXPECT_EQ(d->KeyWord, (std::vector<std::string>{"char", "int"}));
    // The unknown word Bogus is no error and ends up as Chars.
    EXPECT_EQ(d->IdentifierType, TIdentifierType::Chars);
    // The backslash at the end of the line is gone and a CR LF stands in its place; the blanks
    // that start the next line are kept.
    EXPECT_EQ(d->MacroDefine, "#define \r\n  #F# #T#");
    EXPECT_EQ(d->StringDelimiter, '"');
    EXPECT_EQ(d->CharDelimiter, '\'');
    ASSERT_TRUE(d->InterruptImplementCode);
    // The characters \n inside the value divide it into lines. A key that is absent leaves the
    // field without a value, which is not the same as an empty list.
    EXPECT_EQ(*d->InterruptImplementCode, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(d->InterruptInterfaceCode);
}

TEST(CompilerDesc, GivesDefaults) {
    // The head can also be written as [Compiler=Cc] followed by [CompilerDescription], in place of
    // [Cc] and [Options].
    const auto d = Read("[Compiler=Cc]\n[CompilerDescription]\nModuleSeparator=\n");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Version, "0.999");
    // The key is present with nothing after it, and this counts as absent.
    EXPECT_EQ(d->ModuleSeparator, "_");
    // The word "no" is the value itself; the number formatter takes it to mean that nothing is to
    // be written.
    EXPECT_EQ(d->HexAsmPostfix, "no");
    EXPECT_EQ(d->GenerationInfoFileExt, "GEN");
    EXPECT_EQ(d->Ext(TModuleKind::Library), "lib");
    EXPECT_EQ(d->Ext(TModuleKind::TextDoc), "txt");
    EXPECT_EQ(d->MacroDefine, "#define #F# #T#");
    EXPECT_EQ(d->MaxOutputLineLen, 80);
    EXPECT_EQ(d->IdentifierMaxLen, 32);
    EXPECT_TRUE(d->CaseSensitive);
    EXPECT_TRUE(d->SupportsInterval);
    // Without a Syntax key there is no delimiter at all, rather than a usual quote.
    EXPECT_FALSE(d->StringDelimiter);
    EXPECT_TRUE(d->TargetExt.empty());
}

TEST(CompilerDesc, RefusesBrokenFiles) {
    struct Row {
        const char* name;
        const char* text;
        // Tells the two refusals apart: true for an exception, false for an empty result.
        bool throws;
    };
    // Section names are compared with their case, and the options have to follow the head
    // directly: [Properties] between them gives no description. TargetExt=c and TargetExt=C are
    // one extension given twice. The numbers 256 and 65536 are one more than one and two bytes can
    // hold.
    const Row rows[] = {
        {"other_first_section", "[Other]\n[Options]\n", false},
        {"wrong_case_name", "[cc]\n[Options]\n", false},
        {"no_options", "[Cc]\nDescription=x\n[Properties]\n", false},
        {"options_after_another_section",
         "[Cc]\nDescription=D\n[Properties]\nX=1\n[Options]\nLanguage=C\n", false},
        {"file_version_6", "[Cc]\nFileVersion=6\n[Options]\n", true},
        {"repeated_target_ext", "[Cc]\n[Options]\nTargetExt=c\nTargetExt=C\n", true},
        {"identifier_len_256", "[Cc]\n[Options]\nIdentifierMaxLen=256\n", true},
        {"line_len_65536", "[Cc]\n[Options]\nMaxOutputLineLen=65536\n", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.throws) {
            EXPECT_THROW((void)Read(row.text), std::runtime_error);
        } else {
            EXPECT_FALSE(Read(row.text));
        }
    }
}

// Booleans read as every data file reads them: the shared field reader and the description
// give the same answer for each text, an unknown word reading false rather than the default.
TEST(CompilerDesc, ReadsBooleansAsTheFieldReaderDoes) {
    struct Row {
        const char* name;
        const char* text;
        bool expected;
    };
    const Row rows[] = {
        {"yes", "Yes", true},
        {"upper_yes", "YES", true},
        {"lower_no", "no", false},
        {"mixed_no", "nO", false},
        {"one", "1", true},
        {"zero", "0", false},
        {"trailing_blank", "No ", false},
        {"blanks_around", " yes ", true},
        {"unknown_word", "maybe", false},
        {"true_is_no_word_of_ours", "true", false},
        {"empty", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int cursor = 0;
        // The default passed is true, so a false result shows that the text was read and did not
        // fall back.
        EXPECT_EQ(ReadBoolField(TLines{"B=" + std::string(row.text)}, cursor, "B", true),
                  row.expected);
        // The plain key and the one with the C_ prefix have to give the same answer.
        for (const char* key : {"CaseSensitive=", "C_CaseSensitive="}) {
            SCOPED_TRACE(key);
            const auto d = Read("[Cc]\n[Options]\n" + std::string(key) + row.text + "\n");
            ASSERT_TRUE(d);
            EXPECT_EQ(d->CaseSensitive, row.expected); // true when absent
        }
    }
}

// Integers take the data files' integer form, hexadecimal after "$" or "0x" included; blanks
// around the value are allowed, as descriptions always allowed them. A text that is no number
// keeps the default.
TEST(CompilerDesc, ReadsIntegersAsTheFieldReaderDoes) {
    struct Row {
        const char* name;
        const char* text;
        int expected;    // IdentifierMaxLen, 32 when absent
        // Differs from the description's value in one row: the description drops the blank after
        // "40 ", while the shared reader finds no number there and gives its default.
        int fieldReader; // the shared reader, default 32
    };
    // "$40" and "0x40" are 4 * 16 = 64, and "0X4a" is 4 * 16 + 10 = 74. "4A" has no prefix, so it
    // is no number and leaves 32.
    const Row rows[] = {
        {"decimal", "40", 40, 40},         {"dollar_hex", "$40", 64, 64},
        {"c_hex", "0x40", 64, 64},         {"upper_c_hex", "0X4a", 74, 74},
        {"plus_sign", "+40", 40, 40},      {"leading_blank", " 40", 40, 40},
        {"trailing_blank", "40 ", 40, 32}, {"no_number", "forty", 32, 32},
        {"bare_dollar", "$", 32, 32},      {"hex_without_prefix", "4A", 32, 32},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int cursor = 0;
        EXPECT_EQ(ReadInt64Field(TLines{"N=" + std::string(row.text)}, cursor, "N", 32),
                  row.fieldReader);
        for (const char* key : {"IdentifierMaxLen=", "C_IdentifierMaxLen="}) {
            SCOPED_TRACE(key);
            const auto d = Read("[Cc]\n[Options]\n" + std::string(key) + row.text + "\n");
            ASSERT_TRUE(d);
            EXPECT_EQ(static_cast<int>(d->IdentifierMaxLen), row.expected);
        }
    }
    // The range is checked on the value read, whatever its form.
    EXPECT_THROW((void)Read("[Cc]\n[Options]\nIdentifierMaxLen=$100\n"), std::runtime_error);
    // $FFFF is 65535, the largest length accepted, as 65536 is refused in the broken files above.
    // $100 is 256 and fails for the identifier length just as the decimal form does.
    const auto wide = Read("[Cc]\n[Options]\nMaxOutputLineLen=$FFFF\n");
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->MaxOutputLineLen, 65535);
}

// A multi-line text reads as every data file reads one: a trailing "\\" continues it with CR LF
// and "\\x" stands for x; the field after it is read where the text ends.
TEST(CompilerDesc, MultiLineTextsReadAsEveryDataFileReadsThem) {
    struct Row {
        const char* name;
        const char* text;
        const char* macroDefine;
    };
    // The source doubles each backslash: the file holds a\\b for the value a\b, and x\ty gives the
    // letter t, not a tab.
    const Row rows[] = {
        {"escaped_backslash", "MacroDefine=a\\\\b\n", "a\\b"},
        {"escaped_letter", "MacroDefine=x\\ty\n", "xty"},
        {"continued", "MacroDefine=#define \\\n #F# #T#\n", "#define \r\n #F# #T#"},
        {"continued_twice", "C_MacroDefine=a\\\nb\\\nc\n", "a\r\nb\r\nc"},
        {"key_with_blanks", " macrodefine =#F# .equ #T#\n", "#F# .equ #T#"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Language follows the text on purpose. If the reader took one line too many, this key
        // would be swallowed and the check on it below would fail.
        const auto d = Read("[Cc]\n[Options]\n" + std::string(row.text) + "Language=C\n");
        ASSERT_TRUE(d);
        EXPECT_EQ(d->MacroDefine, row.macroDefine);
        EXPECT_EQ(d->Language, "C");
    }
}

// The shipped descriptions: each reads its options section with the values it states.
TEST(CompilerDesc, TheShippedDescriptionsReadTheirOptions) {
    struct Row {
        const char* name;
        const char* language;
        const char* macroDefine;
        const char* codeExt;
    };
    const Row rows[] = {
        {"AvrGcc", "ANSIC", "#define #F# #T#", "c"},
        {"GnuArmC", "ANSIC", "#define #F# #T#", "c"},
        {"TinyAsm", "ASM", "#F# .equ #T#", "asm"},
    };
    // Starts from the fixtures folder fixed at compile time, so the test does not depend on where
    // it is started.
    const std::string install = AbsolutePath(JoinPath(DS_FIXTURES_DIR, "../../data"));
    TCompilerDescriptions list;
    list.Load({install});
    // Checked before the rows: a shipped file that is refused would otherwise show up merely as a
    // missing name, or not at all.
    EXPECT_TRUE(list.Problems().empty());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TCompilerDesc* const d = list.FindByName(row.name);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Language, row.language);
        EXPECT_EQ(d->MacroDefine, row.macroDefine);
        EXPECT_EQ(d->Ext(TModuleKind::Code), row.codeExt);
    }
}

TEST(CompilerDesc, LooksUpLoadedDescriptions) {
    test::TTestFolder user;
    user.Write("config/compiler/Legacy.cmplr",
               "[Legacy]\nDescription=TT16 C-Compiler V30\n[Options]\nLanguage=ANSIC\n"
               "TargetFamily=T16\nCodeExt=c\n");
    user.Write("config/compiler/Korvan.cmplr",
               "[Korvan]\nDescription=Korvan KX8 C Compiler\n[Options]\nLanguage=ANSIC\n");
    // A file version that is not accepted. It must cost this one description and leave the rest of
    // the folder usable.
    user.Write("config/compiler/Broken.cmplr", "[Broken]\nFileVersion=9\n[Options]\n");
    const std::string install = AbsolutePath(JoinPath(DS_FIXTURES_DIR, "../../data"));
    TCompilerDescriptions list;
    // The user folder is given first and the installed data second; the lookups below find
    // descriptions from both.
    list.Load({user.Path(), install});
    EXPECT_EQ(list.Problems().size(), 1u);
    ASSERT_NE(list.FindByName("GnuArmC"), nullptr);
    ASSERT_NE(list.FindByName("TinyAsm"), nullptr);
    // The product text asked for is not the Description word for word, which starts with TT16, and
    // still has to find it.
    const TCompilerDesc* legacy = list.FindCompilerDesc("Tessel T16 C-Compiler V30");
    ASSERT_NE(legacy, nullptr);
    EXPECT_EQ(legacy->Name, "Legacy");
    // A version at the end of the text does not prevent the match, and the next check shows that
    // case does not either.
    EXPECT_EQ(list.FindCompilerDesc("Korvan KX8 C Compiler V-5.0.13"), list.FindByName("Korvan"));
    EXPECT_EQ(list.FindCompilerDesc("gnu c for arm cortex-m"), list.FindByName("GnuArmC"));
    EXPECT_EQ(list.FindCompilerByExt("C"), legacy); // the last in the sorted list wins
    EXPECT_EQ(list.FindCompilerByExt("S"), list.FindByName("GnuArmC"));
    const TCompilerDesc* tiny = list.FindByName("TinyAsm");
    EXPECT_EQ(tiny->Ext(TModuleKind::Asembl), "");
    EXPECT_EQ(tiny->ModuleSeparator, "_");
    EXPECT_FALSE(tiny->CaseSensitive);
    EXPECT_EQ(tiny->CharDelimiter, '\'');

    // An empty family sets no condition. The four are Legacy and Korvan from the user folder and
    // GnuArmC and AvrGcc from the installed data.
    const auto ansi = list.GetCompilersForTarget("ANSIC", "");
    EXPECT_EQ(ansi.size(), 4u); // with the sample chip's avr-gcc
    const auto cortex = list.GetCompilersForTarget("", "cortexm");
    ASSERT_EQ(cortex.size(), 1u);
    EXPECT_EQ(cortex[0]->Name, "GnuArmC");
    // Both conditions have to hold at once: TinyAsm has the language and Legacy the family, but
    // none has both.
    EXPECT_TRUE(list.GetCompilersForTarget("ASM", "T16").empty());
}

TEST(CompilerDesc, LoadsThroughTheDataFileLayer) {
    test::TTestFolder user;
    // The folders are written here as Config/Compiler and in the test above in small letters; both
    // spellings have to be found.
    user.Write("Config/Compiler/GnuArmC.cmplr", "[GnuArmC]\nDescription=Mine\n[Options]\n");
    const std::string install = AbsolutePath(JoinPath(DS_FIXTURES_DIR, "../../data"));
    TDataFiles files(user.Path(), install, nullptr);
    TCompilerDescriptions list;
    list.Load(files);
    ASSERT_NE(list.FindByName("GnuArmC"), nullptr);
    EXPECT_EQ(list.FindByName("GnuArmC")->Description, "Mine"); // the user root comes first
    EXPECT_NE(list.FindByName("TinyAsm"), nullptr);
    // Two roots holding a description of the same name are no problem to report; the later one is
    // passed over.
    EXPECT_TRUE(list.Problems().empty());
}

TEST(CompilerDesc, RenamesWholeIdentifiersOutsideLiterals) {
    std::vector<std::string> lines = {"x = Cnt + Cnt1; s = \"Cnt\"; c = 'Cnt';",
                                      "#include \"Cnt.h\"", "Cnt_Init(); Cnt.x"};
    // The '_' passed here counts as the end of a name, so Cnt_Init is renamed, while Cnt1 stays
    // because a digit goes on with the name.
    const int changed = ReplaceIdentifierInLines(lines, "Cnt", "Counter", nullptr, '_');
    // Counts changed lines, not places: the first line has one replacement and the third has two,
    // which makes 2 and not 3.
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(lines[0], "x = Counter + Cnt1; s = \"Cnt\"; c = 'Cnt';");
    EXPECT_EQ(lines[1], "#include \"Cnt.h\"");
    EXPECT_EQ(lines[2], "Counter_Init(); Counter.x");

    TCompilerDesc desc;
    desc.StringDelimiter = '"';
    // With this pattern an include line is recognised and the name in its quotes is renamed;
    // without a description, as above, it is left alone like any other literal.
    desc.Include = "#include \"#S#\"";
    std::vector<std::string> withDesc = {"#include \"Cnt.h\"", "s = \"Cnt\";"};
    EXPECT_EQ(ReplaceIdentifierInLines(withDesc, "Cnt", "Counter", &desc, 0), 1);
    EXPECT_EQ(withDesc[0], "#include \"Counter.h\"");
    EXPECT_EQ(withDesc[1], "s = \"Cnt\";");
}

} // namespace
} // namespace ds
