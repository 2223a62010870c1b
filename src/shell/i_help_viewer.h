#pragma once
// The program's own help window, where the desktop has no web browser for the help pages.
// TNullHelpViewer serves headless runs: it shows nothing, so the caller reports the page.

#include <string_view>

namespace ds {

class IHelpViewer {
public:
    virtual ~IHelpViewer();
    // Shows the local HTML page (native path) scrolled to the anchor (none when empty); false
    // when the page cannot be shown.
    virtual bool ShowPage(std::string_view path, std::string_view anchor) = 0;
};

class TNullHelpViewer final : public IHelpViewer {
public:
    bool ShowPage(std::string_view, std::string_view) override { return false; }
};

} // namespace ds
