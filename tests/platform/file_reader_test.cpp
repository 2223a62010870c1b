/*
 * Checks that a reader returns byte ranges cut off at the end of the file, stays with the file it
 * opened, and throws for paths it cannot read as a file.
 */
#include "platform/file_reader.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include <sys/stat.h>

namespace ds {
namespace {

TEST(FileReader, ReadsRangesAndStopsAtTheEnd) {
    const test::TTestFolder dir;
    dir.Write("data.bin", "0123456789");
    const TFileReader reader(dir.File("data.bin"));
    EXPECT_EQ(reader.Size(), 10u);
    EXPECT_EQ(reader.ReadAt(3, 4), "3456");
    EXPECT_EQ(reader.ReadAt(8, 100), "89");
    EXPECT_EQ(reader.ReadAt(10, 1), "");
    EXPECT_EQ(reader.ReadAt(0, ~std::uint64_t(0)), "0123456789"); // no huge allocation
    EXPECT_EQ(ReadFilePrefix(dir.File("data.bin"), 2), "01");
}

TEST(FileReader, KeepsReadingTheFileItOpened) {
    const test::TTestFolder dir;
    dir.Write("data.bin", "old content");
    const TFileReader reader(dir.File("data.bin"));
    // The new text arrives as another file renamed over the path, so the open reader still sees
    // the old bytes.
    WriteFileAtomic(dir.File("data.bin"), "new");
    EXPECT_EQ(reader.ReadAt(0, 3), "old");
}

TEST(FileReader, RefusesMissingFilesAndFoldersWithTheReason) {
    const test::TTestFolder dir;
    const auto message = [](const std::string& path) {
        try {
            const TFileReader reader(path);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        // An accepted path gives an empty text, which fails the comparisons below.
        return std::string();
    };
    EXPECT_EQ(message(dir.File("none")), "Cannot open file \"" + dir.File("none") +
                                             "\": " + std::generic_category().message(ENOENT));
    EXPECT_EQ(message(dir.Path()), "Cannot open file \"" + dir.Path() +
                                       "\": " + std::generic_category().message(EISDIR));
}

TEST(FileReader, RefusesAPipeWithoutWaitingForAWriter) {
    const test::TTestFolder dir;
    const std::string pipe = dir.File("Pipe");
    // Nobody opens the pipe for writing, so a plain blocking open would hang the test here instead
    // of failing it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The braces matter: with parentheses the statement would declare a new variable called pipe.
    EXPECT_THROW(TFileReader{pipe}, std::runtime_error);
}

} // namespace
} // namespace ds
