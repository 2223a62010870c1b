#pragma once
// The disassembly view's reading of a debug session: the library's line and address tables,
// the object file's and the target's code bytes, its decoder and the run's breakpoints.

#include "debugger/i_disasm_code.h"

namespace ds {

class TDebugSession;

class TSessionDisasmCode final : public IDisasmCode {
public:
    // The session stays the caller's.
    explicit TSessionDisasmCode(TDebugSession& session) : m_session(session) {}

    [[nodiscard]] bool IsDebuggerInitialized() const override;
    [[nodiscard]] bool IsTargetRunning() const override;
    [[nodiscard]] bool IsStepping() const override;
    [[nodiscard]] int ModuleIndex(std::string_view module) const override;
    [[nodiscard]] std::uint32_t AddrFromLine(int module, std::uint32_t line, bool exact) override;
    [[nodiscard]] TAddrLine LineFromAddr(std::uint32_t address) override;
    [[nodiscard]] std::uint32_t NextLine(std::uint32_t line, int module) override;
    [[nodiscard]] bool NextAddr(std::uint32_t address, std::uint32_t& next) override;
    [[nodiscard]] std::uint32_t LastAddr(std::uint32_t address) override;
    [[nodiscard]] bool ReadTarget(std::uint32_t address, std::uint8_t* destination,
                                  std::uint32_t count) override;
    [[nodiscard]] bool ReadObjectFile(std::uint32_t address, std::uint8_t* destination,
                                      std::uint32_t count) override;
    [[nodiscard]] TDecodedInstruction Decode(const std::uint8_t* code, std::uint32_t count,
                                             std::uint32_t address) override;
    [[nodiscard]] bool IsBreakLine(std::string_view module, std::uint32_t line,
                                   bool& hasAddress) const override;
    [[nodiscard]] bool IsBreakAddress(std::uint32_t address) const override;

private:
    TDebugSession& m_session;
};

} // namespace ds
