#include "shell/ui/program_host.h"

#include "shell/ui/help_commands.h"

#include "foundation/ascii.h"
#include "foundation/message_box.h"
#include "platform/clock.h"
#include "platform/ui/single_instance.h"

#include <QTimer>

#include <optional>
#include <string>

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

bool TProgramHost::HandOverToRunningInstance() {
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

void TProgramHost::Listen() {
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

void TProgramHost::Open(const std::string& path) {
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

} // namespace ds
