/*
 * Reports a tool window to the window list as it shows and hides, and its bounds to the owner as
 * it closes.
 */
#include "debugger/ui/debug_tool_win.h"

#include <QCloseEvent>

#include <utility>

namespace ds {

TDebugToolWin::TDebugToolWin(std::string listName, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_listed(*this, std::move(listName)) {}

void TDebugToolWin::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_listed.Shown();
}

void TDebugToolWin::hideEvent(QHideEvent* event) {
    m_listed.Hidden();
    QWidget::hideEvent(event);
}

void TDebugToolWin::closeEvent(QCloseEvent* event) {
    const QRect r = geometry();
    if (onClosed) {
        // QRect's right and bottom are inclusive: left 10 and width 420 give 429, passed as 430.
        onClosed(TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    }
    QWidget::closeEvent(event);
}

} // namespace ds
