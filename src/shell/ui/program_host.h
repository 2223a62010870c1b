#pragma once
// The program's side of the main block: hands a project over to a running program, creates the
// permanent windows in their order and connects each to the model's interface it implements
// (message questions, check lists, the Errors window, the wait and progress windows, the per-user
// files), and releases them in their order. main.cpp runs it; the GUI tests drive it directly.

#include "shell/check_list_presenter.h"
#include "shell/command_line.h"
#include "shell/hand_over.h"
#include "shell/procent_win_presenter.h"
#include "shell/program_entry.h"
#include "shell/settings_files.h"
#include "shell/shell_services.h"
#include "shell/ui/check_list_dlg.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/option_windows.h"
#include "shell/ui/procent_win.h"
#include "shell/ui/wait_window.h"

#include "codegen/generation_driver.h"
#include "codegen/generation_win_link.h"
#include "codegen/i_check_list_dialog.h"
#include "codegen/i_smart_bean_action.h"
#include "codegen/ui/generation_win.h"
#include "codegen/ui/smart_bean_gen_dlg.h"
#include "environment/env_config.h"
#include "foundation/ascii.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/ui/message_dlg.h"
#include "foundation/ui/qt_text.h"
#include "foundation/user_colors.h"
#include "items/glbl_item.h"
#include "items/i_shell.h"
#include "items/ui/default_value_question_dlg.h"
#include "platform/clock.h"
#include "platform/ui/single_instance.h"
#include "platform/ui/termination_signal.h"
#include "project/i_generation_driver.h"
#include "project/i_project_windows.h"
#include "project/project_std.h"
#include "project/shared_bean_chooser.h"
#include "project/ui/choose_shared_bean_dlg.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QString>
#include <QTimer>
#include <QUrl>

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
        StdProjectSettings().showGenProgress = Environment().Options.ShowGenProgress;
        SetSmartBeanAction(&m_smartQuestion.Presenter());
        SetSharedBeanChooserDialog(&m_chooser.Presenter());
        SetDefaultValueQuestion(&m_defaultQuestion.Presenter());
    }
    ~TModelWindows() {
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

private:
    TGenerationWin m_generationWin;
    std::unique_ptr<TGenerationWinLink> m_link;
    TSmartBeanGenDlg m_smartQuestion;
    TChooseSharedBeanDlg m_chooser;
    TDefaultValueQuestion m_defaultQuestion;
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

    TProgramHost(std::vector<std::string> parameters, const TDataRootInputs& roots,
                 TErrorWindowMaker makeErrorWindow, TProjectPanelMaker makeProjectPanel = {})
        : m_parameters(std::move(parameters)), m_services(TModelStartInputs{roots}),
          m_makeErrorWindow(std::move(makeErrorWindow)),
          m_makeProjectPanel(std::move(makeProjectPanel)),
          m_receiver([this] { return !m_mainPanel || m_mainPanel->Presenter().RefusesRequests(); },
                     [this](const std::string& path) { Open(path); }) {}

    bool HandOverToRunningInstance() override {
        const std::optional<std::string> socket = HandOverSocketPath();
        if (!socket) {
            return false;
        }
        TSocketChannel channel(*socket);
        return ds::HandOverToRunningInstance(m_parameters, channel);
    }

    void InitApplication() override {
        QApplication::setApplicationName(QStringLiteral("Dadarev Studio"));
    }

    bool CreateWindow(std::string_view className) override {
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
            return true;
        }
        if (className == AppPanelClass) {
            if (!m_makeProjectPanel || !m_mainPanel) {
                return false;
            }
            m_projectPanel = m_makeProjectPanel(m_services, m_mainPanel.get(),
                                                [this](const std::string& path) { Open(path); });
            return m_projectPanel != nullptr;
        }
        if (className != MainWindowClass) {
            return false; // the windows of later parts, once they exist
        }
        // Questions go to the dialog from now on; the headless answers stay for batch runs.
        m_previousResponder = SetMessageResponder(&m_dialogResponder);
        m_mainPanel = std::make_unique<TKS_MainPanel>(m_services);
        SetShell(m_mainPanel.get());
        m_services.SetUpdateRunShell(m_mainPanel.get());
        SetCheckListDialog(&m_checkList);
        m_modelWindows = std::make_unique<TModelWindows>([this]() -> TKS_Sts* {
            TProjectStd* project = m_services.CurrentProject();
            return project != nullptr ? &project->Status() : nullptr;
        });
        ConnectSettings();
        m_mainPanel->Create(ReadStartProjects());
        if (StopCode() != 0) {
            return true; // the program ends without taking hand-overs
        }
        m_mainPanel->paletteProject = [this]() -> TProject* { return m_services.CurrentProject(); };
        m_mainPanel->FillPalette();
        m_optionWindows = std::make_unique<TOptionWindows>(
            *m_mainPanel, m_options,
            [](const std::string& document) {
                QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(document)));
            },
            m_services.Model() != nullptr ? &m_services.Model()->CompilerDescriptions() : nullptr);
        QObject::connect(&m_termination, &TTerminationSignal::Requested, m_mainPanel.get(),
                         &QWidget::close);
        Listen();
        return true;
    }

    // The busy state disables the Errors window with the main window.
    void BindErrorWindow() override { m_mainPanel->AddToolWindow(m_errorWin.get()); }
    void CreateInitialProject() override { m_services.CreateInitialProject(); }

    void RunEventLoop() override {
        m_mainPanel->show();
        QTimer::singleShot(0, m_mainPanel.get(), [this] { m_mainPanel->FirstActivation(); });
        QApplication::exec();
        SetApplicationTerminating(true);
    }

    void RepaintWaitWindow() override {}

    void ReleaseWindow(std::string_view className) override {
        if (className == AppPanelClass && m_projectPanel) {
            m_services.onCurrentProjectChanged = nullptr;
            m_projectPanel.reset();
            return;
        }
        if (className == ErrorWindowClass && m_errorWin) {
            m_services.onShowErrorWindow = nullptr;
            m_services.onErrorWindowIgnoresEntries = nullptr;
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
        m_optionWindows.reset();
        m_modelWindows.reset();
        SetCheckListDialog(nullptr);
        m_services.SetUpdateRunShell(nullptr);
        SetShell(nullptr);
        m_mainPanel.reset();
        m_services.Shutdown();
        (void)SetMessageResponder(m_previousResponder);
    }

    void LetPendingEventsThrough() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

private:
    // The command line's project files (last first); its messages are shown as they arose.
    std::vector<std::string> ReadStartProjects() {
        const std::string defaultRoot = UserDataRoot();
        const TCommandLine line = ReadCommandLine(m_parameters);
        if (UserDataRoot() != defaultRoot) {
            m_services.SetChosenUserDataRoot(UserDataRoot());
        }
        for (const TCommandLineMessage& message : line.messages) {
            ShowMessageBox(message.style, message.text);
        }
        return line.startProjects;
    }

    // The per-user files: read when the window is made, written by the shut-down's steps.
    void ConnectSettings() {
        m_history.Read();
        m_lastDirs.Read();
        (void)ReadEnvironmentFile(m_options, EnvironmentContext());
        m_services.onWriteOpenHistory = [this] {
            if (const TProjectStd* project = m_services.CurrentProject();
                project != nullptr && !project->GetFileName().empty()) {
                m_history.Add(project->GetFileName());
            }
            (void)m_history.Write();
        };
        m_services.onWriteEnvironmentFile = [this] {
            (void)WriteEnvironmentFile(m_options, EnvironmentContext());
        };
        m_services.onWriteGlobalValues = [this] { (void)m_lastDirs.Write(); };
    }

    [[nodiscard]] TEnvironmentFileContext EnvironmentContext() const {
        TEnvironmentFileContext context;
        if (const TProjectStd* project = m_services.CurrentProject()) {
            context.projectDir = project->GetProjectDir();
            context.projectName = project->GetName();
        }
        context.currentFolder = context.projectDir.empty() ? UserDataRoot() : context.projectDir;
        context.colors = &UserColors();
        return context;
    }

    void Listen() {
        const std::optional<std::string> socket = HandOverSocketPath();
        if (!socket) {
            return;
        }
        m_server = std::make_unique<THandOverServer>(
            [this](int id) { return m_receiver.Connect(id, CurrentClock().NowMs()); },
            [this](int id, std::string_view bytes) { return m_receiver.Receive(id, bytes); },
            [this](int id) { m_receiver.Disconnect(id); });
        (void)m_server->Listen(*socket);
        m_expiry = std::make_unique<QTimer>();
        QObject::connect(m_expiry.get(), &QTimer::timeout, m_expiry.get(), [this] {
            for (const int id : m_receiver.Expire(CurrentClock().NowMs())) {
                m_server->Drop(id);
            }
        });
        m_expiry->start(HandOverTimeoutMs / 5);
    }

    // An accepted hand-over: runs after the sender had its answer.
    void Open(const std::string& path) {
        QTimer::singleShot(0, m_mainPanel.get(), [this, path] {
            m_mainPanel->raise();
            m_mainPanel->activateWindow();
            // Update packages are not installed yet; the program only comes to the front.
            if (!path.empty() && !EndsText(".KSupd", path)) {
                if (!m_services.LoadProject(path)) {
                    m_services.ShowErrorWindow();
                }
            }
        });
    }

    std::vector<std::string> m_parameters;
    TShellServices m_services;
    TErrorWindowMaker m_makeErrorWindow;
    TProjectPanelMaker m_makeProjectPanel;
    THandOverReceiver m_receiver;
    TTerminationSignal m_termination;
    TDialogResponder m_dialogResponder;
    IMessageResponder* m_previousResponder = nullptr;
    TCheckListDlgHost m_checkListHost;
    TCheckListQuestion m_checkList{m_checkListHost};
    TShellOptions m_options;
    TOpenHistory m_history;
    TLastDirectories m_lastDirs;
    std::unique_ptr<TKS_MainPanel> m_mainPanel;
    std::unique_ptr<TOptionWindows> m_optionWindows;
    std::unique_ptr<TModelWindows> m_modelWindows;
    std::unique_ptr<TWaitWindow> m_waitWindow;
    std::unique_ptr<QWidget> m_errorWin;
    std::shared_ptr<void> m_projectPanel;
    std::unique_ptr<THandOverServer> m_server;
    std::unique_ptr<QTimer> m_expiry;
};

} // namespace ds
