/*
 * Answers message requests without a user, from a queue of scripted answers or, when that is
 * empty, by a rule that prefers to decline. Respond records the request before choosing, so
 * scripted and unattended requests both end up in the same list. Only unattended answers are
 * logged, as one line of text.
 */
#include "foundation/headless_responder.h"

#include "foundation/message_box.h"

#include <cstdio>
#include <utility>

namespace ds {

static void WriteToStandardError(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// No wins over Cancel when both are offered; the default button counts only when neither is.
int UnattendedAnswer(const TMessageRequest& request) {
    // Yes to "Repeat?" would ask again at once and never end; an unattended run declines
    // whatever it is asked to repeat or go on with.
    for (const int decline : {ModalNo, ModalCancel}) {
        if (Offers(request, decline)) {
            return decline;
        }
    }
    return request.defaultButton;
}

THeadlessResponder::THeadlessResponder() : m_log(WriteToStandardError) {}

THeadlessResponder::THeadlessResponder(TLogFn log) : m_log(std::move(log)) {}

THeadlessResponder::~THeadlessResponder() = default;

void THeadlessResponder::Script(int result, std::optional<bool> checkState) {
    m_script.push_back({result, checkState});
}

TMessageAnswer THeadlessResponder::Respond(const TMessageRequest& request) {
    m_requests.push_back(request);
    TMessageAnswer answer;
    answer.checkState = request.checkState;
    if (m_script.empty()) {
        answer.result = UnattendedAnswer(request);
        if (m_log) {
            m_log(BatchMessageLine(request, answer.result));
        }
        return answer;
    }
    // Copied, because pop_front destroys the queue's own element.
    const TScripted next = m_script.front();
    m_script.pop_front();
    answer.result = next.result;
    // A script without a check state keeps the one the request came with.
    if (next.checkState) {
        answer.checkState = *next.checkState;
    }
    return answer;
}

// With buttons named Yes and No, caption "Save", text "Keep it?" and answer No give "Save: Keep
// it? [Yes/No] -> No" and a line feed.
std::string BatchMessageLine(const TMessageRequest& request, int answer) {
    std::string line =
        request.caption.empty() ? std::string(MessageKindName(request.kind)) : request.caption;
    line += ": ";
    line += request.text;
    line += " [";
    for (std::size_t i = 0; i < request.buttons.size(); ++i) {
        if (i > 0) {
            line += '/';
        }
        line += ModalResultName(request.buttons[i]);
    }
    line += "] -> ";
    line += answer == ModalNone ? std::string_view("closed") : ModalResultName(answer);
    line += '\n';
    return line;
}

} // namespace ds
