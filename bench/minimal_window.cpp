// The reference of the start-time benchmark (start_time.py): a Qt Widgets program that shows
// one window and prints "shown" once the window's first frame is painted, as the program does
// with DS_REPORT_SHOWN set.

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

namespace {

class TFirstPaint final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            // After this paint is done and flushed.
            QTimer::singleShot(0, this, [] {
                std::fputs("shown\n", stdout);
                std::fflush(stdout);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    TFirstPaint firstPaint;
    window.installEventFilter(&firstPaint);
    window.resize(800, 600);
    window.show();
    return QApplication::exec();
}
