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
