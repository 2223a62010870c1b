#pragma once
// The program's own help window, used where the desktop has no web browser to hand the help
// pages to: it shows the pages of the help book, follows their links, and offers the book's
// contents page and its search. The window owns its presenter.

#include "shell/help_book.h"

#include "foundation/rect.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// The frame of the help window asked for from a dialog, beside the dialog in the work area: on
// the side with more room, top-aligned with it, as wide as wanted or as that room; where the
// room is narrower than least, least wide at that side's edge of the work area, over part of
// the dialog.
[[nodiscard]] TRect HelpBesideDialog(const TRect& dialog, int width, int height, int least,
                                     const TRect& work);

class IHelpBrowserView {
public:
    virtual ~IHelpBrowserView();
    // Shows the local page (native path) scrolled to the anchor (none when empty); query is the
    // search the page answers, empty for other pages. The view keeps the pages shown for Back
    // and Forward.
    virtual void ShowSource(std::string_view path, std::string_view anchor,
                            std::string_view query) = 0;
    // Shows the window in front of the others.
    virtual void BringToFront() = 0;
};

class THelpBrowserPresenter final {
public:
    // bookFolder: the native folder of the help book with a trailing "/"; openWebPage opens an
    // address in the desktop's browser (refusing what is not a web address).
    THelpBrowserPresenter(IHelpBrowserView& view, std::string bookFolder,
                          std::function<void(const std::string&)> openWebPage);
    THelpBrowserPresenter(const THelpBrowserPresenter&) = delete;
    THelpBrowserPresenter& operator=(const THelpBrowserPresenter&) = delete;

    // Shows a local page (native path) at the anchor and brings the window to the front; false,
    // with nothing shown, when no such file exists.
    [[nodiscard]] bool ShowPage(std::string_view path, std::string_view anchor);
    // The book's contents page.
    void ShowContents();
    // The book's search page answering the query.
    void Search(std::string_view query);
    // A link followed in a page: a local file (scheme "file", with its native path, anchor and
    // search query) is shown, a web address goes to the desktop's browser, anything else is
    // refused with an error naming it.
    void FollowLink(std::string_view scheme, std::string_view address, std::string_view path,
                    std::string_view anchor, std::string_view query);
    // The HTML the window shows for a local page in place of the file, for the book's search
    // page, whose script the window cannot run; nullopt for every other page. A damaged search
    // index gives a page with its error.
    [[nodiscard]] std::optional<std::string> GeneratedPage(std::string_view path,
                                                           std::string_view query);

    [[nodiscard]] const std::string& BookFolder() const { return m_bookFolder; }

private:
    [[nodiscard]] bool IsSearchPage(std::string_view path) const;

    IHelpBrowserView& m_view;
    std::string m_bookFolder;
    std::function<void(const std::string&)> m_openWebPage;
    // Read on the first search, once.
    std::optional<std::vector<THelpIndexEntry>> m_index;
    std::string m_indexError;
};

} // namespace ds
