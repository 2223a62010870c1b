// The clipboard of the project tree: the registered one or the program's own.

#include "projectui/i_text_clipboard.h"

#include <string>

namespace ds {

ITextClipboard::~ITextClipboard() = default;

namespace {

// Serves until the widget library registers the system clipboard, and in tests.
class TProgramClipboard final : public ITextClipboard {
public:
    [[nodiscard]] std::optional<std::string> Text() const override { return m_text; }
    void SetText(std::string_view text) override { m_text = std::string(text); }

private:
    std::optional<std::string> m_text;
};

ITextClipboard*& Registered() {
    static ITextClipboard* clipboard = nullptr;
    return clipboard;
}

} // namespace

ITextClipboard& TextClipboard() {
    static TProgramClipboard own;
    ITextClipboard* const registered = Registered();
    return registered != nullptr ? *registered : own;
}

void SetTextClipboard(ITextClipboard* clipboard) {
    Registered() = clipboard;
}

} // namespace ds
