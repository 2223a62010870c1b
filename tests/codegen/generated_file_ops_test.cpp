/*
 * Checks how generated files are compared, moved into place and looked up, working on real files
 * in temporary folders. Each test builds its files first, runs one operation and then reads back
 * bytes, dates and write bits. Failed moves are provoked by a disk that returns a chosen error,
 * and the outcome is read from the reported messages, the message boxes and the commit's static
 * flag. The makefile lookup runs table rows against one shared status object, so each row fills in
 * the settings it depends on.
 */
#include "codegen/generated_file_ops.h"

#include "cpu/sample_cpu_fixture.h"
#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "platform/file_system.h"
#include "project/bean_lists.h"
#include "project/cpu_items.h"
#include "template/compiler_desc.h"

#include "items/items_test_support.h"
#include "support/disk_fault_scope.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace ds {
namespace {

// A copy is one with the file's bytes and date; asked again, the answer follows a file or copy
// replaced since by other bytes of the same size and date.
TEST(GeneratedFileOps, ACopyHoldsTheBytesAndDateOfItsFileUntilEitherChanges) {
    const test::TTestFolder folder;
    folder.Write("Code/Cpu.c", "int a;\n");
    const std::string file = folder.File("Code/Cpu.c");
    const std::string copy = file + ".undo";
    // With no copy on disk yet the answer is no, not an error.
    EXPECT_FALSE(IsCopyOf(copy, file));
    ASSERT_TRUE(CopyFileTo(file, copy));
    EXPECT_TRUE(IsCopyOf(copy, file));
    // The same copy is found under backslashes and other letter case, so the comparison cannot
    // rest on the spelling of the path.
    EXPECT_TRUE(IsCopyOf(folder.Path() + "\\CODE\\cpu.c.UNDO", file));
    for (const std::string& changed : {file, copy}) {
        SCOPED_TRACE(changed);
        // The date is taken before the rewrite and put back after it. Both texts are 7 bytes long,
        // so size and date stay equal and the bytes alone tell the two apart.
        const std::optional<std::int64_t> date = FileModTimeNs(changed);
        ASSERT_TRUE(date);
        WriteFileAtomic(changed, "int b;\n");
        SetFileModTimeNs(changed, *date);
        EXPECT_FALSE(IsCopyOf(copy, file));
        // Putting the old bytes back makes the pair match again, which also gives the second pass,
        // over the copy, a matching pair to start from.
        WriteFileAtomic(changed, "int a;\n");
        SetFileModTimeNs(changed, *date);
        EXPECT_TRUE(IsCopyOf(copy, file));
    }
    // One second in nanoseconds: the bytes are still equal here, so the date alone makes the
    // answer no.
    SetFileModTimeNs(copy, FileModTimeNs(file).value_or(0) + 1000000000);
    EXPECT_FALSE(IsCopyOf(copy, file));
}

TEST(GeneratedFileOps, MovesAFileOverAWriteProtectedOneAndMakesItWritable) {
    const test::TTestFolder folder;
    folder.Write("Temp/new.c", "int x;\n");
    folder.Write("Code/Cpu.c", "old\n");
    SetUserWriteBit(folder.File("Code/Cpu.c"), false);
    // Stops the test if the protection did not take hold, since the move would then prove nothing.
    ASSERT_FALSE(HasUserWriteBit(folder.File("Code/Cpu.c")));

    EXPECT_TRUE(MoveFileWritable(folder.File("Temp/new.c"), folder.File("Code/Cpu.c")));
    EXPECT_EQ(folder.Read("Code/Cpu.c"), "int x;\n");
    EXPECT_TRUE(HasUserWriteBit(folder.File("Code/Cpu.c")));
    // The source is gone afterwards, so this is a move and not a copy.
    EXPECT_FALSE(FileExists(folder.File("Temp/new.c")));

    // A new destination is writable as well, whatever its source was.
    folder.Write("Temp/other.h", "h\n");
    // The protection sits on the source this time and must not travel to the new file.
    SetUserWriteBit(folder.File("Temp/other.h"), false);
    EXPECT_TRUE(MoveFileWritable(folder.File("Temp/other.h"), folder.File("Code/Cpu.h")));
    EXPECT_TRUE(HasUserWriteBit(folder.File("Code/Cpu.h")));
}

// A destination that cannot be replaced is the run's error naming the system's error code, and
// the commit goes on with the next one; a destination held busy is told in an error box as well.
TEST(GeneratedFileOps, AnUnreplacedDestinationNamesTheSystemsErrorCode) {
    struct TRow {
        const char* name;
        int error;
        bool box;
    };
    const TRow rows[] = {{"busy", EBUSY, true}, {"denied", EACCES, false}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new environment for each row keeps the reported messages to those of one failed move.
        const test::TItemsEnv env;
        test::TRecordingResponder responder(ModalNo);
        const test::TTestFolder folder;
        folder.Write("Temp/Cpu.c", "new\n");
        folder.Write("Temp/Lamp.c", "lamp\n");
        folder.Write("Code/Cpu.c", "old\n");
        const std::string cpu = folder.File("Code/Cpu.c");
        const TGenerationCommit commit;
        {
            // The fault covers renames in this block alone; the move of Lamp.c further down needs
            // a working disk.
            const test::TDiskFaultScope disk(
                test::FailingDisk(DiskCallBit(TDiskCall::Rename), row.error));
            EXPECT_FALSE(MoveIntoPlace(env.Status(), folder.File("Temp/Cpu.c"), cpu));
        }
        const std::string text =
            "Error (" + std::to_string(row.error) + ") during writing to file: " + cpu;
        EXPECT_EQ(env.Reported(), std::vector<std::string>{"Code Generator: ERROR: " + text});
        const auto box = std::find(responder.texts.begin(), responder.texts.end(), text);
        // This has to be an assertion that stops the test: the index computed below is valid only
        // if the text was found.
        ASSERT_EQ(box != responder.texts.end(), row.box);
        if (row.box) {
            // Kinds and texts run in parallel, so the position of the text gives the kind of the
            // same box.
            EXPECT_EQ(responder.kinds[std::size_t(box - responder.texts.begin())], TMsgKind::Error);
        }
        EXPECT_EQ(folder.Read("Code/Cpu.c"), "old\n");
        // The failure is read through a static member, as the commit object is not passed to the
        // move.
        EXPECT_TRUE(TGenerationCommit::LeftFileUnwritten());
        EXPECT_TRUE(
            MoveIntoPlace(env.Status(), folder.File("Temp/Lamp.c"), folder.File("Code/Lamp.c")));
        EXPECT_EQ(folder.Read("Code/Lamp.c"), "lamp\n");
    }
}

struct TMakefileRow {
    const char* name;
    bool withCpu;
    bool generated;
    const char* ext;
    std::vector<const char*> files;
    const char* expected; // file name under the compiled-files folder; "" for none
};

class GeneratedFileOpsMakefile : public ::testing::Test {
protected:
    GeneratedFileOpsMakefile() {
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
    }

    test::TItemsEnv env;
    test::TRecordingResponder responder;
    // Members are built before the constructor's body runs, so the data roots are in place when
    // the item classes are registered.
    const test::TTestDataRoots roots{test::TTestDataRoots::RepositoryData()};
};

TEST_F(GeneratedFileOpsMakefile, NamesTheMakefileOfTheLastGeneration) {
    const auto cpu = test::MakeSampleCpu(env.Status());
    ASSERT_NE(cpu, nullptr);
    // The rows fix the search order: the compiler's own extension, then "mak", then the plain
    // "makefile". The extension "---" ends the search, so Blink.mak is not named even though it
    // exists.
    const std::vector<TMakefileRow> rows = {
        {"no_cpu", false, true, "cmk", {"Blink.cmk"}, ""},
        {"never_generated", true, false, "cmk", {"Blink.cmk"}, ""},
        {"compiler_extension",
         true,
         true,
         "cmk",
         {"Blink.cmk", "Blink.mak", "makefile"},
         "Blink.cmk"},
        {"extension_missing_mak", true, true, "cmk", {"Blink.mak", "makefile"}, "Blink.mak"},
        {"no_makefile_compiler", true, true, "---", {"Blink.mak", "makefile"}, ""},
        {"no_extension_mak", true, true, "", {"Blink.mak"}, "Blink.mak"},
        {"plain_makefile", true, true, "", {"makefile"}, "makefile"},
        {"nothing_there", true, true, "cmk", {}, ""},
    };
    for (const TMakefileRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new folder for each row, so a makefile of an earlier row cannot be found.
        const test::TTestFolder folder;
        for (const char* file : row.files) {
            folder.Write(std::string("Bin/") + file, "all:\n");
        }
        TCompilerDesc compiler;
        compiler.ModuleExt[static_cast<std::size_t>(TModuleKind::Maker)] = row.ext;
        TKS_Sts& sts = env.Status();
        sts.Compiler = &compiler;
        sts.Cpu = row.withCpu ? cpu.get() : nullptr;
        // An empty folder name stands for a project that was never generated.
        sts.GenerationInfo.LastGenCompiledDir = row.generated ? folder.File("Bin") + "/" : "";
        sts.GenerationInfo.LastGenProjectName = "Blink";
        const std::string expected =
            *row.expected == 0 ? std::string() : folder.File("Bin") + "/" + row.expected;
        EXPECT_EQ(GetMakefileName(sts), expected);
        // The compiler lives for one pass and the CPU for this test, while the status belongs to
        // the fixture and outlives both, so neither pointer may stay behind.
        sts.Cpu = nullptr;
        sts.Compiler = nullptr;
    }
}

} // namespace
} // namespace ds
