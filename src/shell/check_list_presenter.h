#pragma once
// The check-list dialog: a list of texts with a check box each from which the user chooses
// some (the reviews of modified and unused files, saving or closing several projects). The
// presenter holds the items and their checks; the dialog shows them modally.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// Called with the index of the selected item (-1 for none).
using TCheckListCommand = std::function<void(int index)>;

inline constexpr unsigned CheckListHideCancel = 0x1;

struct TCheckListRequest {
    std::string caption;
    std::string header;
    std::vector<std::string> items;
    TCheckListCommand extraCommand; // none: no extra button
    std::string extraCaption;
    unsigned flags = 0;
};

class TCheckListPresenter final {
public:
    // Checks every item that is in checked (exact match; duplicates there count once).
    TCheckListPresenter(TCheckListRequest request, const std::vector<std::string>& checked);

    [[nodiscard]] const TCheckListRequest& Request() const noexcept { return m_request; }
    [[nodiscard]] bool Checked(int index) const;
    [[nodiscard]] int Selected() const noexcept { return m_selected; }
    [[nodiscard]] bool ExtraButtonVisible() const noexcept;
    [[nodiscard]] bool CancelVisible() const noexcept;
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
    TCheckListRequest m_request;
    std::vector<bool> m_checked;
    int m_selected;
};

// Shows the presenter's dialog modally; true when closed with OK.
class ICheckListDialog {
public:
    virtual ~ICheckListDialog();
    [[nodiscard]] virtual bool Execute(TCheckListPresenter& presenter) = 0;
};

// Shows the dialog; on OK replaces checked by the checked texts and answers true, otherwise
// leaves checked as it was passed. Without an installed dialog the answer is Cancel.
bool RunCheckListDialog(TCheckListRequest request, std::vector<std::string>& checked);
// Installs the dialog (the GUI); nullptr reinstalls the one that always cancels.
void SetCheckListDialog(ICheckListDialog* dialog) noexcept;

} // namespace ds
