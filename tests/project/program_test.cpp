#include "project/program.h"

#include "items/item_class_registry.h"

#include "template/compiler_desc.h"

#include "foundation/ks_sts.h"

#include "support/recording_source_editor.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ds {
namespace {

// Modules made from the repository's module type descriptions.
class ProgramTest : public ::testing::Test {
protected:
    ProgramTest() {
        RegisterItemClasses();
        RegisterBeanItemClasses();
        sts->ProjectDir = roots.Folder().Path() + "/";
        sts->EventsDirAbs = roots.Folder().Path() + "/";
    }

    test::TTestDataRoots roots{test::TTestDataRoots::RepositoryData()};
    std::unique_ptr<TKS_Sts> sts = NewStatusRecord();
};

TEST_F(ProgramTest, TypeNamesOfTheFactory) {
    struct TCase {
        std::string name;
        std::string type; // empty: refused
    };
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

TEST_F(ProgramTest, NewUserModulesTakeTheFirstFreeNumber) {
    const auto first = CreateProgramOfType("user", sts.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), "user1");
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
    lines.emplace_back("[_end_]");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ExtProgramType=Header"), lines.end());

    const auto other = NewStatusRecord();
    int cursor = 0;
    const auto read = LoadProgramFromText(lines, cursor, other.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetName(), "board");
    EXPECT_EQ(read->GetId(), module->GetId());
    EXPECT_EQ(read->FileKind(), 0);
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
    EXPECT_EQ(user.GetFileName(), "user1.");
    EXPECT_EQ(user.GetFileExt(), "");
    TCompilerDesc compiler;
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
    roots.Folder().Write("Events.", "");
    EXPECT_TRUE(module->IsEnabled());
    EXPECT_FALSE(module->CanRemove());
}

} // namespace
} // namespace ds
