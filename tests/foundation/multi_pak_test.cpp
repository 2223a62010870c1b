/*
 * Pins how a set of package files is overlaid on plain files: which copy of a name is served, with
 * what date, and how names are looked up and searched. MakePackage writes real packages into a
 * temporary folder, and the tests then add them to a TMultiPak one by one, by directory, or
 * through CreatePackageSet. An entry is addressed by the folder of its package plus its own name,
 * without regard to case or kind of slash. Dates decide between copies, so the tests use two fixed
 * ones, Older and Newer.
 */
#include "foundation/multi_pak.h"

#include "foundation/file_pak.h"
#include "platform/file_date.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// Nanoseconds in a second. Its 64-bit type makes the products below 64-bit as well: 1600000000
// times this is 1.6e18, which fits, while 32 bits would overflow.
constexpr std::int64_t PakSec = 1000000000;
const std::int32_t Older = FileDateFromModTimeNs(1600000000 * PakSec);
const std::int32_t Newer = FileDateFromModTimeNs(1700000000 * PakSec);

struct TEntry {
    const char* name;
    const char* bytes;
    std::int32_t date;
};

// Creates the folder first, by cutting the path at its last slash, so rel has to use forward
// slashes. The package object ends on return, before a test adds the file to a set.
void MakePackage(const test::TTestFolder& dir, const std::string& rel,
                 const std::vector<TEntry>& entries) {
    const std::string path = dir.File(rel);
    MakeDirectories(path.substr(0, path.rfind('/')));
    TFilePak pak(path, false);
    for (const TEntry& e : entries) {
        pak.AddStream(e.name, e.bytes, e.date);
    }
}

TEST(MultiPak, NewestEntryOfANameWinsAndEqualDatesKeepTheFirst) {
    const test::TTestFolder dir;
    MakePackage(dir, "user/a.pak", {{"Config\\KS.cfg", "user", Older}, {"x.txt", "ux", Newer}});
    MakePackage(dir, "user/b.pak", {{"config\\ks.CFG", "user newer", Newer}});
    MakePackage(dir, "user/c.pak", {{"x.txt", "same date", Newer}});
    TMultiPak set;
    EXPECT_TRUE(set.AddPackage(dir.File("user/a.pak")));
    EXPECT_TRUE(set.AddPackage(dir.File("user/b.pak")));
    EXPECT_TRUE(set.AddPackage(dir.File("user/c.pak"))); // contributes nothing, is closed
    EXPECT_FALSE(set.AddPackage(dir.File("user/none.pak")));
    EXPECT_EQ(set.Count(), 2);
    EXPECT_EQ(set.ReadPackaged(dir.Path() + "/user/Config/ks.cfg"), "user newer");
    EXPECT_EQ(set.PackagedDate(dir.Path() + "/USER\\CONFIG\\KS.CFG"), Newer);
    EXPECT_EQ(set.OpenStream(dir.File("user/x.txt")), "ux");
    EXPECT_EQ(set.PackagedDate(dir.File("user/y.txt")), std::nullopt);
}

TEST(MultiPak, PlainFileWinsUnlessThePackagedCopyIsNewer) {
    const test::TTestFolder dir;
    MakePackage(dir, "root/p.pak",
                {{"older.cfg", "packaged", Older},
                 {"same.cfg", "packaged", Older},
                 {"newer.cfg", "packaged", Newer},
                 {"only.cfg", "packaged", Older},
                 {"text.cfg", "packaged", NoFileDate}});
    for (const char* name : {"older.cfg", "same.cfg", "newer.cfg"}) {
        dir.Write(std::string("root/") + name, "plain");
    }
    // The dates are set after writing, because writing a file stamps it with the current time.
    SetFileDate(dir.File("root/older.cfg"), Newer);
    SetFileDate(dir.File("root/same.cfg"), Older);
    SetFileDate(dir.File("root/newer.cfg"), Older);
    TMultiPak set;
    ASSERT_TRUE(set.AddDirectory(dir.File("root")));

    struct Row {
        const char* name;
        const char* file;
        std::optional<std::string> content;
        std::int32_t age;
    };
    const Row rows[] = {
        {"plain_newer", "older.cfg", "plain", Newer},
        {"equal_dates_read_plain", "same.cfg", "plain", Older},
        {"packaged_newer", "NEWER.CFG", "packaged", Newer},
        {"packaged_only", "only.cfg", "packaged", Older},
        {"text_entry_never_served", "text.cfg", std::nullopt, NoFileDate},
        {"neither", "none.cfg", std::nullopt, NoFileDate},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string full = dir.Path() + "/root/" + row.file;
        EXPECT_EQ(set.OpenStream(full), row.content);
        EXPECT_EQ(set.FileAge(full), row.age);
        // Existing is not the same as readable: text.cfg is reported as present although
        // OpenStream gives nothing for it.
        EXPECT_EQ(set.FileExists(full), std::string(row.name) != "neither");
    }
}

TEST(MultiPak, AddDirectoryTakesPackagesWithAnIndexAndReportsBrokenOnes) {
    const test::TTestFolder dir;
    MakePackage(dir, "d/good.PAK", {{"a.txt", "a", Older}});
    MakePackage(dir, "d/.hidden.pak", {{"h.txt", "h", Older}});
    dir.Write("d/noindex.pak", "x");
    MakeDirectories(dir.File("d/folder.pak"));
    dir.Write("d/folder.pak.index", "");
    dir.Write("d/broken.pak", "0123");
    // The name that climbs out of the folder is on the third line of the index, which is the line
    // number the problem text below must show.
    dir.Write("d/broken.pak.index", "[PACKAGE INDEX]\nFileCount=1\nFileName=..\\x\n");
    TMultiPak set;
    // Still true with a broken package inside: that one goes to Problems, while the hidden file,
    // the file without an index and the folder named like a package are passed over silently.
    // False is left for a folder that does not exist.
    EXPECT_TRUE(set.AddDirectory(dir.File("d")));
    ASSERT_EQ(set.Count(), 1);
    EXPECT_EQ(set.GetName(0), dir.File("d/a.txt"));
    ASSERT_EQ(set.Problems().size(), 1u);
    EXPECT_EQ(set.Problems()[0], dir.File("d/broken.pak.index") + "(3): Package is corrupted");
    EXPECT_FALSE(set.AddDirectory(dir.File("missing")));
}

TEST(MultiPak, FindNextMatchesMasksBelowAFolder) {
    const test::TTestFolder dir;
    MakePackage(dir, "r/p.pak",
                {{"Beans\\Timer\\Timer.bean", "", Older},
                 {"Beans\\Timer\\Timer.chg", "", Older},
                 {"Beans\\Adc.int", "", Older},
                 {"Config\\KS.cfg", "", Older}});
    TMultiPak set;
    ASSERT_TRUE(set.AddPackage(dir.File("r/p.pak")));
    const std::string beans = dir.Path() + "/r/BEANS\\";
    const auto all = [&](std::string_view mask, bool nameOnly) {
        std::vector<std::string> names;
        // FindNext returns the first hit at or after the given index, or -1, so the search has to
        // go on from i + 1; passing i again would find the same entry for ever.
        for (int i = set.FindNext(beans, mask, 0, nameOnly); i >= 0;
             i = set.FindNext(beans, mask, i + 1, nameOnly)) {
            // Cuts off the test folder and the three characters "/r/", leaving the name inside the
            // package.
            names.push_back(set.GetName(i).substr(dir.Path().size() + 3));
        }
        return names;
    };
    // With nameOnly the mask is held against the file name alone and finds entries in subfolders;
    // without it, against the path below the folder, as in "Timer\Timer.*". The mask "." takes all
    // three entries under Beans but not Config\KS.cfg.
    EXPECT_EQ(all("*.BEAN", true), std::vector<std::string>{"Beans\\Timer\\Timer.bean"});
    EXPECT_EQ(all("*.int", false), std::vector<std::string>{"Beans\\Adc.int"});
    EXPECT_EQ(all("Timer\\Timer.*", false),
              (std::vector<std::string>{"Beans\\Timer\\Timer.bean", "Beans\\Timer\\Timer.chg"}));
    EXPECT_EQ(all(".", false).size(), 3u);
    EXPECT_EQ(set.FindNext(beans, "*", 99, false), -1);
}

TEST(MultiPak, PackageSetPrefersTheUserRootOnEqualDates) {
    const test::TTestFolder dir;
    MakePackage(dir, "user/config/u.pak", {{"KS.cfg", "user copy", Older}});
    MakePackage(dir, "install/Config/i.pak",
                {{"KS.cfg", "install copy", Older}, {"Other.cfg", "other", Older}});
    MakePackage(dir, "install/Misc/m.pak", {{"KS.cfg", "not a package folder", Newer}});
    auto set = CreatePackageSet(dir.File("user"), dir.File("install") + "/");
    EXPECT_EQ(set->ReadPackaged(dir.Path() + "/user/Config\\KS.cfg"), "user copy");
    // One entry from u.pak and two from i.pak. The package in Misc is left out even though its
    // KS.cfg is the newest.
    EXPECT_EQ(set->PackagedNames().size(), 3u);
    EXPECT_EQ(set->PackagedDate(dir.Path() + "/install/Misc/KS.cfg"), std::nullopt);

    // The same folder as both roots is searched once.
    auto single = CreatePackageSet(dir.File("install"), dir.File("install") + "/");
    EXPECT_EQ(single->PackagedNames().size(), 2u);
}

} // namespace
} // namespace ds
