#pragma once
// The folder dialog of the main window (with its own "New folder" button), the screen-size probe
// and the caption of the palette's active page.

#include <optional>
#include <string>
#include <string_view>

class QTabWidget;
class QWidget;

namespace ds {

// The chosen folder, or nullopt when cancelled; directory is where the dialog starts.
[[nodiscard]] std::optional<std::string> BrowseFolder(QWidget* owner, std::string_view title,
                                                      std::string_view directory);

// The screen of the widget is at least as large as the probe form (792 x 573 at 96 dpi, scaled
// to the screen's resolution); true when there is no screen to ask.
[[nodiscard]] bool ScreenLargeEnough(const QWidget& widget);

// The caption of the active palette page; empty without one.
[[nodiscard]] std::string ActivePaletteGroup(const QTabWidget& pages);

} // namespace ds
