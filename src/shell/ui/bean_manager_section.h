#pragma once
// The bean overview's own section of the desktop file, kept by the program for the whole run so
// the overview's place survives while it is closed.

#include "foundation/rect.h"
#include "foundation/sectioned_text.h"
#include "shell/desktop_file.h"

#include <functional>
#include <string_view>

namespace ds {

// The overview's place and View choices in the desktop's section "BeanManager", written whether
// the overview is open or not; a user layout keeps only the place.
class TBeanManagerSection final : public IDesktopSection {
public:
    explicit TBeanManagerSection(std::function<TScreenSize()> screen);
    [[nodiscard]] std::string_view SectionName() const override;
    void SaveDesktop(TLines& lines, bool userLayout) const override;
    void LoadDesktop(TLinesView lines, int& cursor, bool) override;

private:
    std::function<TScreenSize()> m_screen;
};

} // namespace ds
