#pragma once
// What the source editor service asks of its window beyond the view: showing and hiding it,
// placing it, and the modal window that compares a file with other contents. TEditorWin
// implements it.

#include <string>
#include <string_view>

namespace ds {

class IEditorWindowShell {
public:
    virtual ~IEditorWindowShell();
    virtual void ShowEditorWindow(bool focus) = 0;
    virtual void HideEditorWindow() = 0;
    [[nodiscard]] virtual bool EditorWindowShown() const = 0;
    virtual void PlaceEditorWindow(int left, int top, int width, int height) = 0;
    // Shows file read-only beside otherText in a modal window.
    virtual void ShowTextModal(const std::string& file, const std::string& otherText) = 0;
};

} // namespace ds
