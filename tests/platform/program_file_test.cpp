/*
 * Checks that the program's directory joined with the last part of its path gives that path again,
 * and that it is the build's test binary directory.
 */
#include "platform/program_file.h"

#include "platform/file_system.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(ProgramFile, DirectoryHoldsTheRunningProgram) {
    const std::optional<std::string> file = ProgramFilePath();
    const std::optional<std::string> dir = ProgramDirectory();
    ASSERT_TRUE(file);
    ASSERT_TRUE(dir);
    EXPECT_EQ(*file, JoinPath(*dir, file->substr(file->rfind('/') + 1)));
    EXPECT_EQ(CanonicalPath(*dir), CanonicalPath(DS_TEST_BINARY_DIR));
}

} // namespace
} // namespace ds
