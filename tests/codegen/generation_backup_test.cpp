/*
 * Drives the bean-module backup package through its life in a temporary folder. A run opens the
 * package with StartGenerationBackup, stores module texts with BackupBeanModule and moves the
 * result to ~LASTGEN with RotateGenerationBackup, in that order. A fresh TGenerationRun then opens
 * the rotated package, and the tests compare its texts and stamp lines. The fixture's status
 * record and folder carry state from one generation to the next, and OverwriteBeanDrv decides
 * whether a package is kept at all.
 */
#include "codegen/generation_backup.h"

#include "codegen/generation_run.h"

#include "foundation/file_pak.h"
#include "foundation/ks_sts.h"
#include "platform/file_system.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace ds {
namespace {

class GenerationBackupTest : public ::testing::Test {
protected:
    GenerationBackupTest() {
        // The trailing slash matters: module paths are formed by appending a bare name such as
        // "Lamp.c".
        sts->DriversDirAbs = folder.File("Drivers") + "/";
        sts->GenerationInfo.LastGenDriversDir = sts->DriversDirAbs;
        // 2 is the smart setting that keeps a package; tests switch to 1 to turn it off.
        sts->OverwriteBeanDrv = 2;
        MakeDirectories(folder.File("Drivers"));
        folder.Write("Temp/Lamp.tmp", "lamp text\n");
    }

    [[nodiscard]] bool Exists(std::string_view rel) const { return FileExists(folder.File(rel)); }

    // One generation: the package made, one bean module stored, rotated.
    void Generate(const TStampLineList& stamps, std::string_view text) {
        folder.Write("Temp/Lamp.tmp", text);
        TGenerationRun run;
        run.StampLines = stamps;
        StartGenerationBackup(*sts, run);
        BackupBeanModule(run, folder.File("Temp/Lamp.tmp"), sts->DriversDirAbs + "Lamp.c");
        RotateGenerationBackup(*sts, run);
    }

    test::TTestFolder folder;
    std::unique_ptr<TKS_Sts> sts = NewStatusRecord();
};

TEST_F(GenerationBackupTest, SmartRunRotatesItsPackageForTheNextRun) {
    const TStampLineList stamps = {{"Lamp.c", 3}, {"Lamp.c", 7}, {"Tally.h", 0}};
    Generate(stamps, "first\n");
    EXPECT_FALSE(Exists("Drivers/GenBackup.pak"));
    EXPECT_FALSE(Exists("Drivers/GenBackup.pak.index"));
    EXPECT_TRUE(Exists("Drivers/~LASTGEN/GenBackup.pak.index"));

    Generate({{"Lamp.c", 1}}, "second\n");
    TGenerationRun next;
    TFilePak* last = OpenLastGenerationBackup(*sts, next);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(OpenLastGenerationBackup(*sts, next), last); // opened once per run
    // The entry is found by bare file name, though the module was stored under its full path.
    const int lamp = last->IndexOf("Lamp.c");
    ASSERT_GE(lamp, 0);
    EXPECT_EQ(last->ExtractStream(lamp), "second\n");
    EXPECT_EQ(LoadBackupStampLines(*last), (TStampLineList{{"Lamp.c", 1}}));
    // The module and the stamp-line entry; nothing of the first generation has piled up.
    EXPECT_EQ(last->Count(), 2);
}

// A module left unwritten keeps the last generation's text and time-stamp lines in the new
// package; the run's lines of the text that was not written are not recorded. Without a last
// text the module has neither.
TEST_F(GenerationBackupTest, AnUnwrittenModuleKeepsTheLastTextAndStampLines) {
    const std::string lamp = sts->DriversDirAbs + "Lamp.c";
    const std::string tally = sts->DriversDirAbs + "Tally.c";
    folder.Write("Temp/Tally.tmp", "tally\n");
    // The order matters because both passes share one folder: the first needs it without a last
    // package.
    for (const bool generatedBefore : {false, true}) {
        SCOPED_TRACE(generatedBefore ? "generated_before" : "first_generation");
        if (generatedBefore) {
            Generate({{lamp, 3}, {lamp, 7}, {tally, 1}}, "first\n");
        }
        folder.Write("Temp/Lamp.tmp", "second\n");
        TGenerationRun run;
        run.StampLines = {{lamp, 4}, {tally, 2}};
        StartGenerationBackup(*sts, run);
        BackupBeanModule(run, folder.File("Temp/Lamp.tmp"), lamp);
        BackupBeanModule(run, folder.File("Temp/Tally.tmp"), tally);
        // Must come after the new text is stored and before rotation, while the last package can
        // still supply "first".
        KeepLastBeanModule(*sts, run, lamp);
        RotateGenerationBackup(*sts, run);

        TGenerationRun next;
        TFilePak* last = OpenLastGenerationBackup(*sts, next);
        ASSERT_NE(last, nullptr);
        const int at = last->IndexOf("Lamp.c");
        if (generatedBefore) {
            ASSERT_GE(at, 0);
            EXPECT_EQ(last->ExtractStream(at), "first\n");
            // Lamp's 3 and 7 come from the last package in place of this run's 4, while tally,
            // which was written, takes this run's 2.
            EXPECT_EQ(LoadBackupStampLines(*last),
                      (TStampLineList{{lamp, 3}, {lamp, 7}, {tally, 2}}));
        } else {
            EXPECT_LT(at, 0);
            EXPECT_EQ(LoadBackupStampLines(*last), (TStampLineList{{tally, 2}}));
        }
    }
}

TEST_F(GenerationBackupTest, StampLinesRoundTripInTheirOrder) {
    TStampLineList stamps = {{"b.c", 2}, {"A.c", 9}, {"a.c", 4}, {"B.c", 1}};
    SortStampLines(stamps);
    // Names compare without regard to case and equal names keep their input order: A.c=9 stays
    // before a.c=4, and b.c=2 before B.c=1.
    EXPECT_EQ(stamps, (TStampLineList{{"A.c", 9}, {"a.c", 4}, {"b.c", 2}, {"B.c", 1}}));
    Generate(stamps, "x\n");
    TGenerationRun next;
    TFilePak* last = OpenLastGenerationBackup(*sts, next);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(LoadBackupStampLines(*last), stamps);
}

TEST_F(GenerationBackupTest, NonSmartRunLeavesNoPackage) {
    Generate({}, "smart\n");
    folder.Write("Drivers/GenBackup.pak", "stale");
    folder.Write("Drivers/GenBackup.pak.Index", "stale");
    sts->OverwriteBeanDrv = 1;
    TGenerationRun run;
    StartGenerationBackup(*sts, run);
    EXPECT_EQ(run.Backup, nullptr);
    BackupBeanModule(run, folder.File("Temp/Lamp.tmp"), sts->DriversDirAbs + "Lamp.c");
    RotateGenerationBackup(*sts, run);
    EXPECT_FALSE(Exists("Drivers/GenBackup.pak"));
    EXPECT_FALSE(Exists("Drivers/GenBackup.pak.Index"));
    // The package rotated by the earlier smart generation must go as well, or a later run would
    // compare against outdated text.
    EXPECT_FALSE(Exists("Drivers/~LASTGEN/GenBackup.pak"));
    EXPECT_FALSE(Exists("Drivers/~LASTGEN/GenBackup.pak.index"));
    TGenerationRun next;
    EXPECT_EQ(OpenLastGenerationBackup(*sts, next), nullptr);
}

TEST_F(GenerationBackupTest, SmartGenerationTurnedOffDuringTheCommitDropsThePackage) {
    TGenerationRun run;
    StartGenerationBackup(*sts, run);
    ASSERT_NE(run.Backup, nullptr);
    BackupBeanModule(run, folder.File("Temp/Lamp.tmp"), sts->DriversDirAbs + "Lamp.c");
    // The package is already open here, so rotation has to consult the setting again.
    sts->OverwriteBeanDrv = 1;
    RotateGenerationBackup(*sts, run);
    EXPECT_FALSE(Exists("Drivers/GenBackup.pak"));
    EXPECT_FALSE(Exists("Drivers/~LASTGEN/GenBackup.pak"));
}

TEST_F(GenerationBackupTest, NoLastPackageBeforeTheFirstGeneration) {
    TGenerationRun run;
    EXPECT_EQ(OpenLastGenerationBackup(*sts, run), nullptr);
    sts->GenerationInfo.LastGenDriversDir.clear();
    // A second run, so that the first lookup's result cannot answer for the empty folder name.
    TGenerationRun other;
    EXPECT_EQ(OpenLastGenerationBackup(*sts, other), nullptr);
}

TEST_F(GenerationBackupTest, BadStampLineNamesThePackageAndLine) {
    const std::string name = folder.File("Bad.pak");
    {
        // The inner block closes the written package before the same file is opened for reading.
        TFilePak pak(name, false);
        const TLines lines = {"Lamp.c=3", "Lamp.c"};
        pak.AddStrings(StampLinesEntry, &lines);
    }
    TFilePak pak(name, true);
    try {
        (void)LoadBackupStampLines(pak);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // Line numbers count from 1: the entry without "=" is at index 1 and is reported as (2).
        EXPECT_EQ(std::string(e.what()), name + ":AllTimeStampLines.#$%(;(2): Bad time-stamp line");
    }
}

} // namespace
} // namespace ds
