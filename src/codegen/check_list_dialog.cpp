// The registration of the check-list question.

#include "codegen/i_check_list_dialog.h"

namespace ds {

namespace {

ICheckListDialog*& RegisteredDialog() {
    static ICheckListDialog* dialog = nullptr;
    return dialog;
}

} // namespace

ICheckListDialog::~ICheckListDialog() = default;

ICheckListDialog& CheckListDialog() {
    // The reference returned is usable even when nothing is registered or nullptr was set, since
    // the headless object steps in. A registered dialog is only pointed to, so it must outlive its
    // registration.
    static TNullCheckListDialog headless;
    ICheckListDialog* registered = RegisteredDialog();
    return registered != nullptr ? *registered : headless;
}

void SetCheckListDialog(ICheckListDialog* dialog) {
    RegisteredDialog() = dialog;
}

} // namespace ds
