/*
 * Reads and writes the system clipboard as plain text, converting between Qt's strings and
 * std::string.
 */
#include "projectui/ui/text_clipboard_qt.h"

#include "foundation/ui/qt_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace ds {

std::optional<std::string> TQtTextClipboard::Text() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // A clipboard without text gives nullopt, which callers can tell from an empty text.
    if (data == nullptr || !data->hasText()) {
        return std::nullopt;
    }
    return FromQString(data->text());
}

void TQtTextClipboard::SetText(std::string_view text) {
    QGuiApplication::clipboard()->setText(ToQString(text));
}

} // namespace ds
