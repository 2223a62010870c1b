/*
 * Checks the web update check from parsing the page's date marker to the dialog with the user,
 * without a network. ParseUpdateDate is run on a table of pages. The fixture wires a
 * TWebUpdateCheck to a scripted fetcher and a recording view: Start leaves the check waiting, and
 * the test then plays the server through Answer or Fail, or calls Stop. Results are read from the
 * recorded calls, the responder's texts and the process-wide Environment and ProgramOptions
 * records.
 */
#include "shell/web_update_check.h"

#include "support/recording_responder.h"

#include "environment/env_config.h"
#include "foundation/number_conv.h"
#include "project/program_options.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace ds {
namespace {

TEST(ParseUpdateDate, MarkersAndFormats) {
    struct Row {
        const char* name;
        std::string page;
        double value;
        std::string text;
    };
    const std::string notFound =
        "Requested HTML document is not accessible or unrecognized format.";
    const std::string format =
        "Error in format of the version of HTML document. Please, check URL=\"http://u\" manually.";
    // A value of -1 means that no marker was found, and 0 that a marker was found but its date
    // could not be read; only the second text names the URL. In the last row the marker starts at
    // offset 1020 and must not be found, so a marker that far into the page does not count.
    const std::vector<Row> rows = {
        {"plain_marker", "<html><!--date 24.3.2005--></html>", StrToDateDMY("24.3.2005"), ""},
        {"blank_marker", "x<!-- date 1.12.2004 -->", StrToDateDMY("1.12.2004"), ""},
        {"no_marker", "<html>nothing</html>", -1.0, notFound},
        {"marker_without_date", "<!--date-->", 0.0, format},
        {"bad_date", "<!--date 40.13.2005-->", 0.0, format},
        {"marker_beyond_first_read", std::string(1020, ' ') + "<!--date 1.1.2005-->", -1.0,
         notFound},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TWebCheckResult result = ParseUpdateDate(row.page, "http://u");
        EXPECT_EQ(result.value, row.value);
        EXPECT_EQ(result.text, row.text);
    }
}

class TScriptedFetcher final : public IWebPageFetcher {
public:
    void Start(std::string_view url, std::string_view agent, IWebFetchSink& sink) override {
        calls.push_back("start " + std::string(url) + " " + std::string(agent));
        m_sink = &sink;
    }
    void Abort() override {
        calls.emplace_back("abort");
        m_sink = nullptr;
    }
    // Needs a Start since the last Abort, because m_sink is null before the first Start and again
    // after Abort.
    void Answer(std::string_view bytes) const { m_sink->Fetched(bytes); }
    void Fail(std::string_view text) const { m_sink->FetchFailed(text); }
    std::vector<std::string> calls;

private:
    IWebFetchSink* m_sink = nullptr;
};

class TRecordingWebCheckView final : public IWebCheckView {
public:
    void BeginBusy(std::string_view caption) override {
        calls.push_back("busy " + std::string(caption));
    }
    void EndBusy() override { calls.emplace_back("end busy"); }
    void ShowWait(std::string_view caption, std::string_view) override {
        calls.push_back("wait " + std::string(caption));
    }
    void CloseWait() override { calls.emplace_back("close wait"); }
    std::vector<std::string> calls;
};

class WebUpdateCheckTest : public ::testing::Test {
protected:
    // Starts from a reset environment with 1.1.2005 as the last known date, so the 2.2.2006 of the
    // tests counts as newer. The two hooks replace the real opening of a page and writing of
    // settings with records.
    WebUpdateCheckTest() {
        ResetEnvironment();
        Environment().UpdatePageUrl = "http://127.0.0.1/news.html";
        Environment().LastWebUpdateDate = StrToDateDMY("1.1.2005");
        check.openPage = [this](const std::string& url) { opened.push_back(url); };
        check.writeSettings = [this] { ++writes; };
    }
    // The environment outlives the fixture, so the URLs and date set here must not reach the next
    // test.
    ~WebUpdateCheckTest() override { ResetEnvironment(); }

    TScriptedFetcher fetcher;
    TRecordingWebCheckView view;
    // Declared after fetcher and view because it is built from them, and members are constructed
    // in declaration order.
    TWebUpdateCheck check{fetcher, view};
    std::vector<std::string> opened;
    int writes = 0;
};

TEST_F(WebUpdateCheckTest, NewerDateAsksOpensAndRemembers) {
    test::TRecordingResponder responder(ModalYes);
    // Differs from UpdatePageUrl, so the test can tell the page offered to the user from the page
    // that was fetched.
    Environment().UpdateLaunchUrl = "http://127.0.0.1/info.html";
    check.Start();
    EXPECT_EQ(fetcher.calls, std::vector<std::string>{
                                 "start http://127.0.0.1/news.html Modzilla/2.0 (KS_update/VARN)"});
    fetcher.Answer("<!--date 2.2.2006-->");
    EXPECT_EQ(responder.texts,
              std::vector<std::string>{
                  "There are some new information and updates since last checking. Do you want to "
                  "see the Dadarev Studio update information now? (URL=\"http://127.0.0.1/"
                  "info.html\")"});
    EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1/info.html"});
    EXPECT_EQ(ProgramOptions().LastDateOfWebUpdate, StrToDateDMY("2.2.2006"));
    EXPECT_EQ(Environment().LastWebUpdateDate, StrToDateDMY("1.1.2005"))
        << "the installation's date stays; the user's record takes the check";
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"busy Check for updates on WWW",
                                                    "wait Checking for updates and new information",
                                                    "close wait", "end busy"}));
}

TEST_F(WebUpdateCheckTest, NoStillRemembersSoTheNextCheckHasNoNews) {
    test::TRecordingResponder responder(ModalNo);
    check.Start();
    fetcher.Answer("<!-- date 2.2.2006 -->");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(writes, 1);
    // The same date comes again: it is no longer newer than the remembered one, so the text says
    // there is no news and writes stays at 1 over both checks.
    check.Start();
    fetcher.Answer("<!-- date 2.2.2006 -->");
    EXPECT_EQ(responder.texts.back(),
              "There are not any new information and updates since last checking.");
    EXPECT_EQ(writes, 1);
}

// Runs three checks that end by a failed fetch, by the user's stop and by an unreadable date. The
// view's record covers them all, so three "close wait" and three "end busy" mean one pair for each
// run, and no run may write the settings.
TEST_F(WebUpdateCheckTest, FailuresAndStopEndTheWait) {
    test::TRecordingResponder responder;
    check.Start();
    fetcher.Fail("Cannot open connection. Please check your Internet connection settings.");
    EXPECT_FALSE(check.Running());
    check.Start();
    check.Stop();
    EXPECT_EQ(fetcher.calls.back(), "abort");
    check.Start();
    fetcher.Answer("<!--date-->");
    EXPECT_EQ(responder.texts,
              (std::vector<std::string>{
                  "Cannot open connection. Please check your Internet connection settings.",
                  "Action canceled by user",
                  "Error in format of the version of HTML document. Please, check "
                  "URL=\"http://127.0.0.1/news.html\" manually."}));
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "close wait"), 3);
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "end busy"), 3);
    EXPECT_EQ(writes, 0);
}

} // namespace
} // namespace ds
