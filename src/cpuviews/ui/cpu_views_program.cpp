/*
 * Builds the program's CPU windows and binds the callbacks of the model's TCpuViews to them.
 * MakeProgramCpuViews makes one TProgramCpuViews and hands it out as the owner in TCpuViewWindows;
 * the callbacks hold references into it, so they are usable only while that owner lives. The panel
 * and the meter are made at once, the Peripheral Inspector through TPrphInspOnDemand when a call
 * needs it. Calls from the model go through the lambdas set in the constructor, while the
 * functions at the end cast the owner back to reach single windows or keepers.
 */
#include "cpuviews/ui/cpu_views_program.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/cpu_views.h"
#include "cpuviews/prph_insp_section.h"
#include "cpuviews/ui/cpu_browsers_program.h"
#include "cpuviews/ui/cpu_panel_win.h"
#include "cpuviews/ui/cpu_structure_program.h"
#include "cpuviews/ui/ed_res_dlg.h"
#include "cpuviews/ui/io_view_widget.h"
#include "cpuviews/ui/memory_map_program.h"
#include "cpuviews/ui/new_res_name_dlg.h"
#include "cpuviews/ui/prph_insp_win.h"
#include "cpuviews/ui/prph_structure_win.h"
#include "cpuviews/ui/qt_canvas.h"
#include "cpuviews/ui/res_meter_win.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/message_box.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/program_options.h"
#include "project/project_std.h"
#include "projectui/i_prph_insp_window.h"
#include "shell/desktop_file.h"
#include "shell/main_menu_presenter.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/non_editing_tool.h"

#include <QCursor>

#include <exception>
#include <memory>
#include <string_view>

namespace ds {

namespace {

constexpr int BeanImageSize = 16;

// The Peripheral Inspector as the model and the desktop see it from the start; the window is
// made when something needs it (a command that shows it, a desktop that shows it). Until then it
// is hidden and shows nothing, and its section keeps what a desktop gave it. The window made
// registers itself as the model's peripheral inspector in this one's place.
class TPrphInspOnDemand final : public IPrphInspWindow {
public:
    TPrphInspOnDemand(TShellServices& services, TKS_MainPanel& mainWindow)
        : m_services(services), m_mainWindow(mainWindow),
          m_section([this](bool make) -> IDesktopSection* {
              // A call with make true builds the window to get its section. With make false an
              // unmade window gives nullptr, so merely asking does not build it.
              return make       ? &Made().DesktopSection()
                     : m_window ? &m_window->DesktopSection()
                                : nullptr;
          }) {
        SetPrphInspWindow(this);
        m_services.Desktop().Register(&m_section);
    }
    ~TPrphInspOnDemand() override {
        // The desktop holds the address of m_section, so it must let go before the member is
        // destroyed.
        m_services.Desktop().Unregister(&m_section);
        m_window.reset();
        // The registration is cleared only if it still names this object, so an inspector that has
        // taken its place stays registered.
        if (&PrphInspWindow() == this) {
            SetPrphInspWindow(nullptr);
        }
    }
    // The desktop, the model and the section's lambda hold addresses in this object, so it must
    // not be copied.
    TPrphInspOnDemand(const TPrphInspOnDemand&) = delete;
    TPrphInspOnDemand& operator=(const TPrphInspOnDemand&) = delete;

    [[nodiscard]] TPrphInspWin* Window() const { return m_window.get(); }

    // Builds the window on the first call and returns the same one afterwards. What was collected
    // before is handed over here: first the pending update locks, then the desktop section that
    // was kept.
    TPrphInspWin& Made() {
        if (m_window) {
            return *m_window;
        }
        // Capturing this local reference binds the lambda to the services object itself, not to
        // this TPrphInspOnDemand.
        TShellServices& services = m_services;
        m_window = std::make_unique<TPrphInspWin>(
            [&services]() -> TProject* { return services.CurrentProject(); });
        // Qt quits when the last window with this attribute closes. With it left on, an open
        // inspector would keep the program running after its main window had closed.
        m_window->setAttribute(Qt::WA_QuitOnClose, false);
        m_window->SetEditMenuOwner(&m_mainWindow.Presenter());
        // Each pending lock is taken again on the new presenter, so the unlocks still to come find
        // their partners. Two locks and one unlock before the window exists leave a count of 1, so
        // one LockUpdate(true) is repeated here.
        for (int i = 0; i < m_updateLocks; ++i) {
            m_window->Presenter().LockUpdate(true);
        }
        m_updateLocks = 0;
        m_section.ApplyKept(m_window->DesktopSection());
        return *m_window;
    }

    // The model's calls before the window is made: a hidden window showing nothing.
    void RefreshFromProject() {
        if (m_window) {
            m_window->RefreshFromProject();
        }
    }
    void RefreshAfterCheck() {
        if (m_window) {
            m_window->RefreshAfterCheck();
        }
    }
    // Once the window exists, locks go straight to its presenter; before that they are only
    // counted.
    void LockUpdate(bool on) {
        if (m_window) {
            m_window->Presenter().LockUpdate(on);
        } else if (on) {
            ++m_updateLocks;
        } else if (m_updateLocks > 0) {
            // The count stops at zero: an unlock without an earlier lock is ignored and cannot
            // cancel a later one.
            --m_updateLocks;
        }
    }
    // False for an unmade or hidden window, whatever mode its presenter was left in.
    [[nodiscard]] bool RegisterMode() const {
        return m_window && m_window->isVisible() && m_window->Presenter().Mode() == 2;
    }

    // IPrphInspWindow.
    [[nodiscard]] bool Exists() const override { return true; }
    [[nodiscard]] bool IsVisible() const override { return m_window && m_window->IsVisible(); }
    [[nodiscard]] bool Positioning() const override { return m_window && m_window->Positioning(); }
    // Asked of a shown window only: a window never made has no place yet.
    [[nodiscard]] TWinRect Bounds() const override {
        return m_window ? m_window->Bounds() : TWinRect{};
    }
    // Giving the window a place builds it, as do BringToFront and the Show calls below. Close and
    // the queries above leave an unmade window unmade.
    void SetBounds(const TWinRect& bounds) override { Made().SetBounds(bounds); }
    void BringToFront() override { Made().BringToFront(); }
    void Close() override {
        if (m_window) {
            m_window->Close();
        }
    }
    void ShowPeripheralInit(int mode) override { Made().ShowPeripheralInit(mode); }
    void ShowPeripheralInit(std::string_view name, int mode) override {
        Made().ShowPeripheralInit(name, mode);
    }
    void ShowBeanPeripherals(TComp& bean, int mode) override {
        Made().ShowBeanPeripherals(bean, mode);
    }
    void ShowPeripheralUsage(std::string_view device) override {
        Made().ShowPeripheralUsage(device);
    }

private:
    TShellServices& m_services;
    TKS_MainPanel& m_mainWindow;
    std::unique_ptr<TPrphInspWin> m_window;
    // Declared after m_window, because its callback reads that pointer, which must be constructed
    // first.
    TPrphInspSectionOnDemand m_section;
    // Update locks taken before the window was made, handed to it when it is.
    int m_updateLocks = 0;
};

// Owns the window, the image list over the main window's bean images and the registration.
struct TProgramCpuViews {
    // The panel and the structure popups get the address of this list. As a member it outlives the
    // panel, which the destructor body resets.
    TQtImageList beanImages;
    std::unique_ptr<TCpuPanelWin> panel;
    std::unique_ptr<TResMeterWin> meter;
    std::unique_ptr<TPrphInspOnDemand> prphInsp;
    std::unique_ptr<TCpuViews> views;
    TMemoryMapProgram memoryMap;
    TCpuStructureProgram structure;
    TCpuBrowsersProgram browsers;

    // The order matters: the panel, the meter and the inspector exist before TCpuViews is made,
    // since its callbacks use them without a null check. The project is looked up through services
    // at each call, so no callback keeps a project pointer that may go stale.
    TProgramCpuViews(TShellServices& services, TKS_MainPanel& mainWindow)
        : beanImages(mainWindow.BeanImageList(), BeanImageSize), memoryMap(services, mainWindow),
          structure(services, mainWindow), browsers(services, mainWindow) {
        panel = std::make_unique<TCpuPanelWin>(
            [&services]() -> TProject* { return services.CurrentProject(); }, ProgramOptions(),
            &beanImages);
        meter = std::make_unique<TResMeterWin>([&services]() -> TCpu* {
            TProjectStd* project = services.CurrentProject();
            // The result is null both without a project and when the target bean is not a TCpu.
            return project != nullptr ? dynamic_cast<TCpu*>(project->TargetCpuBean()) : nullptr;
        });
        // The Target CPU window and the meter edit nothing; active, they own the Edit menu.
        TNonEditingTool::Follow(*panel, mainWindow.Presenter());
        TNonEditingTool::Follow(*meter, mainWindow.Presenter());
        prphInsp = std::make_unique<TPrphInspOnDemand>(services, mainWindow);
        // A plain pointer: the panel stays owned by this struct.
        browsers.targetCpuWindow = panel.get();
        views = std::make_unique<TCpuViews>(
            [this](bool make) { return make ? &panel->Presenter() : panel->BuiltPresenter(); });
        views->refreshProject = [&services] {
            if (TProjectStd* project = services.CurrentProject()) {
                project->RefreshAfterChange(false);
            }
        };
        views->refreshPrphInspector = [this] { prphInsp->RefreshFromProject(); };
        views->refreshPrphInspectorAfterCheck = [this] { prphInsp->RefreshAfterCheck(); };
        views->lockPrphInspectorUpdate = [this](bool on) { prphInsp->LockUpdate(on); };
        views->prphInspectorRegisterMode = [this] { return prphInsp->RegisterMode(); };
        views->showPanel = [this] { panel->ShowWindow(); };
        views->panelShown = [this] { return panel->isVisible(); };
        views->showMeter = [this] {
            // Showing alone does not bring forward a meter that is already open behind other
            // windows, hence raise and activate.
            meter->show();
            meter->raise();
            meter->activateWindow();
        };
        views->updateMeters = [this] {
            // A hidden meter is skipped, so it is not recalculated by this call.
            if (meter->isVisible()) {
                meter->Presenter().UpdateMeters();
            }
        };
        views->showMemoryMap = [this] { memoryMap.ShowWindow(); };
        views->updateMemoryMap = [this] { memoryMap.Update(); };
        views->memoryMapExists = [this] { return memoryMap.WindowExists(); };
        views->showCpuStructure = [this](TComp* cpu) { structure.Show(cpu); };
        views->showPeripheralStructure = [this, &services, &mainWindow](std::string_view device) {
            TProjectStd* project = services.CurrentProject();
            const TCpu* cpu =
                project != nullptr ? dynamic_cast<TCpu*>(project->TargetCpuBean()) : nullptr;
            if (cpu != nullptr) {
                // This request carries no position, so the structure opens at the mouse cursor, in
                // screen coordinates.
                const QPoint at = QCursor::pos();
                ShowPeripheralStructure(&mainWindow, *cpu, std::string(device), at.x(), at.y(),
                                        &beanImages);
            }
        };
        views->refreshStructure = [this] { structure.Refresh(); };
        views->cpuBeanDestroyed = [this](const TCpu& cpu) { structure.CpuDestroyed(cpu); };
        views->showCpuParams = [this] { browsers.ShowParams(); };
        views->showCpuTypes = [this] { browsers.ShowTypes(); };
        views->closeCpuBrowsers = [this] { browsers.CloseBrowsers(); };
        views->namesDialog = [this, &mainWindow](TComp& bean) {
            // A bean that is not a TCpu gives the dialog a null model. The bean must have an
            // owner, because the owner is dereferenced for the dialog's project state.
            auto* model = dynamic_cast<TCpu*>(&bean);
            TEdResDlg dialog(&mainWindow, model, bean.GetDeviceName(), *bean.Owner());
            dialog.Presenter().highlightDevice = [this](std::string_view device) {
                // Pins are highlighted only in a visible panel; a hidden one is left untouched.
                if (panel->isVisible()) {
                    panel->Presenter().HighlightDevicePins(device);
                }
            };
            // The first entry was selected before the highlight was bound.
            dialog.Presenter().SelectEntry(0);
            constexpr int ModalOk = 1;
            constexpr int ModalCancel = 2;
            // Qt's result is mapped to the numbers returned to the model: Accepted gives 1, and
            // any other way of closing gives 2, although Qt's own value for Rejected is 0.
            return dialog.exec() == QDialog::Accepted ? ModalOk : ModalCancel;
        };
        // The presenter's own hooks are set when the panel reports it built, since they need the
        // presenter itself.
        panel->onBuilt = [this, &services](TCpuPanelPresenter& presenter) {
            presenter.onShowStructure = [this, &services](const std::string& resource, int x,
                                                          int y) {
                TProjectStd* project = services.CurrentProject();
                const TCpu* cpu =
                    project != nullptr ? dynamic_cast<TCpu*>(project->TargetCpuBean()) : nullptr;
                if (cpu != nullptr) {
                    // The presenter gives x and y relative to the drawing, while the structure is
                    // placed on the screen. With the drawing's corner at (300, 200), the point
                    // (10, 20) becomes (310, 220).
                    const QPoint at = panel->DrawingWidget().mapToGlobal(QPoint(x, y));
                    ShowPeripheralStructure(panel.get(), *cpu, resource, at.x(), at.y(),
                                            &beanImages);
                }
            };
            LoadSlideShow(presenter);
        };
        // The context menu's commands that open the Peripheral Inspector or search the manuals.
        panel->onShowPeripheralInit = [this](const std::string& name) {
            TPrphInspWin& inspector = prphInsp->Made();
            inspector.BringToFront();
            try {
                // An exception from this call is shown to the user here and does not pass on into
                // the panel that invoked the callback.
                inspector.Presenter().ShowPeripheralInit(name, 0);
            } catch (const std::exception& error) {
                (void)ShowCaughtError(error);
            }
        };
        panel->onShowPeripheralUsage = [this](const std::string& name) {
            TPrphInspWin& inspector = prphInsp->Made();
            inspector.ShowPeripheralUsage(name);
            inspector.BringToFront();
        };
        panel->onSearchPdf = [&mainWindow](const std::string& name) {
            mainWindow.MenuPresenter().SearchPdfDocumentation(name);
        };
        views->newResNameDialog = [&mainWindow](std::string& newName, std::string_view defaultName,
                                                std::string& hint, bool& renameInBeans) {
            return ExecuteNewResNameDlg(&mainWindow, newName, defaultName, hint, renameInBeans);
        };
    }
    // The views go first, because their callbacks reach into the windows and keepers below. The
    // image list, memory map, structure and browsers are plain members and are destroyed after
    // this body has run.
    ~TProgramCpuViews() {
        views.reset();
        prphInsp.reset();
        meter.reset();
        panel.reset();
    }
    // The lambdas above capture this, so a copy would have callbacks that act on the original.
    TProgramCpuViews(const TProgramCpuViews&) = delete;
    TProgramCpuViews& operator=(const TProgramCpuViews&) = delete;

    // The slide show's list of pictures is optional; a list that cannot be read shows none.
    static void LoadSlideShow(TCpuPanelPresenter& presenter) {
        // Resolving the path, testing for the file and loading it all stand inside the try, so a
        // failure in any of them does not stop the panel from being built. A missing file is
        // simply passed over.
        try {
            const std::string list = ResolveUnderRoot(InstallRoot(), "CpuSlideShow.cfg");
            if (FileExists(list)) {
                presenter.LoadSlideShow(LoadStringsFromFile(list));
            }
        } catch (const std::exception&) {
            // Without its list the slide show stays off.
        }
    }
};

} // namespace

// The window pointers in the result do not own anything; owner does. Whoever keeps the callbacks
// or pointers must keep owner as well.
TCpuViewWindows MakeProgramCpuViews(TShellServices& services, TKS_MainPanel& mainWindow) {
    auto made = std::make_shared<TProgramCpuViews>(services, mainWindow);
    TCpuViewWindows windows;
    windows.cpuPanel = made->panel.get();
    windows.resourceMeter = made->meter.get();
    // The lambdas capture the panel itself and not the local made, which is moved from at the end.
    TCpuPanelWin& panel = *made->panel;
    windows.saveState = [&panel](TLines& lines) { panel.SaveDesktop(lines); };
    windows.loadState = [&panel](TLinesView lines, int& cursor) {
        panel.LoadDesktop(lines, cursor);
    };
    TPrphInspOnDemand& inspector = *made->prphInsp;
    // Capturing the on-demand object instead of a window delays the making of the inspector until
    // the command is first used.
    windows.showPeripheralInit = [&inspector] {
        TPrphInspWin& window = inspector.Made();
        window.BringToFront();
        window.ShowPeripheralInit(3);
    };
    windows.showPeripheralUsage = [&inspector] {
        TPrphInspWin& window = inspector.Made();
        window.ShowPeripheralUsage("");
        window.BringToFront();
    };
    // This comes last because made is empty after the move.
    windows.owner = std::move(made);
    return windows;
}

// Gives null when cpuPanel is null or is some other kind of widget.
TCpuPanelWin* CpuPanelWindow(const TCpuViewWindows& views) {
    return dynamic_cast<TCpuPanelWin*>(views.cpuPanel);
}

// The cast of owner is not checked at run time: views must come from MakeProgramCpuViews or have
// an empty owner, which gives null. The same holds for the functions below.
TPrphInspWin* PrphInspectorWindowIfMade(const TCpuViewWindows& views) {
    auto* made = static_cast<TProgramCpuViews*>(views.owner.get());
    return made != nullptr ? made->prphInsp->Window() : nullptr;
}

// Asking for the window builds it if needed; use PrphInspectorWindowIfMade where a mere question
// must not do that.
TPrphInspWin* PrphInspectorWindow(const TCpuViewWindows& views) {
    auto* made = static_cast<TProgramCpuViews*>(views.owner.get());
    return made != nullptr ? &made->prphInsp->Made() : nullptr;
}

// The keeper is a member of the owner, so the pointer is valid only as long as the owner lives.
// This call does not open a window.
TMemoryMapProgram* MemoryMapProgram(const TCpuViewWindows& views) {
    auto* made = static_cast<TProgramCpuViews*>(views.owner.get());
    return made != nullptr ? &made->memoryMap : nullptr;
}

TCpuBrowsersProgram* CpuBrowsersProgram(const TCpuViewWindows& views) {
    auto* made = static_cast<TProgramCpuViews*>(views.owner.get());
    return made != nullptr ? &made->browsers : nullptr;
}

TCpuStructureProgram* CpuStructureProgram(const TCpuViewWindows& views) {
    auto* made = static_cast<TProgramCpuViews*>(views.owner.get());
    return made != nullptr ? &made->structure : nullptr;
}

} // namespace ds
