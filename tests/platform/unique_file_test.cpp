#include "platform/unique_file.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

namespace ds {
namespace {

// A temporary file is hidden, carries the process id, and holds exactly the bytes written; a
// folder that cannot hold it gives none.
TEST(UniqueFile, MakesAHiddenFileOfTheProcessWithTheBytes) {
    test::TTestFolder dir;
    bool written = false;
    const auto name = CreateUniqueFile(dir.Path(), "Mkfl", "text\n", written);
    ASSERT_TRUE(name.has_value());
    EXPECT_TRUE(written);
    const std::string file = name->substr(dir.Path().size() + 1);
    EXPECT_EQ(file.rfind(".ds-" + std::to_string(::getpid()) + "-Mkfl", 0), 0u) << file;
    EXPECT_EQ(file.substr(file.size() - 4), ".tmp");
    EXPECT_EQ(TemporaryOwner(file, TemporaryMark), ::getpid());
    EXPECT_EQ(dir.Read(file), "text\n");
    EXPECT_FALSE(CreateUniqueFile(dir.File("missing"), "x", "x", written).has_value());
    EXPECT_FALSE(written);
}

} // namespace
} // namespace ds
