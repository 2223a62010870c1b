/*
 * Hands out the one set of editor colours and makes it known to the user colour registry.
 * EditorColors builds the set and registers it on the first call; later calls return the same
 * object.
 */
#include "editor/editor_colors.h"

namespace ds {

// The registry is given the address of each field, so colors must stay in place for as long as the
// registry uses it.
void RegisterEditorColors(TEditorColors& colors, TUserColorRegistry& registry) {
    registry.RegisterUserColor("Editor - Multi-Line Comment (text)", &colors.multiLineComment);
    registry.RegisterUserColor("Editor - Single-Line Comment (text)", &colors.singleLineComment);
    registry.RegisterUserColor("Editor - Delimiter (text)", &colors.delimiter);
    registry.RegisterUserColor("Editor - Keyword (text)", &colors.keyword);
    registry.RegisterUserColor("Editor - Number (text)", &colors.number);
    registry.RegisterUserColor("Editor - String (text)", &colors.string);
    registry.RegisterUserColor("Editor - Line Numbers (text)", &colors.lineNumbers);
    registry.RegisterUserColor("Editor - Diff - Inserted Line (back)", &colors.insertedLine);
    registry.RegisterUserColor("Editor - Diff - Changed Line (back)", &colors.changedLine);
    registry.RegisterUserColor("Editor - Diff - Changed Char (text)", &colors.changedChar);
    registry.RegisterUserColor("Editor - Parenthesis (text)", &colors.parenthesis);
    registry.RegisterUserColor("Editor - Corresponding Keywords (text)", &colors.matchedKeywords);
}

TEditorColors& EditorColors() {
    static TEditorColors colors;
    // Initialized once, after colors above, whose addresses it passes on.
    static const bool registered = [] {
        RegisterEditorColors(colors, UserColors());
        return true;
    }();
    (void)registered;
    return colors;
}

} // namespace ds
