/*
 * Runs the update installer against real package files in temporary data roots and checks three
 * things: the files left on disk, the message texts, and the order of the calls made to the host.
 * The fixture builds packages with the package layer, and each run gets either the folder token or
 * a list of package paths separated by line breaks. The recording host supplies answers set before
 * the run and keeps a log that is read after it. Two tests go around the installer: one feeds
 * section lines straight to the header reader, the other asks for the HTML preview. The
 * environment is shared state, so it is reset around the tests.
 */
#include "shell/update_installer.h"

#include "support/recording_responder.h"
#include "support/test_data_roots.h"

#include "environment/env_config.h"
#include "environment/predefined_symbols.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/file_pak.h"
#include "foundation/my_lzh.h"
#include "platform/file_date.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// Packed DOS date and time: years since 1980 from bit 25, month from bit 21, day from bit 16, so
// 40, 1, 1 means 1 January 2020. The low 16 bits hold the time and are zero here, which lets tests
// add a small number such as 5 or 9 to get a slightly later stamp.
constexpr std::int32_t Date2020 = (40 << 25) | (1 << 21) | (1 << 16);
// Year 2044 sets the top bit of the stamp.
constexpr std::int32_t Date2044 = static_cast<std::int32_t>((64u << 25) | (1u << 21) | (1u << 16));

// One file to pack. Names use backslashes, as stored in the package, while the tests look for the
// installed file with forward slashes. A date of NoFileDate sends the entry down a different path
// in MakePackage.
struct TEntry {
    std::string name;
    std::string bytes;
    std::int32_t date = Date2020;
};

// Writes most host calls into one list, so a test can compare the whole order of a run with a
// single vector. Descriptions, the more-follow flags and palette pairs have lists of their own and
// do not appear in that order.
class TRecordingInstallerHost final : public IUpdateInstallerHost {
public:
    void BeginBusy(std::string_view caption) override {
        calls.push_back("busy " + std::string(caption));
    }
    void EndBusyAll() override { calls.emplace_back("end busy"); }
    // A successful save leaves no trace in the call list, so the expected sequences do not mention
    // it. With failSave set it throws, which lets a test follow the cleanup after an early
    // failure.
    void SaveProjectsToMemory() override {
        if (failSave) {
            throw std::runtime_error("Nested temporarySaveAllProjects");
        }
    }
    void RestoreProjects(bool reload) override {
        calls.push_back(reload ? "reload projects" : "discard projects");
    }
    // The answer is empty unless a test sets it, and the installer meets an empty answer with a
    // beep.
    std::string AskPassword(std::string_view, std::string_view prompt) override {
        calls.push_back("password " + std::string(prompt));
        return password;
    }
    void Beep() override { calls.emplace_back("beep"); }
    // Gives the same answer for every package. Both lists grow by one per dialog, so their size
    // tells how many dialogs were shown.
    TUpdateAnswer ShowDescription(const TLines& description, bool moreFollow) override {
        descriptions.push_back(description);
        more.push_back(moreFollow);
        return answer;
    }
    // Replaces the earlier pairs instead of adding to them, so only the last offer is kept.
    void InstallIntoPalette(const std::vector<std::string>& pairs) override { palette = pairs; }
    void RescanInstalled() override { calls.emplace_back("rescan"); }
    void GenerateDocIndexes() override { calls.emplace_back("doc indexes"); }
    void UpdateBeanDatabases() override { calls.emplace_back("databases"); }
    void RebuildBeanSelector() override { calls.emplace_back("selector"); }
    void RecheckCurrentProject() override { calls.emplace_back("recheck"); }

    std::vector<std::string> calls;
    std::vector<TLines> descriptions;
    std::vector<bool> more;
    std::vector<std::string> palette;
    TUpdateAnswer answer = TUpdateAnswer::Yes;
    std::string password;
    bool failSave = false;
};

class UpdateInstallerTest : public ::testing::Test {
protected:
    // The version is set after the reset so that it starts from a known environment. Package
    // headers with a ForProductOnly line are compared with it.
    UpdateInstallerTest() {
        ResetEnvironment();
        Environment().ProductVersion = "1.05";
    }
    // Runs before the members are destroyed, so the environment is reset while the data roots
    // still exist.
    ~UpdateInstallerTest() override { ResetEnvironment(); }

    // An update package written by the package layer; returns its native path.
    std::string MakePackage(const std::string& path, const std::vector<TEntry>& entries,
                            const TLines& description = {"[Comment]", "New files"}) const {
        // Each package is built in its own numbered folder (work/0, work/1 and so on), so several
        // packages in one test do not share the same p.pak.
        const std::string work = m_roots.Folder().File("work/" + std::to_string(m_made++));
        MakeDirectories(work);
        TFilePak pak(work + "/p.pak", false);
        for (const TEntry& e : entries) {
            if (e.date == NoFileDate) {
                // The package layer's own undated entries: lines without a date.
                const TLines lines{e.bytes};
                // Content added as lines comes out with a line end: an entry made from "made" is
                // installed as "made" followed by CR LF.
                pak.AddStrings(e.name, &lines);
            } else {
                pak.AddStream(e.name, e.bytes, e.date);
            }
        }
        // The path needs a forward slash. Without one, rfind returns npos and the whole path would
        // be created as a folder.
        MakeDirectories(path.substr(0, path.rfind('/')));
        pak.SaveAsUpdate(path, 0, "", &description);
        return path;
    }
    [[nodiscard]] std::string User(std::string_view rel) const {
        return JoinPath(UserDataRoot(), rel);
    }
    void WriteUser(std::string_view rel, std::string_view bytes, std::int32_t date) const {
        MakeDirectories(User(rel).substr(0, User(rel).rfind('/')));
        WriteFileAtomic(User(rel), bytes);
        // The date is set after the write, because writing the file gives it a fresh stamp that
        // would spoil the comparison with the package entry.
        SetFileDate(User(rel), date);
    }
    // Builds a new installer for each run, so a "yes to all" given in one run does not reach the
    // next. The host and the responder live as long as the test and keep adding to their logs.
    void Run(std::string_view text) {
        TUpdateInstaller installer(DataFiles(), host);
        installer.InstallUpdatePackages(text);
    }

    // Declared first, so the roots exist before the responder and the host are built and go away
    // after them.
    test::TTestDataRoots m_roots;
    test::TRecordingResponder responder{ModalYes};
    TRecordingInstallerHost host;
    // Mutable because MakePackage is const but still has to number its work folders.
    mutable int m_made = 0;
};

// One unreadable package must not stop the others in the folder. A is reported and B is still
// installed.
TEST_F(UpdateInstallerTest, FolderRunReportsBadPackageOnceAndInstallsTheGoodOne) {
    MakeDirectories(User("UPDATE"));
    WriteFileAtomic(User("UPDATE/A.KSupd"), "not a package");
    MakePackage(User("UPDATE/B.KSupd"), {{"Config\\KS\\new.txt", "new"}});
    Run(UpdateFolderToken);
    // Exactly two messages: the error for A and the result for B. A second report of A would make
    // it three.
    ASSERT_EQ(responder.texts.size(), 2u);
    EXPECT_EQ(responder.texts[0], "Unknown file format, it is not correct package for update: \"" +
                                      User("UPDATE/A.KSupd") + "\"");
    EXPECT_EQ(responder.texts[1], "OK -- Just one file was successfuly created or updated from "
                                  "the \"B.KSupd\" package.");
    EXPECT_EQ(ReadFileBytes(User("Config/KS/new.txt")), "new");
    // The refused package stays where it was, while the installed one moves from UPDATE to
    // INSTALLED. The temporary unpacked file and its index are gone.
    EXPECT_TRUE(FileExists(User("UPDATE/A.KSupd")));
    EXPECT_FALSE(FileExists(User("UPDATE/B.KSupd")));
    EXPECT_TRUE(FileExists(User("INSTALLED/B.KSupd")));
    EXPECT_FALSE(FileExists(User("upd.tmp")));
    EXPECT_FALSE(FileExists(User("upd.tmp.index")));
    // The full sequence after a successful install. The projects are reloaded only after the
    // rescans and rebuilds, and the busy state ends last.
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"busy update", "rescan", "doc indexes", "databases",
                                        "selector", "recheck", "reload projects", "end busy"}));
}

// A marker file leaves the databases to the next start; the other steps still run.
TEST_F(UpdateInstallerTest, MarkerFileLeavesTheDatabasesToTheNextStart) {
    // The second entry is the marker: an empty file whose presence alone changes the steps after
    // the install.
    MakePackage(User("UPDATE/M.KSupd"),
                {{"Config\\KS\\new.txt", "new"}, {"Config\\DoUpdateCDB.$$$", ""}});
    Run(UpdateFolderToken);
    ASSERT_EQ(responder.texts.size(), 2u);
    EXPECT_EQ(responder.texts[1], "To finish update please restart Dadarev Studio.");
    // The same sequence as a normal run, with "databases" left out between "doc indexes" and
    // "selector".
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"busy update", "rescan", "doc indexes", "selector",
                                        "recheck", "reload projects", "end busy"}));
}

// The two stamps are equal, not older. An entry has to be strictly newer than the user's file to
// replace it, so "mine" stays.
TEST_F(UpdateInstallerTest, OlderEntriesUpdateNothingButFolderPackageIsDeleted) {
    WriteUser("Config/KS/old.txt", "mine", Date2020 + 5);
    MakePackage(User("UPDATE/C.KSupd"), {{"Config\\KS\\old.txt", "theirs", Date2020 + 5}});
    Run(UpdateFolderToken);
    EXPECT_EQ(responder.texts, std::vector<std::string>{
                                   "OK -- A total of 0 files were successfuly created or updated "
                                   "from the \"C.KSupd\" package."});
    EXPECT_EQ(ReadFileBytes(User("Config/KS/old.txt")), "mine");
    // With nothing updated, the package is not kept in INSTALLED, yet it still leaves the UPDATE
    // folder.
    EXPECT_FALSE(FileExists(User("INSTALLED/C.KSupd")));
    EXPECT_FALSE(FileExists(User("UPDATE/C.KSupd")));
    // No file changed, so the saved projects are dropped instead of reloaded, and this comes just
    // before the busy state ends.
    EXPECT_EQ(host.calls.back(), "end busy");
    EXPECT_EQ(host.calls[host.calls.size() - 2], "discard projects");
}

// As a signed number Date2044 is negative, so a plain signed comparison would put it before
// Date2020 and skip the entry. The test holds only if stamps are compared as unsigned.
TEST_F(UpdateInstallerTest, DatesFrom2044AreNewerThanOldFiles) {
    WriteUser("Config/KS/later.txt", "mine", Date2020);
    const std::string package = MakePackage(m_roots.Folder().File("in/D.KSupd"),
                                            {{"Config\\KS\\later.txt", "2044", Date2044}});
    Run(package);
    EXPECT_EQ(ReadFileBytes(User("Config/KS/later.txt")), "2044");
    // A package from outside the UPDATE folders stays.
    EXPECT_TRUE(FileExists(package));
}

// An entry without a date has nothing to prove it newer, so it never replaces an existing file and
// only fills a gap. Of the two entries here one is skipped and one created, hence "Just one file".
TEST_F(UpdateInstallerTest, UndatedEntriesOnlyCreateMissingFiles) {
    WriteUser("Config/KS/newer.txt", "mine", Date2044);
    const std::string package = MakePackage(m_roots.Folder().File("in/U.KSupd"),
                                            {{"Config\\KS\\newer.txt", "theirs", NoFileDate},
                                             {"Config\\KS\\missing.txt", "made", NoFileDate}});
    Run(package);
    EXPECT_EQ(ReadFileBytes(User("Config/KS/newer.txt")), "mine");
    EXPECT_EQ(ReadFileBytes(User("Config/KS/missing.txt")), "made\r\n");
    EXPECT_EQ(responder.texts.back(), "OK -- Just one file was successfuly created or updated from "
                                      "the \"U.KSupd\" package.");
}

// The kindOf hook sees the name of each package as it is taken, which makes it the place to record
// the order and to change the folder in the middle of a run.
TEST_F(UpdateInstallerTest, APackageHandledInTheRunIsNeverTakenAgain) {
    MakePackage(User("UPDATE/A.KSupd"), {{"Config\\a.txt", "a"}});
    MakePackage(User("UPDATE/B.KSupd"), {{"Config\\b.txt", "b"}});
    // The bytes are read before the run, because installing A removes it from UPDATE.
    const std::string kept = ReadFileBytes(User("UPDATE/A.KSupd"));
    TUpdateInstaller installer(DataFiles(), host);
    std::vector<std::string> asked;
    installer.kindOf = [&](std::string_view name) {
        asked.emplace_back(name.substr(name.rfind('/') + 1));
        // A's deletion failed: it is still in the folder while B is installed.
        if (!FileExists(User("UPDATE/A.KSupd"))) {
            // On the call for A the file still exists and nothing happens. On the call for B it
            // has been moved away and is put back, so a run that went by the folder content alone
            // would take A again.
            WriteFileAtomic(User("UPDATE/A.KSupd"), kept);
        }
        return IsUpdatePackage(name);
    };
    installer.InstallUpdatePackages(UpdateFolderToken);
    // A is asked about once although it lies in the folder again, and two dialogs match two
    // packages.
    EXPECT_EQ(asked, (std::vector<std::string>{"A.KSupd", "B.KSupd"}));
    EXPECT_EQ(host.descriptions.size(), 2u);
    EXPECT_EQ(ReadFileBytes(User("Config/b.txt")), "b");
}

TEST_F(UpdateInstallerTest, UnwritableFileIsNamedAndTheOthersInstalled) {
    // A folder with the name of the target file makes the write fail whatever the user's rights
    // are.
    MakeDirectories(User("Config/KS/blocked.txt"));
    const std::string package =
        MakePackage(m_roots.Folder().File("in/E.KSupd"),
                    {{"Config\\KS\\blocked.txt", "b"}, {"Config\\ok.txt", "o"}});
    Run(package);
    // The failure is listed first as an error, then the result counts only the file that was
    // written.
    ASSERT_EQ(responder.texts.size(), 2u);
    EXPECT_EQ(responder.kinds[0], TMsgKind::Error);
    EXPECT_EQ(responder.texts[0], "These files of the \"E.KSupd\" package could not be written and "
                                  "keep their previous content:\r\nConfig\\KS\\blocked.txt");
    EXPECT_EQ(responder.texts[1], "OK -- Just one file was successfuly created or updated from "
                                  "the \"E.KSupd\" package.");
    EXPECT_TRUE(DirectoryExists(User("Config/KS/blocked.txt")));
    EXPECT_EQ(ReadFileBytes(User("Config/ok.txt")), "o");
    // The .tmpupd name is used while a file is being replaced, and it must not stay behind after a
    // failed write either.
    EXPECT_FALSE(FileExists(User("Config/KS/blocked.txt.tmpupd")));
}

TEST_F(UpdateInstallerTest, ReplacedFileLeavesNoBackup) {
    WriteUser("Config/r.txt", "old", Date2020);
    const std::string package =
        MakePackage(m_roots.Folder().File("in/R.KSupd"), {{"Config\\r.txt", "new", Date2020 + 9}});
    Run(package);
    EXPECT_EQ(ReadFileBytes(User("Config/r.txt")), "new");
    // The installed file takes the stamp of the entry, not the time of the install, so later
    // packages are compared with the right date.
    EXPECT_EQ(FileDateOf(User("Config/r.txt")), Date2020 + 9);
    EXPECT_FALSE(FileExists(User("Config/r.txt.tmpupd")));
}

// Builds a package by hand whose entry name climbs out of the user root, and expects the whole
// package to be refused.
TEST_F(UpdateInstallerTest, EntryLeavingTheUserRootRefusesThePackage) {
    // The package layer never writes such a name, so the package is put together here.
    const std::string work = m_roots.Folder().File("craft");
    MakeDirectories(work);
    {
        // The inner block destroys the pak before p.pak and its index are read back below.
        TFilePak pak(work + "/p.pak", false);
        pak.AddStream("ab\\evil.txt", "evil", Date2020);
    }
    std::string index = ReadFileBytes(work + "/p.pak.index");
    // Both names are 11 characters long, so the index keeps its size and only the name changes.
    index.replace(index.find("ab\\evil.txt"), 11, "..\\evil.txt");
    // The plain content is the header, four zero bytes, the data length in four bytes with the low
    // byte first, the data and then the index.
    std::string plain(UpdatePackageHeader);
    // The explicit count matters: built from the literal alone, the string would end at the first
    // zero byte and be empty.
    plain += std::string("\0\0\0\0", 4);
    const std::string data = ReadFileBytes(work + "/p.pak");
    // Only the low byte of the length is written, which holds while the data is shorter than 256
    // bytes.
    plain.push_back(static_cast<char>(data.size()));
    plain += std::string("\0\0\0", 3);
    plain += data + index;
    TMyLZH lzh;
    lzh.AddInput(plain);
    // The checksum is added before compression, so it covers the plain content and is compressed
    // with it.
    lzh.AppendCrc();
    lzh.Compress();
    const std::string package = m_roots.Folder().File("in/evil.KSupd");
    MakeDirectories(m_roots.Folder().File("in"));
    lzh.SaveRangeToFile(package, 0, lzh.Output().size());

    Run(package);
    EXPECT_EQ(responder.texts, std::vector<std::string>{"Error in package: \"" + package + "\""});
    EXPECT_FALSE(FileExists(JoinPath(UserDataRoot(), "../evil.txt")));
    // The refusal comes before the description dialog, so the user is never asked about such a
    // package.
    EXPECT_TRUE(host.descriptions.empty());
}

TEST_F(UpdateInstallerTest, YesToAllSkipsLaterDialogsAndSingleHasNoButton) {
    std::string names;
    // The paths are given as c, a, b, yet the first message is about a: the installer sorts the
    // packages.
    for (const char* n : {"c", "a", "b"}) {
        names += MakePackage(m_roots.Folder().File(std::string("in/") + n + ".KSupd"),
                             {{std::string("Config\\") + n + ".txt", n}}) +
                 "\n";
    }
    host.answer = TUpdateAnswer::YesToAll;
    Run(names);
    // One dialog for three packages, and it was told that more follow. The other two are installed
    // on the strength of that answer.
    EXPECT_EQ(host.more, std::vector<bool>{true});
    EXPECT_EQ(responder.texts.size(), 3u);
    EXPECT_NE(responder.texts[0].find("\"a.KSupd\""), std::string::npos);
    EXPECT_EQ(ReadFileBytes(User("Config/c.txt")), "c");

    // The host keeps its log between runs, so the flags are cleared. The dialog shows again
    // because Run makes a new installer, and a single package has nothing following it.
    host.more.clear();
    Run(MakePackage(m_roots.Folder().File("in/single.KSupd"), {{"Config\\s.txt", "s"}}));
    EXPECT_EQ(host.more, std::vector<bool>{false});
}

// The exception reaches the caller, but the run first drops the saved projects and ends the busy
// state. No package step appears between them.
TEST_F(UpdateInstallerTest, ProjectsThatCannotBeKeptEndTheRunOutOfTheBusyState) {
    host.failSave = true;
    EXPECT_THROW(Run(UpdateFolderToken), std::runtime_error);
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"busy update", "discard projects", "end busy"}));
}

// Answering No to a stops the run before b: one dialog, one message, and none of the rescan steps
// in the call list.
TEST_F(UpdateInstallerTest, RefusalEndsTheRunWithoutRescans) {
    const std::string a =
        MakePackage(m_roots.Folder().File("in/a.KSupd"), {{"Config\\a.txt", "a"}});
    const std::string b =
        MakePackage(m_roots.Folder().File("in/b.KSupd"), {{"Config\\b.txt", "b"}});
    host.answer = TUpdateAnswer::No;
    Run(a + "\n" + b);
    EXPECT_EQ(responder.texts,
              std::vector<std::string>{"Update from package \"a.KSupd\" was canceled by user."});
    EXPECT_EQ(host.descriptions.size(), 1u);
    EXPECT_FALSE(FileExists(User("Config/a.txt")));
    EXPECT_FALSE(FileExists(User("upd.tmp")));
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"busy update", "discard projects", "end busy"}));
}

TEST_F(UpdateInstallerTest, PluginEntriesAreListedAndPalettePairsOffered) {
    // BeanName has no PageName before it, so the pair gets the default page "Special".
    const TLines description = {"[AutoInstallToPalette]", "BeanName=Timer", "[_end_]"};
    Run(MakePackage(m_roots.Folder().File("in/p.KSupd"),
                    {{"Config\\KS\\plugins\\tool.so", "x"}, {"Config\\KS\\plugins\\tool.plg", "y"}},
                    description));
    ASSERT_EQ(host.descriptions.size(), 1u);
    const TLines& shown = host.descriptions[0];
    EXPECT_EQ(shown.back(), "    Config\\KS\\plugins\\tool.so");
    // The heading stands third from the end, so exactly two lines follow it, the last naming
    // tool.so.
    EXPECT_EQ(shown[shown.size() - 3],
              "This package installs plug-ins, which run as part of Dadarev Studio:");
    EXPECT_EQ(host.palette, (std::vector<std::string>{"Special", "Timer"}));
    EXPECT_NE(
        responder.texts.back().find("Do you want to install the new beans into Beans Palette?"),
        std::string::npos);
}

// The kind comes from the hook, so no package file is needed at that path. The empty password
// brings a beep at index 2, after the busy and password calls, and no message.
TEST_F(UpdateInstallerTest, PasswordKindsAskAndEmptyAnswerBeeps) {
    TUpdateInstaller installer(DataFiles(), host);
    installer.kindOf = [](std::string_view) -> std::uint8_t { return 0x84; };
    installer.InstallUpdatePackages("/nowhere/x.KSupd");
    EXPECT_EQ(host.calls[1], "password Enter the password for package \"/nowhere/x.KSupd\"");
    EXPECT_EQ(host.calls[2], "beep");
    EXPECT_TRUE(responder.texts.empty());
}

// Runs without the fixture, so it resets the environment and sets the version itself, and resets
// it again at the end.
TEST(ReadUpdatePackageHeader, SectionsTable) {
    ResetEnvironment();
    Environment().ProductVersion = "1.05";
    // The shown lines are compared only when no error is expected; error and pairs are compared
    // for every row.
    struct Row {
        const char* name;
        TLines description;
        TLines shown;
        std::string error;
        std::vector<std::string> pairs;
    };
    const std::string noText = "* * * This package does not contain any description * * *";
    // A star accepts any version, and lines after [_end_] are ignored. Several [Comment] sections
    // are joined, without their empty lines. The version text is compared with regard to case. A
    // PageName serves only the next BeanName: Led goes to Mine, while Timer falls back to Special.
    const std::vector<Row> rows = {
        {"product_star_only",
         {"[Product]", "ForProductOnly=*", "[_end_]", "after"},
         {noText},
         "",
         {}},
        {"comments_kept_rest_dropped",
         {"before", "[Comment]", "one", "[Other]", "x=1", "[Comment]", "two", "", "[_end_]", "z"},
         {"one", "two"},
         "",
         {}},
        {"version_case_differs",
         {"[Product]", "ForProductOnly=dadarev studio version 1.05"},
         {},
         "Update package P.KSupd was designed for different KS version (dadarev studio version "
         "1.05). It cannot be applied to this version.",
         {}},
        {"version_matches",
         {"[Comment]", "c", "[Product]", "ForProductOnly=DADAREV STUDIO version 1.05", "[_end_]"},
         {"c"},
         "",
         {}},
        {"palette_page_default",
         {"[AutoInstallToPalette]", "PageName=Mine", "BeanName=Led", "BeanName=Timer", "[_end_]"},
         {noText},
         "",
         {"Mine", "Led", "Special", "Timer"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The reader changes the description in place, so it gets a copy and the table stays
        // constant.
        TLines description = row.description;
        std::vector<std::string> pairs;
        const std::string error = ReadUpdatePackageHeader(description, &pairs, "P.KSupd");
        EXPECT_EQ(error, row.error);
        if (row.error.empty()) {
            EXPECT_EQ(description, row.shown);
        }
        EXPECT_EQ(pairs, row.pairs);
    }
    ResetEnvironment();
}

TEST_F(UpdateInstallerTest, PreviewHtmlOfAPackage) {
    // The empty first line is dropped, the two spaces become two &nbsp; so that HTML does not
    // merge them, and the remaining lines are joined with <br>.
    const std::string package =
        MakePackage(m_roots.Folder().File("in/v.KSupd"), {{"Config\\v.txt", "v"}},
                    {"[Comment]", "", "Two  words", "last"});
    EXPECT_EQ(UpdatePreviewHtml(package), "<html><b>Update package: </b>" + package +
                                              "<p><b>Description:</b><br>Two&nbsp;&nbsp;words"
                                              "<br>last");
    WriteFileAtomic(m_roots.Folder().File("in/other.ks"), "text");
    // A file that is not an update package gives an empty preview and no error.
    EXPECT_EQ(UpdatePreviewHtml(m_roots.Folder().File("in/other.ks")), "");
}

} // namespace
} // namespace ds
