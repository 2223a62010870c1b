/*
 * Checks that undoing a generation puts files back from their ".undo" copies, and how those copies
 * are made, dropped or kept when something is missing, switched off or failing. The constructor
 * records a finished generation in the project status and writes the matching files with their
 * copies. The tests then change a condition, call the undo or commit functions and read the files
 * back. In the undo tests "old" shows that a copy was put back and "new" that the file was left
 * alone.
 */
#include "codegen/generation_undo.h"

#include "codegen/generated_file_ops.h"

#include "environment/generation_info.h"
#include "foundation/ks_sts.h"
#include "platform/file_system.h"
#include "project/comp.h"
#include "project/project.h"
#include "template/compiler_desc.h"

#include "support/disk_fault_scope.h"
#include "support/fake_clock.h"
#include "support/test_comp.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

// A project whose last generation replaced one file of every kind undo knows, each leaving
// "old" in its ".undo" copy and "new" in its place.
class GenerationUndoTest : public ::testing::Test {
protected:
    GenerationUndoTest() {
        compiler.ModuleExt[0] = "h";
        compiler.ModuleExt[1] = "c";
        compiler.ModuleExt[2] = "asm";
        compiler.ModuleExt[7] = "ld";
        compiler.ModuleExt[8] = "mak";
        TKS_Sts& sts = project.Status();
        sts.Compiler = &compiler;
        sts.ProjectName = "Blink";
        sts.ProjectDir = folder.Path() + "/";
        sts.UndoCodeGeneration = true;
        TGenerationInfo& gen = sts.GenerationInfo;
        // Only these LastGen fields name the Drivers, Code and Bin folders here, so undo has to
        // find the files through what the last generation recorded.
        gen.LastGenProjectDir = sts.ProjectDir;
        gen.LastGenProjectName = "Blink";
        gen.LastGenDriversDir = folder.File("Drivers") + "/";
        gen.LastGenEventsDir = folder.File("Code") + "/";
        gen.LastGenCompiledDir = folder.File("Bin") + "/";
        cpu = AddComp(0, "Cpu", "Cpu");
        project.SetTargetCpu(cpu);
        project.SetGeneratedCpu(cpu);
        // Selecting the target CPU takes the compiler of its settings.
        sts.Compiler = &compiler;
        (void)AddComp(CompKindFirstBean, "Lamp", "Lamp");
        (void)AddComp(CompKindFirstBean, "Tally2", "Tally"); // renamed since
        // Its file gets an undo copy as well, so the cleared flag is what keeps undo away from it.
        AddComp(CompKindFirstBean, "Idle", "Idle")->SetGenerated(false);
        // A shared module stands for a header and a code file in Drivers, here Both.h and Both.c;
        // the event module below stands for Code/Events.c.
        sts.GenerationContents->GenSharedModules = {"Both"};
        sts.GenerationContents->GenEventModules =
            std::vector<TGenEventModule>{{"Events", std::nullopt}};
        // Table.c is named relative to the code folder, Setup.txt by its full path. No Setup.txt
        // is written, so undo also meets a listed file that has neither contents nor a copy.
        sts.GenerationContents->GenExtraFiles = {
            {"Table.c", 3}, {folder.File("Bin/Setup.txt"), 4}, {"Vectors.c", 2}};
        for (const char* file : Restored) {
            Generated(file);
        }
        // These two have copies but are not in Restored: if they still read "new" after an undo,
        // they were passed over, not merely without a copy.
        Generated("Drivers/Idle.c");
        Generated("Code/Vectors.c");
    }

    // Names relative to the test folder, used both to write the files and to check them. Tally has
    // only its code file, so undo must also cope with a bean whose header is absent.
    static constexpr std::array<const char*, 14> Restored = {
        "Drivers/Cpu.c",  "Drivers/Lamp.h", "Drivers/Lamp.c", "Drivers/Lamp.asm", "Drivers/Tally.c",
        "Drivers/Both.h", "Drivers/Both.c", "Code/Blink.c",   "Code/Blink.h",     "Code/Events.c",
        "Bin/Blink.ld",   "Bin/Blink.mak",  "Code/Table.c",   "Blink.GEN"};

    void Generated(const std::string& rel) const {
        folder.Write(rel, "new");
        folder.Write(rel + ".undo", "old");
    }

    // Adds a component whose recorded name may differ from its present one. "Tally2" is recorded
    // as "Tally", so its file is Drivers/Tally.c. The project takes ownership, and the returned
    // pointer is only borrowed.
    test::TTestComp* AddComp(int kind, std::string_view name, std::string_view lastName) {
        auto comp = std::make_unique<test::TTestComp>(&project.Status(), kind);
        comp->SetName(name);
        int cursor = 0;
        (void)comp->LoadGenerationInfo(TLines{"GenCompName=" + std::string(lastName)}, cursor);
        comp->SetGenerated(true);
        return dynamic_cast<test::TTestComp*>(project.AddNode(std::move(comp)));
    }

    [[nodiscard]] std::string Read(const std::string& rel) const { return folder.Read(rel); }
    [[nodiscard]] bool Exists(const std::string& rel) const { return FileExists(folder.File(rel)); }

    test::TTestFolder folder;
    // Declared before the project, whose status points to it, so that it is destroyed after the
    // project.
    TCompilerDesc compiler;
    TProject project;
    test::TTestComp* cpu = nullptr;
};

TEST_F(GenerationUndoTest, PutsBackEveryUndoCopyOnceOnly) {
    UndoGeneration(project);
    for (const char* file : Restored) {
        SCOPED_TRACE(file);
        EXPECT_EQ(Read(file), "old");
        EXPECT_FALSE(Exists(std::string(file) + ".undo"));
    }
    // Not generated last time, and an extra file of a type undo leaves alone.
    EXPECT_EQ(Read("Drivers/Idle.c"), "new");
    EXPECT_EQ(Read("Code/Vectors.c"), "new");

    // A second undo finds no copy of the generation information and changes nothing.
    Generated("Drivers/Lamp.c");
    UndoGeneration(project);
    EXPECT_EQ(Read("Drivers/Lamp.c"), "new");
    EXPECT_TRUE(Exists("Drivers/Lamp.c.undo"));
}

TEST_F(GenerationUndoTest, AfterAFailedGenerationNothingChanges) {
    // The copies are all still there, so this flag alone has to hold undo back from the files.
    project.SetLastGenerationFailed(true);
    UndoGeneration(project);
    // Only the generation information was read again, and it names no generated bean.
    EXPECT_FALSE(project.GetBean(0)->Generated());
    for (const char* file : Restored) {
        SCOPED_TRACE(file);
        EXPECT_EQ(Read(file), "new");
        EXPECT_TRUE(Exists(std::string(file) + ".undo"));
    }
}

TEST_F(GenerationUndoTest, NothingWithoutAGeneratedCpuOrCompiler) {
    project.SetGeneratedCpu(nullptr);
    UndoGeneration(project);
    // The CPU is put back before the compiler is taken away, so each call lacks just one of the
    // two and tests that condition alone.
    project.SetGeneratedCpu(cpu);
    project.Status().Compiler = nullptr;
    UndoGeneration(project);
    EXPECT_EQ(Read("Drivers/Lamp.c"), "new");
    EXPECT_EQ(Read("Blink.GEN"), "new");
}

TEST_F(GenerationUndoTest, UndoCopyFollowsTheOption) {
    folder.Write("Code/Main.c.undo", "stale");
    folder.Write("Code/Main.c", "before");
    const std::string main = folder.File("Code/Main.c");
    // The stale copy is replaced by the contents the file has now, and the copy takes over the
    // file's modification time.
    EXPECT_TRUE(KeepUndoCopy(project.Status(), main, main));
    EXPECT_EQ(Read("Code/Main.c.undo"), "before");
    EXPECT_EQ(FileModTimeNs(main + ".undo"), FileModTimeNs(main));

    // A file that did not exist before has no copy: a stale one would undo another generation.
    folder.Write("Code/New.c.undo", "stale");
    // Having nothing to copy counts as success, so a new file does not stop a commit.
    EXPECT_TRUE(
        KeepUndoCopy(project.Status(), folder.File("Code/New.c"), folder.File("Code/New.c")));
    EXPECT_FALSE(Exists("Code/New.c.undo"));

    // With the option off the call still succeeds, but it removes the copy made above, so none
    // stays behind from an earlier generation.
    project.Status().UndoCodeGeneration = false;
    EXPECT_TRUE(KeepUndoCopy(project.Status(), main, main));
    EXPECT_FALSE(Exists("Code/Main.c.undo"));
}

// A copy that cannot be made keeps the older one, is an error of the run and stops the commit:
// no module is replaced after it, and nothing is left beside the files.
TEST_F(GenerationUndoTest, AFailedCopyKeepsTheOlderOneAndStopsTheCommit) {
    test::TScopedFakeClock clock;
    folder.Write("Code/Main.c.undo", "older");
    folder.Write("Code/Main.c", "before");
    folder.Write("Code/Next.c", "next");
    const std::string main = folder.File("Code/Main.c");
    // In scope during both failing calls, which are not handed it. HasStopped is static too, so
    // the stop is shared state and not something passed along.
    const TGenerationCommit commit;
    {
        // The faults are confined to this block. The disk works again for the move below, so that
        // refusal comes from the stopped commit and not from the disk.
        const test::TDiskFaultScope disk(
            test::FailingDisk(DiskCallBit(TDiskCall::Open) | DiskCallBit(TDiskCall::Rename)));
        EXPECT_FALSE(KeepUndoCopy(project.Status(), main, main));
    }
    EXPECT_EQ(Read("Code/Main.c.undo"), "older");
    EXPECT_TRUE(TGenerationCommit::HasStopped());
    EXPECT_EQ(project.Status().ErrorReport().ErrorCount(), 1);

    folder.Write("Code/Next.new", "new");
    // The new file is ready and its destination exists, yet the move is refused. The refusal is
    // reported as well, which takes the error count from 1 to 2.
    EXPECT_FALSE(
        MoveIntoPlace(project.Status(), folder.File("Code/Next.new"), folder.File("Code/Next.c")));
    EXPECT_EQ(Read("Code/Next.c"), "next");
    EXPECT_EQ(project.Status().ErrorReport().ErrorCount(), 2);
    for (const TDirEntry& entry : ListDirectory(folder.File("Code"))) {
        EXPECT_FALSE(entry.name.starts_with(".ds-")) << entry.name;
    }
}

TEST_F(GenerationUndoTest, RestoreWithoutCopyKeepsTheFile) {
    folder.Write("Code/Alone.c", "mine");
    // Without a copy the result is false and the file stays as it is; Blink.c below has the copy
    // written by the constructor, so it is restored.
    EXPECT_FALSE(RestoreFromUndo(folder.File("Code/Alone.c")));
    EXPECT_EQ(Read("Code/Alone.c"), "mine");
    EXPECT_TRUE(RestoreFromUndo(folder.File("Code/Blink.c")));
    EXPECT_EQ(Read("Code/Blink.c"), "old");
}

} // namespace
} // namespace ds
