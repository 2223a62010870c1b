/*
 * Checks how the record of the last code generation is written as key=value lines, read back,
 * cleared and compared with the files on disk. The fixture supplies a status record whose project
 * lies in a temporary folder and whose compiler description names the file extensions. Tests fill
 * a TGenerationContents, pass it together with that record, and hand the readers a cursor telling
 * them where in the lines to begin. Dest holds the folder texts as stored and GenAbs the folders
 * they resolve to, with index 0 for events, 1 for drivers and 2 for documentation.
 */
#include "environment/generation_info.h"

#include "environment/env_test_support.h"
#include "foundation/ks_sts.h"
#include "platform/file_date.h"
#include "platform/file_system.h"
#include "template/compiler_desc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace ds {
namespace {

// GoogleTest builds a new fixture for each test, so a change to sts or compiler does not reach the
// next one. sts holds a plain pointer to the compiler member and may use it only while the fixture
// lives.
class GenerationInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing slash is needed: the paths below are made by appending to ProjectDir
        // without a separator.
        sts->ProjectDir = folder.File("Prj") + "/";
        sts->ProjectName = "Blinky";
        MakeDirectories(sts->ProjectDir + "Code/Drv");
        // Slots 0, 1 and 2 supply the header, code and assembler files dated for a module named
        // without extension. Slot 8 makes Blinky.mak the makefile whose presence sets the flag
        // when the section is absent.
        compiler.ModuleExt[0] = "h";
        compiler.ModuleExt[1] = "c";
        compiler.ModuleExt[2] = "asm";
        compiler.ModuleExt[7] = "ld";
        compiler.ModuleExt[8] = "mak";
        sts->Compiler = &compiler;
    }
    void Touch(const std::string& rel, std::int32_t date) const {
        WriteFileAtomic(sts->ProjectDir + rel, "x");
        // The date is set after the write, since writing the file would replace it with the
        // current time.
        SetFileDate(sts->ProjectDir + rel, date);
    }
    test::TTestFolder folder;
    std::unique_ptr<TKS_Sts> sts = NewStatusRecord();
    TCompilerDesc compiler;
};

// The tests need two dates that differ from each other and from -1, the value written for a file
// without a date. Both fit a positive 32-bit number.
constexpr std::int32_t DateA = 0x5A210000;
constexpr std::int32_t DateB = 0x5A220000;

TEST_F(GenerationInfoTest, GoldenSections) {
    Touch("Code/Drv/Timer1.h", DateA);
    Touch("Code/Drv/Timer1.c", DateB);
    Touch("Code/Drv/Cpu.c", DateA);
    TGenerationContents gen;
    gen.GenProjectName = "Blinky";
    gen.GenProjectDirText = "C:\\Work\\Blinky\\";
    gen.Dest = {"Code\\", "Drv\\", "Doc\\", "", "", "%TEMP%"};
    // Shared modules are dated by looking for their files in this folder, so it must be set before
    // writing.
    gen.GenAbs[1] = sts->ProjectDir + "Code/Drv/";
    gen.LinkerFileGenerated = true;
    // The three names take three paths. Timer1 has no extension and gets a header, a code and an
    // assembler date, the last -1 because Timer1.asm does not exist. Cpu.c names one file and gets
    // the single ShrdAge1. The extension of readme.txt is not one of the compiler's, so it gets no
    // date line.
    gen.GenSharedModules = {"Timer1", "Cpu.c", "readme.txt"};
    gen.GenExtraFiles = {{"Blinky.ld", 7}, {"notes.h", 2}};
    // A module without a method list gets no GenMethodsIn line, so Main appears by name alone.
    // Reading the lines back turns that absence into an empty list, not into an unset one.
    gen.GenEventModules = std::vector<TGenEventModule>{
        {"Events", std::vector<std::string>{"Timer1_OnInterrupt"}}, {"Main", std::nullopt}};
    gen.GenBeanModules = std::vector<std::string>{"Timer1"};
    TLines lines;
    WriteGenerationInfo(lines, *sts, gen);
    // The whole vector is compared, so order and empty fields count too. The extra file types are
    // written from the last to the first, and module lists that were never set still appear with a
    // count of 0.
    const TLines expected = {"[Options]",
                             "ProjectName=Blinky",
                             "ProjectDirectory=C:\\Work\\Blinky\\",
                             "DestEventsDirectory=Code\\",
                             "DestDriversSubDirectory=Drv\\",
                             "DestDocumentationDirectory=Doc\\",
                             "DestCompiledFilesSubDirectory=",
                             "DestFpgaSubDirectory=",
                             "DestTemporaryDirectory=%TEMP%",
                             "[GenFiles]",
                             "LinkerFileGenerated=Yes",
                             "MakefileGenerated=No",
                             "GenSharedModules=3",
                             "Line=Timer1",
                             "Line=Cpu.c",
                             "Line=readme.txt",
                             "ShrdHeaderAge0=" + std::to_string(DateA),
                             "ShrdCodeAge0=" + std::to_string(DateB),
                             "ShrdAsemblAge0=-1",
                             "ShrdAge1=" + std::to_string(DateA),
                             "GenExtraFiles=2",
                             "Line=Blinky.ld",
                             "Line=notes.h",
                             "XtraAge1=-1",
                             "GenExtraFileType1=2",
                             "GenExtraFileType0=7",
                             "GenEventModules=2",
                             "Line=Events",
                             "Line=Main",
                             "GenMethodsInEvents=1",
                             "Line=Timer1_OnInterrupt",
                             "GenAllModules=0",
                             "GenExternModules=0",
                             "GenBeanModules=1",
                             "Line=Timer1"};
    EXPECT_EQ(lines, expected);

    TGenerationContents back;
    // Entry 0 is the [Options] header, so reading begins at 1. The last check expects the cursor
    // behind all 35 lines.
    int cursor = 1;
    ReadGenerationInfo(lines, cursor, *sts, back);
    // The stored project folder does not exist here: the current one serves.
    EXPECT_EQ(back.GenProjectDir, sts->ProjectDir);
    EXPECT_EQ(back.GenAbs[0], sts->ProjectDir + "Code/");
    EXPECT_EQ(back.GenAbs[1], sts->ProjectDir + "Code/Drv/");
    EXPECT_EQ(back.GenAbs[2], sts->ProjectDir); // Doc does not exist
    EXPECT_EQ(back.GenExtraFiles[0].Type, 7);
    ASSERT_TRUE(back.GenEventModules.has_value());
    ASSERT_EQ(back.GenEventModules->size(), 2u);
    EXPECT_EQ(back.GenEventModules->at(0).Methods,
              (std::vector<std::string>{"Timer1_OnInterrupt"}));
    EXPECT_EQ(back.GenEventModules->at(1).Methods, std::vector<std::string>{});
    EXPECT_TRUE(back.LinkerFileGenerated);
    // The reader also stores the resolved folders in the status record, which is why it takes sts
    // as well as the contents.
    EXPECT_EQ(sts->GenerationInfo.LastGenDriversDir, sts->ProjectDir + "Code/Drv/");
    EXPECT_EQ(cursor, static_cast<int>(lines.size()));
}

TEST_F(GenerationInfoTest, AbsoluteStoredDirectoryIsEmptied) {
    const std::string code = sts->ProjectDir + "Code/";
    // There is no section header in these lines, so the cursor starts at 0. The folder exists
    // because SetUp creates Code/Drv.
    const TLines lines = {"DestEventsDirectory=" + code};
    TGenerationContents gen;
    int cursor = 0;
    ReadGenerationInfo(lines, cursor, *sts, gen);
    EXPECT_EQ(gen.Dest[0], "");
    EXPECT_EQ(gen.GenAbs[0], code);
}

// A folder stored absolute reads back with an empty text, and is written absolute again, so
// that it outlives any number of saves; a text a generation records takes its place.
TEST_F(GenerationInfoTest, AnAbsoluteStoredDirectoryIsWrittenBackAsItsFolder) {
    // Elsewhere is a sibling of the project folder, so no text relative to the project could stand
    // in for it without leaving the project.
    const std::string code = folder.File("Elsewhere/Code") + "/";
    MakeDirectories(code);
    TLines lines = {"[Options]", "DestEventsDirectory=" + code, "DestDriversSubDirectory=Drv\\",
                    "DestDocumentationDirectory="};
    TGenerationContents gen;
    // The second pass reads what the first one wrote. A folder kept in memory but lost from the
    // lines would fail there.
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        int cursor = 1;
        // Emptying the contents leaves the lines as the only way for the folder to reach the next
        // save.
        gen = {};
        ReadGenerationInfo(lines, cursor, *sts, gen);
        EXPECT_EQ(gen.Dest[0], "");
        EXPECT_EQ(gen.GenAbs[0], code);
        EXPECT_EQ(sts->GenerationInfo.LastGenEventsDir, code);
        lines.clear();
        WriteGenerationInfo(lines, *sts, gen);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "DestEventsDirectory=" + code),
                  lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), "DestDriversSubDirectory=Drv\\"),
                  lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), "DestDocumentationDirectory="),
                  lines.end());
    }
    // A generation into the project folder records an empty text, which is what is written.
    RecordGeneratedDest(gen, TGenDir::Events, "");
    // RecordGeneratedDest receives only the text, so the test sets the matching folder itself.
    gen.GenAbs[0] = sts->ProjectDir;
    lines.clear();
    WriteGenerationInfo(lines, *sts, gen);
    // std::find compares whole lines, so this matches only a field with nothing after the equals
    // sign; the former absolute folder would not pass.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "DestEventsDirectory="), lines.end());
}

// The lines hold no [GenFiles] section, so the module list keeps its earlier content, while both
// flags are worked out from the project folder: Blinky.mak was created there and Blinky.ld was
// not.
TEST_F(GenerationInfoTest, WithoutGenFilesTheFlagsComeFromTheFiles) {
    Touch("Blinky.mak", DateA);
    TGenerationContents gen;
    gen.GenSharedModules = {"kept"};
    const TLines lines = {"ProjectName=Blinky", "[Other]"};
    int cursor = 0;
    ReadGenerationInfo(lines, cursor, *sts, gen);
    EXPECT_EQ(gen.GenSharedModules, std::vector<std::string>{"kept"});
    EXPECT_FALSE(gen.LinkerFileGenerated);
    EXPECT_TRUE(gen.MakefileGenerated);
}

TEST_F(GenerationInfoTest, EscapingNamesGetNoDate) {
    TGenerationContents gen;
    gen.GenAbs[1] = sts->ProjectDir + "Code/Drv/";
    // The name ends in .c, so it has the single ShrdAge0 line. Its two steps up lead from Code/Drv
    // to the project folder, outside the drivers folder.
    gen.GenSharedModules = {"..\\..\\secret.c"};
    TLines lines;
    WriteGenerationInfo(lines, *sts, gen);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ShrdAge0=-1"), lines.end());
}

TEST_F(GenerationInfoTest, ClearEmptiesTheDirectories) {
    TGenerationContents gen;
    gen.Dest[0] = "Code\\";
    gen.GenProjectName = "x";
    sts->GenerationInfo.SignalListFile = "s";
    // Clearing covers both places the record is kept, the contents and the GenerationInfo of the
    // status record.
    ClearGenerationInfo(*sts, gen);
    EXPECT_EQ(gen.Dest[0], "");
    EXPECT_EQ(gen.GenProjectName, "");
    EXPECT_EQ(sts->GenerationInfo.SignalListFile, "");
}

// A CPU bean's section may restate the lists; each is taken only where it is the next field,
// and the dates stored after them are compared with the generated files.
TEST_F(GenerationInfoTest, TheCpuSectionsListsAndTheDatesOfTheirFiles) {
    Touch("Code/Drv/Timer1.h", DateA);
    Touch("Code/Drv/Timer1.c", DateB);
    // The lists take entries 0 to 10 and the dates begin at 11. Event modules and all modules are
    // stored here out of order and come back sorted.
    const TLines lines = {"GenSharedModules=2",
                          "Line=Timer1",
                          "Line=readme.txt",
                          "GenEventModules=2",
                          "Line=Main",
                          "Line=Events",
                          "GenMethodsInMain=1",
                          "Line=Go",
                          "GenAllModules=2",
                          "Line=b",
                          "Line=A",
                          "ShrdHeaderAge0=" + std::to_string(DateA),
                          "ShrdCodeAge0=" + std::to_string(DateB),
                          "ShrdAsemblAge0=-1",
                          "[Next]",
                          "XtraAge0=-1"};
    TGenerationContents gen;
    gen.GenAbs[1] = sts->ProjectDir + "Code/Drv/";
    gen.GenExternModules = std::vector<std::string>{"kept"};
    int cursor = 0;
    ReadCpuGenerationLists(lines, cursor, gen);
    EXPECT_EQ(gen.GenSharedModules, (std::vector<std::string>{"Timer1", "readme.txt"}));
    ASSERT_TRUE(gen.GenEventModules.has_value());
    ASSERT_EQ(gen.GenEventModules->size(), 2U);
    EXPECT_EQ((*gen.GenEventModules)[0].Name, "Events");
    // The methods stay with their module through the sorting: Go belongs to Main, now second.
    // Events had no method line and stays unset here, whereas ReadGenerationInfo gives an empty
    // list.
    EXPECT_FALSE((*gen.GenEventModules)[0].Methods.has_value());
    EXPECT_EQ((*gen.GenEventModules)[1].Methods, (std::vector<std::string>{"Go"}));
    EXPECT_EQ(gen.GenAllModules, (std::vector<std::string>{"A", "b"}));
    // No GenExternModules line is present, so the list the contents already had survives.
    EXPECT_EQ(gen.GenExternModules, (std::vector<std::string>{"kept"}));

    // "readme.txt" is no file of the compiler: it has no date to compare.
    EXPECT_FALSE(GeneratedFileDatesDiffer(lines, cursor, *sts, gen));
    Touch("Code/Drv/Timer1.c", DateA);
    // Timer1.c now carries DateA against the stored DateB; one differing file is enough.
    EXPECT_TRUE(GeneratedFileDatesDiffer(lines, cursor, *sts, gen));
    // Restoring the date makes the extra file the only possible cause of the next difference.
    Touch("Code/Drv/Timer1.c", DateB);
    // A date missing from the section (the next one's does not count) differs from any file's.
    gen.GenExtraFiles = {{"notes.c", 0}};
    // notes.c does not exist, and its date would be the same -1 that stands under [Next]. The
    // result is true only because that line lies in another section.
    EXPECT_TRUE(GeneratedFileDatesDiffer(lines, cursor, *sts, gen));
    sts->Compiler = nullptr;
    // With no compiler there are no extensions to find files by, so the lists that differed a
    // moment ago now count as unchanged.
    EXPECT_FALSE(GeneratedFileDatesDiffer(lines, cursor, *sts, gen));
}

// A bean module the last generation wrote counts as missing only when none of its files is left;
// a bean with no module of its own, which all modules does not name, is never looked for.
TEST_F(GenerationInfoTest, ABeanModuleWrittenLastIsMissingWhenNoneOfItsFilesIsLeft) {
    struct TRow {
        std::string name;
        std::vector<std::string> files; // below the drivers folder
        std::optional<std::vector<std::string>> beanModules;
        bool missing;
    };
    // Lamp1 has no file either, but GenAllModules does not name it, so it is skipped. An unset
    // bean list reports nothing even over an empty folder.
    const std::vector<TRow> rows = {
        {"code_and_header", {"Timer1.c", "Timer1.h"}, std::vector<std::string>{"Timer1"}, false},
        {"header_alone", {"Timer1.h"}, std::vector<std::string>{"Timer1"}, false},
        {"no_file", {}, std::vector<std::string>{"Timer1"}, true},
        {"no_module_of_its_own", {"Timer1.c"}, std::vector<std::string>{"Timer1", "Lamp1"}, false},
        {"record_without_bean_modules", {}, std::nullopt, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row has its own folder, so files written for an earlier row cannot satisfy a later
        // one.
        const std::string drivers = sts->ProjectDir + "Code/" + row.name + "/";
        MakeDirectories(drivers);
        for (const std::string& file : row.files) {
            WriteFileAtomic(drivers + file, "x");
        }
        TGenerationContents gen;
        gen.GenAbs[1] = drivers;
        // Cpu and Events have no files in any row. They do not count as missing, because only
        // names in the bean list are looked for.
        gen.GenAllModules = std::vector<std::string>{"Cpu", "Events", "Timer1"};
        gen.GenBeanModules = row.beanModules;
        EXPECT_EQ(GeneratedBeanModuleMissing(*sts, gen), row.missing);
    }
}

} // namespace
} // namespace ds
