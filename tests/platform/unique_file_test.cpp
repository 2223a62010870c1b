#include "platform/unique_file.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace ds {
namespace {

// The writer fills a fresh file with exactly the bytes, and a file of ours that holds bytes
// already (a retried write) loses the old ones: no tail of a longer text stays behind.
TEST(UniqueFile, WritesExactlyTheBytesIntoAFreshOrAnUsedFile) {
    test::TTestFolder dir;
    const auto name = CreateUniqueFile(dir.Path(), "Mkfl");
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(name->substr(name->size() - 4), ".tmp");
    const std::string file = name->substr(dir.Path().size() + 1);
    EXPECT_EQ(dir.Read(file), "");
    ASSERT_TRUE(WriteUniqueFile(*name, "a longer first text\n"));
    EXPECT_EQ(dir.Read(file), "a longer first text\n");
    ASSERT_TRUE(WriteUniqueFile(*name, "short\n"));
    EXPECT_EQ(dir.Read(file), "short\n");
    EXPECT_FALSE(WriteUniqueFile(dir.File("missing/x.tmp"), "x"));
}

} // namespace
} // namespace ds
