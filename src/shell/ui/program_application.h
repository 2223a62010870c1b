#pragma once
// The program's application object and the one edge of every window's exceptions: an exception
// that escapes an event handler, or a signal handler run for an event (a key, a click, a timer,
// a queued call), is caught where Qt hands the event over and shown through the message box
// service; the program goes on with the next event. The program's entry and the GUI tests make
// this object, so a test sees an escaped exception as the box a user would see.

#include <QApplication>

#include <exception>

namespace ds {

class TProgramApplication final : public QApplication {
public:
    TProgramApplication(int& argc, char** argv);
    ~TProgramApplication() override;
    TProgramApplication(const TProgramApplication&) = delete;
    TProgramApplication& operator=(const TProgramApplication&) = delete;

    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows an exception that escaped a window's handler: a std::runtime_error's text (the text
// meant for the user) as an Error, anything else as an Internal Error; each is also written to
// standard error. While the box of one is open, a further one (the same event again, from the
// box's own event loop) is only written there, so boxes never pile up. Never throws.
void ShowEscapedException(const std::exception_ptr& escaped) noexcept;

} // namespace ds
