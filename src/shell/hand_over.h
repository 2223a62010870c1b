#pragma once
// Single-instance hand-over: a second start gives its project file to the running program over
// a per-user socket instead of opening a second main window. One connection carries one path,
// UTF-8, ended by a zero byte; the running program answers one byte, HandOverAccepted or
// HandOverRefused, so the sender knows at once whether to end or to start normally.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

inline constexpr char HandOverAccepted = static_cast<char>(0xAA);
inline constexpr char HandOverRefused = 0;
// The system's PATH_MAX, the terminating zero included: no longer path names a file.
inline constexpr std::size_t HandOverPathMax = 4096;
// How long the sender waits for the answer, and how long a connection may stay incomplete.
inline constexpr int HandOverTimeoutMs = 5000;
// Connections read at once; more are closed unanswered (their senders start normally).
inline constexpr std::size_t MaxHandOverConnections = 8;

// The file a second start hands over: the parameters from the last to the first, skipping empty
// ones and switches ("-..."), the first that names an existing file as it stands or with ".ks"
// appended, made absolute. Nothing when none does.
[[nodiscard]] std::optional<std::string>
ChooseHandOverFile(const std::vector<std::string>& parameters);

// Why a received path is refused, or nothing when it may be opened: it must be valid UTF-8,
// absolute, shorter than HandOverPathMax, end in ".ks" or ".KSupd" (any case) and name an
// existing regular file. An empty path asks only to bring the running program to the front.
[[nodiscard]] std::optional<std::string> HandOverPathProblem(std::string_view path);

// The sender's side of the socket; the windowed program implements it.
class IHandOverChannel {
public:
    virtual ~IHandOverChannel();
    // True when a running program listens.
    [[nodiscard]] virtual bool Connect() = 0;
    // Sends the bytes and waits at most HandOverTimeoutMs for the one-byte answer; nothing on a
    // failure or time-out.
    [[nodiscard]] virtual std::optional<char> Send(std::string_view bytes) = 0;
};

// The decision of a second start. True when this process must end: the running program took the
// file, or no file was named and the user chose not to start a second instance (the running one
// is brought to the front). False: start normally.
[[nodiscard]] bool HandOverToRunningInstance(const std::vector<std::string>& parameters,
                                             IHandOverChannel& channel);

// The receiving side: reads each connection's bytes apart, so senders cannot mix their paths,
// checks the path and opens it only while the program is neither busy nor ending.
class THandOverReceiver final {
public:
    // busyOrEnding answers whether hand-overs are refused now; open receives an accepted path
    // (empty: only bring the program to the front). Both are called on the main thread.
    THandOverReceiver(std::function<bool()> busyOrEnding,
                      std::function<void(const std::string&)> open);

    // A new connection at time nowMs; false when too many are open (close it unanswered).
    [[nodiscard]] bool Connect(int id, std::int64_t nowMs);
    // Bytes of a connection. The answer once the path is whole or can no longer be one (too
    // long, bytes after the end): the connection is then forgotten and should be closed.
    [[nodiscard]] std::optional<char> Receive(int id, std::string_view bytes);
    void Disconnect(int id);
    // The connections open longer than HandOverTimeoutMs at nowMs, forgotten now.
    [[nodiscard]] std::vector<int> Expire(std::int64_t nowMs);
    [[nodiscard]] std::size_t OpenConnections() const { return m_connections.size(); }

private:
    struct TConnection {
        std::int64_t since = 0;
        std::string path;
    };

    std::function<bool()> m_busyOrEnding;
    std::function<void(const std::string&)> m_open;
    std::map<int, TConnection> m_connections;
};

} // namespace ds
