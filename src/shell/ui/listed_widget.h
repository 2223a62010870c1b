#pragma once
// A top-level widget as an entry of the window list: registers itself under its display name
// while shown, so the Windows menu and Next/Previous reach it.

#include "shell/window_list.h"

#include <QWidget>

#include <string>

namespace ds {

class TListedWidget final : public IListedWindow {
public:
    TListedWidget(QWidget& widget, std::string name, TWindowList& list = WindowList())
        : m_widget(widget), m_name(std::move(name)), m_list(list) {}
    ~TListedWidget() override { m_list.UnregisterWindow(this); }
    TListedWidget(const TListedWidget&) = delete;
    TListedWidget& operator=(const TListedWidget&) = delete;

    // Called from the widget's show and hide events.
    void Shown() { m_list.RegisterWindow(m_name, this); }
    void Hidden() { m_list.UnregisterWindow(this); }

    [[nodiscard]] bool IsActive() const override { return m_widget.isActiveWindow(); }
    [[nodiscard]] bool Visible() const override { return m_widget.isVisible(); }
    [[nodiscard]] bool Minimized() const override { return m_widget.isMinimized(); }
    void RestoreNormal() override { m_widget.showNormal(); }
    void Focus() override {
        m_widget.raise();
        m_widget.activateWindow();
    }
    void Show() override { m_widget.show(); }
    void Close() override { m_widget.close(); }

private:
    QWidget& m_widget;
    std::string m_name;
    TWindowList& m_list;
};

} // namespace ds
