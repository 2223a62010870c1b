#include "shell/ui/program_application.h"

#include "foundation/message_box.h"

#include <QEvent>

#include <cstdio>
#include <string>

namespace ds {

namespace {

bool s_boxShown = false;

} // namespace

TProgramApplication::TProgramApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TProgramApplication::~TProgramApplication() = default;

bool TProgramApplication::notify(QObject* receiver, QEvent* event) {
    if (event->type() == QEvent::DeferredDelete && m_handling > 0 && receiver->isWidgetType()) {
        m_heldDeletes.emplace_back(receiver);
        return true;
    }
    struct THandling {
        explicit THandling(TProgramApplication& handler) : app(handler) { ++app.m_handling; }
        ~THandling() {
            if (--app.m_handling == 0 && !app.m_heldDeletes.empty()) {
                app.DeleteHeldWidgets();
            }
        }
        THandling(const THandling&) = delete;
        THandling& operator=(const THandling&) = delete;
        TProgramApplication& app;
    } handling(*this);
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // A close that failed before it decided keeps the window: closing it half done could
        // drop what its close was to ask about.
        if (event->type() == QEvent::Close) {
            event->ignore();
        }
        ShowEscapedException(std::current_exception());
    }
    // The event counts as handled: nobody else is to act on it half done.
    return true;
}

void TProgramApplication::DeleteHeldWidgets() {
    // Posted again from here, where no event is being handled any more: the next pass of the
    // event loop deletes them as Qt deletes any object given to deleteLater.
    std::vector<QPointer<QObject>> held;
    held.swap(m_heldDeletes);
    for (const QPointer<QObject>& widget : held) {
        if (widget) {
            QCoreApplication::postEvent(widget.data(), new QDeferredDeleteEvent());
        }
    }
}

void ShowEscapedException(const std::exception_ptr& escaped) noexcept {
    try {
        const TCaughtError shown = DescribeCaughtError(escaped);
        // Also on standard error, where a run nobody watches (or a test) finds it.
        std::fprintf(stderr, "Dadarev Studio: an exception escaped a window's handler: %s%s\n",
                     shown.text.c_str(), s_boxShown ? " (not shown: another error is open)" : "");
        if (s_boxShown) {
            return;
        }
        s_boxShown = true;
        struct TBoxClosed {
            ~TBoxClosed() { s_boxShown = false; }
        } closed;
        (void)ShowCaughtError(escaped);
    } catch (...) {
        // The box itself failed (no memory, say): the program still goes on.
        std::fputs("Dadarev Studio: an error could not be shown\n", stderr);
    }
}

} // namespace ds
