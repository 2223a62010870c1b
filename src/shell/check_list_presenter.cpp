/*
 * Keeps one check flag for each text of a check-list request while a dialog edits them, and turns
 * the flags back into a list of texts. TCheckListQuestion builds a presenter for one question,
 * hands it to the dialog host and takes the texts over only when the host reports OK. The request
 * is held by reference, so it must outlive the presenter.
 */
#include "shell/check_list_presenter.h"

#include <algorithm>

namespace ds {

ICheckListDlgHost::~ICheckListDlgHost() = default;

TCheckListPresenter::TCheckListPresenter(const TCheckListRequest& request,
                                         const std::vector<std::string>& checked)
    : m_request(request), m_checked(request.items.size(), false),
      m_selected(request.items.empty() ? -1 : 0) {
    for (std::size_t i = m_request.items.size(); i-- > 0;) {
        m_checked[i] =
            std::find(checked.begin(), checked.end(), m_request.items[i]) != checked.end();
    }
}

bool TCheckListPresenter::Checked(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < m_checked.size() &&
           m_checked[static_cast<std::size_t>(index)];
}

bool TCheckListPresenter::ExtraButtonVisible() const noexcept {
    return !m_request.extraCaption.empty() && static_cast<bool>(m_request.extraCommand);
}

// Widths 120 and 200 with item height 16 and client width 180 give 200 + 16 + 8 - 180 = 44.
int TCheckListPresenter::WidthIncrease(const std::vector<int>& textWidths, int itemHeight,
                                       int clientWidth) {
    const int widest =
        textWidths.empty() ? 0 : *std::max_element(textWidths.begin(), textWidths.end());
    return std::max(0, widest + itemHeight + 8 - clientWidth);
}

void TCheckListPresenter::SetChecked(int index, bool checked) {
    if (index >= 0 && static_cast<std::size_t>(index) < m_checked.size()) {
        m_checked[static_cast<std::size_t>(index)] = checked;
    }
}

void TCheckListPresenter::Select(int index) {
    m_selected = index;
}

void TCheckListPresenter::CheckAll() {
    m_checked.assign(m_checked.size(), true);
}

void TCheckListPresenter::CheckNone() {
    m_checked.assign(m_checked.size(), false);
}

// The index handed over is whatever Select stored, without a range check, and -1 for an empty
// list.
void TCheckListPresenter::ExtraClick() {
    if (ExtraButtonVisible()) {
        m_request.extraCommand(m_selected);
    }
}

std::vector<std::string> TCheckListPresenter::CheckedTexts() const {
    std::vector<std::string> texts;
    // Items A, B, C with A and C checked give C, A.
    for (std::size_t i = m_checked.size(); i-- > 0;) {
        if (m_checked[i]) {
            texts.push_back(m_request.items[i]);
        }
    }
    return texts;
}

bool TCheckListQuestion::RunCheckListDialog(const TCheckListRequest& request,
                                            std::vector<std::string>& checked) {
    TCheckListPresenter presenter(request, checked);
    if (!m_host.Execute(presenter)) {
        return false;
    }
    checked = presenter.CheckedTexts();
    return true;
}

} // namespace ds
