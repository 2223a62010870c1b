#pragma once
// The system clipboard behind ITextClipboard: plain text through QClipboard. The program
// registers one with SetTextClipboard for its lifetime.

#include "projectui/i_text_clipboard.h"

namespace ds {

class TQtTextClipboard final : public ITextClipboard {
public:
    [[nodiscard]] std::optional<std::string> Text() const override;
    void SetText(std::string_view text) override;
};

} // namespace ds
