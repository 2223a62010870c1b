#include "debugger/ui/program_debugger_window.h"

#include "debugger/breakpoints_section.h"
#include "debugger/breaks_win_presenter.h"
#include "debugger/i_breaks_window.h"
#include "debugger/program_debugger.h"
#include "debugger/ui/breaks_win.h"
#include "debugger/ui/dump_win.h"

#include "cpu/cpu_bean.h"
#include "platform/clock.h"
#include "project/project_std.h"
#include "shell/desktop_file.h"
#include "shell/shell_services.h"
#include "shell/ui/ks_main_panel.h"

#include <QPointer>
#include <QTimer>

#include <optional>

namespace ds {

namespace {

// The Breakpoints window, made when it is first shown and freed when it closes; its bounds
// are kept for the next opening.
class TProgramBreaksWindow final : public IBreaksWindow {
public:
    TProgramBreaksWindow(TBreaksWinPresenter& presenter, QWidget* mainWindow)
        : m_presenter(presenter), m_mainWindow(mainWindow),
          m_mainPanel(dynamic_cast<TKS_MainPanel*>(mainWindow)) {}
    ~TProgramBreaksWindow() override { Forget(); }
    TProgramBreaksWindow(const TProgramBreaksWindow&) = delete;
    TProgramBreaksWindow& operator=(const TProgramBreaksWindow&) = delete;

    void ShowBreaksWindow() override {
        if (!m_window) {
            m_window = new TBreaksWin(m_presenter, m_mainWindow);
            m_window->setAttribute(Qt::WA_DeleteOnClose);
            m_window->setAttribute(Qt::WA_QuitOnClose, false);
            if (m_bounds) {
                const TRect& r = *m_bounds;
                m_window->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
            }
            m_window->onClosed = [this](const TRect& bounds) {
                m_bounds = bounds;
                if (m_mainPanel != nullptr) {
                    m_mainPanel->RemoveToolWindow(m_window);
                }
            };
            if (m_mainPanel != nullptr) {
                // The busy state disables it with the main window.
                m_mainPanel->AddToolWindow(m_window);
            }
        }
        // A window the busy state disabled stays hidden until the busy state ends.
        if (!m_window->isEnabled()) {
            return;
        }
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
    void RefreshBreaksWindow() override {
        if (m_window) {
            m_window->Fill();
        }
    }
    [[nodiscard]] bool IsBreaksWindowOpen() const override { return !m_window.isNull(); }
    [[nodiscard]] std::optional<TRect> BreaksWindowBounds() const override {
        if (m_window) {
            const QRect r = m_window->geometry();
            return TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        }
        return m_bounds;
    }
    void SetBreaksWindowBounds(const TRect& bounds) override {
        m_bounds = bounds;
        if (m_window) {
            m_window->setGeometry(bounds.left, bounds.top, bounds.right - bounds.left,
                                  bounds.bottom - bounds.top);
        }
    }
    [[nodiscard]] TBreaksWin* Window() const { return m_window.data(); }

private:
    void Forget() {
        if (m_window) {
            if (m_mainPanel != nullptr) {
                m_mainPanel->RemoveToolWindow(m_window);
            }
            delete m_window.data();
        }
    }

    TBreaksWinPresenter& m_presenter;
    QWidget* m_mainWindow;
    TKS_MainPanel* m_mainPanel;
    QPointer<TBreaksWin> m_window;
    std::optional<TRect> m_bounds;
};

// The Memory Dump window, made when it is first shown and freed when it closes; its state and
// bounds stay for the next opening.
class TProgramDumpWindow final : public IDumpWindow {
public:
    TProgramDumpWindow(TDumpState& state, TDebugSession& session,
                       std::function<TProjectStd*()> currentProject, QWidget* mainWindow)
        : m_state(state), m_session(session), m_currentProject(std::move(currentProject)),
          m_mainWindow(mainWindow), m_mainPanel(dynamic_cast<TKS_MainPanel*>(mainWindow)) {}
    ~TProgramDumpWindow() override { Forget(); }
    TProgramDumpWindow(const TProgramDumpWindow&) = delete;
    TProgramDumpWindow& operator=(const TProgramDumpWindow&) = delete;

    void ShowDumpWindow() override {
        if (!m_window) {
            Create();
        }
        if (!m_window->isEnabled()) {
            return;
        }
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
    void SyncDumpWindow(bool sessionActive) override {
        switch (m_state.Sync.Sync(IsDumpWindowOpen(), sessionActive)) {
        case TDebugWindowAction::Update:
            m_window->Presenter().RefreshValues(true);
            break;
        case TDebugWindowAction::Close:
            m_window->close();
            break;
        case TDebugWindowAction::Show:
            ShowDumpWindow();
            break;
        case TDebugWindowAction::None:
            break;
        }
    }
    void DumpSetAddress(std::uint32_t address) override {
        if (m_window) {
            m_window->Presenter().SetAddress(address);
        }
    }
    [[nodiscard]] bool IsDumpWindowOpen() const override { return !m_window.isNull(); }
    [[nodiscard]] std::optional<TRect> OpenRect() const {
        if (!m_window) {
            return std::nullopt;
        }
        const QRect r = m_window->geometry();
        return TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    }
    [[nodiscard]] TDumpWin* Window() const { return m_window.data(); }
    // "&Edit" of the dump; Evaluate/Modify is the debugger's.
    std::function<void(const std::string& expression, bool hex)> onEdit;

private:
    // The end of the address space the current project's CPU gives.
    [[nodiscard]] std::uint64_t AddressSpaceEnd() const {
        const TProjectStd* project = m_currentProject ? m_currentProject() : nullptr;
        const auto* cpu =
            project != nullptr ? dynamic_cast<const TCpu*>(project->TargetCpuBean()) : nullptr;
        return DumpAddressSpaceEnd(cpu != nullptr ? cpu->GetAddressSpace() : std::nullopt);
    }
    void Create() {
        m_window = new TDumpWin(m_state, m_session, m_session, AddressSpaceEnd(), m_mainWindow);
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        m_window->setAttribute(Qt::WA_QuitOnClose, false);
        const TRect& r = m_state.Rect;
        if (r.left < r.right && r.top < r.bottom) {
            m_window->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
        m_window->onClosed = [this](const TRect& bounds) {
            m_state.Rect = bounds;
            if (m_mainPanel != nullptr) {
                m_mainPanel->RemoveToolWindow(m_window);
            }
        };
        m_window->onEdit = [this](const std::string& expression, bool hex) {
            if (onEdit) {
                onEdit(expression, hex);
            }
        };
        // The stay-on-top style is the window's own: it is made anew in the new style.
        m_window->onStayOnTop = [this] {
            QTimer::singleShot(0, m_mainWindow, [this] {
                if (m_window) {
                    m_window->close();
                }
                ShowDumpWindow();
            });
        };
        if (m_mainPanel != nullptr) {
            m_mainPanel->AddToolWindow(m_window);
        }
    }
    void Forget() {
        if (m_window) {
            if (m_mainPanel != nullptr) {
                m_mainPanel->RemoveToolWindow(m_window);
            }
            delete m_window.data();
        }
    }

    TDumpState& m_state;
    TDebugSession& m_session;
    std::function<TProjectStd*()> m_currentProject;
    QWidget* m_mainWindow;
    TKS_MainPanel* m_mainPanel;
    QPointer<TDumpWin> m_window;
};

struct TProgramDebuggerParts {
    TProgramDebuggerParts(TShellServices& services, QWidget* mainWindow)
        : debugger(
              CurrentClock(), [&services] { return services.CurrentProject(); },
              [&services] {
                  const TWorkspaceOptions& options = services.Desktop().Options();
                  return TDebugOptions{options.AutoStartApplicationCode,
                                       options.ShowSourceLinAfterDbgInit};
              }),
          presenter(debugger.Session(), debugger), window(presenter, mainWindow),
          section(debugger.Session().Breakpoints(), window),
          dumpWindow(
              dumpState, debugger.Session(), [&services] { return services.CurrentProject(); },
              mainWindow),
          dumpSection(dumpState, [this] { return dumpWindow.OpenRect(); }),
          desktop(services.Desktop()) {
        debugger.SetBreaksWindow(&window);
        debugger.SetDumpWindow(&dumpWindow);
        dumpWindow.onEdit = [this](const std::string& expression, bool) {
            debugger.EvaluateModify(expression);
        };
        desktop.Register(&dumpSection);
        SetDebugger(&debugger);
        desktop.Register(&section);
    }
    ~TProgramDebuggerParts() {
        desktop.Unregister(&section);
        desktop.Unregister(&dumpSection);
        // A run still going ends before the library goes.
        (void)debugger.DoneDebug();
        SetDebugger(nullptr);
        debugger.SetBreaksWindow(nullptr);
        debugger.SetDumpWindow(nullptr);
    }
    TProgramDebuggerParts(const TProgramDebuggerParts&) = delete;
    TProgramDebuggerParts& operator=(const TProgramDebuggerParts&) = delete;

    TProgramDebugger debugger;
    TBreaksWinPresenter presenter;
    TProgramBreaksWindow window;
    TBreakpointsSection section;
    TDumpState dumpState;
    TProgramDumpWindow dumpWindow;
    TDumpDesktopSection dumpSection;
    TDesktopFile& desktop;
};

} // namespace

std::shared_ptr<void> MakeProgramDebugger(TShellServices& services, QWidget* mainWindow) {
    return std::make_shared<TProgramDebuggerParts>(services, mainWindow);
}

TProgramDebugger* ProgramDebugger(const std::shared_ptr<void>& made) {
    return made ? &static_cast<TProgramDebuggerParts*>(made.get())->debugger : nullptr;
}

TBreaksWin* ProgramBreaksWindow(const std::shared_ptr<void>& made) {
    return made ? static_cast<TProgramDebuggerParts*>(made.get())->window.Window() : nullptr;
}

TDumpWin* ProgramDumpWindow(const std::shared_ptr<void>& made) {
    return made ? static_cast<TProgramDebuggerParts*>(made.get())->dumpWindow.Window() : nullptr;
}

} // namespace ds
