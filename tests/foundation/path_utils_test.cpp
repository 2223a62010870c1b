/*
 * Checks the path helpers on paths with a drive and backslashes as well as on native ones with
 * slashes. The first tests work on the text of a path alone and use tables of made-up paths, with
 * SCOPED_TRACE naming the row that fails. The later ones depend on the disk and first write files
 * into a test folder, then ask for them in other letter case or through folders that do not exist.
 * The last one compares the version lines of the running program with ProgramVersion.
 */
#include "foundation/path_utils.h"

#include "foundation/data_roots.h"
#include "platform/program_file.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(PathUtils, ParentDirectory) {
    struct Row {
        const char* name;
        const char* path;
        const char* expected;
    };
    // A separator at the end does not count as a level, so "C:\a\b\" gives "C:\a\". A drive root
    // has no parent and gives an empty string, but a single "\" gives itself: a loop that climbs
    // until the path is empty would never end on it.
    const Row rows[] = {
        {"trailing_backslash", "C:\\a\\b\\", "C:\\a\\"},
        {"file", "C:\\a\\b.txt", "C:\\a\\"},
        {"drive_root", "C:\\", ""},
        {"drive_only", "C:", ""},
        {"no_separator", "name", ""},
        {"one_char", "\\", "\\"},
        {"native", "/home/u/x/", "/home/u/"},
        {"native_top", "/home", "/"},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ParentDirectory(row.path), row.expected);
    }
}

TEST(PathUtils, SplitsFileNames) {
    // The folder "a.b" has a dot too, so the extension must be looked for in the last component
    // only, and from its last dot: "gz", not "tar.gz".
    const TSplitFileName s = SplitFileName("C:\\a.b\\File.tar.gz");
    EXPECT_EQ(s.directory, "C:\\a.b\\");
    EXPECT_EQ(s.name, "File.tar.gz");
    EXPECT_EQ(s.extension, "gz");
    EXPECT_EQ(SplitFileName("C:\\a.b\\File").extension, "");
    EXPECT_EQ(FileNameNoExt("Beans\\x.y\\Bit.bean"), "Bit");
    EXPECT_EQ(FileNameNoExt("Beans\\noext"), "noext");
    EXPECT_EQ(FileExtNoDot("/a/b.CFG"), "CFG");
    // The prefix is compared without regard to case, but the rest keeps its spelling. A path that
    // does not start with the prefix comes back whole.
    EXPECT_EQ(RemovePathPrefix("C:\\Data\\x.txt", "c:\\data\\"), "x.txt");
    EXPECT_EQ(RemovePathPrefix("C:\\Other\\x.txt", "c:\\data\\"), "C:\\Other\\x.txt");
    EXPECT_EQ(WithTrailingBackslash("C:\\a"), "C:\\a\\");
    // The separator added follows the style of the path. An empty path stays empty, because a lone
    // separator would turn it into a root.
    EXPECT_EQ(WithTrailingBackslash("/home/u"), "/home/u/");
    EXPECT_EQ(WithTrailingBackslash("a\\"), "a\\");
    EXPECT_EQ(WithTrailingBackslash(""), "");
}

TEST(PathUtils, AFileWithoutANameIsTold) {
    // What stands before the last dot of the last component must be more than dots: "..ks" leaves
    // just ".", whereas "x..ks" below leaves "x.". A path that ends in a separator has no last
    // component at all.
    for (const char* path : {"", ".ks", "..ks", "/a/.ks", "/a/b/", "C:\\a\\.ks"}) {
        EXPECT_TRUE(HasNoName(path)) << path;
    }
    for (const char* path : {"a.ks", "/a/.hidden.ks", "/a/b", "x..ks"}) {
        EXPECT_FALSE(HasNoName(path)) << path;
    }
}

TEST(PathUtils, ExpandRelativePathResolvesOnlyLeadingSteps) {
    struct Row {
        const char* name;
        const char* base;
        const char* relative;
        const char* expected;
    };
    // ".\src\..\lib" loses its leading ".\" but keeps the inner "src\..". A ".." at the root stays
    // at the root. An absolute second path replaces the base, except that "\x" keeps the drive of
    // the base. With false as the last argument the folders need not exist.
    const Row rows[] = {
        {"inner_steps_kept", "C:\\prj\\", ".\\src\\..\\lib", "C:\\prj\\src\\..\\lib\\"},
        {"parent", "C:\\prj\\", "..\\lib", "C:\\lib\\"},
        {"parent_of_root", "C:\\", "..\\lib", "C:\\lib\\"},
        {"empty", "C:\\prj", "", "C:\\prj\\"},
        {"drive_absolute", "C:\\prj\\", "D:\\x", "D:\\x\\"},
        {"network", "C:\\prj\\", "\\\\srv\\s", "\\\\srv\\s\\"},
        {"same_drive", "C:\\prj\\", "\\x", "C:\\x\\"},
        {"native_parent", "/home/u/prj/", "../../lib", "/home/lib/"},
        {"native_short_base", "/a/", "..\\lib", "/lib/"},
        {"native_root", "/", "..\\lib", "/lib/"},
        {"native_absolute", "/home/u/", "/opt/x", "/opt/x/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ExpandRelativePath(row.base, row.relative, false), row.expected);
    }
}

TEST(PathUtils, NormalizedPathFoldsDotsAndSeparators) {
    struct Row {
        const char* name;
        const char* path;
        const char* expected;
    };
    // In "..\a\..\..\b" the first ".." after "a" cancels it and the second has nothing left to
    // cancel, so it joins the leading one to give "../../b". Below a root such a surplus step is
    // dropped instead. The result has "/" throughout and no separator at its end.
    const Row rows[] = {
        {"parent_steps", "/home/u/Prj/CODE/../../victim.txt", "/home/u/victim.txt"},
        {"dots_and_doubles", "/home//u/./Prj\\CODE\\", "/home/u/Prj/CODE"},
        {"above_the_root", "/../../etc", "/etc"},
        {"drive", "C:\\prj\\..\\x", "C:/x"},
        {"relative_keeps_leading_parents", "..\\a\\..\\..\\b", "../../b"},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NormalizedPath(row.path), row.expected);
    }
}

// Inside is decided on normalised paths, so ".." cannot lead out of the folder, and a sibling
// folder whose name starts like the folder's is not inside.
TEST(PathUtils, IsPathInsideFoldsParentSteps) {
    test::TTestFolder dir;
    dir.Write("Prj/CODE/a.c", "x");
    const std::string prj = dir.Path() + "/Prj/";
    EXPECT_TRUE(IsPathInside(prj, prj + "CODE/a.c"));
    // The folder was written as "Prj" and "CODE", so this holds only if letter case and the kind
    // of separator are both ignored.
    EXPECT_TRUE(IsPathInside(dir.Path() + "\\prj", prj + "code\\a.c"));
    EXPECT_TRUE(IsPathInside(prj, prj + "CODE/../CODE/a.c"));
    EXPECT_FALSE(IsPathInside(prj, prj + "CODE/../../victim.txt"));
    EXPECT_FALSE(IsPathInside(prj, dir.Path() + "/Prj2/a.c"));
    // A folder is not inside itself, also when the path reaches it by way of "CODE/..".
    EXPECT_FALSE(IsPathInside(prj, prj));
    EXPECT_FALSE(IsPathInside(prj, prj + "CODE/.."));
    // An empty folder name contains nothing; taken as a prefix of every path it would contain
    // everything.
    EXPECT_FALSE(IsPathInside("", prj + "CODE/a.c"));
}

TEST(PathUtils, DiskFunctionsFindTheNearestExistingFolder) {
    test::TTestFolder dir;
    dir.Write("Prj/Code/a.c", "x");
    dir.Write("Prj/.hidden", "x");
    const std::string root = dir.Path() + "/";
    // The search climbs from "Deeper" over "Missing" to "Code". What is left keeps the spelling
    // and separators of the caller, and a folder that exists comes back unchanged, as the next
    // check shows.
    EXPECT_EQ(NearestExistingDir(root + "Prj\\Code\\Missing\\Deeper\\"), root + "Prj\\Code\\");
    EXPECT_EQ(NearestExistingDir(root + "prj\\code"), root + "prj\\code");
    EXPECT_EQ(ResolveDir(root + "Prj\\", "Code\\None"), root + "Prj\\Code\\");
    EXPECT_EQ(ResolveDir(root + "Prj\\", ""), root + "Prj\\");
    EXPECT_EQ(ResolveDir(root, root + "PRJ"), root + "PRJ");
    // The missing folder "gone" is left out and the file name is attached to the nearest folder
    // that exists, so the result names a different place from the one asked for.
    EXPECT_EQ(ResolveFileName(root + "Prj", "code\\gone\\a.c"), root + "Prj/code\\a.c");
    // With true the missing "none" is dropped from the base before "Code" is added.
    EXPECT_EQ(ExpandRelativePath(root + "Prj\\none\\", "Code", true), root + "Prj\\Code\\");
    EXPECT_TRUE(DirectoryHasEntries(root + "prj\\code", false));
    // "Prj" holds the folder "Code" and the file ".hidden"; with false neither of them counts as
    // an entry.
    EXPECT_FALSE(DirectoryHasEntries(root + "Prj", false));
    EXPECT_TRUE(DirectoryHasEntries(root + "Prj", true));
}

TEST(PathUtils, OnlyTheProgramFileHasVersionLines) {
    const auto program = ProgramFilePath();
    ASSERT_TRUE(program.has_value());
    const std::string version(ProgramVersion());
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(
        GetFileVersionStrings(*program),
        (std::vector<std::string>{"FileDescription=Dadarev Studio", "FileVersion=" + version,
                                  "ProductName=Dadarev Studio", "ProductVersion=" + version}));
    test::TTestFolder dir;
    dir.Write("Tool.exe", "MZ");
    // A file that exists but is not the program gives no value, just as a missing one does, rather
    // than an empty list.
    EXPECT_FALSE(GetFileVersionStrings(dir.File("Tool.exe")).has_value());
    EXPECT_FALSE(GetFileVersionStrings(dir.File("missing.exe")).has_value());
}

} // namespace
} // namespace ds
