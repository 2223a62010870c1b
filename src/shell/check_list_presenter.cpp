#include "shell/check_list_presenter.h"

#include <algorithm>

namespace ds {

ICheckListDialog::~ICheckListDialog() = default;

TCheckListPresenter::TCheckListPresenter(TCheckListRequest request,
                                         const std::vector<std::string>& checked)
    : m_request(std::move(request)), m_checked(m_request.items.size(), false),
      m_selected(m_request.items.empty() ? -1 : 0) {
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

bool TCheckListPresenter::CancelVisible() const noexcept {
    return (m_request.flags & CheckListHideCancel) == 0;
}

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

void TCheckListPresenter::ExtraClick() {
    if (ExtraButtonVisible()) {
        m_request.extraCommand(m_selected);
    }
}

std::vector<std::string> TCheckListPresenter::CheckedTexts() const {
    std::vector<std::string> texts;
    for (std::size_t i = m_checked.size(); i-- > 0;) {
        if (m_checked[i]) {
            texts.push_back(m_request.items[i]);
        }
    }
    return texts;
}

namespace {
class TCancellingCheckListDialog final : public ICheckListDialog {
public:
    bool Execute(TCheckListPresenter&) override { return false; }
};
ICheckListDialog& CancellingDialog() {
    static TCancellingCheckListDialog standIn;
    return standIn;
}
ICheckListDialog*& InstalledDialog() {
    static ICheckListDialog* dialog = &CancellingDialog();
    return dialog;
}
} // namespace

void SetCheckListDialog(ICheckListDialog* dialog) noexcept {
    InstalledDialog() = dialog != nullptr ? dialog : &CancellingDialog();
}

bool RunCheckListDialog(TCheckListRequest request, std::vector<std::string>& checked) {
    TCheckListPresenter presenter(std::move(request), checked);
    if (!InstalledDialog()->Execute(presenter)) {
        return false;
    }
    checked = presenter.CheckedTexts();
    return true;
}

} // namespace ds
