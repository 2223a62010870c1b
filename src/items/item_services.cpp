// The registered services of the item units.

#include "items/i_item_owner.h"
#include "items/i_shell.h"
#include "items/i_source_editor.h"

namespace ds {

IItemOwner::~IItemOwner() = default;
IShell::~IShell() = default;
ISourceEditor::~ISourceEditor() = default;

namespace {

// Returns a reference to the pointer itself, so the getter and the setter work on the same slot;
// null means that no owner is set.
IItemOwner*& OwnerSlot() {
    static IItemOwner* owner = nullptr;
    return owner;
}

IShell*& ShellSlot() {
    static IShell* shell = nullptr;
    return shell;
}

ISourceEditor*& EditorSlot() {
    static ISourceEditor* editor = nullptr;
    return editor;
}

} // namespace

IItemOwner& ItemOwner() {
    static TNullItemOwner standIn;
    IItemOwner* const owner = OwnerSlot();
    return owner != nullptr ? *owner : standIn;
}

void SetItemOwner(IItemOwner* owner) {
    OwnerSlot() = owner;
}

IShell& Shell() {
    static TNullShell standIn;
    IShell* const shell = ShellSlot();
    return shell != nullptr ? *shell : standIn;
}

void SetShell(IShell* shell) {
    // Only the pointer is kept, so the shell must be replaced or cleared here before it is
    // destroyed.
    ShellSlot() = shell;
}

ISourceEditor& SourceEditor() {
    static TNullSourceEditor standIn;
    ISourceEditor* const editor = EditorSlot();
    return editor != nullptr ? *editor : standIn;
}

void SetSourceEditor(ISourceEditor* editor) {
    EditorSlot() = editor;
}

} // namespace ds
