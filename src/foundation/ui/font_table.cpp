/*
 * Swaps a requested font name for a family from a fixed table and builds the QFont on the result.
 * A name without an entry goes to Qt as given.
 */
#include "foundation/ui/font_table.h"

#include "foundation/ascii.h"
#include "foundation/ui/qt_text.h"

#include <array>
#include <utility>

namespace ds {

std::string InstalledFontFamily(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> Table{{
        {"Courier New", "Liberation Mono"},
        {"Courier", "Liberation Mono"},
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"MS Sans Serif", "DejaVu Sans"},
        {"Tahoma", "DejaVu Sans"},
        {"Small Fonts", "DejaVu Sans"},
    }};
    for (const auto& [from, to] : Table) {
        if (SameText(from, name)) {
            return std::string(to);
        }
    }
    return std::string(name);
}

QFont MakeInstalledFont(std::string_view name, int points, bool bold, bool italic) {
    // Zero or a negative size becomes 10 points, as Qt would otherwise choose a default that
    // depends on the system.
    QFont font(ToQString(InstalledFontFamily(name)), points > 0 ? points : 10);
    font.setBold(bold);
    font.setItalic(italic);
    // Testing the mapped name covers "Courier New", "Courier" and "Liberation Mono" itself.
    if (SameText(InstalledFontFamily(name), "Liberation Mono")) {
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
    }
    return font;
}

} // namespace ds
