/*
 * Watches the application's events and answers the Show event of a modal dialog with a rejection.
 */
#include "shell/ui/unattended_dialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMetaObject>

namespace ds {

TUnattendedDialogs::TUnattendedDialogs() {
    QCoreApplication::instance()->installEventFilter(this);
}

bool TUnattendedDialogs::eventFilter(QObject* watched, QEvent* event) {
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (event->type() == QEvent::Show && dialog != nullptr && dialog->isModal()) {
        // Queued because Show arrives before exec starts its event loop, and the rejection has to
        // run inside that loop to end it.
        QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ds
