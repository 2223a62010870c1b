#pragma once
// The Breakpoints window's logic: its rows (the line breakpoints in walk order, then the run's
// address breakpoints), the states of its pop-up menu for a selected row, and the menu's
// commands on the breakpoints, the editor and the help.

#include <cstdint>
#include <string>
#include <vector>

namespace ds {

class IDebugger;
class TDebugSession;

struct TBreakRow {
    // Empty for an address breakpoint (and for the one empty row without breakpoints).
    std::string Module;
    std::uint32_t Line = 0;
    std::uint32_t Address = 0;
    bool AddressBreakpoint = false;
    // The three cells: "Module", "Line", "Address".
    std::string ModuleText;
    std::string LineText;
    std::string AddressText;
};

struct TBreakMenuState {
    bool GotoSource = false;
    bool ViewSource = false;
    bool DeleteBreak = false;
    bool DeleteAll = false;
};

class TBreaksWinPresenter final {
public:
    // Both stay the caller's.
    TBreaksWinPresenter(TDebugSession& session, const IDebugger& debugger)
        : m_session(session), m_debugger(debugger) {}

    // At least one row: without breakpoints one empty row.
    [[nodiscard]] std::vector<TBreakRow> Rows() const;
    // The menu for the row (out of range: none selected).
    [[nodiscard]] TBreakMenuState MenuState(int row) const;

    // Opens the row's module at its line in the editor; false when the row names no line.
    bool GotoSource(int row) const;
    // Removes the row's breakpoint; false when nothing was removed.
    bool DeleteBreak(int row);
    // Asks "Do you really want to remove all breakpoints?"; on Yes clears the line breakpoints.
    bool DeleteAll();
    void Help() const;

private:
    [[nodiscard]] bool CanStartDebug() const;

    TDebugSession& m_session;
    const IDebugger& m_debugger;
};

} // namespace ds
