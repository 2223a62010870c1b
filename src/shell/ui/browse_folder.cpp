/*
 * Small Qt helpers that turn a folder dialog, a screen and a tab widget into plain strings and a
 * yes or no, so callers need not handle Qt's empty or missing results.
 */
#include "shell/ui/browse_folder.h"

#include "foundation/ui/qt_text.h"
#include "shell/small_controls.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QWidget>

namespace ds {

std::optional<std::string> BrowseFolder(QWidget* owner, std::string_view title,
                                        std::string_view directory) {
    const QString chosen = QFileDialog::getExistingDirectory(
        owner, ToQString(title), ToQString(directory), QFileDialog::ShowDirsOnly);
    // Qt reports a cancelled dialog as an empty string.
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return FromQString(chosen);
}

bool ScreenLargeEnough(const QWidget& widget) {
    const QScreen* screen = widget.screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return true;
    }
    // The required size grows with the resolution: at 144 dpi the scale is 1.5, so 792 x 573
    // becomes 1188 x 859, the fraction being cut off.
    const double scale = screen->logicalDotsPerInch() / 96.0;
    const QSize size = screen->size();
    return ScreenLargeEnough(size.width(), size.height(),
                             static_cast<int>(ProbeClientWidth * scale),
                             static_cast<int>(ProbeClientHeight * scale));
}

std::string ActivePaletteGroup(const QTabWidget& pages) {
    const int index = pages.currentIndex();
    // The index is -1 when the tab widget has no pages.
    if (index < 0) {
        return {};
    }
    return FromQString(pages.tabText(index));
}

} // namespace ds
