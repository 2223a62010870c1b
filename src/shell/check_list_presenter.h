#pragma once
// The check-list dialog's presenter: the texts with their checks, "All", "None" and the extra
// command, for the generation driver's reviews and the saving or closing of several projects.
// TCheckListQuestion answers the driver's check-list question through a dialog host.

#include "codegen/i_check_list_dialog.h"

#include <string>
#include <vector>

namespace ds {

class TCheckListPresenter final {
public:
    // Checks every item that is in checked (exact match; duplicates there count once).
    TCheckListPresenter(const TCheckListRequest& request, const std::vector<std::string>& checked);

    [[nodiscard]] const TCheckListRequest& Request() const noexcept { return m_request; }
    [[nodiscard]] bool Checked(int index) const;
    [[nodiscard]] int Selected() const noexcept { return m_selected; }
    [[nodiscard]] bool ExtraButtonVisible() const noexcept;
    [[nodiscard]] bool CancelVisible() const noexcept { return !m_request.hideCancel; }
    // How much wider the dialog must be so the widest text shows: the widest text plus the item
    // height plus 8 beyond the list's client width, else 0.
    [[nodiscard]] static int WidthIncrease(const std::vector<int>& textWidths, int itemHeight,
                                           int clientWidth);

    void SetChecked(int index, bool checked);
    void Select(int index);
    void CheckAll();
    void CheckNone();
    void ExtraClick();
    // The checked texts, from the last item to the first.
    [[nodiscard]] std::vector<std::string> CheckedTexts() const;

private:
    const TCheckListRequest& m_request;
    std::vector<bool> m_checked;
    int m_selected;
};

// Shows a presenter's dialog modally; true when it was closed with OK.
class ICheckListDlgHost {
public:
    virtual ~ICheckListDlgHost();
    [[nodiscard]] virtual bool Execute(TCheckListPresenter& presenter) = 0;
};

// The check-list question answered by the dialog: OK gives the checked texts, Cancel leaves the
// caller's list as it was passed.
class TCheckListQuestion final : public ICheckListDialog {
public:
    explicit TCheckListQuestion(ICheckListDlgHost& host) : m_host(host) {}
    [[nodiscard]] bool RunCheckListDialog(const TCheckListRequest& request,
                                          std::vector<std::string>& checked) override;

private:
    ICheckListDlgHost& m_host;
};

} // namespace ds
