#include "codegen/model_services.h"

#include "support/dead_process.h"
#include "support/test_data_roots.h"
#include "support/test_folder.h"

#include "foundation/data_roots.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

namespace ds {
namespace {

// A "WD=" folder of the command line is read before the start, so the start must keep it.
TEST(ModelServices, KeepsTheUserDataRootTheCommandLineChose) {
    test::TTestFolder folder;
    const std::string chosen = folder.File("Chosen Data");
    {
        const auto model = StartModel(
            {{test::TTestDataRoots::RepositoryData(), folder.File("Xdg"), folder.File("Home")},
             chosen});
        EXPECT_EQ(UserDataRoot(), chosen + "/");
        EXPECT_TRUE(DirectoryExists(chosen));
        EXPECT_TRUE(model->StartProblems().empty());
    }
    const auto model = StartModel(
        {{test::TTestDataRoots::RepositoryData(), folder.File("Xdg"), folder.File("Home")}});
    EXPECT_EQ(UserDataRoot(), folder.File("Xdg") + "/dadarev-studio/");
}

// A tool's folder in $TMPDIR that a killed run, or a failed removal, left behind goes at the
// next start, whether or not that run starts a tool; a live process's folder stays.
TEST(ModelServices, TheStartRemovesTheTemporaryFoldersOfDeadRuns) {
    test::TTestFolder folder;
    const std::string dead = std::to_string(test::DeadProcessId());
    const std::string live = std::to_string(::getppid());
    for (const std::string& name : {"ds-tool-" + dead + "-abcdef", "dadarev-studio-" + dead + "-a1",
                                    "ds-tool-" + live + "-abcdef"}) {
        folder.Write("Tmp/" + name + "/outXXXX", "tool output");
    }
    const test::TTmpDirScope tmp(folder.File("Tmp"));
    const auto model = StartModel(
        {{test::TTestDataRoots::RepositoryData(), folder.File("Xdg"), folder.File("Home")}});
    EXPECT_FALSE(PathExists(folder.File("Tmp/ds-tool-" + dead + "-abcdef")));
    EXPECT_FALSE(PathExists(folder.File("Tmp/dadarev-studio-" + dead + "-a1")));
    EXPECT_TRUE(PathExists(folder.File("Tmp/ds-tool-" + live + "-abcdef/outXXXX")));
}

} // namespace
} // namespace ds
