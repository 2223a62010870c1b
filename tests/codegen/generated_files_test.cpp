/*
 * Checks which files a project claims as its own from the last generation. The fixture lays out a
 * project together with the folders its last run wrote to, and the tests ask for files by a mask
 * of flags. The answer is an ordered list, so order and repeats count as much as the names. It
 * draws on the project's nodes, on the recorded lists of modules and extra files, and on what lies
 * on disk. A final test checks the matching of a single path against the recorded extra files.
 */
#include "codegen/generated_files.h"

#include "project/comp.h"
#include "project/documentation.h"
#include "project/project.h"

#include "environment/generation_info.h"
#include "foundation/ks_sts.h"
#include "platform/file_system.h"
#include "template/compiler_desc.h"

#include "support/test_comp.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

// A project whose last generation wrote into folders of a temporary folder: the CPU module
// "Cpu", the bean modules "Lamp" (with header) and "Tally", the shared modules "OnlyHead" (a
// header alone) and "Both", the main module, the project documents, a documentation file, the
// linker file and makefile and three extra files.
class GeneratedFilesTest : public ::testing::Test {
protected:
    GeneratedFilesTest() {
        // The slots supply the extensions that turn a name into a file: slot 1 makes "Lamp" into
        // Lamp.c, slot 7 makes "Blink" into Blink.ld.
        compiler.ModuleExt[0] = "h";
        compiler.ModuleExt[1] = "c";
        compiler.ModuleExt[7] = "ld";
        compiler.ModuleExt[8] = "mak";
        compiler.ModuleExt[11] = "txt";
        TKS_Sts& sts = project.Status();
        sts.ProjectName = "Blink";
        // The present folder differs on purpose from the last generation's "Code". The main module
        // is expected under "Code", so a lookup that used the present folder would fail.
        sts.EventsDirAbs = Dir("Code Now");
        TGenerationInfo& gen = sts.GenerationInfo;
        gen.LastGenDriversDir = Dir("Drivers");
        gen.LastGenEventsDir = Dir("Code");
        gen.LastGenDocDir = Dir("Doc");
        gen.LastGenCompiledDir = Dir("Bin");
        gen.LastGenProjectName = "Blink";
        // Tally.c and Gone.c are left out on purpose. A bean's module is listed even if it does
        // not exist, while a missing extra file is dropped.
        for (const char* file :
             {"Drivers/Cpu.c", "Drivers/Lamp.c", "Drivers/Lamp.h", "Drivers/OnlyHead.h",
              "Drivers/Both.c", "Drivers/Both.h", "Code/Blink.c", "Code/Blink.h", "Doc/Blink.txt",
              "Doc/Blink_SIGNALS.txt", "Doc/Notes.txt", "Bin/Blink.ld", "Bin/Blink.mak",
              "Code/Table.c", "Code/Setup.txt", "Code/Vectors.c"}) {
            folder.Write(file, "x");
        }
        // The raw pointer is kept for the tests, and the project takes ownership through the
        // unique_ptr on the next line.
        cpu = AddComp(0, "Cpu");
        (void)project.AddNode(std::unique_ptr<TPrjNode>(cpu));
        project.SetTargetCpu(cpu);
        lamp = AddComp(CompKindFirstBean, "Lamp");
        tally = AddComp(CompKindFirstBean, "Tally");
        idle = AddComp(CompKindFirstBean, "Idle");
        for (TComp* bean : {lamp, tally, idle}) {
            (void)project.AddNode(std::unique_ptr<TPrjNode>(bean));
        }
        // Idle is a bean like the others but was not generated, so no list of files may name it.
        idle->SetGenerated(false);
        auto doc = std::make_unique<TDocumentation>(&sts);
        doc->SetName("Notes.txt");
        (void)project.AddNode(std::move(doc));
        // Set for the linker file and not for the makefile, which is why flag 0x0020 finds a file
        // and 0x0040 finds none.
        gen.LinkerFileGenerated = true;
        // Selecting the target CPU takes the compiler of its settings.
        sts.Compiler = &compiler;
        sts.GenerationContents->GenSharedModules = {"OnlyHead", "Both"};
        // The number beside each name decides which flag selects it: 3 and 4 go with 0x2000, 5
        // with 0x4000 and 2 with 0x8000.
        sts.GenerationContents->GenExtraFiles = {
            {"Table.c", 3}, {"Setup.txt", 5}, {"Vectors.c", 2}, {"Gone.c", 4}};
    }

    [[nodiscard]] std::string Dir(std::string_view name) const { return folder.File(name) + "/"; }
    [[nodiscard]] std::string File(std::string_view rel) const { return folder.File(rel); }

    // A component generated last time under its own name.
    test::TTestComp* AddComp(int kind, std::string_view name) {
        // Ownership is not taken here; the caller must hand the component to the project.
        auto* comp = new test::TTestComp(&project.Status(), kind);
        comp->SetName(name);
        int cursor = 0;
        (void)comp->LoadGenerationInfo(TLines{"[X]"}, cursor);
        // Set after the load, so the component counts as generated whatever the loaded lines left
        // in it.
        comp->SetGenerated(true);
        return comp;
    }

    test::TTestFolder folder;
    TCompilerDesc compiler;
    // Declared after the folder and the compiler, so it is destroyed before them; its status
    // points to the compiler until then.
    TProject project;
    // These four pointers are borrowed from the project, which owns the components.
    test::TTestComp* cpu = nullptr;
    test::TTestComp* lamp = nullptr;
    test::TTestComp* tally = nullptr;
    test::TTestComp* idle = nullptr;
};

TEST_F(GeneratedFilesTest, FlagsSelectTheFilesInOrder) {
    struct TRow {
        const char* name;
        unsigned flags;
        std::vector<std::string> files; // below the temporary folder
    };
    // Flags can be combined: 0x0485 is 0x0400, 0x0080, 0x0004 and 0x0001, which asks for
    // documents, main module, CPU module and generated beans in one call. The result follows a
    // fixed order of steps, not the order of the bits.
    const std::vector<TRow> rows = {
        {"cpu_module", 0x0004, {"Drivers/Cpu.c"}},
        // Tally's module does not exist, so only Lamp's gets a header counterpart.
        {"generated_beans", 0x0001, {"Drivers/Lamp.c", "Drivers/Tally.c", "Drivers/Lamp.h"}},
        {"bean_modules_without_list",
         0x0002,
         {"Drivers/Lamp.c", "Drivers/Tally.c", "Drivers/Lamp.h"}},
        {"shared_header_alone_listed_once",
         0x1000,
         {"Drivers/OnlyHead.h", "Drivers/Both.c", "Drivers/Both.h"}},
        {"main_module_of_last_generation", 0x0080, {"Code/Blink.c", "Code/Blink.h"}},
        {"project_documents", 0x0400, {"Doc/Blink.txt", "Doc/Blink_SIGNALS.txt"}},
        {"documentation_nodes", 0x0800, {"Doc/Notes.txt"}},
        {"linker_file", 0x0008, {"Bin/Blink.ld"}},
        {"linker_file_generated", 0x0020, {"Bin/Blink.ld"}},
        {"makefile", 0x0010, {"Bin/Blink.mak"}},
        {"makefile_not_generated", 0x0040, {}},
        {"extra_files_3_and_4", 0x2000, {"Code/Table.c"}},
        {"extra_files_5", 0x4000, {"Code/Setup.txt"}},
        {"extra_files_2", 0x8000, {"Code/Vectors.c"}},
        {"extra_files_from_last_to_first",
         0xE000,
         {"Code/Vectors.c", "Code/Setup.txt", "Code/Table.c"}},
        // Headers come after every module, from the last module back, before the documents.
        {"steps_in_order",
         0x0485,
         {"Drivers/Cpu.c", "Drivers/Lamp.c", "Drivers/Tally.c", "Code/Blink.c", "Code/Blink.h",
          "Drivers/Lamp.h", "Doc/Blink.txt", "Doc/Blink_SIGNALS.txt"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> expected;
        for (const std::string& file : row.files) {
            expected.push_back(File(file));
        }
        // Comparing whole vectors makes a wrong order or a file listed twice fail as well as a
        // missing one.
        EXPECT_EQ(ProjectGeneratedFiles(project, row.flags), expected);
    }
}

TEST_F(GeneratedFilesTest, LinkerFileNotWrittenLastTimeIsNotListedThoughItExists) {
    // Flag 0x0020 depends on this record of the last run, while 0x0008 names the linker file
    // without it.
    project.Status().GenerationInfo.LinkerFileGenerated = false;
    EXPECT_TRUE(ProjectGeneratedFiles(project, 0x0020).empty());
    EXPECT_EQ(ProjectGeneratedFiles(project, 0x0008),
              std::vector<std::string>{File("Bin/Blink.ld")});
}

TEST_F(GeneratedFilesTest, BeanModulesListIsReadFromLastToFirst) {
    // Once this list is set it replaces the walk over the beans: Tally is no longer named, and Old
    // is, though no such component or file exists.
    project.Status().GenerationContents->GenBeanModules = std::vector<std::string>{"Lamp", "Old"};
    EXPECT_EQ(ProjectGeneratedFiles(project, 0x0002),
              (std::vector<std::string>{File("Drivers/Old.c"), File("Drivers/Lamp.c"),
                                        File("Drivers/Lamp.h")}));
}

TEST_F(GeneratedFilesTest, NoFilesWithoutAValidLastGeneration) {
    project.SetLastGenerationFailed(true);
    // The inner call reports that it has no valid answer, which the wrapper below turns into an
    // empty list.
    EXPECT_FALSE(project.getGeneratedFiles(0xFFFF, LastGenerationListsOf(project.Status())));
    EXPECT_TRUE(ProjectGeneratedFiles(project, 0xFFFF).empty());
    // Cleared again so that the next refusal can come only from the CPU not having been generated.
    project.SetLastGenerationFailed(false);
    cpu->SetGenerated(false);
    EXPECT_FALSE(project.getGeneratedFiles(0x0004, LastGenerationListsOf(project.Status())));
}

// Documentation names resolve against the last documentation folder whatever the process's
// current directory is; one that would leave it, or an empty one, is skipped.
TEST_F(GeneratedFilesTest, DocumentationResolvesAgainstTheDocumentationFolder) {
    TKS_Sts& sts = project.Status();
    // The new nodes join Notes.txt, and the expected list starts with the one added last, so
    // documentation is read from last to first. The backslash in the last name counts as a folder
    // separator.
    for (const char* name : {"..\\Outside.txt", "", "Sub\\Deep.txt"}) {
        auto doc = std::make_unique<TDocumentation>(&sts);
        doc->SetName(name);
        (void)project.AddNode(std::move(doc));
    }
    folder.Write("Doc/Sub/Deep.txt", "x");
    // Taken before and after the call to show that resolving the names does not leave the process
    // in another folder.
    const std::string currentDir = AbsolutePath(".");
    EXPECT_EQ(ProjectGeneratedFiles(project, 0x0800),
              (std::vector<std::string>{File("Doc/Sub/Deep.txt"), File("Doc/Notes.txt")}));
    EXPECT_EQ(AbsolutePath("."), currentDir);
}

// Without exact, a folder or extension missing on either side matches anything: "/Gen/Out/Table"
// fits Table.c, and "/Any/Other.h" fits the bare "Other.h". Parts that both sides have must still
// agree, letter case aside. With exact, the bare "Table.c" no longer matches.
TEST(GeneratedExtraFile, EmptyPartsMatchOnlyWithoutExact) {
    TLastGenerationLists lists;
    lists.extraFiles = {{"/Gen/Out/Table.c", 3}, {"Other.h", 4}};
    struct TRow {
        const char* name;
        const char* path;
        bool exact;
        bool expected;
    };
    const std::vector<TRow> rows = {
        {"bare_name", "Table.c", false, true},
        {"bare_name_exact", "Table.c", true, false},
        {"letter_case", "/gen/out/TABLE.C", true, true},
        {"other_folder", "/Gen/In/Table.c", false, false},
        {"other_extension", "/Gen/Out/Table.h", false, false},
        {"entry_without_folder", "/Any/Other.h", false, true},
        {"no_extension", "/Gen/Out/Table", false, true},
        {"other_name", "Chart.c", false, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TProject::IsGeneratedExtraFile(row.path, row.exact, lists), row.expected);
    }
}

} // namespace
} // namespace ds
