#include "platform/file_system.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(FileSystem, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
    test::TTestFolder dir;
    dir.Write("Sub Dir/a.txt", "first");
    WriteFileAtomic(dir.File("Sub Dir/a.txt"), "second\n");
    EXPECT_EQ(dir.Read("Sub Dir/a.txt"), "second\n");
    const auto entries = ListDirectory(dir.File("Sub Dir"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "a.txt");
}

TEST(FileSystem, FailedWriteKeepsNothingAndThrows) {
    test::TTestFolder dir;
    EXPECT_THROW(WriteFileAtomic(dir.File("missing/x.txt"), "x"), std::runtime_error);
    EXPECT_THROW((void)ReadFileBytes(dir.File("missing.txt")), std::runtime_error);
}

TEST(FileSystem, TempFolderIsRemovedWithItsOwner) {
    std::string path;
    {
        TTempFolder temp("ds-unit-");
        path = temp.Path();
        WriteFileAtomic(JoinPath(path, "f"), "x");
        EXPECT_TRUE(DirectoryExists(path));
    }
    EXPECT_FALSE(DirectoryExists(path));
}

TEST(FileSystem, ModTimeRoundTrips) {
    test::TTestFolder dir;
    dir.Write("t", "x");
    SetFileModTimeNs(dir.File("t"), 1'600'000'000'123'000'000);
    EXPECT_EQ(FileModTimeNs(dir.File("t")), 1'600'000'000'123'000'000);
    EXPECT_FALSE(FileModTimeNs(dir.File("none")).has_value());
}

} // namespace
} // namespace ds
