#pragma once
// The check-list question of generation: a list of files, each with a check box, that the user
// may narrow down before the driver writes or deletes them. The shell's dialog implements it;
// headless every file stays checked and the answer is OK.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// One question. extraCommand, when set with extraCaption, is the dialog's extra button; it gets
// the index in items of the selected item.
struct TCheckListRequest {
    std::string caption;
    std::string headerText;
    std::vector<std::string> items;
    std::string extraCaption;
    std::function<void(int)> extraCommand;
    bool hideCancel = false;
    // The help topic F1 shows in the dialog; empty: its opener's.
    std::string helpTopic;
};

class ICheckListDialog {
public:
    virtual ~ICheckListDialog();
    // On OK checked becomes the checked items (from the last item to the first) and the answer
    // is true; on Cancel checked stays as it was passed and the answer is false. An item is
    // checked at the start when checked holds its text.
    [[nodiscard]] virtual bool RunCheckListDialog(const TCheckListRequest& request,
                                                  std::vector<std::string>& checked) = 0;
};

// Answers OK without changing the list.
class TNullCheckListDialog final : public ICheckListDialog {
public:
    [[nodiscard]] bool RunCheckListDialog(const TCheckListRequest&,
                                          std::vector<std::string>&) override {
        return true;
    }
};

// The registered dialog, the headless one until then (and after nullptr); the caller keeps
// ownership.
[[nodiscard]] ICheckListDialog& CheckListDialog();
void SetCheckListDialog(ICheckListDialog* dialog);

} // namespace ds
