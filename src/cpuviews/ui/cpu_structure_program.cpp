/*
 * Keeps at most one structure window alive and connects it to the main window and the desktop
 * data. Show creates the window when there is none, registers it and sets its callbacks; closing
 * it stores the bounds, takes it off the main window and leaves the pointer empty. One desktop
 * rectangle is shared by Show, the callbacks and the arranging entry.
 */
#include "cpuviews/ui/cpu_structure_program.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/ui/cpu_structure_win.h"
#include "project/project_std.h"
#include "shell/shell_services.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/non_editing_tool.h"

namespace ds {

TCpuStructureProgram::TCpuStructureProgram(TShellServices& services, TKS_MainPanel& mainWindow)
    : m_services(services), m_mainWindow(mainWindow) {
    m_arranged.place = TArrangedPlace::PanelBounds;
    m_arranged.window = [this]() -> QWidget* { return m_window.get(); };
    m_arranged.remembered = [this] { return m_services.Desktop().cpuStructureRect; };
    m_arranged.remember = [this](const TRect& r) { m_services.Desktop().cpuStructureRect = r; };
    m_mainWindow.AddArrangedWindow(&m_arranged);
}

TCpuStructureProgram::~TCpuStructureProgram() {
    // The main window was given a pointer to a member whose callbacks capture this, so the entry
    // is withdrawn before the members go.
    m_mainWindow.RemoveArrangedWindow(&m_arranged);
    if (m_window) {
        m_mainWindow.RemoveToolWindow(m_window.get());
    }
}

TCpu* TCpuStructureProgram::ProjectCpu() const {
    TProjectStd* project = m_services.CurrentProject();
    return project != nullptr ? dynamic_cast<TCpu*>(project->TargetCpuBean()) : nullptr;
}

void TCpuStructureProgram::RememberBounds() {
    if (m_window) {
        const QRect r = m_window->geometry();
        // Right and bottom are exclusive here, unlike QRect::right(): left 100 with width 360
        // stores 460, and Show subtracts back to 360.
        m_services.Desktop().cpuStructureRect = {r.left(), r.top(), r.left() + r.width(),
                                                 r.top() + r.height()};
    }
}

void TCpuStructureProgram::Show(TComp* cpu) {
    // A component that is no TCpu yields null and does not fall back to the project's CPU.
    TCpu* shown = cpu != nullptr ? dynamic_cast<TCpu*>(cpu) : ProjectCpu();
    if (!m_window) {
        m_window = std::make_unique<TCpuStructureWin>(&m_mainWindow.BeanImageList());
        m_window->setAttribute(Qt::WA_QuitOnClose, false);
        m_window->onClosed = [this] {
            RememberBounds();
            if (m_window) {
                m_mainWindow.RemoveToolWindow(m_window.get());
                // This runs inside the window's own close event, so deletion waits for the event
                // loop; the released pointer makes the next Show build a new window.
                m_window.release()->deleteLater();
            }
        };
        m_mainWindow.AddToolWindow(m_window.get());
        TNonEditingTool::Follow(*m_window, m_mainWindow.Presenter());
    }
    m_window->ShowFor(shown);
    const TRect r = m_services.Desktop().cpuStructureRect;
    // An empty or inverted rectangle is ignored, and the window keeps its own geometry.
    if (r.left < r.right && r.top < r.bottom) {
        m_window->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    // From now on every move and resize of the shown window is remembered.
    m_window->onBoundsChanged = [this] { RememberBounds(); };
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    RememberBounds();
}

void TCpuStructureProgram::Refresh() {
    // Without the null test, a window showing no CPU would match a project that has none.
    if (m_window && m_window->Presenter().ShownCpu() != nullptr &&
        m_window->Presenter().ShownCpu() == ProjectCpu()) {
        m_window->Refresh();
    }
}

void TCpuStructureProgram::CpuDestroyed(const TCpu& cpu) {
    if (m_window && m_window->Presenter().ShownCpu() == &cpu) {
        m_window->ShowFor(nullptr);
    }
}

} // namespace ds
