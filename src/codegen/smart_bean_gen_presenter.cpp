/*
 * Turns the question into one blocking call: choices arrive through Select while RunModal runs.
 */
#include "codegen/smart_bean_gen_presenter.h"

#include "items/i_shell.h"

namespace ds {

ISmartBeanGenView::~ISmartBeanGenView() = default;

int TSmartBeanGenPresenter::AskSmartBeanAction(std::string_view fileName) {
    // An earlier answer must not carry over into the next question.
    m_selected = 0;
    m_view.Open(fileName, m_selected);
    m_view.RunModal();
    return m_selected;
}

void TSmartBeanGenPresenter::Select(int index) {
    if (index >= 0 && index < static_cast<int>(SmartBeanActionItems.size())) {
        m_selected = index;
    }
}

void TSmartBeanGenPresenter::HelpClick() {
    Shell().ShowHelpTopic(SmartBeanGenHelpTopic);
}

} // namespace ds
