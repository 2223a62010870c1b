#pragma once
// The expand commands of a tree's local menu, shared by the CPU browsing windows.

class QAction;
class QMenu;
class QTreeWidget;

namespace ds {

struct TTreeExpandActions {
    QAction* expandCollapse = nullptr; // the menu's default: toggles the current item
    QAction* expandAll = nullptr;      // the current item's whole branch
    QAction* collapseAll = nullptr;
};

// Adds "Expand", "Expand all" and "Collapse all" to the menu, acting on the tree's current item.
TTreeExpandActions AddTreeExpandActions(QMenu& menu, QTreeWidget& tree);

} // namespace ds
