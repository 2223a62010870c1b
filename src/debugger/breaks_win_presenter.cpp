/*
 * Turns the breakpoints of a debugging session into table rows and carries out the window's menu
 * commands on them. Nothing is cached: the menu state and the row commands each build the rows
 * anew and use the row number as an index into them. A number is therefore good only as long as
 * the breakpoints have not changed since the rows were shown. The state of the debugger decides
 * whether the menu offers deletion.
 */
#include "debugger/breaks_win_presenter.h"

#include "debugger/debug_session.h"

#include "foundation/i_message_responder.h"
#include "foundation/message_box.h"
#include "foundation/number_conv.h"
#include "items/i_shell.h"
#include "items/i_source_editor.h"
#include "project/i_debugger.h"

namespace ds {

std::vector<TBreakRow> TBreaksWinPresenter::Rows() const {
    std::vector<TBreakRow> rows;
    const TBreakpoints& breaks = m_session.Breakpoints();
    std::string module;
    std::uint32_t line = 0;
    while (true) {
        std::uint32_t address = 0;
        line = breaks.GetNextBreakpoint(module, line, address, false);
        if (line == 0) {
            break;
        }
        TBreakRow row;
        row.Module = module;
        row.Line = line;
        row.Address = address;
        row.ModuleText = module;
        row.LineText = std::to_string(line);
        row.AddressText = address != 0 ? HexAtLeast(address, 4) : "unknown address";
        rows.push_back(std::move(row));
    }
    for (const std::uint32_t address : breaks.AddressBreakpoints()) {
        TBreakRow row;
        row.Address = address;
        row.AddressBreakpoint = true;
        row.ModuleText = "Disassembler";
        row.AddressText = HexAtLeast(address, 4);
        rows.push_back(std::move(row));
    }
    if (rows.empty()) {
        rows.emplace_back();
    }
    return rows;
}

// An initialized debugger still allows deletion while its state is below DebugStateRunning.
bool TBreaksWinPresenter::CanStartDebug() const {
    return m_debugger.IsDebuggerSelected() &&
           !(m_debugger.IsDebuggerInitialized() && m_debugger.GetDebugState() >= DebugStateRunning);
}

TBreakMenuState TBreaksWinPresenter::MenuState(int row) const {
    const std::vector<TBreakRow> rows = Rows();
    TBreakMenuState state;
    const bool selected = row >= 0 && static_cast<std::size_t>(row) < rows.size();
    // An address breakpoint's row has no line to go to.
    const bool hasSource = selected && !rows[static_cast<std::size_t>(row)].Module.empty();
    // The placeholder row has neither a module nor the address flag, so deleting a single
    // breakpoint is not offered for it.
    const bool hasBreak =
        selected && (hasSource || rows[static_cast<std::size_t>(row)].AddressBreakpoint);
    state.GotoSource = hasSource;
    state.ViewSource = hasSource;
    state.DeleteBreak = hasBreak && CanStartDebug();
    state.DeleteAll = rows.size() > 1 && CanStartDebug();
    return state;
}

bool TBreaksWinPresenter::GotoSource(int row) const {
    const std::vector<TBreakRow> rows = Rows();
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size() ||
        rows[static_cast<std::size_t>(row)].Module.empty()) {
        return false;
    }
    const TBreakRow& r = rows[static_cast<std::size_t>(row)];
    return SourceEditor().OpenInEditor(r.Module, static_cast<int>(r.Line), true);
}

bool TBreaksWinPresenter::DeleteBreak(int row) {
    const std::vector<TBreakRow> rows = Rows();
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) {
        return false;
    }
    // The row belongs to a local copy, so it stays valid while the removal changes the lists it
    // was built from.
    const TBreakRow& r = rows[static_cast<std::size_t>(row)];
    if (r.AddressBreakpoint) {
        return m_session.RemoveAddressBreakpoint(r.Address);
    }
    return !r.Module.empty() && m_session.Breakpoints().RemoveBreakpoint(r.Module, r.Line);
}

bool TBreaksWinPresenter::DeleteAll() {
    if (ShowMessageBox(YN_CNFRM, "Do you really want to remove all breakpoints?") != ModalYes) {
        return false;
    }
    return m_session.Breakpoints().ClearAllBreakpoints();
}

void TBreaksWinPresenter::Help() const {
    Shell().ShowHelpTopic("Breakpoints");
}

} // namespace ds
