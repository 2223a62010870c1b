#pragma once
// The transport of the single-instance hand-over: a local socket in the user's private runtime
// folder. The server passes each connection's bytes on and writes the one-byte answer it is
// given; the client sends bytes and waits for that answer. What the bytes mean is the caller's.

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QLocalServer;
class QLocalSocket;

namespace ds {

// The socket's path, or nothing when the user has no private runtime folder (then no hand-over
// happens and every start is a first one).
[[nodiscard]] std::optional<std::string> HandOverSocketPath();

class THandOverServer final : public QObject {
    Q_OBJECT

public:
    // onConnect(id) answers whether the connection is taken; onData(id, bytes) answers the
    // byte to write back once the connection is done (it is closed after writing).
    THandOverServer(std::function<bool(int)> onConnect,
                    std::function<std::optional<char>(int, std::string_view)> onData,
                    std::function<void(int)> onDisconnect, QObject* parent = nullptr);
    ~THandOverServer() override;
    THandOverServer(const THandOverServer&) = delete;
    THandOverServer& operator=(const THandOverServer&) = delete;

    // Listens at the path, replacing a socket file left by a program that ended without
    // removing it. False when listening failed or another server answers there: its socket is
    // never removed.
    bool Listen(const std::string& path);
    // How long Listen waits for a server already at the path to answer.
    static constexpr int ProbeTimeoutMs = 1000;
    // Closes a connection without an answer.
    void Drop(int id);

private:
    void Accept();
    void Read(int id);

    QLocalServer* m_server;
    std::function<bool(int)> m_onConnect;
    std::function<std::optional<char>(int, std::string_view)> m_onData;
    std::function<void(int)> m_onDisconnect;
    std::map<int, QLocalSocket*> m_sockets;
    int m_nextId = 1;
};

// The client: connects to the path and sends; each call waits at most timeoutMs.
class THandOverClient final {
public:
    THandOverClient(std::string path, int timeoutMs);
    ~THandOverClient();
    THandOverClient(const THandOverClient&) = delete;
    THandOverClient& operator=(const THandOverClient&) = delete;

    [[nodiscard]] bool Connect();
    [[nodiscard]] std::optional<char> Send(std::string_view bytes);

private:
    std::string m_path;
    int m_timeoutMs;
    std::unique_ptr<QLocalSocket> m_socket;
};

} // namespace ds
