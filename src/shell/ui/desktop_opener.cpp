/*
 * Passes local files and a limited set of addresses to the desktop's default programs.
 */
#include "shell/ui/desktop_opener.h"

#include "foundation/ui/qt_text.h"

#include <QDesktopServices>
#include <QUrl>

namespace ds {

bool TDesktopOpener::OpenFile(std::string_view path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(path)));
}

bool TDesktopOpener::OpenUrl(std::string_view url) {
    const QUrl address(ToQString(url), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    // Only these three schemes go on; an address without a scheme yields an empty one and is
    // refused.
    if (!address.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
         scheme != QLatin1String("file"))) {
        return false;
    }
    return QDesktopServices::openUrl(address);
}

} // namespace ds
