/*
 * Adapts the bean manager's load and save functions to a named desktop section, holding no
 * settings itself.
 */
#include "shell/ui/bean_manager_section.h"

#include "cpu/bean_manager.h"

#include <utility>

namespace ds {

TBeanManagerSection::TBeanManagerSection(std::function<TScreenSize()> screen)
    : m_screen(std::move(screen)) {}

std::string_view TBeanManagerSection::SectionName() const {
    return "BeanManager";
}

void TBeanManagerSection::SaveDesktop(TLines& lines, bool userLayout) const {
    SaveBeanManagerSettings(lines, userLayout);
}

void TBeanManagerSection::LoadDesktop(TLinesView lines, int& cursor, bool) {
    // The screen size is asked for at each load, not stored, so the callback must be set.
    LoadBeanManagerSettings(lines, cursor, m_screen());
}

} // namespace ds
