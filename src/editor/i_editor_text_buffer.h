#pragma once
// The text of the editor's control as the key commands and keyword marks see it: lines without
// their line ends, the caret and selection as line and column, and edits of a range. The editor
// widget implements it over its text control; tests over a list of lines.

#include <string>
#include <string_view>

namespace ds {

struct TTextPos {
    int line = 0;
    int col = 0; // 0-based byte column
    friend bool operator==(const TTextPos&, const TTextPos&) = default;
};

class IEditorTextBuffer {
public:
    virtual ~IEditorTextBuffer();
    [[nodiscard]] virtual int LineCount() const = 0;
    [[nodiscard]] virtual std::string Line(int line) const = 0;
    [[nodiscard]] virtual TTextPos Caret() const = 0;
    // The other end of the selection; the caret when nothing is selected.
    [[nodiscard]] virtual TTextPos Anchor() const = 0;
    virtual void Select(TTextPos anchor, TTextPos caret) = 0;
    // Replaces the text from one position to another (within or across lines) and puts the
    // caret after the new text.
    virtual void Replace(TTextPos from, TTextPos to, std::string_view text) = 0;
    // Word delimiter characters of the control.
    [[nodiscard]] virtual std::string Separators() const = 0;
    // Brackets one user step: everything between is undone at once.
    virtual void BeginEdit() = 0;
    virtual void EndEdit() = 0;
};

} // namespace ds
