/*
 * Gives form placement the screen measures it needs, in whole-desktop coordinates. Each function
 * asks for the widget's screen, else the primary one, and without any screen returns an empty
 * value or leaves the window alone.
 */
#include "foundation/ui/placed_widget.h"

#include <QGuiApplication>
#include <QScreen>

namespace ds {

static const QScreen* ScreenOf(const QWidget& widget) {
    const QScreen* screen = widget.screen();
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

TRect WorkAreaOf(const QWidget& widget) {
    const QScreen* screen = ScreenOf(widget);
    if (screen == nullptr) {
        return {};
    }
    const QRect r = screen->availableGeometry();
    // Right and bottom are exclusive: a width of 1920 from 0 gives 1920, where QRect::right()
    // gives 1919.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

TScreenSize ScreenSizeOf(const QWidget& widget) {
    const QScreen* screen = ScreenOf(widget);
    if (screen == nullptr) {
        return {};
    }
    // Spans the whole virtual desktop, not one monitor.
    const QRect r = screen->virtualGeometry();
    return {r.width(), r.height()};
}

void CentreOnScreen(QWidget& window) {
    const QScreen* screen = ScreenOf(window);
    if (screen == nullptr) {
        return;
    }
    const QRect whole = screen->geometry();
    window.move(whole.left() + (whole.width() - window.width()) / 2,
                whole.top() + (whole.height() - window.height()) / 2);
}

} // namespace ds
