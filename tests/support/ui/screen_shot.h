#pragma once
// Under a real display with DS_SHOT_DIR set (scripts/screenshots.sh), the whole screen into a
// picture of that folder to look at; nothing otherwise.

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>

#include <cstdlib>
#include <string>

namespace ds::test {

inline void ShootScreenIfAsked(const std::string& name) {
    const char* dir = std::getenv("DS_SHOT_DIR");
    QScreen* screen = QGuiApplication::primaryScreen();
    if (dir != nullptr && screen != nullptr) {
        QApplication::processEvents();
        (void)screen->grabWindow(0).save(QString::fromStdString(std::string(dir) + "/" + name));
    }
}

} // namespace ds::test
