#pragma once
// The user colours of the source editor, one set per program: the colouring classes, the line
// numbers, the compare's inserted and changed lines, and the matched brackets and keywords.
// Registered with the user colour registry on first use.

#include "foundation/user_colors.h"

namespace ds {

// Values are 0x00BBGGRR.
struct TEditorColors {
    TColorValue multiLineComment = 0x808080;
    TColorValue singleLineComment = 0x808080;
    TColorValue delimiter = 0xFF0000;       // blue
    TColorValue keyword = 0x800000;         // navy
    TColorValue number = 0x800080;          // purple
    TColorValue string = 0x008000;          // green
    TColorValue lineNumbers = 0x808000;     // teal
    TColorValue insertedLine = 0x00FF00;    // lime
    TColorValue changedLine = 0xF0FBFF;     // cream
    TColorValue changedChar = 0x0000FF;     // red
    TColorValue parenthesis = 0x00FF00;     // lime
    TColorValue matchedKeywords = 0xFF00FF; // fuchsia
};

[[nodiscard]] TEditorColors& EditorColors();
void RegisterEditorColors(TEditorColors& colors, TUserColorRegistry& registry);

} // namespace ds
