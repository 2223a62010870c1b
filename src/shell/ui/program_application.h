#pragma once
// The program's application object and the one edge of every window's exceptions: an exception
// that escapes an event handler, or a signal handler run for an event (a key, a click, a timer,
// a queued call), is caught where Qt hands the event over and shown through the message box
// service; the program goes on with the next event. The program's entry and the GUI tests make
// this object, so a test sees an escaped exception as the box a user would see.
//
// It also holds back the deletion of a window closed while a handler runs: Qt deletes an object
// given to deleteLater inside a nested event loop (a question, a dialog, a progress window) in
// that loop, so a command that closes the window whose key or button started it (ending the
// debug session closes the debug windows) would free the window under the handler still running
// for it. A widget's deferred deletion that arrives while an event is being handled waits until
// the outermost event has been handled, when no handler of the window can be on the stack.

#include <QApplication>
#include <QPointer>

#include <exception>
#include <vector>

namespace ds {

class TProgramApplication final : public QApplication {
public:
    TProgramApplication(int& argc, char** argv);
    ~TProgramApplication() override;
    TProgramApplication(const TProgramApplication&) = delete;
    TProgramApplication& operator=(const TProgramApplication&) = delete;

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void DeleteHeldWidgets();

    int m_handling = 0; // events being handled, one inside the other
    std::vector<QPointer<QObject>> m_heldDeletes;
};

// Shows an exception that escaped a window's handler: a std::runtime_error's text (the text
// meant for the user) as an Error, anything else as an Internal Error; each is also written to
// standard error. While the box of one is open, a further one (the same event again, from the
// box's own event loop) is only written there, so boxes never pile up. Never throws.
void ShowEscapedException(const std::exception_ptr& escaped) noexcept;

} // namespace ds
