/*
 * Asks the default-value question through a view: Ask fills the form, opens the view with it and
 * waits until it is closed. Meanwhile the view's choice comes in through Select, which writes to
 * the same form, so Ask reads the answer from there afterwards.
 */
#include "items/default_value_presenter.h"

#include "items/i_shell.h"

namespace ds {

IDefaultValueView::~IDefaultValueView() = default;

std::optional<int> TDefaultValuePresenter::Ask(std::string_view question,
                                               std::string_view defaultValue,
                                               std::string_view newValue, int mode) {
    m_form.question = question;
    m_form.defaultValue = defaultValue;
    m_form.defaultHint = "Current default value: " + std::string(defaultValue);
    m_form.newValue = newValue;
    m_form.newHint = "New value: " + std::string(newValue);
    // Mode 0 gives four choices and other modes five, so Select ignores index 4 in mode 0.
    m_form.choices = DefaultValueChoices(mode);
    // A loaded value: keeping the remembered one is the likely wish.
    m_form.selected = mode == 0 ? 0 : 1;
    m_view.Open(m_form);
    if (!m_view.RunModal()) {
        return std::nullopt;
    }
    return m_form.selected;
}

void TDefaultValuePresenter::Select(int index) {
    if (index >= 0 && index < static_cast<int>(m_form.choices.size())) {
        m_form.selected = index;
    }
}

void TDefaultValuePresenter::HelpClick() {
    Shell().ShowHelpTopic(DefaultValueHelpTopic);
}

} // namespace ds
