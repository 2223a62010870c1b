#pragma once
// The program's CPU Structure window: made on first use, freed when closed; its rectangle is
// the one the desktop file keeps in its "CpuStructure" section.

#include "shell/ui/arranged_window.h"

#include <memory>

namespace ds {

class TComp;
class TCpu;
class TCpuStructureWin;
class TImageList;
class TKS_MainPanel;
class TShellServices;

class TCpuStructureProgram final {
public:
    TCpuStructureProgram(TShellServices& services, TKS_MainPanel& mainWindow);
    ~TCpuStructureProgram();
    TCpuStructureProgram(const TCpuStructureProgram&) = delete;
    TCpuStructureProgram& operator=(const TCpuStructureProgram&) = delete;

    // Shows the structure of the CPU bean, the project's target CPU when none is given.
    void Show(TComp* cpu);
    // Refreshes the open window while it shows the project's target CPU.
    void Refresh();
    // The CPU bean is going away: the window lets go of it.
    void CpuDestroyed(const TCpu& cpu);
    [[nodiscard]] TCpuStructureWin* Window() const { return m_window.get(); }

private:
    [[nodiscard]] TCpu* ProjectCpu() const;
    void RememberBounds();

    TShellServices& m_services;
    TKS_MainPanel& m_mainWindow;
    std::unique_ptr<TCpuStructureWin> m_window;
    // On the project panel's bounds in the default arrangement.
    TArrangedWindow m_arranged;
};

} // namespace ds
