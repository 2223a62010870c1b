#pragma once
// A tool window the default arrangement (Window > Arrange All, a missing desktop) places beside
// the permanent windows: where it goes, the window while it is made and, while it is not, the
// rectangle it opens with, which the arrangement sets so that the window opens there. Its owner
// registers it with the main window for as long as the owner lives.

#include "shell/desktop_file.h"

#include "foundation/rect.h"

#include <functional>

class QWidget;

namespace ds {

struct TArrangedWindow {
    TArrangedPlace place = TArrangedPlace::PanelBounds;
    // The window while it is made; null before and after.
    std::function<QWidget*()> window;
    // While the window is not made: its remembered bounds (without the frame, empty when none)
    // and how they are set. Unset: a window not made is left as it is.
    std::function<TRect()> remembered;
    std::function<void(const TRect& bounds)> remember;
};

} // namespace ds
