#pragma once
// The desktop file's section "Breakpoints": whether the Breakpoints window was open and its
// place, then the line breakpoints ("BreakLineN", "BreakModuleN", ending with line 0), module
// files inside the installation written relative to it.

#include "shell/desktop_file.h"

#include <string_view>

namespace ds {

class IBreaksWindow;
class TBreakpoints;

class TBreakpointsSection final : public IDesktopSection {
public:
    // Both stay the caller's.
    TBreakpointsSection(TBreakpoints& breakpoints, IBreaksWindow& window)
        : m_breakpoints(breakpoints), m_window(window) {}
    [[nodiscard]] std::string_view SectionName() const override { return "Breakpoints"; }
    // A user layout keeps only the window's fields.
    void SaveDesktop(TLines& lines, bool userLayout) const override;
    void LoadDesktop(TLinesView lines, int& cursor, bool userLayout) override;

private:
    TBreakpoints& m_breakpoints;
    IBreaksWindow& m_window;
};

} // namespace ds
