// The review of a regenerated bean module against the last generated text and the user's file,
// with a scripted smart question: the user's own change kept, the generator's change merged,
// both changed answered by each choice.
#include "codegen/generated_module_review.h"

#include "codegen/i_smart_bean_action.h"
#include "codegen/method_changes.h"

#include "foundation/file_pak.h"
#include "foundation/ks_sts.h"
#include "foundation/sectioned_text.h"
#include "platform/file_system.h"
#include "project/auto_test_mode.h"
#include "project/project.h"
#include "template/compiler_desc.h"

#include "support/recording_responder.h"
#include "support/test_comp.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// "#M#" stands for the module's name. With "Cpu" put in, these markers must equal the first line
// and the "END" line written by GenerateModule, so change both together.
TCompilerDesc CCompiler() {
    TCompilerDesc desc;
    desc.ModuleExt[0] = "h";
    desc.ModuleExt[1] = "c";
    desc.ImplementModuleBegin = "/* MODULE #M# */";
    desc.ModuleEnd = "/* END #M# */";
    return desc;
}

// Text and positions belong together: the positions are line indexes into this very text.
struct TGeneration {
    TLines text;
    TMethodPositions positions;
};

// A code module of the bean "Cpu" with one method per body, and where its methods lie.
TGeneration GenerateModule(const std::vector<TLines>& bodies) {
    TGeneration gen;
    // These three lines come before the methods, so the first method starts at index 3.
    gen.text = {"/* MODULE Cpu */", "#include \"Cpu.h\"", ""};
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const std::string name = "Cpu_" + std::to_string(i);
        TLines lines{"/*", "** Method " + name, "*/", "void " + name + "(void)", "{"};
        lines.insert(lines.end(), bodies[i].begin(), bodies[i].end());
        lines.insert(lines.end(), {"}", ""});
        TMethodPos pos;
        pos.moduleType = 1;
        // Must be read before the method's lines are appended, while the size of the text is still
        // the index of its first line.
        pos.lineBeg = static_cast<std::int32_t>(gen.text.size());
        // The last line is inclusive and takes in the blank line after the brace. A body of one
        // line gives 8 lines, so Cpu_0 covers 3 to 10 and Cpu_1 covers 11 to 18.
        pos.lineEnd = pos.lineBeg + static_cast<std::int32_t>(lines.size()) - 1;
        gen.positions.emplace_back(name, pos);
        gen.text.insert(gen.text.end(), lines.begin(), lines.end());
    }
    gen.text.insert(gen.text.end(), {"/* END Cpu */", "", "/* end of file */"});
    return gen;
}

// Stands in for the user: it gives a preset answer and records each file asked about, so a test
// can also prove that no question came up.
class TScriptedQuestion final : public ISmartBeanAction {
public:
    int AskSmartBeanAction(std::string_view fileName) override {
        asked.emplace_back(fileName);
        return answer;
    }
    int answer = 0;
    std::vector<std::string> asked;
};

const TGeneration LastGen = GenerateModule({{"  a = 1;"}, {"  b = 1;"}});
// The generator's change is one line added to Cpu_0. That moves Cpu_1 from index 11 to 12, so the
// positions of one generation do not fit the text of the other.
const TGeneration NewGen = GenerateModule({{"  a = 1;", "  a = 2;"}, {"  b = 1;"}});

class GeneratedModuleReview : public ::testing::Test {
protected:
    GeneratedModuleReview() {
        TKS_Sts& sts = project.Status();
        sts.Compiler = &compiler;
        // The value 2 turns on the comparison with the last generated text. One test sets 0 to go
        // without it, and answer 4 of the question lowers it to 1.
        sts.OverwriteBeanDrv = 2;
        sts.UndoCodeGeneration = true;
        bean.SetName("Cpu");
        bean.SetGenerated(true);
        // The earlier positions go with the text stored in the package, the current ones with the
        // newly generated text.
        bean.GenMethodPositions() = LastGen.positions;
        bean.MethodPositions() = NewGen.positions;
        // The folder has to exist before the package in it is opened.
        MakeDirectories(folder.File("Drivers/~LASTGEN"));
        // The package holds the last generated text under the module's file name. It is the common
        // base that tells the user's change from the generator's.
        TFilePak package(folder.File("Drivers/~LASTGEN/GenBackup.pak"), false);
        package.AddStrings("Cpu.c", &LastGen.text);
    }
    // Reviews the new text against the user's module.
    bool Review(const TLines& generated, const TLines& user) {
        folder.Write("Temp/Cpu.c", JoinLines(generated));
        folder.Write("Drivers/Cpu.c", JoinLines(user));
        // Each call builds a new review, so whatever carries over to the next run lives in the
        // bean, the project's status or the files.
        TGeneratedModuleReview review(project, stamps, question);
        // True leaves the replacing to the caller: the review does not itself put the new text in
        // the module's place. False means there is nothing left for the caller to do.
        return review.ReviewGeneratedModule(Drivers(), Drivers(), folder.File("Temp/Cpu.c"), &bean,
                                            folder.File("Drivers/Cpu.c"));
    }
    [[nodiscard]] std::string Drivers() const { return folder.Path() + "/Drivers/"; }
    [[nodiscard]] TLines Read(std::string_view rel) const { return SplitLines(folder.Read(rel)); }

    test::TTestFolder folder;
    test::TRecordingResponder responder;
    TCompilerDesc compiler = CCompiler();
    TProject project;
    // Built from the project's status, so it has to be declared after the project.
    test::TTestComp bean{&project.Status()};
    TStampLineList stamps;
    TScriptedQuestion question;
};

TEST_F(GeneratedModuleReview, KeepsTheUsersOwnChangeWithOneMessage) {
    TLines user = LastGen.text;
    // Index 2 lies behind the include of Cpu.h and ahead of the first method, so the user's line
    // belongs to no method.
    user.insert(user.begin() + 2, "#include \"Mine.h\"");
    EXPECT_FALSE(Review(LastGen.text, user));
    EXPECT_EQ(Read("Drivers/Cpu.c"), user);
    ASSERT_EQ(responder.texts.size(), 1U);
    EXPECT_EQ(responder.texts[0], "User changes detected in generated file " +
                                      folder.File("Drivers/Cpu.c") +
                                      " since previous code generation.\rThe user changes were "
                                      "accepted and the file was not modified.");
    // This flag marks the user's change as accepted and is what the second run below finds already
    // set.
    EXPECT_TRUE(bean.GetSmartChange(1));

    // The next run stays silent while the change stays accepted.
    EXPECT_FALSE(Review(LastGen.text, user));
    EXPECT_EQ(responder.texts.size(), 1U);
    EXPECT_TRUE(question.asked.empty());
}

// The undo copy holds the user's text, not the merge.
TEST_F(GeneratedModuleReview, MergesTheGeneratorsChangeIntoTheUsersFile) {
    TLines user = LastGen.text;
    user.insert(user.begin() + 2, "#include \"Mine.h\"");
    // False although the module does change: the review has written the merged text itself, and a
    // replacement by the caller would lose the user's line.
    EXPECT_FALSE(Review(NewGen.text, user));
    // The generator changed Cpu_0 and the user the lines ahead of it. The two do not meet, so the
    // expected text is simply the new one with the include put in at the same index.
    TLines merged = NewGen.text;
    merged.insert(merged.begin() + 2, "#include \"Mine.h\"");
    EXPECT_EQ(Read("Drivers/Cpu.c"), merged);
    EXPECT_EQ(Read("Drivers/Cpu.c.undo"), user);
    ASSERT_EQ(responder.texts.size(), 1U);
    EXPECT_EQ(responder.texts[0],
              "Generated file was changed, the changes were automatically added to the file\r" +
                  folder.File("Drivers/Cpu.c"));
    EXPECT_TRUE(bean.GetSmartChange(1));
    EXPECT_TRUE(question.asked.empty());
}

TEST_F(GeneratedModuleReview, ReplacesAModuleTheUserDidNotChange) {
    // The module equals the last generated text, so nothing of the user's is at stake and it is
    // given up without a message or a question.
    EXPECT_TRUE(Review(NewGen.text, LastGen.text));
    EXPECT_EQ(Read("Drivers/Cpu.c.undo"), LastGen.text);
    EXPECT_TRUE(responder.texts.empty());
    EXPECT_FALSE(bean.GetSmartChange(1));

    // An unchanged text settles the module at once.
    EXPECT_FALSE(Review(NewGen.text, NewGen.text));
}

// A module left as it lies keeps an ".undo" copy that holds it already, file and all; a copy
// that differs, even with the module's size and time, is made again.
TEST_F(GeneratedModuleReview, AnUnchangedModuleKeepsAnUndoCopyThatHoldsIt) {
    // The first review makes the undo copy that the rest of the test watches.
    EXPECT_FALSE(Review(NewGen.text, NewGen.text));
    const std::string module = folder.File("Drivers/Cpu.c");
    const std::string undo = module + ".undo";
    // The identity belongs to the file itself, so it would show a copy made anew even where the
    // bytes came out the same.
    const auto kept = FileIdentityOf(undo);
    ASSERT_TRUE(kept);
    // Calls the review directly, as the Review helper would first write the module again and so
    // disturb the file under test.
    const auto again = [&] {
        TGeneratedModuleReview review(project, stamps, question);
        return review.ReviewGeneratedModule(Drivers(), Drivers(), folder.File("Temp/Cpu.c"), &bean,
                                            module);
    };
    EXPECT_FALSE(again());
    EXPECT_EQ(FileIdentityOf(undo), kept);

    std::string stale = folder.Read("Drivers/Cpu.c");
    // One character is exchanged, so the length stays that of the module.
    stale[0] = '#';
    folder.Write("Drivers/Cpu.c.undo", stale);
    // With size and time both equal, only a comparison of the bytes can find the stale copy.
    SetFileModTimeNs(undo, *FileModTimeNs(module));
    EXPECT_FALSE(again());
    EXPECT_EQ(folder.Read("Drivers/Cpu.c.undo"), folder.Read("Drivers/Cpu.c"));
    EXPECT_EQ(Read("Drivers/Cpu.c"), NewGen.text);
    EXPECT_TRUE(responder.texts.empty());
}

// The answer is the input. The other fields are what must follow from it: the returned value, the
// bean's flag for accepted changes, the stored mode and the project's setting.
struct TAnswerRow {
    const char* name;
    int answer;
    bool replace;
    bool flag;
    TGenCodeMode mode;
    int overwriteBeanDrv;
};

TEST_F(GeneratedModuleReview, AsksWhenBothChangedTheSameMethod) {
    TLines user = LastGen.text;
    // Index 9 is the closing brace of Cpu_0, so the line lands right after "  a = 1;" at index 8.
    // The generator added "  a = 2;" in the same spot, and the two changes cannot be merged.
    user.insert(user.begin() + 9, "  a += mine;");
    const std::vector<TAnswerRow> rows = {
        {"keep", 0, false, true, TGenCodeMode::CheckAndWrite, 2},
        {"overwrite", 1, true, false, TGenCodeMode::CheckAndWrite, 2},
        {"never_overwrite", 2, false, true, TGenCodeMode::DontWrite, 2},
        {"always_overwrite", 3, true, false, TGenCodeMode::AlwaysWrite, 2},
        {"smart_off", 4, true, false, TGenCodeMode::CheckAndWrite, 1},
    };
    for (const TAnswerRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The answers of earlier rows remain in the bean and the project, so each row starts again
        // from the same settings.
        project.Status().OverwriteBeanDrv = 2;
        bean.StoreGenCodeMode(0);
        // Starts as the opposite of the expected value, so a review that left the flag alone would
        // fail.
        bean.SetSmartChange(1, !row.flag);
        question.answer = row.answer;
        question.asked.clear();
        EXPECT_EQ(Review(NewGen.text, user), row.replace);
        EXPECT_EQ(question.asked, std::vector<std::string>{folder.File("Drivers/Cpu.c")});
        // The user's text is still in place even for answers that overwrite, since the exchange is
        // the caller's step. The undo copy is made for every answer.
        EXPECT_EQ(Read("Drivers/Cpu.c"), user);
        EXPECT_EQ(Read("Drivers/Cpu.c.undo"), user);
        EXPECT_EQ(bean.GetSmartChange(1), row.flag);
        EXPECT_EQ(bean.StoredGenCodeMode(), static_cast<std::uint8_t>(row.mode));
        EXPECT_EQ(project.Status().OverwriteBeanDrv, row.overwriteBeanDrv);
    }
    // The known answers are 0 to 4; one beyond them is refused with an exception and not taken for
    // a default.
    question.answer = 5;
    project.Status().OverwriteBeanDrv = 2;
    bean.StoreGenCodeMode(0);
    EXPECT_THROW((void)Review(NewGen.text, user), std::runtime_error);
    EXPECT_TRUE(responder.texts.empty());
}

// A test run of all projects waits on no question: the user's module stays as the user left it
// and the project's settings stay as they were.
TEST_F(GeneratedModuleReview, AnUnattendedTestRunKeepsTheUsersModuleWithoutAsking) {
    TLines user = LastGen.text;
    user.insert(user.begin() + 9, "  a += mine;");
    question.answer = 1; // overwriting would lose the user's line
    // The destructor turns the mode off again even if the review throws, so later tests do not run
    // unattended. Copying is ruled out because a second destructor would end the mode too early.
    struct TUnattendedRun {
        TUnattendedRun() { SetAutoTestMode(2); }
        ~TUnattendedRun() { SetAutoTestMode(0); }
        TUnattendedRun(const TUnattendedRun&) = delete;
        TUnattendedRun& operator=(const TUnattendedRun&) = delete;
    };
    // Starts as true so that the expected false can only come from the review, and is declared
    // outside the block so that the checks run after the mode has ended.
    bool replace = true;
    {
        const TUnattendedRun unattended;
        replace = Review(NewGen.text, user);
    }
    EXPECT_FALSE(replace);
    EXPECT_TRUE(question.asked.empty());
    EXPECT_EQ(Read("Drivers/Cpu.c"), user);
    EXPECT_TRUE(bean.GetSmartChange(1));
    // Nobody answered, so no choice may be stored: a later attended run can still ask.
    EXPECT_EQ(bean.StoredGenCodeMode(), static_cast<std::uint8_t>(TGenCodeMode::CheckAndWrite));
    EXPECT_EQ(project.Status().OverwriteBeanDrv, 2);
    EXPECT_TRUE(responder.texts.empty());
}

// A renamed bean: its module is found under the old name and carried over to the new one.
TEST_F(GeneratedModuleReview, CarriesARenamedBeansModuleOverToTheNewName) {
    // The generation info is saved while the bean is still called Old, and the rename follows. The
    // order matters; the saved lines themselves are not read again.
    bean.SetName("Old");
    TLines info;
    bean.SaveGenerationInfo(info);
    bean.SetName("Cpu");
    {
        // The inner block closes the package before the review needs it.
        TFilePak package(folder.File("Drivers/~LASTGEN/GenBackup.pak"), false);
        package.AddStrings("Old.c", &LastGen.text);
    }
    TLines user = LastGen.text;
    user.insert(user.begin() + 2, "#include \"Mine.h\"");
    // The files are written here and not through the Review helper, which would create
    // Drivers/Cpu.c. The module must exist under its old name alone.
    folder.Write("Drivers/Old.c", JoinLines(user));
    folder.Write("Temp/Cpu.c", JoinLines(LastGen.text));
    TGeneratedModuleReview review(project, stamps, question);
    EXPECT_FALSE(review.ReviewGeneratedModule(Drivers(), Drivers(), folder.File("Temp/Cpu.c"),
                                              &bean, folder.File("Drivers/Cpu.c")));
    EXPECT_EQ(Read("Drivers/Cpu.c"), user);
    EXPECT_EQ(responder.texts.size(), 1U);
}

TEST_F(GeneratedModuleReview, WithoutSmartGenerationAnyDifferenceReplaces) {
    // With 2 in this setting the same input keeps the user's include; with 0 the last generated
    // text has no say and the undo copy is what preserves the user's version.
    project.Status().OverwriteBeanDrv = 0;
    TLines user = LastGen.text;
    user.insert(user.begin() + 2, "#include \"Mine.h\"");
    EXPECT_TRUE(Review(LastGen.text, user));
    EXPECT_EQ(Read("Drivers/Cpu.c.undo"), user);
    EXPECT_TRUE(responder.texts.empty());
}

// The results are 0 for equal files, 1 for files that differ only in a known time stamp, and 2 for
// any other difference, a missing file included.
TEST(GeneratedFileComparison, ComparesBytesWithoutKnownTimeStamps) {
    const test::TTestFolder folder;
    folder.Write("a.c", "int a;\r\nint b;\n");
    folder.Write("same.c", "int a;\r\nint b;\n");
    // Lacks one carriage return, so line ends count as a difference; body.c has the same size as
    // a.c and differs in one letter.
    folder.Write("size.c", "int a;\nint b;\n");
    folder.Write("body.c", "int a;\r\nint c;\n");
    EXPECT_EQ(
        CompareGeneratedFile(folder.File("a.c"), folder.File("same.c"), nullptr, nullptr, false),
        0);
    EXPECT_EQ(
        CompareGeneratedFile(folder.File("a.c"), folder.File("size.c"), nullptr, nullptr, true), 2);
    EXPECT_EQ(
        CompareGeneratedFile(folder.File("a.c"), folder.File("body.c"), nullptr, nullptr, true), 2);
    EXPECT_EQ(
        CompareGeneratedFile(folder.File("a.c"), folder.File("gone.c"), nullptr, nullptr, true), 2);

    // A time stamp known for the file is tolerated where it stands.
    folder.Write("stamped.c", "int a;\n// 2026\n");
    folder.Write("restamped.c", "int a;\n// 2027\n");
    // The number is a line index counted from zero, so 1 points at the comment with the year.
    const TStampLineList stamps = {{"restamped.c", 1}};
    TApproveCmpTxtFilesChanges_StampLinesRec record;
    // The record picks out the entries for this one file name and has to be filled before the
    // comparison uses it.
    InitStampLines(record, &stamps, "restamped.c");
    TLines lines;
    EXPECT_EQ(CompareGeneratedFile(folder.File("stamped.c"), folder.File("restamped.c"), &lines,
                                   &record, false),
              1);
    // The lines handed back carry the stamp of the first file, 2026, and not that of the second.
    EXPECT_EQ(lines, (TLines{"int a;", "// 2026"}));
}

} // namespace
} // namespace ds
