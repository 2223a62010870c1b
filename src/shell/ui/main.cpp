// The program: reads the command line, hands a project file to a running program or starts the
// model, creates the main window and runs the event loop through the main block, and ends with
// the stop code as exit code.

#include "shell/command_line.h"
#include "shell/hand_over.h"
#include "shell/program_entry.h"
#include "shell/shell_services.h"
#include "shell/ui/ks_main_panel.h"

#include "projectui/ui/project_panel_program.h"

#include "foundation/ascii.h"
#include "foundation/data_roots.h"
#include "foundation/message_box.h"
#include "items/i_shell.h"
#include "platform/clock.h"
#include "platform/ui/single_instance.h"
#include "platform/ui/termination_signal.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ds {
namespace {

// The hand-over's sending side over the local socket.
class TSocketChannel final : public IHandOverChannel {
public:
    explicit TSocketChannel(const std::string& path) : m_client(path, HandOverTimeoutMs) {}
    bool Connect() override { return m_client.Connect(); }
    std::optional<char> Send(std::string_view bytes) override { return m_client.Send(bytes); }

private:
    THandOverClient m_client;
};

class TProgramHost final : public IProgramHost {
public:
    TProgramHost(std::vector<std::string> parameters, const TDataRootInputs& roots)
        : m_parameters(std::move(parameters)), m_services(TModelStartInputs{roots}),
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
        if (className == AppPanelClass) {
            CreateProjectPanel();
            return true;
        }
        if (className != MainWindowClass) {
            return false; // the windows of later parts, once they exist
        }
        m_mainPanel = std::make_unique<TKS_MainPanel>(m_services);
        SetShell(m_mainPanel.get());
        m_services.SetUpdateRunShell(m_mainPanel.get());
        m_mainPanel->Create(ReadStartProjects());
        if (StopCode() != 0) {
            return true; // the program ends without taking hand-overs
        }
        QObject::connect(&m_termination, &TTerminationSignal::Requested, m_mainPanel.get(),
                         &QWidget::close);
        Listen();
        return true;
    }

    void BindErrorWindow() override {}
    void CreateInitialProject() override { m_services.CreateInitialProject(); }

    void RunEventLoop() override {
        m_mainPanel->show();
        QTimer::singleShot(0, m_mainPanel.get(), [this] { m_mainPanel->FirstActivation(); });
        QApplication::exec();
        SetApplicationTerminating(true);
    }

    void RepaintWaitWindow() override {}

    void ReleaseWindow(std::string_view className) override {
        if (className == AppPanelClass) {
            m_services.onCurrentProjectChanged = nullptr;
            m_projectPanel.reset();
            return;
        }
        if (className != MainWindowClass || !m_mainPanel) {
            return;
        }
        m_server.reset();
        m_services.SetUpdateRunShell(nullptr);
        SetShell(nullptr);
        m_mainPanel.reset();
        m_services.Shutdown();
    }

    void LetPendingEventsThrough() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

private:
    // The project panel follows the current project; a file dropped on it opens as a hand-over.
    void CreateProjectPanel() {
        m_projectPanel = std::make_unique<TProjectPanelProgram>(
            m_mainPanel.get(), [this](const std::string& path) { Open(path); });
        m_projectPanel->Bind(m_services.CurrentProject());
        m_services.onCurrentProjectChanged = [this](TProjectStd* project) {
            m_projectPanel->Bind(project);
        };
    }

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
    THandOverReceiver m_receiver;
    TTerminationSignal m_termination;
    std::unique_ptr<TKS_MainPanel> m_mainPanel;
    std::unique_ptr<THandOverServer> m_server;
    std::unique_ptr<QTimer> m_expiry;
    std::unique_ptr<TProjectPanelProgram> m_projectPanel;
};

} // namespace
} // namespace ds

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    std::vector<std::string> parameters;
    for (int i = 1; i < argc; ++i) {
        parameters.emplace_back(argv[i]);
    }
    const ds::TDataRootInputs roots = ds::DataRootInputsFromEnvironment();
    ds::InitDataRoots(roots);
    ds::TProgramHost host(std::move(parameters), roots);
    return ds::RunMainBlock(host);
}
