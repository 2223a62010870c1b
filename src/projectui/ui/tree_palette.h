#pragma once
// The grey text of a project window's tree while the generated code is frozen.

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace ds {

// Gives the tree's text the disabled grey (grey) or the system's colours back, in every colour
// group: never the group the window happens to be in, which while the busy state disables the
// windows is the disabled group's grey.
inline void SetTreeTextGrey(QWidget& tree, bool grey) {
    const QPalette system = QApplication::palette(&tree);
    QPalette palette = tree.palette();
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text,
                         system.color(grey ? QPalette::Disabled : group, QPalette::Text));
    }
    tree.setPalette(palette);
}

} // namespace ds
