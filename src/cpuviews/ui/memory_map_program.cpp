/*
 * Manages the life of the Memory Map window for the running program. ShowWindow creates it on
 * demand from the remembered rectangle, and closing it makes the pointer null again while the
 * settings stay. The desktop section and the arranged-window record are registered with other
 * objects and refer back to this one, so the destructor withdraws both before it frees the window.
 */
#include "cpuviews/ui/memory_map_program.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/ui/memory_map_win.h"
#include "project/project_std.h"
#include "shell/shell_services.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/non_editing_tool.h"

#include <QGuiApplication>
#include <QScreen>

namespace ds {

TMemoryMapProgram::TMemoryMapProgram(TShellServices& services, TKS_MainPanel& mainWindow)
    : m_services(services), m_mainWindow(mainWindow), m_section(m_settings, *this, [] {
          const QScreen* screen = QGuiApplication::primaryScreen();
          const QRect area =
              screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
          // QRect::right() is the last pixel inside, so 1 is added: an area from 0 to 1023 gives
          // 1024. For an area that does not start at 0 this is the edge's coordinate, not the
          // width.
          return TScreenSize{area.right() + 1, area.bottom() + 1};
      }) {
    (void)MemoryMapColors();
    m_services.Desktop().Register(&m_section);
    m_arranged.place = TArrangedPlace::PanelBounds;
    m_arranged.window = [this]() -> QWidget* { return m_window.get(); };
    m_arranged.remembered = [this] { return m_settings.rect; };
    m_arranged.remember = [this](const TRect& r) { m_settings.rect = r; };
    m_mainWindow.AddArrangedWindow(&m_arranged);
}

TMemoryMapProgram::~TMemoryMapProgram() {
    m_mainWindow.RemoveArrangedWindow(&m_arranged);
    m_services.Desktop().Unregister(&m_section);
    m_window.reset();
}

TRect TMemoryMapProgram::WindowBounds() const {
    if (!m_window) {
        // While the window is closed, the rectangle stored by its close event stands in.
        return m_settings.rect;
    }
    const QRect r = m_window->geometry();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void TMemoryMapProgram::Update() {
    if (m_window) {
        m_window->UpdateView();
    }
}

void TMemoryMapProgram::ShowWindow() {
    if (!m_window) {
        m_window = std::make_unique<TMemoryMapWin>(m_settings, [this]() -> TCpu* {
            TProjectStd* project = m_services.CurrentProject();
            // The window must cope with nullptr: there may be no project, or no target CPU bean in
            // it.
            return project != nullptr ? dynamic_cast<TCpu*>(project->TargetCpuBean()) : nullptr;
        });
        // An open map must not keep the application running after the main window has closed.
        m_window->setAttribute(Qt::WA_QuitOnClose, false);
        const TRect& r = m_settings.rect;
        // An empty remembered rectangle leaves the window at its own default size.
        if (r.left < r.right && r.top < r.bottom) {
            m_window->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
        m_window->onClosed = [this] {
            // The window goes once its close event is over.
            if (m_window) {
                // release() clears the pointer at once, so WindowExists() is false and ShowWindow
                // can make a new window before the old one is deleted.
                m_window.release()->deleteLater();
            }
        };
        // A viewer: it stays usable while the program is busy, so it is not one of the main
        // window's tool windows that the busy state disables.
        TNonEditingTool::Follow(*m_window, m_mainWindow.Presenter());
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void TMemoryMapProgram::CloseWindow() {
    if (m_window) {
        // The close event stores the place and calls onClosed, so m_window is null after an
        // accepted close.
        m_window->close();
    }
}

} // namespace ds
