#include "project/choose_shared_bean_presenter.h"

#include "items/i_shell.h"

namespace ds {

IChooseSharedBeanView::~IChooseSharedBeanView() = default;

std::optional<int> TChooseSharedBeanPresenter::Choose(std::string_view header,
                                                      const TSharedBeanChoices& choices) {
    m_lineCount = static_cast<int>(choices.lines.size());
    m_selected = m_lineCount > 0 ? 0 : -1;
    m_view.Open(header, choices, m_selected);
    if (!m_view.RunModal() || m_selected < 0) {
        return std::nullopt;
    }
    return m_selected;
}

void TChooseSharedBeanPresenter::Select(int row) {
    m_selected = row >= 0 && row < m_lineCount ? row : -1;
}

bool TChooseSharedBeanPresenter::CanClose(bool ok) const {
    return !ok || m_selected >= 0;
}

void TChooseSharedBeanPresenter::HelpClick() {
    // A page of the book named with its folder: a topic would be looked for in DOCs\DOCs.
    Shell().BuildHelpPage(ChooseSharedBeanHelpPage, "");
}

} // namespace ds
