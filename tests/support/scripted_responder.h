#pragma once
// A message responder that answers each message with the next scripted answer (the fallback
// when the script is empty) and records the texts. Installed for its own life.

#include "foundation/i_message_responder.h"
#include "foundation/message_box.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace ds::test {

class TScriptedResponder final : public IMessageResponder {
public:
    explicit TScriptedResponder(int fallback = ModalYes)
        : m_fallback(fallback), m_previous(SetMessageResponder(this)) {}
    ~TScriptedResponder() override { SetMessageResponder(m_previous); }
    TScriptedResponder(const TScriptedResponder&) = delete;
    TScriptedResponder& operator=(const TScriptedResponder&) = delete;

    TMessageAnswer Respond(const TMessageRequest& request) override {
        texts.push_back(request.text);
        if (onAsk) {
            onAsk(request.text);
        }
        int answer = m_fallback;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        return {answer, false};
    }

    std::deque<int> answers;
    std::vector<std::string> texts;
    // Runs as each message is shown, before its answer: what the user does meanwhile.
    std::function<void(const std::string&)> onAsk;

private:
    int m_fallback;
    IMessageResponder* m_previous;
};

} // namespace ds::test
