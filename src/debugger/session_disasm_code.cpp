/*
 * Answers the disassembly view's questions by passing them to the debug session and, through its
 * library, to the library's C entry points. IsDebuggerInitialized is the gate: the methods that
 * call the library test it first and give a neutral answer when it fails, so the view can ask
 * without a run. Modules travel as positions in the session's module list, which ModuleIndex finds
 * by name. Nothing is cached here; each call asks the session anew.
 */
#include "debugger/session_disasm_code.h"

#include "debugger/debug_session.h"
#include "foundation/ascii.h"

#include <algorithm>

namespace ds {

// Both halves matter: the callers below dereference Library() on the strength of this answer
// alone.
bool TSessionDisasmCode::IsDebuggerInitialized() const {
    return m_session.IsDebuggerInitialized() && m_session.Library() != nullptr;
}

bool TSessionDisasmCode::IsTargetRunning() const {
    return m_session.IsTargetRunning();
}

bool TSessionDisasmCode::IsStepping() const {
    return m_session.GetDebugState() == DebugStateTracing;
}

// The first match wins. An unknown name gives -1, which AddrFromLine and NextLine refuse, so the
// result can be handed on unchecked.
int TSessionDisasmCode::ModuleIndex(std::string_view module) const {
    const std::vector<std::string>& modules = m_session.Modules();
    const auto it = std::find_if(modules.begin(), modules.end(),
                                 [&](const std::string& m) { return SameText(m, module); });
    return it == modules.end() ? -1 : static_cast<int>(it - modules.begin());
}

std::uint32_t TSessionDisasmCode::AddrFromLine(int module, std::uint32_t line, bool exact) {
    if (!IsDebuggerInitialized() || module < 0 || line > 0xFFFF) {
        return 0;
    }
    return m_session.Library()->Entry().getAddrFromLine(
        static_cast<std::uint16_t>(module), static_cast<std::uint16_t>(line), exact ? 1 : 0);
}

TAddrLine TSessionDisasmCode::LineFromAddr(std::uint32_t address) {
    TAddrLine place;
    if (!IsDebuggerInitialized()) {
        return place;
    }
    std::uint16_t module = 0;
    std::int32_t found = 0;
    place.Line = m_session.Library()->Entry().getLineFromAddr(address, &module, &found);
    place.Module = place.Line != 0 ? module : -1;
    place.LineFound = found != 0;
    return place;
}

std::uint32_t TSessionDisasmCode::NextLine(std::uint32_t line, int module) {
    if (!IsDebuggerInitialized() || module < 0 || line > 0xFFFF) {
        return 0;
    }
    return m_session.Library()->Entry().getNextLine(static_cast<std::uint16_t>(line),
                                                    static_cast<std::uint16_t>(module));
}

// The library reports success as 0 here, and getLastAddr and getInitMemory do the same.
bool TSessionDisasmCode::NextAddr(std::uint32_t address, std::uint32_t& next) {
    return IsDebuggerInitialized() && m_session.Library()->Entry().getNextAddr(address, &next) == 0;
}

// On failure the address itself comes back, so the caller still has a usable end.
std::uint32_t TSessionDisasmCode::LastAddr(std::uint32_t address) {
    std::uint32_t end = 0;
    if (!IsDebuggerInitialized() || m_session.Library()->Entry().getLastAddr(address, &end) != 0) {
        return address;
    }
    return end;
}

bool TSessionDisasmCode::ReadTarget(std::uint32_t address, std::uint8_t* destination,
                                    std::uint32_t count) {
    return m_session.ReadTargetMemory(address, destination, count);
}

bool TSessionDisasmCode::ReadObjectFile(std::uint32_t address, std::uint8_t* destination,
                                        std::uint32_t count) {
    return IsDebuggerInitialized() &&
           m_session.Library()->Entry().getInitMemory(address, destination, count) == 0;
}

TDecodedInstruction TSessionDisasmCode::Decode(const std::uint8_t* code, std::uint32_t count,
                                               std::uint32_t address) {
    TDecodedInstruction decoded;
    if (!IsDebuggerInitialized()) {
        return decoded;
    }
    ksdbgInstruction instruction{};
    (void)m_session.Library()->Entry().dumbDisass(code, count, address, &instruction);
    // The search is bounded by the buffer's capacity, so a text that fills it without a closing
    // zero is still read within bounds.
    const char* const end =
        std::find(instruction.text, instruction.text + KSDBG_INSTRUCTION_TEXT_CAPACITY, '\0');
    decoded.Text = std::string(static_cast<const char*>(instruction.text), end);
    decoded.Length = instruction.length;
    decoded.Kind = instruction.kind;
    return decoded;
}

bool TSessionDisasmCode::IsBreakLine(std::string_view module, std::uint32_t line,
                                     bool& hasAddress) const {
    std::string found(module);
    std::uint32_t address = 0;
    if (line == 0 ||
        m_session.Breakpoints().GetNextBreakpoint(found, line - 1, address, true) != line) {
        return false;
    }
    hasAddress = address != 0;
    return true;
}

bool TSessionDisasmCode::IsBreakAddress(std::uint32_t address) const {
    // Same approach as IsBreakLine, by address. For address 0 this wraps, but the test below then
    // ends before next is used.
    std::uint32_t next = address - 1;
    return address != 0 && m_session.Breakpoints().FindNextBreakAddress(false, next) &&
           next == address;
}

} // namespace ds
