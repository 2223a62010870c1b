/*
 * Passes the register window's requests to the session's library, looked up on each call because a
 * run may have none.
 */
#include "debugger/session_registers.h"

#include "debugger/debug_session.h"
#include "debugger/debugger_library.h"
#include "debugger/i_registers_window.h"

#include <string>

namespace ds {

IRegistersWindow::~IRegistersWindow() = default;

bool TSessionRegisters::IsTargetHalted() const {
    return m_session.IsTargetHalted();
}

std::optional<std::string> TSessionRegisters::RegistersText() {
    const TDebuggerLibrary* library = m_session.Library();
    return library != nullptr ? library->GetRegistersText() : std::nullopt;
}

bool TSessionRegisters::SetRegisters(std::string_view text) {
    const TDebuggerLibrary* library = m_session.Library();
    // The entry point itself may be null, so it is tested before the call.
    if (library == nullptr || library->Entry().setRegisters == nullptr) {
        return false;
    }
    // A string_view need not end in a zero, which the C call relies on.
    const std::string zeroTerminated(text);
    return library->Entry().setRegisters(zeroTerminated.c_str()) == 0;
}

} // namespace ds
