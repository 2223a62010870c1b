/*
 * Exercises a package kept as two files: a data file with the entries' bytes back to back, and a
 * text index beside it giving each entry's name, offset, size and date. The tests work in a
 * temporary folder and often compare the files byte for byte or reopen them through a second
 * TFilePak, so the state on disk is checked as well as the object in memory. The UpdatePackage
 * tests take a package through a single compressed file and back. Many failures are matched by
 * their exact text, so rewording a message in the package code breaks tests here.
 */
#include "foundation/file_pak.h"

#include "foundation/my_lzh.h"
#include "platform/file_date.h"
#include "platform/file_reader.h"
#include "platform/file_system.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace ds {
namespace {

constexpr std::int64_t Sec = 1000000000;
// Sec is 64-bit because the product, 1.6e18, is far beyond 32 bits; it still fits below the signed
// 64-bit limit of about 9.2e18.
const std::int32_t Date2020 = FileDateFromModTimeNs(1600000000 * Sec);

// Compares the whole message, not a part of it. Exceptions that do not derive from
// std::runtime_error, such as std::out_of_range, are not caught here and fail the calling test
// through GoogleTest.
void ExpectThrowsText(const std::function<void()>& f, std::string_view text) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << text;
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string_view(e.what()), text);
    }
}

// A writable package "data.pak" with three entries: b (5 bytes), a (3), c (4), added in that
// order, so the data file holds b, a, c.
std::unique_ptr<TFilePak> ThreeEntries(const test::TTestFolder& dir) {
    auto pak = std::make_unique<TFilePak>(dir.File("data.pak"), false);
    // The names are added out of alphabetical order on purpose, so that a position in the sorted
    // index differs from a position in the data file: b is entry 1 but starts at offset 0. The
    // dates differ by one so that a mix-up of entries shows.
    pak->AddStream("Config\\b.cfg", "bbbbb", Date2020);
    pak->AddStream("Config\\a.cfg", "aaa", Date2020 + 1);
    pak->AddStream("Config\\c.cfg", "cccc", Date2020 + 2);
    return pak;
}

TEST(FilePak, NewWritablePackageHasAnEmptyIndex) {
    const test::TTestFolder dir;
    // Opening for writing is enough to create both files; nothing has to be added first.
    const TFilePak pak(dir.File("new.pak"), false);
    EXPECT_EQ(pak.Count(), 0);
    EXPECT_EQ(dir.Read("new.pak"), "");
    EXPECT_EQ(dir.Read("new.pak.index"), "[PACKAGE INDEX]\r\nFileCount=0\r\n\r\n[_end_]\r\n");
    EXPECT_EQ(pak.Directory(), dir.Path() + "/");
    EXPECT_EQ(pak.FileName(), "new.pak");
}

TEST(FilePak, WritesAndReadsEntriesSortedByName) {
    const test::TTestFolder dir;
    // The package and the line list are temporaries that live until the end of this statement, so
    // the package is closed before its files are read below. Each line is stored with CR LF after
    // it, so "x" and "" take 3 + 2 = 5 bytes.
    ThreeEntries(dir)->AddStrings("Notes.txt", std::make_unique<TLines>(TLines{"x", ""}).get());
    EXPECT_EQ(dir.Read("data.pak"), "bbbbbaaacccc"
                                    "x\r\n\r\n");
    // Entries are listed by name while offsets follow the order of adding: b at 0, a at 0 + 5 = 5,
    // c at 5 + 3 = 8, Notes.txt at 8 + 4 = 12. Text added through AddStrings gets the date -1.
    EXPECT_EQ(dir.Read("data.pak.index"),
              "[PACKAGE INDEX]\r\nFileCount=4\r\n"
              "FileName=Config\\a.cfg\r\nFileOffset=5\r\nFileSize=3\r\nFileDate=" +
                  std::to_string(Date2020 + 1) +
                  "\r\n"
                  "FileName=Config\\b.cfg\r\nFileOffset=0\r\nFileSize=5\r\nFileDate=" +
                  std::to_string(Date2020) +
                  "\r\n"
                  "FileName=Config\\c.cfg\r\nFileOffset=8\r\nFileSize=4\r\nFileDate=" +
                  std::to_string(Date2020 + 2) +
                  "\r\n"
                  "FileName=Notes.txt\r\nFileOffset=12\r\nFileSize=5\r\nFileDate=-1\r\n"
                  "\r\n[_end_]\r\n");

    TFilePak pak(dir.File("data.pak"), true);
    ASSERT_EQ(pak.Count(), 4);
    EXPECT_EQ(pak.GetName(0), "Config\\a.cfg");
    // Lookup ignores case, and a name that is not there gives -1 rather than an exception.
    EXPECT_EQ(pak.IndexOf("CONFIG\\C.CFG"), 2);
    EXPECT_EQ(pak.IndexOf("Config\\d.cfg"), -1);
    EXPECT_EQ(pak.ExtractStream(1), "bbbbb");
    // The marker shows that extraction appends to the string and keeps what it already held.
    std::string out = "<";
    EXPECT_TRUE(pak.ExtractToStream(2, out));
    EXPECT_EQ(out, "<cccc");
    // Notes.txt comes last in the index with date -1, yet the result is the date of c, the newest
    // of the four.
    EXPECT_EQ(pak.LastDate(), Date2020 + 2);
    EXPECT_EQ(pak.GetDate(3), -1);
}

TEST(FilePak, AddFileCutsThePackageFolderAndKeepsTheFileDate) {
    const test::TTestFolder dir;
    dir.Write("Beans/Timer.bean", "timer");
    SetFileDate(dir.File("Beans/Timer.bean"), Date2020);
    TFilePak pak(dir.File("beans.pak"), false);
    // The first argument is the file to read, the second the name to store. The folder of the
    // package is cut from the front of that name, so <folder>/Beans\Timer.bean becomes
    // Beans\Timer.bean even with mixed separators.
    pak.AddFile(dir.File("Beans/Timer.bean"), dir.Path() + "/Beans\\Timer.bean");
    ASSERT_EQ(pak.Count(), 1);
    EXPECT_EQ(pak.GetName(0), "Beans\\Timer.bean");
    EXPECT_EQ(pak.GetDate(0), Date2020);
    ExpectThrowsText([&] { pak.AddFile(dir.File("none.txt"), "none.txt"); },
                     "File not found: \"" + dir.File("none.txt") + "\"");
}

TEST(FilePak, RefusesDuplicatesAndLeavesThePackageAsItWas) {
    const test::TTestFolder dir;
    auto pak = ThreeEntries(dir);
    const std::string data = dir.Read("data.pak");
    const std::string index = dir.Read("data.pak.index");
    // The name differs from the stored one in case alone and still counts as a duplicate. The data
    // file is compared as well as the index, because bytes appended for a refused entry would show
    // up only there.
    ExpectThrowsText([&] { pak->AddStream("config\\A.CFG", "zzz", 0); },
                     "String list does not allow duplicates");
    EXPECT_EQ(pak->Count(), 3);
    EXPECT_EQ(dir.Read("data.pak"), data);
    EXPECT_EQ(dir.Read("data.pak.index"), index);
}

// Adding appends to the data file the package holds open instead of replacing the file, so a
// reader of the same file sees it grow and adding costs only the size of what is added.
TEST(FilePak, AddingAppendsToTheOpenDataFile) {
    const test::TTestFolder dir;
    auto pak = ThreeEntries(dir);
    // Opened before the adding: had the file been replaced, this handle would still see the old 12
    // bytes. Appending in place makes it see 12 + 2 = 14, with the new entry at offset 12.
    const TFileReader sameFile(dir.File("data.pak"));
    pak->AddStream("Config\\d.cfg", "dd", Date2020);
    EXPECT_EQ(sameFile.Size(), 14u);
    EXPECT_EQ(sameFile.ReadAt(12, 2), "dd");
    EXPECT_EQ(pak->ExtractStream(pak->IndexOf("Config\\d.cfg")), "dd");
}

// The index cannot be written (a folder stands in its place): adding and deleting fail and the
// package on disk stays the one described by its old index.
TEST(FilePak, FailedIndexWriteLeavesThePackageAsItWas) {
    const test::TTestFolder dir;
    auto pak = ThreeEntries(dir);
    const std::string data = dir.Read("data.pak");
    const std::string index = dir.Read("data.pak.index");
    // The old index text was saved above, because it has to be put back once the folder is out of
    // the way.
    ASSERT_TRUE(RemoveFile(dir.File("data.pak.index")));
    MakeDirectories(dir.File("data.pak.index"));
    EXPECT_THROW(pak->AddStream("Config\\d.cfg", "dd", 0), std::runtime_error);
    // Cutting out a means moving c from offset 8 down to 5, while deleting c needs no move. Both
    // cases must leave c readable at its old offset after the failure.
    EXPECT_THROW(pak->Delete(pak->IndexOf("Config\\a.cfg")), std::runtime_error); // middle
    EXPECT_THROW(pak->Delete(pak->IndexOf("Config\\c.cfg")), std::runtime_error); // last
    EXPECT_EQ(pak->Count(), 3);
    EXPECT_EQ(pak->ExtractStream(pak->IndexOf("Config\\c.cfg")), "cccc");
    EXPECT_EQ(dir.Read("data.pak"), data);
    // Closes the package before its index is restored, so that the check below rests on the files
    // alone and not on what the object remembered.
    pak.reset();
    ASSERT_TRUE(RemoveTree(dir.File("data.pak.index")));
    dir.Write("data.pak.index", index);
    const TFilePak reread(dir.File("data.pak"), true);
    ASSERT_EQ(reread.Count(), 3);
    EXPECT_EQ(reread.GetName(0), "Config\\a.cfg");
}

TEST(FilePak, DeletesFromAWritablePackageByCuttingTheBytesOut) {
    const test::TTestFolder dir;
    auto pak = ThreeEntries(dir);
    // After the cut c starts at 5 instead of 8 and moves from entry 2 to entry 1. Reading it
    // through the same object shows that the offset in memory was corrected, and the reopened
    // package shows the same for the index on disk.
    pak->Delete(pak->IndexOf("Config\\a.cfg")); // the middle block of the data file
    EXPECT_EQ(dir.Read("data.pak"), "bbbbbcccc");
    EXPECT_EQ(pak->ExtractStream(1), "cccc");
    // A read-only package can be opened while the writer still holds the data file; a second
    // writer cannot.
    const TFilePak reread(dir.File("data.pak"), true);
    ASSERT_EQ(reread.Count(), 2);
    EXPECT_EQ(reread.GetName(1), "Config\\c.cfg");
    // A writable package is its data file's only writer.
    ExpectThrowsText([&] { TFilePak second(dir.File("data.pak"), false); },
                     "Cannot open file: \"" + dir.File("data.pak") + "\"");
    // The writer must let go of the data file before another writable package can open it.
    pak.reset();
    TFilePak again(dir.File("data.pak"), false);
    EXPECT_EQ(again.ExtractStream(0), "bbbbb");
    EXPECT_EQ(again.ExtractStream(1), "cccc");
    again.Delete(1); // the last block
    EXPECT_EQ(dir.Read("data.pak"), "bbbbb");
    // One entry is left, so 0 is the last valid position.
    ExpectThrowsText([&] { again.Delete(1); }, "Index out of range");
}

// Bytes after the last entry, left by an append that a crash cut short, are claimed by no
// entry: adding goes after them, and a deletion drops them.
TEST(FilePak, UnclaimedBytesAfterACrashAreDroppedByADeletion) {
    const test::TTestFolder dir;
    ThreeEntries(dir).reset();
    // The index still describes 12 bytes, so the four new ones at offsets 12 to 15 belong to no
    // entry.
    dir.Write("data.pak", dir.Read("data.pak") + "junk");
    TFilePak pak(dir.File("data.pak"), false);
    pak.AddStream("Config\\d.cfg", "dd", Date2020);
    EXPECT_EQ(pak.ExtractStream(pak.IndexOf("Config\\d.cfg")), "dd");
    pak.Delete(pak.IndexOf("Config\\d.cfg"));
    // The new entry went behind the junk, at offset 16. It was the last block, so deleting it cuts
    // the file back to 16 bytes and the junk stays.
    EXPECT_EQ(dir.Read("data.pak"), "bbbbbaaaccccjunk");
    pak.Delete(pak.IndexOf("Config\\a.cfg"));
    // Here a block in the middle goes: c moves from 8 to 5 and the file ends right after it, at 5
    // + 4 = 9. The junk behind c is not carried along.
    EXPECT_EQ(dir.Read("data.pak"), "bbbbbcccc");
    EXPECT_EQ(pak.ExtractStream(pak.IndexOf("Config\\c.cfg")), "cccc");
}

TEST(FilePak, DeletesFromAReadOnlyPackageByRenaming) {
    const test::TTestFolder dir;
    // The returned package is destroyed at the end of this statement, which leaves the finished
    // files to be opened read-only.
    ThreeEntries(dir);
    TFilePak pak(dir.File("data.pak"), true);
    // In a read-only package the data file stays untouched and the entry remains in the index
    // under a new name. The number in that name counts up, so b becomes |DELETED0 and a becomes
    // |DELETED1, and the two do not clash.
    pak.Delete(pak.IndexOf("Config\\b.cfg"));
    pak.Delete(pak.IndexOf("Config\\a.cfg"));
    EXPECT_EQ(dir.Read("data.pak"), "bbbbbaaacccc");
    const TFilePak reread(dir.File("data.pak"), true);
    ASSERT_EQ(reread.Count(), 3);
    // The character | sorts after the letters, so the renamed entries follow Config\c.cfg, which
    // is now entry 0.
    EXPECT_EQ(reread.GetName(2), "|DELETED1");
    EXPECT_EQ(reread.GetName(1), "|DELETED0");
    EXPECT_EQ(reread.GetDate(1), Date2020); // the first deleted entry was b
}

TEST(FilePak, MissingReadOnlyPackageIsEmpty) {
    const test::TTestFolder dir;
    // A missing data file is no error when opening read-only; the calls that need it fail instead.
    TFilePak pak(dir.File("none.pak"), true);
    EXPECT_EQ(pak.Count(), 0);
    EXPECT_FALSE(pak.HasDataFile());
    ExpectThrowsText([&] { pak.AddStream("a", "x", 0); }, "No package open");
    // The missing package is reported before the position is looked at, whereas ExtractStream
    // reports the position, in a wording of its own.
    ExpectThrowsText([&] { pak.Delete(0); }, "No package open");
    ExpectThrowsText([&] { (void)pak.ExtractStream(0); }, "Pak: Index out of range");
    // The missing package is also noticed before the null list. On the open package below, the
    // same null list gives "No content".
    ExpectThrowsText([&] { pak.AddStrings("a", nullptr); }, "No package open");
    // The refused calls must not leave an index behind for a package that does not exist.
    EXPECT_FALSE(FileExists(dir.File("none.pak.index")));
    TFilePak writable(dir.File("w.pak"), false);
    ExpectThrowsText([&] { writable.AddStrings("a", nullptr); }, "No content");
}

struct IndexRow {
    const char* name;
    std::string entry; // FileName, FileOffset, FileSize lines of one entry
};

TEST(FilePak, RefusesIndexesThatPointOutsideThePackage) {
    // The data file has 10 bytes, and an entry must lie wholly inside it. Offset 11 is refused
    // even with size 0, and offset 5 with size 6 is refused because it would end at 11.
    const IndexRow rows[] = {
        {"parent_segment", "FileName=..\\evil.cfg\r\nFileOffset=0\r\nFileSize=1"},
        {"inner_parent_segment", "FileName=a\\..\\..\\evil.cfg\r\nFileOffset=0\r\nFileSize=1"},
        {"leading_backslash", "FileName=\\etc\\passwd\r\nFileOffset=0\r\nFileSize=1"},
        {"leading_slash", "FileName=/etc/passwd\r\nFileOffset=0\r\nFileSize=1"},
        {"drive_letter", "FileName=C:\\evil.cfg\r\nFileOffset=0\r\nFileSize=1"},
        {"offset_past_end", "FileName=a.cfg\r\nFileOffset=11\r\nFileSize=0"},
        {"size_past_end", "FileName=a.cfg\r\nFileOffset=5\r\nFileSize=6"},
        {"negative_size", "FileName=a.cfg\r\nFileOffset=5\r\nFileSize=-1"},
        {"negative_offset", "FileName=a.cfg\r\nFileOffset=-1\r\nFileSize=1"},
        {"huge_size", "FileName=a.cfg\r\nFileOffset=0\r\nFileSize=0x7fffffffffff"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const test::TTestFolder dir;
        dir.Write("bad.pak", "0123456789");
        // A valid entry comes first, so the bad one is met after a good one has been read. The
        // count of 2 is right, which leaves the row's entry as the fault to find.
        dir.Write("bad.pak.index",
                  "[PACKAGE INDEX]\r\nFileCount=2\r\n"
                  "FileName=ok.cfg\r\nFileOffset=0\r\nFileSize=10\r\nFileDate=0\r\n" +
                      row.entry + "\r\nFileDate=0\r\n\r\n[_end_]\r\n");
        ExpectThrowsText([&] { TFilePak pak(dir.File("bad.pak"), true); },
                         dir.File("bad.pak.index") + "(7): Package is corrupted");
    }
}

TEST(FilePak, ReadsIndexesWithEmptyAndRepeatedNames) {
    const test::TTestFolder dir;
    dir.Write("p.pak", "0123456789");
    // An empty FileName counts towards FileCount but has no offset, size or date lines and yields
    // no entry, so a count of 3 gives 2 entries. Plain LF line ends, blank lines and a line
    // starting with a semicolon are accepted between entries.
    dir.Write("p.pak.index", "[PACKAGE INDEX]\nFileCount=3\nFileName=\n"
                             "FileName=z.cfg\nFileOffset=2\nFileSize=3\nFileDate=7\n"
                             "; note\n\nFileName=z.cfg\nFileOffset=0\nFileSize=1\nFileDate=-1\n"
                             "\n[_end_]\n");
    TFilePak pak(dir.File("p.pak"), true);
    ASSERT_EQ(pak.Count(), 2); // both copies of a name read from an index are kept
    // The two equal names keep their order in the file: the first covers offset 2 with size 3,
    // which is "234", and the second is the one with date -1.
    EXPECT_EQ(pak.ExtractStream(0), "234");
    EXPECT_EQ(pak.GetDate(1), -1);
}

// A damaged index is refused with its line, never read as an empty package, entries of size 0
// or a package without its last files.
TEST(FilePak, RefusesDamagedIndexes) {
    const std::string entry = "FileName=a.cfg\nFileOffset=0\nFileSize=4\nFileDate=1\n";
    struct Row {
        const char* name;
        std::string index;
        int line;
    };
    const Row rows[] = {
        {"no_section", "FileCount=0\n", 1},
        {"no_count", "[PACKAGE INDEX]\n" + entry, 2},
        {"bad_count", "[PACKAGE INDEX]\nFileCount=1x\n" + entry, 2},
        {"negative_count", "[PACKAGE INDEX]\nFileCount=-1\n", 2},
        {"count_too_large", "[PACKAGE INDEX]\nFileCount=2000000000\n" + entry, 7},
        {"count_too_small", "[PACKAGE INDEX]\nFileCount=1\n" + entry + entry, 7},
        {"missing_offset", "[PACKAGE INDEX]\nFileCount=2\nFileName=b.cfg\nFileSize=4\n" + entry, 4},
        {"bad_size", "[PACKAGE INDEX]\nFileCount=1\nFileName=a\nFileOffset=0\nFileSize=4O\n", 5},
        {"missing_date", "[PACKAGE INDEX]\nFileCount=1\nFileName=a\nFileOffset=0\nFileSize=4\n", 6},
        {"date_too_large",
         "[PACKAGE INDEX]\nFileCount=1\nFileName=a\nFileOffset=0\nFileSize=4\nFileDate="
         "4294967296\n",
         6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const test::TTestFolder dir;
        // Four bytes match the size given in these rows, so an entry that is read correctly also
        // fits the data file.
        dir.Write("p.pak", "0123");
        dir.Write("p.pak.index", row.index + "\n[_end_]\n");
        ExpectThrowsText([&] { TFilePak pak(dir.File("p.pak"), true); },
                         dir.File("p.pak.index") + "(" + std::to_string(row.line) +
                             "): Package is corrupted");
    }
}

TEST(FilePak, RefusesAddingNamesThatLeaveThePackage) {
    const test::TTestFolder dir;
    TFilePak pak(dir.File("p.pak"), false);
    // An empty name is refused when adding, although an index that contains one can be read.
    for (const char* name : {"..\\x", "\\x", "C:x", ""}) {
        SCOPED_TRACE(name);
        ExpectThrowsText([&] { pak.AddStream(name, "x", 0); },
                         std::string("Package is corrupted, bad file name \"") + name + "\"");
    }
    EXPECT_EQ(pak.Count(), 0);
}

TEST(FilePak, ExtractsToFilesWithTheEntryDate) {
    const test::TTestFolder dir;
    auto pak = ThreeEntries(dir);
    // The target is taken relative to the package's folder; its backslashes separate folders, and
    // missing folders are created on the way.
    pak->ExtractToFile(pak->IndexOf("Config\\c.cfg"), "Out\\Sub\\c.cfg");
    EXPECT_EQ(dir.Read("Out/Sub/c.cfg"), "cccc");
    EXPECT_EQ(FileDateOf(dir.File("Out/Sub/c.cfg")), Date2020 + 2);
    // The target name is checked by the same rule as entry names, so it cannot climb out of the
    // package's folder.
    ExpectThrowsText([&] { pak->ExtractToFile(0, "..\\c.cfg"); },
                     "Package is corrupted, bad file name \"..\\c.cfg\"");
}

TEST(FilePak, OpenFilePrefersThePlainFileBelowThePackage) {
    const test::TTestFolder dir;
    auto pak = ThreeEntries(dir);
    dir.Write("Config/b.cfg", "plain b");
    dir.Write("other.txt", "outside");
    // The path is matched without regard to case or kind of slash, and the plain file wins over
    // the packed "bbbbb". Without a plain file the entry is used, as for a.cfg, and a plain file
    // with no entry is read as it is.
    EXPECT_EQ(pak->OpenFile(dir.Path() + "/config\\B.CFG"), "plain b");
    EXPECT_EQ(pak->OpenFile(dir.Path() + "/Config/a.cfg"), "aaa");
    EXPECT_EQ(pak->OpenFile(dir.File("other.txt")), "outside");
    EXPECT_THROW((void)pak->OpenFile(dir.Path() + "/Config\\none.cfg"), std::runtime_error);
}

TEST(FilePak, IndexSavingOffDefersTheWrites) {
    const test::TTestFolder dir;
    TFilePak pak(dir.File("p.pak"), false);
    pak.SetIndexSaving(false);
    pak.AddStream("a", "1", 0);
    pak.AddStream("b", "2", 0);
    EXPECT_TRUE(pak.IndexDirty());
    // The bytes are in the data file at once; until the index is saved no entry claims them.
    EXPECT_EQ(dir.Read("p.pak"), "12");
    // A second reader sees what is on disk, which is still the empty index written when the
    // package was opened.
    EXPECT_EQ(TFilePak(dir.File("p.pak"), true).Count(), 0);
    // Switching saving back on writes the pending index at once; no further change to the package
    // is needed.
    pak.SetIndexSaving(true);
    EXPECT_FALSE(pak.IndexDirty());
    EXPECT_EQ(TFilePak(dir.File("p.pak"), true).Count(), 2);
}

// Update packages ----------------------------------------------------------------------------

std::string PlainOfUpdate(const std::string& path) {
    // The CRC is part of the compressed content, so it can be checked only after decompression.
    TMyLZH lzh;
    lzh.LoadFromFile(path);
    lzh.Decompress();
    EXPECT_TRUE(lzh.CheckCrc());
    return lzh.Output();
}

TEST(UpdatePackage, RoundTripsPackageAndDescription) {
    const test::TTestFolder dir;
    auto pak = ThreeEntries(dir);
    const TLines description{"Update of the timers", "second line"};
    // The name is given without an extension; saving adds .KSupd, and IsUpdatePackage below finds
    // the file by the short name too.
    pak->SaveAsUpdate(dir.File("upd"), 0, "", &description);
    ASSERT_TRUE(FileExists(dir.File("upd.KSupd")));
    EXPECT_EQ(IsUpdatePackage(dir.File("upd")), 2);

    MakeDirectories(dir.File("target"));
    // The old line must disappear: unpacking replaces the contents of the list instead of adding
    // to it.
    TLines read{"stale"};
    auto unpacked = TFilePak::CreateFromUpdate(dir.File("upd.KSupd"), 0, "",
                                               dir.File("target/copy.pak"), true, &read);
    EXPECT_EQ(read, description);
    ASSERT_EQ(unpacked->Count(), 3);
    EXPECT_EQ(unpacked->ExtractStream(unpacked->IndexOf("Config\\b.cfg")), "bbbbb");
    EXPECT_EQ(unpacked->GetDate(2), Date2020 + 2);
    EXPECT_EQ(dir.Read("target/copy.pak"), dir.Read("data.pak"));
    EXPECT_EQ(dir.Read("target/copy.pak.index"), dir.Read("data.pak.index"));
    EXPECT_EQ(ReadUpdateDescription(dir.File("upd.KSupd")), description);
}

TEST(UpdatePackage, WithoutDescriptionHoldsZeroLengthThenData) {
    const test::TTestFolder dir;
    ThreeEntries(dir)->SaveAsUpdate(dir.File("u.KSupd"), 0, "", nullptr);
    const std::string plain = PlainOfUpdate(dir.File("u.KSupd"));
    EXPECT_EQ(plain.substr(0, 40), "(((VARN-update-package, version 01.01)))");
    // After the 40-character header come two 4-byte lengths, lowest byte first: 0 for the
    // description and 0x0c = 12 for the data, which is 5 + 3 + 4. The explicit size 8 is needed
    // because a string built from the literal alone would end at the first zero byte.
    EXPECT_EQ(plain.substr(40, 8), std::string("\0\0\0\0\x0c\0\0\0", 8));
    EXPECT_EQ(plain.substr(48, 12), "bbbbbaaacccc");
    TLines read{"stale"};
    (void)TFilePak::CreateFromUpdate(dir.File("u"), 0, "", dir.File("c.pak"), true, &read);
    EXPECT_TRUE(read.empty());
    // An update package without a description gives an empty list, which is distinct from the
    // nullopt returned for a file that is no update package.
    EXPECT_EQ(ReadUpdateDescription(dir.File("u.KSupd")), TLines{});
}

TEST(UpdatePackage, RefusesDamagedOrUnsupportedPackagesWithoutWriting) {
    const test::TTestFolder dir;
    auto pak = ThreeEntries(dir);
    pak->SaveAsUpdate(dir.File("u.KSupd"), 0, "", nullptr);
    std::string bytes = dir.Read("u.KSupd");
    bytes.back() = static_cast<char>(bytes.back() ^ 0xff);
    dir.Write("damaged.KSupd", bytes);
    // The attempts share one target, so a single pair of checks at the end shows that none of them
    // left a file there.
    const auto unpack = [&](const std::string& name, int mode) {
        (void)TFilePak::CreateFromUpdate(dir.File(name), mode, "", dir.File("out.pak"), true,
                                         nullptr);
    };
    ExpectThrowsText([&] { unpack("damaged.KSupd", 0); }, "Package is corrupted, bad CRC32");
    ExpectThrowsText([&] { unpack("u.KSupd", 1); }, "Enciphered update packages are not supported");
    ExpectThrowsText([&] { unpack("none", 0); },
                     "File not found: \"" + dir.File("none.KSupd") + "\"");
    // Saving does not overwrite an existing update package.
    ExpectThrowsText([&] { pak->SaveAsUpdate(dir.File("u"), 0, "", nullptr); },
                     "File already exists: \"" + dir.File("u.KSupd") + "\"");
    ExpectThrowsText([&] { pak->SaveAsUpdate(dir.File("v"), 2, "secret", nullptr); },
                     "Enciphered update packages are not supported");

    // Builds a file that unpacks and passes the CRC check, so that the fault in the plain bytes is
    // what gets reported. The CRC has to be added before compressing, since it is checked after
    // unpacking.
    const auto writeUpdate = [&](const std::string& name, const std::string& plain) {
        TMyLZH lzh;
        lzh.AddInput(plain);
        lzh.AppendCrc();
        lzh.Compress();
        lzh.SaveRangeToFile(dir.File(name), 0, lzh.Output().size());
    };
    writeUpdate("header.KSupd", "(((VARN-update-package, version 02.00)))" + std::string(8, '\0'));
    ExpectThrowsText([&] { unpack("header.KSupd", 0); }, "Package is corrupted, unknown header");
    // The second length claims 0xff = 255 bytes of data, far more than the single x that follows.
    // The size 9 counts the two lengths and that x.
    writeUpdate("long.KSupd",
                std::string(UpdatePackageHeader) + std::string("\0\0\0\0\xff\0\0\0x", 9));
    ExpectThrowsText([&] { unpack("long.KSupd", 0); }, "Package is corrupted");
    writeUpdate("escape.KSupd", std::string(UpdatePackageHeader) +
                                    std::string("\0\0\0\0\x01\0\0\0x", 9) +
                                    "[PACKAGE INDEX]\r\nFileCount=1\r\nFileName=..\\..\\x\r\n"
                                    "FileOffset=0\r\nFileSize=1\r\n");
    EXPECT_THROW(unpack("escape.KSupd", 0), std::runtime_error);
    EXPECT_FALSE(FileExists(dir.File("out.pak")));
    EXPECT_FALSE(FileExists(dir.File("out.pak.index")));
}

TEST(UpdatePackage, DescriptionComesFromTheStartOfALargePackage) {
    const test::TTestFolder dir;
    TFilePak pak(dir.File("big.pak"), false);
    std::string noise;
    std::uint32_t x = 12345;
    for (int i = 0; i < 1024 * 1024; ++i) {
        // Unsigned arithmetic wraps around by definition, and the fixed start value gives the same
        // bytes on each run. Such noise hardly compresses, so the packed file stays large.
        x = x * 1664525u + 1013904223u;
        noise.push_back(static_cast<char>(x >> 24));
    }
    pak.AddStream("noise.bin", noise, 0);
    const TLines description{"Large update"};
    pak.SaveAsUpdate(dir.File("big.KSupd"), 0, "", &description);
    EXPECT_EQ(ReadUpdateDescription(dir.File("big.KSupd")), description);

    dir.Write("text.txt", "not an update package");
    EXPECT_EQ(ReadUpdateDescription(dir.File("text.txt")), std::nullopt);
    EXPECT_EQ(ReadUpdateDescription(dir.File("missing.KSupd")), std::nullopt);
    // The result tells three cases apart: 2 for an update package, 1 for another existing file, 0
    // for no file.
    EXPECT_EQ(IsUpdatePackage(dir.File("text.txt")), 1);
    EXPECT_EQ(IsUpdatePackage(dir.File("missing")), 0);
}

} // namespace
} // namespace ds
