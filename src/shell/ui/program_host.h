#pragma once
// The program's side of the main block: hands a project over to a running program, creates the
// permanent windows in their order and connects each to the model's interface it implements
// (message questions, check lists, the Errors window, the wait and progress windows, the per-user
// files), and releases them in their order. main.cpp runs it; the GUI tests drive it directly.

#include "shell/check_list_presenter.h"
#include "shell/command_line.h"
#include "shell/hand_over.h"
#include "shell/i_help_commands.h"
#include "shell/i_start_panel.h"
#include "shell/procent_win_presenter.h"
#include "shell/program_entry.h"
#include "shell/settings_files.h"
#include "shell/shell_services.h"
#include "shell/ui/check_list_dlg.h"
#include "shell/ui/help_commands.h"
#include "shell/ui/html_hint_window.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/listed_widget.h"
#include "shell/ui/option_windows.h"
#include "shell/ui/procent_win.h"
#include "shell/ui/program_automation.h"
#include "shell/ui/running_tool_win.h"
#include "shell/ui/tool_questions_dlg.h"
#include "shell/ui/tool_window_placer.h"
#include "shell/ui/tools_setup_dlg.h"
#include "shell/ui/wait_window.h"

#include "codegen/generation_driver.h"
#include "codegen/generation_win_link.h"
#include "codegen/i_check_list_dialog.h"
#include "codegen/i_smart_bean_action.h"
#include "codegen/ui/generation_win.h"
#include "codegen/ui/smart_bean_gen_dlg.h"
#include "cpu/ui/bean_manager_win.h"
#include "environment/catalogue.h"
#include "environment/env_config.h"
#include "environment/templates.h"
#include "environment/ui/palette_editor_dlg.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/headless_responder.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/ui/message_dlg.h"
#include "foundation/ui/placed_widget.h"
#include "foundation/ui/qt_text.h"
#include "foundation/user_colors.h"
#include "hwitems/ui/timing_editor_dlg.h"
#include "items/glbl_item.h"
#include "items/i_shell.h"
#include "items/i_source_editor.h"
#include "items/insp_item.h"
#include "items/ui/default_value_question_dlg.h"
#include "items/ui/strng_list_editor.h"
#include "items/ui/value_popup.h"
#include "items/window_names.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "platform/ui/single_instance.h"
#include "platform/ui/termination_signal.h"
#include "project/bean.h"
#include "project/comp.h"
#include "project/i_cpu_views.h"
#include "project/i_generation_driver.h"
#include "project/i_project_windows.h"
#include "project/program_options.h"
#include "project/project_std.h"
#include "project/shared_bean_chooser.h"
#include "project/ui/choose_shared_bean_dlg.h"
#include "template/compiler_desc.h"
#include "template/compiler_notation.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QString>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ds {

// The hand-over's sending side over the local socket.
class TSocketChannel final : public IHandOverChannel {
public:
    explicit TSocketChannel(const std::string& path) : m_client(path, HandOverTimeoutMs) {}
    bool Connect() override { return m_client.Connect(); }
    std::optional<char> Send(std::string_view bytes) override { return m_client.Send(bytes); }

private:
    THandOverClient m_client;
};

inline constexpr std::string_view WaitWindowClass = "TWaitWindow";

// Makes the Errors window over the program's error list and points the services' hooks of the
// Errors window at it; null when there is no list. The window is of a higher level: the program
// entry hands its maker in.
using TErrorWindowMaker = std::function<std::unique_ptr<QWidget>(TShellServices& services)>;

// Makes the project panel beside the main window, showing the current project and following the
// services when it changes; a file dropped on it opens as a hand-over would. A window of a higher
// level as well: the maker keeps what it made alive in the handle it answers.
using TProjectPanelMaker =
    std::function<std::shared_ptr<void>(TShellServices& services, QWidget* mainWindow,
                                        std::function<void(const std::string& path)> openFile)>;

// The model's own windows: the Code Generation window and the questions of smart generation,
// of a missing shared bean and of a remembered default value. Installed for their life; the
// headless answers come back when they go.
class TModelWindows final {
public:
    explicit TModelWindows(std::function<TKS_Sts*()> currentStatus) {
        if (auto* driver = dynamic_cast<TGenerationDriver*>(&GenerationDriver())) {
            m_link = std::make_unique<TGenerationWinLink>(m_generationWin.Presenter(), *driver,
                                                          std::move(currentStatus));
            SetGenProgressWindow(m_link.get());
        }
        SetSmartBeanAction(&m_smartQuestion.Presenter());
        SetSharedBeanChooserDialog(&m_chooser.Presenter());
        SetDefaultValueQuestion(&m_defaultQuestion.Presenter());
        SetTimingEditor(&m_timingEditor);
        SetToolQuestions(&m_toolQuestions);
        SetRunningToolWindow(&m_runningTool.Presenter());
    }
    ~TModelWindows() {
        SetRunningToolWindow(nullptr);
        SetToolQuestions(nullptr);
        SetTimingEditor(nullptr);
        SetDefaultValueQuestion(nullptr);
        SetSharedBeanChooserDialog(nullptr);
        SetSmartBeanAction(nullptr);
        if (m_link) {
            SetGenProgressWindow(nullptr);
        }
    }
    TModelWindows(const TModelWindows&) = delete;
    TModelWindows& operator=(const TModelWindows&) = delete;

    [[nodiscard]] TGenerationWin& GenerationWin() { return m_generationWin; }
    [[nodiscard]] TRunningToolWin& RunningTool() { return m_runningTool; }

private:
    TGenerationWin m_generationWin;
    std::unique_ptr<TGenerationWinLink> m_link;
    TSmartBeanGenDlg m_smartQuestion;
    TChooseSharedBeanDlg m_chooser;
    TDefaultValueQuestion m_defaultQuestion;
    TTimingEditorWindow m_timingEditor;
    TToolQuestionsDlg m_toolQuestions;
    TRunningToolWin m_runningTool;
};

// The start panel the first activation runs when no project was named: the help commands'
// chooser, which the splash turns into while it is up. Closed without a choice it answers 0, the
// last project.
class THelpStartPanel final : public IStartPanel {
public:
    [[nodiscard]] std::optional<int> RunStartPanel(bool canReopenLast) override {
        int choice = 0;
        (void)HelpCommands().RunStartPanel(canReopenLast, choice);
        return choice;
    }
};

// Makes the bean inspector window and registers it as the model's inspector; a window of a
// higher level as well.
using TInspectorWindowMaker =
    std::function<std::unique_ptr<QWidget>(TShellServices& services, QWidget* mainWindow)>;
inline constexpr std::string_view InspectorWindowClass = "TObjInspWin";

// Makes the source editor (its window and the model's source editor service, registered while
// the result lives); made with the main window, released before it.
using TSourceEditorMaker =
    std::function<std::shared_ptr<void>(TShellServices& services, QWidget* mainWindow)>;

// Makes the debugger front end (registered as the program's debugger while the result lives);
// made after the source editor it shows the execution point in, released before it.
using TDebuggerMaker =
    std::function<std::shared_ptr<void>(TShellServices& services, QWidget* mainWindow)>;
// The CPU views: the Target CPU window, made at its place in the window order, and its own
// fields of the desktop section "CpuPanel"; the owner keeps it registered as the model's CPU
// views while it lives.
struct TCpuViewWindows {
    std::shared_ptr<void> owner;
    QWidget* cpuPanel = nullptr;
    // Made with the Target CPU window, placed at its own place in the window order.
    QWidget* resourceMeter = nullptr;
    std::function<void(TLines& lines)> saveState;
    std::function<void(TLinesView lines, int& cursor)> loadState;
    // The Peripheral Inspector brought up on its current peripheral.
    std::function<void()> showPeripheralInit;
    // The Peripheral Inspector's usage view brought up.
    std::function<void()> showPeripheralUsage;
};
using TCpuViewsMaker =
    std::function<TCpuViewWindows(TShellServices& services, TKS_MainPanel& mainWindow)>;
inline constexpr std::string_view CpuPanelClass = "TCpuPanel";
inline constexpr std::string_view ResMeterClass = "TResMeterWin";

// The overview's place and View choices in the desktop's section "BeanManager", written whether
// the overview is open or not; a user layout keeps only the place.
class TBeanManagerSection final : public IDesktopSection {
public:
    explicit TBeanManagerSection(std::function<TScreenSize()> screen)
        : m_screen(std::move(screen)) {}
    [[nodiscard]] std::string_view SectionName() const override { return "BeanManager"; }
    void SaveDesktop(TLines& lines, bool userLayout) const override {
        SaveBeanManagerSettings(lines, userLayout);
    }
    void LoadDesktop(TLinesView lines, int& cursor, bool) override {
        LoadBeanManagerSettings(lines, cursor, m_screen());
    }

private:
    std::function<TScreenSize()> m_screen;
};

// Declines every modal dialog of a run no user can watch as soon as it shows, as Escape would
// (No, or Cancel where offered), so the run never waits on one. Installed on the application
// for its life.
class TUnattendedDialogs final : public QObject {
public:
    TUnattendedDialogs() { QCoreApplication::instance()->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() == QEvent::Show && dialog != nullptr && dialog->isModal()) {
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

class TProgramHost final : public IProgramHost {
public:
    // The windows made so far; null before their creation and after their release.
    [[nodiscard]] TKS_MainPanel* MainPanel() const { return m_mainPanel.get(); }
    [[nodiscard]] QWidget* ErrorWindow() const { return m_errorWin.get(); }
    [[nodiscard]] TWaitWindow* WaitWindow() const { return m_waitWindow.get(); }
    [[nodiscard]] TShellServices& Services() { return m_services; }
    [[nodiscard]] TModelWindows* ModelWindows() const { return m_modelWindows.get(); }
    // The option dialogs and the user's Help menu entries; null without a main window.
    [[nodiscard]] TOptionWindows* OptionWindows() const { return m_optionWindows.get(); }

    // The bean inspector: its maker, set before the windows are created, and the window made.
    void SetInspectorWindowMaker(TInspectorWindowMaker maker) {
        m_makeInspectorWindow = std::move(maker);
    }
    [[nodiscard]] QWidget* InspectorWin() const { return m_inspectorWin.get(); }
    // The source editor: its maker, set before the windows are created, and what it made.
    void SetSourceEditorMaker(TSourceEditorMaker maker) { m_makeSourceEditor = std::move(maker); }
    [[nodiscard]] const std::shared_ptr<void>& SourceEditor() const { return m_sourceEditor; }
    // The debugger: its maker, set before the windows are created, and what it made.
    void SetDebuggerMaker(TDebuggerMaker maker) { m_makeDebugger = std::move(maker); }
    [[nodiscard]] const std::shared_ptr<void>& DebuggerFrontEnd() const { return m_debugger; }
    // The CPU views: their maker, set before the windows are created, and what it made.
    void SetCpuViewsMaker(TCpuViewsMaker maker) { m_makeCpuViews = std::move(maker); }
    [[nodiscard]] const TCpuViewWindows& CpuViews() const { return m_cpuViews; }
    // The Errors window's entries as lines, for the automatic test's protocol.
    void SetErrorLinesSource(std::function<std::vector<std::string>()> lines) {
        m_errorLines = std::move(lines);
    }
    // Null before the main window's creation and after its release.
    [[nodiscard]] TProgramAutomation* Automation() const { return m_automation.get(); }

    TProgramHost(std::vector<std::string> parameters, const TDataRootInputs& roots,
                 TErrorWindowMaker makeErrorWindow, TProjectPanelMaker makeProjectPanel = {})
        : m_parameters(std::move(parameters)), m_services(TModelStartInputs{roots}),
          m_makeErrorWindow(std::move(makeErrorWindow)),
          m_makeProjectPanel(std::move(makeProjectPanel)),
          m_receiver([this] { return !m_mainPanel || m_mainPanel->Presenter().RefusesRequests(); },
                     [this](const std::string& path) { Open(path); }) {
        // A SIGTERM during the start is kept until the loop runs, then closes as the user would.
        QObject::connect(&m_termination, &TTerminationSignal::Requested, &m_termination, [this] {
            if (m_loopRunning && m_mainPanel) {
                m_mainPanel->close();
            } else {
                m_terminationPending = true;
            }
        });
    }

    // A host that ends with windows still made (its owner stopped early, or a release step
    // failed) releases them first: the members die in the reverse order, so the main window would
    // be freed while the shell and the questions still point at it, and the services' shut-down
    // would deactivate the last project through the freed window.
    ~TProgramHost() override {
        for (const std::string_view window : WindowsReleaseOrder()) {
            ReleaseAtEnd(window);
        }
        ReleaseAtEnd(MainWindowClass);
    }
    TProgramHost(const TProgramHost&) = delete;
    TProgramHost& operator=(const TProgramHost&) = delete;

    // Prints "shown" on standard output once the first activation has opened the command line's
    // projects and the events it caused are handled: where a start ends, for timing it.
    void ReportWhenShown() noexcept { m_reportShown = true; }
    // A run no user can watch (the offscreen platform): the message box's questions are
    // declined and written to standard error, and every other modal dialog is declined, instead
    // of waiting on a dialog nobody sees.
    void SetUnattended() {
        m_questions = &m_unattendedResponder;
        m_unattendedDialogs = std::make_unique<TUnattendedDialogs>();
    }

    bool HandOverToRunningInstance() override {
        const std::optional<std::string> socket = HandOverSocketPath();
        if (!socket) {
            return false;
        }
        TSocketChannel channel(*socket);
        // A second start without a file asks the user whether to go on: with the dialog, not
        // the headless answers, which would decline it unseen (unless the run is unattended).
        struct TAskWithDialog {
            IMessageResponder* previous;
            ~TAskWithDialog() { (void)SetMessageResponder(previous); }
        } ask{SetMessageResponder(m_questions)};
        return ds::HandOverToRunningInstance(m_parameters, channel);
    }

    void InitApplication() override {
        QApplication::setApplicationName(QStringLiteral("Dadarev Studio"));
    }

    bool CreateWindow(std::string_view className) override {
        SplashStep(); // each window after the main window is a step of the start
        if (className == WaitWindowClass) {
            m_waitWindow = std::make_unique<TWaitWindow>(CurrentClock());
            m_waitWindow->setAttribute(Qt::WA_QuitOnClose, false);
            m_mainPanel->SetWaitWindow(m_waitWindow.get());
            InstallProcentWin(&m_waitWindow->Presenter());
            return true;
        }
        if (className == ErrorWindowClass) {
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
            m_meterPlace.Place(m_services.Desktop(), *m_cpuViews.resourceMeter, "ResourceMeter",
                               false);
            m_mainPanel->AddToolWindow(m_cpuViews.resourceMeter);
            return true;
        }
        if (className == InspectorWindowClass) {
            m_inspectorWin = m_makeInspectorWindow
                                 ? m_makeInspectorWindow(m_services, m_mainPanel.get())
                                 : nullptr;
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
        SetShell(m_mainPanel.get());
        // A refused or corrected edit sounds the system beep while the window is there.
        SetWarningBeepHandler(&TKS_MainPanel::SystemBeep);
        // Help, updates, About and the start panel.
        m_helpCommands = std::make_unique<THelpCommands>(*m_mainPanel);
        SetHelpCommands(m_helpCommands.get());
        // The start panel: the splash until the main window is ready, then the chooser.
        m_helpCommands->ShowSplash();
        m_mainPanel->onCloseSplash = [this](bool keepHint) {
            m_helpCommands->CloseSplash(keepHint);
        };
        m_services.Desktop().onSectionRead = [this] { m_helpCommands->BringSplashHintToFront(); };
        m_services.SetStartPanel(&m_startPanel);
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
        m_modelWindows = std::make_unique<TModelWindows>([this]() -> TKS_Sts* {
            TProjectStd* project = m_services.CurrentProject();
            return project != nullptr ? &project->Status() : nullptr;
        });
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
        SetPopupIconSource(
            [panel = m_mainPanel.get()](int index) { return panel->BeanImageList().Icon(index); });
        SplashStep();
        m_mainPanel->Create(std::move(line.startProjects), std::move(line.startUpdatePackages));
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
        m_automation->onShowWindow = [this](TMenuItem item, bool extended) {
            ShowMenuWindow(item, extended);
        };
        SplashStep();
        m_automation->errorLines = m_errorLines;
        m_automation->StartPlugins();
        SplashStep();
        m_optionWindows = std::make_unique<TOptionWindows>(
            *m_mainPanel, m_services.Options(),
            [](const std::string& document) {
                QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(document)));
            },
            m_services.Model() != nullptr ? &m_services.Model()->CompilerDescriptions() : nullptr);
        m_automation->SetOptionsDialog([this](bool projectPage) {
            return m_optionWindows->RunOptions(m_services.CurrentProject(), projectPage ? 1 : 0);
        });
        Listen();
        return true;
    }

    // The busy state disables the Errors window with the main window.
    void BindErrorWindow() override { m_mainPanel->AddToolWindow(m_errorWin.get()); }
    void CreateInitialProject() override { m_services.CreateInitialProject(); }

    void RunEventLoop() override {
        m_mainPanel->show();
        QTimer::singleShot(0, m_mainPanel.get(), [this] {
            m_mainPanel->FirstActivation();
            if (m_reportShown) {
                QTimer::singleShot(0, m_mainPanel.get(), [] {
                    std::fputs("shown\n", stdout);
                    std::fflush(stdout);
                });
            }
        });
        m_loopRunning = true;
        if (m_terminationPending) {
            QTimer::singleShot(0, m_mainPanel.get(), [this] { m_mainPanel->close(); });
        }
        QApplication::exec();
        m_loopRunning = false;
        SetApplicationTerminating(true);
    }

    void RepaintWaitWindow() override {}

    void ReleaseWindow(std::string_view className) override {
        if (className == AppPanelClass && m_projectPanel) {
            m_panelPlace.Forget(m_services.Desktop());
            m_projectWindow = nullptr;
            m_projectPanel.reset();
            return;
        }
        if (className == ResMeterClass && m_meterPlace.section) {
            m_meterPlace.Forget(m_services.Desktop());
            if (m_mainPanel) {
                m_mainPanel->RemoveToolWindow(m_cpuViews.resourceMeter);
            }
            return;
        }
        if (className == CpuPanelClass && m_cpuViews.owner) {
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
                m_mainPanel->SetWaitWindow(nullptr);
            }
            m_waitWindow.reset();
            return;
        }
        if (className != MainWindowClass || !m_mainPanel) {
            return;
        }
        m_server.reset();
        m_automation.reset();
        m_optionWindows.reset();
        m_modelWindows.reset();
        m_debugger.reset();
        m_sourceEditor.reset();
        SetPopupIconSource({});
        SetExternalEditors(nullptr);
        m_mainPlace.Forget(m_services.Desktop());
        m_services.Desktop().Unregister(&m_beanManagerSection);
        m_services.Desktop().onArrange = nullptr;
        m_services.onSearchManual = nullptr;
        m_mainPanel->SetProjectFiles(nullptr);
        m_services.SetStartPanel(nullptr);
        m_services.onEndProgram = nullptr;
        m_mainPanel->onCloseSplash = nullptr;
        m_services.Desktop().onSectionRead = nullptr;
        SetHelpCommands(nullptr);
        m_helpCommands.reset();
        SetCheckListDialog(nullptr);
        m_services.SetUpdateRunShell(nullptr);
        SetShell(nullptr);
        SetWarningBeepHandler(nullptr);
        m_toolWindowPlacer.reset();
        m_mainPanel.reset();
        m_services.Shutdown();
        (void)SetMessageResponder(m_previousResponder);
    }

    void LetPendingEventsThrough() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

private:
    // A release from the destructor: a failure is shown and the next window still goes.
    void ReleaseAtEnd(std::string_view className) noexcept {
        try {
            ReleaseWindow(className);
        } catch (const std::exception& error) {
            ShowMessageBox(INTERNAL_ERROR, error.what());
        }
    }

    // One step of the start on the splash's progress bar.
    void SplashStep() {
        if (m_helpCommands) {
            m_helpCommands->SplashStep();
        }
    }

    // The View and Options menus' windows: shown and brought to the front.
    // extended: the overview computes the CPU lists (its "CPU DB version: " rows).
    void ShowMenuWindow(TMenuItem item, bool extended) {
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
                overview->onHelp = [this](const std::string& bean) { BeanManagerHelp(bean); };
                TListedWidgetFollower::Follow(*overview, std::string(BeansOverviewWindowName));
            }
            toFront(overview);
        } else if (item == TMenuItem::ApplicationOptions) {
            m_mainPanel->ShowCpuOptions(m_services.CurrentProject());
        } else if (item == TMenuItem::PaletteEditor) {
            EditPalette();
        } else if (item == TMenuItem::HelpMenuSetup && m_optionWindows) {
            m_optionWindows->EditHelpMenu();
        } else if (item == TMenuItem::FileEditor) {
            (void)ds::SourceEditor().OpenInEditor({}, -1, true);
        } else if (item == TMenuItem::TargetCpuPackage) {
            ds::CpuViews().ShowTargetCpu();
        } else if (item == TMenuItem::TargetCpuBlockDiagram) {
            ds::CpuViews().ShowTargetCpuBlockDiagram();
        } else if (item == TMenuItem::ResourceMeter) {
            ds::CpuViews().ShowResourceMeter();
        } else if (item == TMenuItem::PeripheralInit) {
            if (!ProgramOptions().PeripheralInitialization) {
                m_mainPanel->Beep();
                return;
            }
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
            // A program made of macros is checked when the tool runs, not here.
            (void)RunToolsSetup(
                m_mainPanel.get(),
                [](std::string_view program) -> std::optional<std::string> {
                    if (program.find('$') != std::string_view::npos) {
                        return std::nullopt;
                    }
                    return std::string(program);
                },
                m_toolsSetupIndex, m_services.toolSearchPlaces());
        }
    }

    // A text document of the last generation in the editor: the project's name recorded then
    // with suffix and the compiler's documentation extension, in the documentation folder.
    void OpenGenerationDocument(std::string_view suffix) {
        const TProjectStd* project = m_services.CurrentProject();
        if (project == nullptr) {
            return;
        }
        const TKS_Sts& sts = project->Status();
        const TGenerationInfo& gen = sts.GenerationInfo;
        if (gen.LastGenDocDir.empty() || gen.LastGenProjectName.empty()) {
            m_mainPanel->Beep();
            return;
        }
        const std::string name = gen.LastGenProjectName + std::string(suffix) + "." +
                                 GetCompilerFileExt(sts, static_cast<int>(TModuleKind::TextDoc));
        const std::string file = ResolveUnderRoot(gen.LastGenDocDir, name);
        if (!FileExists(file) || !ds::SourceEditor().OpenInEditor(file, -1, true)) {
            m_mainPanel->Beep();
        }
    }

    // The linker's map file of the last generation in the editor, read-only, when
    // the target CPU was generated; a beep when there is none (the menu item is disabled then).
    void OpenMapFile() {
        const TProjectStd* project = m_services.CurrentProject();
        if (project == nullptr) {
            return;
        }
        const TComp* cpu = project->TargetCpuBean();
        if (cpu == nullptr || !project->GeneratedFileExists(*cpu)) {
            m_mainPanel->Beep();
            return;
        }
        const TKS_Sts& sts = project->Status();
        const TGenerationInfo& gen = sts.GenerationInfo;
        const std::string file = gen.LastGenCompiledDir + gen.LastGenProjectName + "." +
                                 GetCompilerFileExt(sts, static_cast<int>(TModuleKind::Map));
        if (!ds::SourceEditor().OpenDocumentReadOnly(file)) {
            m_mainPanel->Beep();
        }
    }

    // The overview's Help items: the page of an installed CPU or bean, or of the window.
    void BeanManagerHelp(const std::string& bean) {
        if (bean.empty()) {
            m_mainPanel->ShowHelpTopic("BeanManager");
            return;
        }
        const bool cpu = IsCpuInstalled(bean);
        if ((!cpu && !IsBeanInstalled(bean)) ||
            !TBean::ShowComponentHelp(cpu ? "CPUs\\" : "Beans\\", bean, {}, {})) {
            m_mainPanel->Beep();
        }
    }

    // The overview's busy state and progress are the main window's; its Cancel the wait
    // window's.
    TBeanManagerOpening BeanManagerOpening(bool computeMode) {
        TBeanManagerOpening opening;
        opening.computeMode = computeMode;
        TProjectStd* project = m_services.CurrentProject();
        opening.status = project != nullptr ? &project->Status() : nullptr;
        opening.shell = m_mainPanel.get();
        if (m_waitWindow) {
            TWaitWindowPresenter* wait = &m_waitWindow->Presenter();
            opening.showCancel = [wait](bool on) { wait->ShowCancel(on); };
            opening.cancelled = [wait] { return wait->CheckCancel(); };
        }
        return opening;
    }

    // The palette editor on the active page, over a fresh scan of the installed beans.
    void EditPalette() {
        TProjectStd* project = m_services.CurrentProject();
        TKS_Sts* status = project != nullptr ? &project->Status() : nullptr;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        ScanInstalledBeans(status);
        RescanTemplates(status);
        QGuiApplication::restoreOverrideCursor();
        QTabWidget* palette = m_mainPanel->Palette();
        const std::string page = palette != nullptr && palette->currentIndex() >= 0
                                     ? FromQString(palette->tabText(palette->currentIndex()))
                                     : std::string();
        if (EditBeansPaletteDialog(m_mainPanel.get(), page, {})) {
            m_mainPanel->FillPalette();
        }
    }

    // The command line's project and package files (last first); its messages are shown as
    // they arose.
    TCommandLine ReadStartLine() {
        const std::string defaultRoot = UserDataRoot();
        TCommandLine line = ReadCommandLine(m_parameters);
        if (UserDataRoot() != defaultRoot) {
            m_services.SetChosenUserDataRoot(UserDataRoot());
            // The data files layer is made anew on the chosen root.
            SetDataFiles(nullptr);
        }
        for (const TCommandLineMessage& message : line.messages) {
            ShowMessageBox(message.style, message.text);
        }
        return line;
    }

    // The per-user files: read when the window is made, written by the shut-down's steps.
    void ConnectSettings() {
        m_services.History().Read();
        m_services.LastDirectories().Read();
        LoadRememberedDefaults();
        (void)ReadEnvironmentFile(m_services.Options(), m_services.EnvironmentContext());
        m_mainPanel->SetProjectFiles(&m_services.Files());
        m_mainPanel->onErrorWindowToFront = [this] {
            if (m_errorWin) {
                m_errorWin->show();
                m_errorWin->raise();
            }
        };
        m_mainPanel->onShowProjectWindows = [this] {
            if (m_projectWindow != nullptr) {
                m_projectWindow->show();
            }
        };
        m_mainPlace.Place(m_services.Desktop(), *m_mainPanel, "CpuDadarev", true);
        m_services.Desktop().Register(&m_beanManagerSection);
        m_services.Desktop().onArrange = [this] { ArrangeWindows(); };
        m_mainPanel->onArrangeWindows = [this] { ArrangeWindows(); };
        m_services.onSearchManual = [this](const std::string& peripheral) {
            m_mainPanel->MenuPresenter().SearchPdfDocumentation(peripheral);
        };
        m_services.onEndProgram = [this] {
            QTimer::singleShot(0, m_mainPanel.get(), [this] { m_mainPanel->close(); });
        };
    }

    // A window's place in the desktop file while the window exists.
    struct TWindowPlace {
        std::unique_ptr<TPlacedWidget> form;
        std::unique_ptr<TPlacementSection> section;

        void Place(TDesktopFile& desktop, QWidget& widget, std::string_view name, bool main) {
            form = std::make_unique<TPlacedWidget>(widget, main);
            const QRect area = WorkAreaOf(widget);
            section = std::make_unique<TPlacementSection>(
                name, *form, TRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1},
                TScreenSize{area.right() + 1, area.bottom() + 1});
            desktop.Register(section.get());
        }
        void Forget(TDesktopFile& desktop) {
            desktop.Unregister(section.get());
            section.reset();
            form.reset();
        }
    };

    [[nodiscard]] static QRect WorkAreaOf(const QWidget& widget) {
        const QScreen* screen =
            widget.screen() != nullptr ? widget.screen() : QGuiApplication::primaryScreen();
        return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    }

    // The default arrangement: the main window across the top, the project panel on the left,
    // the Errors window along the bottom.
    void ArrangeWindows() {
        const QRect area = WorkAreaOf(*m_mainPanel);
        TArrangeInput input;
        input.workArea = {area.left(), area.top(), area.right() + 1, area.bottom() + 1};
        const QRect main = m_mainPanel->geometry();
        input.mainWindow = {main.left(), main.top(), main.right() + 1, main.bottom() + 1};
        input.mainMaximized = m_mainPanel->isMaximized();
        input.hasPanel = m_projectWindow != nullptr;
        input.tileCpuAndInspector = m_services.Options().TileCpuPanelAndInspector;
        const TArrangement out = ds::ArrangeWindows(input);
        const auto apply = [](QWidget* widget, const TRect& r) {
            if (widget != nullptr) {
                widget->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
            }
        };
        if (!input.mainMaximized) {
            apply(m_mainPanel.get(), out.mainWindow);
        }
        if (out.panel) {
            apply(m_projectWindow, *out.panel);
        }
        apply(m_errorWin.get(), out.errors);
        // Without a target CPU window the bean selector, once made, stands beside the inspector.
        QWidget* selector = FindMainPanelWindow("ds::TBeanSelectorWin");
        if (selector != nullptr && m_inspectorWin) {
            const auto rectOf = [](const QWidget& widget) {
                const QRect r = widget.geometry();
                return TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
            };
            std::optional<int> panelWidth;
            if (m_projectWindow != nullptr) {
                panelWidth = m_projectWindow->width();
            }
            apply(selector, PlaceBeanSelector(selector->width(), panelWidth,
                                              rectOf(*m_inspectorWin), input.workArea));
        }
    }

    [[nodiscard]] QWidget* FindProjectWindow() const {
        return FindMainPanelWindow("ds::TProjectPanel");
    }

    // A window the main window owns, by its class.
    [[nodiscard]] QWidget* FindMainPanelWindow(const char* className) const {
        for (QWidget* child :
             m_mainPanel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isWindow() && child->inherits(className)) {
                return child;
            }
        }
        return nullptr;
    }

    void Listen() {
        const std::optional<std::string> socket = HandOverSocketPath();
        if (!socket) {
            return;
        }
        // The expiry check runs only while a hand-over is open: a waiting program wakes for
        // nothing.
        m_expiry = std::make_unique<QTimer>();
        m_expiry->setInterval(HandOverTimeoutMs / 5);
        QObject::connect(m_expiry.get(), &QTimer::timeout, m_expiry.get(), [this] {
            for (const int id : m_receiver.Expire(CurrentClock().NowMs())) {
                if (m_server) {
                    m_server->Drop(id);
                }
            }
            if (m_receiver.OpenConnections() == 0 || !m_server) {
                m_expiry->stop();
            }
        });
        m_server = std::make_unique<THandOverServer>(
            [this](int id) {
                const bool accepted = m_receiver.Connect(id, CurrentClock().NowMs());
                if (accepted && !m_expiry->isActive()) {
                    m_expiry->start();
                }
                return accepted;
            },
            [this](int id, std::string_view bytes) { return m_receiver.Receive(id, bytes); },
            [this](int id) { m_receiver.Disconnect(id); });
        (void)m_server->Listen(*socket);
    }

    // An accepted hand-over: runs after the sender had its answer.
    void Open(const std::string& path) {
        QTimer::singleShot(0, m_mainPanel.get(), [this, path] {
            m_mainPanel->raise();
            m_mainPanel->activateWindow();
            if (EndsText(".KSupd", path)) {
                HelpCommands().InstallUpdatePackages(path);
            } else if (!path.empty()) {
                if (!m_services.Files().OpenProjectFile(path)) {
                    m_services.ShowErrorWindow();
                }
            }
        });
    }

    std::vector<std::string> m_parameters;
    TShellServices m_services;
    TErrorWindowMaker m_makeErrorWindow;
    std::function<std::vector<std::string>()> m_errorLines;
    TProjectPanelMaker m_makeProjectPanel;
    THandOverReceiver m_receiver;
    TTerminationSignal m_termination;
    bool m_loopRunning = false;
    bool m_terminationPending = false;
    TDialogResponder m_dialogResponder;
    // Declines each question and writes it with its answer to standard error.
    THeadlessResponder m_unattendedResponder;
    // Who answers the program's questions: the dialog, or nobody in an unattended run.
    IMessageResponder* m_questions = &m_dialogResponder;
    std::unique_ptr<TUnattendedDialogs> m_unattendedDialogs;
    bool m_reportShown = false;
    IMessageResponder* m_previousResponder = nullptr;
    TCheckListDlgHost m_checkListHost;
    TCheckListQuestion m_checkList{m_checkListHost};
    TExternalEditors m_externalEditors;
    std::unique_ptr<TKS_MainPanel> m_mainPanel;
    std::unique_ptr<TToolWindowPlacer> m_toolWindowPlacer;
    std::unique_ptr<TOptionWindows> m_optionWindows;
    // The tool Tools Setup selected last, selected first at its next opening.
    int m_toolsSetupIndex = 0;
    std::unique_ptr<TModelWindows> m_modelWindows;
    std::unique_ptr<THelpCommands> m_helpCommands;
    THelpStartPanel m_startPanel;
    std::unique_ptr<TProgramAutomation> m_automation;
    std::unique_ptr<TWaitWindow> m_waitWindow;
    std::unique_ptr<QWidget> m_errorWin;
    std::shared_ptr<void> m_projectPanel;
    TInspectorWindowMaker m_makeInspectorWindow;
    TSourceEditorMaker m_makeSourceEditor;
    std::shared_ptr<void> m_sourceEditor;
    TDebuggerMaker m_makeDebugger;
    std::shared_ptr<void> m_debugger;
    TCpuViewsMaker m_makeCpuViews;
    TCpuViewWindows m_cpuViews;
    TWindowPlace m_cpuPanelPlace;
    TWindowPlace m_meterPlace;
    std::unique_ptr<QWidget> m_inspectorWin;
    // The project panel's window among the main window's children; null without one.
    QWidget* m_projectWindow = nullptr;
    TBeanManagerSection m_beanManagerSection{[this] {
        const QRect area = m_mainPanel ? WorkAreaOf(*m_mainPanel) : QRect(0, 0, 1024, 768);
        return TScreenSize{area.right() + 1, area.bottom() + 1};
    }};
    TWindowPlace m_mainPlace;
    TWindowPlace m_errorPlace;
    TWindowPlace m_panelPlace;
    std::unique_ptr<THandOverServer> m_server;
    std::unique_ptr<QTimer> m_expiry;
};

} // namespace ds
