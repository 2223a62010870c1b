/*
 * Checks how parameters become start projects, update packages, settings and messages, for the
 * normal start and for the batch run. Parameters are read from last to first, so expected lists
 * and messages run opposite to the typed order. A working folder switch changes the shared user
 * data root, so each test creates its own data roots before reading.
 */
#include "shell/command_line.h"

#include "support/test_data_roots.h"

#include "foundation/data_roots.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

struct TMessageRow {
    TMsgFlags style;
    std::string text;
};

void ExpectMessages(const std::vector<TCommandLineMessage>& actual,
                    const std::vector<TMessageRow>& expected) {
    // Guards the indexing below. It leaves only this helper; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].style, expected[i].style) << i;
        EXPECT_EQ(actual[i].text, expected[i].text) << i;
    }
}

TEST(CommandLine, ReadsFromTheLastParameterWithMessagesInThatOrder) {
    test::TTestDataRoots roots;
    const std::string data = roots.Folder().File("Data Dir");
    // Read backwards, "-q" is reported first and "x.txt" second. The empty parameter is skipped
    // without a message, and "b.KSUPD" is recognised as a package whatever the case of its
    // extension.
    const TCommandLine line =
        ReadCommandLine({"/WD=" + data, "a.ks", "b.KSUPD", "", "x.txt", "-q"});
    // The root ends with a slash even though the switch gave the folder without one.
    EXPECT_EQ(UserDataRoot(), data + "/");
    EXPECT_TRUE(DirectoryExists(data)); // a missing folder is made, not ignored
    EXPECT_EQ(line.startProjects, std::vector<std::string>{AbsolutePath("a.ks")});
    EXPECT_EQ(line.startUpdatePackages, std::vector<std::string>{"b.KSUPD"});
    EXPECT_TRUE(line.projectsOnCommandLine);
    ExpectMessages(line.messages, {{WARN, "Unknown command-line parameter: \"-q\""},
                                   {ERROR, "Unknown argument: \"x.txt\""}});
}

TEST(CommandLine, ListsFilesInReverseOrderAndAddsTheProjectExtension) {
    test::TTestDataRoots roots;
    // "proj" has no extension and becomes "proj.ks" with its full path. "/abs/Second.KS" has a
    // further slash after the first and is taken as a file.
    const TCommandLine line =
        ReadCommandLine({"proj", "/abs/Second.KS", "pkg.ksupd", "/rootfile.ks"});
    EXPECT_EQ(line.startProjects,
              (std::vector<std::string>{"/abs/Second.KS", AbsolutePath("proj.ks")}));
    EXPECT_EQ(line.startUpdatePackages, std::vector<std::string>{"pkg.ksupd"});
    // A name in the root folder cannot be told from a switch.
    ExpectMessages(line.messages, {{WARN, "Unknown command-line parameter: \"/rootfile.ks\""}});
}

TEST(CommandLine, FirstWorkDirSwitchWinsAndAFailureKeepsTheRoot) {
    test::TTestDataRoots roots;
    const std::string first = roots.Folder().File("First");
    const std::string second = roots.Folder().File("second");
    // Because of the backward reading, the first switch is met last and its folder is the one that
    // stands.
    TCommandLine line = ReadCommandLine({"-wd=" + first, "/Wd=" + second});
    EXPECT_EQ(UserDataRoot(), first + "/");
    EXPECT_TRUE(line.messages.empty());
    EXPECT_FALSE(line.projectsOnCommandLine);

    // A plain file where a folder is needed makes creating "below" fail; the root from the first
    // reading must remain.
    roots.Folder().Write("plain file", "x");
    line = ReadCommandLine({"-WD=" + roots.Folder().File("plain file") + "/below"});
    EXPECT_EQ(UserDataRoot(), first + "/");
    ASSERT_EQ(line.messages.size(), 1U);
    EXPECT_EQ(line.messages[0].style, WARN);
}

TEST(CommandLine, OwnSwitchesAreOfferedToTheCaller) {
    test::TTestDataRoots roots;
    std::vector<std::string> offered;
    // Returning true claims the switch; a switch the caller declines is reported as unknown.
    const TCommandLine line = ReadCommandLine({"-Known", "/Other"}, [&](std::string_view p) {
        offered.emplace_back(p);
        return p == "-Known";
    });
    EXPECT_EQ(offered, (std::vector<std::string>{"/Other", "-Known"}));
    ExpectMessages(line.messages, {{WARN, "Unknown command-line parameter: \"/Other\""}});
}

struct TBatchRow {
    std::string name;
    std::vector<std::string> parameters;
    // Stays empty when no usable folder was given, as with "-TestAll=".
    std::optional<std::string> startFolder;
    bool stopOnErrors;
    std::vector<TMessageRow> messages;
};

TEST(CommandLine, BatchSwitches) {
    test::TTestDataRoots roots;
    const std::string tree = roots.Folder().File("My Tree");
    roots.Folder().Write("plain file", "x");
    const std::string underFile = roots.Folder().File("plain file") + "/below";
    // The folder comes back absolute with exactly one slash at its end, whether or not it was
    // typed. Switches accept a dash or a slash and ignore case, but "-StopOnError" is no
    // abbreviation of "-StopOnErrors". Projects and packages are errors here, not start files.
    const std::vector<TBatchRow> rows = {
        {"defaults", {}, std::nullopt, false, {}},
        {"dash_switches", {"-TestAll=" + tree, "-StopOnErrors"}, tree + "/", true, {}},
        {"slash_and_case", {"/testall=" + tree + "/", "/stoponerrors"}, tree + "/", true, {}},
        {"relative_folder", {"-TestAll=rel"}, AbsolutePath("rel") + "/", false, {}},
        {"empty_folder",
         {"-TestAll="},
         std::nullopt,
         false,
         {{WARN, "Unknown command-line parameter: \"-TestAll=\""}}},
        {"project_refused",
         {"p.ks"},
         std::nullopt,
         false,
         {{ERROR,
           "A project file cannot be given to the test run: \"" + AbsolutePath("p.ks") + "\""}}},
        {"package_refused",
         {"u.KSupd"},
         std::nullopt,
         false,
         {{ERROR, "An update package cannot be given to the test run: \"u.KSupd\""}}},
        // The run does not go on with another folder: the message claims none.
        {"work_dir_refused",
         {"-WD=" + underFile},
         std::nullopt,
         false,
         {{WARN, "Cannot create the working data folder \"" + underFile + "/\""}}},
        {"unknown_switch",
         {"-StopOnError"},
         std::nullopt,
         false,
         {{WARN, "Unknown command-line parameter: \"-StopOnError\""}}},
    };
    for (const TBatchRow& row : rows) {
        SCOPED_TRACE(row.name);
        const TBatchCommandLine batch = ReadBatchCommandLine(row.parameters);
        EXPECT_EQ(batch.startFolder, row.startFolder);
        EXPECT_EQ(batch.stopOnErrors, row.stopOnErrors);
        ExpectMessages(batch.messages, row.messages);
    }
}

} // namespace
} // namespace ds
