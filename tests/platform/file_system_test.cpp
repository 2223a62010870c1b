#include "platform/file_system.h"

#include "platform/cached_lookups.h"
#include "platform/unique_file.h"
#include "support/dead_process.h"
#include "support/disk_fault_scope.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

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

// A listing tells folders, links and what a link leads to, sorted by the names' bytes.
TEST(FileSystem, ListsAFoldersEntriesWithTheirKinds) {
    test::TTestFolder dir;
    dir.Write("b.txt", "x");
    dir.Write("Sub/c.txt", "y");
    ASSERT_EQ(::symlink(dir.File("Sub").c_str(), dir.File("linked folder").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("b.txt").c_str(), dir.File("linked file").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("gone").c_str(), dir.File("a broken link").c_str()), 0);
    struct TSeen {
        std::string name;
        bool isDirectory;
        bool isLink;
        bool operator==(const TSeen&) const = default;
    };
    std::vector<TSeen> seen;
    for (const TDirEntry& entry : ListDirectory(dir.Path())) {
        seen.push_back({entry.name, entry.isDirectory, entry.isLink});
    }
    EXPECT_EQ(seen, (std::vector<TSeen>{{"Sub", true, false},
                                        {"a broken link", false, true},
                                        {"b.txt", false, false},
                                        {"linked file", false, true},
                                        {"linked folder", true, true}}));
    EXPECT_TRUE(ListDirectory(dir.File("missing")).empty());
    EXPECT_TRUE(ListDirectory(dir.File("b.txt")).empty());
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

// The bytes are read whole, whatever the size; a file whose size is not known beforehand (the
// kernel's own files report none) is read to its end too.
TEST(FileSystem, ReadsFilesWhole) {
    test::TTestFolder dir;
    for (const std::size_t size :
         {std::size_t(0), std::size_t(1), std::size_t(4096), std::size_t(70001)}) {
        std::string bytes(size, 'x');
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>(i * 7 % 251);
        }
        dir.Write("f", bytes);
        EXPECT_EQ(ReadFileBytes(dir.File("f")), bytes) << size;
    }
    std::ifstream stream("/proc/self/smaps", std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(stream)),
                               std::istreambuf_iterator<char>());
    const std::string read = ReadFileBytes("/proc/self/smaps");
    EXPECT_GT(read.size(), 4096u);
    EXPECT_EQ(read.substr(0, 64), expected.substr(0, 64));
}

// The identity given with the bytes is the read file's, which a cache keeps them under: the
// version that was read, not whatever stands at the path by then.
TEST(FileSystem, AReadGivesTheIdentityOfTheFileItRead) {
    test::TTestFolder dir;
    dir.Write("f", "old");
    std::optional<TFileIdentity> read;
    EXPECT_EQ(ReadFileBytes(dir.File("f"), read), "old");
    EXPECT_EQ(read, FileIdentityOf(dir.File("f")));
    WriteFileAtomic(dir.File("f"), "new!");
    EXPECT_NE(read, FileIdentityOf(dir.File("f")));
    EXPECT_EQ(ReadFileBytes(dir.File("f"), read), "new!");
    EXPECT_EQ(read, FileIdentityOf(dir.File("f")));
    // The identity the caller found the file with is only a hint of its size: a file replaced
    // meanwhile by a longer or a shorter one is still read whole.
    for (const std::uint64_t size : {0u, 1u, 4u, 8000u}) {
        SCOPED_TRACE(size);
        const TFileIdentity stale{0, 0, size, 0, 0};
        EXPECT_EQ(ReadFileBytes(dir.File("f"), read, &stale), "new!");
        EXPECT_EQ(read, FileIdentityOf(dir.File("f")));
    }
}

// Each failure names what failed, the path and the system's reason, whose number stays as the
// thread's last system error.
TEST(FileSystem, ErrorsNameThePathAndTheReason) {
    test::TTestFolder dir;
    dir.Write("file", "x");
    const std::string missing = dir.File("missing/x.txt");
    const std::string underFile = dir.File("file/sub");
    struct Row {
        const char* name;
        std::function<void()> action;
        std::string message;
        int error;
    };
    const Row rows[] = {
        {"read_missing", [&] { (void)ReadFileBytes(missing); },
         "Cannot open file \"" + missing + "\": " + Reason(ENOENT), ENOENT},
        {"read_folder", [&] { (void)ReadFileBytes(dir.Path()); },
         "Cannot read file \"" + dir.Path() + "\": " + Reason(EISDIR), EISDIR},
        {"write_into_missing_folder", [&] { WriteFileAtomic(missing, "x"); },
         "Cannot create file \"" + missing + "\": " + Reason(ENOENT), ENOENT},
        {"folder_under_file", [&] { MakeDirectories(underFile); },
         "Cannot create directory \"" + underFile + "\": " + Reason(ENOTDIR), ENOTDIR},
        {"rename_missing", [&] { RenameFile(missing, dir.File("y")); },
         "Cannot rename file \"" + missing + "\" to \"" + dir.File("y") + "\": " + Reason(ENOENT),
         ENOENT},
        {"write_bit_of_missing", [&] { SetUserWriteBit(missing, true); },
         "Cannot change the permissions of file \"" + missing + "\": " + Reason(ENOENT), ENOENT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearLastSystemError();
        EXPECT_EQ(ErrorOf(row.action), row.message);
        EXPECT_EQ(LastSystemError(), row.error);
    }
    // A failed write leaves nothing behind.
    EXPECT_EQ(ListDirectory(dir.Path()).size(), 1u);
}

// A failure its caller sees only as false keeps its number as well; a success changes nothing.
TEST(FileSystem, AFailedRenameKeepsItsSystemError) {
    test::TTestFolder dir;
    dir.Write("a.txt", "a");
    MakeDirectories(dir.File("Folder"));
    ClearLastSystemError();
    EXPECT_FALSE(RenameKeepingTargetMode(dir.File("a.txt"), dir.File("Folder")));
    EXPECT_EQ(LastSystemError(), EISDIR);
    EXPECT_FALSE(IsBusyError(LastSystemError()));
    EXPECT_TRUE(RenameKeepingTargetMode(dir.File("a.txt"), dir.File("b.txt")));
    EXPECT_EQ(LastSystemError(), EISDIR);
    {
        const test::TDiskFaultScope busy(test::FailingDisk(DiskCallBit(TDiskCall::Rename), EBUSY));
        EXPECT_FALSE(RenameKeepingTargetMode(dir.File("b.txt"), dir.File("c.txt")));
    }
    EXPECT_TRUE(IsBusyError(LastSystemError()));
    ClearLastSystemError();
    EXPECT_EQ(LastSystemError(), 0);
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

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777U : 0U;
}

// The names in a folder that a process of ours made as temporary files.
std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> names;
    for (const TDirEntry& entry : ListDirectory(folder)) {
        if (entry.name.starts_with(TemporaryMark)) {
            names.push_back(entry.name);
        }
    }
    return names;
}

// A replaced file keeps its permissions: a private file stays private, a script runnable.
TEST(FileSystem, AtomicWriteKeepsThePermissionsOfTheFileItReplaces) {
    test::TTestFolder dir;
    for (const unsigned mode : {0600U, 0755U, 0640U}) {
        SCOPED_TRACE(mode);
        dir.Write("f", "old");
        ASSERT_EQ(::chmod(dir.File("f").c_str(), mode), 0);
        WriteFileAtomic(dir.File("f"), "new");
        EXPECT_EQ(dir.Read("f"), "new");
        EXPECT_EQ(ModeOf(dir.File("f")), mode);
    }
}

// Whether the path is a symbolic link itself.
bool IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A write through a symbolic link keeps the link: the file it finally names (through a chain of
// links, relative or absolute, or a missing one) gets the new text with its permissions, and the
// temporary file lies beside that file, so the rename stays on its file system. Every replacing
// write does so: the atomic write, its two halves, an undo copy and a move into place.
TEST(FileSystem, WritesThroughALinkKeepTheLink) {
    test::TTestFolder dir;
    using TWrite = std::function<void(const std::string& link, const std::string& text)>;
    const std::pair<const char*, TWrite> writes[] = {
        {"atomic",
         [](const std::string& link, const std::string& text) { WriteFileAtomic(link, text); }},
        {"beside_then_rename",
         [](const std::string& link, const std::string& text) {
             const std::string temp = WriteTemporaryBeside(link, text, TDurability::Unflushed);
             ASSERT_TRUE(RenameKeepingTargetMode(temp, link));
         }},
        {"kept_copy",
         [&dir](const std::string& link, const std::string& text) {
             dir.Write("Source/s.txt", text);
             KeepCopyOf(dir.File("Source/s.txt"), link);
         }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        dir.Write("Elsewhere/real.ks", "old");
        ASSERT_EQ(::chmod(dir.File("Elsewhere/real.ks").c_str(), 0600), 0);
        (void)RemoveFile(dir.File("Project/p.ks"));
        (void)RemoveFile(dir.File("Project/hop.ks"));
        MakeDirectories(dir.File("Project"));
        // p.ks -> hop.ks (relative) -> Elsewhere/real.ks (absolute)
        ASSERT_EQ(
            ::symlink(dir.File("Elsewhere/real.ks").c_str(), dir.File("Project/hop.ks").c_str()),
            0);
        ASSERT_EQ(::symlink("hop.ks", dir.File("Project/p.ks").c_str()), 0);
        EXPECT_EQ(WriteDestination(dir.File("Project/p.ks")), dir.File("Elsewhere/real.ks"));
        write(dir.File("Project/p.ks"), "new");
        EXPECT_TRUE(IsLink(dir.File("Project/p.ks")));
        EXPECT_TRUE(IsLink(dir.File("Project/hop.ks")));
        EXPECT_EQ(dir.Read("Elsewhere/real.ks"), "new");
        if (std::string_view(name) != "kept_copy") {
            EXPECT_EQ(ModeOf(dir.File("Elsewhere/real.ks")), 0600U);
        }
        EXPECT_TRUE(Temporaries(dir.File("Project")).empty());
        EXPECT_TRUE(Temporaries(dir.File("Elsewhere")).empty());
    }
    // A link to a file not yet there: the write makes that file.
    ASSERT_EQ(::symlink(dir.File("Elsewhere/new.GEN").c_str(), dir.File("Project/p.GEN").c_str()),
              0);
    WriteFileAtomic(dir.File("Project/p.GEN"), "made");
    EXPECT_TRUE(IsLink(dir.File("Project/p.GEN")));
    EXPECT_EQ(dir.Read("Elsewhere/new.GEN"), "made");
}

// A link in a folder we may not write was not put there by us: the write does not follow it
// and fails as any write into that folder would, leaving the link and the file it names.
TEST(FileSystem, ALinkInAFolderWeMayNotWriteIsNotFollowed) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "the super-user writes every folder";
    }
    test::TTestFolder dir;
    dir.Write("Mine/target.txt", "old");
    MakeDirectories(dir.File("Locked"));
    ASSERT_EQ(::symlink(dir.File("Mine/target.txt").c_str(), dir.File("Locked/l.txt").c_str()), 0);
    ASSERT_EQ(::chmod(dir.File("Locked").c_str(), 0555), 0);
    EXPECT_EQ(WriteDestination(dir.File("Locked/l.txt")), dir.File("Locked/l.txt"));
    EXPECT_THROW(WriteFileAtomic(dir.File("Locked/l.txt"), "new"), std::runtime_error);
    ASSERT_EQ(::chmod(dir.File("Locked").c_str(), 0755), 0);
    EXPECT_TRUE(IsLink(dir.File("Locked/l.txt")));
    EXPECT_EQ(dir.Read("Mine/target.txt"), "old");
    EXPECT_TRUE(Temporaries(dir.File("Mine")).empty());
}

// The copy stands whole beside its target before it replaces it in one step, with the source's
// date and permissions; the source is left as it was, down to its status time, which tells a
// rewritten file. A failure leaves the older target and nothing beside it.
TEST(FileSystem, KeepCopyReplacesTheTargetOnlyByAWholeCopy) {
    test::TTestFolder dir;
    dir.Write("a.c", "source");
    ASSERT_EQ(::chmod(dir.File("a.c").c_str(), 0640), 0);
    SetFileModTimeNs(dir.File("a.c"), 1'600'000'000'000'000'000);
    struct Row {
        const char* name;
        std::uint32_t failing; // kinds of disk call that fail
        bool copied;
    };
    const Row rows[] = {
        {"copy", 0, true},
        {"nothing_when_the_write_fails", DiskCallBit(TDiskCall::Write), false},
        {"nothing_when_the_rename_fails", DiskCallBit(TDiskCall::Rename), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dir.Write("a.c.undo", "older");
        struct stat before {};
        ASSERT_EQ(::stat(dir.File("a.c").c_str(), &before), 0);
        std::string error;
        {
            const test::TDiskFaultScope faults(test::FailingDisk(row.failing));
            try {
                KeepCopyOf(dir.File("a.c"), dir.File("a.c.undo"));
            } catch (const std::runtime_error& e) {
                error = e.what();
            }
        }
        EXPECT_EQ(error.empty(), row.copied) << error;
        EXPECT_EQ(dir.Read("a.c.undo"), row.copied ? "source" : "older");
        if (row.copied) {
            EXPECT_EQ(FileModTimeNs(dir.File("a.c.undo")), FileModTimeNs(dir.File("a.c")));
            EXPECT_EQ(ModeOf(dir.File("a.c.undo")), 0640U);
        }
        EXPECT_EQ(dir.Read("a.c"), "source");
        struct stat after {};
        ASSERT_EQ(::stat(dir.File("a.c").c_str(), &after), 0);
        EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
        EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
        EXPECT_EQ(after.st_nlink, 1U);
        EXPECT_TRUE(Temporaries(dir.Path()).empty());
    }
    // Two names of one file already: nothing to do, and no name is lost.
    ASSERT_EQ(::unlink(dir.File("a.c.undo").c_str()), 0);
    ASSERT_EQ(::link(dir.File("a.c").c_str(), dir.File("a.c.undo").c_str()), 0);
    KeepCopyOf(dir.File("a.c"), dir.File("a.c.undo"));
    EXPECT_EQ(dir.Read("a.c.undo"), "source");
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
}

// Temporary files and folders of a process that died go when a later process sweeps; those of
// live processes, other names and another user's files stay.
TEST(FileSystem, TheTemporariesOfADeadProcessAreRemoved) {
    test::TTestFolder dir;
    const std::string dead = std::to_string(test::DeadProcessId());
    const std::string live = std::to_string(::getppid());
    const std::string self = std::to_string(::getpid());
    for (const std::string& name : {".ds-" + dead + "-abcdef.tmp", ".ds-" + live + "-abcdef.tmp",
                                    ".ds-" + self + "-abcdef.tmp", ".ds-" + dead + "-abcdef.txt",
                                    std::string(".ds-write-abcdef"), std::string("Main.c")}) {
        dir.Write("Code/" + name, "x");
    }
    RemoveDeadTemporaries(dir.File("Code"));
    std::vector<std::string> left;
    for (const TDirEntry& entry : ListDirectory(dir.File("Code"))) {
        left.push_back(entry.name);
    }
    std::vector<std::string> kept = {".ds-" + dead + "-abcdef.txt", ".ds-" + live + "-abcdef.tmp",
                                     ".ds-" + self + "-abcdef.tmp", ".ds-write-abcdef", "Main.c"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);

    dir.Write("Tmp/ds-unit-" + dead + "-abcdef/inner", "x");
    dir.Write("Tmp/ds-unit-" + live + "-abcdef/inner", "x");
    const test::TTmpDirScope tmp(dir.File("Tmp"));
    {
        const TTempFolder made("ds-unit-");
        EXPECT_EQ(made.Path().rfind(dir.File("Tmp/ds-unit-" + self + "-"), 0), 0u);
        EXPECT_FALSE(DirectoryExists(dir.File("Tmp/ds-unit-" + dead + "-abcdef")));
        EXPECT_TRUE(DirectoryExists(dir.File("Tmp/ds-unit-" + live + "-abcdef")));
    }
    // A sweep without making a folder: what the start of a run does.
    dir.Write("Tmp/ds-unit-" + dead + "-ghijkl/out", "x");
    SweepDeadTempFolders("ds-unit-");
    EXPECT_FALSE(DirectoryExists(dir.File("Tmp/ds-unit-" + dead + "-ghijkl")));
    EXPECT_TRUE(DirectoryExists(dir.File("Tmp/ds-unit-" + live + "-abcdef")));
}

// A removal goes on past an entry it cannot remove: the other files go, and only what failed
// stays, with its folder, for the next try; a temporary folder tries once more as it goes.
TEST(FileSystem, ARemovalThatFailsRemovesEverythingElse) {
    test::TTestFolder dir;
    for (const char* name : {"in", "out", "err", "sub/deep"}) {
        dir.Write(std::string("Tree/") + name, "x");
    }
    TDiskFaultPlan first;
    first.at = 1;
    first.kinds = DiskCallBit(TDiskCall::Remove);
    {
        const test::TDiskFaultScope faults(first);
        EXPECT_FALSE(RemoveTree(dir.File("Tree")));
    }
    std::size_t left = 0;
    for (const char* name : {"in", "out", "err", "sub/deep"}) {
        left += FileExists(dir.File(std::string("Tree/") + name)) ? 1 : 0;
    }
    EXPECT_EQ(left, 1u);
    EXPECT_TRUE(RemoveTree(dir.File("Tree")));
    EXPECT_FALSE(PathExists(dir.File("Tree")));
    EXPECT_TRUE(RemoveTree(dir.File("Tree"))); // nothing there is no failure

    std::string path;
    {
        std::optional<test::TDiskFaultScope> faults;
        const TTempFolder temp("ds-unit-");
        path = temp.Path();
        WriteFileAtomic(JoinPath(path, "out"), "tool output");
        faults.emplace(first); // the first removal as the folder goes fails
    }
    EXPECT_FALSE(PathExists(path));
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
