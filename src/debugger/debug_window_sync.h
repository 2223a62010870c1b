#pragma once
// How a debugger window follows the debug session: it opens with a session when it was visible
// at the end of the last one, closes with the session's end (remembering to come back), and a
// window the user closed during a session stays closed next time.

#include "foundation/rect.h"

#include <optional>

namespace ds {

enum class TDebugWindowAction { None, Update, Close, Show };

class TDebugWindowSync final {
public:
    // The action for the window at a view refresh; updates the remembered flags.
    TDebugWindowAction Sync(bool windowOpen, bool sessionActive) noexcept;
    // Before the desktop is saved: an open window's bounds become rect and it counts as
    // visible; with closedInSession a window closed while a session runs counts as hidden.
    void TakePlace(const std::optional<TRect>& openBounds, TRect& rect,
                   bool closedInSession) noexcept;

    bool WindowVisible = false;
    bool SessionActive = false;
};

} // namespace ds
