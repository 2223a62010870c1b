/*
 * Settles, on both sides of the socket, whether a second start ends in favour of the running
 * program. The starting side picks a file from its parameters, sends it with a closing zero byte
 * and ends only if the answer is the accepting byte; without a file the user decides. The
 * receiving side gathers bytes per connection id in one map until the zero arrives, then drops the
 * entry, checks the path and opens it. Connect must register an id before Receive takes its bytes,
 * and Expire removes those that never finish.
 */
#include "shell/hand_over.h"

#include "foundation/ascii.h"
#include "foundation/message_box.h"
#include "platform/file_system.h"

#include <utility>

namespace ds {

IHandOverChannel::~IHandOverChannel() = default;

std::optional<std::string> ChooseHandOverFile(const std::vector<std::string>& parameters) {
    for (auto it = parameters.rbegin(); it != parameters.rend(); ++it) {
        if (it->empty() || it->front() == '-') {
            continue;
        }
        // The name as given is tried before the one with ".ks" added: with both "plan" and
        // "plan.ks" present, "plan" is handed over.
        const std::string path = AbsolutePath(*it);
        if (FileExists(path)) {
            return path;
        }
        if (FileExists(path + ".ks")) {
            return path + ".ks";
        }
    }
    return std::nullopt;
}

// Length of the UTF-8 sequence starting with this byte, 0 when it cannot start one.
static std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    // Bytes 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could start only overlong forms,
    // and 0xF5 upward would exceed U+10FFFF; they all end at 0 below.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// Well-formed UTF-8 without overlong forms, surrogates or code points above U+10FFFF.
static bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = SequenceLength(lead);
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        // The lead byte alone cannot rule these out: 0xE0 0x9F is overlong, 0xED 0xA0 starts a
        // surrogate, 0xF0 0x8F is overlong, and 0xF4 0x90 would already be U+110000.
        const auto second = static_cast<unsigned char>(length > 1 ? text[i + 1] : 0);
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
            (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::optional<std::string> HandOverPathProblem(std::string_view path) {
    if (path.empty()) {
        return std::nullopt;
    }
    // The limit counts the closing zero, so 4095 bytes is the longest path that passes.
    if (path.size() >= HandOverPathMax) {
        return "the path is too long";
    }
    if (!IsUtf8(path)) {
        return "the path is not UTF-8";
    }
    if (path.front() != '/') {
        return "the path is not absolute";
    }
    if (!EndsText(".ks", path) && !EndsText(".KSupd", path)) {
        return "the file is neither a project nor an update package";
    }
    if (!FileExists(path)) {
        return "no such file";
    }
    return std::nullopt;
}

bool HandOverToRunningInstance(const std::vector<std::string>& parameters,
                               IHandOverChannel& channel) {
    if (!channel.Connect()) {
        return false;
    }
    if (const std::optional<std::string> file = ChooseHandOverFile(parameters)) {
        // A refusal, a failure and a time-out all compare unequal, so this process then starts
        // normally.
        return channel.Send(*file + '\0') == HandOverAccepted;
    }
    if (ShowMessageBox(YN_CNFRM_N, "Dadarev Studio is already running, continue anyway?") ==
        ModalYes) {
        return false;
    }
    // The empty path only brings the running program to the front; this process ends either way.
    (void)channel.Send(std::string_view("\0", 1));
    return true;
}

THandOverReceiver::THandOverReceiver(std::function<bool()> busyOrEnding,
                                     std::function<void(const std::string&)> open)
    : m_busyOrEnding(std::move(busyOrEnding)), m_open(std::move(open)) {}

bool THandOverReceiver::Connect(int id, std::int64_t nowMs) {
    if (m_connections.size() >= MaxHandOverConnections) {
        return false;
    }
    m_connections[id] = TConnection{nowMs, {}};
    return true;
}

std::optional<char> THandOverReceiver::Receive(int id, std::string_view bytes) {
    const auto found = m_connections.find(id);
    if (found == m_connections.end()) {
        return std::nullopt;
    }
    std::string& path = found->second.path;
    const std::size_t end = bytes.find('\0');
    path.append(bytes.substr(0, end));
    // Tested on every piece, so a path that never ends cannot keep growing. The zero must also be
    // the last byte of its piece.
    if (path.size() >= HandOverPathMax ||
        (end != std::string_view::npos && end + 1 != bytes.size())) {
        m_connections.erase(found);
        return HandOverRefused;
    }
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    // The reference path points into the map entry, so the text is moved out before the erase. The
    // entry is gone before the callbacks run, so they may change the connections.
    const std::string whole = std::move(path);
    m_connections.erase(found);
    if (m_busyOrEnding() || HandOverPathProblem(whole)) {
        return HandOverRefused;
    }
    m_open(whole);
    return HandOverAccepted;
}

void THandOverReceiver::Disconnect(int id) {
    m_connections.erase(id);
}

std::vector<int> THandOverReceiver::Expire(std::int64_t nowMs) {
    std::vector<int> expired;
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        // Exactly 5000 ms is still in time, 5001 is not.
        if (nowMs - it->second.since <= HandOverTimeoutMs) {
            ++it;
            continue;
        }
        expired.push_back(it->first);
        it = m_connections.erase(it);
    }
    return expired;
}

} // namespace ds
