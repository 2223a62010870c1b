#pragma once
// The Target CPU window's part of the project's refresh after every change: which pins and
// peripherals the beans, the CPU bean and the CPU's other connections use, marked in the window
// through the CPU views.

namespace ds {

class TProject;

// Marks every used resource while the window is shown; without a target CPU the view is cleared.
void RefreshCpuPanel(TProject& project);

} // namespace ds
