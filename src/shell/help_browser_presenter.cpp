/*
 * Decides what the help window shows: it sorts requests and followed links into book pages, web
 * addresses and refusals, and passes local pages to the view. The book's search page is special
 * throughout: it is recognised by its path, needs no file, and gets its HTML from GeneratedPage.
 * The search index behind it is loaded on first need and then kept, along with any reading error,
 * for the presenter's lifetime.
 */
#include "shell/help_browser_presenter.h"

#include "foundation/ascii.h"
#include "foundation/html_text.h"
#include "foundation/message_box.h"
#include "platform/file_system.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace ds {

IHelpBrowserView::~IHelpBrowserView() = default;

TRect HelpBesideDialog(const TRect& dialog, int width, int height, int least, const TRect& work) {
    const int rightRoom = work.right - dialog.right;
    const int leftRoom = dialog.left - work.left;
    const bool right = rightRoom >= leftRoom;
    // With a work area 0 to 1000 wide, a dialog from 300 to 800, width 600 and least 400, the left
    // side has more room (300), so w is 400. The left edge of -100 is clamped to 0, and the window
    // covers 100 of the dialog. Limiting w to the work area keeps the clamp bounds in order.
    const int w =
        std::min({width, std::max(std::max(rightRoom, leftRoom), least), work.right - work.left});
    const int h = std::min(height, work.bottom - work.top);
    const int left = std::clamp(right ? dialog.right : dialog.left - w, work.left, work.right - w);
    const int top = std::clamp(dialog.top, work.top, work.bottom - h);
    return {left, top, left + w, top + h};
}

namespace {

constexpr std::string_view SearchPageName = "search.html";
constexpr std::string_view SearchIndexName = "search_index.js";

std::string WithTrailingSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

} // namespace

THelpBrowserPresenter::THelpBrowserPresenter(IHelpBrowserView& view, std::string bookFolder,
                                             std::function<void(const std::string&)> openWebPage)
    : m_view(view), m_bookFolder(WithTrailingSlash(AbsolutePath(bookFolder))),
      m_openWebPage(std::move(openWebPage)) {}

bool THelpBrowserPresenter::IsSearchPage(std::string_view path) const {
    // Both sides are absolute, as the constructor resolves the folder too; otherwise a relative
    // path to the same page would not match.
    return AbsolutePath(path) == m_bookFolder + std::string(SearchPageName);
}

bool THelpBrowserPresenter::ShowPage(std::string_view path, std::string_view anchor) {
    if (!IsSearchPage(path) && !FileExists(path)) {
        return false;
    }
    m_view.ShowSource(path, anchor, {});
    m_view.BringToFront();
    return true;
}

void THelpBrowserPresenter::ShowContents() {
    m_view.ShowSource(m_bookFolder + "contents.html", {}, {});
}

void THelpBrowserPresenter::Search(std::string_view query) {
    m_view.ShowSource(m_bookFolder + std::string(SearchPageName), {}, query);
}

void THelpBrowserPresenter::FollowLink(std::string_view scheme, std::string_view address,
                                       std::string_view path, std::string_view anchor,
                                       std::string_view query) {
    if (SameText(scheme, "http") || SameText(scheme, "https")) {
        // Calling an empty std::function would throw, so without a handler a web link does
        // nothing.
        if (m_openWebPage) {
            m_openWebPage(std::string(address));
        }
        return;
    }
    if (!SameText(scheme, "file")) {
        ShowMessageBox(ERROR, "Cannot display file: \"" + std::string(address) + "\"");
        return;
    }
    // Comes before the file test because this page is generated and may have no file; the query
    // must travel with it.
    if (IsSearchPage(path)) {
        m_view.ShowSource(path, {}, query);
        return;
    }
    if (!FileExists(path)) {
        ShowMessageBox(ERROR, "File not found: \"" + std::string(path) + "\"");
        return;
    }
    m_view.ShowSource(path, anchor, {});
}

std::optional<std::string> THelpBrowserPresenter::GeneratedPage(std::string_view path,
                                                                std::string_view query) {
    if (!IsSearchPage(path)) {
        return std::nullopt;
    }
    if (!m_index) {
        const std::string file = m_bookFolder + std::string(SearchIndexName);
        try {
            m_index = ReadHelpSearchIndex(ReadFileBytes(file), file);
        } catch (const std::runtime_error& e) {
            // An empty index marks the reading as done, so a damaged file is not read again and
            // its error appears on each later search page.
            m_index.emplace();
            m_indexError = e.what();
        }
    }
    std::string html = HelpSearchPageHtml(SearchHelpIndex(*m_index, query), query);
    if (!m_indexError.empty()) {
        // HelpSearchPageHtml must keep writing "</body>": without it rfind gives npos and insert
        // throws.
        const std::size_t end = html.rfind("</body>");
        html.insert(end, "<p><b>The search index cannot be read:</b> " +
                             EscapeMarkupChars(m_indexError, false) + "</p>\n");
    }
    return html;
}

} // namespace ds
