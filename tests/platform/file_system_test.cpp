#include "platform/file_system.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>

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

// The text of an error, or "" when none was thrown.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

std::string Reason(int err) {
    return std::generic_category().message(err);
}

// Each failure names what failed, the path and the system's reason.
TEST(FileSystem, ErrorsNameThePathAndTheReason) {
    test::TTestFolder dir;
    dir.Write("file", "x");
    const std::string missing = dir.File("missing/x.txt");
    const std::string underFile = dir.File("file/sub");
    struct Row {
        const char* name;
        std::function<void()> action;
        std::string message;
    };
    const Row rows[] = {
        {"read_missing", [&] { (void)ReadFileBytes(missing); },
         "Cannot open file \"" + missing + "\": " + Reason(ENOENT)},
        {"read_folder", [&] { (void)ReadFileBytes(dir.Path()); },
         "Cannot read file \"" + dir.Path() + "\": " + Reason(EISDIR)},
        {"write_into_missing_folder", [&] { WriteFileAtomic(missing, "x"); },
         "Cannot create file \"" + missing + "\": " + Reason(ENOENT)},
        {"folder_under_file", [&] { MakeDirectories(underFile); },
         "Cannot create directory \"" + underFile + "\": " + Reason(ENOTDIR)},
        {"rename_missing", [&] { RenameFile(missing, dir.File("y")); },
         "Cannot rename file \"" + missing + "\" to \"" + dir.File("y") + "\": " + Reason(ENOENT)},
        {"write_bit_of_missing", [&] { SetUserWriteBit(missing, true); },
         "Cannot change the permissions of file \"" + missing + "\": " + Reason(ENOENT)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ErrorOf(row.action), row.message);
    }
    // A failed write leaves nothing behind.
    EXPECT_EQ(ListDirectory(dir.Path()).size(), 1u);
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

TEST(FileSystem, SetsAndClearsOnlyTheOwnersWriteBit) {
    test::TTestFolder dir;
    dir.Write("f", "x");
    EXPECT_TRUE(HasUserWriteBit(dir.File("f")));
    SetUserWriteBit(dir.File("f"), false);
    EXPECT_FALSE(HasUserWriteBit(dir.File("f")));
    // The content and the read permission stay.
    EXPECT_EQ(dir.Read("f"), "x");
    SetUserWriteBit(dir.File("f"), true);
    EXPECT_TRUE(HasUserWriteBit(dir.File("f")));
    EXPECT_FALSE(HasUserWriteBit(dir.File("none")));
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
