#pragma once
// The desktop's opener: hands files and web addresses to QDesktopServices. The help pages
// decide what may be opened; this only passes it on.

#include "shell/i_desktop_opener.h"

namespace ds {

class TDesktopOpener final : public IDesktopOpener {
public:
    bool OpenFile(std::string_view path) override;
    bool OpenUrl(std::string_view url) override;
};

} // namespace ds
