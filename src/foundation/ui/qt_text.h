#pragma once
// The one conversion between the model's byte strings and Qt's text: model text is UTF-8, so
// names and messages cross the edge unchanged.

#include <QString>

#include <string>
#include <string_view>

namespace ds {

[[nodiscard]] inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

[[nodiscard]] inline std::string FromQString(const QString& text) {
    return text.toUtf8().toStdString();
}

} // namespace ds
