#pragma once
// Where a user clicks a row of the project panel's tree: on its text, not on its arrow or icon.

#include "projectui/project_tree.h"
#include "projectui/ui/project_tree_widget.h"

#include <QModelIndex>
#include <QPoint>
#include <QRect>

#include <optional>

namespace ds::test {

// The point just inside the text of the item's row, the row scrolled into view; none when the
// row shows no text.
inline std::optional<QPoint> PanelRowTextPoint(TProjectTreeWidget& view, const TTreeItem& item) {
    const QModelIndex index = view.Model().IndexOf(&item);
    view.scrollTo(index);
    const QRect rect = view.visualRect(index);
    for (QPoint point(rect.left(), rect.center().y()); point.x() < rect.right(); ++point.rx()) {
        if (view.PartAt(point) == TItemPart::Text) {
            return point + QPoint(2, 0);
        }
    }
    return std::nullopt;
}

} // namespace ds::test
