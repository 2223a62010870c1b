#include "codegen/model_services.h"

#include "support/dead_process.h"
#include "support/test_data_roots.h"
#include "support/test_folder.h"

#include "devices/cascade_search.h"
#include "devices/interval_set_arithmetic.h"
#include "foundation/data_roots.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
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

// The timing solvers keep large results while the model runs: the cascade search by its whole
// search, the combination of three speed modes' sets of 128 intervals or more; the end of the
// model frees both caches.
TEST(ModelServices, TheTimingCachesLiveAsLongAsTheModel) {
    test::TTestFolder folder;
    const std::int64_t count = 4294967296LL * 3;
    TIntervalSetPtr large = NewIntervalSet(0);
    for (int i = 1; i <= 128; ++i) {
        large->Append(TInterval(i * 10, i * 10, 0));
    }
    large->SetSorted(true);
    const std::array<const TValueIntervalSet*, 3> sets = {large.get(), large.get(), large.get()};
    const std::array<double, 3> clocks = {8, 8, 8};
    const auto solve = [&] {
        (void)ChainSearch(8, count, count, 1, count, count, 255);
        (void)CombineSpeedModeSets(clocks, sets);
    };
    {
        const auto model = StartModel(
            {{test::TTestDataRoots::RepositoryData(), folder.File("Xdg"), folder.File("Home")}});
        solve();
        EXPECT_EQ(CascadeCacheSize(), 1U);
        EXPECT_EQ(SpeedModeCacheSize(), 1U);
    }
    EXPECT_EQ(CascadeCacheSize(), 0U);
    EXPECT_EQ(SpeedModeCacheSize(), 0U);
    solve();
    EXPECT_EQ(CascadeCacheSize(), 0U);
    EXPECT_EQ(SpeedModeCacheSize(), 0U);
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
