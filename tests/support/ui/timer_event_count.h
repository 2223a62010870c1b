#pragma once
// Counts the timer events the application delivers while it lives, and names their receivers:
// what wakes a program that should be sleeping.

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTest>

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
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
    // Waits in windows of ms milliseconds until one passes without a timer event other than Qt's
    // cache trimming (at most tries windows): the steps that follow a start or a command end in
    // their own time on a loaded machine, but a program that keeps waking itself never settles.
    bool Settle(int ms, int tries) {
        for (int i = 0; i < tries; ++i) {
            std::vector<std::string> woken = During(ms);
            std::erase_if(woken, [](const std::string& r) {
                return r.starts_with("QPMCache ") || r.starts_with("QFontCache ");
            });
            if (woken.empty()) {
                return true;
            }
        }
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer) {
            // A QTimer is named by its owner, which is what the reader knows.
            const QObject* named = watched->parent() != nullptr ? watched->parent() : watched;
            m_receivers.push_back(ClassOf(*watched) + " of " + ClassOf(*named) + " " +
                                  named->objectName().toStdString());
        }
        return false;
    }

private:
    // Qt's own helpers without a meta-object of their own (its font cache) all call themselves
    // QObject: their C++ type tells them apart.
    static std::string ClassOf(const QObject& object) {
        const char* name = object.metaObject()->className();
        if (std::strcmp(name, "QObject") != 0) {
            return name;
        }
        int status = 0;
        const std::unique_ptr<char, decltype(&std::free)> type(
            abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status), &std::free);
        return status == 0 && type != nullptr ? std::string(type.get()) : std::string(name);
    }

    std::vector<std::string> m_receivers;
};

} // namespace ds::test
