// The reference of the start-time benchmark (start_time.py): a Qt Widgets program that shows
// one window and prints "shown" once the events of its first showing are handled, as the
// program does with DS_REPORT_SHOWN set.

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    QTimer::singleShot(0, &window, [] {
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
    });
    return QApplication::exec();
}
