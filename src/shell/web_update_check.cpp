/*
 * Fetches the configured page, reads a date from an HTML comment near its start and offers the
 * news page when that date is later than the remembered one. Start marks the check as running and
 * hands this object to the fetcher as its sink. Fetched, FetchFailed and Stop lead to Finish,
 * which clears the mark, takes the wait window down and reports the outcome. They do nothing once
 * the mark is cleared, so a started check reports at most once.
 */
#include "shell/web_update_check.h"

#include "environment/env_config.h"
#include "foundation/message_box.h"
#include "foundation/number_conv.h"
#include "project/program_options.h"

namespace ds {

IWebFetchSink::~IWebFetchSink() = default;
IWebPageFetcher::~IWebPageFetcher() = default;
IWebCheckView::~IWebCheckView() = default;

TWebCheckResult ParseUpdateDate(std::string_view answer, std::string_view configuredUrl) {
    const std::string_view head = answer.substr(0, std::min(answer.size(), WebCheckReadLimit));
    std::size_t at = head.find("<!--date");
    std::size_t start = at + 8;
    // When the first search fails, start was computed from npos; it is set anew here and stays
    // unused if this search fails too.
    if (at == std::string_view::npos) {
        at = head.find("<!-- date");
        start = at + 9;
    }
    TWebCheckResult result;
    if (at == std::string_view::npos) {
        result.text = "Requested HTML document is not accessible or unrecognized format.";
        return result;
    }
    std::size_t end = start;
    // The date is the run of digits, dots and blanks after the marker: "<!--date 12.3.2004-->"
    // yields " 12.3.2004", ended by the "-".
    while (end < head.size() &&
           (head[end] == ' ' || head[end] == '.' || (head[end] >= '0' && head[end] <= '9'))) {
        ++end;
    }
    const double date = StrToDateDMY(head.substr(start, end - start));
    if (date >= 0) {
        result.value = date;
        return result;
    }
    result.value = 0.0;
    result.text = "Error in format of the version of HTML document. Please, check URL=\"" +
                  std::string(configuredUrl) + "\" manually.";
    return result;
}

TWebUpdateCheck::TWebUpdateCheck(IWebPageFetcher& fetcher, IWebCheckView& view)
    : m_fetcher(fetcher), m_view(view) {}

TWebUpdateCheck::~TWebUpdateCheck() {
    if (m_running) {
        // Without this the fetcher could still call a sink that no longer exists.
        m_fetcher.Abort();
    }
}

void TWebUpdateCheck::Start() {
    if (m_running) {
        return;
    }
    // Set before the fetcher starts, so that a result delivered from inside its Start is still
    // accepted.
    m_running = true;
    m_view.BeginBusy("Check for updates on WWW");
    m_view.ShowWait("Checking for updates and new information",
                    "\r\nChecking for updates and new information on the web");
    m_fetcher.Start(Environment().UpdatePageUrl, WebCheckAgent, *this);
}

void TWebUpdateCheck::Stop() {
    if (!m_running) {
        return;
    }
    m_fetcher.Abort();
    Finish({-1.0, "Action canceled by user"});
}

void TWebUpdateCheck::Fetched(std::string_view firstBytes) {
    if (m_running) {
        Finish(ParseUpdateDate(firstBytes, Environment().UpdatePageUrl));
    }
}

void TWebUpdateCheck::FetchFailed(std::string_view text) {
    if (m_running) {
        Finish({-1.0, std::string(text)});
    }
}

void TWebUpdateCheck::Finish(const TWebCheckResult& result) {
    // The wait and the busy state end first, so no message box sits under the wait window.
    m_running = false;
    m_view.CloseWait();
    // The destructor ends the busy state on each way out of Finish, the early returns included.
    struct TBusyEnd {
        IWebCheckView& view;
        ~TBusyEnd() { view.EndBusy(); }
    } busyEnd{m_view};
    TEnvironment& env = Environment();
    if (result.value < 0 || (result.value == 0.0 && !result.text.empty())) {
        ShowMessageBox(ERROR, !result.text.empty()
                                  ? result.text
                                  : std::string("Error during connection to the document on the "
                                                "Dadarev Studio home page."));
        return;
    }
    // The user's last check; before the first one, the installation's date.
    TProgramOptions& options = ProgramOptions();
    // The remembered value is the page's own date, not the day of the check, so an unchanged page
    // compares equal and counts as no news.
    const double last =
        options.LastDateOfWebUpdate > 0 ? options.LastDateOfWebUpdate : env.LastWebUpdateDate;
    if (result.value <= last) {
        ShowMessageBox(INFO, "There are not any new information and updates since last checking.");
        return;
    }
    const std::string page = env.UpdateLaunchUrl.empty() ? env.UpdatePageUrl : env.UpdateLaunchUrl;
    const int answer = ShowMessageBox(
        YN_CNFRM, "There are some new information and updates since last checking. Do you want to "
                  "see the Dadarev Studio update information now? (URL=\"" +
                      page + "\")");
    if (answer == ModalYes && openPage) {
        openPage(page);
    }
    // Remembered whatever the answer, so the same news is not offered again.
    options.LastDateOfWebUpdate = result.value;
    if (writeSettings) {
        writeSettings();
    }
}

} // namespace ds
