#pragma once
// The editor's one settings record: font, tool bar, display and editing options, the window
// rectangle and the file history. The "Editor" desktop section stores it with the open files;
// the options dialog edits it.

#include "foundation/rect.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

struct TEditorFont {
    std::string name = "Courier New";
    int size = 10;
    bool bold = false;
    bool italic = false;
    int script = 1; // character set number
    friend bool operator==(const TEditorFont&, const TEditorFont&) = default;
};

inline constexpr std::size_t EditorHistorySize = 8;

struct TEditorSettings {
    TEditorFont Font;
    std::uint8_t ToolBarPosition = 1; // 0 hidden, 1 top, 2 bottom, 3 left, 4 right, 5, 6 floating
    bool FrameLine = false;
    bool NoHorizScrollBar = false;
    bool SyntaxHighlighting = true;
    bool ShowLineNumbers = false;
    bool PreserveCurPosDuringPaste = false;
    bool UseTabChar = false;
    bool ModulesInOneWindow = true;
    std::vector<std::string> FileHistory; // newest last
    TRect Rect{};                         // all 0: not valid
    std::uint8_t TabSize = 8;
    std::uint8_t HintDelay = 2; // tenths of a second; 0: no parameter hint
    friend bool operator==(const TEditorSettings&, const TEditorSettings&) = default;
};

// Moves a present name (case ignored) to the end or appends it, then keeps the newest eight.
void AddToFileHistory(TEditorSettings& settings, std::string_view name);

// The label under the hint-delay track bar at position p.
[[nodiscard]] std::string HintDelayLabel(int p);

} // namespace ds
