/*
 * Checks how external tool descriptions are read, cleaned, ordered, cached and saved. Two tests
 * hand lines straight to the parser, one exercises the name helpers, and the rest put real files
 * under a test's own data roots and then load or save the whole list. Files go in either as the
 * user's own or as installed ones, and the load decides which of them count. Loaded tools come
 * back sorted and renumbered from 1, so expected orders are positions, not the numbers written in
 * the files.
 */
#include "shell/external_tools.h"

#include "foundation/data_files.h"
#include "foundation/message_box.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include "support/fake_clock.h"
#include "support/scripted_responder.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ds {
namespace {

constexpr std::string_view UserTools = "Xdg/dadarev-studio/Config/KS/Tools/";

class ExternalTools : public ::testing::Test {
protected:
    // Wraps the fields in the section header and end mark, so callers pass only "Key=value" lines
    // joined by newlines, without a final one.
    void WriteUserTool(const std::string& file, const std::string& fields) const {
        roots.Folder().Write(std::string(UserTools) + file,
                             "[ToolInfo]\n" + fields + "\n\n[_end_]\n");
    }
    // Loads the list afresh on each call and renders each tool as "name=order" in list order. One
    // comparison thus checks the set, the sorting and the renumbering together.
    [[nodiscard]] std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const TToolEntry& tool : LoadToolDescriptions().tools) {
            names.push_back(tool.name + "=" + std::to_string(tool.order));
        }
        return names;
    }
    [[nodiscard]] bool UserFileExists(const std::string& file) const {
        return FileExists(roots.Folder().File(std::string(UserTools) + file));
    }

    // googletest builds a new fixture object for each test, so these roots are also built anew and
    // one test's roots object is not shared with the next.
    test::TTestDataRoots roots;
};

TEST_F(ExternalTools, ShippedDescriptionsRoundTripByteForByte) {
    const std::string shipped = test::TTestDataRoots::RepositoryData() + "/Config/KS/Tools/";
    for (const char* name : {"AVR GCC.tol", "AVR OBJCOPY.tol", "AVR SIZE.tol"}) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadFileBytes(shipped + name);
        const TLines lines = SplitLines(bytes);
        int cursor = 0;
        // FindSection moves the cursor past the header, where ReadToolDescription has to start.
        // ToolFileLines must give back the header as well, since the result is compared with the
        // whole file.
        ASSERT_TRUE(FindSection(lines, cursor, "ToolInfo"));
        const TToolEntry tool = ReadToolDescription(lines, cursor, name);
        EXPECT_EQ(JoinLines(ToolFileLines(tool)), bytes);
    }
}

TEST_F(ExternalTools, ReadsEveryKeyAndItsDefaults) {
    // Only the first "=" splits key from value, so "Environment=X=1" yields "X=1". "Comment=2"
    // announces the two "Line" entries that follow. Order and Out are left out on purpose of the
    // defaults checked below: 0xFFFF and an empty string.
    const TLines lines = {"Inp=a.c;b.c",    "AppRed=Yes",      "AppWai=Yes",
                          "AppTyp=4",       "ExeDsc=a/b:c",    "ErrPth=-x.lst",
                          "MsgErr=$ERRMSG", "Environment=X=1", "ErrorIfNonZeroExitCode=No",
                          "HotKey=16504",   "Comment=2",       "Line=one",
                          "Line=two"};
    int cursor = 0;
    const TToolEntry tool = ReadToolDescription(lines, cursor, "T.tol");
    EXPECT_EQ(tool.inp, "a.c;b.c");
    EXPECT_EQ(tool.out, "");
    EXPECT_TRUE(tool.appRed && tool.appWai);
    EXPECT_EQ(tool.appTyp, 4);
    EXPECT_EQ(tool.name, "a_b_c");
    EXPECT_EQ(tool.errPth, "-x.lst");
    EXPECT_EQ(tool.environment, "X=1");
    EXPECT_EQ(tool.order, 0xFFFF);
    EXPECT_TRUE(tool.visible);
    EXPECT_EQ(tool.nonZeroExitCode, TNonZeroExit::Ignore);
    EXPECT_EQ(tool.hotKeyCode, 16504);
    EXPECT_EQ(tool.hotKey, "Ctrl+F9");
    EXPECT_EQ(tool.comment, (std::vector<std::string>{"one", "two"}));

    // "Environment" counts only as the very next key; a known "NonZeroExitCode" wins.
    cursor = 0;
    // In the first list "Environment" directly follows "MsgErr" and is read; here "Order" stands
    // before it, so its value is dropped.
    const TToolEntry other = ReadToolDescription(
        {"MsgFat=x", "Order=3", "Environment=Y=2", "NonZeroExitCode=all_output"}, cursor, "U.tol");
    EXPECT_EQ(other.environment, "");
    EXPECT_EQ(other.nonZeroExitCode, TNonZeroExit::AllOutput);
}

TEST_F(ExternalTools, NamesAreCleanedAndFoundWithoutAcceleratorMarks) {
    // Each forbidden or control character becomes one underscore and runs are not merged: the nine
    // characters after "z" give nine underscores. Dots, spaces and "~" stay.
    EXPECT_EQ(CleanToolName("..\\x/y:z\"<>|?*%\x01\x7f ok~"), ".._x_y_z_________ ok~");
    std::vector<TToolEntry> tools(2);
    tools[0].name = "Make";
    tools[1].name = "M&ake";
    ASSERT_NE(FindToolByName(tools, "&Make"), nullptr);
    // Without their marks both entries read "Make", so the first in the list is returned. The next
    // check shows that case still matters.
    EXPECT_EQ(FindToolByName(tools, "&Make"), &tools[0]);
    EXPECT_EQ(FindToolByName(tools, "make"), nullptr);
}

TEST_F(ExternalTools, UserRootWinsAndMissingOrdersSortLast) {
    roots.WriteInstalled("Config/KS/Tools/Lint.tol",
                         "[ToolInfo]\nExeDsc=Lint\nExePth=/bin/false\nOrder=1\n");
    WriteUserTool("Lint.tol", "ExeDsc=Lint\nExePth=/bin/true\nOrder=5");
    WriteUserTool("Aaa.tol", "ExeDsc=Aaa\nExePth=/bin/true");
    WriteUserTool("Zip.tol", "ExeDsc=Zip\nExePth=/bin/true\nOrder=2");
    // The user's Lint has order 5, Zip has 2 and Aaa has none, which counts as 0xFFFF; sorted and
    // renumbered that gives 1, 2, 3. Had the installed Lint with order 1 won, it would stand
    // first.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Zip=1", "Lint=2", "Aaa=3"}));
    EXPECT_EQ(LoadToolDescriptions().tools[1].executable, "/bin/true");
}

// A file that holds no tool description is passed over without a word, one whose program kind
// is unknown is passed over and named; the tools of the files read after it stay.
TEST_F(ExternalTools, AFileWithoutADescriptionIsPassedOver) {
    WriteUserTool("Aaa.tol", "ExeDsc=Aaa\nExePth=/bin/true\nOrder=1");
    WriteUserTool("Bbb.tol", "ExeDsc=Bbb\nExePth=/bin/true\nOrder=2");
    struct TRow {
        std::string text;
        std::string problem; // its start and its end (the folder between is the test's)
    };
    const TRow rows[] = {
        {"", ""},
        {"[Other]\nExeDsc=Zzz\n", ""},
        {"[ToolInfo]\nAppWai=Yes\nAppTyp=5\nExeDsc=Zzz\nExePth=/bin/true\n",
         "Invalid value of \"AppTyp\" in file \"|Zzz.tol\", line 3"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.text);
        roots.Folder().Write(std::string(UserTools) + "Zzz.tol", row.text);
        // Announces the changed folder before loading, so each row is judged by its own text.
        InvalidatePathCache(roots.Folder().File(std::string(UserTools)));
        const TToolList list = LoadToolDescriptions();
        if (row.problem.empty()) {
            EXPECT_TRUE(list.problems.empty());
        } else {
            ASSERT_EQ(list.problems.size(), 1U);
            const std::string& problem = list.problems[0];
            // Splits the expectation at the bar, because the path between the two halves differs
            // with the test folder.
            const std::size_t bar = row.problem.find('|');
            EXPECT_TRUE(problem.starts_with(row.problem.substr(0, bar)) &&
                        problem.ends_with(row.problem.substr(bar + 1)))
                << problem;
        }
        EXPECT_EQ(Names(), (std::vector<std::string>{"Aaa=1", "Bbb=2"}));
    }
}

// Within a steady scope the descriptions are read once: a description rewritten is read again,
// a file added counts once the program announces it or the scope ends, and a run recording its
// reads depends on the files of a list it did not read itself.
TEST_F(ExternalTools, ReadOncePerSteadyScopeUnlessAFileChanged) {
    WriteUserTool("Lint.tol", "ExeDsc=Lint\nExePth=/bin/true\nOrder=2");
    {
        const TSteadyFolderTimes steady;
        EXPECT_EQ(Names(), std::vector<std::string>{"Lint=1"});
        {
            const TDataFileReads reads;
            // This list was already read before the recording began, yet Lint.tol must still be
            // recorded, or the recording run would miss a dependency.
            EXPECT_EQ(Names(), std::vector<std::string>{"Lint=1"});
            const auto taken = reads.Taken();
            EXPECT_TRUE(std::any_of(taken.begin(), taken.end(), [](const auto& file) {
                return file.first.ends_with("Lint.tol");
            }));
        }
        // The new text is longer than the old, so the file differs in size even if both writes get
        // the same file time.
        WriteUserTool("Lint.tol", "ExeDsc=Lint\nExePth=/bin/false\nOrder=2\nComment=longer");
        EXPECT_EQ(LoadToolDescriptions().tools.at(0).executable, "/bin/false");
        WriteUserTool("Aaa.tol", "ExeDsc=Aaa\nExePth=/bin/true\nOrder=1");
        // Aaa.tol is on disk but not yet announced, so the list stays as it was until the call
        // below.
        EXPECT_EQ(Names(), std::vector<std::string>{"Lint=1"});
        InvalidatePathCache(roots.Folder().File(std::string(UserTools)));
        EXPECT_EQ(Names(), (std::vector<std::string>{"Aaa=1", "Lint=2"}));
        // Not announced either; only the end of the scope makes it show up in the last check.
        WriteUserTool("Zip.tol", "ExeDsc=Zip\nExePth=/bin/true\nOrder=3");
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"Aaa=1", "Lint=2", "Zip=3"}));
}

TEST_F(ExternalTools, LegacyToolsAreCleanedAndStayGoneAfterASave) {
    // One common file holds several tools: "NextToolInfo=Yes" says another follows, "No" ends the
    // chain.
    roots.WriteInstalled("Config/KS/KS_Tools.cnf",
                         "[ToolsInfo]\nExeDsc=a/b:c\nExePth=/bin/true\nOrder=1\nNextToolInfo=Yes\n"
                         "ExeDsc=Old\nExePth=/bin/true\nOrder=2\nNextToolInfo=No\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a_b_c=1", "Old=2"}));

    // The user removes "Old": the common file under the installation root stays, but its
    // tools do not come back.
    std::vector<TToolEntry> tools = LoadToolDescriptions().tools;
    // Old has the higher order and so is last in the list, which is what makes pop_back remove it.
    tools.pop_back();
    ASSERT_TRUE(SaveToolDescriptions(tools));
    EXPECT_TRUE(FileExists(roots.Folder().File("Install/Config/KS/KS_Tools.cnf")));
    EXPECT_TRUE(UserFileExists("a_b_c.tol"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a_b_c=1"}));
}

TEST_F(ExternalTools, SaveWritesEachToolAndRemovesOnlyStaleUserFiles) {
    WriteUserTool("Old.tol", "ExeDsc=Old\nExePth=/bin/true");
    WriteUserTool("Keep.tol", "ExeDsc=Keep\nExePth=/bin/true");
    roots.Folder().Write(std::string(UserTools) + "notes.txt", "mine");
    std::vector<TToolEntry> tools = LoadToolDescriptions().tools;
    ASSERT_EQ(tools.size(), 2U);
    // Neither file gives an order, so the test looks up Old by name instead of relying on its
    // position. The size check above keeps both indexes valid.
    tools.erase(tools.begin() + (tools[0].name == "Old" ? 0 : 1));
    TToolEntry escape;
    escape.name = "../../Escape";
    tools.push_back(escape);
    ASSERT_TRUE(SaveToolDescriptions(tools));
    EXPECT_FALSE(UserFileExists("Old.tol"));
    EXPECT_TRUE(UserFileExists("Keep.tol"));
    EXPECT_TRUE(UserFileExists("notes.txt"));
    EXPECT_TRUE(UserFileExists(".._.._Escape.tol"));
    // Two levels up from the Tools folder is Config, where the uncleaned name "../../Escape" would
    // have landed.
    EXPECT_FALSE(FileExists(roots.Folder().File("Xdg/dadarev-studio/Config/Escape.tol")));
}

TEST_F(ExternalTools, AGivenUpSaveKeepsTheUsersFiles) {
    WriteUserTool("Old.tol", "ExeDsc=Old\nExePth=/bin/true");
    // A folder where the new description's file should go: its write cannot succeed.
    MakeDirectories(roots.Folder().File(std::string(UserTools) + "Blocked.tol"));
    test::TScopedFakeClock clock;
    // Answers ModalNo when the failed write leads to a question, so the save is given up without a
    // user.
    test::TScriptedResponder responder(ModalNo);
    std::vector<TToolEntry> tools(2);
    tools[0].name = "Fresh";
    tools[1].name = "Blocked";
    // Fresh comes before Blocked and is already written when the save fails. Old is not in the
    // list, but it must survive, since stale files may go only once the new ones are in place.
    EXPECT_FALSE(SaveToolDescriptions(tools));
    EXPECT_TRUE(UserFileExists("Old.tol"));
    EXPECT_TRUE(UserFileExists("Fresh.tol"));
}

} // namespace
} // namespace ds
