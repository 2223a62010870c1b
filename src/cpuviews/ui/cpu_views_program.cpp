#include "cpuviews/ui/cpu_views_program.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/cpu_views.h"
#include "cpuviews/ui/cpu_browsers_program.h"
#include "cpuviews/ui/cpu_panel_win.h"
#include "cpuviews/ui/cpu_structure_program.h"
#include "cpuviews/ui/ed_res_dlg.h"
#include "cpuviews/ui/io_view_widget.h"
#include "cpuviews/ui/memory_map_program.h"
#include "cpuviews/ui/new_res_name_dlg.h"
#include "cpuviews/ui/non_editing_tool.h"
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
#include "shell/main_menu_presenter.h"
#include "shell/ui/ks_main_panel.h"

#include <exception>

namespace ds {

namespace {

constexpr int BeanImageSize = 16;

// Owns the window, the image list over the main window's bean images and the registration.
struct TProgramCpuViews {
    TQtImageList beanImages;
    std::unique_ptr<TCpuPanelWin> panel;
    std::unique_ptr<TResMeterWin> meter;
    std::unique_ptr<TPrphInspWin> prphInsp;
    std::unique_ptr<TCpuViews> views;
    TMemoryMapProgram memoryMap;
    TCpuStructureProgram structure;
    TCpuBrowsersProgram browsers;

    TProgramCpuViews(TShellServices& services, TKS_MainPanel& mainWindow)
        : beanImages(mainWindow.BeanImageList(), BeanImageSize), memoryMap(services, mainWindow),
          structure(services, mainWindow), browsers(services, mainWindow) {
        panel = std::make_unique<TCpuPanelWin>(
            [&services]() -> TProject* { return services.CurrentProject(); }, ProgramOptions(),
            &beanImages);
        meter = std::make_unique<TResMeterWin>([&services]() -> TCpu* {
            TProjectStd* project = services.CurrentProject();
            return project != nullptr ? dynamic_cast<TCpu*>(project->TargetCpuBean()) : nullptr;
        });
        // The Target CPU window and the meter edit nothing; active, they own the Edit menu.
        TNonEditingTool::Follow(*panel, mainWindow.Presenter());
        TNonEditingTool::Follow(*meter, mainWindow.Presenter());
        prphInsp = std::make_unique<TPrphInspWin>(
            [&services]() -> TProject* { return services.CurrentProject(); });
        prphInsp->setAttribute(Qt::WA_QuitOnClose, false);
        prphInsp->SetEditMenuOwner(&mainWindow.Presenter());
        prphInsp->AttachDesktop(services.Desktop());
        browsers.targetCpuWindow = panel.get();
        views = std::make_unique<TCpuViews>(panel->Presenter());
        views->refreshPrphInspector = [this] { prphInsp->RefreshFromProject(); };
        views->refreshPrphInspectorAfterCheck = [this] { prphInsp->RefreshAfterCheck(); };
        views->lockPrphInspectorUpdate = [this](bool on) { prphInsp->Presenter().LockUpdate(on); };
        views->prphInspectorRegisterMode = [this] {
            return prphInsp->isVisible() && prphInsp->Presenter().Mode() == 2;
        };
        views->showPanel = [this] { panel->ShowWindow(); };
        views->panelShown = [this] { return panel->isVisible(); };
        views->showMeter = [this] {
            meter->Presenter().UpdateMeters();
            meter->show();
            meter->raise();
            meter->activateWindow();
        };
        views->updateMeters = [this] { meter->Presenter().UpdateMeters(); };
        views->showMemoryMap = [this] { memoryMap.ShowWindow(); };
        views->updateMemoryMap = [this] { memoryMap.Update(); };
        views->showCpuStructure = [this](TComp* cpu) { structure.Show(cpu); };
        views->refreshStructure = [this] { structure.Refresh(); };
        views->cpuBeanDestroyed = [this](const TCpu& cpu) { structure.CpuDestroyed(cpu); };
        views->showCpuParams = [this] { browsers.ShowParams(); };
        views->showCpuTypes = [this] { browsers.ShowTypes(); };
        views->closeCpuBrowsers = [this] { browsers.CloseBrowsers(); };
        views->namesDialog = [this, &mainWindow](TComp& bean) {
            auto* model = dynamic_cast<TCpu*>(&bean);
            TEdResDlg dialog(&mainWindow, model, bean.GetDeviceName(), *bean.Owner());
            dialog.Presenter().highlightDevice = [this](std::string_view device) {
                if (panel->isVisible()) {
                    panel->Presenter().HighlightDevicePins(device);
                }
            };
            // The first entry was selected before the highlight was bound.
            dialog.Presenter().SelectEntry(0);
            constexpr int ModalOk = 1;
            constexpr int ModalCancel = 2;
            return dialog.exec() == QDialog::Accepted ? ModalOk : ModalCancel;
        };
        panel->Presenter().onShowStructure = [this, &services](const std::string& resource, int x,
                                                               int y) {
            TProjectStd* project = services.CurrentProject();
            const TCpu* cpu =
                project != nullptr ? dynamic_cast<TCpu*>(project->TargetCpuBean()) : nullptr;
            if (cpu != nullptr) {
                const QPoint at = panel->DrawingWidget().mapToGlobal(QPoint(x, y));
                ShowPeripheralStructure(panel.get(), *cpu, resource, at.x(), at.y(), &beanImages);
            }
        };
        // The context menu's commands that open the Peripheral Inspector or search the manuals.
        panel->onShowPeripheralInit = [this](const std::string& name) {
            prphInsp->BringToFront();
            try {
                prphInsp->Presenter().ShowPeripheralInit(name, 0);
            } catch (const std::exception& error) {
                (void)ShowMessageBox(ERROR, error.what());
            }
        };
        panel->onShowPeripheralUsage = [this](const std::string& name) {
            prphInsp->ShowPeripheralUsage(name);
            prphInsp->BringToFront();
        };
        panel->onSearchPdf = [&mainWindow](const std::string& name) {
            mainWindow.MenuPresenter().SearchPdfDocumentation(name);
        };
        views->newResNameDialog = [&mainWindow](std::string& newName, std::string_view defaultName,
                                                std::string& hint, bool& renameInBeans) {
            return ExecuteNewResNameDlg(&mainWindow, newName, defaultName, hint, renameInBeans);
        };
        LoadSlideShow();
    }
    ~TProgramCpuViews() {
        views.reset();
        prphInsp.reset();
        meter.reset();
        panel.reset();
    }
    TProgramCpuViews(const TProgramCpuViews&) = delete;
    TProgramCpuViews& operator=(const TProgramCpuViews&) = delete;

    // The slide show's list of pictures is optional; a list that cannot be read shows none.
    void LoadSlideShow() {
        try {
            const std::string list = ResolveUnderRoot(InstallRoot(), "CpuSlideShow.cfg");
            if (FileExists(list)) {
                panel->Presenter().LoadSlideShow(LoadStringsFromFile(list));
            }
        } catch (const std::exception&) {
            // Without its list the slide show stays off.
        }
    }
};

} // namespace

TCpuViewWindows MakeProgramCpuViews(TShellServices& services, TKS_MainPanel& mainWindow) {
    auto made = std::make_shared<TProgramCpuViews>(services, mainWindow);
    TCpuViewWindows windows;
    windows.cpuPanel = made->panel.get();
    windows.resourceMeter = made->meter.get();
    TCpuPanelPresenter& presenter = made->panel->Presenter();
    windows.saveState = [&presenter](TLines& lines) { presenter.SaveDesktop(lines); };
    windows.loadState = [&presenter](TLinesView lines, int& cursor) {
        presenter.LoadDesktop(lines, cursor);
    };
    TPrphInspWin& inspector = *made->prphInsp;
    windows.showPeripheralInit = [&inspector] {
        inspector.BringToFront();
        inspector.ShowPeripheralInit(3);
    };
    windows.showPeripheralUsage = [&inspector] {
        inspector.ShowPeripheralUsage("");
        inspector.BringToFront();
    };
    windows.owner = std::move(made);
    return windows;
}

TCpuPanelWin* CpuPanelWindow(const TCpuViewWindows& views) {
    return dynamic_cast<TCpuPanelWin*>(views.cpuPanel);
}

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
