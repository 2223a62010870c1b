// The project information: the settings XML, the beans' project-information symbols as the
// template sees them, its document and its lines for the compiler project file.
#include "codegen/project_information.h"

#include "hwitems/prph_bean_fixture.h"

#include "cpu/cpu_universal.h"
#include "foundation/ks_sts.h"
#include "project/bean_lists.h"
#include "project/documentation.h"
#include "template/compiler_desc.h"
#include "template/macro_processor.h"

#include "support/recording_responder.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// Sets up a project named Blink in a temporary folder: the paths the tests read, such as
// Prj/Doc/Blink.txt, follow from the directories, the project name and the module extensions set
// in the constructor. The compiler description is only filled in there; the first test puts it
// into the status record itself.
class ProjectInformation : public test::TPrphBeanFixture<tCPUUniversal_GDN> {
protected:
    ProjectInformation() {
        TKS_Sts& sts = env.Status();
        sts.ProjectName = "Blink";
        sts.ProjectDir = folder.Path() + "/Prj/";
        sts.DocDirAbs = folder.Path() + "/Prj/Doc/";
        compiler.ModuleExt[static_cast<std::size_t>(TModuleKind::Project)] = "prj";
        compiler.ModuleExt[static_cast<std::size_t>(TModuleKind::TextDoc)] = "txt";
    }
    [[nodiscard]] bool DocumentRegistered(std::string_view name) const {
        // The cast gives null both for a null result and for a node of another type, so a name
        // counts as registered only when it belongs to a document in the generated state.
        const auto* doc =
            dynamic_cast<TDocumentation*>(project.FindNodeByName(name, NodeListMask(15), 1));
        return doc != nullptr && doc->DocState() == TDocumentation::GeneratedDocument;
    }

    test::TTestFolder folder;
    test::TRecordingResponder responder;
    TCompilerDesc compiler;
};

TEST_F(ProjectInformation, ExpandsTheTemplateWithTheActiveBeansSymbols) {
    TBean* const on = AddSignals();
    TBean* const off = AddSignals();
    // The disabled bean must drop out of the template's Beans list, while the other Signals bean
    // and davez stay in it.
    off->SetEnabled(false);
    const std::string name = on->GetDeviceName();
    // The loop prints one line for each bean in the list; the Type line then reads a symbol whose
    // name starts with the bean's device name. %PROJECT divides the output: the lines before it go
    // into the document, and [Sources] after it comes back as the call's result.
    roots.WriteInstalled("Drivers/_KS_ProjectInfo.src",
                         "%for b from Beans\nBean %b\n%endfor\nType %'" + name +
                             "_KS_BeanType'\nModule %'ModuleName'\n%PROJECT\n[Sources]\n");
    env.Status().Compiler = &compiler;
    // Taken before the run, so that the comparison further down sees only messages the run itself
    // adds.
    const std::vector<std::string> reportedBefore = env.Reported();

    const TLines projectLines = WriteProjectInformation(project);
    const std::string document = folder.Read("Prj/Doc/Blink.txt");
    EXPECT_NE(document.find("Bean " + name + "\n"), std::string::npos) << document;
    EXPECT_NE(document.find("Bean " + davez->GetDeviceName() + "\n"), std::string::npos);
    EXPECT_EQ(document.find("Bean " + off->GetDeviceName() + "\n"), std::string::npos);
    EXPECT_NE(document.find("Type Signals\nModule ProjectInformation\n"), std::string::npos);
    EXPECT_EQ(document.find("[Sources]"), std::string::npos);
    // The lines for the compiler project file go back to the generation, which writes the
    // file once with its own.
    EXPECT_EQ(projectLines, TLines{"[Sources]"});
    EXPECT_FALSE(FileExists(folder.File("Prj/Blink.prj")));
    EXPECT_NE(folder.Read("Prj/Doc/Blink_Setings.xml").find("KS_PROJECT_SETTINGS_DOCUMENTATION"),
              std::string::npos);
    EXPECT_TRUE(DocumentRegistered("Blink.txt"));
    EXPECT_TRUE(DocumentRegistered("Blink_Setings.xml"));
    // The template ran without a message of its own.
    EXPECT_EQ(env.Reported(), reportedBefore);

    // The run leaves no state behind for the next template run.
    EXPECT_FALSE(env.Status().DocumentationRun);
    EXPECT_EQ(env.Status().MethodSymbolPrefix, "");
    EXPECT_TRUE(DefineCondGroupSymbols());
    EXPECT_EQ(env.Status().MacroProcessor->PrgDefines(), nullptr);
}

TEST_F(ProjectInformation, WithoutTheTemplateOnlyTheSettingsAreWritten) {
    // This test installs no template, so the call returns no lines and leaves no text document;
    // the settings XML does not depend on the template and is written all the same.
    EXPECT_TRUE(WriteProjectInformation(project).empty());
    EXPECT_TRUE(FileExists(folder.File("Prj/Doc/Blink_Setings.xml")));
    EXPECT_FALSE(FileExists(folder.File("Prj/Doc/Blink.txt")));
    EXPECT_FALSE(FileExists(folder.File("Prj/Blink.prj")));
    EXPECT_EQ(env.Status().MacroProcessor->PrgDefines(), nullptr);
}

} // namespace
} // namespace ds
