#pragma once
// Counts the timer events the application delivers while it lives, and names their receivers:
// what wakes a program that should be sleeping.

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTest>

#include <string>
#include <vector>

namespace ds::test {

class TTimerEventCount final : public QObject {
public:
    TTimerEventCount() { qApp->installEventFilter(this); }
    ~TTimerEventCount() override { qApp->removeEventFilter(this); }
    TTimerEventCount(const TTimerEventCount&) = delete;
    TTimerEventCount& operator=(const TTimerEventCount&) = delete;

    // The events of the next ms milliseconds of the event loop (which sleeps between them).
    std::vector<std::string> During(int ms) {
        m_receivers.clear();
        QTest::qWait(ms);
        return m_receivers;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer) {
            // A QTimer is named by its owner, which is what the reader knows.
            const QObject* named = watched->parent() != nullptr ? watched->parent() : watched;
            m_receivers.push_back(std::string(watched->metaObject()->className()) + " of " +
                                  named->metaObject()->className() + " " +
                                  named->objectName().toStdString());
        }
        return false;
    }

private:
    std::vector<std::string> m_receivers;
};

} // namespace ds::test
