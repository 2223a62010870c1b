#pragma once

// The style's standard icons on the main window's tool bar (and the wait window's picture), with
// the pictures of each size read when that size is first drawn rather than all when the icon is
// made.

#include <QIcon>
#include <QStyle>

namespace ds {

// The icon QStyle::standardIcon gives for which. Where the style draws it from its own pictures
// in several sizes (the plain Fusion style without an icon theme), the icon reads only the
// pictures of the sizes drawn, when first drawn: the tool bar's size, not the largest at 128
// pixels. It draws as the style's icon does. Elsewhere it is the style's icon itself.
[[nodiscard]] QIcon ToolButtonIcon(const QStyle& style, QStyle::StandardPixmap which);

// Whether ToolButtonIcon reads this icon's pictures when first drawn (tests).
[[nodiscard]] bool ToolButtonIconReadOnDemand(const QStyle& style, QStyle::StandardPixmap which);

} // namespace ds
