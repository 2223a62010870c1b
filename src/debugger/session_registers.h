#pragma once
// The registers of the present debugging run as the CPU Registers window reaches them: the
// library's register text and the write-back of edited values, both failing without a run.

#include "debugger/registers_presenter.h"

namespace ds {

class TDebugSession;

class TSessionRegisters final : public IRegisterAccess {
public:
    // The session stays the caller's and outlives this.
    explicit TSessionRegisters(TDebugSession& session) : m_session(session) {}

    [[nodiscard]] bool IsTargetHalted() const override;
    [[nodiscard]] std::optional<std::string> RegistersText() override;
    bool SetRegisters(std::string_view text) override;

private:
    TDebugSession& m_session;
};

} // namespace ds
