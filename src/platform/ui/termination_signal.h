#pragma once
// SIGTERM as an event of the main thread: the signal handler only writes a byte to a pipe, and
// the event loop turns it into Requested(), so the program can close its main window as the user
// would, with every question and file write of a normal close.

#include <QObject>

class QSocketNotifier;

namespace ds {

class TTerminationSignal final : public QObject {
    Q_OBJECT

public:
    // One at a time; installs the handler for the object's life.
    explicit TTerminationSignal(QObject* parent = nullptr);
    ~TTerminationSignal() override;
    TTerminationSignal(const TTerminationSignal&) = delete;
    TTerminationSignal& operator=(const TTerminationSignal&) = delete;

Q_SIGNALS:
    void Requested();

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace ds
