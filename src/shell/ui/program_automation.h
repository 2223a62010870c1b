#pragma once
// The main window's menu services, the application object and the plug-ins of the program:
// made with the main window (the menu connected, the application object announced projects,
// the plug-ins started) and released before it (clients told of the close, plug-ins stopped).
// The program host owns it.

#include "shell/auto_test_window.h"
#include "shell/i_help_commands.h"
#include "shell/ks_application.h"
#include "shell/main_menu_stand_ins.h"
#include "shell/model_auto_test_project.h"
#include "shell/plugin_host.h"
#include "shell/project_file_commands.h"
#include "shell/shell_menu_services.h"
#include "shell/shell_services.h"
#include "shell/ui/auto_test_prj.h"
#include "shell/ui/ks_dbus_server.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/window_list_dlg.h"
#include "shell/wait_window_presenter.h"
#include "shell/window_list.h"

#include "environment/env_config.h"
#include "environment/predefined_symbols.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/ui/qt_text.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/main_thread_calls.h"
#include "project/project.h"
#include "project/project_std.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ds {

// The wait window's Cancel button and progress bar for the automatic test of projects.
class TWaitWindowTestAdapter final : public IAutoTestWaitWindow {
public:
    explicit TWaitWindowTestAdapter(std::function<TWaitWindowPresenter*()> wait)
        : m_wait(std::move(wait)) {}
    [[nodiscard]] bool CancelPressed() const override {
        TWaitWindowPresenter* wait = m_wait();
        return wait != nullptr && wait->CheckCancel();
    }
    void ShowCancel(bool show) override {
        if (TWaitWindowPresenter* wait = m_wait()) {
            wait->ShowCancel(show);
            if (!show) {
                wait->ShowProgress(-1);
            }
        }
    }
    void SetProgressMax(int max) override {
        if (TWaitWindowPresenter* wait = m_wait()) {
            wait->ShowProgress(max);
        }
    }
    void StepProgress() override {
        if (TWaitWindowPresenter* wait = m_wait()) {
            wait->StepProgress();
        }
    }

private:
    std::function<TWaitWindowPresenter*()> m_wait;
};

// The File and Window commands that exist so far: saving and closing the current project and
// the window list. The project file commands' own presenter replaces it.
class TProgramFileWindowCommands final : public IFileWindowCommands {
public:
    TProgramFileWindowCommands(TShellServices& services, TKS_MainPanel& panel)
        : m_services(services), m_panel(panel) {}

    // The project file and desktop commands are the file commands' presenter's.
    void Run(TMenuItem item) override {
        TProjectFileCommands& files = m_services.Files();
        if (item == TMenuItem::NewProject) {
            (void)files.NewProjectFromDialog();
        } else if (item == TMenuItem::NewDocument) {
            (void)files.NewItemFromDialog();
        } else if (item == TMenuItem::SaveAsTemplate) {
            (void)files.SaveAsProjectTemplate();
        } else if (item == TMenuItem::OpenProject) {
            (void)files.OpenOrBrowseProject(false);
        } else if (item == TMenuItem::OpenReferenceProject) {
            (void)files.OpenOrBrowseProject(true);
        } else if (item == TMenuItem::SaveProject) {
            (void)files.SaveProject();
        } else if (item == TMenuItem::SaveProjectAs) {
            (void)files.SaveProjectAs(false, true);
        } else if (item == TMenuItem::CloseProject) {
            (void)files.CloseProject(true);
        } else if (item == TMenuItem::SaveDesktop) {
            files.SaveDesktop();
        } else if (item == TMenuItem::SaveUserLayout) {
            files.SaveUserLayout();
        } else if (item == TMenuItem::RestoreUserLayout) {
            (void)files.RestoreUserLayout();
        } else if (item == TMenuItem::ArrangeAll) {
            files.ArrangeAll();
        } else if (item == TMenuItem::Exit) {
            m_panel.close();
        } else if (item == TMenuItem::NextWindow) {
            WindowList().ActivateNextWindow();
        } else if (item == TMenuItem::PreviousWindow) {
            WindowList().ActivatePreviousWindow();
        } else if (item == TMenuItem::CloseAllWindows) {
            // The main window stays: closing it would end the program.
            WindowList().CloseListedWindows(WindowList().FindListedWindow(MainPanelWindowName));
        } else if (item == TMenuItem::WindowList) {
            TWindowListDialogRunner dialog;
            WindowList().ShowWindowListDialog(dialog);
        }
    }
    [[nodiscard]] std::vector<std::string> WindowNames() const override {
        std::vector<std::string> names;
        for (int i = 0; i < WindowList().ListedWindowCount(); ++i) {
            names.push_back(WindowList().ListedWindowName(i));
        }
        return names;
    }
    void ActivateWindow(int index) override { (void)WindowList().ActivateListedWindow(index); }

private:
    TShellServices& m_services;
    TKS_MainPanel& m_panel;
};

class TProgramAutomation final : public IKSApplicationHost,
                                 public IPluginReport,
                                 private IAutoTestWindow {
public:
    TProgramAutomation(TShellServices& services, TKS_MainPanel& panel,
                       std::function<bool()> errorWindowExists,
                       std::function<TWaitWindowPresenter*()> waitWindow = {})
        : m_services(services), m_panel(panel), m_errorWindowExists(std::move(errorWindowExists)),
          m_build(services, panel.Presenter()), m_menu(services, m_build), m_files(services, panel),
          m_application(*this, DefaultMainThreadCalls()),
          m_testWait([waitWindow] { return waitWindow ? waitWindow() : nullptr; }),
          m_testRun(*this, JoinPath(UserDataRoot(), "Projects") + "/") {
        // The tool descriptions before the menu, which lists the visible ones.
        m_build.LoadTools();
        m_panel.ConnectMenu(m_menu, m_build, m_files);
        m_panel.runAboutDialog = [] { return HelpCommands().ShowAbout(); };
        m_menu.onBeep = [this] { m_panel.Beep(); };
        m_menu.onShow = [this](TMenuItem item, bool extended) {
            if (item == TMenuItem::TestAllProjects) {
                RunTestAll();
            } else if (onShowWindow) {
                onShowWindow(item, extended);
            }
        };
        m_panel.onProjectOpened = [this](TProject* project) {
            m_application.NotifyProjectOpened(project->Automation());
        };
        m_panel.onRemoveProject = [this](TProject* project) {
            m_application.NotifyProjectClosed(project->Automation().get());
        };
        m_services.onAutomationAllowsClosing = [this] { return m_application.QueryClosing(); };
        // Other programs reach the application object on the session bus, when there is one.
        m_dbus = std::make_unique<TKSDBusServer>(m_application);
        if (!m_dbus->Register()) {
            m_dbus.reset();
        } else {
            m_dbus->closeNow = [this] { return m_panel.close(); };
            m_dbus->closeProjectNow = [this](const IKSProject& project, bool save) {
                return CloseProjectNow(project, save);
            };
        }
        m_application.onProjectOpened = [this](IKSProject& project) {
            if (m_dbus) {
                m_dbus->ProjectOpened(project);
            }
        };
        m_application.onProjectClosed = [this](const IKSProject* project) {
            if (m_dbus) {
                m_dbus->ProjectClosed(project);
            }
        };
    }
    ~TProgramAutomation() override { Release(); }
    TProgramAutomation(const TProgramAutomation&) = delete;
    TProgramAutomation& operator=(const TProgramAutomation&) = delete;

    [[nodiscard]] TKSApplication& Application() { return m_application; }
    // The services of Make, Build and the tools.
    [[nodiscard]] const TShellBuildServices& BuildServices() const { return m_build; }
    // The menu's windows the program host owns or makes (the inspector, the project panel,
    // the overviews and editors of the installed beans); nothing until set.
    std::function<void(TMenuItem item, bool extended)> onShowWindow;
    // The Errors window's entries as lines ("+" marks), which the test's protocol copies; none
    // until set.
    std::function<std::vector<std::string>()> errorLines;
    // The menu's Options window; its modal result (0 until set).
    void SetOptionsDialog(std::function<int(bool projectPage)> run) {
        m_menu.onRunOptions = std::move(run);
    }

    // The last step of the main window's creation.
    void StartPlugins() {
        const std::string folder = JoinPath(InstallRoot(), "Config/KS/plugins") + "/";
        m_plugins = std::make_unique<TPluginHost>(m_application, *this, CurrentClock(), folder);
        // A plug-in's message wakes the main thread to hand it on; nothing polls for them.
        m_reportContext = std::make_unique<QObject>();
        m_plugins->SetReportWake([this, context = m_reportContext.get()] {
            QMetaObject::invokeMethod(
                context, [this] { m_plugins->DeliverReports(); }, Qt::QueuedConnection);
        });
        // The announcement may come from the user's data root; the library it names is only
        // ever loaded from the installation's folder.
        m_plugins->Discover([](const std::string& name) -> std::optional<std::string> {
            const std::string relative = "Config\\KS\\plugins\\" + name;
            const std::optional<std::string> root = DataFiles().FindDataRoot(relative);
            if (!root) {
                return std::nullopt;
            }
            return DataFiles().OpenDataFile(*root + relative);
        });
        QCoreApplication::processEvents();
    }

    // The main window closes: the clients hear it, then the plug-ins are asked and unloaded.
    void Release() {
        if (m_released) {
            return;
        }
        m_released = true;
        if (m_plugins) {
            m_plugins->SetReportWake(nullptr);
        }
        m_reportContext.reset();
        if (m_dbus) {
            Q_EMIT m_dbus->closing();
        }
        m_application.NotifyClosing();
        if (m_plugins) {
            m_plugins->Stop([] { DefaultMainThreadCalls().Shutdown(); },
                            [] { QCoreApplication::processEvents(); });
        }
        m_application.onProjectOpened = nullptr;
        m_application.onProjectClosed = nullptr;
        m_dbus.reset();
        m_services.onAutomationAllowsClosing = nullptr;
        m_panel.onProjectOpened = nullptr;
        m_panel.onRemoveProject = nullptr;
        m_panel.DisconnectMenu();
        m_testDialog.reset();
    }

    // The developer menu's "Test All Projects".
    void RunTestAll() {
        // The run loads each project as the current one, with the Errors window's model.
        // The run goes through the program's project commands: the windows show the project
        // tested, and the model's current project stays the panel's.
        TAutoTestShellProjects shell;
        shell.close = [this] { return m_services.Files().CloseProject(false); };
        // A tested project's desktop is not read: the run leaves the user's windows alone.
        shell.load = [this](std::string_view file) {
            return m_services.Files().LoadProject(file, nullptr, TProjectLoadFlags::NoDesktop);
        };
        shell.current = [this] { return m_services.CurrentProject(); };
        TModelAutoTestProject project(
            [this] { return errorLines ? errorLines() : std::vector<std::string>(); },
            std::move(shell));
        (void)m_testRun.TestAllProjects(project, m_testWait);
    }

    // A bus client's close of a project, as the posted commands would run it: only the current
    // project, saved first when asked, then closed after its question.
    std::optional<bool> CloseProjectNow(const IKSProject& project, bool save) {
        TProjectStd* current = m_services.CurrentProject();
        if (current == nullptr || current->Automation().get() != &project) {
            return std::nullopt;
        }
        TMainPanelPresenter& presenter = m_panel.Presenter();
        if (presenter.RefusesRequests() ||
            (save && !presenter.RunCommand(TShellCommand::SaveProject, CurrentClock().NowMs()))) {
            return false;
        }
        return m_services.Files().CloseProject(true);
    }

    // IKSApplicationHost
    void PostClose() override {
        QTimer::singleShot(0, &m_panel, [this] { m_panel.close(); });
    }
    // As File > Open does: the file enters the open history.
    bool OpenProjectFile(const std::string& file) override {
        if (m_services.Files().OpenProjectFile(file)) {
            return true;
        }
        m_services.ShowErrorWindow();
        return false;
    }
    [[nodiscard]] TKSApplicationIdInfo IdInfo() const override {
        return {Environment().ProductVersion, Environment().ProductInfo, Environment().VersionInfo,
                GetInternalVersion()};
    }

    // IPluginReport
    bool AddWarning(std::string_view text) override {
        TKS_Sts* status = CurrentStatus();
        if (!m_errorWindowExists() || status == nullptr) {
            return false;
        }
        status->ErrorReport().AddGroupMessage(PluginMessageFlags, PluginDiagnosticsGroup, text);
        return true;
    }
    void ShowError(std::string_view text) override { ShowMessageBox(ERROR, text); }

private:
    // IAutoTestWindow
    bool ExecuteDialog(TAutoTestOptions& options) override {
        if (!m_testDialog) {
            m_testDialog = std::make_unique<TAutoTestPrj>(
                [](std::string& folder) {
                    return Shell().BrowseForFolder(
                        AutoTestFolderPurpose, true, folder,
                        "Select directory, where the projects are located");
                },
                &m_panel);
        }
        return m_testDialog->Execute(options);
    }
    [[nodiscard]] std::string RememberedFolder(std::string_view purpose) const override {
        return m_services.LastDirectories().Get(purpose);
    }
    void ShowErrorWindow() override { m_services.ShowErrorWindow(); }
    void BeginBusy(std::string_view caption) override { m_panel.Presenter().BeginBusy(caption); }
    void EndBusy() override { m_panel.Presenter().EndBusy(true); }
    void Beep() override { QApplication::beep(); }

    // A tool message that is a warning.
    static constexpr TMessageFlags PluginMessageFlags = 0x404;

    TShellServices& m_services;
    TKS_MainPanel& m_panel;
    std::function<bool()> m_errorWindowExists;
    TShellBuildServices m_build;
    TShellMenuServices m_menu;
    TProgramFileWindowCommands m_files;
    TKSApplication m_application;
    std::unique_ptr<TKSDBusServer> m_dbus;
    std::unique_ptr<TPluginHost> m_plugins;
    // The receiver of the calls that hand the plug-ins' messages on; gone with them.
    std::unique_ptr<QObject> m_reportContext;
    TWaitWindowTestAdapter m_testWait;
    TAutoTestWindowRun m_testRun;
    // Made on first use and kept, with the options it showed, until the program ends.
    std::unique_ptr<TAutoTestPrj> m_testDialog;
    bool m_released = false;
};

} // namespace ds
