#pragma once
// A top-level widget as an entry of the window list: registers itself under its display name
// while shown, so the Windows menu and Next/Previous reach it. A window of a lower level, which
// cannot reach the list, is listed by its follower.

#include "shell/window_list.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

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

// Lists a window that the shell shows but a lower level made (the Installed Beans Overview): it
// follows the window's show and hide events and goes with the window, a child of it.
class TListedWidgetFollower final : public QObject {
public:
    // Lists the window under the name from now on, once however often it is asked.
    static void Follow(QWidget& widget, std::string name, TWindowList& list = WindowList()) {
        // Without a meta-object of its own, findChild would take any child for a follower.
        const QObjectList& children = widget.children();
        if (std::none_of(children.begin(), children.end(), [](const QObject* child) {
                return dynamic_cast<const TListedWidgetFollower*>(child) != nullptr;
            })) {
            new TListedWidgetFollower(widget, std::move(name), list);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            m_listed.Shown();
        } else if (event->type() == QEvent::Hide) {
            m_listed.Hidden();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TListedWidgetFollower(QWidget& widget, std::string name, TWindowList& list)
        : QObject(&widget), m_listed(widget, std::move(name), list) {
        widget.installEventFilter(this);
        if (widget.isVisible()) {
            m_listed.Shown();
        }
    }

    TListedWidget m_listed;
};

} // namespace ds
