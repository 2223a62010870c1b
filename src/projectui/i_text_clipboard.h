#pragma once
// The system clipboard as the project tree uses it: plain text only. The widget library
// registers the real one; until then a clipboard private to the program serves.

#include <optional>
#include <string>
#include <string_view>

namespace ds {

class ITextClipboard {
public:
    virtual ~ITextClipboard();
    // nullopt when the clipboard holds no text.
    [[nodiscard]] virtual std::optional<std::string> Text() const = 0;
    virtual void SetText(std::string_view text) = 0;
};

// The registered clipboard, or the program's own.
[[nodiscard]] ITextClipboard& TextClipboard();
// nullptr restores the program's own; the caller keeps ownership.
void SetTextClipboard(ITextClipboard* clipboard);

} // namespace ds
