/*
 * Tests building help pages from templates and documentation files and handing them to the
 * desktop. A test installs the templates and pages it needs into test data roots, and a recording
 * opener notes what would have been opened. BuildHelpPage writes a frame page around a document
 * and opens it, while BuildQuickHelpPage returns the path of the page it wrote and leaves opening
 * to the caller. Generated files are numbered in the order their keys first turn up, so the order
 * of calls within a test decides the expected names. Problems are reported in message boxes, which
 * a responder records, except for a missing frame template, which throws.
 */
#include "shell/help_pages.h"

#include "shell/i_desktop_opener.h"
#include "shell/i_help_viewer.h"

#include "support/disk_fault_scope.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"

#include "environment/env_config.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace ds {
namespace {

class TRecordingOpener final : public IDesktopOpener {
public:
    bool OpenFile(std::string_view path) override {
        files.emplace_back(path);
        // The path is recorded even when the answer is false, so a test can see that the desktop
        // was asked before it refused.
        return answer;
    }
    bool OpenUrl(std::string_view url) override {
        urls.emplace_back(url);
        return answer;
    }
    std::vector<std::string> files;
    std::vector<std::string> urls;
    bool answer = true;
};

class TRecordingHelpViewer final : public IHelpViewer {
public:
    bool ShowPage(std::string_view path, std::string_view anchor) override {
        pages.push_back(std::string(path) + "#" + std::string(anchor));
        // False plays a help window that cannot show the page.
        return answer;
    }
    std::vector<std::string> pages;
    bool answer = true;
};

// The order of the members matters: m_pages is built from the roots, the opener and the address of
// m_sts, so it is declared after them and destroyed before them.
class HelpPagesTest : public ::testing::Test {
protected:
    HelpPagesTest()
        : m_pages(DataFiles(), m_roots.Folder().File("Cache") + "/", m_opener, &m_sts) {}

    // Copies a fixture of shell/help to a path relative to the install root, which uses forward
    // slashes although the calls under test are given backslashes.
    void InstallFixture(std::string_view fixture, std::string_view rel) const {
        m_roots.WriteInstalled(
            rel, ReadFileBytes(test::FixturePath("shell/help/" + std::string(fixture))));
    }
    [[nodiscard]] std::vector<std::string> Lines(const std::string& path) const {
        return LoadStringsFromFile(path);
    }
    // The root ends with a slash, so the tests append relative names to it directly.
    [[nodiscard]] std::string Install() const { return InstallRoot(); }

    test::TTestDataRoots m_roots;
    TRecordingOpener m_opener;
    TKS_Sts m_sts;
    THelpPages m_pages;
};

TEST_F(HelpPagesTest, FramePageReplacesFirstPlaceholdersAndIsReusedPerKey) {
    InstallFixture("KShelp.tmplt", "Config/KS/KShelp.tmplt");
    m_roots.WriteInstalled("DOCs/Timer.html", "<p>t</p>");
    // Page and anchor are given with backslashes and the page without its extension; the frame
    // must hold "DOCs/Timer.html#Methods/Enable".
    m_pages.BuildHelpPage("DOCs\\Timer", "Methods\\Enable");
    ASSERT_EQ(m_opener.files.size(), 1u);
    const std::string page = m_opener.files[0];
    EXPECT_TRUE(page.ends_with("/Cache/DOCs/KShlp00.html")) << page;
    const std::string base = Install() + "DOCs/Timer";
    // The "%PARAM" left over in the third line belongs to the expected result: only the first
    // place of a placeholder is filled.
    const std::vector<std::string> expected = {
        "<html><head><title>Dadarev Studio help</title></head>",
        "<frameset cols=\"30%,*\">",
        "<frame src=\"file:///" + base + ".html#Methods/Enable\" name=\"main\"> %PARAM",
        "</frameset></html>",
        "contents=" + Install() + "DOCs/contents.html",
    };
    EXPECT_EQ(Lines(page), expected);
    // The page is also entered in the list of temporary files.
    EXPECT_TRUE(m_sts.TempFiles.IndexOf(page) >= 0);

    // The same page again overwrites its file; a quick page of the same key gets its own.
    m_pages.BuildHelpPage("DOCs\\Timer", "");
    ASSERT_EQ(m_opener.files.size(), 2u);
    EXPECT_EQ(m_opener.files[1], page);
    EXPECT_TRUE(
        m_pages.GetGeneratedHelpPage("Quick", "DOCs\\Timer", false).ends_with("/KShlp01.html"));
    // The key ignores case, so "docs\timer" finds number 00 again. Number 01 went to the quick
    // page, and the call below, with its last argument true, gets the new number 02 although its
    // key is known.
    EXPECT_TRUE(
        m_pages.GetGeneratedHelpPage("Frames", "docs\\timer", false).ends_with("/KShlp00.html"));
    EXPECT_TRUE(
        m_pages.GetGeneratedHelpPage("Frames", "docs\\timer", true).ends_with("/KShlp02.html"));
}

TEST_F(HelpPagesTest, PageTheDesktopRefusesShowsInTheHelpWindowElseNamesTheBook) {
    test::TRecordingResponder responder;
    InstallFixture("KShelp.tmplt", "Config/KS/KShelp.tmplt");
    m_roots.WriteInstalled("DOCs/Timer.html", "<p>t</p>");
    // The desktop refuses from here on, which brings the second way, the help window, into play.
    m_opener.answer = false;
    TRecordingHelpViewer viewer;
    m_pages.SetViewer(&viewer);
    m_pages.BuildHelpPage("DOCs\\Timer", "Methods\\Enable");
    m_pages.OpenDocPage("DOCs\\Timer");
    // The browser is asked first, with the frame page; once it refused, the help window alone.
    ASSERT_EQ(m_opener.files.size(), 1u);
    EXPECT_TRUE(m_opener.files[0].ends_with("/Cache/DOCs/KShlp00.html"));
    // The help window gets the document itself with its anchor, not the frame page that the
    // browser was offered.
    EXPECT_EQ(viewer.pages, (std::vector<std::string>{Install() + "DOCs/Timer.html#Methods/Enable",
                                                      Install() + "DOCs/Timer.html#"}));
    EXPECT_TRUE(responder.texts.empty());

    // Neither way: the box names the page, what is missing and where the book begins.
    viewer.answer = false;
    m_pages.BuildHelpPage("DOCs\\Timer", "");
    // Having no viewer must lead to the same message as a viewer that refuses. It also drops the
    // pointer to the local viewer while that still exists.
    m_pages.SetViewer(nullptr);
    m_pages.OpenDocPage("DOCs\\Timer");
    const std::string expected = "Cannot display file: \"" + Install() +
                                 "DOCs/Timer.html\"\nNeither a web browser (through the desktop's "
                                 "launcher, xdg-open) nor the help window could show it.\nThe "
                                 "help book begins at \"" +
                                 Install() + "DOCs/index.html\"";
    EXPECT_EQ(responder.texts, (std::vector<std::string>{expected, expected}));
}

TEST_F(HelpPagesTest, APageNoRootHoldsIsReportedAsNotFound) {
    test::TRecordingResponder responder;
    // The template is there, so the page is the one thing missing.
    InstallFixture("KShelp.tmplt", "Config/KS/KShelp.tmplt");
    m_pages.BuildHelpPage("DOCs\\Missing", "Methods\\Enable");
    EXPECT_TRUE(m_opener.files.empty()) << "no frame around nothing";
    // No root gave a full path, so the message names the page as it was asked for, with the
    // extension added.
    EXPECT_EQ(responder.texts,
              (std::vector<std::string>{"File not found: \"DOCs\\Missing.html\""}));
}

TEST_F(HelpPagesTest, FramePageShownAgainIsNotWrittenAgain) {
    test::TRecordingResponder responder(ModalCancel);
    InstallFixture("KShelp.tmplt", "Config/KS/KShelp.tmplt");
    m_roots.WriteInstalled("DOCs/Timer.html", "<p>t</p>");
    m_pages.BuildHelpPage("DOCs\\Timer", "");
    ASSERT_EQ(m_opener.files.size(), 1u);
    {
        // A disk that takes nothing more: the page written before serves again.
        const test::TDiskFaultScope faults(test::FailingDisk(~0U));
        m_pages.BuildHelpPage("DOCs\\Timer", "");
        // Differs from the first call in case alone, so it shares the key and needs no write
        // either.
        m_pages.BuildHelpPage("docs\\timer", "");
    }
    // All three calls opened the same file, and no box reported a failed write.
    EXPECT_EQ(m_opener.files, std::vector<std::string>(3, m_opener.files[0]));
    EXPECT_TRUE(responder.texts.empty());
}

TEST_F(HelpPagesTest, MissingFrameTemplateIsAnError) {
    // The page exists, so the error can come from the template alone.
    m_roots.WriteInstalled("DOCs/Timer.html", "<p>t</p>");
    try {
        m_pages.BuildHelpPage("DOCs\\Timer", "");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "KShelp not found !!");
    }
    // The error comes before anything is handed to the desktop.
    EXPECT_TRUE(m_opener.files.empty());
}

TEST_F(HelpPagesTest, QuickPageEmbedsDescriptionWithAbsoluteLinks) {
    InstallFixture("QuickHelp.tmplt", "Config/KS/QuickHelp.tmplt");
    InstallFixture("Timer.html", "Beans/Timer/Timer.html");
    MakeDirectories(Install() + "Beans/Timer/img");
    // Optional lines that appear between the "<P>" marks; with a null pointer, as in the next
    // test, the marks are left out too.
    const std::vector<std::string> extra = {"Version 2"};
    // The page is found, so the fallback "no text" must not appear in the result.
    const std::string path =
        m_pages.BuildQuickHelpPage("Bean: Timer", "Beans\\Timer\\Timer", "no text", &extra);
    ASSERT_FALSE(path.empty());
    const std::string folder = Install() + "Beans/Timer/";
    // A relative link counts from the folder of the page that holds it, and the description is
    // copied into another page. Therefore the methods link and the picture get the folder of the
    // original in front, while "other.html" and "#local" stay as they were written.
    const std::vector<std::string> expected = {
        "<html><body><h3>",
        "Bean: Timer",
        "</h3>",
        "The timer counts <a HREF=\"file://" + folder +
            "Timer_methods.html\" target=\"new\">ticks</a> of its clock.",
        "<img  alt=\"pic\" SRC=\"" + folder + "img/timer.png\">",
        "See <a href=\"other.html\">one</a> and <a href=\"#local\">two</a>.",
        "<P>",
        "Version 2",
        "</P>",
        "<p>Source: " + folder + "Timer.html</p>",
        "</body></html>",
    };
    EXPECT_EQ(Lines(path), expected);
}

TEST_F(HelpPagesTest, QuickPageWithoutMarkersOrPageOrTemplate) {
    InstallFixture("Plain.html", "DOCs/Plain.html");
    // Without a template the description is the page; without markers the whole page.
    const std::string whole = m_pages.BuildQuickHelpPage("T", "DOCs\\Plain", "", nullptr);
    EXPECT_EQ(Lines(whole), (std::vector<std::string>{"<p>First line</p>", "<p>Second line</p>"}));
    // A missing page: the fallback text, and "%ORIGFILE" lines are dropped.
    InstallFixture("QuickHelp.tmplt", "Config/KS/QuickHelp.tmplt");
    // The template is now installed, so the title and the fallback text are placed in it; there is
    // no original file whose source could be named.
    const std::string fallback =
        m_pages.BuildQuickHelpPage("T", "DOCs\\Missing", "Nothing", nullptr);
    EXPECT_EQ(Lines(fallback), (std::vector<std::string>{"<html><body><h3>", "T", "</h3>",
                                                         "Nothing", "</body></html>"}));
    // With neither a page nor a fallback text there is nothing to show, and the empty path says
    // so.
    EXPECT_TRUE(m_pages.BuildQuickHelpPage("T", "DOCs\\Missing", "", nullptr).empty());
}

TEST_F(HelpPagesTest, TopicWithoutPageNamesTheHelpFile) {
    test::TRecordingResponder responder;
    // Nothing is installed yet, so the topic has no page and the box names the help file instead.
    m_pages.ShowHelpTopic("StartPanel", "KXS08");
    EXPECT_EQ(responder.texts,
              std::vector<std::string>{"File not found or cannot display \"!KShelp.chm\""});
    InstallFixture("KShelp.tmplt", "Config/KS/KShelp.tmplt");
    m_roots.WriteInstalled("DOCs/StartPanel.html", "<p>s</p>");
    m_pages.ShowHelpTopic("StartPanel", "KXS08");
    // A count of one also shows that the first call opened nothing.
    EXPECT_EQ(m_opener.files.size(), 1u);
}

TEST_F(HelpPagesTest, HelpFileFolderShortensTheFamily) {
    // The most specific folder holding the help file wins, and without such a file the install
    // root is the answer. "KXS08" is shortened from its end until the folder "KXS" fits; "KX" is
    // already shorter than that name, so it falls back to DOCs.
    EXPECT_EQ(m_pages.HelpFileFolder("KXS08"), Install());
    m_roots.WriteInstalled("DOCs/!KShelp.chm", "x");
    EXPECT_EQ(m_pages.HelpFileFolder("KXS08"), Install() + "DOCs/");
    m_roots.WriteInstalled("DOCs/VersionSpecific/KXS/!KShelp.chm", "x");
    EXPECT_EQ(m_pages.HelpFileFolder("KXS08"), Install() + "DOCs/VersionSpecific/KXS/");
    EXPECT_EQ(m_pages.HelpFileFolder("KX"), Install() + "DOCs/");
}

TEST_F(HelpPagesTest, DocumentsOpenOnlyWhenTheyCannotRun) {
    test::TRecordingResponder responder;
    m_roots.WriteInstalled("doc/readme.txt", "r");
    m_roots.WriteInstalled("doc/run.sh", "#!/bin/sh\n");
    // Opening a desktop entry can start a program, so it is refused although it is not made
    // executable here.
    m_roots.WriteInstalled("doc/app.desktop", "[Desktop Entry]\n");
    ::chmod((Install() + "doc/run.sh").c_str(), 0755);
    // A long name is used whole: the file its first 255 characters name is not opened.
    const std::string longName = Install() + "doc/" + std::string(300, 'n') + ".txt";
    // Creates the file whose absolute path is the first 255 characters of longName; the install
    // root is taken off because WriteInstalled wants a relative path. Code that cut the name would
    // find this file and open it.
    m_roots.WriteInstalled(longName.substr(Install().size(), 255 - Install().size()), "cut");
    m_pages.OpenDocumentFile("doc\\readme.txt");
    m_pages.OpenDocumentFile(Install() + "doc/run.sh");
    m_pages.OpenDocumentFile("doc\\app.desktop");
    // A name that ends in a separator is a folder, not a document.
    m_pages.OpenDocumentFile("doc\\");
    m_pages.OpenDocumentFile(longName);
    EXPECT_EQ(m_opener.files, std::vector<std::string>{Install() + "doc/readme.txt"});
    // One box each for the script, the desktop entry, the folder and the long name.
    ASSERT_EQ(responder.texts.size(), 4u);
    EXPECT_EQ(responder.texts[0],
              "File not found or cannot display \"" + Install() + "doc/run.sh\"");
}

TEST(ShortenUrl, CutsAtApostropheAmpersandOrAt255) {
    struct Row {
        const char* name;
        std::string url;
        std::string expected;
    };
    // Twenty characters, so that the marker behind them counts. In the last row the marker stands
    // after ten and is ignored, which leaves the plain cut at 255.
    const std::string head(20, 'a');
    // The first row holds both markers but is short enough, so it is returned whole.
    const std::vector<Row> rows = {
        {"short_unchanged", "http://x/'&y", "http://x/'&y"},
        {"no_marker_cut_255", std::string(300, 'u'), std::string(255, 'u')},
        // The first cut leaves head + "'&" + 300 b + "'", still too long; the second head + "'".
        {"cut_after_last_marker_twice", head + "'&" + std::string(300, 'b') + "'&c", head + "'"},
        {"marker_before_17_ignored", "0123456789'&" + std::string(300, 'd'),
         ("0123456789'&" + std::string(300, 'd')).substr(0, 255)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ShortenUrl(row.url), row.expected);
    }
}

TEST(ConfiguredPage, FamilyThenStarAndSingleEntry) {
    const std::vector<std::string> list = {"KXS08=http://h", "*=http://star"};
    // The family is compared without regard to case.
    EXPECT_EQ(ConfiguredPage(list, "kxs08", false), "http://h");
    // No entry names this family, so the star entry serves it.
    EXPECT_EQ(ConfiguredPage(list, "KX12", false), "http://star");
    // With the last argument true, a list of a single entry serves any family; with false the same
    // list gives an empty result.
    EXPECT_EQ(ConfiguredPage({"KX12=http://one"}, "KXS08", true), "http://one");
    EXPECT_EQ(ConfiguredPage({"KX12=http://one"}, "KXS08", false), "");
}

TEST_F(HelpPagesTest, WebPagesOnlyWithWebSchemes) {
    m_pages.OpenWebPage("http://example.invalid/a");
    // Dropped without being passed to the desktop, which is why two addresses are counted below.
    m_pages.OpenWebPage("javascript:alert(1)");
    // 2024 characters without an apostrophe or ampersand, so the address is cut at 255 before it
    // is opened.
    m_pages.OpenWebPage("https://example.invalid/" + std::string(2000, 'p'));
    ASSERT_EQ(m_opener.urls.size(), 2u);
    EXPECT_EQ(m_opener.urls[1].size(), 255u);
}

} // namespace
} // namespace ds
