#pragma once
// The logic of the question "Smart detection of user changes in bean modules": the module's
// file name, the five choices with the first selected, and the answer, which is the selected
// choice whatever closed the question.

#include "codegen/i_smart_bean_action.h"

#include <string>
#include <string_view>

namespace ds {

inline constexpr std::string_view SmartBeanGenLabel =
    "User changes were detected in the bean module:";
inline constexpr std::string_view SmartBeanGenDescription =
    "Generated code changed as well, and the changes cannot be maintained automatically. "
    "Changes in the generated code may be caused by different bean settings or by updated bean "
    "driver.";
inline constexpr std::string_view SmartBeanGenHelpTopic = "SmartBeanModules";

class ISmartBeanGenView {
public:
    virtual ~ISmartBeanGenView();
    // Fills the question: the file name and the selected choice (SmartBeanActionItems).
    virtual void Open(std::string_view fileName, int selected) = 0;
    // Shows it modally until the user closes it.
    virtual void RunModal() = 0;
};

class TSmartBeanGenPresenter final : public ISmartBeanAction {
public:
    explicit TSmartBeanGenPresenter(ISmartBeanGenView& view) : m_view(view) {}

    [[nodiscard]] int AskSmartBeanAction(std::string_view fileName) override;

    // The view's choice; an index outside 0 to 4 is ignored.
    void Select(int index);
    // The Help button.
    void HelpClick();
    [[nodiscard]] int Selected() const { return m_selected; }

private:
    ISmartBeanGenView& m_view;
    int m_selected = 0;
};

} // namespace ds
