/*
 * Passes bytes from one start of the program to another over a local socket and brings a single
 * byte back. On the server side Accept gives each connection an id and keeps its socket in
 * m_sockets, and Read hands arriving bytes to the owner's callback until that returns an answer,
 * which is written before the connection is closed. An id present in m_sockets stands for a
 * conversation still open; Read and Drop take it out before they close the socket. On the client
 * side Connect has to succeed before Send can do anything.
 */
#include "platform/ui/single_instance.h"

#include "platform/runtime_dir.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QString>

#include <utility>

namespace ds {

std::optional<std::string> HandOverSocketPath() {
    const std::optional<std::string> dir = PrivateRuntimeDir();
    if (!dir) {
        return std::nullopt;
    }
    return *dir + "/dadarev-studio.hand-over";
}

THandOverServer::THandOverServer(std::function<bool(int)> onConnect,
                                 std::function<std::optional<char>(int, std::string_view)> onData,
                                 std::function<void(int)> onDisconnect, QObject* parent)
    : QObject(parent), m_server(new QLocalServer(this)), m_onConnect(std::move(onConnect)),
      m_onData(std::move(onData)), m_onDisconnect(std::move(onDisconnect)) {
    connect(m_server, &QLocalServer::newConnection, this, &THandOverServer::Accept);
}

THandOverServer::~THandOverServer() = default;

bool THandOverServer::Listen(const std::string& path) {
    const QString name = QString::fromStdString(path);
    // A socket that answers belongs to a running program, which may have refused a hand-over
    // for now: it stays. Asked first, since listening with access options puts the new socket
    // in place of whatever file is there.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(ProbeTimeoutMs)) {
        probe.abort();
        return false;
    }
    // Only the user may connect; the folder is private as well.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server->listen(name)) {
        return true;
    }
    // A file that nobody serves any more is replaced.
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

void THandOverServer::Accept() {
    // One newConnection signal may stand for several waiting connections, so the queue is emptied
    // each time.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        const int id = m_nextId++;
        if (!m_onConnect(id)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Entered before the signals are connected and before Read runs, since both handlers look
        // the socket up by its id.
        m_sockets[id] = socket;
        connect(socket, &QLocalSocket::readyRead, this, [this, id] { Read(id); });
        connect(socket, &QLocalSocket::disconnected, this, [this, id] {
            // Read and Drop erase the id before they close, so this lookup fails for a connection
            // the server ended itself, and m_onDisconnect hears only of the others.
            const auto found = m_sockets.find(id);
            if (found == m_sockets.end()) {
                return;
            }
            found->second->deleteLater();
            m_sockets.erase(found);
            m_onDisconnect(id);
        });
        // Bytes that came before readyRead was connected raise no signal here, so they are fetched
        // at once.
        Read(id);
    }
}

void THandOverServer::Read(int id) {
    const auto found = m_sockets.find(id);
    if (found == m_sockets.end()) {
        return;
    }
    QLocalSocket* socket = found->second;
    // A chunk is whatever has arrived so far, not a whole message: the callback has to collect the
    // pieces and return nullopt until it has enough.
    const QByteArray bytes = socket->readAll();
    if (bytes.isEmpty()) {
        return;
    }
    const std::optional<char> answer =
        m_onData(id, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!answer) {
        return;
    }
    // Erased before the disconnect below, which may emit disconnected at once and would otherwise
    // report an answered connection as lost.
    m_sockets.erase(found);
    socket->write(&*answer, 1);
    socket->flush();
    socket->disconnectFromServer();
    socket->deleteLater();
}

void THandOverServer::Drop(int id) {
    const auto found = m_sockets.find(id);
    if (found == m_sockets.end()) {
        return;
    }
    QLocalSocket* socket = found->second;
    m_sockets.erase(found);
    // Unlike disconnectFromServer, abort closes without waiting for unsent data.
    socket->abort();
    socket->deleteLater();
}

THandOverClient::THandOverClient(std::string path, int timeoutMs)
    : m_path(std::move(path)), m_timeoutMs(timeoutMs), m_socket(std::make_unique<QLocalSocket>()) {}

THandOverClient::~THandOverClient() = default;

bool THandOverClient::Connect() {
    m_socket->connectToServer(QString::fromStdString(m_path));
    return m_socket->waitForConnected(m_timeoutMs);
}

std::optional<char> THandOverClient::Send(std::string_view bytes) {
    if (m_socket->state() != QLocalSocket::ConnectedState) {
        return std::nullopt;
    }
    m_socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
    // Each wait has the full time to itself: with a timeout of 500 ms, writing and then waiting
    // for the answer may take close to 1000 ms.
    if (!m_socket->waitForBytesWritten(m_timeoutMs)) {
        return std::nullopt;
    }
    // The answer may already have been buffered during the write; waiting then would be for
    // further data that never comes.
    if (m_socket->bytesAvailable() == 0 && !m_socket->waitForReadyRead(m_timeoutMs)) {
        return std::nullopt;
    }
    char answer = 0;
    if (m_socket->read(&answer, 1) != 1) {
        return std::nullopt;
    }
    return answer;
}

} // namespace ds
