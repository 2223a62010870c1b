#pragma once
// The logic of the string list editor ("String List Editor"): the size it reopens with, loading
// and saving its lines, and the check on closing that offers to remove non-printable characters.
// The dialog shows the lines and forwards its buttons here; questions go through the message box
// service.

#include <string>
#include <string_view>
#include <vector>

namespace ds {

// The editor's size between uses, for the whole program.
struct TStrngListEditorSize {
    int width = 450;
    int height = 333;
};
[[nodiscard]] TStrngListEditorSize& StrngListEditorSize();
inline constexpr int StrngListEditorMinWidth = 400;
inline constexpr int StrngListEditorMinHeight = 200;

inline constexpr std::string_view StrngListEditorCaption = "String List Editor";
inline constexpr std::string_view StrngListCheckingCaption = "Checking text ...";
inline constexpr std::string_view NonPrintableQuestion =
    "String list contains non-printable characters, do you want to remove it automatically?";

class IStrngListEditorView {
public:
    virtual ~IStrngListEditorView();
    virtual void SetCaption(std::string_view caption) = 0;
    virtual void SetBusyCursor(bool on) = 0;
    [[nodiscard]] virtual std::vector<std::string> Lines() const = 0;
    virtual void SetLines(const std::vector<std::string>& lines) = 0;
    // The file chosen in the open or save dialog; empty when cancelled.
    [[nodiscard]] virtual std::string AskOpenFile() = 0;
    [[nodiscard]] virtual std::string AskSaveFile() = 0;
};

class TStrngListEditorModel final {
public:
    TStrngListEditorModel(IStrngListEditorView& view, bool acceptNonPrintChars);

    // Whether the dialog may close now. A cancelled dialog and one that accepts every character
    // close at once; otherwise the first non-printable character (below 32, Tab excepted) asks
    // once whether to remove them all: No keeps the dialog open with the text unchanged.
    [[nodiscard]] bool CanClose(bool cancelled);
    // "&Load": the chosen file's lines replace the text. Errors reach the caller.
    void Load();
    // "&Save": the lines go to the chosen file, written whole or not at all.
    void Save();

private:
    IStrngListEditorView& m_view;
    bool m_acceptNonPrintChars;
};

} // namespace ds
