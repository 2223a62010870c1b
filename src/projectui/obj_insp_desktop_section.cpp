/*
 * Puts the window's place before the presenter's keys when saving and reads them back in that
 * order through one cursor. With a user layout the column widths and the visibility level in use
 * stay untouched.
 */
#include "projectui/obj_insp_desktop_section.h"

#include "projectui/obj_insp_win_presenter.h"

#include <optional>

namespace ds {

void TObjInspDesktopSection::SaveDesktop(TLines& lines, bool userLayout) const {
    std::optional<TRect> bounds;
    if (normalBounds) {
        bounds = normalBounds();
    }
    SaveFormPlacement(lines, &m_form, std::nullopt, bounds);
    if (!userLayout) {
        m_presenter.SaveDesktopKeys(lines);
    }
}

void TObjInspDesktopSection::LoadDesktop(TLinesView lines, int& cursor, bool userLayout) {
    LoadFormPlacement(lines, cursor, &m_form, false, m_workArea, m_screen);
    if (!userLayout) {
        m_presenter.LoadDesktopKeys(lines, cursor);
    }
}

} // namespace ds
