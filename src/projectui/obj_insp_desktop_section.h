#pragma once
// The bean inspector's part of the desktop file, the section "ObjInspector": the window's place
// (from its normal bounds), then, for a desktop but not for a user layout, the inspector's own
// keys, so that its column widths and items visibility level come back at the next start.

#include "shell/desktop_file.h"

#include "foundation/form_placement.h"
#include "foundation/rect.h"

#include <functional>
#include <string_view>

namespace ds {

class TObjInspWinPresenter;

inline constexpr std::string_view ObjInspectorSection = "ObjInspector";

class TObjInspDesktopSection final : public IDesktopSection {
public:
    // The presenter and the form stay the caller's and outlive the section.
    TObjInspDesktopSection(TObjInspWinPresenter& presenter, IPlacedForm& form,
                           const TRect& workArea, TScreenSize screen)
        : m_presenter(presenter), m_form(form), m_workArea(workArea), m_screen(screen) {}

    [[nodiscard]] std::string_view SectionName() const override { return ObjInspectorSection; }
    void SaveDesktop(TLines& lines, bool userLayout) const override;
    void LoadDesktop(TLinesView lines, int& cursor, bool userLayout) override;

    // The rectangle written: the window's last bounds in normal state (unset: its bounds).
    std::function<TRect()> normalBounds;

private:
    TObjInspWinPresenter& m_presenter;
    IPlacedForm& m_form;
    TRect m_workArea;
    TScreenSize m_screen;
};

} // namespace ds
