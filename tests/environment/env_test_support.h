#pragma once
// Helpers of the environment tests: a fresh environment state over temporary data roots, and a
// message responder that records every question and answers with a chosen button.

#include "environment/env_config.h"
#include "foundation/message_box.h"
#include "support/test_data_roots.h"

#include <string>
#include <vector>

namespace ds::test {

class TRecordingResponder final : public IMessageResponder {
public:
    explicit TRecordingResponder(int answer = ModalOk)
        : m_answer(answer), m_previous(SetMessageResponder(this)) {}
    ~TRecordingResponder() override { SetMessageResponder(m_previous); }
    TRecordingResponder(const TRecordingResponder&) = delete;
    TRecordingResponder& operator=(const TRecordingResponder&) = delete;
    TMessageAnswer Respond(const TMessageRequest& request) override {
        texts.push_back(request.text);
        return {m_answer, false};
    }
    std::vector<std::string> texts;

private:
    int m_answer;
    IMessageResponder* m_previous;
};

// A fresh environment for one test, dropped again at its end.
class TEnvironmentScope final {
public:
    TEnvironmentScope() { ResetEnvironment(); }
    ~TEnvironmentScope() { ResetEnvironment(); }
    TEnvironmentScope(const TEnvironmentScope&) = delete;
    TEnvironmentScope& operator=(const TEnvironmentScope&) = delete;
};

} // namespace ds::test
