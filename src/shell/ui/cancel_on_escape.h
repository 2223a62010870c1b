#pragma once
// Escape in a window with a Cancel button presses that button, as it does in a dialog: only while
// the button is shown and enabled, so work that offers no way to stop goes on.

#include <QKeyEvent>
#include <QPushButton>

namespace ds {

// True when the key was Escape and the button took it.
inline bool PressCancelOnEscape(const QKeyEvent& event, QPushButton& cancel) {
    if (event.key() != Qt::Key_Escape || event.modifiers() != Qt::NoModifier ||
        !cancel.isVisible() || !cancel.isEnabled()) {
        return false;
    }
    cancel.click();
    return true;
}

} // namespace ds
