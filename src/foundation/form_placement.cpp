/*
 * Stores a window's status, state and rectangle as text fields and later applies them to a window
 * through IPlacedForm. Loading passes one cursor through its reads, which follow the order in
 * which saving appends the fields. The rectangle goes through SetFormBoundsOnScreen, which drops
 * it when it misses the work area; state and visibility are set after it. A flag shared by the
 * whole program turns loading off but leaves saving alone.
 */
#include "foundation/form_placement.h"

#include "foundation/ascii.h"

namespace ds {

namespace {
bool s_skipFormPlacement = false;
} // namespace

// A window must keep this many pixels inside the work area to stay reachable by the mouse.
static constexpr int MinOverlap = 8;

IPlacedForm::~IPlacedForm() = default;

void SetSkipFormPlacement(bool skip) noexcept {
    s_skipFormPlacement = skip;
}

bool SkipFormPlacement() noexcept {
    return s_skipFormPlacement;
}

void SaveFormPlacement(TLines& lines, const IPlacedForm* form,
                       const std::optional<TRect>& normalBounds,
                       const std::optional<TRect>& explicitBounds) {
    if (form == nullptr) {
        WriteStrField(lines, "Status", StatusNoneText);
        return;
    }
    WriteStrField(lines, "Status", form->Visible() ? StatusVisibleText : StatusHiddenText);
    WriteWindowStateField(lines, "WindowState", form->State());
    if (!explicitBounds && !form->Placed()) {
        return;
    }
    TRect rect = form->Bounds();
    if (explicitBounds) {
        // Empty or inverted normal bounds are passed over, so a maximised form then stores its
        // current bounds.
        rect = *explicitBounds;
    } else if (form->State() == TWindowState::Maximized && normalBounds &&
               normalBounds->left < normalBounds->right &&
               normalBounds->top < normalBounds->bottom) {
        rect = *normalBounds;
    }
    WriteRectField(lines, "Rect", rect);
}

void LoadFormPlacement(TLinesView lines, int& cursor, IPlacedForm* form, bool keepHidden,
                       const TRect& workArea, TScreenSize screen) {
    if (s_skipFormPlacement || form == nullptr) {
        return;
    }
    const std::string status = ReadStrField(lines, cursor, "Status", StatusNoneText);
    if (status == StatusNoneText) {
        return;
    }
    const bool visible = SameText(status, StatusVisibleText);
    if (!visible && !SameText(status, StatusHiddenText)) {
        return;
    }
    const TWindowState state = ReadWindowStateField(lines, cursor, "WindowState");
    TRect rect;
    // A form that is maximised and stays so keeps its bounds; leaving that state just to set them
    // would be undone at once.
    if (ReadRectField(lines, cursor, "Rect", rect, screen) &&
        !(form->State() == TWindowState::Maximized && state == TWindowState::Maximized)) {
        // SetFormBoundsOnScreen ignores a maximised form, so the state must become Normal first.
        // Any form but the main one is hidden before that change.
        if (form->State() == TWindowState::Maximized) {
            if (!form->IsMainForm()) {
                form->SetVisible(false);
            }
            form->SetState(TWindowState::Normal);
        }
        SetFormBoundsOnScreen(form, rect, workArea);
    }
    form->SetState(state);
    if (!form->IsMainForm()) {
        form->SetVisible(visible && !keepHidden);
    }
}

void SetFormBoundsOnScreen(IPlacedForm* form, const TRect& bounds, const TRect& workArea) {
    if (form == nullptr || form->State() == TWindowState::Maximized) {
        return;
    }
    // With a work area from 0 to 1920 across, a form whose right edge is 8 stays where it was,
    // while a right edge of 9 passes that test.
    if (bounds.left < workArea.right - MinOverlap && bounds.right > workArea.left + MinOverlap &&
        bounds.top < workArea.bottom - MinOverlap && bounds.bottom > workArea.top + MinOverlap) {
        form->SetBounds(bounds);
    }
}

void BringFormToFront(IPlacedForm* form) {
    if (form == nullptr) {
        return;
    }
    if (form->State() == TWindowState::Minimized) {
        form->SetState(TWindowState::Normal);
    }
    // A disabled form has already left the minimised state here, but is neither focused nor shown.
    if (!form->Enabled()) {
        return;
    }
    if (form->Visible()) {
        form->Focus();
        return;
    }
    form->SetVisible(true);
}

} // namespace ds
