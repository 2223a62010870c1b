#include "projectui/ui/project_panel_program.h"

#include "projectui/ui/bean_selector_win.h"
#include "projectui/ui/beans_table_wnd.h"
#include "projectui/ui/project_panel.h"
#include "projectui/ui/project_tree_widget.h"
#include "projectui/ui/template_dlgs.h"

#include "projectui/bean_selector_model_host.h"
#include "projectui/template_dialog_presenter.h"

#include "codegen/generated_file_ops.h"
#include "environment/ui/configurations_editor.h"
#include "environment/ui/palette_editor_dlg.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "foundation/ui/qt_text.h"
#include "items/i_shell.h"
#include "items/i_source_editor.h"
#include "items/insp_item.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/i_cpu_views.h"
#include "project/i_debugger.h"
#include "project/i_project_windows.h"
#include "project/project_std.h"
#include "shell/i_help_commands.h"
#include "shell/project_file_commands.h"
#include "shell/shell_services.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/non_editing_tool.h"

#include <QRect>
#include <QTabWidget>
#include <QWidget>

namespace ds {

namespace {

constexpr int PanelWidth = 260;
constexpr int PanelHeight = 480;

} // namespace

TProjectPanelProgram::TProjectPanelProgram(TShellServices& services, QWidget* mainWindow,
                                           TOpenFile openFile)
    : m_services(services), m_mainWindow(mainWindow), m_openFile(std::move(openFile)),
      m_panel(std::make_unique<TProjectPanel>(m_app, mainWindow)) {
    m_panel->setWindowFlags(Qt::Tool);
    m_panel->setWindowTitle(QStringLiteral("Project panel"));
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
    m_link = std::make_unique<TAppPanelLink>(m_app, m_services);
    m_link->onTabsChanged = [this] { m_panel->UpdateTabs(); };
    m_link->onPanelCaption = [this](std::string_view caption) {
        m_panel->setWindowTitle(ToQString(caption));
    };
    m_panel->UpdateTabs();
    // The quick-help pages are the main window's help pages.
    auto* mainPanel = dynamic_cast<TKS_MainPanel*>(mainWindow);
    m_selectorHost = std::make_unique<TBeanSelectorModelHost>(
        mainPanel != nullptr ? &mainPanel->HelpPages() : nullptr);
    m_selectorHost->searchManual = [this](const std::string& peripheral) {
        if (m_services.onSearchManual) {
            m_services.onSearchManual(peripheral);
        }
    };
    m_selector = std::make_unique<TBeanSelectorWin>(*m_selectorHost, false, mainWindow);
    m_selector->setWindowFlags(Qt::Tool);
    m_templateEditor = std::make_unique<TInspectorTemplateEditor>();
    // A viewer that stays usable while the program is busy: a parent would disable it with the
    // main window.
    m_beansTable = std::make_unique<TBeansTableWnd>();
    m_beansTable->setAttribute(Qt::WA_QuitOnClose, false);
    SetBeanSelector(m_selector.get());
    SetTemplateDialog(&m_lazyTemplateDialog);
    SetBeansTableWindow(m_beansTable.get());
    if (mainPanel != nullptr) {
        m_iconDialog = MakeBeanIconDialog(mainPanel->BeanImages());
        SetBeanIconDialog(m_iconDialog.get());
        m_panel->SetEditMenuOwner(&mainPanel->Presenter());
        // Activated, the selector takes the Edit menu, which then offers nothing to edit.
        TNonEditingTool::Follow(*m_selector, mainPanel->Presenter());
    }
    m_selector->onActivated = [this] { m_services.ApplyPendingTargetCpu(); };
    m_selectorSection = std::make_unique<TBeanSelectorDesktopSection>(*m_selector);
    m_tableSection = std::make_unique<TBeansTableDesktopSection>(*m_beansTable);
    m_services.Desktop().Register(m_selectorSection.get());
    m_services.Desktop().Register(m_tableSection.get());
    m_panel->show();
}

TProjectPanelProgram::~TProjectPanelProgram() {
    m_link.reset();
    m_services.Desktop().Unregister(m_tableSection.get());
    m_services.Desktop().Unregister(m_selectorSection.get());
    if (m_iconDialog) {
        SetBeanIconDialog(nullptr);
    }
    SetBeansTableWindow(nullptr);
    SetTemplateDialog(nullptr);
    SetBeanSelector(nullptr);
    m_beansTable.reset();
    m_templateDialog.reset();
    m_selector.reset();
    SetProjectTreeLocator(nullptr);
    SetTextClipboard(nullptr);
    m_app.Form().SetProject(nullptr);
    m_app.Form().SetHost(nullptr);
    m_panel.reset();
}

TNewDevDlg& TProjectPanelProgram::TemplateDialog() {
    if (!m_templateDialog) {
        m_templateDialog = std::make_unique<TNewDevDlg>(*m_templateEditor, m_mainWindow);
    }
    return *m_templateDialog;
}

bool TProjectPanelProgram::TLazyTemplateDialog::RunBeanTemplateDialog(
    TBeanTemplateRequest& request) {
    return m_owner.TemplateDialog().RunBeanTemplateDialog(request);
}

void TProjectPanelProgram::RunShellCommand(TPanelCommand command) {
    // The windows of later parts (CPU views, editor) answer the other commands.
    TProjectFileCommands& files = m_services.Files();
    if (command == TPanelCommand::NewProject) {
        (void)files.NewProjectFromDialog();
    } else if (command == TPanelCommand::OpenProject) {
        (void)files.OpenOrBrowseProject(false);
    } else if (command == TPanelCommand::SaveProject) {
        (void)files.SaveProject();
    } else if (command == TPanelCommand::SaveProjectAs) {
        (void)files.SaveProjectAs(false, true);
    } else if (command == TPanelCommand::CopyProjectTo) {
        (void)files.SaveProjectAs(true, false);
    } else if (command == TPanelCommand::CloseProject) {
        (void)files.CloseProject(true);
    } else if (command == TPanelCommand::SaveAllModified) {
        m_app.SaveModifiedProjects();
        m_link->RefreshTabs();
    } else if (command == TPanelCommand::CloseProjects) {
        m_app.CloseProjectsCommand();
        // A tab whose project was never loaded goes without a switch of projects, which is
        // what otherwise shows the tabs again.
        m_link->RefreshTabs();
    } else if (command == TPanelCommand::ViewMainModule) {
        OpenMainModule();
    } else if (command == TPanelCommand::SearchPdf && m_services.onSearchManual) {
        m_services.onSearchManual({});
    } else if (command == TPanelCommand::ViewMakefile) {
        OpenMakefile();
    } else if (command == TPanelCommand::ViewPackage) {
        CpuViews().ShowTargetCpuPackage();
    } else if (command == TPanelCommand::ViewMemoryMap) {
        CpuViews().ShowMemoryMap();
    } else if (command == TPanelCommand::ViewCpuStructure) {
        // The focused CPU node's structure, which need not be the target CPU's.
        if (TComp* cpu = m_app.Form().Tree().SelectedCpu()) {
            CpuViews().ShowCpuStructure(cpu);
        }
    } else if (command == TPanelCommand::ViewBlockDiagram) {
        CpuViews().ShowTargetCpuBlockDiagram();
    }
}

// The peripheral names editor belongs to the CPU views above this window.
int TProjectPanelProgram::RunPeripheralNamesDialog(TComp& cpu) {
    // The editor lights the chosen peripheral's pins in the Target CPU window.
    CpuViews().ShowTargetCpu();
    return CpuViews().RunPeripheralNamesDialog(cpu);
}

// The current project's main module (its code companion and the others) in the editor.
void TProjectPanelProgram::OpenMainModule() {
    TProjectStd* project = m_services.CurrentProject();
    if (project != nullptr) {
        (void)SourceEditor().OpenInEditor(project->Status().EventsDirAbs + project->GetName(), -1,
                                          true);
    }
}

// The makefile of the last generation in the editor, read-only as the panel's other documents;
// nothing when the generation made none.
void TProjectPanelProgram::OpenMakefile() {
    TProjectStd* project = m_services.CurrentProject();
    if (project == nullptr) {
        return;
    }
    const std::string makefile = GetMakefileName(project->Status());
    if (!makefile.empty()) {
        OpenDocument(ResolveStoredPath(makefile));
    }
}

// The previously generated module beside the file on disk, in the editor's modal compare.
void TProjectPanelProgram::ShowComparison(const TLines& previous, std::string_view currentFile) {
    SourceEditor().ShowTextModal(currentFile, previous);
}

void TProjectPanelProgram::OpenProjectFile(std::string_view fileName) {
    if (m_openFile) {
        m_openFile(std::string(fileName));
    }
}

void TProjectPanelProgram::ReloadProject(TProjectStd& project) {
    (void)m_services.Files().LoadProject(project.GetFileName(), &project,
                                         TProjectLoadFlags::Reload);
}

void TProjectPanelProgram::ImportProject() {
    m_services.Files().ImportProject();
}

void TProjectPanelProgram::ShowBeanSelectorModal() {
    RunBeanSelectorModal(*m_selectorHost, m_selector.get(), m_panel.get());
}

void TProjectPanelProgram::ShowHelpTopic(std::string_view topic) {
    HelpCommands().ShowHelpTopic(topic);
}

void TProjectPanelProgram::ShowHelpPage(std::string_view page, std::string_view link) {
    HelpCommands().ShowHelpPage(page, link);
}

// The main window's save dialog names the file of the exported beans.
std::string TProjectPanelProgram::AskExportFile() const {
    const std::string projects = JoinPath(UserDataRoot(), "Projects") + "/";
    TFileDialogRequest request;
    request.purpose = "PRJ@";
    request.title = "Save project as";
    request.filter = SaveProjectFilter;
    request.defaultExtension = "ks";
    request.startFileName = "AppPanel";
    request.baseDirectory = projects;
    request.startDirectory = projects;
    return m_services.Files().ExecuteSaveDialog(request);
}

void TProjectPanelProgram::SaveLines(const TLines& lines, std::string_view fileName) {
    (void)SaveStringsAsking(lines, fileName);
}

// The linker file, map file, list of methods or a documentation file in the editor, read-only;
// a beep when it cannot be opened.
void TProjectPanelProgram::OpenDocument(std::string_view fileName) {
    if (!SourceEditor().OpenDocumentReadOnly(fileName)) {
        WarningBeep();
    }
}

void TProjectPanelProgram::OpenDocumentExternally(std::string_view fileName) {
    HelpCommands().OpenDocumentFile(fileName);
}

void TProjectPanelProgram::EditFile(std::string_view fileName) {
    (void)SourceEditor().OpenFileInEditor(fileName);
}

std::shared_ptr<void> MakeProgramProjectPanel(TShellServices& services, QWidget* mainWindow,
                                              std::function<void(const std::string&)> openFile) {
    return std::make_shared<TProjectPanelProgram>(services, mainWindow, std::move(openFile));
}

void TProjectPanelProgram::EditConfigurations(TProjectStd& project) {
    ds::EditConfigurations(&project, m_panel.get());
}

void TProjectPanelProgram::EditApplicationOptions(TComp& cpu) {
    if (TProjectStd* project = m_app.Form().Project()) {
        Shell().ShowCpuOptions(project, &cpu);
    }
}

// A template just saved: the palette editor opens on the main window's active palette page with
// the template chosen, so that the user can put it on the page; the palette follows the editor.
void TProjectPanelProgram::EditBeansPalette(std::string_view templateFile) {
    auto* main = dynamic_cast<TKS_MainPanel*>(m_mainWindow);
    if (main == nullptr) {
        return;
    }
    const QTabWidget* palette = main->Palette();
    const std::string page = palette != nullptr && palette->currentIndex() >= 0
                                 ? FromQString(palette->tabText(palette->currentIndex()))
                                 : std::string();
    if (EditBeansPaletteDialog(main, page, templateFile)) {
        main->FillPalette();
    }
}

int TProjectPanelProgram::DebugState() const {
    return Debugger().GetDebugState();
}

} // namespace ds
