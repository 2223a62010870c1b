/*
 * Makes and releases the program's windows by class name, together with their desktop places and
 * their entries among the main panel's tool windows. The main window's branch does far more: it
 * sets the global hooks, reads the command line and the settings, starts the model and then builds
 * what depends on it. The other windows lean on the main panel, so it is made before them. Release
 * withdraws hooks and places before it destroys the objects they point to.
 */
#include "shell/ui/program_host.h"

#include "shell/ui/dialog_help_key.h"
#include "shell/ui/help_commands.h"
#include "shell/ui/html_hint_window.h"
#include "shell/ui/procent_win.h"
#include "shell/ui/tool_window_keys.h"
#include "shell/ui/tool_window_placer.h"

#include "environment/ui/palette_editor_dlg.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/ui/placed_widget.h"
#include "items/i_shell.h"
#include "items/insp_item.h"
#include "items/ui/value_popup.h"
#include "platform/clock.h"
#include "platform/ui/single_instance.h"
#include "project/project_std.h"
#include "shell/help_pages.h"
#include "shell/i_help_commands.h"
#include "template/compiler_desc.h"

#include <QTimer>

#include <utility>

namespace ds {

// False means that no window came of the call: the maker is not set or returned nothing, a window
// it builds on is absent, or the class name is not known.
bool TProgramHost::CreateWindow(std::string_view className) {
    SplashStep(); // each window after the main window is a step of the start
    if (className == WaitWindowClass) {
        m_waitWindow = std::make_unique<TWaitWindow>(CurrentClock());
        // Qt ends the program once the last window with this attribute has closed. Without the
        // attribute, a wait window still open does not keep the program running after the main
        // window is gone.
        m_waitWindow->setAttribute(Qt::WA_QuitOnClose, false);
        m_mainPanel->SetWaitWindow(m_waitWindow.get());
        InstallProcentWin(&m_waitWindow->Presenter());
        return true;
    }
    if (className == ErrorWindowClass) {
        // The makers are optional functions, so a program set up without one simply has no such
        // window.
        m_errorWin = m_makeErrorWindow ? m_makeErrorWindow(m_services) : nullptr;
        if (!m_errorWin) {
            return false;
        }
        m_errorWin->setAttribute(Qt::WA_QuitOnClose, false);
        m_errorPlace.Place(m_services.Desktop(), *m_errorWin, "ErrorPanel", false);
        return true;
    }
    if (className == AppPanelClass) {
        if (!m_makeProjectPanel || !m_mainPanel) {
            return false;
        }
        m_projectPanel = m_makeProjectPanel(m_services, m_mainPanel.get(),
                                            [this](const std::string& path) { Open(path); });
        // The panel object and the window around it are two things. Only the window gets a place
        // on the desktop, and the branch still succeeds without one, as long as the panel itself
        // was made.
        m_projectWindow = FindProjectWindow();
        if (m_projectWindow != nullptr) {
            m_panelPlace.Place(m_services.Desktop(), *m_projectWindow, "AppPanel", false);
            // The tree's state follows the panel's place in its section.
            m_panelPlace.section->saveState = [this](TLines& lines) {
                m_services.Panel().SaveTreeState(lines);
            };
            m_panelPlace.section->loadState = [this](TLinesView lines, int& cursor) {
                m_services.Panel().LoadTreeState(lines, cursor);
            };
        }
        return m_projectPanel != nullptr;
    }
    if (className == CpuPanelClass) {
        if (!m_makeCpuViews || !m_mainPanel) {
            return false;
        }
        // One call brings both the CPU panel and the resource meter. The meter's own branch below
        // only places what is already held here, so it fails until this one has run.
        m_cpuViews = m_makeCpuViews(m_services, *m_mainPanel);
        if (m_cpuViews.cpuPanel == nullptr) {
            return false;
        }
        m_cpuViews.cpuPanel->setAttribute(Qt::WA_QuitOnClose, false);
        m_cpuPanelPlace.Place(m_services.Desktop(), *m_cpuViews.cpuPanel, "CpuPanel", false);
        m_cpuPanelPlace.section->saveState = m_cpuViews.saveState;
        m_cpuPanelPlace.section->loadState = m_cpuViews.loadState;
        m_mainPanel->AddToolWindow(m_cpuViews.cpuPanel);
        return true;
    }
    if (className == ResMeterClass) {
        if (m_cpuViews.resourceMeter == nullptr) {
            return false;
        }
        m_cpuViews.resourceMeter->setAttribute(Qt::WA_QuitOnClose, false);
        m_meterPlace.Place(m_services.Desktop(), *m_cpuViews.resourceMeter, "ResourceMeter", false);
        m_mainPanel->AddToolWindow(m_cpuViews.resourceMeter);
        return true;
    }
    if (className == InspectorWindowClass) {
        m_inspectorWin =
            m_makeInspectorWindow ? m_makeInspectorWindow(m_services, m_mainPanel.get()) : nullptr;
        // The busy state disables the inspector with the main window.
        m_mainPanel->AddToolWindow(m_inspectorWin.get());
        return m_inspectorWin != nullptr;
    }
    if (className != MainWindowClass) {
        return false; // the windows of later parts, once they exist
    }
    // Questions go to the dialog from now on; the headless answers stay for batch runs.
    m_previousResponder = SetMessageResponder(m_questions);
    // Before the main window's filter, which is asked first and swallows hints while they
    // are off.
    InstallHtmlHintFilter();
    m_mainPanel = std::make_unique<TKS_MainPanel>(m_services);
    m_toolWindowPlacer = std::make_unique<TToolWindowPlacer>(
        *m_mainPanel,
        [this] { return m_inspectorWin ? m_inspectorWin->frameGeometry().width() : 0; },
        [this] { return m_services.Options().TileCpuPanelAndInspector; });
    m_toolWindowKeys = std::make_unique<TToolWindowKeys>(
        *m_mainPanel, [this](QKeyCombination key) { m_mainPanel->BringKeyUpToDate(key); });
    m_dialogHelpKey = std::make_unique<TDialogHelpKey>(
        *m_mainPanel, [this] { return m_mainPanel->HelpPages().PagesAsked(); },
        [this](std::string_view topic) { m_mainPanel->ShowHelpTopic(topic); });
    SetShell(m_mainPanel.get());
    // A refused or corrected edit sounds the system beep while the window is there.
    SetWarningBeepHandler(&TKS_MainPanel::SystemBeep);
    // Help, updates, About and the start panel.
    m_helpCommands = std::make_unique<THelpCommands>(*m_mainPanel);
    SetHelpCommands(m_helpCommands.get());
    // The start panel: the splash until the main window is ready, then the chooser.
    m_helpCommands->ShowSplash();
    m_mainPanel->onCloseSplash = [this](bool keepHint) { m_helpCommands->CloseSplash(keepHint); };
    m_services.Desktop().onSectionRead = [this] { m_helpCommands->BringSplashHintToFront(); };
    m_services.SetStartPanel(&m_startPanel);
    // The model is looked up at each call, since it does not exist yet when this is set; null is
    // an ordinary answer.
    m_helpCommands->compilers = [this]() -> const TCompilerDescriptions* {
        return m_services.Model() != nullptr ? &m_services.Model()->CompilerDescriptions()
                                             : nullptr;
    };
    m_helpCommands->projectPanel = [this] { return &m_services.Panel(); };
    m_helpCommands->WebCheck().writeSettings = [this] {
        (void)WriteEnvironmentFile(m_services.Options(), m_services.EnvironmentContext());
    };
    m_services.SetUpdateRunShell(m_mainPanel.get());
    SetCheckListDialog(&m_checkList);
    // The status is taken from whichever project is current when it is asked for, so no pointer to
    // an earlier project is kept here. Without a project the answer is null.
    m_modelWindows = std::make_unique<TModelWindows>([this]() -> TKS_Sts* {
        TProjectStd* project = m_services.CurrentProject();
        return project != nullptr ? &project->Status() : nullptr;
    });
    m_mainPanel->generationWindowShown = [this] {
        return m_modelWindows && m_modelWindows->GenerationWin().isVisible();
    };
    // The command line first: a "WD=" root holds the per-user files read below, and the
    // model starts on it.
    TCommandLine line = ReadStartLine();
    ConnectSettings();
    if (m_makeSourceEditor) {
        m_sourceEditor = m_makeSourceEditor(m_services, m_mainPanel.get());
    }
    if (m_makeDebugger) {
        m_debugger = m_makeDebugger(m_services, m_mainPanel.get());
    }
    // The string list editor and picture viewer for the items; the value lists' icons.
    SetExternalEditors(&m_externalEditors);
    // The lambdas hold a plain pointer to the panel, without owning it. ReleaseWindow therefore
    // empties both icon sources before it destroys the panel.
    SetPopupIconSource(
        [panel = m_mainPanel.get()](int index) { return panel->BeanImageList().Icon(index); });
    SetPaletteEditorIconSource(
        [panel = m_mainPanel.get()](int index) { return panel->BeanImageList().Icon(index); });
    SplashStep();
    // The two lists are moved out of the line, so nothing below may read them from it again.
    m_mainPanel->Create(std::move(line.startProjects), std::move(line.startUpdatePackages));
    // The model has started: its generation shows its progress in the Code Generation window.
    m_modelWindows->ConnectGenerationDriver();
    // A stop code set by now skips the palette, the plug-ins, the option windows and Listen(). The
    // window still counts as made, hence true, and the members left null are no trouble for
    // ReleaseWindow, where resetting them does nothing.
    if (StopCode() != 0) {
        return true; // the program ends without taking hand-overs
    }
    SplashStep();
    m_mainPanel->FillPalette();
    SplashStep();
    // The menu's services, the application object and the plug-ins.
    m_automation = std::make_unique<TProgramAutomation>(
        m_services, *m_mainPanel, [this] { return m_errorWin != nullptr; },
        [this] { return m_waitWindow ? &m_waitWindow->Presenter() : nullptr; });
    // This callback and the error lines are set before StartPlugins(), so a plug-in that needs
    // them while it starts finds them in place.
    m_automation->onShowWindow = [this](TMenuItem item, bool extended) {
        ShowMenuWindow(item, extended);
    };
    SplashStep();
    m_automation->errorLines = m_errorLines;
    m_automation->StartPlugins();
    SplashStep();
    // The compiler descriptions are fetched once, at this point, and not through a function as
    // above. That is why this has to come after Create(), which starts the model.
    m_optionWindows = std::make_unique<TOptionWindows>(
        *m_mainPanel, m_services.Options(),
        [](const std::string& document) { OpenHelpMenuFile(HelpCommands(), document); },
        m_services.Model() != nullptr ? &m_services.Model()->CompilerDescriptions() : nullptr);
    // The project is looked up when the dialog is opened, so its pages show the project current at
    // that moment.
    m_automation->SetOptionsDialog([this](bool projectPage) {
        return m_optionWindows->RunOptions(m_services.CurrentProject(), projectPage ? 1 : 0);
    });
    // Comes last, so that a hand-over finds the palette, the plug-ins and the dialogs ready.
    Listen();
    return true;
}

// A branch is entered only when its window is there as well as its name matching. A call for a
// window that was never made, or for an unknown name, passes all the branches and ends at the main
// window's test without effect.
void TProgramHost::ReleaseWindow(std::string_view className) {
    if (className == AppPanelClass && m_projectPanel) {
        // The place was given the window by reference and its section calls back into the host, so
        // it is forgotten while the panel still exists.
        m_panelPlace.Forget(m_services.Desktop());
        m_projectWindow = nullptr;
        m_projectPanel.reset();
        return;
    }
    if (className == ResMeterClass && m_meterPlace.section) {
        // The meter is only taken off the desktop and the list of tool windows. The widget itself
        // stays with m_cpuViews, which the CPU panel's branch empties.
        m_meterPlace.Forget(m_services.Desktop());
        if (m_mainPanel) {
            m_mainPanel->RemoveToolWindow(m_cpuViews.resourceMeter);
        }
        return;
    }
    if (className == CpuPanelClass && m_cpuViews.owner) {
        // Clearing m_cpuViews below drops the owner of the views, so the meter has to leave the
        // desktop and the main panel before that. Releasing it earlier by its own name is fine
        // too: its section is then gone and this step is skipped.
        if (m_meterPlace.section) {
            ReleaseWindow(ResMeterClass);
        }
        m_cpuPanelPlace.Forget(m_services.Desktop());
        if (m_mainPanel) {
            m_mainPanel->RemoveToolWindow(m_cpuViews.cpuPanel);
        }
        m_cpuViews = {};
        return;
    }
    if (className == InspectorWindowClass && m_inspectorWin) {
        if (m_mainPanel) {
            m_mainPanel->RemoveToolWindow(m_inspectorWin.get());
        }
        m_inspectorWin.reset();
        return;
    }
    if (className == ErrorWindowClass && m_errorWin) {
        m_errorPlace.Forget(m_services.Desktop());
        // The services live on after the error window, so their callbacks about it are cleared
        // before it goes.
        m_services.onShowErrorWindow = nullptr;
        m_services.onErrorWindowIgnoresEntries = nullptr;
        if (m_mainPanel) {
            m_mainPanel->RemoveToolWindow(m_errorWin.get());
        }
        m_errorWin.reset();
        return;
    }
    if (className == WaitWindowClass && m_waitWindow) {
        SetProcentWinMaker({}, nullptr);
        if (m_mainPanel) {
            // The main panel was given a plain pointer to the wait window, so it lets go before
            // the window is destroyed.
            m_mainPanel->SetWaitWindow(nullptr);
        }
        m_waitWindow.reset();
        return;
    }
    if (className != MainWindowClass || !m_mainPanel) {
        return;
    }
    // From here the order is roughly that of creation, reversed. The objects built on the main
    // panel go while the panel still exists.
    m_server.reset();
    m_automation.reset();
    m_optionWindows.reset();
    // This callback reads m_modelWindows, so it is withdrawn before that object is destroyed.
    m_mainPanel->generationWindowShown = nullptr;
    m_modelWindows.reset();
    m_debugger.reset();
    m_sourceEditor.reset();
    SetPopupIconSource({});
    SetPaletteEditorIconSource({});
    SetExternalEditors(nullptr);
    m_mainPlace.Forget(m_services.Desktop());
    m_services.Desktop().Unregister(&m_beanManagerSection);
    m_services.Desktop().onArrange = nullptr;
    m_services.onSearchManual = nullptr;
    m_mainPanel->SetProjectFiles(nullptr);
    m_services.SetStartPanel(nullptr);
    m_services.onEndProgram = nullptr;
    m_services.onShowStartWindows = nullptr;
    // This callback and the desktop's onSectionRead use m_helpCommands without testing it. Both
    // must be cleared before the reset below, or a late call would go through a null pointer.
    m_mainPanel->onCloseSplash = nullptr;
    m_services.Desktop().onSectionRead = nullptr;
    SetHelpCommands(nullptr);
    m_helpCommands.reset();
    SetCheckListDialog(nullptr);
    m_services.SetUpdateRunShell(nullptr);
    SetShell(nullptr);
    SetWarningBeepHandler(nullptr);
    // These three were made with a reference to the main panel and so must not outlive it.
    m_dialogHelpKey.reset();
    m_toolWindowKeys.reset();
    m_toolWindowPlacer.reset();
    m_mainPanel.reset();
    // The services shut down after the panel that was built on them. The earlier message responder
    // returns last of all, so a message raised during the shutdown still goes to the dialog.
    m_services.Shutdown();
    (void)SetMessageResponder(m_previousResponder);
}

} // namespace ds
