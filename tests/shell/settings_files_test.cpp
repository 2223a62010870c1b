/*
 * Checks how the settings files are written and read back: the environment file, the last
 * directories and the history of opened projects. Tests compare a whole written file with literal
 * text, or plant raw text and check what the reader makes of it. Both go through the fixture's
 * helpers, which reach the files by plain path beside the code under test, so an error shared by a
 * writer and its reader still shows. The fixture also supplies the context that the environment
 * file functions take.
 */
#include "shell/settings_files.h"

#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "foundation/sectioned_text.h"
#include "foundation/user_colors.h"
#include "project/program_options.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// GoogleTest builds a new fixture for each test, so files, colours and context start afresh and no
// test depends on another having run.
class SettingsFiles : public ::testing::Test {
protected:
    test::TTestDataRoots roots;
    TUserColorRegistry colors;
    // Registered by address in SetUp: the environment file functions reach this variable through
    // the registry, so a test sets or checks a colour simply by using the member.
    TColorValue background = 0xFFFFFF;
    TEnvironmentFileContext context;

    void SetUp() override {
        colors.RegisterUserColor("Memory Map - Background", &background);
        // Puts a file in the project folder so that the folder exists on disk. The space in its
        // name also takes the paths in the settings files through that case.
        roots.Folder().Write("Proj Dir/keep.txt", "");
        context.projectDir = roots.Folder().File("Proj Dir");
        context.projectName = "Blink";
        context.updateAddress = "http://updates.example/ks";
        context.currentFolder = context.projectDir;
        context.colors = &colors;
    }
    [[nodiscard]] std::string UserFile(std::string_view name) const {
        return roots.Folder().Read("Xdg/dadarev-studio/Config/KS/" + std::string(name));
    }
    void WriteUserFile(std::string_view name, std::string_view bytes) const {
        roots.Folder().Write("Xdg/dadarev-studio/Config/KS/" + std::string(name), bytes);
    }
};

TEST_F(SettingsFiles, EnvironmentFileByteForByte) {
    TProgramOptions options;
    options.CodesignBeforeMakeBuildIfNeeded = false;
    options.AutoStartDebugAfterMakeBuild = false;
    // The half is exact in binary, so the text with twelve decimals reads back to an equal double
    // and the check below needs no tolerance.
    options.LastDateOfWebUpdate = 46095.5;
    background = 255;
    ASSERT_TRUE(WriteEnvironmentFile(options, context));
    // The order of the keys is part of the format, since reading only goes forward. In the colour
    // key each character of the registered name that is not a letter becomes an underscore: the
    // space, hyphen and space before "Background" give three.
    EXPECT_EQ(UserFile("KS_last.ini"), "KS_GlobalConfiguration_Version=100\n"
                                       "\n"
                                       "[Options]\n"
                                       "LastProject=" +
                                           context.projectDir +
                                           "/Blink.ks\n"
                                           "AssignBeanNameToPrph=No\n"
                                           "ShowStartPanel=Yes\n"
                                           "TileCpuPanelAndInspector=No\n"
                                           "FocusErrorWindowOnError=Yes\n"
                                           "NewBeanInCnfgrtns=2\n"
                                           "CodesignBeforeMakeBuildIfNeeded=No\n"
                                           "BuildAlwaysCausesCodesign=No\n"
                                           "AutoStartDebugAfterMakeBuild=No\n"
                                           "EncodeDesktopFile=for_project\n"
                                           "DskFormsWithMultiProject=No\n"
                                           "SynchrSelBeanInInspAndProjectTree=No\n"
                                           "LastUrlOfWebUpdate=http://updates.example/ks\n"
                                           "LastDateOfWebUpdate=46095.500000000000\n"
                                           "UsrCol_Memory_Map___Background=255\n"
                                           "\n"
                                           "[_end_]\n");

    // Read back into options at their start values: everything written returns.
    TProgramOptions read;
    // Set to the opposite of what the file holds, as is the colour below, so the later checks pass
    // only if the values really came from the file.
    read.FocusErrorWindowOnError = false;
    background = 0xFFFFFF;
    // Blink.ks was never created, so the project path comes back without the file having to exist.
    EXPECT_EQ(ReadEnvironmentFile(read, context), context.projectDir + "/Blink.ks");
    EXPECT_TRUE(read.FocusErrorWindowOnError);
    EXPECT_FALSE(read.CodesignBeforeMakeBuildIfNeeded);
    EXPECT_EQ(read.LastDateOfWebUpdate, 46095.5);
    EXPECT_EQ(background, 255);
}

TEST_F(SettingsFiles, UntitledWritesTheFolder) {
    context.projectName = "untitled";
    ASSERT_TRUE(WriteEnvironmentFile(TProgramOptions{}, context));
    // The line breaks in the searched text pin both ends: the key must start a line and the folder
    // must end with exactly one slash.
    EXPECT_NE(UserFile("KS_last.ini").find("\nLastDirectory=" + context.projectDir + "/\n"),
              std::string::npos);
}

TEST_F(SettingsFiles, ReadingUsesTheReadDefaultsAndForwardOrder) {
    // An empty project and a folder that does not exist leave nothing to reopen, so the result is
    // the context's folder with a slash added. The keys after that are deliberately out of order,
    // incomplete or oddly spelled.
    WriteUserFile("KS_last.ini", "[Options]\n"
                                 "LastProject=\n"
                                 "LastDirectory=/no/such/folder\n"
                                 "ShowStartPanel=No\n"
                                 "AssignBeanNameToPrph=yes\n"
                                 "NewBeanInCnfgrtns=258\n"
                                 "CodesignBeforeMakeBuildIfNeeded=maybe\n"
                                 "EncodeDesktopFile=#NONE#\n"
                                 "LastUrlOfWebUpdate=http://other.example\n"
                                 "LastDateOfWebUpdate=46000\n"
                                 "[_end_]\n");
    TProgramOptions o;
    // A start value other than 0 shows that the read resets the date instead of leaving it alone.
    o.LastDateOfWebUpdate = 5;
    EXPECT_EQ(ReadEnvironmentFile(o, context), context.projectDir + "/");
    // The lower-case "yes" counts, although the writer puts "Yes".
    EXPECT_TRUE(o.AssignBeanNameToPrph);
    EXPECT_TRUE(o.ShowStartPanel); // stands before the previous field: not seen
    // The key is absent and reads as false, while a fresh TProgramOptions writes Yes for it: read
    // defaults and start values are not the same set.
    EXPECT_FALSE(o.FocusErrorWindowOnError);
    EXPECT_EQ(o.NewBeanInCnfgrtns, 2);              // 258 in 8 bits
    EXPECT_TRUE(o.CodesignBeforeMakeBuildIfNeeded); // another form: the read default
    EXPECT_TRUE(o.AutoStartDebugAfterMakeBuild);
    EXPECT_EQ(o.EncodeDesktopFile, TDesktopMode::None);
    EXPECT_EQ(o.LastDateOfWebUpdate, 0); // recorded for another address
    // With the date at 0 neither the address nor the date is written; the search text is common to
    // both keys.
    const TLines written = BuildEnvironmentFile(o, context);
    for (const std::string& line : written) {
        EXPECT_EQ(line.find("WebUpdate"), std::string::npos) << line;
    }
}

TEST_F(SettingsFiles, DesktopModeTexts) {
    EXPECT_EQ(DesktopModeFromText("one_global"), TDesktopMode::OneGlobal);
    EXPECT_EQ(DesktopModeFromText("xyz"), TDesktopMode::ForProject);
    EXPECT_EQ(DesktopModeFromText(""), TDesktopMode::ForProject);
}

TEST_F(SettingsFiles, MissingOrBrokenEnvironmentFile) {
    TProgramOptions o;
    // With no file at all the result is empty, not the context's folder as in the test above.
    EXPECT_EQ(ReadEnvironmentFile(o, context), "");
    // The end mark and most keys are absent, yet the values that are there still count.
    WriteUserFile("KS_last.ini", "[Options]\nLastProject=/p/a.ks\nNewBeanInCnfgrtns=1\n");
    EXPECT_EQ(ReadEnvironmentFile(o, context), "/p/a.ks");
    EXPECT_EQ(o.NewBeanInCnfgrtns, 1);
}

TEST_F(SettingsFiles, LastDirectoriesByteForByte) {
    TLastDirectories dirs;
    EXPECT_FALSE(dirs.Write()); // an empty list writes nothing
    dirs.Set("ProjectOpen", "/home/u/projects/");
    dirs.Set("DOC@", "/home/u/doc/");
    // Names match without regard to case, so this replaces the directory of the first entry but
    // keeps its spelling. That leaves two entries, written in name order and not in the order they
    // were set.
    dirs.Set("projectopen", "/home/u/other/");
    ASSERT_TRUE(dirs.Write());
    EXPECT_EQ(UserFile("LastDirs.cnf"), "[LastDirectories]\n"
                                        "Count=2\n"
                                        "DirId=DOC@\n"
                                        "Directory=/home/u/doc/\n"
                                        "DirId=ProjectOpen\n"
                                        "Directory=/home/u/other/\n"
                                        "\n"
                                        "[_end_]\n");
}

TEST_F(SettingsFiles, LastDirectoriesReadSkipsEmptyPairsAndShortCounts) {
    // The pair with the empty name uses up one of the three counted places but is not stored, so
    // "a" is still reached and two entries remain, sorted by name.
    WriteUserFile("LastDirs.cnf", "[LastDirectories]\nCount=3\n"
                                  "DirId=b\nDirectory=/b/\n"
                                  "DirId=\nDirectory=/x/\n"
                                  "DirId=a\nDirectory=/a/\n[_end_]\n");
    TLastDirectories dirs;
    dirs.Read();
    ASSERT_EQ(dirs.Entries().size(), 2u);
    EXPECT_EQ(dirs.Entries()[0].first, "a");
    EXPECT_EQ(dirs.Get("B"), "/b/");

    // This count is 2 to the power 32, one more than 32 bits can hold. The pair after it is not
    // taken, and the two entries from the earlier read are gone as well, since reading replaces
    // the list.
    WriteUserFile("LastDirs.cnf", "[LastDirectories]\nCount=4294967296\nDirId=a\nDirectory=/a/\n");
    dirs.Read();
    EXPECT_TRUE(dirs.Entries().empty());
}

// A count of 2147483647 over two entries: each reader stops at the first entry the file lacks
// (CTest runs this case again alone with a time-out of seconds).
TEST_F(SettingsFiles, HugeCountsStopAtTheFirstMissingEntry) {
    WriteUserFile("LastDirs.cnf", "[LastDirectories]\nCount=2147483647\n"
                                  "DirId=b\nDirectory=/b/\n"
                                  "DirId=a\nDirectory=/a/\n[_end_]\n");
    TLastDirectories dirs;
    dirs.Read();
    ASSERT_EQ(dirs.Entries().size(), 2u);
    EXPECT_EQ(dirs.Get("a"), "/a/");
    EXPECT_EQ(dirs.Get("b"), "/b/");

    WriteUserFile("KSfopen.hst", "[FILE OPEN HISTORY]\n\n[Project open history]\n"
                                 "ProjectOpenHistoryCount=2147483647\n"
                                 "ProjectOpenHistory1=/p/B.ks\n"
                                 "ProjectOpenHistory2=/p/A.ks\n");
    TOpenHistory history;
    history.Read();
    // The file numbers entries from the oldest, while Entries() starts with the newest, so the
    // order is reversed.
    EXPECT_EQ(history.Entries(), (std::vector<std::string>{"/p/A.ks", "/p/B.ks"}));
}

// A history entry of megabytes is no project a user opened: it is left out with one warning
// naming the file and its line, the other entries stay, and the next write holds it no more.
TEST_F(SettingsFiles, AValueOfMegabytesIsLeftOutWithOneWarning) {
    // The warning goes to the error list of the global status, which therefore has to exist before
    // the history is read.
    InitGlobalStatus();
    const std::string huge(MaxSettingsValueLength + 1, 'x');
    WriteUserFile("KSfopen.hst", "[FILE OPEN HISTORY]\n\n[Project open history]\n"
                                 "ProjectOpenHistoryCount=4\n"
                                 "ProjectOpenHistory1=/p/B.ks\n"
                                 "ProjectOpenHistory2=/p/" +
                                     huge +
                                     ".ks\n"
                                     "ProjectOpenHistory3=/p/" +
                                     huge +
                                     ".ks\n"
                                     "ProjectOpenHistory4=/p/A.ks\n");
    TOpenHistory history;
    history.Read();
    EXPECT_EQ(history.Entries(), (std::vector<std::string>{"/p/A.ks", "/p/B.ks"}));
    std::vector<std::string> lines;
    ASSERT_TRUE(GlobalStatus()->ErrorAdapter->List().CopyLines(lines));
    const std::string file = roots.Folder().File("Xdg/dadarev-studio/Config/KS/KSfopen.hst");
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "+" + file,
                  "  +Warning: at line 6: Values longer than 32768 characters are left out"}));
    ASSERT_TRUE(history.Write());
    EXPECT_EQ(UserFile("KSfopen.hst").find("xxx"), std::string::npos);
    DoneGlobalStatus();
}

TEST_F(SettingsFiles, HistoryByteForByteAndRestored) {
    TOpenHistory history;
    history.Add("/p/C.ks");
    history.Add("/p/B.ks");
    history.Add("/p/A.ks");
    ASSERT_TRUE(history.Write());
    EXPECT_EQ(UserFile("KSfopen.hst"), "[FILE OPEN HISTORY]\n"
                                       "\n"
                                       "[Project open history]\n"
                                       "ProjectOpenHistoryCount=3\n"
                                       "ProjectOpenHistory1=/p/C.ks\n"
                                       "ProjectOpenHistory2=/p/B.ks\n"
                                       "ProjectOpenHistory3=/p/A.ks\n");
    // A separate object, so its entries can only come from the file. Reading has to undo the
    // oldest-first numbering to give the order in which Add left them.
    TOpenHistory restored;
    restored.Read();
    EXPECT_EQ(restored.Entries(), (std::vector<std::string>{"/p/A.ks", "/p/B.ks", "/p/C.ks"}));
}

TEST_F(SettingsFiles, HistoryKeepsTenWithoutDuplicates) {
    TOpenHistory history;
    // Twelve additions exceed the limit of ten, so 0 and 1 drop out and 11 down to 2 remain.
    for (int i = 0; i < 12; ++i) {
        history.Add("/p/" + std::to_string(i) + ".ks");
    }
    // Already in the list, so it moves to the front instead of pushing out the oldest: 5, 11, 10,
    // 9, 8, 7, 6, 4, 3, 2. Had it been added as new, 2 would have been lost.
    history.Add("/p/5.ks");
    ASSERT_EQ(history.Entries().size(), 10u);
    EXPECT_EQ(history.Entries()[0], "/p/5.ks");
    EXPECT_EQ(history.Entries()[1], "/p/11.ks");
    EXPECT_EQ(history.Entries()[9], "/p/2.ks");
}

} // namespace
} // namespace ds
