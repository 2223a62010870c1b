#include "platform/known_contents.h"

#include "platform/file_system.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ds {
namespace {

// Rewrites the file in place (same inode), keeping its size and modification time.
void EditInPlace(const std::string& path, const std::string& bytes) {
    const std::int64_t modTime = *FileModTimeNs(path);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    SetFileModTimeNs(path, modTime);
}

// Each version is read once settled (older than any timestamp granularity of a local disk), so
// that the kept bytes are trusted; every later change must still be read from the disk.
TEST(KnownContents, AFileChangedAfterItWasKeptIsReadAgain) {
    struct TRow {
        const char* name;
        bool temporary; // noted as the program's own temporary rather than read
        void (*change)(const std::string& path);
    };
    const std::vector<TRow> rows = {
        {"edited_in_place_same_size_and_date", false,
         [](const std::string& path) { EditInPlace(path, "user text!"); }},
        {"replaced_by_another_file", false,
         [](const std::string& path) { WriteFileAtomic(path, "user text!"); }},
        {"temporary_edited_in_place", true,
         [](const std::string& path) { EditInPlace(path, "user text!"); }},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const test::TTestFolder dir;
        const std::string path = dir.File("Module.c");
        dir.Write("Module.c", "generated!");
        SetFileModTimeNs(path, *FileModTimeNs(path) - 10'000'000'000);
        if (row.temporary) {
            NoteTemporaryWritten(path, "generated!");
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_EQ(ReadKnownFileBytes(path), "generated!");
        }
        EXPECT_EQ(ReadKnownFileBytes(path), "generated!");
        row.change(path);
        EXPECT_EQ(ReadKnownFileBytes(path), "user text!");
        ForgetKnownContent(path);
    }
}

TEST(KnownContents, AFileRemovedAfterItWasKeptIsMissing) {
    const test::TTestFolder dir;
    const std::string path = dir.File("Module.h");
    dir.Write("Module.h", "generated");
    NoteTemporaryWritten(path, "generated");
    ASSERT_TRUE(RemoveFile(path));
    EXPECT_THROW((void)ReadKnownFileBytes(path), std::runtime_error);
}

} // namespace
} // namespace ds
