/*
 * Makes an action that is a child of the window and adds it to the window itself, because its
 * shortcut needs a widget that holds it.
 */
#include "shell/ui/escape_close_action.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

namespace ds {

QAction* AddEscapeCloseAction(QWidget& window) {
    auto* close = new QAction(QStringLiteral("Close"), &window);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    close->setShortcutContext(Qt::WindowShortcut);
    window.addAction(close);
    QObject::connect(close, &QAction::triggered, &window, [&window] { window.close(); });
    return close;
}

} // namespace ds
