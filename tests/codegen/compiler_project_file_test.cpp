// The compiler project file: generated source lines merged into the user's file by the
// description's patterns, a renamed project carried over, and the plain rewrite with its undo.
#include "codegen/compiler_project_file.h"

#include "foundation/ks_sts.h"
#include "platform/file_date.h"
#include "platform/file_system.h"
#include "template/compiler_desc.h"

#include "support/recording_responder.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

// A description whose patterns recognise "[Sources]" as a section, "File=Blink.c" as a file line
// and "Name=Blink" as a line holding the project name. The sections named in owned are those the
// merge may replace; UpdateProjectFile selects merging over a plain rewrite.
TCompilerDesc SectionCompiler(std::vector<std::string> owned) {
    TCompilerDesc compiler;
    compiler.Name = "Tcc";
    compiler.ModuleExt[static_cast<std::size_t>(TModuleKind::Project)] = "prj";
    compiler.UpdateProjectFile = true;
    compiler.ProjectSectionSyntax = "[#M#]";
    compiler.ProjectFileSyntax = "File=#P#";
    compiler.ProjectRenameProjectSyntax = "Name=#M#";
    compiler.ProjectUpdateSectionName = std::move(owned);
    return compiler;
}

// Without sections the section pattern is cleared, and the merge works on file lines alone. An
// empty renamedFrom means that the project kept its name.
struct TMergeRow {
    const char* name;
    std::vector<std::string> owned;
    bool sections;
    TLines existing;
    TLines generated;
    const char* renamedFrom;
    TLines expected;
};

TEST(CompilerProjectFile, MergesGeneratedLinesIntoTheUsersFile) {
    // Without sections, generated lines that are not file lines, such as "Note", are dropped, and
    // the new file lines go where the first old one stood. With sections, the first owned block
    // makes room for the generated owned sections, and an owned "[Headers]" after a foreign
    // "[User]" stays as it was. If no section is named, all count as owned: existing lines before
    // the first section are kept, generated ones there are lost.
    const std::vector<TMergeRow> rows = {
        {"files_replace_the_first_file_line",
         {},
         false,
         {"Name=Blink", "File=old.c", "Opt=1", "File=gone.c", "End"},
         {"[Sources]", "File=Blink.c", "Note", "File=Led.c"},
         "",
         {"Name=Blink", "File=Blink.c", "File=Led.c", "Opt=1", "End"}},
        {"files_at_the_end_without_file_lines",
         {},
         false,
         {"Name=Blink"},
         {"File=Blink.c"},
         "",
         {"Name=Blink", "File=Blink.c"}},
        {"owned_block_replaced_up_to_a_foreign_section",
         {"Sources", "Headers"},
         true,
         {"Name=Blink", "[Options]", "Opt=1", "[Sources]", "File=old.c", "[Headers]", "File=old.h",
          "[User]", "File=mine.c"},
         {"[Sources]", "File=Blink.c", "[Headers]", "File=Blink.h"},
         "",
         {"Name=Blink", "[Options]", "Opt=1", "[Sources]", "File=Blink.c", "[Headers]",
          "File=Blink.h", "[User]", "File=mine.c"}},
        {"second_owned_section_does_not_clear_again",
         {"Sources", "Headers"},
         true,
         {"[Sources]", "File=old.c", "[User]", "File=mine.c", "[Headers]", "File=old.h"},
         {"[Sources]", "File=Blink.c", "[Options]", "Opt=2", "[Headers]", "File=Blink.h"},
         "",
         {"[Sources]", "File=Blink.c", "[Headers]", "File=Blink.h", "[User]", "File=mine.c",
          "[Headers]", "File=old.h"}},
        {"every_section_owned_when_none_named",
         {},
         true,
         {"; top", "[A]", "x", "[B]", "y"},
         {"lost before any section", "[C]", "z"},
         "",
         {"; top", "[C]", "z"}},
        {"renamed_project_lines_take_the_new_name",
         {"Sources"},
         true,
         {"Name=Old", "Title=Old", "[Sources]", "File=Old.c"},
         {"[Sources]", "File=Blink.c"},
         "Old",
         {"Name=Blink", "Title=Old", "[Sources]", "File=Blink.c"}},
    };
    for (const TMergeRow& row : rows) {
        SCOPED_TRACE(row.name);
        TCompilerDesc compiler = SectionCompiler(row.owned);
        if (!row.sections) {
            compiler.ProjectSectionSyntax.clear();
        }
        EXPECT_EQ(MergeCompilerProjectLines(compiler, row.existing, row.generated, row.renamedFrom,
                                            "Blink"),
                  row.expected);
    }
}

// Sets up a project "Blink" in a folder with a blank in its name, so the paths are tested with
// blanks as well. Tests write the old files first, then call WriteCompilerProjectFile and look at
// the files and at the status record.
class CompilerProjectFileWrite : public ::testing::Test {
protected:
    CompilerProjectFileWrite() {
        // The record keeps a pointer to the member, so a test can still change the description
        // afterwards. compiler is declared before sts and therefore outlives it.
        sts->Compiler = &compiler;
        sts->ProjectDir = folder.Path() + "/Prj Dir/";
        sts->ProjectName = "Blink";
        sts->UndoCodeGeneration = true;
    }
    [[nodiscard]] std::string Read(std::string_view name) const {
        return folder.Read("Prj Dir/" + std::string(name));
    }
    [[nodiscard]] bool Exists(std::string_view name) const {
        return FileExists(folder.File("Prj Dir/" + std::string(name)));
    }
    // Pretends that the last generation ran in the same folder under this name; a name other than
    // "Blink" makes the project a renamed one.
    void LastGeneration(std::string_view name) {
        sts->GenerationInfo.LastGenProjectDir = sts->ProjectDir;
        sts->GenerationInfo.LastGenProjectName = name;
    }

    test::TTestFolder folder;
    test::TRecordingResponder responder;
    TCompilerDesc compiler = SectionCompiler({"Sources"});
    std::unique_ptr<TKS_Sts> sts = NewStatusRecord();
};

// The user's own "[User]" section moves to the new file with the rest, while "Name=Old" becomes
// "Name=Blink". The .bup copy holds the old file as it was before the merge.
TEST_F(CompilerProjectFileWrite, ARenamedProjectCarriesTheOldFileOverToTheNewName) {
    folder.Write("Prj Dir/Old.prj", "Name=Old\n[Sources]\nFile=Old.c\n[User]\nFile=mine.c\n");
    LastGeneration("Old");

    WriteCompilerProjectFile(*sts, {"[Sources]", "File=Blink.c"});
    EXPECT_EQ(Read("Blink.prj"), "Name=Blink\n[Sources]\nFile=Blink.c\n[User]\nFile=mine.c\n");
    EXPECT_EQ(Read("Old.prj.bup"), "Name=Old\n[Sources]\nFile=Old.c\n[User]\nFile=mine.c\n");
    EXPECT_EQ(sts->ExternalProjectFile, folder.File("Prj Dir/Blink.prj"));
    EXPECT_EQ(sts->ExternalProjectAge, FileDateOf(folder.File("Prj Dir/Blink.prj")));
}

// In merge mode an empty generation must not empty the owned sections. The file gets no backup,
// but an undo file left from earlier is removed, and the age is set to -1.
TEST_F(CompilerProjectFileWrite, NothingGeneratedLeavesTheUsersFileUntouched) {
    folder.Write("Prj Dir/Blink.prj", "[Sources]\nFile=mine.c\n");
    folder.Write("Prj Dir/Blink.prj.undo", "stale\n");
    WriteCompilerProjectFile(*sts, {});
    EXPECT_EQ(Read("Blink.prj"), "[Sources]\nFile=mine.c\n");
    EXPECT_FALSE(Exists("Blink.prj.bup"));
    EXPECT_FALSE(Exists("Blink.prj.undo"));
    EXPECT_EQ(sts->ExternalProjectAge, -1);
}

// With merging off the old file is not read for its sections: it becomes the undo copy under the
// new project name, and Old.prj disappears.
TEST_F(CompilerProjectFileWrite, RewritesKeepingTheLastGenerationsFileAsUndo) {
    compiler.UpdateProjectFile = false;
    folder.Write("Prj Dir/Old.prj", "old\n");
    LastGeneration("Old");
    WriteCompilerProjectFile(*sts, {"[Sources]", "File=Blink.c"});
    EXPECT_EQ(Read("Blink.prj"), "[Sources]\nFile=Blink.c\n");
    EXPECT_EQ(Read("Blink.prj.undo"), "old\n");
    EXPECT_FALSE(Exists("Old.prj"));
    EXPECT_EQ(sts->ExternalProjectFile, folder.File("Prj Dir/Blink.prj"));

    // Nothing generated: the file goes and is forgotten; its content stays as the undo copy.
    LastGeneration("Blink");
    WriteCompilerProjectFile(*sts, {});
    EXPECT_FALSE(Exists("Blink.prj"));
    EXPECT_EQ(Read("Blink.prj.undo"), "[Sources]\nFile=Blink.c\n");
    EXPECT_EQ(sts->ExternalProjectFile, "");
    EXPECT_EQ(sts->ExternalProjectAge, -1);
}

// The listing is of the parent folder, so this also shows that "Prj Dir" was not created.
TEST_F(CompilerProjectFileWrite, WritesNothingWithoutAProjectExtension) {
    compiler.ModuleExt[static_cast<std::size_t>(TModuleKind::Project)].clear();
    WriteCompilerProjectFile(*sts, {"[Sources]", "File=Blink.c"});
    EXPECT_TRUE(ListDirectory(folder.Path()).empty());
}

} // namespace
} // namespace ds
