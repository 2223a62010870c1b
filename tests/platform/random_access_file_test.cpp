/*
 * Appends to, reads and cuts a file in a temporary folder, comparing what the object reports with
 * what the folder holds. It then checks that a second open fails while the first object lives, and
 * that missing files and folders are refused.
 */
#include "platform/random_access_file.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace ds {
namespace {

// An empty result means the open succeeded; the file object is gone on return, so a probe keeps no
// lock.
std::string OpenError(const std::string& path, bool create) {
    try {
        const TRandomAccessFile file(path, create);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

TEST(RandomAccessFile, AppendsReadsAndCutsInPlace) {
    const test::TTestFolder dir;
    TRandomAccessFile file(dir.File("data.bin"), true);
    EXPECT_EQ(file.Size(), 0u);
    file.Append("0123");
    file.Append("");
    file.Append("45");
    EXPECT_EQ(dir.Read("data.bin"), "012345");
    // A read past the end is cut short: of 100 bytes asked for at offset 2, the four that exist
    // come back.
    EXPECT_EQ(file.ReadAt(2, 100), "2345");
    file.Truncate(3);
    EXPECT_EQ(file.Size(), 3u);
    EXPECT_EQ(dir.Read("data.bin"), "012");
}

TEST(RandomAccessFile, HasOneOwnerAndOpensOnlyPlainFiles) {
    const test::TTestFolder dir;
    const std::string path = dir.File("data.bin");
    {
        const TRandomAccessFile owner(path, true);
        EXPECT_EQ(OpenError(path, false), "Cannot lock file \"" + path + "\": " +
                                              std::generic_category().message(EWOULDBLOCK));
    }
    EXPECT_EQ(OpenError(path, false), "");
    EXPECT_EQ(OpenError(dir.File("none.bin"), false),
              "Cannot open file \"" + dir.File("none.bin") +
                  "\": " + std::generic_category().message(ENOENT));
    EXPECT_NE(OpenError(dir.Path(), false), "");
}

} // namespace
} // namespace ds
