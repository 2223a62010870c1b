#pragma once
// A responder without a window. Tests script its answers and read back what was asked; in a
// batch run (nothing scripted) it declines every question (UnattendedAnswer) and writes it to
// standard error, so an unattended run never waits for a user nor loops on "Repeat?".

#include "foundation/i_message_responder.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class THeadlessResponder final : public IMessageResponder {
public:
    using TLogFn = std::function<void(std::string_view)>;

    // Without a log function the batch answers are written to standard error.
    THeadlessResponder();
    explicit THeadlessResponder(TLogFn log);
    ~THeadlessResponder() override;

    // Queues the next answer: a modal result (ModalNone = closed without a button) and,
    // when given, the check box state the "user" leaves.
    void Script(int result, std::optional<bool> checkState = std::nullopt);

    TMessageAnswer Respond(const TMessageRequest& request) override;

    const std::vector<TMessageRequest>& Requests() const noexcept { return m_requests; }
    std::size_t PendingAnswers() const noexcept { return m_script.size(); }

private:
    struct TScripted {
        int result;
        std::optional<bool> checkState;
    };

    TLogFn m_log;
    std::deque<TScripted> m_script;
    std::vector<TMessageRequest> m_requests;
};

// The answer of a batch run: No where it is offered, else Cancel, else the default button.
int UnattendedAnswer(const TMessageRequest& request);

// The line a batch run writes for one question and its answer.
std::string BatchMessageLine(const TMessageRequest& request, int answer);

} // namespace ds
