#pragma once
// How a debugger window follows the debug session: it opens with a session when it was visible
// at the end of the last one, closes with the session's end (remembering to come back), and a
// window the user closed during a session stays closed next time.

namespace ds {

enum class TDebugWindowAction { None, Update, Close, Show };

class TDebugWindowSync final {
public:
    // The action for the window at a view refresh; updates the remembered flags.
    TDebugWindowAction Sync(bool windowOpen, bool sessionActive) noexcept;

    bool WindowVisible = false;
    bool SessionActive = false;
};

} // namespace ds
