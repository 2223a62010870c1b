/*
 * Checks where a program finds its data: the read side (install root), the write side (user root),
 * a work folder given on the command line, and a temporary folder. The chosen roots are state
 * shared by free functions, so a case calls InitDataRoots first, reads the roots back through
 * InstallRoot and UserDataRoot, and may then move the user root with SetUserDataRoot. The fixture
 * builds a small install tree and an existing work folder on disk, and DoneDataRoots ends each
 * case.
 */
#include "foundation/data_roots.h"

#include "platform/file_system.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

// Every case points the roots inside its own test folder, never at the user's home.
struct DataRoots : ::testing::Test {
    test::TTestFolder folder;
    TDataRootInputs inputs;

    void SetUp() override {
        folder.Write("Install Data/Config/KS/KS.cfg", "x");
        folder.Write("Existing WD/keep.txt", "x");
        inputs.installRoot = folder.File("Install Data");
        // Home is named but not created, so a default user root below it does not exist yet when a
        // case starts.
        inputs.home = folder.File("Home");
    }
    // Runs even after a failed ASSERT, so roots set by one case do not reach the next.
    void TearDown() override { DoneDataRoots(); }
};

TEST_F(DataRoots, DefaultUserRootFollowsXdgThenHome) {
    struct Row {
        const char* name;
        std::string xdg;
        std::string expected;
    };
    // An empty xdg value counts as unset. The expected roots end in a slash although the inputs
    // have none.
    const std::vector<Row> rows = {
        {"xdg_absolute", folder.File("Xdg"), folder.File("Xdg/dadarev-studio/")},
        {"xdg_unset", "", folder.File("Home/.local/share/dadarev-studio/")},
        {"xdg_relative_ignored", "rel/xdg", folder.File("Home/.local/share/dadarev-studio/")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        inputs.xdgDataHome = row.xdg;
        // Called again for the next row with no DoneDataRoots between, so a new call must replace
        // the earlier roots.
        InitDataRoots(inputs);
        EXPECT_EQ(UserDataRoot(), row.expected);
        EXPECT_EQ(InstallRoot(), folder.File("Install Data/"));
        EXPECT_FALSE(DirectoryExists(UserDataRoot())) << "nothing is written at start";
    }
}

TEST_F(DataRoots, InstalledTreeBesideTheProgramWinsOverTheCompiledOne) {
    folder.Write("Prefix/bin/program", "x");
    folder.Write("Prefix/share/dadarev-studio/Config/KS/KS.cfg", "x");
    folder.Write("Bare/bin/program", "x");
    folder.Write("File/bin/program", "x");
    // A plain file stands where the data folder would be, so a check for mere existence would
    // choose it wrongly.
    folder.Write("File/share/dadarev-studio", "not a folder");
    const std::string compiled = folder.File("Install Data");
    struct Row {
        const char* name;
        std::string programDir;
        std::string expected;
    };
    // The candidate is share/dadarev-studio beside the program's own folder: Prefix/bin leads to
    // Prefix/share/dadarev-studio. The result has no trailing slash here, unlike InstallRoot.
    const std::vector<Row> rows = {
        {"installed", folder.File("Prefix/bin"), folder.File("Prefix/share/dadarev-studio")},
        {"installed_trailing_slash", folder.File("Prefix/bin/"),
         folder.File("Prefix/share/dadarev-studio")},
        {"build_tree", folder.File("Bare/bin"), compiled},
        {"share_is_a_file", folder.File("File/bin"), compiled},
        {"unknown_program_dir", "", compiled},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ChooseInstallRoot(row.programDir, compiled), row.expected);
    }
}

TEST_F(DataRoots, ABuildTreeProgramUsesTheCompiledDataTree) {
    // The test program lives in the build tree, which has no share/ folder beside it.
    const std::optional<std::string> compiled = CanonicalPath(test::FixturePath("../../data"));
    // Without this stop, two failed lookups would compare equal below and the case would pass.
    ASSERT_TRUE(compiled);
    InitDataRoots();
    EXPECT_EQ(CanonicalPath(InstallRoot()), compiled);
}

TEST_F(DataRoots, WorkDirSwitchIsRecognisedInAnyCase) {
    struct Row {
        const char* name;
        const char* argument;
        std::optional<std::string> folder;
    };
    // An empty folder and no value differ: "-Wd=" is the switch with nothing after it, while "-WD"
    // lacks the equals sign and is no switch.
    const Row rows[] = {
        {"dash_upper", "-WD=/a b", "/a b"},
        {"slash_lower", "/wd=rel", "rel"},
        {"mixed", "-Wd=", ""},
        {"no_prefix", "WD=/x", std::nullopt},
        {"other_switch", "-WX=/x", std::nullopt},
        {"too_short", "-WD", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WorkDirSwitch(row.argument), row.folder);
    }
}

TEST_F(DataRoots, WorkDirFolderBecomesUserRoot) {
    InitDataRoots(inputs);
    // No value means success; otherwise the result holds the warning text.
    EXPECT_EQ(SetUserDataRoot(folder.File("Existing WD")), std::nullopt);
    EXPECT_EQ(UserDataRoot(), folder.File("Existing WD/"));

    // A missing folder is made, all levels, instead of falling back to an existing parent.
    EXPECT_EQ(SetUserDataRoot(folder.File("Existing WD/New/Deeper")), std::nullopt);
    EXPECT_EQ(UserDataRoot(), folder.File("Existing WD/New/Deeper/"));
    EXPECT_TRUE(DirectoryExists(UserDataRoot()));
}

TEST_F(DataRoots, FailedWorkDirKeepsRootAndWarns) {
    InitDataRoots(inputs);
    const std::string before = UserDataRoot();
    folder.Write("Plain File", "not a folder");
    struct Row {
        const char* name;
        std::string folder;
    };
    // The first folder cannot be made because its parent is a file. The install root is refused
    // both as itself and as a parent.
    const std::vector<Row> rows = {
        {"below_a_file", folder.File("Plain File/sub")},
        {"inside_install_root", folder.File("Install Data/Mine")},
        {"install_root_itself", folder.File("Install Data")},
        {"empty", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto warning = SetUserDataRoot(row.folder);
        ASSERT_TRUE(warning.has_value());
        EXPECT_NE(warning->find(before), std::string::npos) << *warning;
        EXPECT_EQ(UserDataRoot(), before);
    }
    // The refusal must also leave no new folder behind in the install tree.
    EXPECT_FALSE(DirectoryExists(folder.File("Install Data/Mine")));
}

TEST_F(DataRoots, TempDirIsPrivateAndRemovedAtTheEnd) {
    const std::string temp = ProgramTempDir();
    EXPECT_EQ(temp.back(), '/');
    EXPECT_TRUE(DirectoryExists(temp));
    EXPECT_EQ(ProgramTempDir(), temp);
    // TearDown calls this a second time, so it has to bear being repeated.
    DoneDataRoots();
    EXPECT_FALSE(DirectoryExists(temp));
}

TEST_F(DataRoots, VersionIsCompiledIn) {
    EXPECT_FALSE(ProgramVersion().empty());
}

} // namespace
} // namespace ds
