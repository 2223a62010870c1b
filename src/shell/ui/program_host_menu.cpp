/*
 * Carries out menu commands that bring up a window, a dialog or a document of the last generation.
 * ShowMenuWindow takes the chosen item and either calls the model's services and CPU view hooks
 * itself or passes on to one of the helpers below it. The current project is asked of the services
 * anew on each command, so nothing here keeps a project between commands. A document or help page
 * that cannot be opened ends in a beep, while a command on generated files does nothing at all
 * without a project.
 */
#include "shell/ui/program_host.h"

#include "shell/help_pages.h"
#include "shell/shell_menu_services.h"
#include "shell/ui/listed_widget.h"
#include "shell/ui/tools_setup_dlg.h"

#include "cpu/ui/bean_manager_win.h"
#include "environment/catalogue.h"
#include "environment/templates.h"
#include "environment/ui/palette_editor_dlg.h"
#include "foundation/ks_sts.h"
#include "foundation/ui/printer_choice.h"
#include "foundation/ui/qt_text.h"
#include "items/i_source_editor.h"
#include "items/window_names.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/bean.h"
#include "project/comp.h"
#include "project/i_cpu_views.h"
#include "project/program_options.h"
#include "project/project_std.h"
#include "template/compiler_desc.h"
#include "template/compiler_notation.h"

#include <QGuiApplication>
#include <QTabWidget>

#include <optional>
#include <string>

namespace ds {

// One item matches at most one branch, and an item without a branch is ignored. The flag extended
// matters to the beans overview alone; the other branches leave it unread.
void TProgramHost::ShowMenuWindow(TMenuItem item, bool extended) {
    // Takes null because the project panel and the inspector exist only when their makers were
    // set. Showing comes first, as a hidden window can be neither raised nor activated to any
    // effect.
    const auto toFront = [](QWidget* window) {
        if (window != nullptr) {
            window->show();
            window->raise();
            window->activateWindow();
        }
    };
    if (item == TMenuItem::ProjectPanel) {
        toFront(m_projectWindow);
    } else if (item == TMenuItem::Inspector) {
        toFront(m_inspectorWin.get());
    } else if (item == TMenuItem::BeansOverview) {
        TBeanManagerWin* overview =
            ShowBeanManager(m_mainPanel.get(), BeanManagerOpening(extended));
        if (overview != nullptr) {
            // Both callbacks hold this host and reach for the main window when they run, so they
            // must not be called once the main window is released.
            overview->onHelp = [this](const std::string& bean) { BeanManagerHelp(bean); };
            overview->openPage = [this](const std::string& page) {
                m_mainPanel->HelpPages().OpenDocPage(page);
            };
            TListedWidgetFollower::Follow(*overview, std::string(BeansOverviewWindowName));
        }
        toFront(overview);
    } else if (item == TMenuItem::ApplicationOptions) {
        TProjectStd* const project = m_services.CurrentProject();
        // Without a project the call is still made, with null for both the project and its CPU
        // bean.
        m_mainPanel->ShowCpuOptions(project,
                                    project != nullptr ? project->TargetCpuBean() : nullptr);
    } else if (item == TMenuItem::PaletteEditor) {
        EditPalette();
    } else if (item == TMenuItem::PrinterSetup) {
        (void)ProgramPrinterChoice().RunSetup(m_mainPanel.get());
    } else if (item == TMenuItem::HelpMenuSetup && m_optionWindows) {
        // When the option windows are not made, the condition above fails, no later branch matches
        // the item and the command does nothing.
        m_optionWindows->EditHelpMenu();
    } else if (item == TMenuItem::FileEditor) {
        (void)ds::SourceEditor().OpenInEditor({}, -1, true);
    } else if (item == TMenuItem::TargetCpuPackage) {
        ds::CpuViews().ShowTargetCpuPackage();
    } else if (item == TMenuItem::TargetCpuBlockDiagram) {
        ds::CpuViews().ShowTargetCpuBlockDiagram();
    } else if (item == TMenuItem::ResourceMeter) {
        ds::CpuViews().ShowResourceMeter();
    } else if (item == TMenuItem::PeripheralInit) {
        // The option is read at each command, so a change to it counts at once; switched off, the
        // command beeps before the hook is looked at.
        if (!ProgramOptions().PeripheralInitialization) {
            m_mainPanel->Beep();
            return;
        }
        // The hook is empty when no CPU views were made, and calling an empty std::function would
        // throw.
        if (m_cpuViews.showPeripheralInit) {
            m_cpuViews.showPeripheralInit();
        }
    } else if (item == TMenuItem::PeripheralsUsage) {
        if (m_cpuViews.showPeripheralUsage) {
            m_cpuViews.showPeripheralUsage();
        }
    } else if (item == TMenuItem::MemoryMap || item == TMenuItem::DebugMemoryMap) {
        ds::CpuViews().ShowMemoryMap();
    } else if (item == TMenuItem::CpuStructure) {
        ds::CpuViews().ShowCpuStructure(nullptr);
    } else if (item == TMenuItem::CpuParametersOverview) {
        ds::CpuViews().ShowCpuParametersOverview();
    } else if (item == TMenuItem::CpuTypesOverview) {
        ds::CpuViews().ShowCpuTypesOverview();
    } else if (item == TMenuItem::EditEventCode || item == TMenuItem::ViewEventCode) {
        if (TProjectStd* project = m_services.CurrentProject()) {
            (void)project->OpenMainAndEventModules(ModuleKindCode, true);
        }
    } else if (item == TMenuItem::ViewAllSources) {
        if (TProjectStd* project = m_services.CurrentProject()) {
            (void)project->OpenGeneratedFiles(ModuleKindCode);
        }
    } else if (item == TMenuItem::ViewListOfMethods) {
        OpenGenerationDocument("");
    } else if (item == TMenuItem::ViewSignalList) {
        OpenGenerationDocument("_SIGNALS");
    } else if (item == TMenuItem::ViewMapFile) {
        OpenMapFile();
    } else if (item == TMenuItem::ToolsSetup) {
        // A program written with macros is checked as the current project expands it; one that
        // needs a question or a value the project lacks is checked when the tool runs.
        const TProgramAutomation* automation = m_automation.get();
        (void)RunToolsSetup(
            m_mainPanel.get(),
            [automation](std::string_view program) -> std::optional<std::string> {
                // A program without a '$' holds no macro and is checked as written, which works
                // without a project too.
                if (program.find('$') == std::string_view::npos) {
                    return std::string(program);
                }
                // Without the automation nothing can be expanded, so the answer is the same as for
                // a program that cannot be expanded yet.
                return automation != nullptr
                           ? automation->BuildServices().ExpandToolProgram(program)
                           : std::nullopt;
            },
            m_toolsSetupIndex, m_services.toolSearchPlaces(),
            ToolNameChoices(m_services.Model() != nullptr
                                ? &m_services.Model()->CompilerDescriptions()
                                : nullptr));
    }
}

void TProgramHost::OpenGenerationDocument(std::string_view suffix) {
    const TProjectStd* project = m_services.CurrentProject();
    if (project == nullptr) {
        return;
    }
    const std::string file = GenerationDocumentPath(*project, suffix);
    // The tests run left to right, so the editor is asked only for a file that has a name and
    // exists; whichever of the three fails, the user hears one beep.
    if (file.empty() || !FileExists(file) || !ds::SourceEditor().OpenInEditor(file, -1, true)) {
        m_mainPanel->Beep();
    }
}

void TProgramHost::OpenMapFile() {
    const TProjectStd* project = m_services.CurrentProject();
    if (project == nullptr) {
        return;
    }
    const TComp* cpu = project->TargetCpuBean();
    // The target CPU's own generated file stands as the sign that it was generated; without it no
    // map file is looked for.
    if (cpu == nullptr || !project->GeneratedFileExists(*cpu)) {
        m_mainPanel->Beep();
        return;
    }
    const TKS_Sts& sts = project->Status();
    const TGenerationInfo& gen = sts.GenerationInfo;
    // The parts are joined with no separator after the directory, so the recorded directory must
    // end with one: "out/" and "Motor" with the extension "map" give "out/Motor.map". Directory
    // and name are those recorded at the last generation, so a project renamed since still finds
    // its file.
    const std::string file = gen.LastGenCompiledDir + gen.LastGenProjectName + "." +
                             GetCompilerFileExt(sts, static_cast<int>(TModuleKind::Map));
    if (!ds::SourceEditor().OpenDocumentReadOnly(file)) {
        m_mainPanel->Beep();
    }
}

void TProgramHost::BeanManagerHelp(const std::string& bean) {
    if (bean.empty()) {
        m_mainPanel->ShowHelpTopic("BeanManager");
        return;
    }
    // The CPUs are asked first, so a name installed both as a CPU and as a bean gets the CPU's
    // page.
    const bool cpu = IsCpuInstalled(bean);
    // The help is tried only for an installed name. For a plain bean, cpu is false and
    // IsBeanInstalled is true, so the page is sought under "Beans\"; an unknown name beeps without
    // a search.
    if ((!cpu && !IsBeanInstalled(bean)) ||
        !TBean::ShowComponentHelp(cpu ? "CPUs\\" : "Beans\\", bean, {}, {})) {
        m_mainPanel->Beep();
    }
}

TBeanManagerOpening TProgramHost::BeanManagerOpening(bool computeMode) {
    TBeanManagerOpening opening;
    opening.computeMode = computeMode;
    TProjectStd* project = m_services.CurrentProject();
    // Null without a project, so whoever reads the opening must allow for a missing status.
    opening.status = project != nullptr ? &project->Status() : nullptr;
    opening.shell = m_mainPanel.get();
    if (m_waitWindow) {
        // The two hooks hold the presenter by plain pointer and are good only while the wait
        // window lives. Without a wait window they stay empty.
        TWaitWindowPresenter* wait = &m_waitWindow->Presenter();
        opening.showCancel = [wait](bool on) { wait->ShowCancel(on); };
        opening.cancelled = [wait] { return wait->CheckCancel(); };
    }
    return opening;
}

void TProgramHost::EditPalette() {
    TProjectStd* project = m_services.CurrentProject();
    TKS_Sts* status = project != nullptr ? &project->Status() : nullptr;
    // Override cursors stack in Qt, so this one needs its own restore; that comes before the
    // dialog opens, which would otherwise show the wait cursor too.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ScanInstalledBeans(status);
    RescanTemplates(status);
    QGuiApplication::restoreOverrideCursor();
    QTabWidget* palette = m_mainPanel->Palette();
    // A tab widget without pages has the current index -1; the page name is then empty, as it is
    // without a palette.
    const std::string page = palette != nullptr && palette->currentIndex() >= 0
                                 ? FromQString(palette->tabText(palette->currentIndex()))
                                 : std::string();
    // The main window's palette is filled again only when the dialog answers true; otherwise its
    // pages stay as they were.
    if (EditBeansPaletteDialog(m_mainPanel.get(), page, {})) {
        m_mainPanel->FillPalette();
    }
}

} // namespace ds
