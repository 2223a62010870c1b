#include "shell/ui/tool_window_keys.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>

#include <algorithm>
#include <optional>
#include <utility>

namespace ds {

namespace {

// Whether an action of the context shown on the widget is live while the window is active, as
// Qt's shortcut map decides it.
bool WidgetLets(const QWidget& widget, const QWidget& window, Qt::ShortcutContext context) {
    if (!widget.isVisible() || !widget.isEnabled() || widget.window() != &window) {
        return false;
    }
    const QWidget* focus = QApplication::focusWidget();
    switch (context) {
    case Qt::WidgetShortcut:
        return focus == &widget;
    case Qt::WidgetWithChildrenShortcut:
        return focus != nullptr && (focus == &widget || widget.isAncestorOf(focus));
    case Qt::WindowShortcut:
    case Qt::ApplicationShortcut:
        return true;
    }
    return false;
}

// A menu's items live where the menu hangs (a menu bar, a tool button, another menu that hangs
// somewhere), never in the menu itself.
bool HangsIn(const QObject& host, const QWidget& window, Qt::ShortcutContext context) {
    if (const auto* menu = qobject_cast<const QMenu*>(&host)) {
        const QList<QObject*> hosts = menu->menuAction()->associatedObjects();
        return std::any_of(hosts.begin(), hosts.end(), [&](const QObject* outer) {
            return outer != nullptr && HangsIn(*outer, window, context);
        });
    }
    const auto* widget = qobject_cast<const QWidget*>(&host);
    return widget != nullptr && WidgetLets(*widget, window, context);
}

bool LiveIn(const QAction& action, const QWidget& window, const QKeySequence& key) {
    if (!action.isVisible() || !action.shortcuts().contains(key)) {
        return false;
    }
    const QList<QObject*> hosts = action.associatedObjects();
    return std::any_of(hosts.begin(), hosts.end(), [&](const QObject* host) {
        return host != nullptr && HangsIn(*host, window, action.shortcutContext());
    });
}

// The window and its widgets (its menus among them) with the actions they show.
QAction* LiveAction(const QWidget& window, const QKeySequence& key, bool enabledOnly) {
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.prepend(const_cast<QWidget*>(&window));
    for (const QWidget* widget : widgets) {
        for (QAction* action : widget->actions()) {
            if ((!enabledOnly || action->isEnabled()) && LiveIn(*action, window, key)) {
                return action;
            }
        }
    }
    return nullptr;
}

} // namespace

TToolWindowKeys::TToolWindowKeys(QWidget& mainWindow,
                                 std::function<void(QKeyCombination)> bringUpToDate)
    : m_mainWindow(&mainWindow), m_bringUpToDate(std::move(bringUpToDate)) {
    QCoreApplication::instance()->installEventFilter(this);
}

TToolWindowKeys::~TToolWindowKeys() {
    QCoreApplication::instance()->removeEventFilter(this);
}

QAction* TToolWindowKeys::OwnAction(const QWidget& window, const QKeySequence& key) {
    return LiveAction(window, key, false);
}

bool TToolWindowKeys::SharesMainKeys(const QWidget& window) const {
    if (!window.isWindow() || &window == m_mainWindow || window.isModal() ||
        QApplication::activeModalWidget() != nullptr) {
        return false;
    }
    const Qt::WindowType type = window.windowType();
    return type == Qt::Tool || type == Qt::Window;
}

void TToolWindowKeys::Run(QKeyEvent& key, QAction& action) {
    // Run here, where Qt runs a shortcut: the focused widget (an edit line that takes every key)
    // gets no say.
    key.accept();
    const QKeyCombination pressed = key.keyCombination();
    if (action.isEnabled()) {
        action.trigger();
    }
    m_taken = pressed;
}

bool TToolWindowKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::Shortcut) {
        m_upToDate = false;
    }
    if (type == QEvent::ShortcutOverride && !m_upToDate && m_bringUpToDate) {
        // Qt matches the key after every widget up to the window declined it; the states read
        // here, at its first receiver, are those the match meets.
        m_upToDate = true;
        m_bringUpToDate(static_cast<QKeyEvent*>(event)->keyCombination());
    }
    if (type == QEvent::KeyPress && m_taken) {
        // The key press that follows a key taken as a shortcut is the shortcut's, as Qt's own
        // shortcuts take it: the focused widget never sees it.
        const bool same = static_cast<QKeyEvent*>(event)->keyCombination() == *m_taken;
        m_taken.reset();
        return same;
    }
    if (type != QEvent::ShortcutOverride || !watched->isWidgetType() || m_mainWindow == nullptr) {
        return false;
    }
    // A key reaches the window itself when none of its widgets claimed it.
    auto* window = static_cast<QWidget*>(watched);
    if (!SharesMainKeys(*window)) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    QAction* const mainAction = LiveAction(*m_mainWindow, pressed, true);
    // A key the main window does not hold live stays with Qt's shortcuts.
    if (mainAction == nullptr) {
        return false;
    }
    // A disabled own action still keeps the key from the main window's command of another
    // meaning.
    if (QAction* own = OwnAction(*window, pressed)) {
        Run(*key, *own);
        return true;
    }
    // A window that runs keys of its own (a panel's menus built as they open) claims them here,
    // before the main window's command.
    if (static_cast<QObject*>(window)->event(event) && key->isAccepted()) {
        return true;
    }
    Run(*key, *mainAction);
    return true;
}

} // namespace ds
