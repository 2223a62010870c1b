#pragma once
// Helpers the source editor presenter's files share: the parts of a file name and the editor's
// text as lines.

#include "editor/editor_win_presenter.h"

#include <string>
#include <string_view>
#include <vector>

namespace ds {

// The folder of a path, "." and ".." folded, with its trailing '/'; empty when there is none.
[[nodiscard]] std::string DirOf(std::string_view path);
[[nodiscard]] std::string NameOf(std::string_view path);
// The name without its last extension.
[[nodiscard]] std::string BaseOf(std::string_view name);
// The last extension without its dot; empty when there is none.
[[nodiscard]] std::string ExtOf(std::string_view name);
// The lines of a text split at '\n', each without a trailing '\r'.
[[nodiscard]] std::vector<std::string> SplitEditorLines(std::string_view text);
[[nodiscard]] TBookmarks NoBookmarks();

} // namespace ds
