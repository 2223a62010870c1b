#pragma once
// The questions of the tool macros on the screen: the question box of "$?PARAM(" (a prompt and
// an edit line with the default) and the open-file dialog of "$?FILE(". Registered for the
// program's life by the program host.

#include "shell/tool_macros.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace ds {

// The question box of the tool layer ("$?PARAM(", Go to Line): the prompt above an edit line
// holding text ("EditLine"), OK and Cancel. With a history of one entry or more, an editable
// combo box ("HistoryBox") lists it instead, holding text; halfWidth makes the box half as wide.
[[nodiscard]] std::unique_ptr<QDialog>
MakeToolQuestionBox(std::string_view caption, std::string_view prompt, std::string_view text,
                    QWidget* parent = nullptr, const std::vector<std::string>& history = {},
                    bool halfWidth = false);
// The text the user left in a question box: its combo box's or its edit line's.
[[nodiscard]] QString ToolQuestionAnswer(const QDialog& box);
// The width of a question box; a half-width one has half of it.
inline constexpr int ToolQuestionWidth = 420;

class TToolQuestionsDlg final : public IToolQuestions {
public:
    [[nodiscard]] std::optional<std::string> AskToolParameter(std::string_view caption,
                                                              std::string_view prompt,
                                                              std::string_view text) override;
    [[nodiscard]] std::optional<std::string> AskToolFile(std::string_view title,
                                                         std::string_view folder) override;
};

} // namespace ds
