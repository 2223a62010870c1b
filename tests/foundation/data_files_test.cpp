/*
 * Checks how data files are found in a user root and an install root, each with plain files and
 * packaged copies, and how files are saved, copied and moved with retries and questions. TRoots
 * builds both roots in a test folder, with TMemoryPackages supplying the packaged side, so a test
 * decides every date itself. A fake clock records the waits, and a headless responder records the
 * questions and gives scripted answers. The last tests use real package files and the shared
 * DataFiles(), which needs InitDataRoots before it and is taken down afterwards.
 */
#include "foundation/data_files.h"

#include "foundation/data_roots.h"
#include "foundation/file_pak.h"
#include "foundation/headless_responder.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/sectioned_text.h"
#include "platform/file_date.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "platform/repeat_caches.h"
#include "support/fake_clock.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <system_error>

namespace ds {
namespace {

// Packaged copies held in memory, registered under full names.
class TMemoryPackages final : public IPackageSet {
public:
    struct TEntry {
        std::string name;
        std::int32_t date;
        std::string bytes;
    };
    void Add(std::string name, std::int32_t date, std::string bytes) {
        // The key is computed first because name is moved into the entry on the next line. Adding
        // a name with the same key replaces the earlier entry.
        const std::string key = DataNameKey(name);
        m_entries[key] = {std::move(name), date, std::move(bytes)};
    }
    // No value means the name is not registered at all. An entry added with NoFileDate still
    // returns that date, which the lookup has to tell apart.
    std::optional<std::int32_t> PackagedDate(std::string_view fullName) override {
        const auto it = m_entries.find(DataNameKey(fullName));
        return it == m_entries.end() ? std::nullopt : std::optional(it->second.date);
    }
    std::string ReadPackaged(std::string_view fullName) override {
        const auto it = m_entries.find(DataNameKey(fullName));
        if (it == m_entries.end()) {
            throw std::runtime_error("not packaged");
        }
        // The damage shows only when the bytes are read: PackagedDate and PackagedNames still
        // present the entry as normal, so a lookup can choose it and then fail.
        if (it->second.bytes == Broken) {
            throw std::runtime_error("Package is corrupted: \"p.pak\"");
        }
        return it->second.bytes;
    }
    // The bytes of an entry whose package turns out damaged when it is read.
    static constexpr std::string_view Broken = "<broken>";
    std::vector<std::string> PackagedNames() override {
        std::vector<std::string> names;
        // The map yields its entries in key order, whatever the order of adding, while each name
        // keeps the spelling it was added with.
        for (const auto& [key, e] : m_entries) {
            names.push_back(e.name);
        }
        return names;
    }

private:
    std::map<std::string, TEntry> m_entries;
};

// In the packed DOS layout the year since 1980 starts at bit 25, the month at bit 21 and the day
// at bit 16, so this is midnight on that day of January 2020. A later day is a greater number, so
// dates compare as plain integers.
constexpr std::int32_t Day(int day) {
    return (40 << 25) | (1 << 21) | (day << 16);
}

// Two data roots in one test folder: "User Root/" and "Install Root/".
struct TRoots {
    // Declared first because the two root paths below are built from it when the struct is
    // initialised.
    test::TTestFolder dir;
    std::string user = dir.File("User Root") + "/";
    std::string install = dir.File("Install Root") + "/";
    // Not owned: Make sets it to the set that it hands to TDataFiles, so it may be used only after
    // Make and while that object lives.
    TMemoryPackages* packages = nullptr;

    TDataFiles Make() {
        MakeDirectories(user);
        MakeDirectories(install);
        auto set = std::make_unique<TMemoryPackages>();
        // The raw pointer is taken before the set is moved away; it lets a test add entries after
        // the files object has been built.
        packages = set.get();
        return TDataFiles(user, install, std::move(set));
    }
    // Writes a file with a chosen date. The relative name must use forward slashes, since the
    // folder to create is cut off at the last one.
    void Plain(const std::string& root, const std::string& rel, const std::string& text,
               std::int32_t date) {
        const std::string path = JoinPath(root, rel);
        MakeDirectories(path.substr(0, path.rfind('/')));
        WriteFileAtomic(path, text);
        // The date is set last because the write itself would leave the current time on the file.
        SetFileDate(path, date);
    }
};

TEST(DataFiles, LookupOrderBetweenRootsAndPackages) {
    struct Row {
        const char* name;
        std::int32_t userPlain;    // 0: none
        std::int32_t userPacked;   // 0: none
        std::int32_t installPlain; // 0: none
        std::int32_t installPacked;
        const char* expected; // nullptr: nothing served
    };
    // The first root that has the name decides, and dates count only inside that root: a user file
    // of day 1 beats install copies of day 9. Within a root the newer copy is served, and on equal
    // dates the plain one.
    const Row rows[] = {
        {"user_package_newer_than_install_plain", 0, Day(5), Day(1), 0, "user packed"},
        {"equal_dates_plain_wins", Day(3), Day(3), 0, 0, "user plain"},
        {"packaged_newer_wins", Day(3), Day(4), 0, 0, "user packed"},
        {"plain_newer_wins", Day(4), Day(3), 0, 0, "user plain"},
        {"user_root_first_even_when_older", Day(1), 0, Day(9), Day(9), "user plain"},
        {"install_root_when_user_lacks_it", 0, 0, Day(2), Day(3), "install packed"},
        {"undated_entry_never_served", 0, NoFileDate, 0, 0, nullptr},
        {"undated_entry_loses_to_plain", Day(1), NoFileDate, 0, 0, "user plain"},
        {"nowhere", 0, 0, 0, 0, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TRoots roots;
        TDataFiles files = roots.Make();
        const std::string rel = "Config\\KS\\KS.cfg";
        // Each text names its origin, so the line that is read back shows which of the four copies
        // was served.
        if (row.userPlain != 0) {
            roots.Plain(roots.user, "Config/KS/KS.cfg", "user plain\n", row.userPlain);
        }
        if (row.userPacked != 0) {
            roots.packages->Add(roots.user + rel, row.userPacked, "user packed\n");
        }
        if (row.installPlain != 0) {
            roots.Plain(roots.install, "Config/KS/KS.cfg", "install plain\n", row.installPlain);
        }
        if (row.installPacked != 0) {
            roots.packages->Add(roots.install + rel, row.installPacked, "install packed\n");
        }
        const auto lines = files.LoadDataFile(rel);
        if (row.expected == nullptr) {
            EXPECT_FALSE(lines.has_value());
            continue;
        }
        ASSERT_TRUE(lines.has_value());
        EXPECT_EQ(*lines, std::vector<std::string>{row.expected});
    }
}

TEST(DataFiles, DatesKindsAndRootsOfAFile) {
    TRoots roots;
    TDataFiles files = roots.Make();
    roots.Plain(roots.install, "Beans/Bit/Bit.bean", "x", Day(2));
    roots.packages->Add(roots.install + "Beans\\Bit\\Bit.bean", Day(7), "y");
    roots.packages->Add(roots.user + "Beans\\Only.int", Day(1), "z");
    EXPECT_EQ(files.FindDataRoot("beans\\BIT\\bit.BEAN"), roots.install);
    EXPECT_EQ(files.FindDataRoot("Beans\\Only.int"), roots.user);
    // The name exists only in a package, which this plain-file lookup does not count.
    EXPECT_EQ(files.FindDataRootPlain("Beans\\Only.int"), std::nullopt);
    // The age is that of the copy that would be served: the packaged one of day 7, not the plain
    // one of day 2.
    EXPECT_EQ(files.DataFileAge("Beans\\Bit\\Bit.bean"), Day(7));
    EXPECT_EQ(files.DataFileAge("Beans\\None.int"), NoFileDate);
    // A plain file settles the kind, even though a newer packaged copy exists beside it.
    EXPECT_EQ(files.GetDataFileKind(roots.install + "Beans\\Bit\\Bit.bean"), DataFilePlain);
    EXPECT_EQ(files.GetDataFileKind(roots.user + "Beans\\Only.int"), DataFilePackagedOnly);
    EXPECT_EQ(files.GetDataFileKind(roots.user + "Beans\\None.int"), DataFileMissing);
    EXPECT_TRUE(files.DataFileExistsInRoots("BEANS\\only.INT"));
    // A full name asks about that one root only, and this file is packaged under the user root.
    EXPECT_FALSE(files.DataFileExists(roots.install + "Beans\\Only.int"));
}

TEST(DataFiles, SteadyRootsAnswerFromMemoryUntilTheProgramChangesARoot) {
    TRoots roots;
    TDataFiles files = roots.Make();
    const std::string rel = "Drivers\\Pin.drv";
    roots.Plain(roots.install, "Drivers/Pin.drv", "x", Day(2));
    const std::string userCopy = JoinPath(roots.user, "Drivers/Pin.drv");
    {
        const TSteadyDataRoots steady(files);
        // Scopes may be nested; both end together at the closing brace.
        const TSteadyDataRoots inner(files);
        // This first question matters: it produces the answer that the following checks expect to
        // be kept.
        EXPECT_EQ(files.FindDataRoot(rel), roots.install);
        EXPECT_EQ(files.FindDataRootPlain("Drivers\\None.drv"), std::nullopt);
        // Written behind the program's back: the kept answers stand, the uncached run sees it.
        roots.Plain(roots.user, "Drivers/Pin.drv", "y", Day(3));
        EXPECT_EQ(files.FindDataRoot(rel), roots.install);
        {
            // This suspends the kept answers without dropping them: after the block the old answer
            // is given again, until a change is announced.
            const TRepeatCachesOff off;
            EXPECT_EQ(files.FindDataRoot(rel), roots.user);
        }
        // A change elsewhere keeps them; one the program announces under a root drops them.
        NotePathWritten(roots.dir.File("elsewhere.txt"));
        EXPECT_EQ(files.FindDataRoot(rel), roots.install);
        NotePathWritten(userCopy);
        EXPECT_EQ(files.FindDataRoot(rel), roots.user);
        ASSERT_TRUE(RemoveFile(userCopy));
        InvalidatePathCache(JoinPath(roots.user, "Drivers"));
        EXPECT_EQ(files.FindDataRoot(rel), roots.install);
    }
    // Outside the scope every question goes to the disk.
    roots.Plain(roots.user, "Drivers/Pin.drv", "y", Day(3));
    // No announcement was made for this write, and none is needed once the scope has ended.
    EXPECT_EQ(files.FindDataRoot(rel), roots.user);
}

// In a steady scope a data file's date and content are the ones first seen, until the program
// announces a change under a root; outside it, and with the repeat caches off, the disk answers.
TEST(DataFiles, SteadyRootsKeepDatesAndContentUntilTheProgramChangesARoot) {
    TRoots roots;
    TDataFiles files = roots.Make();
    const std::string rel = "Drivers\\Pin.drv";
    roots.Plain(roots.install, "Drivers/Pin.drv", "x", Day(2));
    // Date and content are asked together, so a change that refreshed one and left the other stale
    // would fail. A missing file counts as an empty list.
    const auto seen = [&] {
        return std::make_pair(files.DataFileAge(rel), files.LoadDataFile(rel).value_or(TLines{}));
    };
    const auto first = std::make_pair(Day(2), TLines{"x"});
    const auto second = std::make_pair(Day(4), TLines{"y"});
    {
        const TSteadyDataRoots steady(files);
        EXPECT_EQ(seen(), first);
        roots.Plain(roots.install, "Drivers/Pin.drv", "y", Day(4));
        EXPECT_EQ(seen(), first);
        {
            const TRepeatCachesOff off;
            EXPECT_EQ(seen(), second);
        }
        NotePathWritten(JoinPath(roots.install, "Drivers/Pin.drv"));
        EXPECT_EQ(seen(), second);
        roots.Plain(roots.install, "Drivers/Pin.drv", "z", Day(5));
        // Only the folder is announced here, not the file; that is enough to drop what was kept
        // for the names below it.
        InvalidatePathCache(JoinPath(roots.install, "Drivers"));
        EXPECT_EQ(seen(), std::make_pair(Day(5), TLines{"z"}));
    }
    roots.Plain(roots.install, "Drivers/Pin.drv", "x", Day(2));
    EXPECT_EQ(seen(), first);
}

TEST(DataFiles, UnreadablePlainFileIsTriedFiveTimesThenReported) {
    // A regular file that no one can read, whatever the rights of the test.
    const std::string unreadable = "/proc/self/mem";
    if (!FileExists(unreadable)) {
        GTEST_SKIP() << "no unreadable regular file here";
    }
    THeadlessResponder responder([](std::string_view) {});
    // Declared after the responder, so the scope ends first and the responder is still alive while
    // it is installed.
    TMessageResponderScope scope(responder);
    // The null package set leaves plain files as the only source.
    TDataFiles files("/nonexistent/", "/nonexistent/", nullptr);
    test::TScopedFakeClock clock;
    EXPECT_FALSE(files.OpenDataStream(unreadable).has_value());
    // Five tries have four waits between them. The fake clock records them, so the test does not
    // really sleep.
    EXPECT_EQ(clock.Clock().Sleeps(), (std::vector<std::int64_t>{10, 10, 10, 10}));
    ASSERT_EQ(responder.Requests().size(), 1u);
    // Only the quoted path and the colon are compared, because the reason that follows comes from
    // the system.
    EXPECT_NE(responder.Requests()[0].text.find("\"" + unreadable + "\": "), std::string::npos);
    EXPECT_EQ(responder.Requests()[0].kind, TMsgKind::Error);
}

// A newer packaged copy that cannot be read is reported, once, and the older plain file is not
// served in its place.
TEST(DataFiles, BrokenPackagedCopyIsReportedNotReplaced) {
    THeadlessResponder responder([](std::string_view) {});
    TMessageResponderScope scope(responder);
    TRoots roots;
    TDataFiles files = roots.Make();
    roots.Plain(roots.install, "Config/KS.cfg", "older plain", Day(1));
    roots.packages->Add(roots.install + "Config\\KS.cfg", Day(5),
                        std::string(TMemoryPackages::Broken));
    EXPECT_EQ(files.LoadDataFile("Config\\KS.cfg"), std::nullopt);
    // The second load fails in the same way but adds neither a question nor another entry to
    // Problems().
    EXPECT_EQ(files.LoadDataFile("Config\\KS.cfg"), std::nullopt);
    ASSERT_EQ(responder.Requests().size(), 1u);
    EXPECT_EQ(responder.Requests()[0].text, "Package is corrupted: \"p.pak\"");
    EXPECT_EQ(files.Problems(), std::vector<std::string>{"Package is corrupted: \"p.pak\""});
}

TEST(DataFiles, ResolvesStoredNamesIgnoringCase) {
    TRoots roots;
    TDataFiles files = roots.Make();
    // The text mixes both kinds of line end, holds an empty line and has no end after the last
    // one; it must still give exactly five lines.
    roots.Plain(roots.install, "Config/KS/KS.cfg", "a\r\nb\nc\n\nd", Day(1));
    const auto lines = files.LoadDataFile("config\\ks\\KS.CFG");
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(*lines, (std::vector<std::string>{"a", "b", "c", "", "d"}));
    EXPECT_EQ(files.LoadStringsFromDataRoot("CONFIG\\KS\\ks.cfg").size(), 5u);
}

TEST(DataFiles, RefusesNamesThatLeaveTheRoots) {
    TRoots roots;
    TDataFiles files = roots.Make();
    // The file really exists beside the two roots, so an empty answer below means the name was
    // refused, not that nothing was there.
    roots.Plain(roots.dir.Path(), "secret.txt", "s", Day(1));
    roots.Plain(roots.install, "Beans/x.txt", "x", Day(1));
    // The names climb out directly, climb out through an existing folder, start at the top of a
    // drive, name a drive, and start with a forward slash.
    for (const char* name : {"..\\secret.txt", "Beans\\..\\..\\secret.txt", "\\secret.txt",
                             "C:\\secret.txt", "/secret.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(files.FindDataRoot(name).has_value());
        EXPECT_FALSE(files.LoadDataFile(name).has_value());
        EXPECT_TRUE(files.FindDataFiles(name, 0, true).empty());
        // This loader throws where LoadDataFile returns no value, both for a refused name and for
        // one that does not exist.
        EXPECT_THROW((void)files.LoadStringsFromDataRoot(name), std::runtime_error);
    }
    EXPECT_THROW((void)files.LoadStringsFromDataRoot("Beans\\none.txt"), std::runtime_error);
}

TEST(DataFiles, FindsFilesInBothRootsAndPackages) {
    TRoots roots;
    TDataFiles files = roots.Make();
    roots.Plain(roots.user, "Beans/Bit/Bit.bean", "u", Day(1));
    roots.Plain(roots.install, "Beans/Bit/Bit.bean", "i", Day(1));
    roots.Plain(roots.install, "Beans/Adc/ADC.bean", "i", Day(1));
    roots.Plain(roots.install, "Beans/Adc/.hidden.bean", "i", Day(1));
    roots.Plain(roots.install, "Beans/Adc/Deep/Deeper.bean", "i", Day(1));
    roots.Plain(roots.install, "Beans/Top.int", "i", Day(1));
    roots.packages->Add(roots.install + "Beans\\Tmr\\Tmr.bean", Day(1), "p");

    const auto relative = files.FindDataFiles("Beans\\*\\*.bean", FaArchive, true);
    // Relative names merge the roots: Bit appears once although both roots have it, and within the
    // install root the packaged Tmr comes before the plain ADC. The single star spans one folder
    // level, so Deeper.bean does not match, and the hidden file is left out.
    EXPECT_EQ(relative, (std::vector<std::string>{"Beans\\Bit\\Bit.bean", "Beans\\Tmr\\Tmr.bean",
                                                  "Beans\\Adc\\ADC.bean"}));
    const auto full = files.FindDataFiles("Beans\\*\\*.bean", FaArchive, false);
    // With full names both copies of Bit remain: two Bit files, Tmr and ADC.
    EXPECT_EQ(full.size(), 4u);

    // A mask that ends in a backslash and a dot lists folders, each with a closing backslash. Tmr
    // counts as one although it exists only through a packaged name.
    EXPECT_EQ(
        files.FindFilesEx(roots.install + "Beans\\*\\.", 0),
        (std::vector<std::string>{roots.install + "Beans\\Tmr\\", roots.install + "Beans\\Adc\\",
                                  roots.install + "Beans\\Bit\\"}));
    // The double star descends to every depth and lists the folders it passes as well as the
    // matching files. A folder comes before its contents, and subfolder Deep comes before the file
    // ADC.bean beside it.
    EXPECT_EQ(
        files.FindFilesEx(roots.install + "Beans\\**\\*.bean", FaArchive),
        (std::vector<std::string>{
            roots.install + "Beans\\Tmr\\Tmr.bean", roots.install + "Beans\\Adc",
            roots.install + "Beans\\Adc\\Deep", roots.install + "Beans\\Adc\\Deep\\Deeper.bean",
            roots.install + "Beans\\Adc\\ADC.bean", roots.install + "Beans\\Bit",
            roots.install + "Beans\\Bit\\Bit.bean"}));
    // Only the packaged entry comes back, from a folder below the one in the mask; the plain Bit
    // and ADC files are not part of this list.
    EXPECT_EQ(files.ListDataFiles(roots.install + "Beans\\*.BEAN"),
              std::vector<std::string>{roots.install + "Beans\\Tmr\\Tmr.bean"});
    EXPECT_TRUE(files.ListDataFiles(roots.install + "Config\\*.bean").empty());
}

TEST(DataFiles, MasksMatchLikeTheFileSystemOfTheDataFiles) {
    struct Row {
        const char* name;
        const char* file;
        const char* mask;
        bool matches;
    };
    // A question mark stands for exactly one character, so TI.prg fails where TI1.prg fits. As on
    // Windows, star dot star also takes a name without a dot.
    const Row rows[] = {
        {"star_dot_star_without_dot", "README", "*.*", true},
        {"extension_any_case", "Bit.BEAN", "*.bean", true},
        {"question_mark", "TI1.prg", "TI?.prg", true},
        {"question_needs_a_char", "TI.prg", "TI?.prg", false},
        {"inner_star", "abXXcd", "ab*cd", true},
        {"inner_star_fails", "abXXc", "ab*cd", false},
        {"empty_mask", "a", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MatchesMask(row.file, row.mask), row.matches);
    }
}

// A target that is a folder can never be written, like a file that stays locked.
struct TLockedTarget {
    test::TTestFolder dir;
    std::string file = dir.File("Locked.txt");
    // The folder takes the very path the tests later write to, so each attempt fails at once,
    // whatever rights the test runs with.
    TLockedTarget() { MakeDirectories(file); }
};

TEST(DataFiles, SaveRetriesAfterTheClockDelaysThenAsksOnce) {
    struct Row {
        const char* name;
        bool fewRetries;
        bool ask;
        std::vector<int> answers;
        std::vector<std::int64_t> sleeps;
        std::size_t questions;
    };
    // The waits between the attempts of a full round. A round with few retries uses only the first
    // two.
    const std::vector<std::int64_t> all = {100, 100, 200, 500, 1000};
    // In the last row the first round is short with 2 waits, and the Yes starts a full round with
    // 5 more, which makes 7 waits and 2 questions.
    const Row rows[] = {
        {"all_retries_then_question", false, true, {ModalNo}, all, 1},
        {"few_retries_then_question", true, true, {ModalNo}, {100, 100}, 1},
        {"no_question", false, false, {}, all, 0},
        {"repeat_starts_afresh_with_all_retries",
         true,
         true,
         {ModalYes, ModalNo},
         {100, 100, 100, 100, 200, 500, 1000},
         2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TLockedTarget target;
        test::TScopedFakeClock clock;
        THeadlessResponder responder([](std::string_view) {});
        TMessageResponderScope scope(responder);
        // Answers are used up in the order they are scripted, one for each question.
        for (int a : row.answers) {
            responder.Script(a);
        }
        EXPECT_FALSE(SaveStringsWithRetry({"x"}, target.file, row.fewRetries, row.ask));
        EXPECT_EQ(clock.Clock().Sleeps(), row.sleeps);
        // Fatal on failure, because the block below reads the first request.
        ASSERT_EQ(responder.Requests().size(), row.questions);
        if (row.questions > 0) {
            // The platform's error names the path and the system's reason.
            EXPECT_EQ(responder.Requests()[0].text,
                      "Error in writing into file \"" + target.file + "\" (Cannot write file \"" +
                          target.file + "\": " + std::generic_category().message(EISDIR) +
                          "). Repeat?");
        }
    }
}

// With nothing scripted (a batch run) every retry helper gives up after at most one question.
TEST(DataFiles, RetryHelpersAskAtMostOnceUnattended) {
    struct Row {
        const char* name;
        std::function<bool(TLockedTarget&)> run;
        std::size_t questions;
    };
    const Row rows[] = {
        {"save_folder_asking",
         [](TLockedTarget& t) {
             // A plain file stands where the path needs a folder, so plain/sub cannot be created
             // and the save fails before any file is written.
             t.dir.Write("plain", "x");
             return SaveStringsAsking({"x"}, t.dir.File("plain/sub/a.txt"));
         },
         1},
        {"save_folder_not_asking",
         [](TLockedTarget& t) {
             t.dir.Write("plain", "x");
             return SaveStringsWithRetry({"x"}, t.dir.File("plain/sub/a.txt"), true, false);
         },
         0},
        {"save_locked_asking", [](TLockedTarget& t) { return SaveStringsAsking({"x"}, t.file); },
         1},
        {"move_locked",
         [](TLockedTarget& t) {
             t.dir.Write("src.txt", "s");
             return MoveFileWithRetry(t.dir.File("src.txt"), t.file);
         },
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TLockedTarget target;
        test::TScopedFakeClock clock;
        // Nothing is scripted here, so the responder's own answer has to end the loop; a helper
        // that kept repeating would show more than one request.
        THeadlessResponder responder([](std::string_view) {});
        TMessageResponderScope scope(responder);
        EXPECT_FALSE(row.run(target));
        EXPECT_EQ(responder.Requests().size(), row.questions);
    }
}

TEST(DataFiles, SaveMakesTheFolderAndWritesLinesWhole) {
    test::TTestFolder dir;
    MakeDirectories(dir.File("Prj"));
    // PRJ is matched to the existing Prj, while the missing Code folder and Main.c are created as
    // spelled here.
    ASSERT_TRUE(SaveStringsAsking({"a", "b"}, dir.Path() + "\\PRJ\\Code\\Main.c"));
    EXPECT_EQ(dir.Read("Prj/Code/Main.c"), "a\nb\n");
    ASSERT_TRUE(SaveStringsAsking({"c"}, dir.Path() + "\\prj\\code\\MAIN.C"));
    EXPECT_EQ(dir.Read("Prj/Code/Main.c"), "c\n");
    // The second save used other letter cases and must have replaced the same file; a second file
    // would show as another entry.
    EXPECT_EQ(ListDirectory(dir.File("Prj/Code")).size(), 1u);
}

// A document written again with the same bytes keeps its inode and its date; other bytes, of
// the same size or not, and a missing file are written.
TEST(DataFiles, SaveIfChangedLeavesAFileWithTheSameBytes) {
    test::TTestFolder dir;
    dir.Write("doc.txt", "a\nb\n");
    // An old date makes any rewrite visible, since a written file gets the current time.
    SetFileDate(dir.File("doc.txt"), Day(3));
    const auto before = FileIdentityOf(dir.File("doc.txt"));
    ASSERT_TRUE(before);
    ASSERT_TRUE(SaveStringsIfChanged({"a", "b"}, dir.Path() + "\\DOC.TXT"));
    EXPECT_EQ(FileIdentityOf(dir.File("doc.txt")), before);
    EXPECT_EQ(FileDateOf(dir.File("doc.txt")), Day(3));
    // The first list gives 4 bytes like the file before it, so a comparison by size alone would
    // miss the change. The second list is shorter.
    for (const std::vector<std::string>& lines :
         {std::vector<std::string>{"a", "c"}, std::vector<std::string>{"a"}}) {
        ASSERT_TRUE(SaveStringsIfChanged(lines, dir.File("doc.txt")));
        EXPECT_EQ(dir.Read("doc.txt"), JoinLines(lines));
        EXPECT_NE(FileDateOf(dir.File("doc.txt")), Day(3));
        // Puts the old date back so that the next round can detect its own write.
        SetFileDate(dir.File("doc.txt"), Day(3));
    }
    ASSERT_TRUE(SaveStringsIfChanged({"n"}, dir.File("sub/new.txt")));
    EXPECT_EQ(dir.Read("sub/new.txt"), "n\n");
    // A missing file does not count as one that holds an empty text.
    EXPECT_FALSE(FileHoldsText(dir.File("none.txt"), ""));
}

TEST(DataFiles, SaveAsksWhenTheFolderCannotBeMade) {
    test::TTestFolder dir;
    dir.Write("file", "x");
    THeadlessResponder responder([](std::string_view) {});
    TMessageResponderScope scope(responder);
    // Yes tries to create the folder again and asks once more; the No ends it, hence two requests.
    responder.Script(ModalYes);
    responder.Script(ModalNo);
    EXPECT_FALSE(SaveStringsAsking({"x"}, dir.File("file/sub/a.txt")));
    ASSERT_EQ(responder.Requests().size(), 2u);
    // The question names the folder that could not be made, with its closing slash, not the file
    // to be saved.
    EXPECT_EQ(responder.Requests()[1].text,
              "Directory \"" + dir.File("file/sub/") + "\" can't be created. Repeat?");
}

TEST(DataFiles, CopyAndMoveKeepDatesAndNeverLoseTheSource) {
    test::TTestFolder dir;
    dir.Write("a.txt", "content");
    SetFileDate(dir.File("a.txt"), Day(3));
    // The source is given in another letter case and with a backslash, so it must be resolved to
    // the stored name first.
    ASSERT_TRUE(CopyFileTo(dir.Path() + "\\A.TXT", dir.File("b.txt")));
    EXPECT_EQ(FileDateOf(dir.File("b.txt")), Day(3));
    ASSERT_TRUE(MoveFileWithRetry(dir.File("b.txt"), dir.File("c.txt")));
    EXPECT_FALSE(FileExists(dir.File("b.txt")));
    EXPECT_EQ(dir.Read("c.txt"), "content");
    // Onto itself, in another letter case: the file stays.
    EXPECT_TRUE(MoveFileWithRetry(dir.File("c.txt"), dir.Path() + "\\C.TXT"));
    EXPECT_EQ(dir.Read("c.txt"), "content");
    // A missing source makes the copy fail with a plain false.
    EXPECT_FALSE(CopyFileTo(dir.File("none.txt"), dir.File("d.txt")));
}

// A move within the file system is a rename: the moved file is the source itself, with its date,
// and the target keeps its permission bits (a new one gets those of a written file), as the copy
// road gives them.
TEST(DataFiles, AMoveRenamesAndTheTargetKeepsItsPermissions) {
    test::TTestFolder dir;
    dir.Write("t.tmp", "new");
    dir.Write("kept.c", "old");
    ::chmod(dir.File("t.tmp").c_str(), 0600);
    ::chmod(dir.File("kept.c").c_str(), 0754);
    SetFileDate(dir.File("t.tmp"), Day(4));
    // Taken before the move, because the source path is gone afterwards.
    const auto source = FileIdentityOf(dir.File("t.tmp"));
    ASSERT_TRUE(source);
    ASSERT_TRUE(MoveFileWithRetry(dir.File("t.tmp"), dir.File("kept.c")));
    EXPECT_FALSE(FileExists(dir.File("t.tmp")));
    EXPECT_EQ(dir.Read("kept.c"), "new");
    // The same inode number shows that the file was renamed; a copy would have received a new one.
    EXPECT_EQ(FileIdentityOf(dir.File("kept.c"))->inode, source->inode);
    EXPECT_EQ(FileDateOf(dir.File("kept.c")), Day(4));
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("kept.c").c_str(), &st), 0);
    // The mask strips the file type from the mode. The result is the 0754 of the old target, not
    // the 0600 of the moved file.
    EXPECT_EQ(st.st_mode & 07777, 0754u);

    dir.Write("u.tmp", "u");
    ::chmod(dir.File("u.tmp").c_str(), 0600);
    ASSERT_TRUE(MoveFileWithRetry(dir.File("u.tmp"), dir.File("fresh.c"), TDurability::Unflushed));
    // The mask can be read only by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ASSERT_EQ(::stat(dir.File("fresh.c").c_str(), &st), 0);
    // A new target gets the usual bits of a written file: with a mask of 022 that is 0644,
    // although the source had 0600.
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}

// A data file read again is served from what was read while the file stays the same version,
// and read anew once it was replaced or rewritten in place at the same size.
TEST(DataFiles, ADataFileReadAgainFollowsEveryNewVersion) {
    TRoots roots;
    TDataFiles files = roots.Make();
    roots.Plain(roots.install, "Drivers/Pin.src", "first\n", Day(2));
    EXPECT_EQ(files.LoadDataFile("Drivers\\Pin.src"), (std::vector<std::string>{"first"}));
    EXPECT_EQ(files.LoadDataFile("Drivers\\Pin.src"), (std::vector<std::string>{"first"}));
    // The new text has the same length as the old, as has the third one below, so a check of the
    // size alone would serve stale lines.
    WriteFileAtomic(roots.install + "Drivers/Pin.src", "other\n");
    EXPECT_EQ(files.LoadDataFile("Drivers\\Pin.src"), (std::vector<std::string>{"other"}));
    {
        // Truncating and writing in place keeps the same file, unlike the replacement above, so
        // the two ways a file can change are both covered.
        std::ofstream in(roots.install + "Drivers/Pin.src", std::ios::binary | std::ios::trunc);
        in << "third\n";
    }
    // Another day, as an editor that writes in place leaves it.
    SetFileDate(roots.install + "Drivers/Pin.src", Day(3));
    EXPECT_EQ(files.LoadDataFile("Drivers\\Pin.src"), (std::vector<std::string>{"third"}));
    // Stays in force to the end of the test, so this last load is answered without the caches and
    // must agree with the cached one.
    const TRepeatCachesOff off;
    EXPECT_EQ(files.LoadDataFile("Drivers\\Pin.src"), (std::vector<std::string>{"third"}));
}

// A name the user root lacked when it was looked up is found there once another program makes
// it, in a new folder or beside other files: a remembered miss never hides the new file.
TEST(DataFiles, AFileMadeInTheUserRootAfterAMissIsFound) {
    TRoots roots;
    TDataFiles files = roots.Make();
    roots.Plain(roots.user, "Other.txt", "o\n", Day(1));
    roots.Plain(roots.install, "Drivers/Pin.src", "install\n", Day(2));
    roots.Plain(roots.install, "Beans/Pin.bean", "install\n", Day(2));
    // The user root already has a Beans folder but no Drivers folder, so the later files appear
    // once beside another file and once in a new folder.
    roots.Plain(roots.user, "Beans/Other.bean", "o\n", Day(1));
    // This round makes the misses that could be remembered. The names differ in case from the
    // files on disk, so the case-insensitive lookup is exercised too.
    for (const char* name : {"Drivers\\PIN.src", "Beans\\pin.BEAN"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files.FindDataRoot(name), roots.install);
        EXPECT_FALSE(files.DataFileExists(roots.user + name));
        EXPECT_EQ(files.GetDataFileKind(roots.user + name), DataFileMissing);
    }
    // The files appear without any announcement to the caches; the lookups below must notice them
    // by themselves.
    roots.Plain(roots.user, "Drivers/Pin.src", "user\n", Day(3));
    roots.Plain(roots.user, "Beans/Pin.bean", "user\n", Day(3));
    for (const char* name : {"Drivers\\PIN.src", "Beans\\pin.BEAN"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files.FindDataRoot(name), roots.user);
        EXPECT_TRUE(files.DataFileExists(roots.user + name));
        EXPECT_EQ(files.GetDataFileKind(roots.user + name), DataFilePlain);
        EXPECT_EQ(files.LoadDataFile(name), (std::vector<std::string>{"user"}));
    }
}

TEST(DataFiles, MoveReportsAMissingSourceAsInternalError) {
    test::TTestFolder dir;
    THeadlessResponder responder([](std::string_view) {});
    TMessageResponderScope scope(responder);
    EXPECT_FALSE(MoveFileWithRetry(dir.File("gone.txt"), dir.File("x.txt")));
    // One request only: a source that is not there is reported, and the move is not offered again.
    ASSERT_EQ(responder.Requests().size(), 1u);
    EXPECT_EQ(responder.Requests()[0].text,
              "Internal error: File moving - source file not found: \"" + dir.File("gone.txt") +
                  "\"");
}

// A read-only project folder: the first failed move of a generation asks, with No focused;
// after a No the rest of that run goes to the Errors window without a box.
TEST(DataFiles, AMoveDeclinedOnceSendsTheRestOfTheRunToTheErrorsWindow) {
    TLockedTarget first;
    TLockedTarget second;
    first.dir.Write("a.txt", "a");
    second.dir.Write("b.txt", "b");
    TKS_Sts status;
    // The current status is shared by the whole process, so the previous one is kept here and put
    // back at the end.
    TKS_Sts* const previous = CurrentStatus();
    SetCurrentStatus(&status);
    THeadlessResponder responder([](std::string_view) {});
    TMessageResponderScope scope(responder);
    const test::TScopedFakeClock clock;
    {
        // The lifetime of this object is one run: a No given inside it holds until the block ends.
        const TFileMoveRun run;
        responder.Script(ModalNo);
        EXPECT_FALSE(MoveFileWithRetry(first.dir.File("a.txt"), first.file));
        EXPECT_FALSE(MoveFileWithRetry(second.dir.File("b.txt"), second.file));
        // A write that fails in the same run asks no more either.
        EXPECT_FALSE(SaveStringsAsking({"x"}, second.file));
    }
    ASSERT_EQ(responder.Requests().size(), 1u);
    EXPECT_EQ(responder.Requests()[0].defaultButton, ModalNo);
    // Three operations failed but two are counted: the move that was declined in the box is not,
    // the second move and the write are.
    EXPECT_EQ(status.ErrorReport().ErrorCount(), 2);
    // The next run asks again.
    {
        const TFileMoveRun run;
        // A second request appears although nothing is scripted for it, which shows that the
        // earlier No did not outlive its run.
        EXPECT_FALSE(MoveFileWithRetry(second.dir.File("b.txt"), second.file));
    }
    EXPECT_EQ(responder.Requests().size(), 2u);
    SetCurrentStatus(previous);
}

// A write declined once counts as an error of its run, and the later failed writes and moves of
// that run go to the Errors window without a box.
TEST(DataFiles, AWriteDeclinedOnceSendsTheRestOfTheRunToTheErrorsWindow) {
    TLockedTarget target;
    TLockedTarget other;
    target.dir.Write("a.txt", "a");
    TKS_Sts status;
    TKS_Sts* const previous = CurrentStatus();
    SetCurrentStatus(&status);
    THeadlessResponder responder([](std::string_view) {});
    TMessageResponderScope scope(responder);
    const test::TScopedFakeClock clock;
    {
        const TFileMoveRun run;
        responder.Script(ModalNo);
        EXPECT_FALSE(SaveStringsAsking({"signals"}, target.file));
        EXPECT_FALSE(SaveStringsAsking({"settings"}, other.file));
        // The move fails after a declined write, so the No carries over from writes to moves, the
        // reverse of the test above.
        EXPECT_FALSE(MoveFileWithRetry(target.dir.File("a.txt"), target.file));
    }
    EXPECT_EQ(responder.Requests().size(), 1u);
    // All three failures count here: the declined write and the two operations that followed
    // without a box.
    EXPECT_EQ(status.ErrorReport().ErrorCount(), 3);
    SetCurrentStatus(previous);
}

TEST(DataFiles, MoveAsksWhileTheTargetCannotBeWritten) {
    TLockedTarget target;
    target.dir.Write("src.txt", "s");
    THeadlessResponder responder([](std::string_view) {});
    TMessageResponderScope scope(responder);
    // Yes repeats the move, which fails again and asks again; No then gives up.
    responder.Script(ModalYes);
    responder.Script(ModalNo);
    EXPECT_FALSE(MoveFileWithRetry(target.dir.File("src.txt"), target.file));
    ASSERT_EQ(responder.Requests().size(), 2u);
    EXPECT_EQ(responder.Requests()[0].text,
              "Error in moving file from \"" + target.dir.File("src.txt") + "\" into \"" +
                  target.file +
                  "\". Please check, if the target file is not used by another "
                  "application.\r\nRepeat the operation?");
    // A move that is given up leaves the source where it was, with its content.
    EXPECT_EQ(target.dir.Read("src.txt"), "s");
}

TEST(DataFiles, ProgramLayerServesPackagesOfBothRoots) {
    test::TTestFolder dir;
    const std::string install = dir.File("Install") + "/";
    const std::string user = dir.File("Xdg/" + std::string(ProgramFolderName)) + "/";
    // Entry names are relative to the folder of the package: KS.cfg in Config/a.pak stands for
    // Config\KS.cfg, while x.pak in the root itself has to spell out Config\Other.cfg.
    const auto pack = [](const std::string& file, const char* entry, std::int32_t date,
                         const char* text) {
        TFilePak pak(file, false);
        pak.AddStream(entry, text, date);
    };
    // Equal dates: the plain file.
    dir.Write("Install/Config/KS.cfg", "install plain");
    SetFileDate(install + "Config/KS.cfg", Day(2));
    MakeDirectories(install + "Config");
    pack(install + "Config/a.pak", "KS.cfg", Day(2), "install packed");
    // Among packages the newest entry of a name, wherever it lies in the root.
    MakeDirectories(user + "Config");
    pack(user + "x.pak", "Config\\Other.cfg", Day(5), "newest");
    pack(user + "Config/y.pak", "Other.cfg", Day(3), "older");
    // The user root is searched first, even for an older packaged copy.
    pack(user + "z.pak", "Beans\\B.bean", Day(1), "user packed");
    dir.Write("Install/Beans/B.bean", "install plain");
    SetFileDate(install + "Beans/B.bean", Day(9));

    InitDataRoots({dir.File("Install"), dir.File("Xdg"), dir.File("Home")});
    // With no object set, the next DataFiles() call works from the roots initialised just above,
    // not from those of an earlier test.
    SetDataFiles(nullptr);
    // Fatal on failure, since the packages above were written under this path and the checks below
    // depend on it.
    ASSERT_EQ(DataFiles().UserRoot(), user);
    EXPECT_EQ(DataFiles().LoadDataFile("config\\ks.cfg"),
              std::vector<std::string>{"install plain"});
    EXPECT_EQ(DataFiles().LoadDataFile("Config\\other.CFG"), std::vector<std::string>{"newest"});
    EXPECT_EQ(DataFiles().LoadDataFile("Beans\\B.bean"), std::vector<std::string>{"user packed"});
    // The date comes from the same entry as the content, the newest one, of day 5 rather than day
    // 3.
    EXPECT_EQ(DataFiles().DataFileAge("Config\\Other.cfg"), Day(5));
    // The package set and the roots are shared state, so each test that initialises them takes
    // them down again for the next one.
    FreePackageSet();
    DoneDataRoots();
}

TEST(DataFiles, ProgramLayerReportsPackagesItLeavesOut) {
    test::TTestFolder dir;
    dir.Write("Install/Config/KS.cfg", "install plain");
    dir.Write("Install/Config/bad.pak", "0123");
    dir.Write("Install/Config/bad.pak.index", "[PACKAGE INDEX]\nFileCount=1\nFileName=KS.cfg\n");
    THeadlessResponder responder([](std::string_view) {});
    TMessageResponderScope scope(responder);
    InitDataRoots({dir.File("Install"), dir.File("Xdg"), dir.File("Home")});
    SetDataFiles(nullptr);
    // The damaged package is left out and reported, and the plain file beside it is served as if
    // the package did not exist.
    EXPECT_EQ(DataFiles().LoadDataFile("Config\\KS.cfg"),
              std::vector<std::string>{"install plain"});
    ASSERT_EQ(responder.Requests().size(), 1u);
    EXPECT_EQ(responder.Requests()[0].text,
              dir.File("Install/Config/bad.pak.index") + "(4): Package is corrupted");
    FreePackageSet();
    DoneDataRoots();
}

TEST(DataFiles, ProgramLayerFollowsTheDataRoots) {
    test::TTestFolder dir;
    dir.Write("Install/Config/KS.cfg", "install");
    // The user root is the program's own folder inside the given Xdg folder, so the file has to
    // lie one level deeper than in the install root.
    dir.Write("Xdg/" + std::string(ProgramFolderName) + "/Config/KS.cfg", "user");
    InitDataRoots({dir.File("Install"), dir.File("Xdg"), dir.File("Home")});
    SetDataFiles(nullptr);
    EXPECT_EQ(DataFiles().LoadDataFile("config\\ks.cfg"), std::vector<std::string>{"user"});
    EXPECT_EQ(DataFiles().InstallRoot(), InstallRoot());
    FreePackageSet();
    DoneDataRoots();
}

} // namespace
} // namespace ds
