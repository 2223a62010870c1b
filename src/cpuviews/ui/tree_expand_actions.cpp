/*
 * Adds three entries to a given menu that unfold or fold the branch under a given tree's current
 * item, and hands back the actions; the item is looked up when an entry is chosen, not when the
 * menu is built.
 */
#include "cpuviews/ui/tree_expand_actions.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace ds {
namespace {

void SetExpandedAll(QTreeWidgetItem* item, bool expanded) {
    item->setExpanded(expanded);
    for (int i = 0; i < item->childCount(); ++i) {
        SetExpandedAll(item->child(i), expanded);
    }
}

} // namespace

TTreeExpandActions AddTreeExpandActions(QMenu& menu, QTreeWidget& tree) {
    TTreeExpandActions actions;
    actions.expandCollapse = menu.addAction(QStringLiteral("Expand"));
    menu.setDefaultAction(actions.expandCollapse);
    // The tree is the connection's context object, so Qt drops the connection when the tree is
    // destroyed and the captured reference is not used after that.
    QObject::connect(actions.expandCollapse, &QAction::triggered, &tree, [&tree] {
        if (QTreeWidgetItem* item = tree.currentItem()) {
            item->setExpanded(!item->isExpanded());
        }
    });
    actions.expandAll = menu.addAction(QStringLiteral("Expand all"));
    QObject::connect(actions.expandAll, &QAction::triggered, &tree, [&tree] {
        if (QTreeWidgetItem* item = tree.currentItem()) {
            SetExpandedAll(item, true);
        }
    });
    actions.collapseAll = menu.addAction(QStringLiteral("Collapse all"));
    QObject::connect(actions.collapseAll, &QAction::triggered, &tree, [&tree] {
        if (QTreeWidgetItem* item = tree.currentItem()) {
            SetExpandedAll(item, false);
        }
    });
    return actions;
}

} // namespace ds
