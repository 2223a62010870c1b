#include "shell/ui/dialog_help_key.h"

#include "shell/ui/tool_window_keys.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QToolButton>
#include <QVariant>

#include <string>
#include <utility>

namespace ds {

namespace {

// A dialog as the user meets one: a modal window, or a window of the dialog kind.
bool IsHelpKeyDialog(const QWidget& window) {
    return qobject_cast<const QDialog*>(&window) != nullptr &&
           (window.isModal() || window.windowType() == Qt::Dialog);
}

bool OpensHelpMenu(const QAbstractButton& button) {
    if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
        return push->menu() != nullptr;
    }
    const auto* tool = qobject_cast<const QToolButton*>(&button);
    return tool != nullptr && tool->menu() != nullptr;
}

bool IsHelpButton(const QAbstractButton& button) {
    if (const auto* box = qobject_cast<const QDialogButtonBox*>(button.parentWidget())) {
        if (box->buttonRole(const_cast<QAbstractButton*>(&button)) == QDialogButtonBox::HelpRole) {
            return true;
        }
    }
    return QString(button.text()).remove(QLatin1Char('&')) == QLatin1String("Help");
}

// The window's enabled action on F1, wherever the focus is in it; nullptr without one.
QAction* HelpKeyAction(const QWidget& window) {
    const QKeySequence help(Qt::Key_F1);
    if (QAction* live = TToolWindowKeys::OwnAction(window, help)) {
        return live->isEnabled() ? live : nullptr;
    }
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.prepend(const_cast<QWidget*>(&window));
    for (const QWidget* widget : widgets) {
        if (widget->window() != &window) {
            continue;
        }
        for (QAction* action : widget->actions()) {
            if (action->isEnabled() && action->isVisible() && action->shortcuts().contains(help)) {
                return action;
            }
        }
    }
    return nullptr;
}

// F1 pressed again on the window's focused widget, for a window that runs the key through its
// widgets (a panel's node menu) rather than an action; false when none of them takes it.
bool ReplayHelpKey(QWidget& window) {
    QWidget* focus = window.focusWidget() != nullptr ? window.focusWidget() : &window;
    QKeyEvent asked(QEvent::ShortcutOverride, Qt::Key_F1, Qt::NoModifier);
    asked.ignore();
    (void)QCoreApplication::sendEvent(focus, &asked);
    if (!asked.isAccepted()) {
        return false;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    (void)QCoreApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
    (void)QCoreApplication::sendEvent(focus, &release);
    return true;
}

} // namespace

TDialogHelpKey::TDialogHelpKey(QWidget& mainWindow, std::function<int()> pagesAsked,
                               std::function<void(std::string_view topic)> showTopic)
    : m_mainWindow(&mainWindow), m_pagesAsked(std::move(pagesAsked)),
      m_showTopic(std::move(showTopic)) {
    QCoreApplication::instance()->installEventFilter(this);
}

TDialogHelpKey::~TDialogHelpKey() {
    QCoreApplication::instance()->removeEventFilter(this);
}

QAbstractButton* TDialogHelpKey::HelpButton(const QWidget& window) {
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->window() == &window && button->isVisible() && button->isEnabled() &&
            !OpensHelpMenu(*button) && IsHelpButton(*button)) {
            return button;
        }
    }
    return nullptr;
}

QWidget* TDialogHelpKey::Opener(const QWidget& dialog) const {
    QWidget* owner = dialog.parentWidget() != nullptr ? dialog.parentWidget()->window() : nullptr;
    // A dialog the main window owns serves every window (the bean template of the panel, the
    // inspector and the selector alike): the window active before it opened it.
    if (owner != nullptr && owner != m_mainWindow) {
        return owner;
    }
    return m_lastActive != nullptr ? m_lastActive.data() : m_mainWindow.data();
}

bool TDialogHelpKey::ShowHelpOf(QWidget& window, int depth) {
    const bool dialog = IsHelpKeyDialog(window);
    if (QAbstractButton* button = HelpButton(window); button != nullptr && dialog) {
        button->click();
        return true;
    }
    if (QAction* action = HelpKeyAction(window)) {
        action->trigger();
        return true;
    }
    const QVariant topic = window.property(HelpTopicProperty);
    if (dialog && topic.isValid() && m_showTopic) {
        m_showTopic(topic.toString().toStdString());
        return true;
    }
    // The chain of openers is short; the bound only guards a cycle.
    if (dialog && depth < 8) {
        QWidget* opener = Opener(window);
        if (opener != nullptr && opener != &window) {
            return ShowHelpOf(*opener, depth + 1);
        }
    }
    if (&window == m_mainWindow || m_mainWindow == nullptr) {
        return false;
    }
    // A tool window without help of its own shows the main window's, as its F1 does.
    return ReplayHelpKey(window) || ShowHelpOf(*m_mainWindow, depth + 1);
}

bool TDialogHelpKey::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowActivate && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        const Qt::WindowType kind = window->windowType();
        if (window->isWindow() && !IsHelpKeyDialog(*window) &&
            (kind == Qt::Window || kind == Qt::Tool)) {
            m_lastActive = window;
        }
        return false;
    }
    if (type == QEvent::KeyPress && m_taken) {
        // The key press that follows the answered F1 is the help's, as a shortcut's would be.
        const bool same = static_cast<QKeyEvent*>(event)->keyCombination() == *m_taken;
        m_taken.reset();
        return same;
    }
    if (type != QEvent::ShortcutOverride || !watched->isWidgetType() || m_mainWindow == nullptr) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->keyCombination() != QKeyCombination(Qt::Key_F1)) {
        return false;
    }
    // A key reaches the window itself when none of its widgets claimed it; a dialog's own F1
    // action stays with Qt's shortcuts.
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow() || !IsHelpKeyDialog(*window) ||
        TToolWindowKeys::OwnAction(*window, QKeySequence(Qt::Key_F1)) != nullptr) {
        return false;
    }
    key->accept();
    const QKeyCombination pressed = key->keyCombination();
    // An opener may answer without a page (a beep, a grey command while the program is busy):
    // the user still gets the book.
    const int asked = m_pagesAsked ? m_pagesAsked() : 0;
    (void)ShowHelpOf(*window, 0);
    if (m_pagesAsked && m_showTopic && m_pagesAsked() == asked) {
        m_showTopic("index");
    }
    m_taken = pressed;
    return true;
}

} // namespace ds
