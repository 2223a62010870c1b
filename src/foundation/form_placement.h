#pragma once
// Form placement: a permanent window's visibility, state and bounds as the desktop file keeps
// them ("Status", "WindowState", "Rect"), restored only where the window stays reachable on the
// screen's work area.

#include "foundation/rect.h"
#include "foundation/sectioned_text.h"

#include <optional>

namespace ds {

// What placement asks of a window; the window implements it in the GUI, tests with a record.
class IPlacedForm {
public:
    virtual ~IPlacedForm();
    [[nodiscard]] virtual bool Visible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    [[nodiscard]] virtual TWindowState State() const = 0;
    virtual void SetState(TWindowState state) = 0;
    [[nodiscard]] virtual TRect Bounds() const = 0;
    virtual void SetBounds(const TRect& bounds) = 0;
    // The window has a place of its own (shown, or given bounds); the bounds of a window never
    // placed are no place to remember.
    [[nodiscard]] virtual bool Placed() const = 0;
    // The application's main window keeps its own visibility.
    [[nodiscard]] virtual bool IsMainForm() const = 0;
    [[nodiscard]] virtual bool Enabled() const = 0;
    // Gives the visible window the focus.
    virtual void Focus() = 0;
};

inline constexpr std::string_view StatusNoneText = "none";
inline constexpr std::string_view StatusVisibleText = "Visible";
inline constexpr std::string_view StatusHiddenText = "hiden"; // spelled so in every desktop file

// While set, LoadFormPlacement does nothing (a project switch that keeps the windows in place).
void SetSkipFormPlacement(bool skip) noexcept;
[[nodiscard]] bool SkipFormPlacement() noexcept;

// Appends "Status", "WindowState" and "Rect"; for a missing form only "Status" "none", for a form
// never placed no "Rect". The rectangle is explicitBounds when given, else normalBounds for a
// maximised form when given and not empty, else the form's bounds.
void SaveFormPlacement(TLines& lines, const IPlacedForm* form,
                       const std::optional<TRect>& normalBounds,
                       const std::optional<TRect>& explicitBounds);

// Reads the three fields and applies them. A status other than "Visible" or "hiden" (letter case
// ignored) leaves the form untouched. The rectangle is clamped to the screen, then applied only
// where it reaches the work area.
void LoadFormPlacement(TLinesView lines, int& cursor, IPlacedForm* form, bool keepHidden,
                       const TRect& workArea, TScreenSize screen);

// Applies the bounds only when at least 9 pixels of them overlap the work area in each
// direction; nothing for a missing or maximised form.
void SetFormBoundsOnScreen(IPlacedForm* form, const TRect& bounds, const TRect& workArea);

// Restores a minimised form, then focuses it (visible) or shows it (hidden) when it is enabled.
void BringFormToFront(IPlacedForm* form);

} // namespace ds
