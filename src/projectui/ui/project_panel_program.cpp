#include "projectui/ui/project_panel_program.h"

#include "projectui/ui/project_panel.h"
#include "projectui/ui/project_tree_widget.h"

#include "environment/ui/configurations_editor.h"
#include "items/i_shell.h"
#include "project/i_project_windows.h"
#include "project/project_std.h"
#include "shell/shell_services.h"
#include "shell/ui/ks_main_panel.h"

#include <QRect>
#include <QWidget>

namespace ds {

namespace {

constexpr int PanelWidth = 260;
constexpr int PanelHeight = 480;

} // namespace

TProjectPanelProgram::TProjectPanelProgram(QWidget* mainWindow, TOpenFile openFile)
    : m_openFile(std::move(openFile)), m_panel(std::make_unique<TProjectPanel>(m_app, mainWindow)) {
    m_panel->setWindowFlags(Qt::Tool);
    m_panel->setWindowTitle(QStringLiteral("Project Panel"));
    m_panel->resize(PanelWidth, PanelHeight);
    if (mainWindow != nullptr) {
        // Below the main window until the desktop file places the windows.
        const QRect main = mainWindow->frameGeometry();
        m_panel->move(main.left(), main.bottom() + 1);
    }
    // Bean, node and state pictures are the main window's one image list.
    if (const auto* main = dynamic_cast<const TKS_MainPanel*>(mainWindow)) {
        const TImageList* images = &main->BeanImageList();
        m_panel->TreeWidget()->SetImages([images](int index) { return images->Icon(index); });
    }
    m_app.Form().SetHost(this);
    SetTextClipboard(&m_clipboard);
    SetProjectTreeLocator(&LocateProjectTree);
    m_panel->show();
}

TProjectPanelProgram::~TProjectPanelProgram() {
    SetProjectTreeLocator(nullptr);
    SetTextClipboard(nullptr);
    m_app.Form().SetProject(nullptr);
    m_app.Form().SetHost(nullptr);
    m_panel.reset();
}

void TProjectPanelProgram::Bind(TProjectStd* project) {
    m_app.Form().SetProject(project);
    m_panel->UpdateTabs();
}

void TProjectPanelProgram::OpenProjectFile(std::string_view fileName) {
    if (m_openFile) {
        m_openFile(std::string(fileName));
    }
}

std::shared_ptr<void> MakeProgramProjectPanel(TShellServices& services, QWidget* mainWindow,
                                              std::function<void(const std::string&)> openFile) {
    auto panel = std::make_shared<TProjectPanelProgram>(mainWindow, std::move(openFile));
    panel->Bind(services.CurrentProject());
    services.onCurrentProjectChanged = [raw = panel.get()](TProjectStd* project) {
        raw->Bind(project);
    };
    return panel;
}

void TProjectPanelProgram::EditConfigurations(TProjectStd& project) {
    ds::EditConfigurations(&project, m_panel.get());
}

// The options are those of the project's target CPU; another CPU bean of the project has none
// the window could apply.
void TProjectPanelProgram::EditApplicationOptions(TComp& cpu) {
    TProjectStd* project = m_app.Form().Project();
    if (project != nullptr && project->TargetCpuBean() == &cpu) {
        Shell().ShowCpuOptions(project);
    }
}

} // namespace ds
