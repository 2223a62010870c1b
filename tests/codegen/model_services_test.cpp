#include "codegen/model_services.h"

#include "support/test_data_roots.h"
#include "support/test_folder.h"

#include "foundation/data_roots.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace
} // namespace ds
