/*
 * Makes program modules through the type-name factory and follows them through naming, saving,
 * loading, error reports and the search for their files. The status record ties these together:
 * modules draw numbers from its ProgramCounter, enter their names in its SymbolNames and take file
 * extensions from its Compiler. The round trips read a module back against a fresh status record,
 * so its name and number must come from the saved data. The recording project, windows and editor
 * keep the calls made to them, and the tests compare those lists.
 */
#include "project/program.h"

#include "items/item_class_registry.h"

#include "template/compiler_desc.h"

#include "projectui/error_adapter.h"
#include "projectui/error_list.h"

#include "foundation/ks_sts.h"
#include "foundation/strings_storage.h"
#include "foundation/xml_storage.h"

#include "support/fake_cpu_model.h"
#include "support/recording_bean_project.h"
#include "support/recording_project_windows.h"

#include "support/recording_source_editor.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ds {
namespace {

// Modules made from the repository's module type descriptions.
class ProgramTest : public ::testing::Test {
protected:
    // Both directories point at the test's own folder, so a file written through roots.Folder() is
    // one the modules can find. The paths carry their closing "/" here, as EventsDirAbs does
    // wherever a test sets it again.
    ProgramTest() {
        RegisterItemClasses();
        RegisterBeanItemClasses();
        sts->ProjectDir = roots.Folder().Path() + "/";
        sts->EventsDirAbs = roots.Folder().Path() + "/";
    }

    // Declared before sts, so the roots are constructed first and outlive the status record.
    test::TTestDataRoots roots{test::TTestDataRoots::RepositoryData()};
    std::unique_ptr<TKS_Sts> sts = NewStatusRecord();
};

TEST_F(ProgramTest, TypeNamesOfTheFactory) {
    struct TCase {
        std::string name;
        std::string type; // empty: refused
    };
    // Letter case matters for some names: "main" and "event" are accepted while "Main" and "EVENT"
    // are refused, yet "User" and "Generated" pass with a capital. "TEXT" is a second name for a
    // user module, so the name asked for and the resulting TypeName() can differ.
    const std::vector<TCase> cases = {
        {"TEXT", "user"},
        {"User", "user"},
        {"header", "header"},
        {"main", "main"},
        {"event", "event"},
        {"Generated", "generated"},
        {"BEAN_MODULE", "bean_module"},
        {"external", "external"},
        {"Main", ""},
        {"EVENT", ""},
        {"library", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.type.empty()) {
            EXPECT_THROW((void)CreateProgramOfType(c.name, sts.get()), std::runtime_error);
            continue;
        }
        const auto module = CreateProgramOfType(c.name, sts.get());
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->TypeName(), c.type);
        EXPECT_EQ(module->IconIndex(), 29);
    }
}

// A module type description names its type files: one of its own, whose types its items name
// under "#Prg@", and a plain one from "Beans\" shared by everyone.
TEST(ProgramTypes, TheTypeDescriptionLoadsItsTypeFiles) {
    // This test runs without the fixture, so it registers the item classes itself. The three files
    // have to be written before CreateProgramOfType, because the module's items are built from
    // them.
    RegisterItemClasses();
    RegisterBeanItemClasses();
    const test::TTestDataRoots roots;
    roots.WriteInstalled("Config/KS/Programs/user.prog",
                         "[user]\nDescription=User module\nAuthor=\nVersion=\nIcon=\n"
                         "TypesFiles=Config\\KS\\Programs\\ModuleKinds,SharedKinds\n"
                         "[Properties]\nPropertyCount=3\n"
                         "[Property]\nType=TCompNameItem\nName=Module name\nSymbol=ProgName\n"
                         "[Property]\nType=TEnumItem\nName=Kind\nSymbol=Kind\n"
                         "TypeSpec=#Prg@typeModuleKind\nDefaultIndex=1\n"
                         "[Property]\nType=TEnumItem\nName=Shared\nSymbol=Shared\n"
                         "TypeSpec=typeSharedModuleKind\nDefaultIndex=1\n"
                         "[EndOfProperty]\n[_end_]\n");
    roots.WriteInstalled("Config/KS/Programs/ModuleKinds.tps",
                         "[Types]\nTypeSpecCount=1\n[Type]\nType=TEnumSpec\n"
                         "Name=typeModuleKind\nItems=2\nLine=driver\nLine=library\n[_end_]\n");
    roots.WriteInstalled("Beans/SharedKinds.tps",
                         "[Types]\nTypeSpecCount=1\n[Type]\nType=TEnumSpec\n"
                         "Name=typeSharedModuleKind\nItems=2\nLine=common\nLine=private\n"
                         "[_end_]\n");
    const auto sts = NewStatusRecord();
    const auto module = CreateProgramOfType("user", sts.get());
    ASSERT_NE(module, nullptr);
    const TInspItem* const kind = module->Items().FindItemBySymbol("Kind");
    const TInspItem* const shared = module->Items().FindItemBySymbol("Shared");
    ASSERT_NE(kind, nullptr);
    ASSERT_NE(shared, nullptr);
    EXPECT_NE(kind->typeSpec(), nullptr);
    EXPECT_NE(shared->typeSpec(), nullptr);
    // DefaultIndex=1 counts from zero: "driver" is 0 and "library" is 1, and likewise "common" and
    // "private". The texts can only be right if both type files were found and bound to the items.
    EXPECT_EQ(kind->getText(), "library");
    EXPECT_EQ(shared->getText(), "private");
}

TEST_F(ProgramTest, NewUserModulesTakeTheFirstFreeNumber) {
    const auto first = CreateProgramOfType("user", sts.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), "user1");
    // With "user1" and "user10" taken, the next module is "user2". The lowest gap is filled;
    // numbering does not go on from the highest name, which would give "user11".
    sts->SymbolNames.Add("user10");
    const auto second = CreateProgramOfType("user", sts.get());
    EXPECT_EQ(second->GetName(), "user2");
    // A disabled module gives its name up.
    first->SetEnabled(false);
    EXPECT_EQ(sts->SymbolNames.IndexOf("user1"), -1);
    EXPECT_EQ(first->GetShownImageIndex(), TNodeImage::Disabled);
    EXPECT_TRUE(first->CanRemove());
}

TEST_F(ProgramTest, ProgramSectionsRoundTrip) {
    const auto module = CreateProgramOfType("header", sts.get());
    ASSERT_NE(module, nullptr);
    module->SetName("board");
    TLines lines;
    module->SaveToText(lines);
    // The closing line is added by the test, since the reader takes the section from a list of
    // lines that ends with this marker.
    lines.emplace_back("[_end_]");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ExtProgramType=Header"), lines.end());

    // A new status record has its own counter and names, so an equal number shows that it was read
    // and not drawn again.
    const auto other = NewStatusRecord();
    int cursor = 0;
    const auto read = LoadProgramFromText(lines, cursor, other.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetName(), "board");
    EXPECT_EQ(read->GetId(), module->GetId());
    EXPECT_EQ(read->FileKind(), 0);
}

TEST_F(ProgramTest, ModulesThroughStorageForms) {
    const auto module = CreateProgramOfType("header", sts.get());
    ASSERT_NE(module, nullptr);
    module->SetName("board");
    module->SetEnabled(false);
    const auto events = CreateProgramOfType("event", sts.get());
    events->SetName("Events");

    for (TProgram* written : {module.get(), events.get()}) {
        SCOPED_TRACE(written->TypeName());
        // The text storage writes what the text form writes.
        TStringsStorage text(1);
        ASSERT_TRUE(written->SaveToStorage(text));
        TLines lines;
        (void)written->SaveToText(lines);
        EXPECT_EQ(text.GetLines(), lines);

        // A storage made with 1 is written to and one made with 0 is read from; the reader gets
        // its content through SetText.
        TXML_Storage writer(1);
        ASSERT_TRUE(written->SaveToStorage(writer));
        TXML_Storage reader(0);
        const std::string xml = writer.Output();
        reader.SetText(xml);
        const auto other = NewStatusRecord();
        const auto read = LoadProgramFromStorage(reader, other.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->TypeName(), written->TypeName());
        EXPECT_EQ(read->GetName(), written->GetName());
        EXPECT_EQ(read->GetId(), written->GetId());
        EXPECT_EQ(read->FileKind(), written->FileKind());
        // Loading must push the counter past the number it read, or the next module made in that
        // project could receive the same one.
        EXPECT_GT(other->ProgramCounter, written->GetId());
        // Equal output also covers what the checks above do not name, such as the disabled state
        // of the header module.
        TXML_Storage again(1);
        (void)read->SaveToStorage(again);
        EXPECT_EQ(again.Output(), xml);
    }
    // A module number absent from the storage is the counter's value, never one given back.
    TXML_Storage reader(0);
    reader.SetText("<ProgType v=\"user\"/>");
    // Constructing the module draws 20, and the loading, finding no number, draws 21 and leaves
    // the counter at 22.
    sts->ProgramCounter = 20;
    const auto read = LoadProgramFromStorage(reader, sts.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetId(), 21);
    EXPECT_EQ(sts->ProgramCounter, 22);
}

TEST_F(ProgramTest, ProjectHearsOfRenamesAndAnswersForTheMainModule) {
    test::TRecordingBeanProject project;
    const auto module = CreateProgramOfType("user", sts.get());
    // Creating the module already made calls to the project. They are dropped here, and the
    // "Identifier" calls are filtered out below, so that the rename alone is compared.
    project.calls.clear();
    module->SetName("board");
    std::erase_if(project.calls, [](const std::string& c) { return c.starts_with("Identifier"); });
    EXPECT_EQ(project.calls, std::vector<std::string>{"Renamed user1 board"});
    // Only the main module tells whether the project was generated.
    project.generatedCpu = true;
    EXPECT_FALSE(module->GetWasGenerated());
    EXPECT_TRUE(CreateProgramOfType("main", sts.get())->GetWasGenerated());
}

TEST_F(ProgramTest, ErrorMessageFollowsTheModule) {
    // A project whose user modules are all in order unless two share a name.
    test::TRecordingBeanProject project;
    test::TFakeCpuModel cpu;
    project.cpu = &cpu;
    // Declared before the modules, so the compiler that sts->Compiler points to outlives them.
    TCompilerDesc compiler;
    sts->Compiler = &compiler;
    const auto first = CreateProgramOfType("user", sts.get());
    auto second = CreateProgramOfType("user", sts.get());
    dynamic_cast<TUserProgram&>(*second).SetGenUserModule(true);
    ASSERT_TRUE(second->UpdateState());
    const std::string message = "Error in the user module setting";
    // Gives the text of the group around each matching entry. A result of one "user1" therefore
    // proves two things: the message was reported once, and it stands under the module's current
    // name.
    auto entries = [&] {
        std::vector<std::string> found;
        for (const auto& group : sts->ErrorAdapter->List().Groups()) {
            for (const TErrorEntry& entry : group->entries) {
                if (entry.text.find(message) != std::string::npos) {
                    found.push_back(group->text);
                }
            }
        }
        return found;
    };
    test::TRecordingInspectorWindow inspector;
    inspector.mode = TInspectMode::ProgramModule;
    inspector.InspectComponent(*second);
    // "user1" is the name the first module received, so the two now clash. The error appears only
    // through the UpdateState call that follows, and renaming back to "user2" likewise needs
    // another one to clear it.
    second->SetName("user1");
    (void)second->UpdateState();
    ASSERT_TRUE(second->HasErrors());
    EXPECT_EQ(entries(), std::vector<std::string>{"user1"});
    EXPECT_NE(std::find(inspector.calls.begin(), inspector.calls.end(), "UpdateTabs"),
              inspector.calls.end());
    // Once the setting is mended the module's message goes.
    second->SetName("user2");
    (void)second->UpdateState();
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(second->GetShownImageIndex(), TNodeImage::Normal);
    // A module going away leaves the inspector empty.
    const TProgram* const shown = second.get();
    // The node is compared while the module still exists; after reset() the inspector must have
    // let go of it by itself.
    EXPECT_EQ(inspector.InspectedNode(), shown);
    second.reset();
    EXPECT_EQ(inspector.InspectedNode(), nullptr);
    EXPECT_EQ(inspector.mode, TInspectMode::Nothing);
}

TEST_F(ProgramTest, NumbersAreNeverGivenBack) {
    sts->ProgramCounter = 7;
    const TLines lines = {"ProgType=user", "ProgEnabled=Yes", "[_end_]"};
    int cursor = 0;
    const auto module = LoadProgramFromText(lines, cursor, sts.get());
    ASSERT_NE(module, nullptr);
    // Construction drew 7; the section names none, so the counter's value then (8) is taken.
    EXPECT_EQ(module->GetId(), 8);
    EXPECT_EQ(sts->ProgramCounter, 9);
}

TEST_F(ProgramTest, FileNamesFollowTheCompiler) {
    const auto module = CreateProgramOfType("user", sts.get());
    auto& user = dynamic_cast<TUserProgram&>(*module);
    // Without a compiler the extension is empty, but the dot stays, which is why other tests write
    // files named "Events." and "Last/Blink.".
    EXPECT_EQ(user.GetFileName(), "user1.");
    EXPECT_EQ(user.GetFileExt(), "");
    TCompilerDesc compiler;
    // The reported extension is in small letters with its dot, ".c", while the path given to the
    // editor keeps the compiler's own spelling, "user1.C".
    compiler.ModuleExt[1] = "C";
    sts->Compiler = &compiler;
    EXPECT_EQ(user.GetFileExt(), ".c");
    EXPECT_EQ(user.GetDisplayName(), "user1.c:user");
    test::TRecordingSourceEditor editor;
    user.Open();
    ASSERT_EQ(editor.calls.size(), 1u);
    EXPECT_NE(editor.calls[0].find("user1.C"), std::string::npos);
}

TEST_F(ProgramTest, EventModuleWithoutItsFile) {
    const auto module = CreateProgramOfType("event", sts.get());
    ASSERT_NE(module, nullptr);
    module->SetName("Events");
    EXPECT_FALSE(module->IsEnabled());
    EXPECT_TRUE(module->CanRemove());
    // The enabled state of an event module is worked out from its file at the time of asking:
    // writing the file turns it on, and with that the module can no longer be removed, without any
    // call on the module in between.
    roots.Folder().Write("Events.", "");
    EXPECT_TRUE(module->IsEnabled());
    EXPECT_FALSE(module->CanRemove());
}

// After Save As, the main module is found where the last generation wrote it, under the
// project's old name; without a generation, under its current name.
TEST_F(ProgramTest, TheMainModuleOfAProjectSavedUnderANewName) {
    const auto module = CreateProgramOfType("main", sts.get());
    ASSERT_NE(module, nullptr);
    sts->ProjectName = "Renamed";
    sts->EventsDirAbs = roots.Folder().File("Code") + "/";
    sts->GenerationInfo.LastGenEventsDir = roots.Folder().File("Last") + "/";
    // Nothing is written to "Code", so a hit can only come from "Last". At first no generated name
    // is set and "Last/Renamed." does not exist, hence the miss; naming "Blink" then makes the
    // same file count.
    roots.Folder().Write("Last/Blink.", "");
    EXPECT_FALSE(module->ModuleFileExists(false));
    sts->GenerationInfo.LastGenProjectName = "Blink";
    EXPECT_TRUE(module->ModuleFileExists(false));
    roots.Folder().Write("Last/Renamed.", "");
    sts->GenerationInfo.LastGenProjectName.clear();
    EXPECT_TRUE(module->ModuleFileExists(false));
}

} // namespace
} // namespace ds
