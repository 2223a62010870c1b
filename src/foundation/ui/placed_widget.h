#pragma once
// A top-level widget seen by form placement: its visibility, state and bounds.

#include "foundation/form_placement.h"

#include <QWidget>

namespace ds {

class TPlacedWidget final : public IPlacedForm {
public:
    TPlacedWidget(QWidget& widget, bool mainForm) : m_widget(widget), m_mainForm(mainForm) {}

    [[nodiscard]] bool Visible() const override { return m_widget.isVisible(); }
    void SetVisible(bool visible) override { m_widget.setVisible(visible); }
    [[nodiscard]] TWindowState State() const override {
        if (m_widget.isMaximized()) {
            return TWindowState::Maximized;
        }
        return m_widget.isMinimized() ? TWindowState::Minimized : TWindowState::Normal;
    }
    void SetState(TWindowState state) override {
        Qt::WindowStates s = m_widget.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
        if (state == TWindowState::Maximized) {
            s |= Qt::WindowMaximized;
        } else if (state == TWindowState::Minimized) {
            s |= Qt::WindowMinimized;
        }
        m_widget.setWindowState(s);
    }
    // The bounds without the frame: a hidden window has none yet, and the frame's size is the
    // window manager's, so only the inner geometry comes back the same after a restart.
    [[nodiscard]] TRect Bounds() const override {
        const QRect r = m_widget.geometry();
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    void SetBounds(const TRect& b) override {
        m_widget.setGeometry(b.left, b.top, b.right - b.left, b.bottom - b.top);
    }
    // Qt marks a window with an explicit position; a window shown without one gets one from the
    // program's first placement.
    [[nodiscard]] bool Placed() const override {
        return m_widget.testAttribute(Qt::WA_Moved) || m_widget.isVisible();
    }
    [[nodiscard]] bool IsMainForm() const override { return m_mainForm; }
    [[nodiscard]] bool Enabled() const override { return m_widget.isEnabled(); }
    void Focus() override {
        m_widget.raise();
        m_widget.activateWindow();
    }

private:
    QWidget& m_widget;
    bool m_mainForm;
};

// The work area of the screen the widget is on, else of the primary screen.
[[nodiscard]] TRect WorkAreaOf(const QWidget& widget);
[[nodiscard]] TScreenSize ScreenSizeOf(const QWidget& widget);
// Places the window in the middle of its screen ((screen width - width) / 2, (screen height -
// height) / 2), as dialogs that name no other place open.
void CentreOnScreen(QWidget& window);

} // namespace ds
