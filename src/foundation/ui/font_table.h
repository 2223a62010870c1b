#pragma once
// The font names the system's settings and windows use ("Courier New", "Arial", ...) mapped to
// fonts installed with the program's packages (Liberation, DejaVu), so every machine shows the
// same shapes and widths. The one table of such names.

#include <QFont>

#include <string>
#include <string_view>

namespace ds {

// The installed family that stands for a font name; other names are kept as they are.
[[nodiscard]] std::string InstalledFontFamily(std::string_view name);

// A font of that name and size in points.
[[nodiscard]] QFont MakeInstalledFont(std::string_view name, int points, bool bold, bool italic);

} // namespace ds
