#pragma once
// What the project tree presenter asks of the screen: the tree widget adapts the presenter's
// items, repaints single rows, shows the focus and the in-place editor, the hint and the deferred
// messages the presenter posts to itself and to the panel. A null view serves tests and the
// time before the widget exists.

#include <cstdint>
#include <string_view>

namespace ds {

struct TTreeItem;

class IProjectTreeView {
public:
    virtual ~IProjectTreeView();

    // The items below the roots changed as a whole: the view reads them again.
    virtual void ItemsReset() = 0;
    // One item changed its text, icons or expansion; nothing else moved.
    virtual void ItemChanged(const TTreeItem& item) = 0;
    // Every row may show another state: repaint without reading the structure again.
    virtual void RepaintAll() = 0;
    // The focused item is now item (nullptr: none); scrolls it into view.
    virtual void FocusChanged(const TTreeItem* item) = 0;
    // Starts or cancels the in-place editor on the item with the given text.
    virtual void StartRename(const TTreeItem& item, std::string_view text) = 0;
    virtual void CancelRename() = 0;
    // The hint under the mouse changed (empty: none).
    virtual void ShowHint(std::string_view text) = 0;
    // Posts the deferred refresh: the view calls TProjectTree::HandleRefreshMessage(tick) later.
    virtual void PostRefresh(std::int64_t tick) = 0;
    // Asks the panel to re-check the project after the current event (an accepted rename).
    virtual void PostProjectCheck() = 0;
    // The in-place editor's own clipboard commands (0 copy, 1 cut, 2 paste, 3 clear).
    virtual void EditorCommand(int command) = 0;
};

class TNullProjectTreeView final : public IProjectTreeView {
public:
    void ItemsReset() override {}
    void ItemChanged(const TTreeItem&) override {}
    void RepaintAll() override {}
    void FocusChanged(const TTreeItem*) override {}
    void StartRename(const TTreeItem&, std::string_view) override {}
    void CancelRename() override {}
    void ShowHint(std::string_view) override {}
    void PostRefresh(std::int64_t) override {}
    void PostProjectCheck() override {}
    void EditorCommand(int) override {}
};

} // namespace ds
