/*
 * Joins the SIGTERM handler and the event loop through one process-wide pipe: the handler writes
 * to its second end, and a notifier on the first drains it and emits Requested. The pipe has to
 * exist before the handler is installed, and the destructor restores the default action before it
 * closes the pipe.
 */
#include "platform/ui/termination_signal.h"

#include <QSocketNotifier>

#include <cassert>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ds {

namespace {
int s_pipe[2] = {-1, -1};

extern "C" void OnTerminate(int) {
    const char byte = 1;
    // Only async-signal-safe calls here; a full pipe already holds a request.
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
}
} // namespace

TTerminationSignal::TTerminationSignal(QObject* parent) : QObject(parent) {
    assert(s_pipe[0] < 0 && "one termination signal object at a time");
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        s_pipe[0] = s_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Emptied completely, so signals that came close together give one Requested; the loop
        // ends because the pipe does not block.
        while (::read(s_pipe[0], bytes, sizeof bytes) > 0) {
        }
        Q_EMIT Requested();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

TTerminationSignal::~TTerminationSignal() {
    ::signal(SIGTERM, SIG_DFL);
    if (s_pipe[0] >= 0) {
        ::close(s_pipe[0]);
        ::close(s_pipe[1]);
    }
    // Back to -1, which lets a later object pass the assertion in the constructor.
    s_pipe[0] = s_pipe[1] = -1;
}

} // namespace ds
