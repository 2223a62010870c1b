#pragma once
// The Target CPU window's part of the project's refresh after every change: which pins and
// peripherals the beans, the CPU bean and the CPU's other connections use, marked in the window
// through the CPU views.

namespace ds {

class TComp;
class TProject;

// Marks every used resource while the window is shown; without a target CPU the view is cleared.
void RefreshCpuPanel(TProject& project);
// The resources of the bean selected in the project tree stand out in the shown window; none
// (nullptr) only clears the highlights.
void HighlightBeanResources(TComp* bean);

} // namespace ds
