#pragma once
// The questions of the tool macros on the screen: the question box of "$?PARAM(" (a prompt and
// an edit line with the default) and the open-file dialog of "$?FILE(". Registered for the
// program's life by the program host.

#include "shell/tool_macros.h"

#include <memory>

class QDialog;
class QWidget;

namespace ds {

// The question box of "$?PARAM(": the prompt above an edit line holding text ("EditLine"), OK and
// Cancel.
[[nodiscard]] std::unique_ptr<QDialog> MakeToolQuestionBox(std::string_view caption,
                                                           std::string_view prompt,
                                                           std::string_view text,
                                                           QWidget* parent = nullptr);

class TToolQuestionsDlg final : public IToolQuestions {
public:
    [[nodiscard]] std::optional<std::string> AskToolParameter(std::string_view caption,
                                                              std::string_view prompt,
                                                              std::string_view text) override;
    [[nodiscard]] std::optional<std::string> AskToolFile(std::string_view title,
                                                         std::string_view folder) override;
};

} // namespace ds
