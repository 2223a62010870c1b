#pragma once
// A row of tabs that keeps every caption in view. The tabs leave a little less room beside their
// captions than the style gives, so a window's usual pages fit at its first width; a row still
// too short cuts the captions at their ends instead of scrolling tabs out of view (scrolling is
// left for a row too short even for the cut captions), and the hint over a cut tab then starts
// with its whole caption, before the tab's own hint.

class QTabBar;

namespace ds {

void KeepTabCaptionsInView(QTabBar& bar);

} // namespace ds
