#pragma once
// The program's CPU views: the Target CPU window over the main window's bean images, registered
// as the model's CPU views and CPU windows while what MakeProgramCpuViews made lives.

#include "shell/ui/program_host.h"

namespace ds {

class TCpuPanelWin;
class TCpuBrowsersProgram;
class TCpuStructureProgram;
class TMemoryMapProgram;
class TPrphInspWin;

[[nodiscard]] TCpuViewWindows MakeProgramCpuViews(TShellServices& services,
                                                  TKS_MainPanel& mainWindow);

// The Target CPU window of what MakeProgramCpuViews made.
[[nodiscard]] TCpuPanelWin* CpuPanelWindow(const TCpuViewWindows& views);
// The Peripheral Inspector window of what MakeProgramCpuViews made: null before something needs
// it, or made now.
[[nodiscard]] TPrphInspWin* PrphInspectorWindowIfMade(const TCpuViewWindows& views);
[[nodiscard]] TPrphInspWin* PrphInspectorWindow(const TCpuViewWindows& views);
// The Memory Map window's keeper of what MakeProgramCpuViews made.
[[nodiscard]] TMemoryMapProgram* MemoryMapProgram(const TCpuViewWindows& views);
// The CPU database browsers' keeper.
[[nodiscard]] TCpuBrowsersProgram* CpuBrowsersProgram(const TCpuViewWindows& views);
// The CPU Structure window's keeper.
[[nodiscard]] TCpuStructureProgram* CpuStructureProgram(const TCpuViewWindows& views);

} // namespace ds
