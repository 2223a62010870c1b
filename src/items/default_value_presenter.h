#pragma once
// The logic of the question "Default value": the question, the remembered and the new value
// with their hints, the choices of the mode with its preselected one, and the answer, which
// counts only when the question is closed with OK.

#include "items/glbl_item.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

inline constexpr std::string_view DefaultValueCaption = "Default value";
inline constexpr std::string_view DefaultValueHelpTopic = "BeanInspDefaultValue";

// What the question shows.
struct TDefaultValueForm {
    std::string question;
    std::string defaultValue;
    std::string defaultHint; // "Current default value: " + the value
    std::string newValue;
    std::string newHint; // "New value: " + the value
    std::vector<std::string> choices;
    int selected = 0;
};

class IDefaultValueView {
public:
    virtual ~IDefaultValueView();
    virtual void Open(const TDefaultValueForm& form) = 0;
    // Shows it modally; true when it was closed with OK (closing the window only hides it).
    [[nodiscard]] virtual bool RunModal() = 0;
};

class TDefaultValuePresenter final : public IDefaultValueQuestion {
public:
    explicit TDefaultValuePresenter(IDefaultValueView& view) : m_view(view) {}

    [[nodiscard]] std::optional<int> Ask(std::string_view question, std::string_view defaultValue,
                                         std::string_view newValue, int mode) override;

    // The view's choice; an index outside the shown choices is ignored.
    void Select(int index);
    void HelpClick();
    [[nodiscard]] const TDefaultValueForm& Form() const { return m_form; }

private:
    IDefaultValueView& m_view;
    TDefaultValueForm m_form;
};

} // namespace ds
