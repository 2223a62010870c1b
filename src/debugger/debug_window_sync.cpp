/*
 * Decides how a debugger window follows the session from two remembered flags; Sync compares the
 * new session state with the previous one, so it stores SessionActive last.
 */
#include "debugger/debug_window_sync.h"

namespace ds {

TDebugWindowAction TDebugWindowSync::Sync(bool windowOpen, bool sessionActive) noexcept {
    TDebugWindowAction action = TDebugWindowAction::None;
    if (windowOpen && sessionActive) {
        action = TDebugWindowAction::Update;
    } else if (windowOpen) {
        action = TDebugWindowAction::Close;
        WindowVisible = true;
    } else if (sessionActive) {
        // Only the refresh that first sees the session reopens the window; later ones leave a
        // closed window closed.
        if (!SessionActive && WindowVisible) {
            action = TDebugWindowAction::Show;
        }
    } else if (SessionActive) {
        // The window was already closed when the session ended, so the next session won't show it.
        WindowVisible = false;
    }
    SessionActive = sessionActive;
    return action;
}

void TDebugWindowSync::TakePlace(const std::optional<TRect>& openBounds, TRect& rect,
                                 bool closedInSession) noexcept {
    if (openBounds) {
        rect = *openBounds;
        WindowVisible = true;
    } else if (closedInSession && SessionActive) {
        WindowVisible = false;
    }
}

} // namespace ds
