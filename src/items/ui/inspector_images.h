#pragma once
// The 35 small pictures of the inspector (11 × 11): status signs and value buttons, by the
// index items store ("INSP_LIST" 0 … "INSP_OPENGRP_DSBL" 34). They are our own, drawn here once.

#include <QPixmap>

namespace ds {

inline constexpr int InspectorImageCount = 35;
inline constexpr int InspectorImageSize = 11;

// An empty picture for an index out of range.
[[nodiscard]] const QPixmap& InspectorImage(int index);

} // namespace ds
