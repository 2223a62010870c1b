#pragma once
// The desktop's opening of documents and web addresses in their associated programs. The model
// decides what may be opened; the desktop service only hands it over. TNullDesktopOpener serves
// headless runs and opens nothing.

#include <string_view>

namespace ds {

class IDesktopOpener {
public:
    virtual ~IDesktopOpener();
    // Opens an existing local file (native path) with the program the desktop associates with
    // it; false when the desktop refused.
    virtual bool OpenFile(std::string_view path) = 0;
    // Opens an "http", "https" or "file" address in the web browser; false when refused.
    virtual bool OpenUrl(std::string_view url) = 0;
};

class TNullDesktopOpener final : public IDesktopOpener {
public:
    bool OpenFile(std::string_view) override { return false; }
    bool OpenUrl(std::string_view) override { return false; }
};

} // namespace ds
