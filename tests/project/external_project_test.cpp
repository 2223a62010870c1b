/*
 * Checks how a project takes in changes made to an external build project, a text file whose file
 * section lists the sources. The fixture describes that file's syntax in a compiler record, adds a
 * CPU bean and two disabled beans to a project, and writes the build project together with its
 * sources. Tests call SyncExternalProject directly, or reach the same reading through
 * CheckExternalProjectFile and LoadFromText, where file dates matter too, and then look at enabled
 * beans and user modules. The last two tests add user modules by path and need no build project.
 */
#include "project/project.h"

#include "project/program.h"

#include "template/compiler_desc.h"

#include "foundation/i_message_responder.h"
#include "foundation/ks_sts.h"
#include "platform/file_date.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include "project/project_test_support.h"
#include "support/test_comp.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

class ExternalProjectTest : public ::testing::Test {
protected:
    ExternalProjectTest() {
        compiler.AnalyzeProjectFile = true;
        // These extensions decide what kind of file a listed name is; a name with some other
        // extension, such as notes.txt, gives no module.
        compiler.ModuleExt[static_cast<std::size_t>(TModuleKind::Header)] = "h";
        compiler.ModuleExt[static_cast<std::size_t>(TModuleKind::Code)] = "c";
        compiler.ModuleExt[static_cast<std::size_t>(TModuleKind::Asembl)] = "s";
        compiler.ModuleExt[static_cast<std::size_t>(TModuleKind::Project)] = "prj";
        // #M# takes the section name and #P# the path of a file, so the section header reads
        // "[Files]" and an entry reads "File=CODE/Led.c", the form WriteBuildProject writes.
        compiler.ProjectSectionSyntax = "[#M#]";
        compiler.ProjectFileSectionName = "Files";
        compiler.ProjectFileSyntax = "File=#P#";
        TKS_Sts& status = project.Status();
        status.Compiler = &compiler;
        status.ProjectDir = env.folder.Path() + "/";
        status.ProjectName = "Blink";
        // The code folder carries its trailing slash because it serves as a prefix that is cut
        // from the full path of a module file.
        status.EventsDirAbs = env.folder.File("CODE") + "/";
        MakeDirectories(env.folder.File("CODE"));
        project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &status));
        // Both beans start disabled, so a test that finds one enabled knows the sync did it.
        led = &AddBean("Led", false);
        key = &AddBean("Key", false);
        env.responder.answer = ModalYes;
    }
    // compiler is declared after project and is therefore destroyed first; without this reset the
    // status would hold a dangling pointer while project is torn down.
    ~ExternalProjectTest() override { project.Status().Compiler = nullptr; }

    // The project takes ownership of the bean and the caller gets only a reference to it. The cast
    // to a reference throws if the added node has another type.
    test::TTestComp& AddBean(std::string_view name, bool enabled) {
        auto bean = std::make_unique<test::TTestComp>(&project.Status());
        bean->SetDeviceName(name);
        bean->SetEnabled(enabled);
        return dynamic_cast<test::TTestComp&>(*project.AddNode(std::move(bean)));
    }
    // Dates a file some minutes from the build project's date.
    void DateFrom(std::string_view file, int minutes) {
        // Blink.prj must already exist, since its date is the base. With -2 the file is dated
        // 120,000,000,000 ns earlier than the build project, so a test does not depend on how fast
        // files are written one after another.
        const std::int64_t base = ModTimeNsFromFileDate(FileDateOf(env.folder.File("Blink.prj")));
        SetFileDate(env.folder.File(file),
                    FileDateFromModTimeNs(base + std::int64_t{minutes} * 60'000'000'000));
    }
    // The build project and the source files it lists (made empty).
    void WriteBuildProject(const std::vector<std::string>& files) {
        // The [Options] section holds an entry of the same form on purpose: a reader that ignored
        // section names would pick up Other.c.
        std::string text = "[Options]\nFile=Other.c\n[Files]\n";
        for (const std::string& file : files) {
            env.folder.Write(file, "");
            text += "File=" + file + "\n";
        }
        env.folder.Write("Blink.prj", text);
        project.Status().ExternalProjectFile = env.folder.File("Blink.prj");
    }

    // env comes before project, so its folder and responder are ready when the project is built
    // and last until it is gone.
    test::TProjectEnv env;
    test::TTestProject project;
    TCompilerDesc compiler;
    test::TTestComp* led = nullptr;
    test::TTestComp* key = nullptr;
};

TEST_F(ExternalProjectTest, ListedBeansAreEnabledAfterOneQuestion) {
    env.folder.Write("Other.c", ""); // outside the file section: not counted
    // Led.c and Led.h both belong to the bean Led, so three listed files enable two beans, raise
    // one question and leave no file over for a user module.
    WriteBuildProject({"CODE/Led.c", "CODE/Key.c", "CODE/Led.h"});
    project.SyncExternalProject();
    EXPECT_TRUE(led->GetEnabled());
    EXPECT_TRUE(key->GetEnabled());
    ASSERT_EQ(env.responder.texts.size(), 1U);
    EXPECT_EQ(env.responder.texts[0],
              "There are some changes in external project file: \"" + env.folder.File("Blink.prj") +
                  "\", do you want to apply them into Dadarev Studio project?");
    EXPECT_EQ(project.GetModuleCount(), 0);
    EXPECT_EQ(project.Status().ExternalProjectAge, FileDateOf(env.folder.File("Blink.prj")));
}

TEST_F(ExternalProjectTest, DecliningChangesNothing) {
    env.responder.answer = ModalNo;
    // One file matches a bean and one matches none, so refusing has to hold back both effects:
    // enabling Led and adding a module for util.
    WriteBuildProject({"CODE/Led.c", "CODE/util.c"});
    project.SyncExternalProject();
    EXPECT_FALSE(led->GetEnabled());
    EXPECT_EQ(project.GetModuleCount(), 0);
    EXPECT_EQ(env.responder.texts.size(), 1U);
}

TEST_F(ExternalProjectTest, NewSourceFilesBecomeUserModulesAndUnlistedBeansGo) {
    led->SetEnabled(true);
    // Four files are listed but three modules result, in the order of the list. Led is not listed
    // and gets disabled.
    WriteBuildProject({"CODE/util.c", "CODE/start.s", "CODE/notes.txt", "CODE/cfg.h"});
    project.SyncExternalProject();
    EXPECT_FALSE(led->GetEnabled()); // the project has not moved since its last generation
    ASSERT_EQ(project.GetModuleCount(), 3);
    std::vector<std::pair<std::string, int>> modules;
    for (int i = 0; i < project.GetModuleCount(); ++i) {
        modules.emplace_back(project.GetModule(i)->GetName(), project.GetModule(i)->FileKind());
    }
    // The numbers are file kinds: 1 for the code file, 2 for the assembler file and 0 for the
    // header.
    EXPECT_EQ(modules,
              (std::vector<std::pair<std::string, int>>{{"util", 1}, {"start", 2}, {"cfg", 0}}));
}

// Reading the whole project looks at its build project, which brings a source file the user
// added there; a pasted part of a project does not.
TEST_F(ExternalProjectTest, AWholeProjectReadTakesInANewerBuildProject) {
    TLines lines;
    // The text is taken before util.c is listed anywhere, so a module found after loading can only
    // have come from the build project.
    project.WriteSections(NodeListMask(2), lines);
    lines.emplace_back("");
    lines.emplace_back("[_end_]");
    WriteBuildProject({"CODE/util.c"});
    env.folder.Write("Blink.ks", "");
    // The project file is dated two minutes before the build project, which makes the build
    // project the newer of the two.
    DateFrom("Blink.ks", -2);
    struct TRow {
        std::string name;
        std::uint16_t flags;
        int modules;
    };
    for (const TRow& row : std::vector<TRow>{{"paste", TLoadFlags::Paste, 0}, {"whole", 0, 1}}) {
        SCOPED_TRACE(row.name);
        // Each row starts from a cleared project, so the first load cannot influence the second.
        // The compiler is set again before loading because reading the build project depends on
        // its syntax fields.
        ASSERT_TRUE(project.Clear(false));
        project.Status().Compiler = &compiler;
        int cursor = 0;
        TTemplateInfo info;
        ASSERT_TRUE(project.LoadFromText(lines, cursor, row.flags, info));
        ASSERT_NE(project.TargetCpuBean(), nullptr);
        ASSERT_EQ(project.GetModuleCount(), row.modules);
        if (row.modules > 0) {
            EXPECT_EQ(project.GetModule(0)->GetName(), "util");
            // The module taken in is not part of the loaded text, so the project counts as changed
            // right after loading.
            EXPECT_TRUE(project.Modified());
        }
    }
}

TEST_F(ExternalProjectTest, AWrongFirstLineOrNoAnalysisReadsNothing) {
    // The build project starts with "[Options]", so asking for another first line makes the sync
    // ignore the whole file, including the entry for Led.
    compiler.ProjectFirstLineSyntax = "[Workspace]";
    WriteBuildProject({"CODE/Led.c"});
    project.SyncExternalProject();
    EXPECT_FALSE(led->GetEnabled());

    // Loading looks for the build project only when the compiler asks for it, and not when
    // the last generation wrote it.
    compiler.ProjectFirstLineSyntax.clear();
    env.folder.Write("Blink.ks", "");
    DateFrom("Blink.ks", -2);
    compiler.AnalyzeProjectFile = false;
    project.CheckExternalProjectFile();
    EXPECT_FALSE(led->GetEnabled());
    compiler.AnalyzeProjectFile = true;
    // Dated two minutes after Blink.prj, this file marks the build project as the result of the
    // last generation: the check skips it and records the date of Blink.GEN as the age.
    env.folder.Write("Blink.GEN", "");
    DateFrom("Blink.GEN", 2);
    project.CheckExternalProjectFile();
    EXPECT_FALSE(led->GetEnabled());
    EXPECT_EQ(project.Status().ExternalProjectAge, FileDateOf(env.folder.File("Blink.GEN")));
    // With Blink.GEN gone, only the older Blink.ks is left to compare with, so the same check now
    // reads the build project; the age recorded before does not hold it back.
    RemoveFile(env.folder.File("Blink.GEN"));
    project.CheckExternalProjectFile();
    EXPECT_TRUE(led->GetEnabled());
}

TEST_F(ExternalProjectTest, AddsSourceFilesAsUserModulesOnce) {
    env.folder.Write("CODE/util.c", "");
    env.folder.Write("CODE/start.s", "");
    env.folder.Write("CODE/readme.txt", "");
    std::int32_t id = 0;
    // The result is 0 for a module that was added, 1 for a file that already has one, with id set
    // to the existing module, and 2 for a file that is refused, by its extension or because it
    // does not exist.
    EXPECT_EQ(project.AddUserModuleFile(env.folder.File("CODE/util.c"), false, id), 0);
    const std::int32_t first = id;
    // A bare name is looked up in the code folder, so this is the same file as the full path
    // above.
    EXPECT_EQ(project.AddUserModuleFile("util.c", false, id), 1);
    EXPECT_EQ(id, first);
    EXPECT_EQ(project.AddUserModuleFile(env.folder.File("CODE/start.s"), false, id), 0);
    EXPECT_EQ(project.GetModule(1)->FileKind(), 2);
    EXPECT_EQ(project.GetModule(1)->TypeName(), "user");
    EXPECT_EQ(project.AddUserModuleFile(env.folder.File("CODE/readme.txt"), false, id), 2);
    EXPECT_EQ(project.AddUserModuleFile(env.folder.File("missing.c"), false, id), 2);

    // An empty code folder is no prefix to cut: the name is taken as it is.
    project.Status().EventsDirAbs.clear();
    env.folder.Write("main2.c", "");
    EXPECT_EQ(project.AddUserModuleFile(env.folder.File("main2.c"), false, id), 0);
}

TEST_F(ExternalProjectTest, AddedUserModulePointsAtItsFile) {
    env.folder.Write("CODE/util.c", "");
    env.folder.Write("CODE/Sub/x.c", "");
    // A file of the same name in the binary folder must not be mistaken for the one in the code
    // folder.
    env.folder.Write("BIN/util.c", "");
    project.Status().BinaryDirAbs = env.folder.File("BIN") + "/";
    struct TRow {
        std::string name;
        std::string given;
        std::string file;
    };
    const std::vector<TRow> rows = {
        {"code_folder_with_compiled_files_folder", env.folder.File("CODE/util.c"), "CODE/util.c"},
        {"subfolder_of_the_code_folder", env.folder.File("CODE/Sub/x.c"), "CODE/Sub/x.c"},
        {"relative_to_the_code_folder", "Sub/x.c", "CODE/Sub/x.c"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::int32_t id = 0;
        // The second and third rows name the same file, once in full and once relative, so the
        // third call gives 1 and three rows end in two modules.
        ASSERT_LE(project.AddUserModuleFile(row.given, false, id), 1);
        const auto* module = dynamic_cast<const TUserProgram*>(project.FindNodeById(11, id));
        ASSERT_NE(module, nullptr);
        // Both paths are resolved first, so a different spelling of the same file does not fail
        // the comparison.
        EXPECT_EQ(ResolveStoredPath(module->GetFullFileName()),
                  ResolveStoredPath(env.folder.File(row.file)));
    }
    EXPECT_EQ(project.GetModuleCount(), 2);
}

} // namespace
} // namespace ds
