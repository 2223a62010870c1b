/*
 * Gives a window's help action the F1 key and sends its trigger to the shell with the topic.
 */
#include "cpuviews/ui/help_action.h"

#include "items/i_shell.h"

#include <QAction>
#include <QWidget>

#include <utility>

namespace ds {

void ConnectHelpAction(QWidget& window, QAction& help, std::string topic) {
    help.setShortcut(QKeySequence(Qt::Key_F1));
    help.setShortcutContext(Qt::WindowShortcut);
    // A closed menu does not serve its items' shortcuts, so the window holds the action too.
    window.addAction(&help);
    QObject::connect(&help, &QAction::triggered, &window,
                     [topic = std::move(topic)] { Shell().ShowHelpTopic(topic); });
}

} // namespace ds
