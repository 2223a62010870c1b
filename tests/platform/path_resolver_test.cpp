#include "platform/path_resolver.h"

#include "platform/cached_lookups.h"
#include "platform/file_system.h"
#include "platform/repeat_caches.h"
#include "support/plain_file_name_rows.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace ds {
namespace {

TEST(PathResolver, MatchesEverySegmentIgnoringCase) {
    test::TTestFolder dir;
    dir.Write("Config/KS/KS.cfg", "x");
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "config\\ks\\KS.CFG"), dir.File("Config/KS/KS.cfg"));
    EXPECT_EQ(ResolveStoredPath(dir.Path() + "\\CONFIG\\ks\\"), dir.File("Config/KS/"));
    EXPECT_EQ(ReadFileBytes(ResolveUnderRoot(dir.Path(), "CONFIG/Ks/ks.cfg")), "x");
}

TEST(PathResolver, MissingPartsKeepTheNameAsGiven) {
    test::TTestFolder dir;
    dir.Write("Config/a.txt", "x");
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "CONFIG\\New Dir\\File.TXT"),
              dir.File("Config/New Dir/File.TXT"));
}

TEST(PathResolver, ExactSpellingWinsOverAFoldedOne) {
    test::TTestFolder dir;
    dir.Write("a/Name.txt", "upper");
    dir.Write("a/name.txt", "lower");
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "a\\name.txt"), dir.File("a/name.txt"));
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "a\\Name.txt"), dir.File("a/Name.txt"));
    // No exact spelling: the first in byte order, so the choice never changes between runs.
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "a\\NAME.TXT"), dir.File("a/Name.txt"));
}

TEST(PathResolver, FindsFilesMadeAfterTheFolderWasCachedAndForgetsRemovedOnes) {
    test::TTestFolder dir;
    dir.Write("d/old.txt", "x");
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "D\\OLD.TXT"), dir.File("d/old.txt"));
    dir.Write("d/New.txt", "y");
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "d\\NEW.txt"), dir.File("d/New.txt"));
    ASSERT_TRUE(RemoveFile(dir.File("d/New.txt")));
    dir.Write("d/NEW.TXT", "z");
    InvalidatePathCache(dir.File("d"));
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "d\\new.txt"), dir.File("d/NEW.TXT"));
}

// The program's own writes and removals reach a cached listing without a new read: a removed
// name no longer answers, so a file written later in another letter case is found as it is.
TEST(PathResolver, TheProgramsOwnWritesAndRemovalsUpdateTheCachedListing) {
    test::TTestFolder dir;
    dir.Write("d/old.txt", "x");
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "d\\OLD.TXT"), dir.File("d/old.txt"));
    WriteFileAtomic(dir.File("d/Made.txt"), "m");
    NotePathWritten(dir.File("d/Made.txt"));
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "d\\MADE.TXT"), dir.File("d/Made.txt"));
    ASSERT_TRUE(RemoveFile(dir.File("d/Made.txt")));
    NotePathRemoved(dir.File("d/Made.txt"));
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "d\\MADE.TXT"), dir.File("d/MADE.TXT"));
    dir.Write("d/made.TXT", "n");
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "d\\MADE.TXT"), dir.File("d/made.TXT"));
    // The uncached resolution agrees.
    const TRepeatCachesOff off;
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "d\\MADE.TXT"), dir.File("d/made.TXT"));
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "D\\Old.txt"), dir.File("d/old.txt"));
}

// Within a steady scope a missing name checks the folder's time once; the program's own
// announced writes still answer at once, and the next scope sees what others made meanwhile.
TEST(PathResolver, ASteadyScopeChecksAFoldersTimeOncePerScope) {
    test::TTestFolder dir;
    dir.Write("d/old.txt", "x");
    {
        const TSteadyFolderTimes steady;
        EXPECT_EQ(ResolveUnderRoot(dir.Path(), "d\\Other.TXT"), dir.File("d/Other.TXT"));
        dir.Write("d/other.txt", "made by another program");
        EXPECT_EQ(ResolveUnderRoot(dir.Path(), "d\\Other.TXT"), dir.File("d/Other.TXT"));
        WriteFileAtomic(dir.File("d/Own.txt"), "o");
        NotePathWritten(dir.File("d/Own.txt"));
        EXPECT_EQ(ResolveUnderRoot(dir.Path(), "d\\OWN.TXT"), dir.File("d/Own.txt"));
        const TRepeatCachesOff off;
        EXPECT_EQ(ResolveUnderRoot(dir.Path(), "d\\Other.TXT"), dir.File("d/other.txt"));
    }
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "d\\Other.TXT"), dir.File("d/other.txt"));
    const TSteadyFolderTimes next;
    dir.Write("d/Later.txt", "y");
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "d\\LATER.txt"), dir.File("d/Later.txt"));
}

// A listed path is ruled out only by the listing of an existing folder that has entries; an
// empty folder (or one that cannot be read) and a relative name leave the answer to the disk.
TEST(PathResolver, AListedPathIsRuledOutOnlyByAFolderWithEntries) {
    test::TTestFolder dir;
    dir.Write("full/File.txt", "x");
    MakeDirectories(dir.File("empty"));
    EXPECT_EQ(ResolveListedPath(dir.Path() + "\\FULL\\file.TXT"), dir.File("full/File.txt"));
    EXPECT_EQ(ResolveListedPath(dir.Path() + "\\full\\Gone.txt"), std::nullopt);
    EXPECT_EQ(ResolveListedPath(dir.Path() + "\\Gone\\File.txt"), std::nullopt);
    EXPECT_EQ(ResolveListedPath(dir.Path() + "\\empty\\File.txt"), dir.File("empty/File.txt"));
    EXPECT_EQ(ResolveListedPath("rel\\File.txt"), "rel/File.txt");
    // Made by another program after the miss: the folder's time tells.
    dir.Write("full/gone.TXT", "y");
    EXPECT_EQ(ResolveListedPath(dir.Path() + "\\full\\Gone.txt"), dir.File("full/gone.TXT"));
}

// A path resolved before is answered again without a walk only while no listing changed: each
// way a listing learns of a change (the program's own removal and write, a folder or every
// folder forgotten, a miss that reads the folder again, the uncached run) gives the new name.
TEST(PathResolver, APathResolvedBeforeFollowsEveryChangeOfTheListings) {
    struct TCase {
        const char* name;
        std::function<void(test::TTestFolder&)> change;
    };
    const std::vector<TCase> cases = {
        {"the program's own removal and write",
         [](test::TTestFolder& dir) {
             ASSERT_TRUE(RemoveFile(dir.File("d/Name.txt")));
             NotePathRemoved(dir.File("d/Name.txt"));
             WriteFileAtomic(dir.File("d/nAME.txt"), "new");
             NotePathWritten(dir.File("d/nAME.txt"));
         }},
        {"the folder forgotten",
         [](test::TTestFolder& dir) {
             ASSERT_TRUE(RemoveFile(dir.File("d/Name.txt")));
             dir.Write("d/nAME.txt", "new");
             InvalidatePathCache(dir.File("d"));
         }},
        {"every folder forgotten",
         [](test::TTestFolder& dir) {
             ASSERT_TRUE(RemoveFile(dir.File("d/Name.txt")));
             dir.Write("d/nAME.txt", "new");
             InvalidatePathCache();
         }},
        {"a miss that reads the folder again",
         [](test::TTestFolder& dir) {
             ASSERT_TRUE(RemoveFile(dir.File("d/Name.txt")));
             dir.Write("d/nAME.txt", "new");
             EXPECT_EQ(ResolveUnderRoot(dir.Path(), "d\\Other.txt"), dir.File("d/Other.txt"));
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TTestFolder dir;
        dir.Write("d/Name.txt", "old");
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(ResolveUnderRoot(dir.Path(), "D\\NAME.TXT"), dir.File("d/Name.txt"));
        }
        c.change(dir);
        EXPECT_EQ(ResolveUnderRoot(dir.Path(), "D\\NAME.TXT"), dir.File("d/nAME.txt"));
        EXPECT_EQ(ReadFileBytes(ResolveUnderRoot(dir.Path(), "d/name.txt")), "new");
    }
    // The uncached run reads the disk, whatever was remembered.
    test::TTestFolder dir;
    dir.Write("d/Name.txt", "old");
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "D\\NAME.TXT"), dir.File("d/Name.txt"));
    ASSERT_TRUE(RemoveFile(dir.File("d/Name.txt")));
    dir.Write("d/nAME.txt", "new");
    const TRepeatCachesOff off;
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "D\\NAME.TXT"), dir.File("d/nAME.txt"));
}

// The files of a folder resolved before start their walk at that folder, which answers exactly
// as a walk from "/" would, and is dropped with every change of the listings.
TEST(PathResolver, AFolderResolvedBeforeFollowsChangesOfItsParent) {
    test::TTestFolder dir;
    dir.Write("Sub/a.txt", "a");
    dir.Write("Sub/B.txt", "b");
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "SUB\\A.TXT"), dir.File("Sub/a.txt"));
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "SUB\\b.txt"), dir.File("Sub/B.txt"));
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "SUB\\New.txt"), dir.File("Sub/New.txt"));
    EXPECT_EQ(ResolveStoredPath(dir.Path() + "\\SUB\\"), dir.File("Sub/"));
    EXPECT_EQ(ResolveStoredPath(dir.Path() + "\\SUB"), dir.File("Sub"));
    EXPECT_EQ(ResolveStoredPath(dir.Path() + "\\SUB\\\\b.txt"), dir.File("Sub/B.txt"));
    // The folder now spelled otherwise on disk: its files follow.
    RenameFile(dir.File("Sub"), dir.File("sub2"));
    RenameFile(dir.File("sub2"), dir.File("SUB"));
    InvalidatePathCache(dir.Path());
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "sub\\b.txt"), dir.File("SUB/B.txt"));
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "Sub\\A.TXT"), dir.File("SUB/a.txt"));
    // Gone altogether: the name stays as given, and the uncached run agrees.
    RenameFile(dir.File("SUB"), dir.File("elsewhere"));
    InvalidatePathCache(dir.Path());
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "Sub\\A.TXT"), dir.File("Sub/A.TXT"));
    EXPECT_EQ(ResolveListedPath(dir.Path() + "\\Sub\\A.TXT"), std::nullopt);
    const TRepeatCachesOff off;
    EXPECT_EQ(ResolveUnderRoot(dir.Path(), "Elsewhere\\b.TXT"), dir.File("elsewhere/B.txt"));
}

// Within a steady scope a folder found missing answers for every name under it as a walk would,
// until the program announces a change or the scope ends.
TEST(PathResolver, AMissingFolderStaysMissingOnlyWhileNothingChanged) {
    test::TTestFolder dir;
    dir.Write("other.txt", "x");
    {
        const TSteadyFolderTimes steady;
        for (const char* file : {"a.txt", "B.TXT"}) {
            EXPECT_EQ(ResolveUnderRoot(dir.Path(), std::string("Gone\\Deeper\\") + file),
                      dir.File(std::string("Gone/Deeper/") + file));
            EXPECT_EQ(ResolveListedPath(dir.Path() + "\\Gone\\Deeper\\" + file), std::nullopt);
        }
        EXPECT_EQ(ResolveStoredPath(dir.Path() + "\\Gone\\Deeper\\"), dir.File("Gone/Deeper/"));
        // Made by another program: unseen until the scope ends, as for a file.
        dir.Write("gone/deeper/a.txt", "a");
        EXPECT_EQ(ResolveUnderRoot(dir.Path(), "Gone\\Deeper\\a.txt"),
                  dir.File("Gone/Deeper/a.txt"));
        // Announced by the program: found at once.
        NotePathWritten(dir.File("gone"));
        EXPECT_EQ(ResolveUnderRoot(dir.Path(), "Gone\\Deeper\\a.txt"),
                  dir.File("gone/deeper/a.txt"));
    }
    {
        const TSteadyFolderTimes steady;
        EXPECT_EQ(ResolveListedPath(dir.Path() + "\\Later\\x.txt"), std::nullopt);
    }
    dir.Write("later/x.txt", "x");
    const TSteadyFolderTimes next;
    EXPECT_EQ(ResolveListedPath(dir.Path() + "\\Later\\x.txt"), dir.File("later/x.txt"));
}

TEST(PathResolver, RefusesNamesThatLeaveTheRoot) {
    struct Row {
        const char* name;
        const char* stored;
        bool safe;
    };
    const Row rows[] = {
        {"plain", "Config\\KS.cfg", true},
        {"forward_slashes", "Config/KS.cfg", true},
        {"dots_in_name", "Beans\\a..b\\x.bean", true},
        {"dot_segment", ".\\x", true},
        {"parent_first", "..\\x", false},
        {"parent_inside", "Beans\\..\\..\\x", false},
        {"parent_last", "Beans\\..", false},
        {"parent_slash", "a/../../x", false},
        {"leading_backslash", "\\etc\\passwd", false},
        {"leading_slash", "/etc/passwd", false},
        {"drive", "C:\\x", false},
        {"drive_relative", "c:x", false},
        {"empty", "", false},
    };
    test::TTestFolder dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsSafeRelativeName(row.stored), row.safe);
        if (row.safe) {
            EXPECT_NO_THROW((void)ResolveUnderRoot(dir.Path(), row.stored));
        } else {
            EXPECT_THROW((void)ResolveUnderRoot(dir.Path(), row.stored), std::runtime_error);
        }
    }
}

TEST(PathResolver, APlainFileNameIsOneNameOfItsFolder) {
    for (const test::TPlainNameRow& row : test::NotPlainFileNames()) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(IsPlainFileName(row.text));
    }
    for (const char* name : {"a.so", "Mixed Case.html", "x.y.z", "trailing blank ", "~x"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(IsPlainFileName(name));
    }
}

} // namespace
} // namespace ds
