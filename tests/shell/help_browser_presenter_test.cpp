/*
 * Tests the presenter behind the help window, which decides what the window shows, generates the
 * search page and sorts links by their scheme. A recording view notes the sources it is given, and
 * a callback collects the addresses meant for the web browser. Searching takes two steps: Search
 * hands the view the path of the search page with the query, and GeneratedPage later supplies the
 * HTML for that path. The fixture writes a small book with one page and an index, which a test may
 * overwrite before asking for a page.
 */
#include "shell/help_browser_presenter.h"

#include "support/recording_responder.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

class TRecordingHelpBrowserView final : public IHelpBrowserView {
public:
    void ShowSource(std::string_view path, std::string_view anchor,
                    std::string_view query) override {
        // Both separators are written even around empty parts, so "A.html#?" stands for a page
        // without anchor or query.
        shown.push_back(std::string(path) + "#" + std::string(anchor) + "?" + std::string(query));
    }
    void BringToFront() override { ++fronted; }
    std::vector<std::string> shown;
    int fronted = 0;
};

class HelpBrowserPresenterTest : public ::testing::Test {
protected:
    // The presenter gets the folder with a detour through "sub/.." and must report it as m_book,
    // resolved and with a closing slash. The files are written after it is built, so it cannot
    // rely on them in its constructor.
    HelpBrowserPresenterTest()
        : m_book(m_folder.File("Help Book") + "/"),
          m_presenter(m_view, m_folder.File("Help Book/sub/.."),
                      [this](const std::string& url) { m_web.push_back(url); }) {
        m_folder.Write("Help Book/A.html", "<title>Alpha</title>");
        m_folder.Write("Help Book/search_index.js",
                       "var HELP_INDEX = [\n{\"page\": \"A.html\", \"title\": \"Alpha timer\", "
                       "\"words\": \"period\"}\n];\n");
    }

    test::TTestFolder m_folder;
    std::string m_book;
    TRecordingHelpBrowserView m_view;
    std::vector<std::string> m_web;
    // Declared last, because it is built with the view and a callback that fills m_web.
    THelpBrowserPresenter m_presenter;
};

TEST_F(HelpBrowserPresenterTest, ShowsOnlyPagesThatExist) {
    EXPECT_EQ(m_presenter.BookFolder(), m_book);
    EXPECT_FALSE(m_presenter.ShowPage(m_book + "Missing.html", ""));
    EXPECT_TRUE(m_view.shown.empty());
    EXPECT_TRUE(m_presenter.ShowPage(m_book + "A.html", "Methods/Enable"));
    // Neither contents.html nor search.html is written by the fixture, yet both are shown: the
    // check for an existing file applies to ShowPage.
    m_presenter.ShowContents();
    m_presenter.Search("timer");
    EXPECT_EQ(m_view.shown, (std::vector<std::string>{m_book + "A.html#Methods/Enable?",
                                                      m_book + "contents.html#?",
                                                      m_book + "search.html#?timer"}));
    // Three sources were shown, but the window was brought forward once.
    EXPECT_EQ(m_view.fronted, 1);
}

TEST_F(HelpBrowserPresenterTest, SearchPageComesFromTheIndex) {
    // The same page however the path is spelt; any other page is read from its file.
    const auto found = m_presenter.GeneratedPage(m_book + "sub/../search.html", "TIMER period");
    ASSERT_TRUE(found.has_value());
    EXPECT_NE(found->find("<a href=\"A.html\">Alpha timer</a>"), std::string::npos);
    // No value tells the caller to read the page from its file.
    EXPECT_FALSE(m_presenter.GeneratedPage(m_book + "A.html", "timer").has_value());
    EXPECT_NE(m_presenter.GeneratedPage(m_book + "search.html", "ports")->find("No page holds"),
              std::string::npos);
}

TEST_F(HelpBrowserPresenterTest, DamagedIndexIsNamedOnTheSearchPage) {
    m_folder.Write("Help Book/search_index.js", "var HELP_INDEX = [\n{\"page\": 1}\n];\n");
    const auto page = m_presenter.GeneratedPage(m_book + "search.html", "timer");
    ASSERT_TRUE(page.has_value());
    EXPECT_NE(page->find("The search index cannot be read:</b> " + m_book +
                         "search_index.js(2): The value of &quot;page&quot; is not a string"),
              std::string::npos)
        << *page;
}

TEST_F(HelpBrowserPresenterTest, LinksStayLocalOrGoToTheWebBrowser) {
    test::TRecordingResponder responder;
    // The arguments are the scheme, the whole address, the path, the anchor and the query. A web
    // address goes to the callback and a file to the view; a missing file and a scheme of neither
    // kind each end in a message box.
    m_presenter.FollowLink("https", "https://example.invalid/x", "", "", "");
    m_presenter.FollowLink("file", "file://" + m_book + "A.html#top", m_book + "A.html", "top", "");
    m_presenter.FollowLink("file", "file://" + m_book + "search.html?q=a", m_book + "search.html",
                           "", "a");
    m_presenter.FollowLink("file", "file://" + m_book + "Gone.html", m_book + "Gone.html", "", "");
    m_presenter.FollowLink("mailto", "mailto:x@example.invalid", "", "", "");
    EXPECT_EQ(m_web, std::vector<std::string>{"https://example.invalid/x"});
    EXPECT_EQ(m_view.shown,
              (std::vector<std::string>{m_book + "A.html#top?", m_book + "search.html#?a"}));
    EXPECT_EQ(responder.texts,
              (std::vector<std::string>{"File not found: \"" + m_book + "Gone.html\"",
                                        "Cannot display file: \"mailto:x@example.invalid\""}));
}

// The help window asked for from a dialog on a work area of 1366x728.
TEST(HelpBesideDialog, TakesTheSideWithMoreRoomInsideTheWorkArea) {
    const TRect work{0, 40, 1366, 768};
    struct TRow {
        const char* name;
        TRect dialog;
        TRect expected;
    };
    // The wanted size is 640 by 560 and the least width 360. In the first row 766 pixels are free
    // on the right and 100 on the left, so the window spans 600 to 1240. In the third the left
    // side wins with 450 against 416, and the width shrinks to 450. In the fourth the better side
    // has 166, so the width stays at 360 and the window covers part of the dialog, from 1366 - 360
    // = 1006. In the last a top of 600 would end at 1160, so it moves up to 768 - 560 = 208.
    const std::vector<TRow> rows = {
        {"room_on_the_right", {100, 200, 600, 500}, {600, 200, 1240, 760}},
        {"room_on_the_left", {800, 200, 1300, 500}, {160, 200, 800, 760}},
        {"narrower_than_wanted", {450, 100, 950, 400}, {0, 100, 450, 660}},
        {"below_the_least", {100, 100, 1200, 400}, {1006, 100, 1366, 660}},
        {"dialog_low_on_the_screen", {100, 600, 600, 760}, {600, 208, 1240, 768}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HelpBesideDialog(row.dialog, 640, 560, 360, work), row.expected);
    }
}

} // namespace
} // namespace ds
