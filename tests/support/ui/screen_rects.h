#pragma once
// Windows' places on the screen as the placement tests compare them: frames as rectangles of
// the model's kind, and the tool windows that show.

#include "foundation/rect.h"

#include <QApplication>
#include <QRect>
#include <QWidget>

#include <set>

namespace ds::test {

inline TRect ScreenRectOf(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

inline bool ScreenRectsOverlap(const TRect& a, const TRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

inline bool ScreenRectInside(const TRect& r, const TRect& area) {
    return r.left >= area.left && r.top >= area.top && r.right <= area.right &&
           r.bottom <= area.bottom;
}

// The top-level windows that show, the main window among them.
inline std::set<QWidget*> ShownToolWindows() {
    std::set<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (widget->isVisible() && (type == Qt::Window || type == Qt::Tool)) {
            shown.insert(widget);
        }
    }
    return shown;
}

} // namespace ds::test
