#pragma once
// A message responder that records the text of every message shown and answers each with the
// result the test sets (at construction or later). Installed for its own life.

#include "foundation/i_message_responder.h"
#include "foundation/message_box.h"

#include <string>
#include <vector>

namespace ds::test {

class TRecordingResponder final : public IMessageResponder {
public:
    explicit TRecordingResponder(int answerAll = ModalOk)
        : answer(answerAll), m_previous(SetMessageResponder(this)) {}
    ~TRecordingResponder() override { SetMessageResponder(m_previous); }
    TRecordingResponder(const TRecordingResponder&) = delete;
    TRecordingResponder& operator=(const TRecordingResponder&) = delete;

    TMessageAnswer Respond(const TMessageRequest& request) override {
        texts.push_back(request.text);
        kinds.push_back(request.kind);
        return {answer, false};
    }

    std::vector<std::string> texts;
    std::vector<TMsgKind> kinds;
    int answer = ModalOk;

private:
    IMessageResponder* m_previous;
};

} // namespace ds::test
