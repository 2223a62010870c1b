/*
 * Works as an event filter on the drop site, so the site needs no drop code of its own. A drag
 * that carries URLs is accepted as it enters, and the drop then sends each local name through
 * WalkDroppedName to the callback.
 */
#include "shell/ui/file_dropper.h"

#include "foundation/message_box.h"
#include "foundation/ui/qt_text.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <exception>

namespace ds {

TFileDropper::TFileDropper(QWidget& dropSite, TDropOptions options, TOnDrop onDrop)
    : QObject(&dropSite), m_options(options), m_onDrop(std::move(onDrop)) {
    dropSite.setAcceptDrops(true);
    dropSite.installEventFilter(this);
}

TFileDropper::~TFileDropper() = default;

bool TFileDropper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::DragEnter) {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        if (enter->mimeData()->hasUrls()) {
            enter->acceptProposedAction();
            return true;
        }
        // False passes the event on, so the drop site may still take a drag without URLs itself.
        return false;
    }
    if (event->type() != QEvent::Drop) {
        return QObject::eventFilter(watched, event);
    }
    auto* drop = static_cast<QDropEvent*>(event);
    for (const QUrl& url : drop->mimeData()->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        // The try stands inside the loop, so an error in one dropped name does not stop the names
        // after it.
        try {
            WalkDroppedName(FromQString(url.toLocalFile()), m_options, m_onDrop);
        } catch (const std::exception& e) {
            // A folder nested beyond the walk's limit: the files found so far arrived already.
            (void)ShowCaughtError(e);
        }
    }
    drop->acceptProposedAction();
    return true;
}

} // namespace ds
