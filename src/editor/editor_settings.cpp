/*
 * Keeps the list of recently used files short and free of repeats, and turns a hint delay in
 * tenths of a second into a label.
 */
#include "editor/editor_settings.h"

#include "foundation/ascii.h"

#include <algorithm>

namespace ds {

void AddToFileHistory(TEditorSettings& settings, std::string_view name) {
    auto& history = settings.FileHistory;
    const auto it = std::find_if(history.begin(), history.end(),
                                 [&](const std::string& n) { return SameText(n, name); });
    if (it != history.end()) {
        history.erase(it);
    }
    history.emplace_back(name);
    while (history.size() > EditorHistorySize) {
        history.erase(history.begin());
    }
}

std::string HintDelayLabel(int p) {
    if (p <= 0) {
        return "Hint delay: off";
    }
    if (p < 10) {
        return "Hint delay: " + std::to_string(p * 100) + " ms";
    }
    // Division and remainder split the tenths: 25 gives "2.5 sec", 10 gives "1.0 sec".
    return "Hint delay: " + std::to_string(p / 10) + "." + std::to_string(p % 10) + " sec";
}

} // namespace ds
