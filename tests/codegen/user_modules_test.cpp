/*
 * Checks how generated user modules reach the code directory without losing what the user wrote
 * there. Declared modules wait in run.UserModules, each with a temporary file.
 * RegisterTemplateUserModules turns them into project nodes, MergePreGeneratedModules joins
 * repeated declarations and queues "temp=destination" entries in run.PendingFiles, and
 * ApplyUserModulePolicy settles at commit time what happens to an existing file. These steps share
 * one TGenerationRun, which carries a confirmed overwrite from the first step to the later ones.
 * The tests use real files in a test folder and record the synchronizer calls and the questions
 * asked.
 */
#include "codegen/user_modules.h"

#include "codegen/generation_run.h"
#include "codegen/i_module_synchronizer.h"

#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "items/item_class_registry.h"
#include "platform/file_system.h"
#include "project/bean_lists.h"
#include "project/prj_node.h"
#include "project/program.h"
#include "project/project.h"
#include "template/compiler_desc.h"

#include "support/recording_responder.h"
#include "support/test_data_roots.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ds {
namespace {

// Appends each block's lines to the existing text and notes every call.
class TRecordingSync final : public IModuleSynchronizer {
public:
    // The generated lines are ignored. The fixed line goes to the front, so the merged text itself
    // shows that this step ran: the user's "user" becomes "#include merged" followed by "user".
    void MergeIncludeLines(TLines& existing, const TLines&, std::string_view moduleName,
                           bool codeFlag) override {
        calls.push_back("includes " + std::string(moduleName) + (codeFlag ? " 1" : " 0"));
        existing.insert(existing.begin(), "#include merged");
    }
    // Leaves the lines as they are and reports no change. Only the position of the call among the
    // others and the header or code choice are recorded.
    bool RenameModuleIdentifiers(bool header, TLines&, std::string_view) override {
        calls.push_back(header ? "rename header" : "rename code");
        return false;
    }
    // Appends at the end, so the order in which several declarations were embedded can be read
    // from the text. The result is 2 for an empty block list and 1 otherwise.
    int UpdateEmbeddedCode(std::string_view, TLines& existing, const TLines&,
                           const TEmbedList& blocks) override {
        calls.push_back("embed " + std::to_string(blocks.size()));
        for (const TEmbedEntry& block : blocks) {
            existing.insert(existing.end(), block.file->lines.begin(), block.file->lines.end());
        }
        return blocks.empty() ? 2 : 1;
    }
    std::vector<std::string> calls;
};

// googletest builds a new fixture for each test, so folder, project and run start fresh and
// nothing carries over between tests.
class UserModulesTest : public ::testing::Test {
protected:
    UserModulesTest() {
        RegisterItemClasses();
        RegisterBeanItemClasses();
        // Index 0 is the header extension and index 1 the code extension. FileKind of a registered
        // node uses the same numbers.
        compiler.ModuleExt[0] = "h";
        compiler.ModuleExt[1] = "c";
        TKS_Sts& sts = project.Status();
        sts.Compiler = &compiler;
        sts.ProjectName = "Blink";
        // The absolute directories end with a slash because file names are appended to them
        // directly. CodeDir names the same directory as EventsDirAbs, but relative to the project
        // and with a backslash; this is the text a registered node gives back from GetProgDirText.
        sts.ProjectDir = folder.Path() + "/";
        sts.CodeDir = "Code Dir\\";
        sts.EventsDirAbs = folder.File("Code Dir") + "/";
        sts.TempDirAbs = folder.File("Temp") + "/";
        sts.UndoCodeGeneration = true;
        MakeDirectories(folder.File("Code Dir"));
        MakeDirectories(folder.File("Temp"));
    }

    [[nodiscard]] std::string Dest(std::string_view name) const {
        return project.Status().EventsDirAbs + std::string(name);
    }
    // Creates the file empty before returning its path, so a name obtained here already stands for
    // a file on disk.
    [[nodiscard]] std::string Temp(std::string_view name) const {
        folder.Write("Temp/" + std::string(name), "");
        return folder.File("Temp/" + std::string(name));
    }
    // A missing file gives nullopt and an empty one gives "", so a test can tell "not written"
    // from "written without text".
    [[nodiscard]] std::optional<std::string> Content(const std::string& path) const {
        if (!FileExists(path)) {
            return std::nullopt;
        }
        return ReadFileBytes(path);
    }
    // A declaration of the main template: destination, kind, text and embedded blocks.
    void Declare(std::string_view name, int kind, std::string_view text,
                 const std::vector<std::string>& blocks = {}) {
        auto file = std::make_unique<TExtraFile>();
        file->kind = kind;
        // The number of earlier declarations makes the name unique: the third one gets "T2" even
        // if it repeats the destination of the first. Two declarations of one module thus keep
        // separate texts until they are merged.
        file->tempFileName = Temp("T" + std::to_string(run.UserModules.size()));
        WriteFileAtomic(file->tempFileName, text);
        // Without blocks, embeds stays null. DuplicateWithoutBlocksIsAnError depends on that
        // state.
        if (!blocks.empty()) {
            file->embeds = std::make_unique<TEmbedList>();
            for (const std::string& line : blocks) {
                TEmbedEntry block;
                // The same line is the block's identification and its whole text, so the merged
                // file shows which blocks arrived.
                block.identification = line;
                block.file = std::make_unique<TExtraFile>();
                block.file->lines = {line};
                file->embeds->push_back(std::move(block));
            }
        }
        run.UserModules.push_back({Dest(name), std::move(file)});
    }
    // Compares the name exactly, including case. The project owns the returned node; nullptr means
    // that no user module has this name, and nodes of another type are passed over by the cast.
    [[nodiscard]] TUserProgram* Module(std::string_view name) const {
        for (const auto& node : project.NodeList(static_cast<int>(TNodeKind::ProgramModule))) {
            auto* module = dynamic_cast<TUserProgram*>(node.get());
            if (module != nullptr && module->GetName() == name) {
                return module;
            }
        }
        return nullptr;
    }

    test::TTestDataRoots roots{test::TTestDataRoots::RepositoryData()};
    test::TTestFolder folder;
    // Declared before project because the project's status points to it. Members are destroyed in
    // reverse order, so the pointer stays valid for the project's whole life.
    TCompilerDesc compiler;
    TProject project;
    TGenerationRun run;
    TRecordingSync sync;
};

TEST_F(UserModulesTest, PolicyDecidesByOverwriteEvents) {
    // The answer is what the responder would reply, while questions tells whether it was asked at
    // all. A row with ModalNo and no questions that still ends in a replacement shows that no
    // prompt took part in the decision.
    struct TRow {
        const char* name;
        int overwriteEvents;
        int answer;
        bool confirmed;
        const char* old; // nullptr: no module yet
        const char* now;
        bool replace;        // the commit is to replace the module
        const char* module;  // the module afterwards
        const char* newCopy; // D + ".new", nullptr for none
        const char* undo;    // D + ".undo", nullptr for none
        std::size_t questions;
    };
    // Two cases come before the mode: with no old module the text is written at once, and with
    // equal text the old file stays, is copied to ".undo" and nothing is asked, even in mode 1.
    // For changed text, mode 0 or a No in mode 1 puts the new text in ".new". Mode 2, mode 3, a
    // Yes or a confirmed path leaves the replacement to the commit.
    const std::vector<TRow> rows = {
        {"first_generation_written", 0, ModalYes, false, nullptr, "new\n", false, "new\n", nullptr,
         nullptr, 0},
        {"only_stamp_line_differs", 0, ModalYes, false, "a\nstamp 1\n", "a\nstamp 2\n", false,
         "a\nstamp 1\n", nullptr, "a\nstamp 1\n", 0},
        {"trimmed_lines_equal", 1, ModalNo, false, "  a\n", "a  \n", false, "  a\n", nullptr,
         "  a\n", 0},
        {"do_not_change", 0, ModalYes, false, "old\n", "new\n", false, "old\n", "new\n", nullptr,
         0},
        {"prompt_answered_no", 1, ModalNo, false, "old\n", "new\n", false, "old\n", "new\n",
         nullptr, 1},
        {"prompt_answered_yes", 1, ModalYes, false, "old\n", "new\n", true, "old\n", nullptr,
         "old\n", 1},
        {"always_overwrite", 2, ModalYes, false, "old\n", "new\n", true, "old\n", nullptr, "old\n",
         0},
        {"smart_update", 3, ModalYes, false, "old\n", "new\n", true, "old\n", nullptr, "old\n", 0},
        {"confirmed_overwrite_ignores_do_not_change", 0, ModalNo, true, "old\n", "new\n", true,
         "old\n", nullptr, "old\n", 0},
        {"confirmed_overwrite_not_asked_again", 1, ModalNo, true, "old\n", "new\n", true, "old\n",
         nullptr, "old\n", 0},
    };
    // All rows share the folder and the run. The row name in the file names keeps the ".new" and
    // ".undo" files of one row out of the next one's expectations.
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string d = Dest(std::string(row.name) + ".c");
        const std::string t = Temp(std::string(row.name) + ".tmp");
        WriteFileAtomic(t, row.now);
        if (row.old != nullptr) {
            WriteFileAtomic(d, row.old);
        }
        run.StampLines = {{d, 1}};
        run.ConfirmedOverwrites.clear();
        if (row.confirmed) {
            run.ConfirmedOverwrites.push_back(d);
        }
        project.Status().OverwriteEvents = static_cast<std::uint8_t>(row.overwriteEvents);
        // Made anew for each row, so that texts counts the questions of this row alone.
        test::TRecordingResponder responder(row.answer);
        // The last two arguments are the module's destination and its place after the previous
        // generation. They are equal here; the tests with the old code directory pass different
        // ones.
        EXPECT_EQ(ApplyUserModulePolicy(project.Status(), run, t, d, d), row.replace);
        // Even after a true result the old text is still in place: the function has only made the
        // ".undo" copy. In always_overwrite, for example, both the module and ".undo" hold "old\n"
        // at this point.
        EXPECT_EQ(Content(d), std::optional<std::string>(row.module));
        EXPECT_EQ(Content(d + ".new"),
                  row.newCopy != nullptr ? std::optional<std::string>(row.newCopy) : std::nullopt);
        EXPECT_EQ(Content(d + ".undo"),
                  row.undo != nullptr ? std::optional<std::string>(row.undo) : std::nullopt);
        EXPECT_EQ(responder.texts.size(), row.questions);
        if (row.questions > 0) {
            EXPECT_EQ(responder.texts[0], "Overwrite user module? (" + d + ")");
        }
    }
}

// Unchanged but for the time stamp the run recorded for the module's new place.
TEST_F(UserModulesTest, UnchangedModuleFollowsTheMovedCodeDirectory) {
    folder.Write("Old Code/Blink.c", "main\nstamp 1\n");
    const std::string last = folder.File("Old Code/Blink.c");
    const std::string t = Temp("Blink.tmp");
    WriteFileAtomic(t, "main\nstamp 2\n");
    // The stamp entry is keyed by the new path although the old text lies under another one.
    // Looked up by the old path it would not be found, and "stamp 1" against "stamp 2" would count
    // as a change.
    run.StampLines = {{Dest("Blink.c"), 1}};
    EXPECT_FALSE(ApplyUserModulePolicy(project.Status(), run, t, Dest("Blink.c"), last));
    // The old text is carried over with its old stamp, not the newly generated text. The file is
    // then already in place, so the result is false and the commit has nothing to replace.
    EXPECT_EQ(Content(Dest("Blink.c")), "main\nstamp 1\n");
    EXPECT_EQ(Content(last), "main\nstamp 1\n");
    EXPECT_EQ(Content(Dest("Blink.c.undo")), "main\nstamp 1\n");
}

// A changed module of the old code directory is replaced with its ".undo" copy; when the new
// code directory already holds a file of that name, that file is the user's: it is what the new
// text is compared with and what ".undo" keeps, and the commit replaces it.
TEST_F(UserModulesTest, ChangedModuleOfTheOldCodeDirectoryIsReplacedWithItsUndoCopy) {
    struct TRow {
        const char* name;
        const char* atDestination; // nullptr: no file there
        bool leftToCommit;
        const char* undo;
    };
    for (const TRow& row : {TRow{"new_folder_empty", nullptr, false, "user\n"},
                            TRow{"new_folder_holds_the_users", "mine\n", true, "mine\n"}}) {
        SCOPED_TRACE(row.name);
        // The first row leaves "generated\n" at the destination. It has to go before the second
        // row puts its own state there, so each row sets up both directories again.
        folder.Write("Old Code/Blink.c", "user\n");
        (void)RemoveFile(Dest("Blink.c"));
        if (row.atDestination != nullptr) {
            WriteFileAtomic(Dest("Blink.c"), row.atDestination);
        }
        const std::string t = Temp("Blink.tmp");
        WriteFileAtomic(t, "generated\n");
        project.Status().OverwriteEvents = 2;
        EXPECT_EQ(ApplyUserModulePolicy(project.Status(), run, t, Dest("Blink.c"),
                                        folder.File("Old Code/Blink.c")),
                  row.leftToCommit);
        // With no file at the destination the new text is written at once and the result is false.
        // Otherwise "mine\n" must survive until the commit, and the result is true.
        EXPECT_EQ(Content(Dest("Blink.c")), row.leftToCommit ? row.atDestination : "generated\n");
        // The ".undo" of the first row, "user\n", is still there when the second row runs, so
        // expecting "mine\n" also shows that an older copy is overwritten.
        EXPECT_EQ(Content(Dest("Blink.c.undo")), row.undo);
        EXPECT_EQ(Content(folder.File("Old Code/Blink.c")), "user\n");
    }
}

TEST_F(UserModulesTest, RegistersDeclaredModulesAsNodes) {
    Declare("Util.c", 6, "u\n");
    Declare("Util.h", 6, "uh\n"); // its code module is declared: no node of its own
    Declare("Regs.h", 7, "r\n");
    Declare("Util.c", 6, "u2\n"); // a second template's declaration of the same module
    test::TRecordingResponder responder(ModalYes);
    RegisterTemplateUserModules(project, run);
    TUserProgram* util = Module("Util");
    TUserProgram* regs = Module("Regs");
    ASSERT_NE(util, nullptr);
    ASSERT_NE(regs, nullptr);
    // Four declarations give two nodes: Util.h goes with Util.c, and the second Util.c falls on
    // the node of the first.
    EXPECT_EQ(project.NodeList(static_cast<int>(TNodeKind::ProgramModule)).size(), 2U);
    EXPECT_EQ(util->FileKind(), 1);
    EXPECT_EQ(regs->FileKind(), 0);
    // Kind 6 gives a node whose GeneratesUserModule is false, kind 7 one where it is true.
    EXPECT_FALSE(util->GeneratesUserModule());
    EXPECT_TRUE(regs->GeneratesUserModule());
    EXPECT_EQ(util->GetProgDirText(), "Code Dir\\");
    EXPECT_TRUE(util->IsEnabled());
    EXPECT_EQ(run.DeclaredModules.size(), 2U);
    EXPECT_TRUE(responder.texts.empty()); // no file existed
    EXPECT_TRUE(project.Modified());

    // The next run no longer declares the regenerated module: it leaves generation, its file
    // stays.
    WriteFileAtomic(Dest("Regs.h"), "r\n");
    // Index 2 is Regs.h. The same run object plays the next run, so the modules noted by the first
    // registration are cleared before the second.
    run.UserModules.erase(run.UserModules.begin() + 2);
    run.DeclaredModules.clear();
    RegisterTemplateUserModules(project, run);
    EXPECT_FALSE(regs->IsEnabled());
    EXPECT_TRUE(util->IsEnabled());
    EXPECT_TRUE(FileExists(Dest("Regs.h")));
}

TEST_F(UserModulesTest, ExistingNodeOfADeclaredModuleIsIncludedAgain) {
    std::unique_ptr<TProgram> made = CreateProgramOfType("user", &project.Status());
    // The raw pointer is taken before ownership moves to the project, which then keeps the node
    // alive for the expectations below.
    auto* util = dynamic_cast<TUserProgram*>(made.get());
    ASSERT_NE(util, nullptr);
    util->Setup(1, "Util", "");
    util->SetProgDirText("Elsewhere\\");
    (void)project.AddNode(std::move(made));
    // The node starts disabled, in another directory and with the project unmodified, so the
    // opposite values expected later can come only from the registration.
    util->SetEnabled(false);
    project.SetModifiedFlag(false);
    WriteFileAtomic(Dest("util.c"), "mine\n");
    // The file is "util.c" but the node is "Util", so the match has to ignore case. Otherwise a
    // second node would appear, and the file on disk would raise a question.
    Declare("util.c", 7, "u\n");
    test::TRecordingResponder responder(ModalNo);
    RegisterTemplateUserModules(project, run);
    EXPECT_TRUE(util->IsEnabled());
    EXPECT_TRUE(util->GeneratesUserModule());
    EXPECT_EQ(util->GetProgDirText(), "Code Dir\\");
    EXPECT_TRUE(project.Modified());
    EXPECT_EQ(run.DeclaredModules, std::vector<TProgram*>{util});
    EXPECT_EQ(project.NodeList(static_cast<int>(TNodeKind::ProgramModule)).size(), 1U);
    EXPECT_TRUE(responder.texts.empty()); // only a new node asks about its file
    EXPECT_TRUE(run.ConfirmedOverwrites.empty());
}

// Answering No to "use the existing file" used to delete the module and its header at once,
// before the run knew whether it would commit, and without an ".undo" copy.
TEST_F(UserModulesTest, AnsweringNoDeletesNothingAndTheCommitKeepsAnUndoCopy) {
    WriteFileAtomic(Dest("Util.c"), "user code\n");
    WriteFileAtomic(Dest("Util.h"), "user header\n");
    Declare("Util.c", 6, "generated\n");
    // In mode 0 a changed module would go to ".new", so the plain destination expected below can
    // come only from the answer No.
    project.Status().OverwriteEvents = 0;
    test::TRecordingResponder responder(ModalNo);
    RegisterTemplateUserModules(project, run);
    ASSERT_EQ(responder.texts.size(), 1U);
    EXPECT_EQ(responder.texts[0],
              "File \"" + Dest("Util.c") +
                  "\" already exists on the disk. Do you want to use it as an user module?\rIf "
                  "you answer \"No\", the file will be overwritten by a new version pre-generated "
                  "by Dadarev Studio.");
    EXPECT_EQ(Content(Dest("Util.c")), "user code\n");
    EXPECT_EQ(Content(Dest("Util.h")), "user header\n");

    // Merging only queues the file. The module on disk must stay untouched here, because the run
    // may still end without a commit.
    MergePreGeneratedModules(project, run, sync);
    const std::string t = run.UserModules[0].file->tempFileName;
    ASSERT_EQ(run.PendingFiles.size(), 1U);
    EXPECT_EQ(run.PendingFiles[0].first, t + "=" + Dest("Util.c")); // not ".new"
    EXPECT_EQ(run.PendingFiles[0].second, TPendingKind::UserModule);
    EXPECT_EQ(Content(Dest("Util.c")), "user code\n");

    // The commit, after a clean run.
    EXPECT_TRUE(ApplyUserModulePolicy(project.Status(), run, t, Dest("Util.c"), Dest("Util.c")));
    EXPECT_EQ(Content(Dest("Util.c.undo")), "user code\n");
    EXPECT_EQ(Content(Dest("Util.h")), "user header\n");
    EXPECT_FALSE(FileExists(Dest("Util.c.new")));
    // Still the single question from the registration: neither the merge nor the policy asked
    // again.
    EXPECT_EQ(responder.texts.size(), 1U);
}

TEST_F(UserModulesTest, AnsweringYesKeepsTheFileForTheModePolicy) {
    WriteFileAtomic(Dest("Util.c"), "user code\n");
    Declare("Util.c", 6, "generated\n");
    project.Status().OverwriteEvents = 0;
    test::TRecordingResponder responder(ModalYes);
    RegisterTemplateUserModules(project, run);
    MergePreGeneratedModules(project, run, sync);
    ASSERT_EQ(run.PendingFiles.size(), 1U);
    EXPECT_EQ(run.PendingFiles[0].first,
              run.UserModules[0].file->tempFileName + "=" + Dest("Util.c.new"));
    // The entry kind changes together with the destination: a ".new" file is queued as ExtraFile,
    // while a confirmed overwrite is queued as UserModule under the module's own name.
    EXPECT_EQ(run.PendingFiles[0].second, TPendingKind::ExtraFile);
    EXPECT_TRUE(run.ConfirmedOverwrites.empty());
}

TEST_F(UserModulesTest, TwoTemplatesDeclaringOneModuleGiveOneFileWithBothBlocks) {
    Declare("Shared.c", 6, "first\n", {"block A"});
    Declare("Other.c", 6, "other\n");
    Declare("Shared.c", 6, "second\n", {"block B"});
    project.Status().OverwriteEvents = 2;
    const std::string first = run.UserModules[0].file->tempFileName;
    const std::string second = run.UserModules[2].file->tempFileName;
    MergePreGeneratedModules(project, run, sync);
    // Three declarations name two destinations, so two entries are queued, in the order in which
    // each destination was first declared.
    ASSERT_EQ(run.PendingFiles.size(), 2U);
    EXPECT_EQ(run.PendingFiles[0].first, first + "=" + Dest("Shared.c"));
    EXPECT_EQ(run.PendingFiles[1].first,
              run.UserModules[1].file->tempFileName + "=" + Dest("Other.c"));
    // The first text survives and takes in the block of the second declaration; "second\n" is
    // dropped along with its file. Block A belongs to the first declaration itself and is not
    // embedded again, hence a single "embed 1" call.
    EXPECT_EQ(ReadFileBytes(first), "first\nblock B\n");
    EXPECT_FALSE(FileExists(second));
    EXPECT_EQ(sync.calls, std::vector<std::string>{"embed 1"});
    EXPECT_EQ(project.Status().ErrorReport().ErrorCount(), 0);
}

TEST_F(UserModulesTest, DuplicateWithoutBlocksIsAnError) {
    Declare("Shared.c", 6, "first\n", {"block A"});
    Declare("Shared.c", 6, "second\n");
    project.Status().OverwriteEvents = 2;
    const int before = project.Status().ErrorReport().ErrorCount();
    MergePreGeneratedModules(project, run, sync);
    // A second declaration without blocks has nothing that could be added to the first, so it is
    // reported. The first one is still queued, with its text unchanged.
    EXPECT_EQ(project.Status().ErrorReport().ErrorCount(), before + 1);
    ASSERT_EQ(run.PendingFiles.size(), 1U);
    EXPECT_EQ(ReadFileBytes(run.UserModules[0].file->tempFileName), "first\n");
}

TEST_F(UserModulesTest, SmartUpdateSynchronisesTheUserFileIntoTheNewText) {
    WriteFileAtomic(Dest("Shared.h"), "user\n");
    Declare("Shared.h", 6, "first\n", {"block A"});
    Declare("Shared.h", 6, "second\n", {"block B"});
    project.Status().OverwriteEvents = 3;
    MergePreGeneratedModules(project, run, sync);
    const std::string t = run.UserModules[0].file->tempFileName;
    ASSERT_EQ(run.PendingFiles.size(), 1U);
    EXPECT_EQ(run.PendingFiles[0].first, t + "=" + Dest("Shared.h"));
    // The user's file is the base: the include line goes in front, then block A and block B follow
    // in declaration order. The plain texts "first" and "second" do not appear. The result is
    // stored in the temporary file of the first declaration.
    EXPECT_EQ(ReadFileBytes(t), "#include merged\nuser\nblock A\nblock B\n");
    EXPECT_EQ(sync.calls, (std::vector<std::string>{"includes Shared 1", "rename header", "embed 1",
                                                    "embed 1"}));
    EXPECT_EQ(Content(Dest("Shared.h")), "user\n"); // nothing written before the commit
}

TEST_F(UserModulesTest, PromptAnsweredNoDropsEveryDeclaration) {
    WriteFileAtomic(Dest("Shared.c"), "user\n");
    Declare("Shared.c", 6, "first\n", {"block A"});
    Declare("Shared.c", 6, "second\n", {"block B"});
    project.Status().OverwriteEvents = 1;
    test::TRecordingResponder responder(ModalNo);
    MergePreGeneratedModules(project, run, sync);
    EXPECT_TRUE(run.PendingFiles.empty());
    // One question covers both declarations of the module. After a No nothing is queued, so both
    // temporary files are removed as well.
    EXPECT_EQ(responder.texts, std::vector<std::string>{"Overwrite pre-generated user module ? (" +
                                                        Dest("Shared.c") + ")"});
    EXPECT_FALSE(FileExists(run.UserModules[0].file->tempFileName));
    EXPECT_FALSE(FileExists(run.UserModules[1].file->tempFileName));
}

TEST_F(UserModulesTest, UnknownOptionIsAnInternalError) {
    Declare("Util.c", 6, "u\n");
    // Modes 0 to 3 are the known ones, so 4 is the first value outside them. It throws although no
    // module exists on disk.
    project.Status().OverwriteEvents = 4;
    EXPECT_THROW(
        {
            try {
                // EXPECT_THROW looks only at the type, so the message is compared here and the
                // exception thrown on. Without the second throw the outer macro would see no
                // exception and fail.
                MergePreGeneratedModules(project, run, sync);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Internal error: Unknown option");
                throw;
            }
        },
        std::runtime_error);
}

} // namespace
} // namespace ds
